// client_status.cpp - building the "qxlstatus" report line.
#include "client_status.h"

static char on_off_digit(int32_t value) { return value ? '1' : '0'; }

static char one_or_two_digit(int32_t value) { return value == 1 ? '1' : value == 2 ? '2' : '0'; }

void xirr_build_client_status_line(const xirr_client_status_settings &s, xirr_fixed_string *out)
{
    if (!out) return;
    out->clear();
    out->append("qxlstatus ");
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
    out->append_bytes(digits, (int)sizeof digits);
    out->appendf(" %2d %2d %2d", (int)s.current_theme, (int)s.current_background_theme, (int)s.theme_bg_setting);
}
