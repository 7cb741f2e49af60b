// record_dispatch.cpp - the tagged-record dispatcher (xirr_dispatch_record); the frame's adapter to it is
// in frame_adapters.cpp.
//
// Index:
//   [payloads]    the records the frame acts on itself
//   [dispatcher]  the tag table's actions
#include "record_dispatch.h"

#include "client_hooks.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "panel_interfaces.h"
#include "record_parsers.h"

// Logs at debug level 2 with the record's name; it is used both when a typed panel pointer is NULL
// and when no entry of the panel list took the record.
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
    // The title and the character choice change only when a name parses; an empty payload skips
    // them, but every later step still runs. With data "Ann\nrest", the title is the fixed prefix
    // followed by "Ann".
    xirr_fixed_string name;
    if (xirr_parse_login_name(data, &name)) {
        xirr_fixed_string title;
        title.append("Morvane - Player ");
        title.append(name.text);
        h->set_title(title.text);
        h->select_character(name.text);
    }
    // The login state becomes playing whether or not a name was given.
    h->set_login_state(XIRR_LOGIN_PLAYING);
    h->input_history_set(2);
    h->show_automap();
    xirr_frame_panels *p = h->panels();
    if (xirr_fkey_manager_api *fkeys = p->fkey_manager) fkeys->set_active(1);
    if (xirr_status_bar_api *bar = p->status_bar_panel) {
        // The status bar and its sky bar follow the current character's settings, so a login
        // restores what that character had chosen.
        bar->set_visible(h->setting(&char_config::status_bar) != 0);
        bar->set_sky_bar_visible(h->setting(&char_config::sky_bar) != 0);
    }
    if (xirr_status_display_api *d = p->status_display) {
        int32_t hp = h->setting(&char_config::hpbar_enable), exp = h->setting(&char_config::exp_display),
                enemy = h->setting(&char_config::enemy_hpbar_enable);
        // The display is shown when any of its three bars is enabled, and it gets all three flags
        // together so hidden bars stay off.
        d->set_visible(hp || exp || enemy);
        d->set_bar_flags(hp, exp, enemy);
    }
    // Entry mode, layout and repaint come before mark_client_status, so the client status goes to
    // the server at the next tick with the frame already laid out.
    h->set_normal_entry();
    h->layout_and_repaint();
    h->mark_client_status();
}

static void record_dirs(xirr_record_host *h, const char *data)
{
    // On a bad string the parser leaves buttons as XIRR_DIRS_BAD, so neither branch below runs and
    // the buttons keep their state; set_exits still runs with the parsed mask. With "on BC", the
    // buttons are enabled and the mask is 34.
    xirr_dirs_record dirs;
    xirr_parse_dirs(data, &dirs);  // a bad string is logged there
    xirr_frame_panels *p = h->panels();
    if (xirr_direction_buttons_api *b = p->direction_buttons) {
        if (dirs.buttons == XIRR_DIRS_ON) b->enable_all();
        if (dirs.buttons == XIRR_DIRS_OFF) b->disable_all();
        b->set_exits(dirs.exits);
    } else {
        no_panel("dirs");
    }
    // The automap gets the exits even when there are no direction buttons.
    if (xirr_automap_api *map = p->automap) map->set_exits(dirs.exits);
}

static void record_hp(xirr_record_host *h, const char *data)
{
    // The array is zeroed so the slots a short record does not fill hold 0 rather than garbage.
    int32_t figures[6] = {0, 0, 0, 0, 0, 0};
    int count = xirr_parse_hp(data, figures);
    xirr_status_display_api *d = h->panels()->status_display;
    if (!d) {
        no_panel("hp");
        return;
    }
    // An empty payload changes nothing. Values from a partial record are stored, but the display
    // repaints only when all six arrived and set_health reports a change.
    if (count == 0) return;
    int changed = d->set_health(figures, count);
    if (count == 6 && changed) d->repaint();
}

static void record_enemy_hp(xirr_record_host *h, const char *data)
{
    xirr_enemy_record enemy;
    int kind = xirr_parse_enemy_hp(data, &enemy);
    xirr_status_display_api *d = h->panels()->status_display;
    if (!d) {
        no_panel("enemyhp");
        return;
    }
    // The three bar settings are read once, before the kind is checked, because both the "none"
    // and the "with name" paths need them.
    int32_t hp = h->setting(&char_config::hpbar_enable), exp = h->setting(&char_config::exp_display),
            enemy_bar = h->setting(&char_config::enemy_hpbar_enable);
    // With no enemy, the display shows "(no enemy)" at -1. When the enemy bar is on it repaints;
    // otherwise only the enemy flag is cleared and the hp and exp flags are kept.
    if (kind == XIRR_ENEMY_NONE) {
        d->set_enemy(-1, "(no enemy)");
        if (enemy_bar)
            d->repaint();
        else
            d->set_bar_flags(hp, exp, 0);
        return;
    }
    // A bare percentage updates the bar without a repaint or a change of visibility.
    if (kind == XIRR_ENEMY_PERCENT_ONLY) {
        d->set_enemy(enemy.percent, nullptr);  // the name stays
        return;
    }
    // A named enemy repaints only when set_enemy reports a change, and the display is shown when
    // any of the three bars is enabled.
    if (d->set_enemy(enemy.percent, enemy.name.text)) d->repaint();
    d->set_visible(enemy_bar || hp || exp);
}

static void record_xpp(xirr_record_host *h, const char *data)
{
    // The array needs no zeroing here, because xirr_parse_xpp fills every slot it does not read
    // with 0.
    int32_t values[8];
    xirr_parse_xpp(data, values);
    xirr_status_display_api *d = h->panels()->status_display;
    if (!d) {
        no_panel("xpp");
        return;
    }
    // The repaint happens only when a value changed and the experience display is enabled.
    if (d->set_xp_values(values) && h->setting(&char_config::exp_display)) d->repaint();
}

static void record_event(xirr_record_host *h, const char *data)
{
    const char *rest = nullptr;
    switch (xirr_parse_event(data, &rest)) {
    case XIRR_EVENT_COLORFLASH: {
        // A colorflash needs both the setting and a current output target; an empty rest is passed
        // as "".
        xirr_ansi_display *target = h->output_target();
        if (h->setting(&char_config::colorflash_enable) && target) h->display_colorflash(target, rest ? rest : "");
        break;
    }
    case XIRR_EVENT_PONG: {
        int64_t sent = h->last_ping_time();
        // A ping is outstanding only when one was sent (not 0) and it is not the one already
        // answered. For example, with sent 5000000 and answered_ping_time 5000000, a repeated pong
        // is ignored.
        int32_t outstanding = sent != 0 && sent != answered_ping_time;
        int32_t ms = 0;
        if (!xirr_pong_ping_time(outstanding, sent, h->now_us(), &ms)) {
            XIRR_LOG(2, "xirr_mw::process_tagged_data() - qxpong without a ping, ignored.\n");
            break;
        }
        // The ping is marked answered before the status bar is checked, so a second pong is
        // ignored even when there is no bar to show the sample.
        answered_ping_time = sent;
        if (xirr_status_bar_api *bar = h->panels()->status_bar_panel) {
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
    // A missing popup manager is logged under the record's name ("divert" or "append"), and the
    // step then goes on as if the popup were unknown.
    xirr_ansi_display *display = nullptr;
    if (xirr_popup_manager_api *popups = h->panels()->popup_manager)
        display = popups->find_display(name);
    else
        no_panel(suspend ? "divert" : "append");
    // For an unknown popup, game text goes back to the main display and a notice is printed there.
    // With no main display yet, the target becomes NULL and nothing is printed.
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
    // Divert suspends updates and clears the popup, so it shows only the diverted text; append
    // keeps the popup's content and its live updates.
    h->set_output_target(display);
    if (suspend) {
        h->display_suspend_updates(display);
        h->display_clear(display);
    }
}

static void record_undivert(xirr_record_host *h)
{
    // The scroll position is read before updates resume, stored on the frame, and restored
    // afterwards, so the display comes back at the line it showed.
    xirr_ansi_display *target = h->output_target() ? h->output_target() : h->main_display();
    if (target) {
        h->display_refresh(target);
        int32_t position = h->display_scroll_position(target);
        h->set_saved_scroll_position(position);
        h->display_resume_updates(target);
        h->display_scroll_to_line(target, position);
    }
    // Game text always returns to the main display, even when that is NULL.
    h->set_output_target(h->main_display());
}

static void record_unappend(xirr_record_host *h)
{
    // No updates are resumed here, because append never suspended them; the display only refreshes
    // and scrolls to its end.
    xirr_ansi_display *target = h->output_target() ? h->output_target() : h->main_display();
    if (target) {
        h->display_refresh(target);
        h->display_scroll_to_end(target);
    }
    h->set_output_target(h->main_display());
}

// ---- [dispatcher] -------------------------------------------------------------------------------

// Hands a record the frame does not parse to the list of panels. 1 when a panel took it; 0 when none
// did (logged as having no panel).
static int to_panels(xirr_record_host *h, xirr_record_kind kind, const char *name, const char *data, int32_t length)
{
    // The kind is passed along with the name, so an entry can match on either one.
    if (h->panels()->panels.take_record(kind, name, data, length)) return 1;
    no_panel(name);
    return 0;
}

void xirr_dispatch_record(xirr_record_host *h, const char *name, const char *data, int32_t length)
{
    // A NULL host or name does nothing, and nothing is logged.
    if (!h || !name) return;
    if (!data) data = "";  // "//icons" and "//soundtest" without a rest
    // No number pointer is given, so a button row ("b3", "bf2") keeps its full name, and the panel
    // list reads the number from it.
    xirr_record_kind kind = xirr_record_kind_for_name(name, nullptr);  // the button rows keep their name
    switch (kind) {
    case XIRR_RECORD_LOGIN:
        record_login(h, data);
        break;
    case XIRR_RECORD_DIRS:
        record_dirs(h, data);
        break;
    case XIRR_RECORD_NCOMBAT:
        // A non-combat record goes to the panels first; then the enemy is cleared by running the
        // empty enemy-hp path ("(no enemy)").
        to_panels(h, kind, name, data, length);
        record_enemy_hp(h, "");
        break;
    case XIRR_RECORD_UUID:
        h->set_uuid(data);
        break;
    case XIRR_RECORD_ENEMYHP:
        record_enemy_hp(h, data);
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
        // With system audio off, a sound record is dropped without a log entry; a missing
        // record_sound hook is logged as having no panel.
        if (!h->system_audio()) break;
        if (void (*play)(const char *) = xirr_get_client_hooks()->record_sound) play(data); else no_panel(name);
        break;
    case XIRR_RECORD_APPEND:
        record_divert(h, data, 0);
        break;
    case XIRR_RECORD_UNAPPEND:
        record_unappend(h);
        break;
    case XIRR_RECORD_CHDIV:
        // The channel window takes the channel; the frame marks the diversion only when it did.
        if (to_panels(h, kind, name, data, length)) h->set_channel_divert_active(1);
        break;
    case XIRR_RECORD_CHUDIV:
        // The diversion flag is cleared whether or not a panel took the record.
        to_panels(h, kind, name, data, length);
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
    case XIRR_RECORD_UNKNOWN:
        break;  // logged with the name by the table lookup
    default:
        to_panels(h, kind, name, data, length);  // map, walkfail, areaname, combat, group, bclear, ...
        break;
    }
}
