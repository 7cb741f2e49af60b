// qconfig_access.cpp - the getters and setters of the current character's settings and what each
// setter does to the running client, the fonts, the sound switch, popup geometry, "Use Default
// Preferences" and the menu marks.
//
// What a setter does is data: one row per setting in setting_effects (menu item, radio group, whether
// an unchanged value does nothing, relayout, repaint, status mark, and an optional special step). Every
// effect goes through qconfig_effects.h.
//
// Index:
//   [menu item tables]
//   [setter effects table]
//   [getters and setters]
//   [fonts, sound, popup geometry]
//   [defaults and menu marks]
#include <wx/font.h>

#include <cstring>

#include "debug_log.h"
#include "fixed_string.h"
#include "font.h"
#include "menu_bar.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "size_commands.h"
#include "wx_text.h"

// ---- [menu item tables] -------------------------------------------------------------------------

struct value_item {
    int32_t value;
    int item;
};

static const value_item layout_items[] = {{0, 7}, {1, 8}, {2, 9}};
static const value_item group_items[] = {{0, 19}, {1, 21}, {2, 20}};
static const value_item button_theme_items[] = {{2, 45},  {40, 46}, {0, 47},  {50, 48}, {60, 49},
                                                {70, 50}, {1, 51},  {80, 52}, {90, 53}};
static const value_item background_theme_items[] = {{2, 36},  {40, 37}, {0, 38},  {50, 39}, {60, 40},
                                                    {70, 41}, {1, 42},  {80, 43}, {90, 44}};
static const value_item background_style_items[] = {{0, 54}, {1, 55}, {2, 56}, {3, 57}, {4, 59}, {5, 58}};
static const value_item font_colors_items[] = {{0, 61}, {2, 62}, {3, 63}, {1, 64}};

enum radio_group {
    RADIO_NONE,
    RADIO_LAYOUT,
    RADIO_GROUP,
    RADIO_BUTTON_THEME,
    RADIO_BACKGROUND_THEME,
    RADIO_BACKGROUND_STYLE,
    RADIO_FONT_COLORS,
};

struct radio_table {
    const value_item *items;
    int count;
};

#define RADIO(t) {t, (int)(sizeof(t) / sizeof(t[0]))}
static const radio_table radio_tables[] = {
    {nullptr, 0},
    RADIO(layout_items),
    RADIO(group_items),
    RADIO(button_theme_items),
    RADIO(background_theme_items),
    RADIO(background_style_items),
    RADIO(font_colors_items),
};
#undef RADIO

// Selects the item of value in group; a value without an item selects nothing.
static void select_radio(radio_group group, int32_t value)
{
    const radio_table &t = radio_tables[group];
    for (int i = 0; i < t.count; i++) {
        if (t.items[i].value == value) {
            xirr_qconfig_get_effects()->select_menu_item(t.items[i].item);
            return;
        }
    }
}

// ---- [setter effects table] ---------------------------------------------------------------------

#define FX_ON_CHANGE 1  // an unchanged value does nothing at all
#define FX_RELAYOUT  2
#define FX_REPAINT   4
#define FX_MARK      8

static int playing() { return xirr_qconfig_get_effects()->login_state() == XIRR_LOGIN_PLAYING; }

// The status display is shown while any of its three bars is on.
static void show_status_display_from_bars()
{
    QConfig *q = QConfig::get();
    if (!playing()) return;
    int any = q->get_exp_display() || q->get_hpbar_enable() || q->get_enemy_hpbar_enable();
    xirr_qconfig_get_effects()->set_panel_visible(XIRR_QCFG_PANEL_STATUS_DISPLAY, any);
}

static void fx_compact_mode(int32_t) { xirr_qconfig_get_effects()->apply_main_font(); }
static void fx_status_bar(int32_t v)
{
    if (playing()) xirr_qconfig_get_effects()->set_panel_visible(XIRR_QCFG_PANEL_STATUS_BAR, v);
}
static void fx_sky_bar(int32_t v)
{
    if (playing()) xirr_qconfig_get_effects()->set_panel_visible(XIRR_QCFG_PANEL_SKY_BAR, v);
}
static void fx_exp_display(int32_t v)
{
    xirr_qconfig_get_effects()->set_status_display_flag(XIRR_QCFG_BAR_EXP, v);
    show_status_display_from_bars();
}
static void fx_hpbar_enable(int32_t v)
{
    xirr_qconfig_get_effects()->set_status_display_flag(XIRR_QCFG_BAR_HP, v);
    show_status_display_from_bars();
}
static void fx_enemy_hpbar_enable(int32_t v)
{
    xirr_qconfig_get_effects()->set_status_display_flag(XIRR_QCFG_BAR_ENEMY, v);
    show_status_display_from_bars();
}
static void fx_scrollbar(int32_t) { xirr_qconfig_get_effects()->apply_scrollbar_setting(); }
static void fx_group_status_display(int32_t v)
{
    if (v == 0) xirr_qconfig_get_effects()->set_panel_visible(XIRR_QCFG_PANEL_GROUP_DISPLAY, 0);
}
static void fx_layout(int32_t) { xirr_qconfig_get_effects()->apply_layout(); }
static void fx_theme(int32_t) { xirr_qconfig_get_effects()->apply_theme(0); }
static void fx_theme_rebuild(int32_t) { xirr_qconfig_get_effects()->apply_theme(1); }
static void fx_channel_window(int32_t v)
{
    xirr_qconfig_get_effects()->set_panel_visible(XIRR_QCFG_PANEL_CHANNEL_WINDOW, v);
}

struct setting_effect {
    xirr_char_config_setting field;
    int flags;              // FX_*
    int tick_item;          // check item ticked from the value, 0 for none
    radio_group radio;      // radio group selected from the value
    void (*special)(int32_t value);  // after the mark, before relayout; NULL for none
};

#define BUTTONS (FX_ON_CHANGE | FX_RELAYOUT | FX_MARK)
// One row per setting with a setter, in the order of the record's fields.
static const setting_effect setting_effects[] = {
    {&char_config::keypad_walking, 0, 29, RADIO_NONE, nullptr},
    {&char_config::url_hotlinking, 0, 32, RADIO_NONE, nullptr},
    {&char_config::compact_mode, 0, 33, RADIO_NONE, fx_compact_mode},
    {&char_config::cmd_pushthrough, 0, 26, RADIO_NONE, nullptr},
    {&char_config::local_echo, 0, 28, RADIO_NONE, nullptr},
    {&char_config::cmd_separator, FX_MARK, 27, RADIO_NONE, nullptr},
    {&char_config::button_tooltips, 0, 0, RADIO_NONE, nullptr},
    {&char_config::direction_button_enable, BUTTONS, 12, RADIO_NONE, nullptr},
    {&char_config::hint_button_enable, BUTTONS, 11, RADIO_NONE, nullptr},
    {&char_config::fkey_button_display, BUTTONS, 13, RADIO_NONE, nullptr},
    {&char_config::status_bar, BUTTONS, 14, RADIO_NONE, fx_status_bar},
    {&char_config::sky_bar, BUTTONS, 15, RADIO_NONE, fx_sky_bar},
    {&char_config::exp_display, BUTTONS, 17, RADIO_NONE, fx_exp_display},
    {&char_config::hpbar_enable, BUTTONS, 16, RADIO_NONE, fx_hpbar_enable},
    {&char_config::enemy_hpbar_enable, BUTTONS, 18, RADIO_NONE, fx_enemy_hpbar_enable},
    {&char_config::popup_display, BUTTONS, 10, RADIO_NONE, nullptr},
    {&char_config::mw_scrollbar_enable, FX_ON_CHANGE | FX_REPAINT, 30, RADIO_NONE, fx_scrollbar},
    {&char_config::locking_scrollback_enable, 0, 31, RADIO_NONE, nullptr},
    {&char_config::group_status_display, BUTTONS, 0, RADIO_GROUP, fx_group_status_display},
    {&char_config::group_status_inverted_bars, 0, 22, RADIO_NONE, nullptr},
    {&char_config::current_layout, FX_ON_CHANGE | FX_MARK, 0, RADIO_LAYOUT, fx_layout},
    {&char_config::current_theme, FX_ON_CHANGE | FX_MARK, 0, RADIO_BUTTON_THEME, fx_theme},
    {&char_config::current_background_theme, FX_ON_CHANGE | FX_MARK, 0, RADIO_BACKGROUND_THEME, fx_theme_rebuild},
    {&char_config::font_colors_setting, FX_MARK, 0, RADIO_NONE, nullptr},
    {&char_config::theme_bg_setting, FX_ON_CHANGE | FX_MARK, 0, RADIO_BACKGROUND_STYLE, fx_theme_rebuild},
    {&char_config::automap_docked, FX_MARK, 0, RADIO_NONE, nullptr},
    {&char_config::automap_display, FX_MARK, 0, RADIO_NONE, nullptr},
    {&char_config::automap_size, 0, 0, RADIO_NONE, nullptr},
    {&char_config::input_height, 0, 0, RADIO_NONE, nullptr},
    {&char_config::channel_window_enable, BUTTONS, 0, RADIO_NONE, fx_channel_window},
    {&char_config::channel_window_height, 0, 0, RADIO_NONE, nullptr},
    {&char_config::channel_window_dupe, FX_MARK, 0, RADIO_NONE, nullptr},
    {&char_config::colorflash_enable, FX_MARK, 25, RADIO_NONE, nullptr},
};
#undef BUTTONS

// ---- [getters and setters] ----------------------------------------------------------------------

int32_t QConfig::get_setting(xirr_char_config_setting field)
{
    return current_char_cfg && field ? current_char_cfg->*field : 0;
}

void QConfig::set_setting(xirr_char_config_setting field, int32_t value)
{
    char_config *c = current_char_cfg;
    if (!c) return;
    const setting_effect *e = nullptr;
    for (const setting_effect &row : setting_effects) {
        if (row.field == field) {
            e = &row;
            break;
        }
    }
    if (!e) return;
    if ((e->flags & FX_ON_CHANGE) && c->*field == value) return;
    c->*field = value;
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    if (e->tick_item) fx->check_menu_item(e->tick_item, value);
    if (e->radio != RADIO_NONE) select_radio(e->radio, value);
    if (e->special) e->special(value);
    if (e->flags & FX_RELAYOUT) fx->relayout();
    if (e->flags & FX_REPAINT) fx->repaint();
    if (e->flags & FX_MARK) fx->mark_status();
}

#define QCONFIG_DEFINE_ACCESSOR(n)                                                       \
    int32_t QConfig::get_##n() { return current_char_cfg ? current_char_cfg->n : 0; } \
    void QConfig::set_##n(int32_t value) { set_setting(&char_config::n, value); }
XIRR_QCONFIG_ACCESSORS(QCONFIG_DEFINE_ACCESSOR)
#undef QCONFIG_DEFINE_ACCESSOR

const char *QConfig::get_font() { return current_char_cfg && current_char_cfg->font ? current_char_cfg->font : "junk"; }
const char *QConfig::get_button_font()
{
    return current_char_cfg && current_char_cfg->button_font ? current_char_cfg->button_font : "junk";
}
int32_t QConfig::get_font_size() { return current_char_cfg ? current_char_cfg->font_size : 0; }
int32_t QConfig::get_button_font_size() { return current_char_cfg ? current_char_cfg->button_font_size : 0; }

void QConfig::set_font_size(int32_t points)
{
    if (current_char_cfg) current_char_cfg->font_size = points;
}

void QConfig::set_button_font_size(int32_t points)
{
    if (current_char_cfg) current_char_cfg->button_font_size = points;
}

void QConfig::set_font_description(const wxFont &f)
{
    if (!current_char_cfg) return;
    xirr_fixed_string desc;
    xirr_wxstring_to_text(f.GetNativeFontInfoDesc(), &desc);
    current_char_cfg->set_font_text(desc.text);
}

void QConfig::set_button_font_description(const wxFont &f)
{
    if (!current_char_cfg) return;
    xirr_fixed_string desc;
    xirr_wxstring_to_text(f.GetNativeFontInfoDesc(), &desc);
    current_char_cfg->set_button_font_text(desc.text);
}

int32_t default_font_size()
{
    const char_config *c = QConfig::get()->current_char_cfg;
    if (c) return c->font_size;
    return main_font ? main_font->GetPointSize() : XIRR_FONT_SIZE_START;
}

// ---- [fonts, sound, popup geometry] -------------------------------------------------------------

void QConfig::set_font(const wxFont &f)
{
    if (current_char_cfg) current_char_cfg->set_font(f);
}

void QConfig::set_button_font(const wxFont &f)
{
    if (current_char_cfg) current_char_cfg->set_button_font(f);
}

void QConfig::apply_font()
{
    char_config *c = current_char_cfg;
    if (!c) {
        XIRR_LOG(1, "Error in QConfig::apply_font(), null current_char_cfg.\n");
        return;
    }
    const xirr_qconfig_font_hooks *hooks = xirr_qconfig_get_font_hooks();
    if (!hooks->apply_font) return;
    hooks->apply_font(XIRR_QCFG_FONT_MAIN, c->font, c->font_size);
    hooks->apply_font(XIRR_QCFG_FONT_BUTTON, c->button_font, c->button_font_size);
    hooks->apply_font(XIRR_QCFG_FONT_LABEL, c->button_font, c->button_font_size + 2);
}

int32_t QConfig::GetSystemAudio() { return system_audio_enable; }

void QConfig::SetSystemAudio(int32_t value)
{
    if (value == system_audio_enable) return;
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    system_audio_enable = value;
    fx->mark_status();
    if (value == 0) {
        fx->stop_audio();
    } else if (!fx->start_audio()) {
        XIRR_LOG(1, "QConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
        system_audio_enable = 0;
        fx->mark_status();
        fx->stop_audio();
    }
    fx->check_menu_item(XIRR_MENU_ENABLE_SOUNDS, system_audio_enable);
}

popup_window_geometry QConfig::get_popup_window_geometry(const char *popup_name)
{
    popup_window_geometry g;
    g.set_name(popup_name);
    const popup_window_geometry *stored = current_char_cfg ? current_char_cfg->find_popup(g.name) : nullptr;
    if (stored) static_cast<xirr_popup_geometry &>(g) = *stored;
    g.next = nullptr;
    return g;
}

void QConfig::set_popup_window_geometry(popup_window_geometry geometry)
{
    char_config *c = current_char_cfg;
    if (!c) return;
    // The name array came by value from the caller: make sure it ends inside its 100 bytes.
    geometry.name[sizeof(geometry.name) - 1] = 0;
    popup_window_geometry *stored = c->find_popup(geometry.name);
    if (!stored) stored = c->add_popup_front(geometry.name);
    static_cast<xirr_popup_geometry &>(*stored) = geometry;
}

// ---- [defaults and menu marks] ------------------------------------------------------------------

void QConfig::apply_char_config()
{
    char_config *c = current_char_cfg;
    if (!c) return;
    c->reset_defaults();
    // The setters without an on-change rule tick their items from the stored defaults.
    set_cmd_pushthrough(c->cmd_pushthrough);
    set_local_echo(c->local_echo);
    set_cmd_separator(c->cmd_separator);
    set_keypad_walking(c->keypad_walking);
    set_locking_scrollback_enable(c->locking_scrollback_enable);
    set_url_hotlinking(c->url_hotlinking);
    set_channel_window_dupe(c->channel_window_dupe);
    set_colorflash_enable(c->colorflash_enable);
    // The theme settings are back to their defaults too: their radios and the theme follow.
    sync_theme_menu_checks();
    sync_menu_checks();
}

// Check items set from the record, in the order the marks are set.
struct tick_row {
    int item;
    xirr_char_config_setting field;
};

static const tick_row ticks_status[] = {
    {14, &char_config::status_bar},
    {15, &char_config::sky_bar},
    {16, &char_config::hpbar_enable},
    {18, &char_config::enemy_hpbar_enable},
    {17, &char_config::exp_display},
};
static const tick_row ticks_channel[] = {
    {25, &char_config::colorflash_enable},
    {23, &char_config::channel_window_enable},
    {24, &char_config::channel_window_dupe},
};
static const tick_row ticks_panels[] = {
    {10, &char_config::popup_display},        {13, &char_config::fkey_button_display},
    {12, &char_config::direction_button_enable}, {11, &char_config::hint_button_enable},
    {30, &char_config::mw_scrollbar_enable},  {33, &char_config::compact_mode},
    {69, &char_config::automap_display},      {70, &char_config::automap_docked},
};
// The per-character items whose setters tick them: after a login they follow the new record as well.
static const tick_row ticks_input[] = {
    {22, &char_config::group_status_inverted_bars}, {26, &char_config::cmd_pushthrough},
    {27, &char_config::cmd_separator},              {28, &char_config::local_echo},
    {29, &char_config::keypad_walking},             {31, &char_config::locking_scrollback_enable},
    {32, &char_config::url_hotlinking},
};

template <int N> static void tick_all(const char_config *c, const tick_row (&rows)[N])
{
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    for (const tick_row &t : rows) fx->check_menu_item(t.item, c ? c->*t.field : 0);
}

void QConfig::sync_menu_checks()
{
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    const char_config *c = current_char_cfg;
    select_radio(RADIO_LAYOUT, get_current_layout());
    select_radio(RADIO_GROUP, get_group_status_display());
    tick_all(c, ticks_status);
    if (playing()) {
        int any = get_exp_display() || get_hpbar_enable() || get_enemy_hpbar_enable();
        fx->set_panel_visible(XIRR_QCFG_PANEL_STATUS_DISPLAY, any);
        fx->set_panel_visible(XIRR_QCFG_PANEL_STATUS_BAR, get_status_bar());
    }
    tick_all(c, ticks_channel);
    fx->set_panel_visible(XIRR_QCFG_PANEL_CHANNEL_WINDOW, get_channel_window_enable());
    tick_all(c, ticks_panels);
    tick_all(c, ticks_input);
    select_radio(RADIO_FONT_COLORS, get_font_colors_setting());
    fx->apply_font_colors(get_font_colors_setting());
    fx->set_automap_map_size(get_automap_size());
    fx->enable_map_size_menu_items();
    fx->show_automap();
    fx->apply_scrollbar_setting();
    fx->apply_layout();
    fx->mark_status();
}

void QConfig::sync_theme_menu_checks()
{
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    select_radio(RADIO_BUTTON_THEME, get_current_theme());
    select_radio(RADIO_BACKGROUND_THEME, get_current_background_theme());
    select_radio(RADIO_BACKGROUND_STYLE, get_theme_bg_setting());
    fx->apply_theme(0);
    fx->mark_status();
}
