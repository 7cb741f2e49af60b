// markers.h - section markers of the probe: the one spelling, its near misses, and lines that only
// look a little like one.
#pragma once

// ---- [good] -------------------------------------------------------------------------------------
// -- spelled short --
// ---- no brackets ----
// ---- [short] ----
// [bracket first] ----------
// ==== [equals] ==========================================================================================
// - a bullet of a list, not a marker
//   --option value   what a command-line option does

struct xirr_probe_markers {
    // ---- [members] ------------------------------------------------------------------------------
    int value;
};
