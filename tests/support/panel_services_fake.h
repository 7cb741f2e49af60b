// panel_services_fake.h - a recording xirr_panel_services for panel tests: every line a panel runs is
// kept in order, settings come from a table the test fills.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/event.h>

#include "panel_services.h"

namespace qtest {

struct fake_panel_services : xirr_panel_services {
    struct line {
        std::string text;
        int echo;
        int origin;
    };
    std::vector<line> lines;            // process_input_line calls, in order
    std::map<std::string, int32_t> settings;
    int32_t login = XIRR_LOGIN_PLAYING;
    int scroll_unlocked = 1;
    int focus_transfers = 0;
    int unlocks = 0;

    void process_input_line(const char *l, int echo, int origin) override
    {
        lines.push_back({l ? l : "", echo, origin});
    }
    int transfer_focus_main(wxWindow *) override
    {
        ++focus_transfers;
        return 1;
    }
    // Keys handed to the input line: the key codes, and the characters that followed.
    std::vector<int32_t> input_line_keys;
    std::vector<int32_t> input_line_chars;
    int input_line_key_done = 1;  // what input_line_key answers
    int input_line_key(wxKeyEvent &event) override
    {
        input_line_keys.push_back(event.GetKeyCode());
        ++focus_transfers;
        return input_line_key_done;
    }
    void input_line_char(wxKeyEvent &event) override { input_line_chars.push_back((int32_t)event.GetUnicodeKey()); }
    int32_t login_state() override { return login; }
    int32_t setting(const char *key) override
    {
        auto it = settings.find(key ? key : "");
        return it == settings.end() ? 0 : it->second;
    }
    int is_scroll_unlocked() override { return scroll_unlocked; }
    void unlock_scroll() override { ++unlocks; }
    std::vector<int32_t> automap_sizes;     // store_automap_size calls, in order
    std::vector<int> automap_display_calls; // set_automap_display calls, in order
    void store_automap_size(int32_t size) override { automap_sizes.push_back(size); }
    void set_automap_display(int on) override { automap_display_calls.push_back(on); }

    // Popup windows: the stored geometry by name, the display-closing calls and the menu as a list of
    // entries, newest first (what a real menu shows).
    std::map<std::string, xirr_popup_geometry> geometries;
    std::vector<std::string> geometry_writes;  // names, in the order they were stored
    std::vector<xirr_ansi_display *> closing_displays;
    struct menu_entry {
        int32_t id;
        std::string label;
        int checked;
    };
    std::vector<menu_entry> menu;
    int menu_resets = 0;
    int32_t menu_count = 0;
    int32_t screen_w = 1600, screen_h = 1200;

    xirr_popup_geometry get_popup_geometry(const char *name) override
    {
        auto it = geometries.find(name ? name : "");
        return it == geometries.end() ? xirr_popup_geometry() : it->second;
    }
    void set_popup_geometry(const char *name, const xirr_popup_geometry &g) override
    {
        geometries[name ? name : ""] = g;
        geometry_writes.push_back(name ? name : "");
    }
    void screen_size(int32_t *w, int32_t *h) override
    {
        *w = screen_w;
        *h = screen_h;
    }
    void display_closing(xirr_ansi_display *d) override { closing_displays.push_back(d); }
    void popup_menu_reset() override
    {
        menu.clear();
        menu_count = 0;
        ++menu_resets;
    }
    void popup_menu_add(int32_t id, const char *label, int32_t count) override
    {
        menu.insert(menu.begin(), {id, label ? label : "", 0});
        menu_count = count;
    }
    void popup_menu_check(int32_t id, int on) override
    {
        for (auto &e : menu)
            if (e.id == id) e.checked = on;
    }
};

}  // namespace qtest
