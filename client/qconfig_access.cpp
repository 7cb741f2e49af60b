// qconfig_access.cpp - the getters and setters of the current character's settings and what each
// setter does to the running client, the fonts, the sound switch, popup geometry, "Use Default
// Preferences" and the menu marks.
//
// What a setter does is data: a menu-backed setting's row in the menu tree (menu_bar.h) says whether an
// unchanged value does nothing, the mark, a further step, the panel, relayout, repaint and the status
// mark, and when the mark follows the record at login; set_setting and sync_menu_checks apply the rows.
// A panel is shown or hidden from the rows that name it, by the setter and at login alike, so no panel
// is named here. A setting without a menu item is only stored. Every effect goes through
// qconfig_effects.h.
//
// Index:
//   [setter steps]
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

// ---- [setter steps] -----------------------------------------------------------------------------

static int playing() { return xirr_qconfig_get_effects()->login_state() == XIRR_LOGIN_PLAYING; }

static void run_step(xirr_setting_step step, int32_t v)
{
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    switch (step) {
    case XIRR_STEP_NONE: break;
    case XIRR_STEP_MAIN_FONT: fx->apply_main_font(); break;
    case XIRR_STEP_HP_BAR: fx->set_status_display_flag(XIRR_QCFG_BAR_HP, v); break;
    case XIRR_STEP_EXP_BAR: fx->set_status_display_flag(XIRR_QCFG_BAR_EXP, v); break;
    case XIRR_STEP_ENEMY_BAR: fx->set_status_display_flag(XIRR_QCFG_BAR_ENEMY, v); break;
    case XIRR_STEP_SCROLLBAR: fx->apply_scrollbar_setting(); break;
    case XIRR_STEP_GROUP_OFF:
        if (v == 0) fx->set_panel_visible(XIRR_QCFG_PANEL_GROUP_DISPLAY, 0);
        break;
    case XIRR_STEP_LAYOUT: fx->apply_layout(); break;
    case XIRR_STEP_THEME: fx->apply_theme(0); break;
    case XIRR_STEP_THEME_BACKGROUND: fx->apply_theme(1); break;
    }
}

struct panel_wish {
    int32_t panel;
    int32_t on;
};

static void any_row_on(const xirr_menu_entry *row, void *context)
{
    panel_wish *w = (panel_wish *)context;
    if (row->panel == w->panel && QConfig::get()->get_setting(row->mirrors)) w->on = 1;
}

// Shows or hides row's panel (none: nothing): shown while the setting of any row that names it is on.
// With XIRR_SET_WHILE_PLAYING only while playing. A walk of the tree, as for the row itself.
static void show_panel_of(const xirr_menu_entry *row)
{
    if (!row->panel || ((row->set & XIRR_SET_WHILE_PLAYING) && !playing())) return;
    panel_wish w = {row->panel, 0};
    xirr_menu_each_setting_row(any_row_on, &w);
    xirr_qconfig_get_effects()->set_panel_visible(row->panel, w.on);
}

// Sets the row's mark from value: ticks its check item, or selects its radio item of the value (none for
// a value without one).
static void mark_from(const xirr_menu_entry *row, int32_t value)
{
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    if (row->kind == XIRR_MENU_CHECK) {
        fx->check_menu_item(row->id, value);
    } else {
        int item = xirr_menu_radio_item(row, value);
        if (item) fx->select_menu_item(item);
    }
}

// ---- [getters and setters] ----------------------------------------------------------------------

int32_t QConfig::get_setting(xirr_char_config_setting field)
{
    return current_char_cfg && field ? current_char_cfg->*field : 0;
}

// The settings with a setter: the rows of char_config_settings.inc that say ACCESS.
#define QCONFIG_FIELD(n) &char_config::n,
#define SETTING(name, access, kind, default_value, low, high, fallback) \
    XIRR_SETTING_IF_ACCESS(access, QCONFIG_FIELD, name)
static const xirr_char_config_setting settable[] = {
#include "char_config_settings.inc"
};
#undef SETTING
#undef QCONFIG_FIELD

void QConfig::set_setting(xirr_char_config_setting field, int32_t value)
{
    char_config *c = current_char_cfg;
    if (!c || !field) return;
    int has_setter = 0;
    for (xirr_char_config_setting s : settable) has_setter = has_setter || s == field;
    if (!has_setter) return;
    const xirr_menu_entry *row = xirr_menu_setting_row(field);
    int32_t set = row ? row->set : 0;
    if ((set & XIRR_SET_ON_CHANGE) && c->*field == value) return;
    c->*field = value;
    if (!row) return;
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    if (set & XIRR_SET_TICK) mark_from(row, value);
    run_step(row->step, value);
    show_panel_of(row);
    if (set & XIRR_SET_RELAYOUT) fx->relayout();
    if (set & XIRR_SET_REPAINT) fx->repaint();
    if (set & XIRR_SET_MARK) fx->mark_status();
}

#define QCONFIG_DEFINE_ACCESSOR(n)                                                       \
    int32_t QConfig::get_##n() { return current_char_cfg ? current_char_cfg->n : 0; } \
    void QConfig::set_##n(int32_t value) { set_setting(&char_config::n, value); }
#define SETTING(name, access, kind, default_value, low, high, fallback) \
    XIRR_SETTING_IF_ACCESS(access, QCONFIG_DEFINE_ACCESSOR, name)
#include "char_config_settings.inc"
#undef SETTING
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

// The rows that follow the record at one point of sync_menu_checks (or at sync_theme_menu_checks).
struct follow_step {
    xirr_menu_follows when;
    int32_t shown[XIRR_QCFG_PANEL_NEXT];  // the panels already shown or hidden in this step
};

static void mark_row_if(const xirr_menu_entry *row, void *context)
{
    follow_step *f = (follow_step *)context;
    if (row->follows == f->when) mark_from(row, QConfig::get()->get_setting(row->mirrors));
}

// A panel named by several rows (the status display's three bars) is shown or hidden once.
static void show_panel_if(const xirr_menu_entry *row, void *context)
{
    follow_step *f = (follow_step *)context;
    if (row->follows != f->when || row->panel <= XIRR_QCFG_PANEL_NONE || row->panel >= XIRR_QCFG_PANEL_NEXT) return;
    if (f->shown[row->panel]) return;
    f->shown[row->panel] = 1;
    show_panel_of(row);
}

// Sets the mark of every row that follows the record at that point, in the order of the tree, then shows
// or hides the panels those rows name, as their setters would: without them a reset or a login left a
// panel as it was under a mark that had changed.
static void mark_rows(xirr_menu_follows when)
{
    follow_step f = {when, {}};
    xirr_menu_each_setting_row(mark_row_if, &f);
    xirr_menu_each_setting_row(show_panel_if, &f);
}

void QConfig::sync_menu_checks()
{
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    mark_rows(XIRR_FOLLOWS_FIRST);
    mark_rows(XIRR_FOLLOWS_BARS);
    mark_rows(XIRR_FOLLOWS_CHANNEL);
    mark_rows(XIRR_FOLLOWS_PANELS);
    mark_rows(XIRR_FOLLOWS_LOGIN);
    mark_rows(XIRR_FOLLOWS_PALETTE);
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
    mark_rows(XIRR_FOLLOWS_THEME);
    fx->apply_theme(0);
    fx->mark_status();
}
