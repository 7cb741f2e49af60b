// panel_interfaces.h - what the main frame and the record dispatcher call on the game panels.
//
// The panels (automap, status bar, status display, group display, popup manager, the three button
// groups and the channel window) are separate widgets. The frame holds one pointer of each interface
// below; a panel that has not been built yet is a null pointer and the frame goes on without it (a
// record for it is logged at debug level, never claimed to work). Each panel class implements its
// interface with these exact operations.
#pragma once

#include <cstdint>

class wxFont;
class wxWindow;

// Every panel can be placed, shown and repainted by the frame's layout.
class xirr_panel_geometry {
public:
    virtual ~xirr_panel_geometry() = default;
    virtual void set_geometry(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void set_visible(int visible) = 0;
    virtual void repaint() = 0;
    virtual void change_theme() = 0;
};

class xirr_status_bar_api : public virtual xirr_panel_geometry {
public:
    virtual void reset() = 0;
    virtual void update_sky_display(const char *data) = 0;
    virtual void update_icons(const char *data) = 0;
    // One "qxpong" measurement, in milliseconds.
    virtual void add_ping_sample(int64_t milliseconds) = 0;
    virtual void set_sky_bar_visible(int visible) = 0;
    virtual void change_button_font() = 0;
    // Blinks the bar's edges (the "config" record's flash).
    virtual void flash() = 0;
};

class xirr_status_display_api : public virtual xirr_panel_geometry {
public:
    virtual void reset() = 0;
    // The three bar flags (health, experience, enemy).
    virtual void set_bar_flags(int hpbar, int exp, int enemy) = 0;
    virtual void set_edge_mask(int mask) = 0;
    // Health figures; returns 1 when any changed.
    virtual int set_health(const int32_t figures[6], int count) = 0;
    // Enemy percent and name (NULL keeps the stored name); returns 1 when either changed.
    virtual int set_enemy(int32_t percent, const char *name) = 0;
    // Eight experience values; returns 1 when any changed. Sorts them descending.
    virtual int set_xp_values(const int32_t values[8]) = 0;
    virtual void change_button_font() = 0;
    // Blinks the panel's edges (the "config" record's "status_bar" section).
    virtual void flash() = 0;
};

class xirr_group_display_api : public virtual xirr_panel_geometry {
public:
    virtual void reset() = 0;
    virtual void parse_update(const char *data) = 0;
    virtual int32_t get_required_height() = 0;
    virtual int32_t member_count() = 0;
    // 1 in the frame's left column, 2 over the main window's text.
    virtual void set_mode(int mode) = 0;
    virtual void reparent(wxWindow *parent) = 0;
    virtual void change_button_font() = 0;
};

class xirr_automap_api : public virtual xirr_panel_geometry {
public:
    virtual void clear() = 0;
    virtual void queue_socket_data(const char *data, int32_t length) = 0;
    virtual void walk_fail(const char *data, int32_t length) = 0;
    virtual void set_exits(int32_t mask) = 0;
    virtual void set_area_name(const char *name) = 0;
    virtual void set_combat() = 0;
    virtual void clear_combat() = 0;
    virtual void get_size(int32_t *width, int32_t *height) = 0;
    virtual int32_t cell_size() = 0;
    virtual void reparent(wxWindow *parent) = 0;
    virtual void set_font(const wxFont &font) = 0;
    // Map sizes: a cell size (made odd), or one step (2 pixels) bigger or smaller, never below 5. The
    // panel takes its new size at once; the caller lays the frame out again.
    virtual void set_map_size(int32_t n) = 0;
    virtual void increase_map_size() = 0;
    virtual void decrease_map_size() = 0;
    // The standard border flash ("config" record).
    virtual void flash() = 0;
    virtual void change_button_font() = 0;
    // The floating frame ("Morvane Map") that holds the panel while the map is not docked; NULL when
    // there is none. Owned by the main frame (its child), never destroyed by a close.
    virtual wxWindow *floating_frame() = 0;
};

class xirr_popup_manager_api : public virtual xirr_panel_geometry {
public:
    virtual void create_window(const char *definition) = 0;
    virtual void destroy_all_windows() = 0;
    virtual void save_window_geometry() = 0;
    virtual void toggle_window(int n) = 0;
    // The display of the named popup window (an xirr_ansi_display), or null.
    virtual class xirr_ansi_display *find_display(const char *name) = 0;
    virtual void change_font(const wxFont &font) = 0;
    // A Popups menu entry was chosen: an entry identifier (94 to 109) toggles the window it was made
    // for, 111 resets every window's position; anything else does nothing.
    virtual void menu_selected(int32_t id) = 0;
    // Every window back to (48, 48), sized from its cells, and stored so.
    virtual void reset_window_positions() = 0;
    // The outline blink of every button in the row (the "config" record's popup "flash").
    virtual void flash_all() = 0;
};

class xirr_fkey_manager_api : public virtual xirr_panel_geometry {
public:
    virtual void set_active(int active) = 0;
    virtual int32_t get_width(int32_t height) = 0;
    virtual void setup_button(const char *name, const char *data) = 0;
};

class xirr_hint_buttons_api : public virtual xirr_panel_geometry {
public:
    virtual void reset() = 0;
    virtual void set_defaults() = 0;
    virtual void clear_all() = 0;
    virtual void setup_button(const char *name, const char *data) = 0;
    // Starts the outline blink of all twelve buttons (the server's "flash").
    virtual void flash_all() = 0;
};

class xirr_direction_buttons_api : public virtual xirr_panel_geometry {
public:
    virtual void setup_buttons() = 0;
    virtual void enable_all() = 0;
    virtual void disable_all() = 0;
    virtual void set_exits(int32_t mask) = 0;
};

class xirr_channel_window_api : public virtual xirr_panel_geometry {
public:
    // 1 when a channel of its own took the diverted text; 0 when the main window must show it (the
    // channel was beyond the window's limit, or there is no diversion).
    virtual int display_socket_data(const char *text, int32_t length) = 0;
    virtual void set_divert_channel(const char *name) = 0;
    virtual void clear_divert_channel() = 0;
    // The connection closed: no diversion from now on, and nothing logged when there was none.
    virtual void end_diversion() = 0;
    // Removes every channel ("//chanclear").
    virtual void clear_all() = 0;
    virtual void clear_selection() = 0;
    virtual void set_scroll_unlocked(int unlocked) = 0;
    virtual int is_scroll_unlocked() = 0;
    virtual void set_font(const wxFont &font) = 0;
    // The label font changed: tabs sized and placed again from it, and drawn again.
    virtual void change_button_font() = 0;
    virtual void begin_socket_batch() = 0;
    virtual void end_socket_batch() = 0;
};
