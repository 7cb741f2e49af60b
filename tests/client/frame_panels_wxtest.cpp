// frame_panels_wxtest.cpp - the frame's list of panels under Xvfb: each loop of the frame (layout, main
// and button fonts, themes, the connect and close resets, the settings that show or hide a panel, the
// "config" flashes) reaches every panel kind with that kind's own operations, skips a panel that has
// gone, and the list refuses an entry beyond its room without leaking it.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "client_hooks.h"
#include "config_dir.h"
#include "config_record.h"
#include "font.h"
#include "frame_fixture.h"
#include "frame_panel.h"
#include "main_frame.h"
#include "panel_fakes.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "themes.h"

namespace {

using qtest::note;

// The fakes of panel_fakes.h, noting also the calls the frame's loops make.
struct group_probe : qtest::fake_group {
    void reset() override { note("group.reset"); }
    void change_button_font() override { note("group.button_font"); }
};
struct status_probe : qtest::fake_status_display {
    void reset() override { note("status.reset"); }
    void set_edge_mask(int mask) override { note("status.edges " + std::to_string(mask)); }
    void change_button_font() override { note("status.button_font"); }
};
struct status_bar_probe : qtest::fake_status_bar {
    void change_button_font() override { note("status_bar.button_font"); }
};
struct automap_probe : qtest::fake_automap {
    void clear() override { note("automap.clear"); }
    void set_font(const wxFont &) override { note("automap.font"); }
    void change_button_font() override { note("automap.button_font"); }
};
struct popups_probe : qtest::fake_popups {
    void destroy_all_windows() override { note("popups.destroy_all"); }
    void change_font(const wxFont &) override { note("popups.font"); }
};
struct hints_probe : qtest::fake_hints {
    void reset() override { note("hints.reset"); }
    void set_defaults() override { note("hints.defaults"); }
};
struct channels_probe : qtest::fake_channels {
    void set_font(const wxFont &) override { note("channels.font"); }
    void change_button_font() override { note("channels.button_font"); }
};

// The noted calls grouped by panel ("automap: clear, flash; hints: reset"), panels in name order and each
// panel's calls in the order they came: the order across panels is not the frame's promise.
std::string calls_by_panel()
{
    std::map<std::string, std::string> by;
    for (const std::string &c : qtest::panel_calls()) {
        size_t dot = c.find('.');
        std::string who = c.substr(0, dot), what = dot == std::string::npos ? "" : c.substr(dot + 1);
        by[who] += (by[who].empty() ? "" : ", ") + what;
    }
    qtest::panel_calls().clear();
    std::string all;
    for (const auto &p : by) all += (all.empty() ? "" : "; ") + p.first + ": " + p.second;
    return all;
}

// calls_by_panel()'s text taken apart again: each panel's calls by its name.
std::map<std::string, std::string> panels_in(const std::string &calls)
{
    std::map<std::string, std::string> by;
    for (size_t from = 0; from < calls.size();) {
        size_t colon = calls.find(": ", from), next = calls.find("; ", from);
        if (colon == std::string::npos) break;
        by[calls.substr(from, colon - from)] = calls.substr(colon + 2, next == std::string::npos ? next : next - colon - 2);
        if (next == std::string::npos) break;
        from = next + 2;
    }
    return by;
}

// An entry of the frame's list by its class's name, so a kind without a probe is named.
std::string entry_name(xirr_frame_panel *e)
{
    int status = 0;
    char *plain = abi::__cxa_demangle(typeid(*e).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : typeid(*e).name();
    free(plain);
    return name;
}

// A panel kind in the fixture: the name its probe notes its calls under, the probe, and how the probe is
// put in the frame's slot of that kind and taken out again.
struct kind_row {
    std::string name;
    xirr_panel_geometry *probe;
    std::function<void(xirr_mw *, bool)> put;
};

template <class Api, class Probe> kind_row kind(Api *xirr_frame_panels::*slot, Probe &probe)
{
    return {probe.who, static_cast<Api *>(&probe), [slot, &probe](xirr_mw *f, bool in) {
                f->*slot = in ? static_cast<Api *>(&probe) : nullptr;
            }};
}

class FramePanels : public testing::Test {
protected:
    xirr_mw *frame = nullptr;
    group_probe group;
    status_probe status;
    status_bar_probe status_bar;
    automap_probe automap;
    popups_probe popups;
    qtest::fake_fkeys fkeys;
    qtest::fake_directions dirs;
    hints_probe hints;
    channels_probe channels;
    // Every kind the frame's list holds, one row each (EveryEntryOfTheFrameIsOneOfTheProbes fails naming
    // an entry without one).
    std::vector<kind_row> kinds = {
        kind(&xirr_frame_panels::group_display, group),
        kind(&xirr_frame_panels::status_display, status),
        kind(&xirr_frame_panels::status_bar_panel, status_bar),
        kind(&xirr_frame_panels::automap, automap),
        kind(&xirr_frame_panels::popup_manager, popups),
        kind(&xirr_frame_panels::fkey_manager, fkeys),
        kind(&xirr_frame_panels::direction_buttons, dirs),
        kind(&xirr_frame_panels::hint_buttons, hints),
        kind(&xirr_frame_panels::channel_window, channels),
    };

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        frame = qtest::open_frame();
        for (const kind_row &k : kinds) k.put(frame, true);
        qtest::panel_calls().clear();
    }

    void TearDown() override
    {
        if (frame)
            for (const kind_row &k : kinds) k.put(frame, false);
        qtest::close_frame(frame);
        qtest::panel_calls().clear();
    }
};

// The loops below reach the frame's panels through the probes: an entry whose panel is not one of them
// (a kind given no row above) would take its calls unseen, so it fails here by name; and each probe is
// the panel of exactly one entry.
TEST_F(FramePanels, EveryEntryOfTheFrameIsOneOfTheProbes)
{
    std::map<xirr_panel_geometry *, int> entries_of;
    for (xirr_frame_panel *e : frame->panels) {
        xirr_panel_geometry *p = e->panel();
        bool probe = false;
        for (const kind_row &k : kinds) probe = probe || k.probe == p;
        EXPECT_TRUE(probe) << "the frame's panel entry " << entry_name(e) << " has no probe in FramePanels";
        entries_of[p]++;
    }
    for (const kind_row &k : kinds) EXPECT_EQ(entries_of[k.probe], 1) << k.name;
}

// What each loop asks of each kind: a kind missing from the list, or given another kind's operation,
// shows here as a changed row.
TEST_F(FramePanels, EachLoopReachesEveryPanelKindWithItsOwnOperations)
{
    struct row {
        const char *loop;
        std::function<void(xirr_mw *)> run;
        const char *expected;
    } rows[] = {
        {"main font", [](xirr_mw *f) { f->apply_main_font(); }, "automap: font; channels: font; popups: font"},
        {"button font", [](xirr_mw *f) { f->apply_button_font(); },
         "automap: button_font; channels: button_font; fkeys: theme; group: button_font; hints: theme; popups: theme; "
         "status: button_font; status_bar: button_font"},
        {"connecting", [](xirr_mw *f) { f->show_connecting(); }, "hints: reset"},
    };
    for (const row &r : rows) {
        r.run(frame);
        EXPECT_EQ(calls_by_panel(), r.expected) << r.loop;
    }
}

TEST_F(FramePanels, ThemeChangeReachesTheThemedPanelsThenLaysOut)
{
    frame->layout();
    std::string layout_only = calls_by_panel();
    xirr_qconfig_get_effects()->apply_theme(0);
    std::string themed = calls_by_panel();
    // Every kind but the group display and the status bar takes the theme first, then the same layout.
    const std::set<std::string> themed_kinds = {"automap", "channels", "dirs", "fkeys", "hints", "popups", "status"};
    for (const std::string &who : themed_kinds)
        EXPECT_NE(themed.find(who + ": theme"), std::string::npos) << who << " in " << themed;
    for (const auto &[who, what] : panels_in(themed))
        EXPECT_TRUE(themed_kinds.count(who) || (", " + what + ",").find(", theme,") == std::string::npos)
            << who << " takes the theme and is not in the list: " << themed;
    EXPECT_EQ(themed.find("group: theme"), std::string::npos) << themed;
    EXPECT_EQ(themed.find("status_bar: theme"), std::string::npos) << themed;
    std::string stripped = themed;
    for (size_t at; (at = stripped.find("theme, ")) != std::string::npos;) stripped.erase(at, 7);
    EXPECT_EQ(stripped, layout_only);
}

TEST_F(FramePanels, LayoutPlacesAndShowsEachKindByItsRule)
{
    // The first character's settings: the left-top layout with the map docked, direction buttons off.
    frame->layout();
    EXPECT_EQ(calls_by_panel(),
              "automap: geometry; channels: visible 0; dirs: visible 0; fkeys: visible 0; group: geometry, repaint; "
              "hints: visible 1, geometry; popups: visible 1, geometry; status: edges 15, flags 1 1 1, geometry, "
              "repaint; status_bar: geometry, repaint");
}

TEST_F(FramePanels, ClosedConnectionResetsEveryPanel)
{
    frame->show_connection_closed("gone");
    std::string calls = calls_by_panel();
    const std::vector<std::string> resets = {"automap: clear", "channels: end_diversion", "dirs: disable_all",
                                             "fkeys: active 0", "group: reset", "hints: reset, defaults",
                                             "popups: destroy_all", "status: reset, repaint", "status_bar: reset"};
    for (const std::string &expected : resets)
        EXPECT_NE(calls.find(expected), std::string::npos) << expected << " in " << calls;
    // A kind the close reaches has its reset above.
    for (const auto &[who, what] : panels_in(calls)) {
        bool listed = false;
        for (const std::string &expected : resets) listed = listed || expected.rfind(who + ": ", 0) == 0;
        EXPECT_TRUE(listed) << who << " is reset by the close and has no row in " << calls;
    }
}

// A setter that shows or hides a panel (through the configuration store's effects) reaches that panel
// alone, whichever entry answers to it.
TEST_F(FramePanels, ASettingShowsOrHidesExactlyItsPanel)
{
    struct row {
        int which;
        const char *expected;  // for 0, then 1
    } rows[] = {
        {XIRR_QCFG_PANEL_STATUS_BAR, "status_bar: visible 0, visible 1"},
        {XIRR_QCFG_PANEL_SKY_BAR, "status_bar: sky_visible 0, sky_visible 1"},
        {XIRR_QCFG_PANEL_STATUS_DISPLAY, "status: visible 0, visible 1"},
        {XIRR_QCFG_PANEL_GROUP_DISPLAY, "group: visible 0, visible 1"},
        {XIRR_QCFG_PANEL_CHANNEL_WINDOW, "channels: visible 0, visible 1"},
        {0, ""},
    };
    for (const row &r : rows) {
        xirr_qconfig_get_effects()->set_panel_visible(r.which, 0);
        xirr_qconfig_get_effects()->set_panel_visible(r.which, 1);
        EXPECT_EQ(calls_by_panel(), r.expected) << "panel " << r.which;
    }
    // Every panel a setter may name has its row here: a number added fails by its number until it has one.
    for (int which = XIRR_QCFG_PANEL_NONE + 1; which < XIRR_QCFG_PANEL_NEXT; which++) {
        bool listed = false;
        for (const row &r : rows) listed = listed || r.which == which;
        EXPECT_TRUE(listed) << "panel " << which << " has no row";
    }
    frame->status_bar_panel = nullptr;
    xirr_qconfig_get_effects()->set_panel_visible(XIRR_QCFG_PANEL_STATUS_BAR, 1);
    EXPECT_EQ(calls_by_panel(), "") << "a panel that has gone is left alone";
}

TEST_F(FramePanels, FlashReachesItsPanelAndSaysWhenThereIsNone)
{
    struct row {
        xirr_config_flash which;
        const char *expected;
    } rows[] = {
        {XIRR_CONFIG_FLASH_AUTOMAP, "automap: flash"},
        {XIRR_CONFIG_FLASH_HINT_BUTTONS, "hints: flash_all"},
        {XIRR_CONFIG_FLASH_STATUS_DISPLAY, "status: flash"},
        {XIRR_CONFIG_FLASH_POPUP_BUTTONS, "popups: flash_all"},
    };
    for (const row &r : rows) {
        EXPECT_EQ(frame->panels.flash(r.which), 1) << r.expected;
        EXPECT_EQ(calls_by_panel(), r.expected);
    }
    EXPECT_EQ(frame->panels.flash(XIRR_CONFIG_FLASH_NONE), 0);
    EXPECT_EQ(frame->panels.flash(XIRR_CONFIG_FLASH_MAIN_WINDOW), 0) << "the frame's own window, not a panel";
    frame->automap = nullptr;
    EXPECT_EQ(frame->panels.flash(XIRR_CONFIG_FLASH_AUTOMAP), 0);
    EXPECT_EQ(calls_by_panel(), "");
}

TEST_F(FramePanels, APanelThatHasGoneIsSkippedByEveryLoop)
{
    frame->hint_buttons = nullptr;
    frame->popup_manager = nullptr;
    frame->apply_button_font();
    frame->show_connecting();
    frame->show_connection_closed("gone");
    xirr_qconfig_get_effects()->apply_theme(0);
    std::string calls = calls_by_panel();
    EXPECT_EQ(calls.find("hints:"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("popups:"), std::string::npos) << calls;
    EXPECT_NE(calls.find("automap:"), std::string::npos) << calls;
    // Without the panels the layout leaves their places to the others.
    xirr_layout_input in = frame->layout_input();
    EXPECT_EQ(in.hint_button_enable, 0);
    EXPECT_EQ(in.popup_display, 0);
}

// An entry beyond the list's room is refused and freed (the leak check would see it otherwise).
TEST(FramePanelList, RefusesAnEntryBeyondItsRoomAndFreesIt)
{
    struct counted : xirr_frame_panel {
        int *alive;
        explicit counted(int *alive) : alive(alive) { ++*alive; }
        ~counted() override { --*alive; }
        xirr_panel_geometry *panel() override { return nullptr; }
    };
    int alive = 0;
    {
        xirr_frame_panel_list list;
        for (int i = 0; i < XIRR_FRAME_PANELS_MAX; i++) ASSERT_EQ(list.add(new counted(&alive)), 1);
        EXPECT_EQ(list.add(new counted(&alive)), 0);
        EXPECT_EQ(list.add(nullptr), 0);
        EXPECT_EQ(list.size(), XIRR_FRAME_PANELS_MAX);
        EXPECT_EQ(alive, XIRR_FRAME_PANELS_MAX);
        int walked = 0;
        list.each([&walked](xirr_frame_panel *) { walked++; });
        EXPECT_EQ(walked, 0) << "entries without a panel are skipped";
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
