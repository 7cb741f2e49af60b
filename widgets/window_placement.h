// window_placement.h - where a floating window (the floating map, a popup) goes so that all of it is on
// the screen: a pure function over the wanted rectangle and the screen's work area, and a thin toolkit
// shell that reads the work area and moves the window.
//
// A window placed partly off the screen (below a 1000-pixel screen, or where a saved position from a
// larger screen puts it) cannot be reached to move it back: its title bar may be the part that is gone.
// The work area is the screen less the panels and docks of the desktop, so a window placed inside it
// is never hidden under a task bar either.
#pragma once

#include <cstdint>

class wxTopLevelWindow;
class wxWindow;

struct xirr_place_rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
};

// Fit modes of xirr_place_inside_area.
#define XIRR_PLACE_KEEP_SIZE 0  // the size is the window's own (the map's is set by its cells)
#define XIRR_PLACE_MAY_SHRINK 1 // a window larger than the area is made as large as the area

// The outer rectangle want moved by as little as possible so that all of it lies inside area. A window
// wider (taller) than the area is shrunk to the area's width (height) with XIRR_PLACE_MAY_SHRINK; with
// XIRR_PLACE_KEEP_SIZE it is put at the area's left (top) edge, so its title bar and close box stay on the
// screen and only the far side hangs out. A size below 1 counts as 1. An area without width or height
// (a display that could not be asked) changes nothing. Sums are done in 64 bits, so no position or size
// overflows. Cannot fail.
xirr_place_rect xirr_place_inside_area(xirr_place_rect want, xirr_place_rect area, int fit);

// The work area of the display that shows window (of the display nearest to it, or of the first display
// when none can be found), in screen coordinates. w and h are 0 when the toolkit knows no display.
xirr_place_rect xirr_work_area_of(wxWindow *window);

// Moves window, a top-level window, to (x, y) adjusted by xirr_place_inside_area to its work area, with
// its current outer size (shrunk to the area with XIRR_PLACE_MAY_SHRINK). 1 when the window was moved or
// resized away from what was asked, 0 when (x, y) and its size were kept. NULL window: 0, nothing done.
int xirr_place_window(wxTopLevelWindow *window, int32_t x, int32_t y, int fit);
// The same at the window's current position: keeps a window that has grown or moved inside the work area.
int xirr_keep_window_inside(wxTopLevelWindow *window, int fit);
