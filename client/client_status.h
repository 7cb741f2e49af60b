// client_status.h - the "qxlstatus" line that tells the server how the player's display is set up: which
// panels are on, the layout, the colour scheme and the themes.
//
// The line is built from a plain record of the settings, so it can be checked without a frame or a
// configuration store; xirr_client_status_from_config fills it from the current character.
#pragma once

#include <cstdint>

#include "fixed_string.h"

// The settings the report shows, in the order of the line. On/off fields print "1" for any non-zero
// value; the others say below how they are shown.
struct xirr_client_status_settings {
    int32_t system_audio_enable = 0;
    int32_t cmd_separator = 0;
    int32_t direction_button_enable = 0;
    int32_t hint_button_enable = 0;
    int32_t fkey_button_display = 0;
    int32_t status_bar = 0;
    int32_t sky_bar = 0;
    int32_t exp_display = 0;
    int32_t hpbar_enable = 0;
    int32_t enemy_hpbar_enable = 0;
    int32_t popup_display = 0;
    int32_t group_status_display = 0;  // "1" for 1, "2" for 2, "0" otherwise
    int32_t current_layout = 0;        // "1" for 1, "2" for 2, "0" otherwise
    int32_t automap_display = 0;
    int32_t automap_docked = 0;
    int32_t channel_window_enable = 0;
    int32_t channel_window_dupe = 0;
    int32_t colorflash_enable = 0;
    int32_t font_colors_setting = 0;   // "0".."3", "9" for anything else
    int32_t voting_reminders = 0;      // of the system configuration, not the character
    int32_t current_theme = 0;         // the three numbers, " %2d" each
    int32_t current_background_theme = 0;
    int32_t theme_bg_setting = 0;
};

// The current character's settings (every one 0 with no current character), the system sound switch and
// the voting reminders of the system configuration.
xirr_client_status_settings xirr_client_status_from_config();

// Clears out and writes "qxlstatus ", the 20 digits and " %2d %2d %2d". Cannot fail (the line is far
// below the string's capacity).
void xirr_build_client_status_line(const xirr_client_status_settings &settings, xirr_fixed_string *out);
