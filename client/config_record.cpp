// config_record.cpp - the "config" record's section table and the one function that runs a record against
// it (the frame's adapter is in frame_adapters.cpp).
#include "config_record.h"

#include "debug_log.h"
#include "qconfig.h"
#include "words.h"

// One section. "enable" and "disable" store 1 and 0 in setting (NULL: both are bad commands; the
// automap row shows and hides through the frame instead). "flash" first stores 1 when setting is given,
// then starts the flash (NONE: a bad command). handler names the row in its bad-command message.
struct config_section {
    const char *section;
    xirr_char_config_setting setting;
    int automap;  // 1: enable, disable and flash show or hide the automap through the frame
    xirr_config_flash flash;
    const char *handler;
};

static const config_section config_sections[] = {
    {"automap", nullptr, 1, XIRR_CONFIG_FLASH_AUTOMAP, "xirr_mw::parse_cmd_automap"},
    {"hint_buttons", &char_config::hint_button_enable, 0, XIRR_CONFIG_FLASH_HINT_BUTTONS,
     "xirr_mw::parse_cmd_hint_buttons"},
    {"fkey_buttons", &char_config::fkey_button_display, 0, XIRR_CONFIG_FLASH_NONE, "xirr_mw::parse_cmd_fkey_buttons"},
    // The health bars of the status display, not the "&Status Bar" menu setting.
    {"status_bar", &char_config::hpbar_enable, 0, XIRR_CONFIG_FLASH_STATUS_DISPLAY, "xirr_mw::parse_cmd_status_bar"},
    {"popup_buttons", &char_config::popup_display, 0, XIRR_CONFIG_FLASH_POPUP_BUTTONS,
     "xirr_mw::parse_cmd_popup_display"},
    {"main_window", nullptr, 0, XIRR_CONFIG_FLASH_MAIN_WINDOW, "xirr_mw::parse_cmd_main_display"},
    {"input_window", nullptr, 0, XIRR_CONFIG_FLASH_INPUT_WINDOW, "xirr_mw::parse_cmd_input_window"},
    {"direction_buttons", &char_config::direction_button_enable, 0, XIRR_CONFIG_FLASH_NONE,
     "xirr_mw::parse_cmd_direction_buttons"},
    {"exp_bar", &char_config::exp_display, 0, XIRR_CONFIG_FLASH_NONE, "xirr_mw::parse_cmd_exp_bar"},
};

static const char *const flash_names[] = {"",           "automap",        "hint buttons", "status display",
                                          "popup buttons", "main window", "input window"};

static void start_flash(xirr_config_host *host, const config_section &row)
{
    if (!host->flash(row.flash))
        XIRR_LOG(2, "%s() - no %s to flash: not available.\n", row.handler, flash_names[row.flash]);
}

// Runs command (the text from the command word to the end) on row.
static void run_section(xirr_config_host *host, const config_section &row, const char *command)
{
    QConfig *q = QConfig::get();
    int enable = is_same_word(command, "enable"), disable = is_same_word(command, "disable");
    int flash = is_same_word(command, "flash");
    if (row.automap) {
        int32_t shown = q->get_automap_display();
        if (enable || flash) {
            if (!shown) host->set_automap_display(1);
            if (flash) start_flash(host, row);
            return;
        }
        if (disable) {
            if (shown) host->set_automap_display(0);
            return;
        }
    } else if ((enable || disable) && row.setting) {
        q->set_setting(row.setting, enable ? 1 : 0);
        return;
    } else if (flash && row.flash != XIRR_CONFIG_FLASH_NONE) {
        if (row.setting) q->set_setting(row.setting, 1);
        start_flash(host, row);
        return;
    }
    XIRR_LOG(2, "Error in %s(), bad command '%s'.\n", row.handler, command);
}

void xirr_config_record(xirr_config_host *host, const char *data)
{
    if (!data || !data[0]) {
        XIRR_LOG(2, "Warning in xirr_mw::config_cmd_process() - got null string?\n");
        return;
    }
    for (const config_section &row : config_sections) {
        if (!is_same_word(data, row.section)) continue;
        const char *command = next_arg(data);
        if (command) run_section(host, row, command);
        return;
    }
    XIRR_LOG(2, "Warning in xirr_mw::config_cmd_process() - got unknown command '%s'.\n", data);
}
