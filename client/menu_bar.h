// menu_bar.h - the frame's seven menus and what each menu identifier does, both as tables of data.
//
// xirr_menus holds the menu tree: titles, labels, item kinds, identifiers, the value a radio item stands
// for and the setting a check or radio mark mirrors. xirr_fill_menu_bar builds the toolkit menus from it
// and xirr_menu_set_check_marks sets the marks from the current character (the frame's build_menu_bar,
// frame_adapters.cpp, attaches the bar).
//
// xirr_menu_bindings is the one table that gives every identifier from 1 to 111 (110 excepted: the
// disabled "Not Connected" item has no handler) its operation. A row either flips a setting, stores a
// fixed value, or names a frame operation (xirr_menu_op) that its host runs with the row's value. A row
// whose operation is not in this build yet has none of these, and an operation whose hook or panel is
// missing says so; either way the row names what it waits for, choosing it logs at debug level 2 that it
// is not available, and nothing claims it worked. Pointing such a row at its operation is a one-line
// change in menu_bar.cpp. The table and its runner know the frame only through xirr_menu_host.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "char_config.h"

class wxMenuBar;
class xirr_mw;

enum xirr_menu_kind {
    XIRR_MENU_END = 0,    // ends a list of entries
    XIRR_MENU_NORMAL,
    XIRR_MENU_CHECK,
    XIRR_MENU_RADIO,
    XIRR_MENU_SEPARATOR,
    XIRR_MENU_SUBMENU,    // a normal item carrying a submenu; no identifier of its own
};

struct xirr_menu_entry {
    const char *label;              // toolkit label, "&" before the mnemonic; NULL for a separator
    xirr_menu_kind kind;
    int id;                         // 0 for separators and submenus
    int32_t value;                  // radio items: the setting's value the item stands for
    xirr_char_config_setting mirrors;    // check items: the setting the mark shows (NULL only for "Enable
                                    // Sounds", which shows the system sound switch); submenus: the radio
                                    // group's setting
    const xirr_menu_entry *submenu; // submenus only
};

struct xirr_menu_def {
    const char *title;
    const xirr_menu_entry *entries;  // ends with an XIRR_MENU_END entry
};

#define XIRR_MENU_COUNT 7
extern const xirr_menu_def xirr_menus[XIRR_MENU_COUNT];

// The identifiers code names; the menu tree and the binding table give every identifier as data. All lie
// in XIRR_MENU_ID_FIRST..XIRR_MENU_ID_LAST, the range the frame's event table hands to its menu handler
// (the last is the Popups menu's reset entry: the Popups identifiers are panel_services.h's
// XIRR_POPUP_MENU_*, since the popup manager below the client numbers its entries).
#define XIRR_MENU_ID_FIRST 1
#define XIRR_MENU_ID_LAST 111
#define XIRR_MENU_BAR_INVERT 22       // Preferences > Group Display > "Bar Invert"
#define XIRR_MENU_ENABLE_SOUNDS 34    // Preferences > "Enable Sounds": the system sound switch
#define XIRR_MENU_AUTOMAP 69          // Maps > "&Automap"
#define XIRR_MENU_DOCKED_MAP 70       // Maps > "Docked Map"
#define XIRR_MENU_MAP_SIZE_FIRST 71   // Maps > "Big Map" to "Decrease Map Size": enabled only while the
#define XIRR_MENU_MAP_SIZE_LAST 75    // automap is shown

// The frame operations a row may name; the host runs each with the row's value.
enum xirr_menu_op : int32_t {
    XIRR_MENU_OP_NONE = 0,
    XIRR_MENU_OP_CONNECT,
    XIRR_MENU_OP_VERIFY_DISCONNECT,
    XIRR_MENU_OP_SAVE_LOGFILE,
    XIRR_MENU_OP_SAVE_AND_QUIT,
    XIRR_MENU_OP_EXIT,
    XIRR_MENU_OP_CLEAR_SCROLLBACK,
    XIRR_MENU_OP_SYSTEM_AUDIO,         // flips the system sound switch and its mark
    XIRR_MENU_OP_DEFAULT_PREFERENCES,
    XIRR_MENU_OP_DEFAULT_COLORS,
    XIRR_MENU_OP_DEFAULT_PALETTE,
    XIRR_MENU_OP_BRIGHT_PALETTE,
    XIRR_MENU_OP_ZMUD_PALETTE,
    XIRR_MENU_OP_GMUD_PALETTE,
    XIRR_MENU_OP_BIGGER_FONT,
    XIRR_MENU_OP_SMALLER_FONT,
    XIRR_MENU_OP_CHOOSE_FONT,
    XIRR_MENU_OP_CHOOSE_BUTTON_FONT,
    XIRR_MENU_OP_TOGGLE_AUTOMAP,
    XIRR_MENU_OP_TOGGLE_DOCKED_MAP,
    XIRR_MENU_OP_BIG_MAP,
    XIRR_MENU_OP_MEDIUM_MAP,
    XIRR_MENU_OP_SMALL_MAP,
    XIRR_MENU_OP_INCREASE_MAP_SIZE,
    XIRR_MENU_OP_DECREASE_MAP_SIZE,
    XIRR_MENU_OP_KEYBOARD_HELP,
    XIRR_MENU_OP_BASIC_HELP,
    XIRR_MENU_OP_MORE_HELP,
    XIRR_MENU_OP_WEB_PAGE,             // value: the page's id (web_links.h)
    XIRR_MENU_OP_VERSION,
    XIRR_MENU_OP_POPUP_ENTRY,          // value: the Popups entry's identifier
    XIRR_MENU_OP_POPUP_RESET,
};

// What the runner needs of the frame.
class xirr_menu_host {
public:
    virtual ~xirr_menu_host() = default;
    // Runs op with value: 1 ran, 0 what it needs is not in this build (its panel is missing).
    virtual int run(xirr_menu_op op, int32_t value) = 0;
    // Sets the check mark of item id (a menu bar without it: nothing).
    virtual void check_item(int id, int32_t on) = 0;
};

struct xirr_menu_binding {
    int id;
    const char *name;                // the operation, as logs name it
    xirr_char_config_setting setting;     // a setting row: flipped (toggle 1: any stored value other than 0
    int toggle;                      // gives 0, 0 gives 1) or given value (toggle 0); NULL for the others
    int32_t value;                   // also handed to op (a web page, a popup item)
    xirr_menu_op op;                 // a frame operation; XIRR_MENU_OP_NONE for the others
    const char *waits_for;           // what provides the operation when it is not available (logged)
};

extern const xirr_menu_binding xirr_menu_bindings[];
extern const int xirr_menu_binding_count;

// The row of an identifier, or NULL (110 and anything outside 1 to 111).
const xirr_menu_binding *xirr_find_menu_binding(int id);

// Runs the row of id on host (not NULL). Returns 1 when an operation ran, 0 when the identifier has no
// row or its operation is not available (logged at debug level 2).
int xirr_run_menu_binding(xirr_menu_host *host, int id);
// The same on the frame (not NULL), as the frame's menu handler runs it (frame_adapters.cpp).
int xirr_run_menu_command(xirr_mw *frame, int id);

// Builds the menus of xirr_menus into bar (which must be empty), with the radio marks of the current
// character's settings; the Font Colors group also selects the ANSI palette. Check marks are set
// afterwards by xirr_menu_set_check_marks.
void xirr_fill_menu_bar(wxMenuBar *bar);
// Every check mark from the current settings, in the order the frame sets them at construction.
void xirr_menu_set_check_marks(wxMenuBar *bar);
