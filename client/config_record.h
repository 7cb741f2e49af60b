// config_record.h - the server's "config" record: the game switches panels on and off and makes them
// flash.
//
// The data is a section word and a command word ("hint_buttons flash"), compared without case; anything
// after the command is ignored. Each section is one row of a table (config_record.cpp): the setting (a
// member of the character record) that "enable" and "disable" store through the configuration store, and
// the panel that "flash" shows and blinks.
// A bad record changes nothing and ends with one log line at debug level 2; nothing goes back to the
// server and nothing is shown to the player. A flash for a panel that is not in the frame is logged at
// debug level 2 as not available, never claimed to work.
//
// xirr_config_record holds the whole decision and reaches the frame only through xirr_config_host, so it
// runs against fakes in tests; xirr_mw::config_cmd_process is the frame's adapter. Main thread only.
#pragma once

#include <cstdint>

// The panels a "flash" can blink.
enum xirr_config_flash : int32_t {
    XIRR_CONFIG_FLASH_NONE = 0,
    XIRR_CONFIG_FLASH_AUTOMAP,
    XIRR_CONFIG_FLASH_HINT_BUTTONS,
    XIRR_CONFIG_FLASH_STATUS_DISPLAY,
    XIRR_CONFIG_FLASH_POPUP_BUTTONS,
    XIRR_CONFIG_FLASH_MAIN_WINDOW,
    XIRR_CONFIG_FLASH_INPUT_WINDOW,
};

class xirr_config_host {
public:
    virtual ~xirr_config_host() = default;
    // The automap shown (1) or hidden (0) through the frame: setting, menu mark, panel, layout.
    virtual void set_automap_display(int32_t on) = 0;
    // Starts the flash of one panel. 1 when it started, 0 when the panel is not in the frame.
    virtual int flash(xirr_config_flash which) = 0;
};

// Runs one "config" record. data may be NULL (logged as a null string).
void xirr_config_record(xirr_config_host *host, const char *data);

