// client_status.cpp - building the "qxlstatus" report line from the current settings.
#include "client_status.h"

#include "qconfig.h"

// Any nonzero value counts as on.
static char on_off_digit(int32_t value) { return value ? '1' : '0'; }

// Only 1 and 2 keep their digit; any other value, 0 or out of range, becomes '0'.
static char one_or_two_digit(int32_t value) { return value == 1 ? '1' : value == 2 ? '2' : '0'; }

void xirr_build_client_status_line(const xirr_client_status_settings &s, xirr_fixed_string *out)
{
    if (!out) return;
    // Cleared first, so the line never carries text from an earlier build.
    out->clear();
    out->append("qxlstatus ");
    // Twenty characters, one per setting in this fixed order, with no terminator;
    // font_colors_setting 0 to 3 gives its own digit and anything else '9'.
    const char digits[] = {
        on_off_digit(s.system_audio_enable),
        on_off_digit(s.cmd_separator),
        on_off_digit(s.direction_button_enable),
        on_off_digit(s.hint_button_enable),
        on_off_digit(s.fkey_button_display),
        on_off_digit(s.status_bar),
        on_off_digit(s.sky_bar),
        on_off_digit(s.exp_display),
        on_off_digit(s.hpbar_enable),
        on_off_digit(s.enemy_hpbar_enable),
        on_off_digit(s.popup_display),
        one_or_two_digit(s.group_status_display),
        one_or_two_digit(s.current_layout),
        on_off_digit(s.automap_display),
        on_off_digit(s.automap_docked),
        on_off_digit(s.channel_window_enable),
        on_off_digit(s.channel_window_dupe),
        on_off_digit(s.colorflash_enable),
        (s.font_colors_setting >= 0 && s.font_colors_setting <= 3) ? (char)('0' + s.font_colors_setting) : '9',
        on_off_digit(s.voting_reminders),
    };
    // sizeof gives the array's 20 bytes, which are all digits because the array has no terminating
    // NUL.
    out->append_bytes(digits, (int)sizeof digits);
    // Each number takes at least two places: theme 3, background 12 and setting 0 add "  3 12  0",
    // and a value of three digits widens its field.
    out->appendf(" %2d %2d %2d", (int)s.current_theme, (int)s.current_background_theme, (int)s.theme_bg_setting);
}

// ---- [the current settings] ---------------------------------------------------------------------

xirr_client_status_settings xirr_client_status_from_config()
{
    // A snapshot of the store at the time of the call; later changes need a new call.
    QConfig *c = QConfig::get();
    xirr_client_status_settings s;
    s.system_audio_enable = c->GetSystemAudio();
    s.cmd_separator = c->get_cmd_separator();
    s.direction_button_enable = c->get_direction_button_enable();
    s.hint_button_enable = c->get_hint_button_enable();
    s.fkey_button_display = c->get_fkey_button_display();
    s.status_bar = c->get_status_bar();
    s.sky_bar = c->get_sky_bar();
    s.exp_display = c->get_exp_display();
    s.hpbar_enable = c->get_hpbar_enable();
    s.enemy_hpbar_enable = c->get_enemy_hpbar_enable();
    s.popup_display = c->get_popup_display();
    s.group_status_display = c->get_group_status_display();
    s.current_layout = c->get_current_layout();
    s.automap_display = c->get_automap_display();
    s.automap_docked = c->get_automap_docked();
    s.channel_window_enable = c->get_channel_window_enable();
    s.channel_window_dupe = c->get_channel_window_dupe();
    s.colorflash_enable = c->get_colorflash_enable();
    s.font_colors_setting = c->get_font_colors_setting();
    // The voting reminder flag is taken from voting_reminders, not from the store.
    s.voting_reminders = voting_reminders;
    s.current_theme = c->get_current_theme();
    s.current_background_theme = c->get_current_background_theme();
    s.theme_bg_setting = c->get_theme_bg_setting();
    return s;
}
