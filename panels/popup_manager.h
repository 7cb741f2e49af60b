// popup_manager.h - xirr_popup_manager, the row of popup buttons in the main frame and the owner of every
// server-defined popup window, and xirr_popup_button, the toggle button that owns one window.
//
// The server defines a window with a "window_create" record (parsed by xirr_parse_window_definition,
// no toolkit needed); the manager makes the window hidden, its button, and its Popups menu entry. The
// player opens and closes it with the button, the menu entry or Ctrl and a digit; the server hears every
// opening and closing as "qxlwindow open NAME" / "qxlwindow close NAME" (server-origin lines: they never
// run the client's local file or memory commands). Every window's place is kept in the current
// character's record through the frame's services.
//
// Menu entries map to their windows by identifier (94 + k for the k-th entry since the last reset),
// never by label; labels are shown with "&" doubled and TAB and control characters dropped.
//
// Destruction: a window's display is reported to the frame (display_closing) before it goes, so game
// text never reaches a destroyed display. Sending a line from a button or a window can run a client
// command that ends the connection and so destroys every window; while such a handler runs the manager
// only unlinks, hides and releases the windows and deletes them after the handler returns.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "command_button.h"
#include "fixed_string.h"
#include "panel_interfaces.h"
#include "panel_services.h"
#include "popup_window.h"
#include "transparent_window.h"

class xirr_popup_manager;
class xirr_font;

// A name is the key of the stored geometry record, whose name field holds 99 characters.
#define XIRR_POPUP_NAME_MAX 99
// At most this many popup windows exist at once; later definitions are refused with a message.
#define XIRR_POPUP_WINDOW_MAX 64
// Each popup's display keeps at most this many lines and bytes of text: a popup is a page the server
// fills (an inventory, a list of players), and one filled by "append" keeps every listing, so these hold
// months of them while 64 full popups stay within the displays' shared text budget (text_budget.h).
#define XIRR_POPUP_MAX_LINES 100000
#define XIRR_POPUP_MAX_BYTES ((int64_t)8 << 20)

// ---- [the "window_create" payload] --------------------------------------------------------------

struct xirr_window_definition {
    xirr_fixed_string name;     // line 1
    xirr_fixed_string title;    // line 2
    int32_t columns = 0;        // line 3, first word (0 when not a number)
    int32_t rows = 0;           // line 3, second word (0 when missing or not a number)
    xirr_fixed_string command;  // line 4
    int noscroll = 0, nowrap = 0, menuonly = 0;  // option words of line 5, any case, any order
};

// Splits the payload (lines ended by LF; each kept to 5999 characters). 1 when lines 1 to 4 each end with
// a LF; 0 when one does not, with *error (may be NULL) set to the message of the first such line:
// "Error in xirr_popup_manager::create_window(), no name.\n" (or no title., no size., no command.).
// A NULL payload counts as empty.
int xirr_parse_window_definition(const char *data, xirr_window_definition *out, const char **error);

// The Popups menu label of a window name in out (size bytes, always terminated): "&" doubled, TAB and
// control characters (below 32 and 127) dropped, cut at a whole character to fit.
void xirr_popup_menu_label(const char *name, char *out, int32_t size);

// The opening position check: x stays when 1 - w/2 <= x < screen_w - w/2, y when 0 <= y < screen_h - 20;
// otherwise that coordinate becomes 48. Returns a bit mask of the reset axes (1 x, 2 y).
int xirr_popup_check_position(int32_t *x, int32_t *y, int32_t w, int32_t screen_w, int32_t screen_h);

// ---- [button] -----------------------------------------------------------------------------------

class xirr_popup_button : public xirr_button, public xirr_popup_controller {
public:
    // A toggle-mode button for window, labelled afterwards with set_label.
    xirr_popup_button(wxWindow *parent, xirr_popup_window *window, xirr_popup_manager *manager);
    // Leaves its manager's lists, then destroys the owned window (released first) and forgets it.
    ~xirr_popup_button() override;

    // Opens the window when hidden (menu tick, pressed, "qxlwindow open NAME", the window's command,
    // shown without activation, kept on the display, focus to the input line), closes it when shown.
    // May end with this button deleted (a line it sent closed the connection): callers touch nothing of
    // it afterwards.
    void toggle_state();
    // "qxlwindow close NAME", menu check cleared, button normal, frame hidden (not destroyed). The same
    // warning as toggle_state about deletion.
    void close_window() override;
    void unlink_window(xirr_popup_window *w) override;
    // Ticks or clears this window's Popups entry (nothing without one).
    void set_menu_check(int on);
    void change_theme();
    void change_font(xirr_font *font);
    // The click (the button's own click event) runs toggle_state.
    void button_handler(wxCommandEvent &event);

    xirr_popup_window *window;          // owned; NULL once unlinked
    xirr_popup_button *next = nullptr;  // next in its manager list
    xirr_popup_manager *manager;        // not owned; NULL once the manager let it go
    int32_t menu_id = -1;               // the Popups entry made for it, -1 when none
    int32_t doomed = 0;                 // its windows were destroyed while a handler ran; deleted after it
    // The window's name exactly as the server gave it: the key of lookups, the menu entry, the geometry
    // and the server lines (the label, set from it, drops TAB and control characters).
    char name[XIRR_POPUP_NAME_MAX + 1];
};

// ---- [manager] ----------------------------------------------------------------------------------

class xirr_popup_manager : public xirr_transparent_window, public xirr_popup_manager_api {
public:
    // An empty manager whose buttons and windows are children of parent (the main frame). services is
    // not owned and must outlive the manager.
    xirr_popup_manager(wxWindow *parent, xirr_panel_services *services);
    // Destroys every button and window that is left (without saving or telling the server).
    ~xirr_popup_manager() override;

    // xirr_panel_geometry
    void set_geometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void set_visible(int visible) override;
    void repaint() override;
    void change_theme() override;

    // xirr_transparent_window
    void show(int visible) override;
    void layout() override;

    // xirr_popup_manager_api
    void create_window(const char *definition) override;
    void destroy_all_windows() override;
    void save_window_geometry() override;
    void toggle_window(int n) override;
    xirr_ansi_display *find_display(const char *name) override;
    void change_font(const wxFont &font) override;
    void menu_selected(int32_t id) override;
    void reset_window_positions() override;
    void flash_all() override;

    xirr_popup_window *find_window(const char *name);
    void reset_popup_menu();
    // Adds the button's Popups entry while fewer than 16 exist (logged otherwise).
    void add_popup_menu_item(xirr_popup_button *button);
    int32_t window_count() const;

    // Around every handler that sends a line (it may end the connection): destruction waits for the
    // outermost one to end.
    void enter_handler() { ++busy; }
    void leave_handler();

    xirr_panel_services *services;             // not owned
    xirr_popup_button *visible_list = nullptr;  // newest first, shown in the row
    xirr_popup_button *menu_only_list = nullptr;  // newest first, never shown
    xirr_popup_button *menu_entries[XIRR_POPUP_MENU_ENTRIES] = {};  // by identifier - 94; not owned
    int32_t popup_menu_count = 0;

    // A button is being deleted (by the manager or with its parent window): it leaves every list.
    void forget_button(xirr_popup_button *button);

private:
    void release_menu_entry(xirr_popup_button *button);
    xirr_popup_button *doomed_list = nullptr;  // destroyed while a handler ran; deleted after it
    int32_t busy = 0;
    friend class xirr_popup_button;
};
