// panel_fakes.h - recording fakes of every panel interface, shared by the dispatcher test and the frame's
// session tests. Each call a test cares about is noted as one short text ("automap.map DATA LENGTH") in a
// process-wide list that the test reads back in order with take_panel_calls().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel_interfaces.h"

// Declarations are enough, because the fakes take these only by reference or pointer.
class wxFont;
class xirr_ansi_display;

namespace qtest {

// A function-local static in an inline function, so every file that includes this header shares
// one list.
inline std::vector<std::string> &panel_calls()
{
    static std::vector<std::string> calls;
    return calls;
}
inline void note(const std::string &s) { panel_calls().push_back(s); }
// The calls noted since the last take, joined with "; ", and the list emptied.
inline std::string take_panel_calls()
{
    std::string all;
    // Notes "a" and "b" give "a; b". An empty list gives "".
    for (const std::string &c : panel_calls()) all += (all.empty() ? "" : "; ") + c;
    panel_calls().clear();
    return all;
}
// NULL shows as "(keep)": the dispatcher passes NULL for "keep what is stored".
inline std::string str(const char *s) { return s ? s : "(keep)"; }

// Base of every fake: who, set by each derived constructor, is the prefix of every note. The
// geometry calls note only the name, and set_geometry drops its arguments.
struct fake_geometry : public virtual xirr_panel_geometry {
    std::string who;
    void set_geometry(int32_t, int32_t, int32_t, int32_t) override { note(who + ".geometry"); }
    void set_visible(int v) override { note(who + ".visible " + std::to_string(v)); }
    void repaint() override { note(who + ".repaint"); }
    void change_theme() override { note(who + ".theme"); }
};

struct fake_status_bar : fake_geometry, xirr_status_bar_api {
    fake_status_bar() { who = "status_bar"; }
    void reset() override { note("status_bar.reset"); }
    void update_sky_display(const char *d) override { note("status_bar.sky " + str(d)); }
    void update_icons(const char *d) override { note("status_bar.icons " + str(d)); }
    // Keeps the raw values for direct checks, besides the noted text.
    std::vector<int64_t> samples;
    void add_ping_sample(int64_t ms) override
    {
        samples.push_back(ms);
        note("status_bar.ping " + std::to_string(ms));
    }
    void set_sky_bar_visible(int v) override { note("status_bar.sky_visible " + std::to_string(v)); }
    // Left empty, so font changes never appear in the list.
    void change_button_font() override {}
    void flash() override { note("status_bar.flash"); }
};

struct fake_status_display : fake_geometry, xirr_status_display_api {
    // A test sets 0 to make every set_* call report no change.
    int changed = 1;  // what the set_* calls report
    fake_status_display() { who = "status"; }
    void reset() override {}
    void set_bar_flags(int hp, int exp, int enemy) override
    {
        note("status.flags " + std::to_string(hp) + " " + std::to_string(exp) + " " + std::to_string(enemy));
    }
    void set_edge_mask(int) override {}
    int set_health(const int32_t f[6], int count) override
    {
        std::string s = "status.health";
        // Only the first count values are noted: count 2 with {5, 7, ...} notes "status.health 5
        // 7".
        for (int i = 0; i < count; i++) s += " " + std::to_string(f[i]);
        note(s);
        return changed;
    }
    int set_enemy(int32_t percent, const char *name) override
    {
        note("status.enemy " + std::to_string(percent) + " " + str(name));
        return changed;
    }
    int set_xp_values(const int32_t v[8]) override
    {
        std::string s = "status.xp";
        // All eight values are noted every time.
        for (int i = 0; i < 8; i++) s += " " + std::to_string(v[i]);
        note(s);
        return changed;
    }
    void change_button_font() override {}
    void flash() override { note("status.flash"); }
};

struct fake_group : fake_geometry, xirr_group_display_api {
    fake_group() { who = "group"; }
    void reset() override {}
    void parse_update(const char *d) override { note("group.update " + str(d)); }
    // Reports no height and no members, so callers see an empty group.
    int32_t get_required_height() override { return 0; }
    int32_t member_count() override { return 0; }
    void set_mode(int) override {}
    void reparent(wxWindow *) override {}
    void change_button_font() override {}
};

struct fake_automap : fake_geometry, xirr_automap_api {
    fake_automap() { who = "automap"; }
    void clear() override {}
    // d is noted as a C string (read up to its NUL, NULL as "(keep)"), and n is noted after it as
    // a number.
    void queue_socket_data(const char *d, int32_t n) override { note("automap.map " + str(d) + " " + std::to_string(n)); }
    void walk_fail(const char *d, int32_t n) override { note("automap.walkfail " + str(d) + " " + std::to_string(n)); }
    void set_exits(int32_t m) override { note("automap.exits " + std::to_string(m)); }
    void set_area_name(const char *n) override { note("automap.area " + str(n)); }
    void set_combat() override { note("automap.combat"); }
    void clear_combat() override { note("automap.clear_combat"); }
    void get_size(int32_t *, int32_t *) override {}
    int32_t cell_size() override { return 0; }
    void reparent(wxWindow *) override {}
    void set_font(const wxFont &) override {}
    void set_map_size(int32_t n) override { note("automap.map_size " + std::to_string(n)); }
    void increase_map_size() override { note("automap.increase_map_size"); }
    void decrease_map_size() override { note("automap.decrease_map_size"); }
    void flash() override { note("automap.flash"); }
    void change_button_font() override {}
    wxWindow *floating_frame() override { return nullptr; }
};

struct fake_popups : fake_geometry, xirr_popup_manager_api {
    // Null by default, so find_display returns null for every name until a test sets it.
    xirr_ansi_display *chat = nullptr;  // what find_display("chat") returns; not owned
    fake_popups() { who = "popups"; }
    void create_window(const char *d) override { note("popups.create " + str(d)); }
    void destroy_all_windows() override {}
    void save_window_geometry() override {}
    void toggle_window(int) override {}
    xirr_ansi_display *find_display(const char *name) override
    {
        note("popups.find " + str(name));
        // A null name is compared as "", so only "chat" returns the display.
        return std::string(name ? name : "") == "chat" ? chat : nullptr;
    }
    void change_font(const wxFont &) override {}
    void menu_selected(int32_t id) override { note("popups.menu " + std::to_string(id)); }
    void reset_window_positions() override { note("popups.reset_positions"); }
    void flash_all() override { note("popups.flash_all"); }
};

struct fake_fkeys : fake_geometry, xirr_fkey_manager_api {
    fake_fkeys() { who = "fkeys"; }
    void set_active(int a) override { note("fkeys.active " + std::to_string(a)); }
    int32_t get_width(int32_t) override { return 0; }
    void setup_button(const char *n, const char *d) override { note("fkeys.setup " + str(n) + " " + str(d)); }
};

struct fake_hints : fake_geometry, xirr_hint_buttons_api {
    fake_hints() { who = "hints"; }
    void reset() override {}
    void set_defaults() override {}
    void clear_all() override { note("hints.clear_all"); }
    void setup_button(const char *n, const char *d) override { note("hints.setup " + str(n) + " " + str(d)); }
    void flash_all() override { note("hints.flash_all"); }
};

struct fake_directions : fake_geometry, xirr_direction_buttons_api {
    fake_directions() { who = "dirs"; }
    void setup_buttons() override {}
    void enable_all() override { note("dirs.enable_all"); }
    void disable_all() override { note("dirs.disable_all"); }
    void set_exits(int32_t m) override { note("dirs.exits " + std::to_string(m)); }
};

struct fake_channels : fake_geometry, xirr_channel_window_api {
    fake_channels() { who = "channels"; }
    // Accepts every call and reports 1 without noting it.
    int display_socket_data(const char *, int32_t) override { return 1; }
    void set_divert_channel(const char *n) override { note("channels.divert " + str(n)); }
    void clear_divert_channel() override { note("channels.undivert"); }
    void end_diversion() override { note("channels.end_diversion"); }
    void clear_all() override { note("channels.clear_all"); }
    void clear_selection() override {}
    void set_scroll_unlocked(int) override {}
    // Always reports the scroll as unlocked, whatever set_scroll_unlocked was given.
    int is_scroll_unlocked() override { return 1; }
    void set_font(const wxFont &) override {}
    void change_button_font() override {}
    void begin_socket_batch() override {}
    void end_socket_batch() override {}
};

}  // namespace qtest
