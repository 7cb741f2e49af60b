// panel_services_fake.h - a recording xirr_panel_services for panel tests: every line a panel runs and
// every message it prints is kept in order, settings come from a table the test fills.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "panel_services.h"

struct fake_panel_services : xirr_panel_services {
    struct line {
        std::string text;
        int echo;
        int origin;
    };
    std::vector<line> lines;            // process_input_line calls, in order
    std::vector<std::string> messages;  // client_message and print calls, in order
    std::vector<std::string> urls;
    std::map<std::string, int32_t> settings;
    int32_t login = 2;
    int scroll_unlocked = 1;
    int relayouts = 0;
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
    void client_message(const char *text) override { messages.push_back(text ? text : ""); }
    void print(const char *text) override { messages.push_back(text ? text : ""); }
    int32_t login_state() override { return login; }
    int32_t setting(const char *key) override
    {
        auto it = settings.find(key ? key : "");
        return it == settings.end() ? 0 : it->second;
    }
    void relayout() override { ++relayouts; }
    int is_scroll_unlocked() override { return scroll_unlocked; }
    void unlock_scroll() override { ++unlocks; }
    void open_url(const char *url) override { urls.push_back(url ? url : ""); }
    std::vector<int32_t> automap_sizes;     // set_automap_size calls, in order
    std::vector<int> automap_display_calls; // set_automap_display calls, in order
    void set_automap_size(int32_t size) override { automap_sizes.push_back(size); }
    void set_automap_display(int on) override { automap_display_calls.push_back(on); }
};
