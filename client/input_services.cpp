// input_services.cpp - which member of the character record each of the input line's settings is. The
// adapter through which the input line reaches the frame is in frame_adapters.cpp.
#include "input_services.h"

// The record's member behind each setting the input line names.
static const xirr_char_config_setting input_setting_fields[XIRR_INPUT_SETTING_COUNT] = {
    &char_config::keypad_walking,       &char_config::cmd_pushthrough,
    &char_config::locking_scrollback_enable, &char_config::group_status_display,
    &char_config::hpbar_enable,         &char_config::enemy_hpbar_enable,
    &char_config::exp_display,          &char_config::fkey_button_display,
    &char_config::popup_display,        &char_config::mw_scrollbar_enable,
};

xirr_char_config_setting xirr_input_setting_field(xirr_input_setting which)
{
    return which >= 0 && which < XIRR_INPUT_SETTING_COUNT ? input_setting_fields[which] : nullptr;
}
