// record_dispatch.cpp - the tagged-record dispatcher (xirr_dispatch_record) and the frame's adapter to it
// (xirr_mw::process_tagged_data).
//
// Sections:
//   [payloads]    the records the frame acts on itself
//   [dispatcher]  the tag table's actions
//   [frame]       the main frame as the dispatcher's host
#include "record_dispatch.h"

#include <wx/strconv.h>

#include "ansi_display.h"
#include "client_hooks.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "record_parsers.h"
#include "threads.h"

static void no_panel(const char *name)
{
    XIRR_LOG(2, "xirr_mw::process_tagged_data() - no panel or handler for record '%s'.\n", name);
}

// When the last answered "qxping" went out: a second "qxpong" for the same ping, or one before any ping,
// is ignored rather than measured against a stale time.
static int64_t answered_ping_time;

// ---- [payloads] ---------------------------------------------------------------------------------

static void record_login(xirr_record_host *h, const char *data)
{
    xirr_fixed_string name;
    if (xirr_parse_login_name(data, &name)) {
        xirr_fixed_string title;
        title.append("Morvane - Player ");
        title.append(name.text);
        h->set_title(title.text);
        h->select_character(name.text);
    }
    h->set_login_state(XIRR_LOGIN_PLAYING);
    h->input_history_set(2);
    h->show_automap();
    if (xirr_fkey_manager_api *fkeys = h->fkey_manager()) fkeys->set_active(1);
    if (xirr_status_bar_api *bar = h->status_bar()) {
        bar->set_visible(h->setting(&char_config::status_bar) != 0);
        bar->set_sky_bar_visible(h->setting(&char_config::sky_bar) != 0);
    }
    if (xirr_status_display_api *d = h->status_display()) {
        int32_t hp = h->setting(&char_config::hpbar_enable), exp = h->setting(&char_config::exp_display),
                enemy = h->setting(&char_config::enemy_hpbar_enable);
        d->set_visible(hp || exp || enemy);
        d->set_bar_flags(hp, exp, enemy);
    }
    h->set_normal_entry();
    h->layout_and_repaint();
    h->mark_client_status();
}

static void record_dirs(xirr_record_host *h, const char *data)
{
    xirr_dirs_record dirs;
    xirr_parse_dirs(data, &dirs);  // a bad string is logged there
    if (xirr_direction_buttons_api *b = h->direction_buttons()) {
        if (dirs.buttons == XIRR_DIRS_ON) b->enable_all();
        if (dirs.buttons == XIRR_DIRS_OFF) b->disable_all();
        b->set_exits(dirs.exits);
    } else {
        no_panel("dirs");
    }
    if (xirr_automap_api *map = h->automap()) map->set_exits(dirs.exits);
}

static void record_hp(xirr_record_host *h, const char *data)
{
    int32_t figures[6] = {0, 0, 0, 0, 0, 0};
    int count = xirr_parse_hp(data, figures);
    xirr_status_display_api *d = h->status_display();
    if (!d) {
        no_panel("hp");
        return;
    }
    if (count == 0) return;
    int changed = d->set_health(figures, count);
    if (count == 6 && changed) d->repaint();
}

static void record_enemy_hp(xirr_record_host *h, const char *data)
{
    xirr_enemy_record enemy;
    int kind = xirr_parse_enemy_hp(data, &enemy);
    xirr_status_display_api *d = h->status_display();
    if (!d) {
        no_panel("enemyhp");
        return;
    }
    int32_t hp = h->setting(&char_config::hpbar_enable), exp = h->setting(&char_config::exp_display),
            enemy_bar = h->setting(&char_config::enemy_hpbar_enable);
    if (kind == XIRR_ENEMY_NONE) {
        d->set_enemy(-1, "(no enemy)");
        if (enemy_bar)
            d->repaint();
        else
            d->set_bar_flags(hp, exp, 0);
        return;
    }
    if (kind == XIRR_ENEMY_PERCENT_ONLY) {
        d->set_enemy(enemy.percent, nullptr);  // the name stays
        return;
    }
    if (d->set_enemy(enemy.percent, enemy.name.text)) d->repaint();
    d->set_visible(enemy_bar || hp || exp);
}

static void record_xpp(xirr_record_host *h, const char *data)
{
    int32_t values[8];
    xirr_parse_xpp(data, values);
    xirr_status_display_api *d = h->status_display();
    if (!d) {
        no_panel("xpp");
        return;
    }
    if (d->set_xp_values(values) && h->setting(&char_config::exp_display)) d->repaint();
}

static void record_event(xirr_record_host *h, const char *data)
{
    const char *rest = nullptr;
    switch (xirr_parse_event(data, &rest)) {
    case XIRR_EVENT_COLORFLASH: {
        xirr_ansi_display *target = h->output_target();
        if (h->setting(&char_config::colorflash_enable) && target) h->display_colorflash(target, rest ? rest : "");
        break;
    }
    case XIRR_EVENT_PONG: {
        int64_t sent = h->last_ping_time();
        int32_t outstanding = sent != 0 && sent != answered_ping_time;
        int32_t ms = 0;
        if (!xirr_pong_ping_time(outstanding, sent, h->now_us(), &ms)) {
            XIRR_LOG(2, "xirr_mw::process_tagged_data() - qxpong without a ping, ignored.\n");
            break;
        }
        answered_ping_time = sent;
        if (xirr_status_bar_api *bar = h->status_bar()) {
            bar->add_ping_sample(ms);
            bar->repaint();
        } else {
            no_panel("event qxpong");
        }
        break;
    }
    case XIRR_EVENT_NEWCREATE:
        h->set_login_state(XIRR_LOGIN_CREATING);
        break;
    case XIRR_EVENT_LOGOFF:
        h->set_login_state(XIRR_LOGIN_LOGGED_OFF);
        break;
    default:
        break;  // logged by the parser
    }
}

// "divert" (suspend 1) and "append" (0): the named popup window's display becomes the target of game text.
static void record_divert(xirr_record_host *h, const char *name, int suspend)
{
    xirr_ansi_display *display = nullptr;
    if (xirr_popup_manager_api *popups = h->popup_manager())
        display = popups->find_display(name);
    else
        no_panel(suspend ? "divert" : "append");
    if (!display) {
        xirr_ansi_display *main_display = h->main_display();
        h->set_output_target(main_display);
        if (main_display) {
            h->display_reset_colors(main_display);
            h->print("\n");
            h->print("Sorry, no popup window by that name has been defined.\n");
            h->print("\n");
            h->display_refresh(main_display);
        }
        return;
    }
    h->set_output_target(display);
    if (suspend) {
        h->display_suspend_updates(display);
        h->display_clear(display);
    }
}

static void record_undivert(xirr_record_host *h)
{
    xirr_ansi_display *target = h->output_target() ? h->output_target() : h->main_display();
    if (target) {
        h->display_refresh(target);
        int32_t position = h->display_scroll_position(target);
        h->set_saved_scroll_position(position);
        h->display_resume_updates(target);
        h->display_scroll_to_line(target, position);
    }
    h->set_output_target(h->main_display());
}

static void record_unappend(xirr_record_host *h)
{
    xirr_ansi_display *target = h->output_target() ? h->output_target() : h->main_display();
    if (target) {
        h->display_refresh(target);
        h->display_scroll_to_end(target);
    }
    h->set_output_target(h->main_display());
}

// ---- [dispatcher] -------------------------------------------------------------------------------

void xirr_dispatch_record(xirr_record_host *h, const char *name, const char *data, int32_t length)
{
    if (!h || !name) return;
    if (!data) data = "";  // "//icons" and "//soundtest" without a rest
    int32_t number = 0;
    switch (xirr_record_kind_for_name(name, &number)) {
    case XIRR_RECORD_LOGIN:
        record_login(h, data);
        break;
    case XIRR_RECORD_MAP:
        if (xirr_automap_api *map = h->automap()) map->queue_socket_data(data, length); else no_panel(name);
        break;
    case XIRR_RECORD_WALKFAIL:
        if (xirr_automap_api *map = h->automap()) map->walk_fail(data, length); else no_panel(name);
        break;
    case XIRR_RECORD_DIRS:
        record_dirs(h, data);
        break;
    case XIRR_RECORD_AREANAME:
        if (xirr_automap_api *map = h->automap()) map->set_area_name(data); else no_panel(name);
        break;
    case XIRR_RECORD_COMBAT:
        if (xirr_automap_api *map = h->automap()) map->set_combat(); else no_panel(name);
        break;
    case XIRR_RECORD_NCOMBAT:
        if (xirr_automap_api *map = h->automap()) map->clear_combat(); else no_panel(name);
        record_enemy_hp(h, "");
        break;
    case XIRR_RECORD_UUID:
        h->set_uuid(data);
        break;
    case XIRR_RECORD_ENEMYHP:
        record_enemy_hp(h, data);
        break;
    case XIRR_RECORD_GROUP:
        if (xirr_group_display_api *g = h->group_display()) g->parse_update(data); else no_panel(name);
        break;
    case XIRR_RECORD_XPP:
        record_xpp(h, data);
        break;
    case XIRR_RECORD_EVENT:
        record_event(h, data);
        break;
    case XIRR_RECORD_HP:
        record_hp(h, data);
        break;
    case XIRR_RECORD_SOUND:
        if (!h->system_audio()) break;
        if (void (*play)(const char *) = xirr_get_client_hooks()->record_sound) play(data); else no_panel(name);
        break;
    case XIRR_RECORD_BCLEAR:
        if (xirr_hint_buttons_api *b = h->hint_buttons()) b->clear_all(); else no_panel(name);
        break;
    case XIRR_RECORD_WINDOW_CREATE:
        if (xirr_popup_manager_api *p = h->popup_manager()) p->create_window(data); else no_panel(name);
        break;
    case XIRR_RECORD_APPEND:
        record_divert(h, data, 0);
        break;
    case XIRR_RECORD_UNAPPEND:
        record_unappend(h);
        break;
    case XIRR_RECORD_CHDIV:
        if (xirr_channel_window_api *c = h->channel_window()) {
            c->set_divert_channel(data);
            h->set_channel_divert_active(1);
        } else {
            no_panel(name);
        }
        break;
    case XIRR_RECORD_CHUDIV:
        if (xirr_channel_window_api *c = h->channel_window()) c->clear_divert_channel(); else no_panel(name);
        h->set_channel_divert_active(0);
        break;
    case XIRR_RECORD_DIVERT:
        record_divert(h, data, 1);
        break;
    case XIRR_RECORD_UNDIVERT:
        record_undivert(h);
        break;
    case XIRR_RECORD_CONFIG:
        h->config_record(data);
        break;
    case XIRR_RECORD_SKYSTATE:
        if (xirr_status_bar_api *bar = h->status_bar()) bar->update_sky_display(data); else no_panel(name);
        break;
    case XIRR_RECORD_ICONS:
        if (xirr_status_bar_api *bar = h->status_bar()) bar->update_icons(data); else no_panel(name);
        break;
    case XIRR_RECORD_FKEY_BUTTON:
        if (xirr_fkey_manager_api *f = h->fkey_manager()) f->setup_button(name, data); else no_panel(name);
        break;
    case XIRR_RECORD_HINT_BUTTON:
        if (xirr_hint_buttons_api *b = h->hint_buttons()) b->setup_button(name, data); else no_panel(name);
        break;
    case XIRR_RECORD_UNKNOWN:
        break;  // logged with the name by the table lookup
    }
}

// ---- [frame] ------------------------------------------------------------------------------------

void xirr_record_display_closing(xirr_mw *frame, xirr_ansi_display *display)
{
    if (!display || !frame) return;
    if (frame->output_target == display) frame->output_target = frame->main_window;
}

class frame_record_host : public xirr_record_host {
public:
    explicit frame_record_host(xirr_mw *frame) : f(frame) {}

    xirr_automap_api *automap() override { return f->automap; }
    xirr_status_bar_api *status_bar() override { return f->status_bar_panel; }
    xirr_status_display_api *status_display() override { return f->status_display; }
    xirr_group_display_api *group_display() override { return f->group_display; }
    xirr_popup_manager_api *popup_manager() override { return f->popup_manager; }
    xirr_fkey_manager_api *fkey_manager() override { return f->fkey_manager; }
    xirr_hint_buttons_api *hint_buttons() override { return f->hint_buttons; }
    xirr_direction_buttons_api *direction_buttons() override { return f->direction_buttons; }
    xirr_channel_window_api *channel_window() override { return f->channel_window; }

    void set_login_state(int32_t state) override { f->login_state = state; }
    void mark_client_status() override { f->client_status_dirty = 1; }
    void set_channel_divert_active(int32_t active) override { f->channel_divert_active = active; }
    void set_saved_scroll_position(int32_t position) override { f->saved_scroll_position = position; }
    int64_t last_ping_time() override { return f->last_ping_time; }
    int64_t now_us() override { return xirr_gettimeofday_useconds(); }

    xirr_ansi_display *main_display() override { return f->main_window; }
    xirr_ansi_display *output_target() override { return f->output_target; }
    void set_output_target(xirr_ansi_display *d) override { f->output_target = d; }

    void display_reset_colors(xirr_ansi_display *d) override { d->reset_colors(); }
    void display_refresh(xirr_ansi_display *d) override { d->refresh_display(); }
    void display_suspend_updates(xirr_ansi_display *d) override { d->suspend_updates(); }
    void display_resume_updates(xirr_ansi_display *d) override { d->resume_updates(); }
    void display_clear(xirr_ansi_display *d) override { d->clear(); }
    int32_t display_scroll_position(xirr_ansi_display *d) override { return d->get_scroll_position(); }
    void display_scroll_to_line(xirr_ansi_display *d, int32_t line) override { d->scroll_to_line(line); }
    void display_scroll_to_end(xirr_ansi_display *d) override { d->scroll_view_to_end(); }
    void display_colorflash(xirr_ansi_display *d, const char *payload) override
    {
        if (d->get_textctrl()) d->get_textctrl()->parse_colorflash(payload);
    }

    void print(const char *text) override { f->print(text); }
    // Server text is 8-bit: the toolkit gets it as ISO-8859-1, never as (possibly invalid) UTF-8.
    void set_title(const char *latin1_title) override { f->SetTitle(wxString(latin1_title, wxConvISO8859_1)); }
    void select_character(const char *name) override { QConfig::get()->select_character(name); }
    void set_uuid(const char *value) override { ::set_uuid(value); }
    void input_history_set(int set) override
    {
        if (f->input_window) f->input_window->history_select_set(set);
    }
    void set_normal_entry() override { f->set_normal_entry(); }
    void show_automap() override { f->show_automap(); }
    void layout_and_repaint() override
    {
        f->layout();
        f->Refresh();
    }
    void config_record(const char *data) override { f->config_cmd_process(data); }
    int32_t setting(char_config_setting field) override { return QConfig::get()->get_setting(field); }
    int32_t system_audio() override { return QConfig::get()->GetSystemAudio(); }

private:
    xirr_mw *f;
};

void xirr_mw::process_tagged_data(const char *name, const char *data, int32_t length)
{
    frame_record_host host(this);
    xirr_dispatch_record(&host, name, data, length);
}
