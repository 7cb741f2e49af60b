// text_hooks.h - what the scrollback widgets need from the frame and the settings above them.
//
// The widgets library sits below the client, so the frame's services (opening a clicked link, handing
// the keyboard focus back to the input line, repainting the status bar) and the character settings the
// text control reads are reached through these function pointers. The client installs them at start-up
// with xirr_set_text_hooks; tests install fakes. Every pointer may be null: the defaults say what then
// happens. Each hook is handed back the context installed with it (the frame, once it exists).
#pragma once

#include <cstdint>

class wxWindow;

struct xirr_text_hooks {
    // Asks the frame to open a clicked link (the frame opens it with the safe URL opener on its next
    // tick). Null: the link goes straight to the safe URL opener, xirr_http_fork.
    void (*open_url)(void *context, const char *url);
    // Gives the keyboard focus back to the input line after a click in window; 1 when it did.
    // Null: 0 (the window keeps the focus).
    int (*transfer_focus_main)(void *context, wxWindow *window);
    // Repaints the status bar, whose padlock shows the main display's scroll lock. Null: nothing.
    void (*refresh_status_bar)(void *context);
    // The character setting url_hotlinking (a click on a link opens it). Null: on (its default).
    int (*url_hotlinking)(void *context);
    // The character setting compact_mode (text lines one pixel lower). Null: off (its default).
    int (*compact_mode)(void *context);
    // Receives every selection copy (len bytes, NUL-terminated). Null: the system clipboard
    // (set_clipboard_data). Tests install a recorder so they never touch the shared X clipboard.
    void (*copy_to_clipboard)(void *context, const char *text, int32_t len);
    // Handed to every hook above; not owned. Null until the client installs its frame.
    void *context;
};

// Replaces the installed hooks with a copy of *hooks (null installs the defaults: all null).
void xirr_set_text_hooks(const xirr_text_hooks *hooks);
// The installed hooks (never null).
const xirr_text_hooks *xirr_get_text_hooks(void);

// Convenience wrappers that apply the defaults above.
int xirr_text_hook_url_hotlinking(void);
int xirr_text_hook_compact_mode(void);
int xirr_text_hook_transfer_focus_main(wxWindow *window);
void xirr_text_hook_refresh_status_bar(void);
// Hands url to the installed opener (or to xirr_http_fork when none is installed).
void xirr_text_hook_open_url(const char *url);
