// menu_bar.h - the frame's seven menus and what each menu identifier does, both as tables of data, and
// the rows of the menu-backed settings.
//
// xirr_menus holds the menu tree: titles, labels, item kinds, identifiers, the value a radio item stands
// for. A menu-backed setting is one row of that tree, and the only place it is described: its check item
// (or its radio submenu and the submenu's items) names the setting, what choosing does, what the setter
// does (QConfig::set_setting, qconfig_access.cpp) and when the mark follows the character's record
// (QConfig::sync_menu_checks). The binding of its identifiers, the setter's effects and the marks at
// login are all read from the row; nothing else lists it. xirr_fill_menu_bar builds the toolkit menus
// from the tree and xirr_menu_set_check_marks sets the marks from the current character (the frame's
// build_menu_bar, frame_adapters.cpp, attaches the bar).
//
// Every other identifier, from 1 to 111 (110 excepted: the disabled "Not Connected" item has no
// handler), has a row in xirr_menu_bindings naming a frame operation (xirr_menu_op) that its host runs
// with the row's value. A row whose operation is not in this build yet names what it waits for, and an
// operation whose hook or panel is missing says so; either way choosing it logs at debug level 2 that it
// is not available, and nothing claims it worked. The tables and their runner know the frame only
// through xirr_menu_host.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "char_config.h"

class wxMenuBar;
class xirr_mw;

// ---- [identifiers] ------------------------------------------------------------------------------

// Every menu identifier by name. 1 to 111 are fixed: the game and its players know them, so each keeps
// its number. 94 to 111 are the Popups menu's, numbered by the popup manager below the client
// (panel_services.h: XIRR_POPUP_MENU_*), and 112 to 114 are the frame's timers (main_frame.h: MW_*).
// An identifier the client adds takes the next number after 114: its name goes before
// XIRR_MENU_ID_NEXT, and the frame's constructor hands that range to the menu handler too.
enum xirr_menu_id : int {
    XIRR_MENU_ID_FIRST = 1,
    // File (5 has no item)
    XIRR_MENU_CONNECT = 1,
    XIRR_MENU_DISCONNECT = 2,
    XIRR_MENU_SAVE_LOGFILE = 3,
    XIRR_MENU_SAVE_AND_QUIT = 4,
    XIRR_MENU_EXIT = 5,
    XIRR_MENU_CLEAR_SCROLLBACK = 6,
    // Preferences
    XIRR_MENU_LAYOUT_EMBEDDED = 7,
    XIRR_MENU_LAYOUT_LEFT_TOP = 8,
    XIRR_MENU_LAYOUT_LEFT_BOTTOM = 9,
    XIRR_MENU_POPUP_BUTTONS = 10,
    XIRR_MENU_HINT_BUTTONS = 11,
    XIRR_MENU_DIRECTION_BUTTONS = 12,
    XIRR_MENU_FKEY_BUTTONS = 13,
    XIRR_MENU_STATUS_BAR = 14,
    XIRR_MENU_SKY_BAR = 15,
    XIRR_MENU_HP_BAR = 16,
    XIRR_MENU_EXP_BAR = 17,
    XIRR_MENU_ENEMY_HP_BAR = 18,
    XIRR_MENU_GROUP_OFF = 19,
    XIRR_MENU_GROUP_HORIZONTAL = 20,
    XIRR_MENU_GROUP_VERTICAL = 21,
    XIRR_MENU_BAR_INVERT = 22,
    XIRR_MENU_CHANNEL_WINDOW = 23,
    XIRR_MENU_DUPLICATE_CHANNEL_SENDS = 24,
    XIRR_MENU_COLOR_FLASHES = 25,
    XIRR_MENU_SELECT_LAST_COMMAND = 26,
    XIRR_MENU_COMMAND_SEPARATOR = 27,
    XIRR_MENU_LOCAL_ECHO = 28,
    XIRR_MENU_NUMBER_PAD = 29,
    XIRR_MENU_MAIN_SCROLLBAR = 30,
    XIRR_MENU_LOCKING_SCROLLBACK = 31,
    XIRR_MENU_URL_LINKING = 32,
    XIRR_MENU_COMPACT_FONT = 33,
    XIRR_MENU_ENABLE_SOUNDS = 34,  // the system sound switch
    XIRR_MENU_DEFAULT_PREFERENCES = 35,
    // Themes: the nine colours of each colour submenu in the order of the menu, then the styles
    XIRR_MENU_BACKGROUND_RED = 36,
    XIRR_MENU_BACKGROUND_BROWN = 37,
    XIRR_MENU_BACKGROUND_YELLOW = 38,
    XIRR_MENU_BACKGROUND_YGREEN = 39,
    XIRR_MENU_BACKGROUND_GREEN = 40,
    XIRR_MENU_BACKGROUND_CYAN = 41,
    XIRR_MENU_BACKGROUND_BLUE = 42,
    XIRR_MENU_BACKGROUND_PURPLE = 43,
    XIRR_MENU_BACKGROUND_GREY = 44,
    XIRR_MENU_BUTTON_RED = 45,
    XIRR_MENU_BUTTON_BROWN = 46,
    XIRR_MENU_BUTTON_YELLOW = 47,
    XIRR_MENU_BUTTON_YGREEN = 48,
    XIRR_MENU_BUTTON_GREEN = 49,
    XIRR_MENU_BUTTON_CYAN = 50,
    XIRR_MENU_BUTTON_BLUE = 51,
    XIRR_MENU_BUTTON_PURPLE = 52,
    XIRR_MENU_BUTTON_GREY = 53,
    XIRR_MENU_STYLE_NONE = 54,
    XIRR_MENU_STYLE_SOLID = 55,
    XIRR_MENU_STYLE_MAZE1 = 56,
    XIRR_MENU_STYLE_MAZE2 = 57,
    XIRR_MENU_STYLE_MAZE3 = 58,
    XIRR_MENU_STYLE_BUBBLES = 59,
    XIRR_MENU_DEFAULT_COLORS = 60,
    XIRR_MENU_FONT_COLORS_DEFAULT = 61,
    XIRR_MENU_FONT_COLORS_ZMUD = 62,
    XIRR_MENU_FONT_COLORS_GMUD = 63,
    XIRR_MENU_FONT_COLORS_BRIGHT = 64,
    XIRR_MENU_BIGGER_FONT = 65,
    XIRR_MENU_SMALLER_FONT = 66,
    XIRR_MENU_CHANGE_FONT = 67,
    XIRR_MENU_CHANGE_BUTTON_FONT = 68,
    // Maps: 71 to 75 are enabled only while the automap is shown
    XIRR_MENU_AUTOMAP = 69,
    XIRR_MENU_DOCKED_MAP = 70,
    XIRR_MENU_BIG_MAP = 71,
    XIRR_MENU_MEDIUM_MAP = 72,
    XIRR_MENU_SMALL_MAP = 73,
    XIRR_MENU_INCREASE_MAP_SIZE = 74,
    XIRR_MENU_DECREASE_MAP_SIZE = 75,
    XIRR_MENU_MAP_SIZE_FIRST = XIRR_MENU_BIG_MAP,
    XIRR_MENU_MAP_SIZE_LAST = XIRR_MENU_DECREASE_MAP_SIZE,
    // Help
    XIRR_MENU_KEYBOARD_HELP = 76,
    XIRR_MENU_BASIC_COMMANDS = 77,
    XIRR_MENU_MORE_COMMANDS = 78,
    // Online Info (81 and 87 have no item; the maps page also stands in the Maps menu)
    XIRR_MENU_WEB_SITE = 79,
    XIRR_MENU_FORUMS = 80,
    XIRR_MENU_GUIDES = 81,
    XIRR_MENU_HELP_SEARCH = 82,
    XIRR_MENU_MAPS_PAGE = 83,
    XIRR_MENU_SHOPS = 84,
    XIRR_MENU_SPELLS = 85,
    XIRR_MENU_QUESTS = 86,
    XIRR_MENU_AREAS = 87,
    XIRR_MENU_RULES = 88,
    XIRR_MENU_COMMANDS = 89,
    XIRR_MENU_SOCIALS = 90,
    XIRR_MENU_FAQ = 91,
    XIRR_MENU_CHANGES = 92,
    XIRR_MENU_ABOUT = 93,
    // 94 to 111: the Popups menu; the last fixed identifier is its reset entry
    XIRR_MENU_ID_LAST = 111,
    XIRR_MENU_ID_TIMERS_LAST = 114,  // 112 to 114: the frame's timers
    // Identifiers the client adds: a name here takes the next number, from 115 on.
    XIRR_MENU_ID_NEXT,  // one past the last identifier added (115 while there is none)
};
#define XIRR_MENU_ID_ADDED_FIRST (XIRR_MENU_ID_TIMERS_LAST + 1)

// ---- [operations] -------------------------------------------------------------------------------

// The frame operations an identifier may run; the host runs each with the value its row gives.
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

// ---- [menu tree] --------------------------------------------------------------------------------

enum xirr_menu_kind {
    XIRR_MENU_END = 0,    // ends a list of entries
    XIRR_MENU_NORMAL,
    XIRR_MENU_CHECK,
    XIRR_MENU_RADIO,
    XIRR_MENU_SEPARATOR,
    XIRR_MENU_SUBMENU,    // a normal item carrying a submenu; no identifier of its own
};

// What the setter of a menu-backed setting does once the value is stored (QConfig::set_setting), in
// this order: the mark, the step, the panel, relayout, repaint, the status mark.
#define XIRR_SET_ON_CHANGE     1   // an unchanged value does nothing at all, not even the mark
#define XIRR_SET_TICK          2   // ticks its check item, or selects its radio item of the value (none
                                   // for a value without one)
#define XIRR_SET_RELAYOUT      4   // the frame laid out again and repainted
#define XIRR_SET_REPAINT       8   // the frame repainted (no layout)
#define XIRR_SET_MARK          16  // the client status marked for sending
#define XIRR_SET_WHILE_PLAYING 32  // the row's panel is shown or hidden only while playing (every row
                                   // that names one panel says so alike)

// What else a setter does, after the mark and before the panel (qconfig_access.cpp carries them out).
enum xirr_setting_step : int32_t {
    XIRR_STEP_NONE = 0,
    XIRR_STEP_MAIN_FONT,        // the main font handed to every panel again
    XIRR_STEP_HP_BAR,           // the status display's bar flag takes the value (the three bars' rows
    XIRR_STEP_EXP_BAR,          // name the status display as their panel: it is shown while any of them
    XIRR_STEP_ENEMY_BAR,        // is on)
    XIRR_STEP_SCROLLBAR,        // the main window's scrollbar follows the setting
    XIRR_STEP_GROUP_OFF,        // value 0 hides the group display at once, whatever the login state
    XIRR_STEP_LAYOUT,           // the frame's apply_layout
    XIRR_STEP_THEME,            // the theme applied again
    XIRR_STEP_THEME_BACKGROUND, // the theme applied again, the background rebuilt
};

// When a row's mark is set again from the current record: at each login and after "Use Default
// Preferences". A new check item takes XIRR_FOLLOWS_LOGIN; the other values keep the order in which the
// client has always set the marks around the panels they go with. Just after the marks of each value
// the panels its rows name are shown or hidden from the record, as their setters do (the rows' panel).
enum xirr_menu_follows : int32_t {
    XIRR_FOLLOWS_NONE = 0,   // only its own operation sets the mark ("Enable Sounds")
    XIRR_FOLLOWS_THEME,      // QConfig::sync_theme_menu_checks: the theme radio groups
    XIRR_FOLLOWS_FIRST,      // QConfig::sync_menu_checks, in this order: the Layout and Group Display groups,
    XIRR_FOLLOWS_BARS,       // the bars (the status bar, its sky bar and the status display),
    XIRR_FOLLOWS_CHANNEL,    // the channel items (the channel window),
    XIRR_FOLLOWS_PANELS,     // the items of the other panels,
    XIRR_FOLLOWS_LOGIN,      // every other item,
    XIRR_FOLLOWS_PALETTE,    // and last the Font Colors group, just before the palette is applied
};

// One entry of a menu. A check item that mirrors a setting, and a submenu whose radio items stand for the
// values of one, are that setting's row: its last four fields describe the setter.
struct xirr_menu_entry {
    const char *label;              // toolkit label, "&" before the mnemonic; NULL for a separator
    xirr_menu_kind kind;
    int id;                         // 0 for separators and submenus
    int32_t value;                  // radio items: the setting's value the item stands for
    xirr_char_config_setting mirrors;    // check items: the setting the mark shows (NULL only for "Enable
                                    // Sounds", which shows the system sound switch); submenus: the radio
                                    // group's setting
    const xirr_menu_entry *submenu; // submenus only
    // Choosing a check or radio item: XIRR_MENU_OP_NONE flips the setting (check) or stores the item's
    // value (radio); any other operation runs on the frame, which sets the setting and its mark itself.
    xirr_menu_op op;
    const char *name;               // the operation as logs name it (the setting's name for a setting)
    // The setting's row (a check item or a radio submenu that mirrors a setting); 0 elsewhere.
    int32_t set;                    // XIRR_SET_* flags
    int32_t panel;                  // XIRR_QCFG_PANEL_* shown while this row's setting or that of any other
                                    // row naming it is on (not 0), hidden when all are off; 0 for none
    xirr_setting_step step;
    xirr_menu_follows follows;
};

struct xirr_menu_def {
    const char *title;
    const xirr_menu_entry *entries;  // ends with an XIRR_MENU_END entry
};

#define XIRR_MENU_COUNT 7
extern const xirr_menu_def xirr_menus[XIRR_MENU_COUNT];

// The row of a setting (the check item or radio submenu that mirrors it), or NULL when no menu item
// shows it. Cannot fail.
const xirr_menu_entry *xirr_menu_setting_row(xirr_char_config_setting setting);
// Calls visit for every setting row, in the order of the tree (menus left to right, items top down, a
// submenu's items where the submenu stands). Cannot fail.
void xirr_menu_each_setting_row(void (*visit)(const xirr_menu_entry *row, void *context), void *context);
// The identifier of the radio item of group (a submenu) that stands for value, or 0 when none does.
int xirr_menu_radio_item(const xirr_menu_entry *group, int32_t value);

// ---- [bindings] ---------------------------------------------------------------------------------

// What the runner needs of the frame.
class xirr_menu_host {
public:
    virtual ~xirr_menu_host() = default;
    // Runs op with value: 1 ran, 0 what it needs is not in this build (its panel is missing).
    virtual int run(xirr_menu_op op, int32_t value) = 0;
    // Sets the check mark of item id (a menu bar without it: nothing).
    virtual void check_item(int id, int32_t on) = 0;
};

// What an identifier does.
struct xirr_menu_binding {
    int id;
    const char *name;                // the operation, as logs name it
    xirr_char_config_setting setting;     // a setting row: flipped (toggle 1: any stored value other than 0
    int toggle;                      // gives 0, 0 gives 1) or given value (toggle 0); NULL for the others
    int32_t value;                   // also handed to op (a web page, a popup item)
    xirr_menu_op op;                 // a frame operation; XIRR_MENU_OP_NONE for the others
    const char *waits_for;           // what provides the operation when it is not available (logged)
};

// The identifiers that are no setting's item, each with its frame operation (the setting rows' items
// are bound by their rows in the tree).
extern const xirr_menu_binding xirr_menu_bindings[];
extern const int xirr_menu_binding_count;

// What identifier id does, copied to *out (not NULL): from its item's row when it is a setting's (or
// an operation's) check or radio item, else from xirr_menu_bindings. 1 when it has a binding; 0 for 110
// and any number that is not an identifier (*out then untouched).
int xirr_find_menu_binding(int id, xirr_menu_binding *out);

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
