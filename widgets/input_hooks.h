// input_hooks.h - what the input line asks of the main frame: sending lines, scrolling the main window,
// the keyboard shortcuts' panel and size actions, and the few settings the keys read and toggle.
//
// The widget layer cannot see the frame, so the client installs an implementation at start-up
// (xirr_set_input_services) and tests install fakes. With nothing installed every request is dropped:
// the input line still edits text, it just has nowhere to send it.
#pragma once

#include <cstdint>

#include "login_state.h"

// Settings the input line reads or toggles (character settings of the configuration store).
enum xirr_input_setting : int32_t {
    XIRR_INPUT_KEYPAD_WALKING,
    XIRR_INPUT_CMD_PUSHTHROUGH,
    XIRR_INPUT_LOCKING_SCROLLBACK,
    XIRR_INPUT_GROUP_STATUS_DISPLAY,
    XIRR_INPUT_HPBAR_ENABLE,
    XIRR_INPUT_ENEMY_HPBAR_ENABLE,
    XIRR_INPUT_EXP_DISPLAY,
    XIRR_INPUT_FKEY_BUTTON_DISPLAY,
    XIRR_INPUT_POPUP_DISPLAY,
    XIRR_INPUT_MW_SCROLLBAR_ENABLE,
    XIRR_INPUT_SETTING_COUNT
};

// The size keys: the font, the channel window, the automap and the input line one step bigger or
// smaller. They reach the frame through the installed services' size_action (the client runs each as a
// frame operation); with no services installed a size key does nothing.
enum xirr_input_size_action {
    XIRR_SIZE_FONT_BIGGER,
    XIRR_SIZE_FONT_SMALLER,
    XIRR_SIZE_CHANNEL_TALLER,
    XIRR_SIZE_CHANNEL_SHORTER,
    XIRR_SIZE_AUTOMAP_BIGGER,
    XIRR_SIZE_AUTOMAP_SMALLER,
    XIRR_SIZE_INPUT_TALLER,
    XIRR_SIZE_INPUT_SHORTER,
    XIRR_SIZE_ACTION_COUNT
};

class xirr_input_frame_services {
public:
    virtual ~xirr_input_frame_services() = default;

    // A command line (8-bit text, no line feed) from the player; echo as the caller asks.
    virtual void process_input_line(const char *line, int echo) = 0;
    // 0 not logged in, 1 creating a character, 2 playing, 3 logged off.
    virtual int32_t login_state() = 0;  // an xirr_login_state value (login_state.h)

    // Client messages in the main window: begin one (scroll lock left, colours reset, line feed), then
    // print plain text into it.
    virtual void begin_client_message() = 0;
    virtual void print(const char *text) = 0;

    // The main window's scroll lock and scrolling.
    virtual int is_scroll_unlocked() = 0;
    virtual void lock_scroll() = 0;
    virtual void unlock_scroll() = 0;  // and jump to the newest text
    virtual void scroll_up(int32_t lines) = 0;
    virtual void scroll_down(int32_t lines) = 0;
    virtual void page_up() = 0;
    virtual void page_down() = 0;
    virtual int main_window_has_selection() = 0;
    virtual void clear_main_window_selection() = 0;

    // The channel window.
    virtual int is_channel_window_scroll_unlocked() = 0;
    virtual void set_channel_window_scroll_unlocked(int unlocked) = 0;
    virtual void clear_channel_window_selection() = 0;

    // Bytes for the server: a break (0x03) and an abort (0x1A), each as a line of its own.
    virtual void send_break() = 0;
    virtual void send_abort() = 0;

    // Panels and sizes.
    virtual void toggle_popup_window(int n) = 0;
    virtual void toggle_automap() = 0;
    virtual void size_action(xirr_input_size_action action) = 0;

    // Settings: 0 with no current character. Setters go through the configuration store, which also
    // sets the menu marks and marks the client status for sending.
    virtual int32_t get_setting(xirr_input_setting which) = 0;
    virtual void set_setting(xirr_input_setting which, int32_t value) = 0;
};

// The installed services, or NULL. The caller keeps ownership; NULL uninstalls.
void xirr_set_input_services(xirr_input_frame_services *services);
xirr_input_frame_services *xirr_get_input_services();
