// record_dispatch.h - the tagged-record dispatcher: every record of the server stream goes to the part of
// the client that acts on it.
//
// xirr_dispatch_record holds the whole decision and works on the frame only through xirr_record_host, so
// it runs against fakes in tests; xirr_mw::process_tagged_data (frame_adapters.cpp) is the frame's
// adapter. The dispatcher keeps cases only for the records the frame acts on itself: login, events,
// figures (health, enemy, experience), the direction mask, the diversion of game text into popups and
// channels, "uuid", "config" and "sound"; it parses their payloads with record_parsers.h. Every other
// record goes unparsed to the frame's list of panels (frame_panel.h), whose entries say which kinds
// they take. A record whose panel does not exist is logged at debug level 2 as having none, never
// claimed to work.
#pragma once

#include <cstdint>

#include "char_config.h"
#include "frame_panel.h"
#include "login_state.h"

class xirr_ansi_display;

// What the dispatcher needs of the frame. Displays are the frame's (the main window, popup displays from
// the popup manager) and never NULL when passed in.
class xirr_record_host {
public:
    virtual ~xirr_record_host() = default;

    // The frame's panels: the typed pointers the frame's own records use (NULL for a panel not built)
    // and the list every other record goes to. Never NULL.
    virtual xirr_frame_panels *panels() = 0;

    // Frame state.
    virtual void set_login_state(int32_t state) = 0;  // an xirr_login_state value
    virtual void mark_client_status() = 0;  // client_status_dirty = 1
    virtual void set_channel_divert_active(int32_t active) = 0;
    virtual void set_saved_scroll_position(int32_t position) = 0;
    virtual int64_t last_ping_time() = 0;  // when the last "qxping" went out (0: never)
    virtual int64_t now_us() = 0;          // wall clock

    // Where game text goes.
    virtual xirr_ansi_display *main_display() = 0;  // NULL only before the frame has one
    virtual xirr_ansi_display *output_target() = 0;
    virtual void set_output_target(xirr_ansi_display *display) = 0;

    // Operations on a display.
    virtual void display_reset_colors(xirr_ansi_display *d) = 0;
    virtual void display_refresh(xirr_ansi_display *d) = 0;
    virtual void display_suspend_updates(xirr_ansi_display *d) = 0;
    virtual void display_resume_updates(xirr_ansi_display *d) = 0;
    virtual void display_clear(xirr_ansi_display *d) = 0;
    virtual int32_t display_scroll_position(xirr_ansi_display *d) = 0;
    virtual void display_scroll_to_line(xirr_ansi_display *d, int32_t line) = 0;
    virtual void display_scroll_to_end(xirr_ansi_display *d) = 0;
    virtual void display_colorflash(xirr_ansi_display *d, const char *payload) = 0;

    // Frame actions.
    virtual void print(const char *text) = 0;              // plain text into the main window
    virtual void set_title(const char *latin1_title) = 0;  // 8-bit text, shown as ISO-8859-1
    virtual void select_character(const char *name) = 0;
    virtual void set_uuid(const char *uuid) = 0;
    virtual void input_history_set(int set) = 0;
    virtual void set_normal_entry() = 0;
    virtual void show_automap() = 0;
    virtual void layout_and_repaint() = 0;
    // One "config" record (config_record.h).
    virtual void config_record(const char *data) = 0;

    // Settings of the current character (0 with none) and the system sound switch.
    virtual int32_t setting(xirr_char_config_setting field) = 0;
    virtual int32_t system_audio() = 0;
};

// Acts on one record: name (compared exactly), data (NUL-terminated; NULL counts as empty) and its length.
void xirr_dispatch_record(xirr_record_host *host, const char *name, const char *data, int32_t length);

// "sound" records go to xirr_client_hooks' record_sound (client_hooks.h), "config" records to the host.
