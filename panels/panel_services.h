// panel_services.h - what a panel may ask of the main frame.
//
// The panels library sits below the client, so a panel never includes the frame's header and never reaches
// for the global main_frame: it is handed an xirr_panel_services when it is made and keeps the pointer (not
// owned; the frame outlives every panel it makes). The frame implements this interface
// (client/frame_adapters.cpp); tests hand panels the recording fake of tests/support/panel_services_fake.h.
//
// Add an operation here only when a panel needs it, with the frame's own name for it. Main thread only.
#pragma once

#include <cstdint>

#include "input_origin.h"
#include "login_state.h"
#include "popup_geometry.h"

class wxKeyEvent;
class wxWindow;
class xirr_ansi_display;

// Identifiers of the Popups menu: one check entry per popup window from the first (the k-th entry made
// since the last reset has XIRR_POPUP_MENU_FIRST + k), the disabled placeholder and the reset entry.
#define XIRR_POPUP_MENU_FIRST 94
#define XIRR_POPUP_MENU_ENTRIES 16
#define XIRR_POPUP_MENU_NOT_CONNECTED 110
#define XIRR_POPUP_MENU_RESET 111

class xirr_panel_services {
public:
    virtual ~xirr_panel_services() = default;

    // Runs one line as the input line would: "//" client commands locally, anything else to the server
    // while connected; echo 1 echoes it in the main window when local echo is on. origin is an
    // xirr_input_origin value (input_origin.h).
    virtual void process_input_line(const char *line, int echo, int origin) = 0;
    // After a click in a panel: gives the keyboard focus back to the input line unless window sits in a
    // floating frame. 1 when the focus moved.
    virtual int transfer_focus_main(wxWindow *window) = 0;
    // The frame's login_state, an xirr_login_state value (login_state.h).
    virtual int32_t login_state() = 0;
    // The current character's setting named by its key in the character file ("compact_mode",
    // "button_tooltips", ...); 0 with no current character or for an unknown key.
    virtual int32_t setting(const char *key) = 0;
    // A key pressed in a floating window (a popup window, the floating map) that belongs to the input line
    // (xirr_key_for_input_line, line_edit.h): the input line takes the keyboard back and runs the key as
    // if it had been typed there. 1 when that is all; 0 when the key types a character, which the toolkit
    // reports next as the window's character event: hand that to input_line_char.
    virtual int input_line_key(wxKeyEvent &event) = 0;
    // The character of a key input_line_key left to follow, typed into the input line.
    virtual void input_line_char(wxKeyEvent &event) = 0;
    // Nonzero while the main window follows new text (the status bar's padlock shows the opposite).
    virtual int is_scroll_unlocked() = 0;
    // The main window leaves scroll lock and jumps to its newest line.
    virtual void unlock_scroll() = 0;
    // The automap has taken a new cell size: only stores it in the current character's settings
    // (nothing without one); the panel has already resized itself.
    virtual void store_automap_size(int32_t size) = 0;
    // Shows (1) or hides (0) the automap as the menu item does: stores the setting, sets the menu mark,
    // shows or hides the panel and its floating frame, and lays the frame out.
    virtual void set_automap_display(int on) = 0;

    // ---- [popup windows] ------------------------------------------------------------------------
    // The stored geometry of the popup window called name in the current character's record (the
    // defaults when none). name is at most 99 characters.
    virtual xirr_popup_geometry get_popup_geometry(const char *name) = 0;
    // Stores the geometry under name in the current character's record (nothing without one).
    virtual void set_popup_geometry(const char *name, const xirr_popup_geometry &geometry) = 0;
    // The size of the display the frame opened on (at least 640 x 480).
    virtual void screen_size(int32_t *width, int32_t *height) = 0;
    // A popup window's display is about to be destroyed: game text diverted or appended into it goes
    // back to the main window.
    virtual void display_closing(xirr_ansi_display *display) = 0;
    // The Popups menu of whatever menu bar is installed (nothing happens without one): back to the
    // disabled "Not Connected" placeholder alone, with the frame's popup_menu_count 0; one check entry
    // with identifier id at the top (the placeholder goes, the reset entry comes after a separator; label
    // is shown as it stands, "&" and all, and the frame's popup_menu_count becomes count); the check mark
    // of the entry id.
    virtual void popup_menu_reset() = 0;
    virtual void popup_menu_add(int32_t id, const char *label, int32_t count) = 0;
    virtual void popup_menu_check(int32_t id, int on) = 0;
};
