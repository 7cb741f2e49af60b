// qconfig_fake_effects.h - a recording stand-in for the frame's side of the configuration store: every
// effect becomes one short line ("tick 14 1", "select 7", "relayout", "mark", ...) in calls, and the
// menu marks are kept in a map so a test can ask for the state after a sequence.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fixed_string.h"
#include "qconfig_effects.h"

namespace qtest {

// Fonts of a fixed description, so records are the same on every machine.
inline int32_t test_main_font(xirr_fixed_string *out)
{
    out->append("Monospace 10");
    return 10;
}
inline int32_t test_button_font(xirr_fixed_string *out)
{
    out->append("Sans Bold 7");
    return 7;
}

struct fake_effects : xirr_qconfig_effects {
    std::vector<std::string> calls;
    std::map<int, int> marks;  // check items: 0/1; radio items: 1 when selected last in their group
    std::map<int, int> panels; // XIRR_QCFG_PANEL_*: 0/1 as last shown or hidden
    int32_t state = XIRR_LOGIN_NONE;         // login_state
    int audio_works = 1;

    void add(const std::string &s) { calls.push_back(s); }
    std::string joined() const
    {
        std::string out;
        for (const std::string &c : calls) out += (out.empty() ? "" : ", ") + c;
        return out;
    }
    void check_menu_item(int id, int32_t on) override
    {
        add("tick " + std::to_string(id) + " " + std::to_string(on ? 1 : 0));
        marks[id] = on ? 1 : 0;
    }
    void select_menu_item(int id) override
    {
        add("select " + std::to_string(id));
        marks[id] = 2;
    }
    void relayout() override { add("relayout"); }
    void repaint() override { add("repaint"); }
    void mark_status() override { add("mark"); }
    int32_t login_state() override { return state; }
    void set_panel_visible(int which, int32_t on) override
    {
        add("panel " + std::to_string(which) + " " + std::to_string(on ? 1 : 0));
        panels[which] = on ? 1 : 0;
    }
    void set_status_display_flag(int which, int32_t on) override
    {
        add("flag " + std::to_string(which) + " " + std::to_string(on ? 1 : 0));
    }
    int start_audio() override
    {
        add("start_audio");
        return audio_works;
    }
    void stop_audio() override { add("stop_audio"); }
    void apply_theme(int rebuild) override { add("theme " + std::to_string(rebuild)); }
    void apply_layout() override { add("apply_layout"); }
    void apply_main_font() override { add("main_font"); }
    void apply_button_font() override { add("button_font"); }
    void apply_scrollbar_setting() override { add("scrollbar"); }
    void enable_map_size_menu_items() override { add("map_items"); }
    void show_automap() override { add("show_automap"); }
    void set_automap_map_size(int32_t size) override { add("map_size " + std::to_string(size)); }
    void apply_font_colors(int32_t setting) override { add("palette " + std::to_string(setting)); }
};

}  // namespace qtest
