// client_hooks.h - connects the lower layers to the client: the text displays' hooks (links, focus, the
// status bar's padlock, their settings), the main window's settings, the theme settings, the
// configuration store's font hooks and its effects on the frame; and the client's own two hooks below.
#pragma once

// Installs every hook that does not need the frame (fonts, themes, text displays). Called by start-up
// before the fonts are built.
void xirr_install_client_hooks();
// Installs the frame as the configuration store's effects and as the context of the text and
// main-window hooks; NULL uninstalls it.
class xirr_mw;
void xirr_install_frame_effects(xirr_mw *frame);

// The client's hooks: the "sound" record's playback (installed with audio, attach_audio.cpp) and the
// frame's exit. Shaped like the text hooks: one installed copy, every pointer may be null and the
// comment says what then happens. A part installs its own pointer without touching the
// others: xirr_client_hooks h = *xirr_get_client_hooks(); h.record_sound = play; xirr_set_client_hooks(&h);
struct xirr_client_hooks {
    // "sound" records, when system audio is on. Null: the record is logged at level 2 as unhandled.
    void (*record_sound)(const char *data);
    // How the exit countdown ends the process. Null: _exit, without static destructors under the
    // updater thread's feet. Tests install a recorder.
    void (*exit_process)(int status);
};

// Replaces the installed hooks with a copy of *hooks (NULL installs all null).
void xirr_set_client_hooks(const xirr_client_hooks *hooks);
// The installed hooks (never NULL).
const xirr_client_hooks *xirr_get_client_hooks();
