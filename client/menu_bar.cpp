// menu_bar.cpp - the menu tree and the identifier bindings as tables, the runner of a binding, and the
// builder that turns the tree into toolkit menus with their marks.
//
// Index:
//   [menu tree]                         the seven menus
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

#define ITEM(label, id) {label, XIRR_MENU_NORMAL, id, 0, nullptr, nullptr}
#define CHECK(label, id, setting) {label, XIRR_MENU_CHECK, id, 0, &char_config::setting, nullptr}
#define RADIO(label, id, value) {label, XIRR_MENU_RADIO, id, value, nullptr, nullptr}
#define SUBMENU(label, setting, entries) {label, XIRR_MENU_SUBMENU, 0, 0, setting, entries}
#define SEPARATOR {nullptr, XIRR_MENU_SEPARATOR, 0, 0, nullptr, nullptr}
#define END {nullptr, XIRR_MENU_END, 0, 0, nullptr, nullptr}

static const xirr_menu_entry file_menu[] = {
    ITEM("&Connect", 1),
    ITEM("&Disconnect", 2),
    SEPARATOR,
    ITEM("&Save Logfile", 3),
    SEPARATOR,
    ITEM("C&lear Scrollback", 6),
    SEPARATOR,
    ITEM("Save and &Quit", 4),
    END,
};

static const xirr_menu_entry layout_menu[] = {
    RADIO("Embedded", 7, 0),
    RADIO("Left Top", 8, 1),
    RADIO("Left Bottom", 9, 2),
    END,
};

// Value 1 is the third item and value 2 the second: the identifiers predate the order.
static const xirr_menu_entry group_display_menu[] = {
    RADIO("Off", 19, 0),
    RADIO("Vertical", 21, 1),
    RADIO("Horizontal", 20, 2),
    CHECK("Bar Invert", 22, group_status_inverted_bars),
    END,
};

static const xirr_menu_entry preferences_menu[] = {
    SUBMENU("Layout", &char_config::current_layout, layout_menu),
    SEPARATOR,
    SUBMENU("Group Display", &char_config::group_status_display, group_display_menu),
    CHECK("&Status Bar", 14, status_bar),
    CHECK("S&ky Bar", 15, sky_bar),
    CHECK("HP Bar", 16, hpbar_enable),
    CHECK("Enemy HP Bar", 18, enemy_hpbar_enable),
    CHECK("E&xp Bar", 17, exp_display),
    CHECK("Show &Color Flash Events", 25, colorflash_enable),
    SEPARATOR,
    CHECK("Tabbed &Channel Window", 23, channel_window_enable),
    CHECK("D&uplicate Channel Sends in Main Window", 24, channel_window_dupe),
    SEPARATOR,
    CHECK("&Popup Buttons", 10, popup_display),
    CHECK("&Function Key Buttons", 13, fkey_button_display),
    CHECK("&Direction Buttons", 12, direction_button_enable),
    CHECK("&Hint Buttons", 11, hint_button_enable),
    SEPARATOR,
    CHECK("Select &Last Command", 26, cmd_pushthrough),
    CHECK("&Enable Local Echo", 28, local_echo),
    CHECK("Command Separator", 27, cmd_separator),
    CHECK("Move Using &Number Pad", 29, keypad_walking),
    SEPARATOR,
    CHECK("Main Scrollbar", 30, mw_scrollbar_enable),
    CHECK("Locking Scrollback", 31, locking_scrollback_enable),
    CHECK("Enable URL Linking", 32, url_hotlinking),
    SEPARATOR,
    {"Enable Sounds", XIRR_MENU_CHECK, 34, 0, nullptr, nullptr},  // the system sound switch
    SEPARATOR,
    ITEM("Use Default Preferences", 35),
    END,
};

// The two colour groups: the same nine themes, one identifier range each.
#define THEME_COLOURS(first)                                                                             \
    RADIO("Red", first, 2), RADIO("Brown", first + 1, 40), RADIO("Yellow", first + 2, 0),               \
        RADIO("YGreen", first + 3, 50), RADIO("Green", first + 4, 60), RADIO("Cyan", first + 5, 70),     \
        RADIO("Blue", first + 6, 1), RADIO("Purple", first + 7, 80), RADIO("Grey", first + 8, 90), END

static const xirr_menu_entry button_colours_menu[] = {THEME_COLOURS(45)};
static const xirr_menu_entry background_colours_menu[] = {THEME_COLOURS(36)};
#undef THEME_COLOURS

static const xirr_menu_entry background_styles_menu[] = {
    RADIO("None", 54, 0),
    RADIO("Solid", 55, 1),
    RADIO("Maze1", 56, 2),
    RADIO("Maze2", 57, 3),
    RADIO("Maze3", 58, 5),
    RADIO("Bubbles", 59, 4),
    END,
};

static const xirr_menu_entry font_colours_menu[] = {
    RADIO("Default", 61, 0),
    RADIO("ZMud Font Colors", 62, 2),
    RADIO("GMud Font Colors", 63, 3),
    RADIO("Bright Font Colors", 64, 1),
    END,
};

static const xirr_menu_entry themes_menu[] = {
    SUBMENU("Button Colors", &char_config::current_theme, button_colours_menu),
    SUBMENU("Background Colors", &char_config::current_background_theme, background_colours_menu),
    SUBMENU("Background Styles", &char_config::theme_bg_setting, background_styles_menu),
    ITEM("Default Color/Background", 60),
    SEPARATOR,
    SUBMENU("Font Colors", &char_config::font_colors_setting, font_colours_menu),
    ITEM("Bigger Font", 65),
    ITEM("Smaller Font", 66),
    CHECK("Compact Font", 33, compact_mode),
    SEPARATOR,
    ITEM("Change &Font", 67),
    ITEM("Change &Button Font", 68),
    END,
};

static const xirr_menu_entry popups_menu[] = {
    ITEM("Not Connected", XIRR_POPUP_MENU_NOT_CONNECTED),
    END,
};

static const xirr_menu_entry maps_menu[] = {
    ITEM("&Online Maps", 83),
    SEPARATOR,
    CHECK("&Automap", 69, automap_display),
    CHECK("Docked Map", 70, automap_docked),
    SEPARATOR,
    ITEM("Big Map", 71),
    ITEM("Medium Map", 72),
    ITEM("Small Map", 73),
    SEPARATOR,
    ITEM("Increase Map Size", 74),
    ITEM("Decrease Map Size", 75),
    END,
};

static const xirr_menu_entry online_info_menu[] = {
    ITEM("Morvane &Web Site", 79),
    ITEM("Player &Forums", 80),
    ITEM("&Help Search", 82),
    SEPARATOR,
    ITEM("&Maps", 83),
    ITEM("&Quests", 86),
    ITEM("S&pells and Skills", 85),
    ITEM("&Shops and Stores", 84),
    SEPARATOR,
    ITEM("Game &Rules", 88),
    ITEM("All &Commands", 89),
    ITEM("S&ocials", 90),
    ITEM("F.A.&Q.", 91),
    SEPARATOR,
    ITEM("Recent &Changes", 92),
    END,
};

static const xirr_menu_entry help_menu[] = {
    ITEM("&Keyboard Shortcuts", 76),
    ITEM("&Basic Commands", 77),
    ITEM("&More Commands", 78),
    SEPARATOR,
    ITEM("&About", 93),
    END,
};

#undef ITEM
#undef CHECK
#undef RADIO
#undef SUBMENU
#undef SEPARATOR
#undef END

const xirr_menu_def xirr_menus[XIRR_MENU_COUNT] = {
    {"&File", file_menu},     {"&Preferences", preferences_menu}, {"&Themes", themes_menu},
    {"&Popups", popups_menu}, {"&Maps", maps_menu},               {"Online &Info", online_info_menu},
    {"&Help", help_menu},
};

// ---- [bindings] ---------------------------------------------------------------------------------

#define TOGGLE(id, setting) {id, #setting, &char_config::setting, 1, 0, XIRR_MENU_OP_NONE, nullptr}
#define VALUE(id, setting, v) {id, #setting, &char_config::setting, 0, v, XIRR_MENU_OP_NONE, nullptr}
#define OP(id, name, op) {id, name, nullptr, 0, 0, XIRR_MENU_OP_##op, nullptr}
#define OP_VALUE(id, name, op, v) {id, name, nullptr, 0, v, XIRR_MENU_OP_##op, nullptr}
#define WAITS(id, name, what) {id, name, nullptr, 0, 0, XIRR_MENU_OP_NONE, what}

#define POPUP_WINDOWS "the popup window manager"

const xirr_menu_binding xirr_menu_bindings[] = {
    // File
    OP(1, "xirr_mw::menu_file_connect", CONNECT),
    OP(2, "xirr_mw::verify_disconnect", VERIFY_DISCONNECT),
    OP(3, "xirr_mw::save_logfile", SAVE_LOGFILE),
    OP(4, "xirr_mw::menu_file_save_and_quit", SAVE_AND_QUIT),
    OP(5, "xirr_mw::menu_file_exit", EXIT),
    OP(6, "xirr_mw::clear_scrollback", CLEAR_SCROLLBACK),
    // Preferences
    VALUE(7, current_layout, 0),
    VALUE(8, current_layout, 1),
    VALUE(9, current_layout, 2),
    TOGGLE(10, popup_display),
    TOGGLE(11, hint_button_enable),
    TOGGLE(12, direction_button_enable),
    TOGGLE(13, fkey_button_display),
    TOGGLE(14, status_bar),
    TOGGLE(15, sky_bar),
    TOGGLE(16, hpbar_enable),
    TOGGLE(17, exp_display),
    TOGGLE(18, enemy_hpbar_enable),
    VALUE(19, group_status_display, 0),
    VALUE(20, group_status_display, 2),
    VALUE(21, group_status_display, 1),
    TOGGLE(22, group_status_inverted_bars),
    TOGGLE(23, channel_window_enable),
    TOGGLE(24, channel_window_dupe),
    TOGGLE(25, colorflash_enable),
    TOGGLE(26, cmd_pushthrough),
    TOGGLE(27, cmd_separator),
    TOGGLE(28, local_echo),
    TOGGLE(29, keypad_walking),
    TOGGLE(30, mw_scrollbar_enable),
    TOGGLE(31, locking_scrollback_enable),
    TOGGLE(32, url_hotlinking),
    TOGGLE(33, compact_mode),
    OP(34, "SetSystemAudio", SYSTEM_AUDIO),
    OP(35, "QConfig::apply_char_config", DEFAULT_PREFERENCES),
    // Themes
    VALUE(36, current_background_theme, 2),
    VALUE(37, current_background_theme, 40),
    VALUE(38, current_background_theme, 0),
    VALUE(39, current_background_theme, 50),
    VALUE(40, current_background_theme, 60),
    VALUE(41, current_background_theme, 70),
    VALUE(42, current_background_theme, 1),
    VALUE(43, current_background_theme, 80),
    VALUE(44, current_background_theme, 90),
    VALUE(45, current_theme, 2),
    VALUE(46, current_theme, 40),
    VALUE(47, current_theme, 0),
    VALUE(48, current_theme, 50),
    VALUE(49, current_theme, 60),
    VALUE(50, current_theme, 70),
    VALUE(51, current_theme, 1),
    VALUE(52, current_theme, 80),
    VALUE(53, current_theme, 90),
    VALUE(54, theme_bg_setting, 0),
    VALUE(55, theme_bg_setting, 1),
    VALUE(56, theme_bg_setting, 2),
    VALUE(57, theme_bg_setting, 3),
    VALUE(58, theme_bg_setting, 5),
    VALUE(59, theme_bg_setting, 4),
    OP(60, "xirr_mw::menu_default_colors", DEFAULT_COLORS),
    OP(61, "xirr_mw::select_default_colors", DEFAULT_PALETTE),
    OP(62, "xirr_mw::select_zmud_colors", ZMUD_PALETTE),
    OP(63, "xirr_mw::select_gmud_colors", GMUD_PALETTE),
    OP(64, "xirr_mw::select_bright_colors", BRIGHT_PALETTE),
    OP(65, "xirr_mw::increase_font_size", BIGGER_FONT),
    OP(66, "xirr_mw::decrease_font_size", SMALLER_FONT),
    OP(67, "xirr_mw::choose_main_font", CHOOSE_FONT),
    OP(68, "xirr_mw::choose_button_font", CHOOSE_BUTTON_FONT),
    // Maps
    OP(69, "xirr_mw::toggle_automap", TOGGLE_AUTOMAP),
    OP(70, "xirr_mw::toggle_docked_map", TOGGLE_DOCKED_MAP),
    OP(71, "xirr_mw::set_big_map", BIG_MAP),
    OP(72, "xirr_mw::set_medium_map", MEDIUM_MAP),
    OP(73, "xirr_mw::set_small_map", SMALL_MAP),
    OP(74, "xirr_mw::increase_automap_size", INCREASE_MAP_SIZE),
    OP(75, "xirr_mw::decrease_automap_size", DECREASE_MAP_SIZE),
    // Help
    OP(76, "xirr_mw::show_keyboard_help", KEYBOARD_HELP),
    OP(77, "xirr_mw::show_basic_help", BASIC_HELP),
    OP(78, "xirr_mw::show_more_help", MORE_HELP),
    // Online Info (83 also stands in the Maps menu; 81 and 87 have no item)
    OP_VALUE(79, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_MAIN),
    OP_VALUE(80, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_FORUMS),
    OP_VALUE(81, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_GUIDES),
    OP_VALUE(82, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_HELP_SEARCH),
    OP_VALUE(83, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_MAPS),
    OP_VALUE(84, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_SHOPS),
    OP_VALUE(85, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_SPELLS),
    OP_VALUE(86, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_QUESTS),
    OP_VALUE(87, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_AREAS),
    OP_VALUE(88, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_RULES),
    OP_VALUE(89, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_COMMANDS),
    OP_VALUE(90, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_SOCIALS),
    OP_VALUE(91, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_FAQ),
    OP_VALUE(92, "xirr_mw::open_web_page_id", WEB_PAGE, XIRR_WEB_CHANGES),
    OP(93, "xirr_mw::show_version", VERSION),
    // Popups: one entry per popup window (94 + k for the k-th made), then the reset
    {94, "xirr_mw::popup_menu_handler_1", nullptr, 0, 94, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {95, "xirr_mw::popup_menu_handler_2", nullptr, 0, 95, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {96, "xirr_mw::popup_menu_handler_3", nullptr, 0, 96, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {97, "xirr_mw::popup_menu_handler_4", nullptr, 0, 97, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {98, "xirr_mw::popup_menu_handler_5", nullptr, 0, 98, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {99, "xirr_mw::popup_menu_handler_6", nullptr, 0, 99, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {100, "xirr_mw::popup_menu_handler_7", nullptr, 0, 100, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {101, "xirr_mw::popup_menu_handler_8", nullptr, 0, 101, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {102, "xirr_mw::popup_menu_handler_9", nullptr, 0, 102, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {103, "xirr_mw::popup_menu_handler_10", nullptr, 0, 103, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {104, "xirr_mw::popup_menu_handler_11", nullptr, 0, 104, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {105, "xirr_mw::popup_menu_handler_12", nullptr, 0, 105, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {106, "xirr_mw::popup_menu_handler_13", nullptr, 0, 106, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {107, "xirr_mw::popup_menu_handler_14", nullptr, 0, 107, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {108, "xirr_mw::popup_menu_handler_15", nullptr, 0, 108, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {109, "xirr_mw::popup_menu_handler_16", nullptr, 0, 109, XIRR_MENU_OP_POPUP_ENTRY, POPUP_WINDOWS},
    {111, "xirr_mw::popup_reset_positions_handler", nullptr, 0, 0, XIRR_MENU_OP_POPUP_RESET, POPUP_WINDOWS},
};
const int xirr_menu_binding_count = (int)(sizeof(xirr_menu_bindings) / sizeof(xirr_menu_bindings[0]));

#undef TOGGLE
#undef VALUE
#undef OP
#undef OP_VALUE
#undef WAITS

const xirr_menu_binding *xirr_find_menu_binding(int id)
{
    for (int i = 0; i < xirr_menu_binding_count; i++)
        if (xirr_menu_bindings[i].id == id) return &xirr_menu_bindings[i];
    return nullptr;
}

int xirr_run_menu_binding(xirr_menu_host *host, int id)
{
    const xirr_menu_binding *row = xirr_find_menu_binding(id);
    if (!row) {
        XIRR_LOG(2, "xirr_mw::menu_handler() - menu id %d has no handler.\n", id);
        return 0;
    }
    QConfig *q = QConfig::get();
    if (row->setting && row->toggle) {
        // Any stored value other than 0 counts as on, so the result is always 0 or 1.
        q->set_setting(row->setting, q->get_setting(row->setting) ? 0 : 1);
        // The check item follows the stored value, also for the settings whose setters leave it alone.
        host->check_item(id, q->get_setting(row->setting));
        return 1;
    }
    if (row->setting) {
        q->set_setting(row->setting, row->value);
        return 1;
    }
    if (row->op != XIRR_MENU_OP_NONE && host->run(row->op, row->value)) return 1;
    XIRR_LOG(2, "xirr_mw::menu_handler() - %s (menu id %d) is not available: it waits for %s.\n", row->name, id,
             row->waits_for ? row->waits_for : "its panel");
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

// The check item entry of id anywhere in the tree, or NULL.
static const xirr_menu_entry *find_entry(const xirr_menu_entry *entries, int id)
{
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        if (e->kind == XIRR_MENU_SUBMENU) {
            const xirr_menu_entry *found = find_entry(e->submenu, id);
            if (found) return found;
        } else if (e->id == id) {
            return e;
        }
    }
    return nullptr;
}

void xirr_menu_set_check_marks(wxMenuBar *bar)
{
    static const int order[] = {11, 12, 13, 14, 15, 16, 18, 17, 25, 23, 24, 10,
                                26, 27, 28, 29, 30, 31, 32, 33, 34, 69, 70};
    QConfig *q = QConfig::get();
    for (int id : order) {
        const xirr_menu_entry *e = nullptr;
        for (const xirr_menu_def &m : xirr_menus)
            if (!e) e = find_entry(m.entries, id);
        if (!e || e->kind != XIRR_MENU_CHECK) continue;
        xirr_menu_bar_check_item(bar, id, e->mirrors ? q->get_setting(e->mirrors) : q->GetSystemAudio());
    }
}
