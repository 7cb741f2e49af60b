// menu_bar.cpp - the menu tree with the rows of the menu-backed settings, the bindings of the other
// identifiers, the runner of a binding, and the builder that turns the tree into toolkit menus with their
// marks.
//
// Index:
//   [menu tree]                         the seven menus and the setting rows
//   [setting rows]                      finding a setting's row and its radio items
//   [bindings]                          what each identifier does
//   [building the menus and their marks]
#include "menu_bar.h"

#include <wx/menu.h>

#include "ansi_parser.h"
#include "debug_log.h"
#include "panel_services.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "web_links.h"

// ---- [menu tree] --------------------------------------------------------------------------------

// A setting's row gives, after its identifier, label and setting: what the setter does (set, XIRR_SET_*
// written without the prefix below), the panel it shows or hides (XIRR_QCFG_PANEL_*, NONE for none),
// its further step (XIRR_STEP_*) and when its mark follows the record (XIRR_FOLLOWS_*).
#define ON_CHANGE XIRR_SET_ON_CHANGE
#define TICK XIRR_SET_TICK
#define RELAYOUT XIRR_SET_RELAYOUT
#define REPAINT XIRR_SET_REPAINT
#define MARK XIRR_SET_MARK
#define WHILE_PLAYING XIRR_SET_WHILE_PLAYING
// A part of the frame: it takes room, so the frame is laid out again and the server hears of it.
#define FRAME_PART (ON_CHANGE | TICK | RELAYOUT | MARK)

#define ENTRY(label, kind, id, value, setting, submenu, op, name, set, panel, step, follows)             \
    {label, kind, id, value, setting, submenu, XIRR_MENU_OP_##op, name, set, XIRR_QCFG_PANEL_##panel,    \
     XIRR_STEP_##step, XIRR_FOLLOWS_##follows}
// Items that are no setting's: their identifiers are bound in the table of the next section.
#define ITEM(id, label) ENTRY(label, XIRR_MENU_NORMAL, id, 0, nullptr, nullptr, NONE, nullptr, 0, NONE, NONE, NONE)
#define SEPARATOR ENTRY(nullptr, XIRR_MENU_SEPARATOR, 0, 0, nullptr, nullptr, NONE, nullptr, 0, NONE, NONE, NONE)
#define END ENTRY(nullptr, XIRR_MENU_END, 0, 0, nullptr, nullptr, NONE, nullptr, 0, NONE, NONE, NONE)
// A setting's check item: choosing it flips the setting.
#define CHECK(id, label, setting, set, panel, step, follows) \
    ENTRY(label, XIRR_MENU_CHECK, id, 0, &char_config::setting, nullptr, NONE, #setting, set, panel, step, follows)
// A check item whose choosing runs a frame operation (named as logs name it), which sets the setting (if
// any) and the mark itself.
#define CHECK_RUNS(id, label, setting, op, name, set, follows) \
    ENTRY(label, XIRR_MENU_CHECK, id, 0, setting, nullptr, op, name, set, NONE, NONE, follows)
// A radio submenu that shows one setting: choosing one of its items stores the item's value.
#define RADIO_GROUP(label, items, setting, set, step, follows) \
    ENTRY(label, XIRR_MENU_SUBMENU, 0, 0, &char_config::setting, items, NONE, #setting, set, NONE, step, follows)
#define RADIO(id, label, value) \
    ENTRY(label, XIRR_MENU_RADIO, id, value, nullptr, nullptr, NONE, nullptr, 0, NONE, NONE, NONE)
// A radio item whose choosing runs a frame operation, which stores the value and selects the item itself.
#define RADIO_RUNS(id, label, value, op, name) \
    ENTRY(label, XIRR_MENU_RADIO, id, value, nullptr, nullptr, op, name, 0, NONE, NONE, NONE)

static const xirr_menu_entry file_menu[] = {
    ITEM(XIRR_MENU_CONNECT, "&Connect"),
    ITEM(XIRR_MENU_DISCONNECT, "&Disconnect"),
    SEPARATOR,
    ITEM(XIRR_MENU_SAVE_LOGFILE, "&Save Logfile"),
    SEPARATOR,
    ITEM(XIRR_MENU_CLEAR_SCROLLBACK, "C&lear Scrollback"),
    SEPARATOR,
    ITEM(XIRR_MENU_SAVE_AND_QUIT, "Save and &Quit"),
    END,
};

static const xirr_menu_entry layout_menu[] = {
    RADIO(XIRR_MENU_LAYOUT_EMBEDDED, "Embedded", 0),
    RADIO(XIRR_MENU_LAYOUT_LEFT_TOP, "Left Top", 1),
    RADIO(XIRR_MENU_LAYOUT_LEFT_BOTTOM, "Left Bottom", 2),
    END,
};

// Value 1 is the third item and value 2 the second: the identifiers predate the order.
static const xirr_menu_entry group_display_menu[] = {
    RADIO(XIRR_MENU_GROUP_OFF, "Off", 0),
    RADIO(XIRR_MENU_GROUP_VERTICAL, "Vertical", 1),
    RADIO(XIRR_MENU_GROUP_HORIZONTAL, "Horizontal", 2),
    CHECK(XIRR_MENU_BAR_INVERT, "Bar Invert", group_status_inverted_bars, TICK, NONE, NONE, LOGIN),
    END,
};

// The three bars of the status display show it while any of them is on: each row names it.
static const xirr_menu_entry preferences_menu[] = {
    RADIO_GROUP("Layout", layout_menu, current_layout, ON_CHANGE | TICK | MARK, LAYOUT, FIRST),
    SEPARATOR,
    RADIO_GROUP("Group Display", group_display_menu, group_status_display, FRAME_PART, GROUP_OFF, FIRST),
    CHECK(XIRR_MENU_STATUS_BAR, "&Status Bar", status_bar, FRAME_PART | WHILE_PLAYING, STATUS_BAR, NONE, BARS),
    CHECK(XIRR_MENU_SKY_BAR, "S&ky Bar", sky_bar, FRAME_PART | WHILE_PLAYING, SKY_BAR, NONE, BARS),
    CHECK(XIRR_MENU_HP_BAR, "HP Bar", hpbar_enable, FRAME_PART | WHILE_PLAYING, STATUS_DISPLAY, HP_BAR, BARS),
    CHECK(XIRR_MENU_ENEMY_HP_BAR, "Enemy HP Bar", enemy_hpbar_enable, FRAME_PART | WHILE_PLAYING, STATUS_DISPLAY,
          ENEMY_BAR, BARS),
    CHECK(XIRR_MENU_EXP_BAR, "E&xp Bar", exp_display, FRAME_PART | WHILE_PLAYING, STATUS_DISPLAY, EXP_BAR, BARS),
    CHECK(XIRR_MENU_COLOR_FLASHES, "Show &Color Flash Events", colorflash_enable, TICK | MARK, NONE, NONE, CHANNEL),
    SEPARATOR,
    // The channel items' marks are set by their own choosing (the toolkit's flip), not by the setters.
    CHECK(XIRR_MENU_CHANNEL_WINDOW, "Tabbed &Channel Window", channel_window_enable, ON_CHANGE | RELAYOUT | MARK,
          CHANNEL_WINDOW, NONE, CHANNEL),
    CHECK(XIRR_MENU_DUPLICATE_CHANNEL_SENDS, "D&uplicate Channel Sends in Main Window", channel_window_dupe, MARK, NONE,
          NONE, CHANNEL),
    SEPARATOR,
    CHECK(XIRR_MENU_POPUP_BUTTONS, "&Popup Buttons", popup_display, FRAME_PART, NONE, NONE, PANELS),
    CHECK(XIRR_MENU_FKEY_BUTTONS, "&Function Key Buttons", fkey_button_display, FRAME_PART, NONE, NONE, PANELS),
    CHECK(XIRR_MENU_DIRECTION_BUTTONS, "&Direction Buttons", direction_button_enable, FRAME_PART, NONE, NONE, PANELS),
    CHECK(XIRR_MENU_HINT_BUTTONS, "&Hint Buttons", hint_button_enable, FRAME_PART, NONE, NONE, PANELS),
    SEPARATOR,
    CHECK(XIRR_MENU_SELECT_LAST_COMMAND, "Select &Last Command", cmd_pushthrough, TICK, NONE, NONE, LOGIN),
    CHECK(XIRR_MENU_LOCAL_ECHO, "&Enable Local Echo", local_echo, TICK, NONE, NONE, LOGIN),
    CHECK(XIRR_MENU_COMMAND_SEPARATOR, "Command Separator", cmd_separator, TICK | MARK, NONE, NONE, LOGIN),
    CHECK(XIRR_MENU_NUMBER_PAD, "Move Using &Number Pad", keypad_walking, TICK, NONE, NONE, LOGIN),
    SEPARATOR,
    CHECK(XIRR_MENU_MAIN_SCROLLBAR, "Main Scrollbar", mw_scrollbar_enable, ON_CHANGE | TICK | REPAINT, NONE, SCROLLBAR,
          PANELS),
    CHECK(XIRR_MENU_LOCKING_SCROLLBACK, "Locking Scrollback", locking_scrollback_enable, TICK, NONE, NONE, LOGIN),
    CHECK(XIRR_MENU_URL_LINKING, "Enable URL Linking", url_hotlinking, TICK, NONE, NONE, LOGIN),
    SEPARATOR,
    CHECK_RUNS(XIRR_MENU_ENABLE_SOUNDS, "Enable Sounds", nullptr, SYSTEM_AUDIO, "SetSystemAudio", 0, NONE),
    SEPARATOR,
    ITEM(XIRR_MENU_DEFAULT_PREFERENCES, "Use Default Preferences"),
    END,
};

// The two colour groups: the same nine themes, one identifier each.
#define THEME_COLOURS(group)                                                                                   \
    RADIO(XIRR_MENU_##group##_RED, "Red", 2), RADIO(XIRR_MENU_##group##_BROWN, "Brown", 40),                   \
        RADIO(XIRR_MENU_##group##_YELLOW, "Yellow", 0), RADIO(XIRR_MENU_##group##_YGREEN, "YGreen", 50),       \
        RADIO(XIRR_MENU_##group##_GREEN, "Green", 60), RADIO(XIRR_MENU_##group##_CYAN, "Cyan", 70),            \
        RADIO(XIRR_MENU_##group##_BLUE, "Blue", 1), RADIO(XIRR_MENU_##group##_PURPLE, "Purple", 80),           \
        RADIO(XIRR_MENU_##group##_GREY, "Grey", 90), END

static const xirr_menu_entry button_colours_menu[] = {THEME_COLOURS(BUTTON)};
static const xirr_menu_entry background_colours_menu[] = {THEME_COLOURS(BACKGROUND)};
#undef THEME_COLOURS

static const xirr_menu_entry background_styles_menu[] = {
    RADIO(XIRR_MENU_STYLE_NONE, "None", 0),
    RADIO(XIRR_MENU_STYLE_SOLID, "Solid", 1),
    RADIO(XIRR_MENU_STYLE_MAZE1, "Maze1", 2),
    RADIO(XIRR_MENU_STYLE_MAZE2, "Maze2", 3),
    RADIO(XIRR_MENU_STYLE_MAZE3, "Maze3", 5),
    RADIO(XIRR_MENU_STYLE_BUBBLES, "Bubbles", 4),
    END,
};

// Each item switches the palette and announces it; the operation stores the value and selects the item.
static const xirr_menu_entry font_colours_menu[] = {
    RADIO_RUNS(XIRR_MENU_FONT_COLORS_DEFAULT, "Default", 0, DEFAULT_PALETTE, "xirr_mw::select_default_colors"),
    RADIO_RUNS(XIRR_MENU_FONT_COLORS_ZMUD, "ZMud Font Colors", 2, ZMUD_PALETTE, "xirr_mw::select_zmud_colors"),
    RADIO_RUNS(XIRR_MENU_FONT_COLORS_GMUD, "GMud Font Colors", 3, GMUD_PALETTE, "xirr_mw::select_gmud_colors"),
    RADIO_RUNS(XIRR_MENU_FONT_COLORS_BRIGHT, "Bright Font Colors", 1, BRIGHT_PALETTE, "xirr_mw::select_bright_colors"),
    END,
};

static const xirr_menu_entry themes_menu[] = {
    RADIO_GROUP("Button Colors", button_colours_menu, current_theme, ON_CHANGE | TICK | MARK, THEME, THEME),
    RADIO_GROUP("Background Colors", background_colours_menu, current_background_theme, ON_CHANGE | TICK | MARK,
                THEME_BACKGROUND, THEME),
    RADIO_GROUP("Background Styles", background_styles_menu, theme_bg_setting, ON_CHANGE | TICK | MARK,
                THEME_BACKGROUND, THEME),
    ITEM(XIRR_MENU_DEFAULT_COLORS, "Default Color/Background"),
    SEPARATOR,
    RADIO_GROUP("Font Colors", font_colours_menu, font_colors_setting, MARK, NONE, PALETTE),
    ITEM(XIRR_MENU_BIGGER_FONT, "Bigger Font"),
    ITEM(XIRR_MENU_SMALLER_FONT, "Smaller Font"),
    CHECK(XIRR_MENU_COMPACT_FONT, "Compact Font", compact_mode, TICK, NONE, MAIN_FONT, PANELS),
    SEPARATOR,
    ITEM(XIRR_MENU_CHANGE_FONT, "Change &Font"),
    ITEM(XIRR_MENU_CHANGE_BUTTON_FONT, "Change &Button Font"),
    END,
};

static const xirr_menu_entry popups_menu[] = {
    ITEM(XIRR_POPUP_MENU_NOT_CONNECTED, "Not Connected"),
    END,
};

// The automap's operations show or dock the map and set the mark; its setters only mark the status.
static const xirr_menu_entry maps_menu[] = {
    ITEM(XIRR_MENU_MAPS_PAGE, "&Online Maps"),
    SEPARATOR,
    CHECK_RUNS(XIRR_MENU_AUTOMAP, "&Automap", &char_config::automap_display, TOGGLE_AUTOMAP, "xirr_mw::toggle_automap",
               MARK, PANELS),
    CHECK_RUNS(XIRR_MENU_DOCKED_MAP, "Docked Map", &char_config::automap_docked, TOGGLE_DOCKED_MAP,
               "xirr_mw::toggle_docked_map", MARK, PANELS),
    SEPARATOR,
    ITEM(XIRR_MENU_BIG_MAP, "Big Map"),
    ITEM(XIRR_MENU_MEDIUM_MAP, "Medium Map"),
    ITEM(XIRR_MENU_SMALL_MAP, "Small Map"),
    SEPARATOR,
    ITEM(XIRR_MENU_INCREASE_MAP_SIZE, "Increase Map Size"),
    ITEM(XIRR_MENU_DECREASE_MAP_SIZE, "Decrease Map Size"),
    END,
};

static const xirr_menu_entry online_info_menu[] = {
    ITEM(XIRR_MENU_WEB_SITE, "Morvane &Web Site"),
    ITEM(XIRR_MENU_FORUMS, "Player &Forums"),
    ITEM(XIRR_MENU_HELP_SEARCH, "&Help Search"),
    SEPARATOR,
    ITEM(XIRR_MENU_MAPS_PAGE, "&Maps"),
    ITEM(XIRR_MENU_QUESTS, "&Quests"),
    ITEM(XIRR_MENU_SPELLS, "S&pells and Skills"),
    ITEM(XIRR_MENU_SHOPS, "&Shops and Stores"),
    SEPARATOR,
    ITEM(XIRR_MENU_RULES, "Game &Rules"),
    ITEM(XIRR_MENU_COMMANDS, "All &Commands"),
    ITEM(XIRR_MENU_SOCIALS, "S&ocials"),
    ITEM(XIRR_MENU_FAQ, "F.A.&Q."),
    SEPARATOR,
    ITEM(XIRR_MENU_CHANGES, "Recent &Changes"),
    END,
};

static const xirr_menu_entry help_menu[] = {
    ITEM(XIRR_MENU_KEYBOARD_HELP, "&Keyboard Shortcuts"),
    ITEM(XIRR_MENU_BASIC_COMMANDS, "&Basic Commands"),
    ITEM(XIRR_MENU_MORE_COMMANDS, "&More Commands"),
    SEPARATOR,
    ITEM(XIRR_MENU_ABOUT, "&About"),
    END,
};

#undef ENTRY
#undef ITEM
#undef SEPARATOR
#undef END
#undef CHECK
#undef CHECK_RUNS
#undef RADIO_GROUP
#undef RADIO
#undef RADIO_RUNS
#undef ON_CHANGE
#undef TICK
#undef RELAYOUT
#undef REPAINT
#undef MARK
#undef WHILE_PLAYING
#undef FRAME_PART

const xirr_menu_def xirr_menus[XIRR_MENU_COUNT] = {
    {"&File", file_menu},     {"&Preferences", preferences_menu}, {"&Themes", themes_menu},
    {"&Popups", popups_menu}, {"&Maps", maps_menu},               {"Online &Info", online_info_menu},
    {"&Help", help_menu},
};

// ---- [setting rows] -----------------------------------------------------------------------------

static int is_setting_row(const xirr_menu_entry *e)
{
    return e->mirrors && (e->kind == XIRR_MENU_CHECK || e->kind == XIRR_MENU_SUBMENU);
}

static void each_row(const xirr_menu_entry *entries, void (*visit)(const xirr_menu_entry *, void *), void *context)
{
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        if (is_setting_row(e)) visit(e, context);
        if (e->kind == XIRR_MENU_SUBMENU) each_row(e->submenu, visit, context);
    }
}

void xirr_menu_each_setting_row(void (*visit)(const xirr_menu_entry *row, void *context), void *context)
{
    for (const xirr_menu_def &m : xirr_menus) each_row(m.entries, visit, context);
}

struct row_search {
    xirr_char_config_setting setting;
    const xirr_menu_entry *found;
};

// A walk of the tree (about a hundred entries) per setter call: setters run on a player's action or a
// record, never per byte, so no index is kept.
const xirr_menu_entry *xirr_menu_setting_row(xirr_char_config_setting setting)
{
    row_search s = {setting, nullptr};
    if (!setting) return nullptr;
    xirr_menu_each_setting_row(
        [](const xirr_menu_entry *row, void *context) {
            row_search *s = (row_search *)context;
            if (!s->found && row->mirrors == s->setting) s->found = row;
        },
        &s);
    return s.found;
}

int xirr_menu_radio_item(const xirr_menu_entry *group, int32_t value)
{
    if (!group || group->kind != XIRR_MENU_SUBMENU) return 0;
    for (const xirr_menu_entry *e = group->submenu; e->kind != XIRR_MENU_END; e++)
        if (e->kind == XIRR_MENU_RADIO && e->value == value) return e->id;
    return 0;
}

// ---- [bindings] ---------------------------------------------------------------------------------

#define OP(id, name, op) {id, name, nullptr, 0, 0, XIRR_MENU_OP_##op, nullptr}
#define OP_VALUE(id, name, op, v) {id, name, nullptr, 0, v, XIRR_MENU_OP_##op, nullptr}
#define POPUP_ENTRY(k) \
    {XIRR_POPUP_MENU_FIRST + k - 1, "xirr_mw::popup_menu_handler_" #k, nullptr, 0, XIRR_POPUP_MENU_FIRST + k - 1, \
     XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS}

#define POPUP_WINDOWS "the popup window manager"

const xirr_menu_binding xirr_menu_bindings[] = {
    // File
    OP(XIRR_MENU_CONNECT, "xirr_mw::menu_file_connect", CONNECT),
    OP(XIRR_MENU_DISCONNECT, "xirr_mw::verify_disconnect", VERIFY_DISCONNECT),
    OP(XIRR_MENU_SAVE_LOGFILE, "xirr_mw::save_logfile", SAVE_LOGFILE),
    OP(XIRR_MENU_SAVE_AND_QUIT, "xirr_mw::menu_file_save_and_quit", SAVE_AND_QUIT),
    OP(XIRR_MENU_EXIT, "xirr_mw::menu_file_exit", EXIT),
    OP(XIRR_MENU_CLEAR_SCROLLBACK, "xirr_mw::clear_scrollback", CLEAR_SCROLLBACK),
    // Preferences
    OP(XIRR_MENU_DEFAULT_PREFERENCES, "QConfig::apply_char_config", DEFAULT_PREFERENCES),
    // Themes
    OP(XIRR_MENU_DEFAULT_COLORS, "xirr_mw::menu_default_colors", DEFAULT_COLORS),
    OP(XIRR_MENU_BIGGER_FONT, "xirr_mw::increase_font_size", BIGGER_FONT),
    OP(XIRR_MENU_SMALLER_FONT, "xirr_mw::decrease_font_size", SMALLER_FONT),
    OP(XIRR_MENU_CHANGE_FONT, "xirr_mw::choose_main_font", CHOOSE_FONT),
    OP(XIRR_MENU_CHANGE_BUTTON_FONT, "xirr_mw::choose_button_font", CHOOSE_BUTTON_FONT),
    // Maps
    OP(XIRR_MENU_BIG_MAP, "xirr_mw::set_big_map", BIG_MAP),
    OP(XIRR_MENU_MEDIUM_MAP, "xirr_mw::set_medium_map", MEDIUM_MAP),
    OP(XIRR_MENU_SMALL_MAP, "xirr_mw::set_small_map", SMALL_MAP),
    OP(XIRR_MENU_INCREASE_MAP_SIZE, "xirr_mw::increase_automap_size", INCREASE_MAP_SIZE),
    OP(XIRR_MENU_DECREASE_MAP_SIZE, "xirr_mw::decrease_automap_size", DECREASE_MAP_SIZE),
    // Help
    OP(XIRR_MENU_KEYBOARD_HELP, "xirr_mw::show_keyboard_help", KEYBOARD_HELP),
    OP(XIRR_MENU_BASIC_COMMANDS, "xirr_mw::show_basic_help", BASIC_HELP),
    OP(XIRR_MENU_MORE_COMMANDS, "xirr_mw::show_more_help", MORE_HELP),
    // Online Info (the maps page also stands in the Maps menu; the guides and areas pages have no item)
    OP_VALUE(XIRR_MENU_WEB_SITE, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_MAIN),
    OP_VALUE(XIRR_MENU_FORUMS, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_FORUMS),
    OP_VALUE(XIRR_MENU_GUIDES, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_GUIDES),
    OP_VALUE(XIRR_MENU_HELP_SEARCH, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_HELP_SEARCH),
    OP_VALUE(XIRR_MENU_MAPS_PAGE, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_MAPS),
    OP_VALUE(XIRR_MENU_SHOPS, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_SHOPS),
    OP_VALUE(XIRR_MENU_SPELLS, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_SPELLS),
    OP_VALUE(XIRR_MENU_QUESTS, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_QUESTS),
    OP_VALUE(XIRR_MENU_AREAS, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_AREAS),
    OP_VALUE(XIRR_MENU_RULES, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_RULES),
    OP_VALUE(XIRR_MENU_COMMANDS, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_COMMANDS),
    OP_VALUE(XIRR_MENU_SOCIALS, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_SOCIALS),
    OP_VALUE(XIRR_MENU_FAQ, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_FAQ),
    OP_VALUE(XIRR_MENU_CHANGES, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_CHANGES),
    OP(XIRR_MENU_ABOUT, "xirr_mw::show_version", VERSION),
    // Popups: one entry per popup window (94 + k for the k-th made), then the reset
    POPUP_ENTRY(1), POPUP_ENTRY(2), POPUP_ENTRY(3), POPUP_ENTRY(4), POPUP_ENTRY(5), POPUP_ENTRY(6),
    POPUP_ENTRY(7), POPUP_ENTRY(8), POPUP_ENTRY(9), POPUP_ENTRY(10), POPUP_ENTRY(11), POPUP_ENTRY(12),
    POPUP_ENTRY(13), POPUP_ENTRY(14), POPUP_ENTRY(15), POPUP_ENTRY(16),
    {XIRR_POPUP_MENU_RESET, "xirr_mw::popup_reset_positions_handler", nullptr, 0, 0, XIRR_MENU_OP_POPUP_RESET,
     POPUP_WINDOWS},
};
const int xirr_menu_binding_count = (int)(sizeof(xirr_menu_bindings) / sizeof(xirr_menu_bindings[0]));

#undef OP
#undef OP_VALUE
#undef POPUP_ENTRY

// The check or radio item of id anywhere below entries, with the submenu that holds it (NULL at the top
// of a menu), or NULL.
static const xirr_menu_entry *find_item(const xirr_menu_entry *entries, const xirr_menu_entry *owner, int id,
                                        const xirr_menu_entry **group)
{
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        if (e->kind == XIRR_MENU_SUBMENU) {
            const xirr_menu_entry *found = find_item(e->submenu, e, id, group);
            if (found) return found;
        } else if (e->id == id && (e->kind == XIRR_MENU_CHECK || e->kind == XIRR_MENU_RADIO)) {
            *group = owner;
            return e;
        }
    }
    return nullptr;
}

int xirr_find_menu_binding(int id, xirr_menu_binding *out)
{
    if (!out) return 0;
    const xirr_menu_entry *item = nullptr, *group = nullptr;
    for (const xirr_menu_def &m : xirr_menus)
        if (!item) item = find_item(m.entries, nullptr, id, &group);
    if (item) {
        xirr_menu_binding b = {id, item->name, nullptr, 0, item->value, item->op, nullptr};
        if (item->op != XIRR_MENU_OP_NONE) {
            *out = b;
            return 1;
        }
        if (item->kind == XIRR_MENU_CHECK && item->mirrors) {
            b.setting = item->mirrors;
            b.toggle = 1;
            b.value = 0;
            *out = b;
            return 1;
        }
        if (item->kind == XIRR_MENU_RADIO && group && group->mirrors) {
            b.name = group->name;
            b.setting = group->mirrors;
            *out = b;
            return 1;
        }
    }
    for (int i = 0; i < xirr_menu_binding_count; i++)
        if (xirr_menu_bindings[i].id == id) {
            *out = xirr_menu_bindings[i];
            return 1;
        }
    return 0;
}

int xirr_run_menu_binding(xirr_menu_host *host, int id)
{
    xirr_menu_binding row;
    if (!xirr_find_menu_binding(id, &row)) {
        XIRR_LOG(2, "xirr_mw::menu_handler() - menu id %d has no handler.\n", id);
        return 0;
    }
    QConfig *q = QConfig::get();
    if (row.setting && row.toggle) {
        // Any stored value other than 0 counts as on, so the result is always 0 or 1.
        q->set_setting(row.setting, q->get_setting(row.setting) ? 0 : 1);
        // The check item follows the stored value, also for the settings whose setters leave it alone.
        host->check_item(id, q->get_setting(row.setting));
        return 1;
    }
    if (row.setting) {
        q->set_setting(row.setting, row.value);
        return 1;
    }
    if (row.op != XIRR_MENU_OP_NONE && host->run(row.op, row.value)) return 1;
    XIRR_LOG(2, "xirr_mw::menu_handler() - %s (menu id %d) is not available: it waits for %s.\n", row.name, id,
             row.waits_for ? row.waits_for : "its panel");
    return 0;
}

// ---- [building the menus and their marks] -------------------------------------------------------

// Selects the radio item of entries that stands for value; none when no item does (the toolkit then
// keeps its own first mark).
static void select_radio_value(wxMenu *menu, const xirr_menu_entry *entries, int32_t value)
{
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        if (e->kind == XIRR_MENU_RADIO && e->value == value) {
            menu->Check(e->id, true);
            return;
        }
    }
}

static wxMenu *build_menu(const xirr_menu_entry *entries)
{
    QConfig *q = QConfig::get();
    wxMenu *menu = new wxMenu;
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        switch (e->kind) {
        case XIRR_MENU_NORMAL: menu->Append(e->id, e->label, wxEmptyString, wxITEM_NORMAL); break;
        case XIRR_MENU_CHECK: menu->Append(e->id, e->label, wxEmptyString, wxITEM_CHECK); break;
        case XIRR_MENU_RADIO: menu->Append(e->id, e->label, wxEmptyString, wxITEM_RADIO); break;
        case XIRR_MENU_SEPARATOR: menu->AppendSeparator(); break;
        case XIRR_MENU_SUBMENU: {
            wxMenu *sub = build_menu(e->submenu);
            if (e->mirrors) select_radio_value(sub, e->submenu, q->get_setting(e->mirrors));
            menu->AppendSubMenu(sub, e->label);
            break;
        }
        case XIRR_MENU_END: break;
        }
    }
    return menu;
}

void xirr_fill_menu_bar(wxMenuBar *bar)
{
    if (!bar) return;
    QConfig *q = QConfig::get();
    for (const xirr_menu_def &m : xirr_menus) {
        wxMenu *menu = build_menu(m.entries);
        bar->Append(menu, m.title);
    }
    // "Bar Invert" carries its mark from the start; the other check items follow in
    // xirr_menu_set_check_marks.
    xirr_menu_bar_check_item(bar, XIRR_MENU_BAR_INVERT, q->get_group_status_inverted_bars());
    wxMenuItem *not_connected = bar->FindItem(XIRR_POPUP_MENU_NOT_CONNECTED);
    if (not_connected) not_connected->Enable(false);
    xirr_select_ansi_palette(q->get_font_colors_setting());
}

// The order in which the frame has always set the check marks at construction. A check item that is not
// listed (one added since) gets its mark after these, in the order of the tree; "Bar Invert" has carried
// its mark since its menu was built. No event follows a mark set from code, so the order shows nowhere.
static const int construction_order[] = {
    XIRR_MENU_HINT_BUTTONS,      XIRR_MENU_DIRECTION_BUTTONS,  XIRR_MENU_FKEY_BUTTONS,
    XIRR_MENU_STATUS_BAR,        XIRR_MENU_SKY_BAR,            XIRR_MENU_HP_BAR,
    XIRR_MENU_ENEMY_HP_BAR,      XIRR_MENU_EXP_BAR,            XIRR_MENU_COLOR_FLASHES,
    XIRR_MENU_CHANNEL_WINDOW,    XIRR_MENU_DUPLICATE_CHANNEL_SENDS, XIRR_MENU_POPUP_BUTTONS,
    XIRR_MENU_SELECT_LAST_COMMAND, XIRR_MENU_COMMAND_SEPARATOR, XIRR_MENU_LOCAL_ECHO,
    XIRR_MENU_NUMBER_PAD,        XIRR_MENU_MAIN_SCROLLBAR,     XIRR_MENU_LOCKING_SCROLLBACK,
    XIRR_MENU_URL_LINKING,       XIRR_MENU_COMPACT_FONT,       XIRR_MENU_ENABLE_SOUNDS,
    XIRR_MENU_AUTOMAP,           XIRR_MENU_DOCKED_MAP,
};

static void set_check_mark(wxMenuBar *bar, const xirr_menu_entry *e)
{
    QConfig *q = QConfig::get();
    xirr_menu_bar_check_item(bar, e->id, e->mirrors ? q->get_setting(e->mirrors) : q->GetSystemAudio());
}

static int in_construction_order(int id)
{
    for (int listed : construction_order)
        if (listed == id) return 1;
    return id == XIRR_MENU_BAR_INVERT;
}

static void set_unlisted_marks(wxMenuBar *bar, const xirr_menu_entry *entries)
{
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        if (e->kind == XIRR_MENU_SUBMENU) set_unlisted_marks(bar, e->submenu);
        else if (e->kind == XIRR_MENU_CHECK && !in_construction_order(e->id)) set_check_mark(bar, e);
    }
}

void xirr_menu_set_check_marks(wxMenuBar *bar)
{
    for (int id : construction_order) {
        const xirr_menu_entry *e = nullptr, *group = nullptr;
        for (const xirr_menu_def &m : xirr_menus)
            if (!e) e = find_item(m.entries, nullptr, id, &group);
        if (e && e->kind == XIRR_MENU_CHECK) set_check_mark(bar, e);
    }
    for (const xirr_menu_def &m : xirr_menus) set_unlisted_marks(bar, m.entries);
}
