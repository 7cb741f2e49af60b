// automap_attach_wxtest.cpp - the automap inside the real main frame: the panel and its floating
// "Morvane Map" frame are made with the frame, the map undocks into the floating frame and docks again,
// closing the floating frame switches the map off and the menu's switch brings the same frame back,
// and the size operations reach the panel and the character's settings.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "automap_display.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "font.h"
#include "frame_fixture.h"
#include "frame_layout.h"
#include "group_display.h"
#include "main_frame.h"
#include "main_window.h"
#include "menu_bar.h"
#include "window_placement.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "test_env.h"
#include "themes.h"

namespace {

class AutomapAttach : public testing::Test {
protected:
    xirr_mw *frame = nullptr;
    QConfig *c = nullptr;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame(0));
        c = QConfig::get();
        c->setup_default_config("Kestrel");
        ASSERT_NE(c->current_char_cfg, nullptr);
        c->set_automap_display(1);
        c->set_automap_docked(1);
        c->set_automap_size(11);
        frame = qtest::open_frame();
        // Off the visible screen. The floating map comes inside the screen whenever it is shown.
        frame->Move(3000, 3000);
        frame->automap->floating_frame()->Move(3000, 3000);
        wxTheApp->ProcessPendingEvents();
    }

    void TearDown() override
    {
        qtest::close_frame(frame);
    }

    xirr_automap_display *panel() { return dynamic_cast<xirr_automap_display *>(frame->automap); }
    wxWindow *floating() { return frame->automap->floating_frame(); }

    void set_docked(int docked)
    {
        c->set_automap_docked(docked);
        frame->place_automap();
        frame->layout();
        wxTheApp->ProcessPendingEvents();
    }
};

}  // namespace

TEST_F(AutomapAttach, frame_makes_the_panel_and_a_hidden_floating_frame)
{
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(panel()->GetName(), "main automap");
    ASSERT_NE(floating(), nullptr);
    EXPECT_EQ(static_cast<wxFrame *>(floating())->GetTitle(), "Morvane Map");
    EXPECT_FALSE(floating()->IsShown());
    EXPECT_TRUE(panel()->IsShown());
    EXPECT_NE(panel()->GetParent(), floating());
    EXPECT_EQ(panel()->get_width(), 203);
    EXPECT_EQ(panel()->get_height(), 224);
}

TEST_F(AutomapAttach, undocks_into_the_floating_frame_and_docks_again)
{
    set_docked(0);
    EXPECT_EQ(panel()->GetParent(), floating());
    EXPECT_TRUE(floating()->IsShown());
    // The window system applies the size asynchronously: wait for it (bounded).
    for (int i = 0; i < 100 && floating()->GetClientSize() != wxSize(203, 224); i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_EQ(floating()->GetClientSize(), wxSize(203, 224));
    EXPECT_EQ(panel()->GetPosition(), wxPoint(0, 0));

    set_docked(1);
    EXPECT_NE(panel()->GetParent(), floating());
    EXPECT_FALSE(floating()->IsShown());
    EXPECT_TRUE(panel()->IsShown());
}

TEST_F(AutomapAttach, closing_the_floating_frame_switches_the_map_off_until_switched_on)
{
    set_docked(0);
    wxWindow *first = floating();
    EXPECT_FALSE(first->Close(false));
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(c->get_automap_display(), 0);
    EXPECT_FALSE(first->IsShown());
    EXPECT_FALSE(panel()->IsShown());

    frame->set_automap_display(1);
    EXPECT_EQ(c->get_automap_display(), 1);
    EXPECT_EQ(floating(), first) << "the same frame comes back";
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(panel()->IsShown());
    EXPECT_EQ(panel()->GetParent(), first);

    set_docked(1);
    frame->set_automap_display(0);
    EXPECT_FALSE(panel()->IsShown());
    EXPECT_FALSE(floating()->IsShown()) << "a docked map never shows the floating frame";
    frame->set_automap_display(1);
    EXPECT_TRUE(panel()->IsShown());
    EXPECT_FALSE(floating()->IsShown());
}

TEST_F(AutomapAttach, size_operations_resize_the_panel_and_store_the_size)
{
    struct row {
        const char *name;
        void (*op)(xirr_mw *);
        int32_t cell;
    } rows[] = {
        {"Big Map", [](xirr_mw *f) { xirr_run_menu_command(f, 71); }, 15},
        {"Increase Map Size", [](xirr_mw *f) { f->increase_automap_size(); }, 17},
        {"Medium Map", [](xirr_mw *f) { xirr_run_menu_command(f, 72); }, 11},
        {"Small Map", [](xirr_mw *f) { xirr_run_menu_command(f, 73); }, 7},
        {"Decrease Map Size", [](xirr_mw *f) { f->decrease_automap_size(); }, 5},
        {"Decrease Map Size at 5", [](xirr_mw *f) { f->decrease_automap_size(); }, 5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        r.op(frame);
        EXPECT_EQ(frame->automap->cell_size(), r.cell);
        EXPECT_EQ(c->get_automap_size(), r.cell);
        EXPECT_EQ(panel()->get_width(), 18 * r.cell + 5);
    }
    // A character's stored size reaches the panel when the settings are applied.
    xirr_qconfig_get_effects()->set_automap_map_size(13);
    EXPECT_EQ(frame->automap->cell_size(), 13);
}

// The floating map is shown fully inside the screen's work area: the first time (its frame far off the
// screen here), when it was left hanging below the bottom edge (799, 873 on a 1000-pixel screen, as a
// window manager once put it), and when a larger map makes it grow past the edge.
TEST_F(AutomapAttach, the_floating_map_is_always_fully_inside_the_work_area)
{
    xirr_place_rect area = xirr_work_area_of(floating());
    ASSERT_GT(area.w, 0);
    ASSERT_GT(area.h, 0);
    auto inside = [&](const char *when) {
        wxRect r = floating()->GetScreenRect();
        EXPECT_GE(r.x, area.x) << when;
        EXPECT_GE(r.y, area.y) << when;
        EXPECT_LE(r.x + r.width, area.x + area.w) << when;
        EXPECT_LE(r.y + r.height, area.y + area.h) << when;
    };
    set_docked(0);
    ASSERT_TRUE(floating()->IsShown());
    inside("first shown, the main frame off the screen");

    frame->set_automap_display(0);
    floating()->Move(area.x + area.w - 801, area.y + area.h - 127);
    frame->set_automap_display(1);
    wxTheApp->ProcessPendingEvents();
    ASSERT_TRUE(floating()->IsShown());
    inside("shown again after hanging below the bottom edge");
    wxRect before = floating()->GetScreenRect();
    EXPECT_EQ(before.x, area.x + area.w - 801) << "moved only as far as needed";

    frame->Move(area.x + area.w - 300, area.y + area.h - 300);
    xirr_run_menu_command(frame, 71);  // Maps > Big Map
    frame->increase_automap_size();
    wxTheApp->ProcessPendingEvents();
    EXPECT_GT(floating()->GetSize().y, before.height);
    inside("grown by a larger map");
}

// Undocked from the menu for the first time, the map opens beside the frame's right edge when the screen
// has room there for the map, and inside the frame at its top right when it has not. The room is judged
// for the map's own size: the floating frame is made larger (the toolkit's default size), and judged at
// that size a frame close to the right edge put the map inside although the map fitted beside it.
TEST_F(AutomapAttach, undocked_from_the_menu_the_map_first_opens_beside_the_frame_when_it_fits)
{
    const int32_t map_w = panel()->get_width();
    struct row {
        const char *name;
        int32_t spare;  // pixels left between the map's right edge and the work area's, were it beside
        int beside;
    } rows[] = {
        {"room to spare", 300, 1},
        {"room for the map, not for a frame of the default size", 2, 1},
        {"no room", -40, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // A new frame for each row: only the first opening is placed this way.
        qtest::close_frame(frame);
        c->set_automap_docked(1);
        frame = qtest::open_frame();
        ASSERT_NE(floating()->GetSize().x, map_w) << "the floating frame is not made at the map's size";
        xirr_place_rect area = xirr_work_area_of(frame);
        ASSERT_GT(area.w, 0);
        const int32_t frame_w = frame->GetSize().x;
        // The map's gap to the frame is a few pixels: this row's spare is what a gap of 4 leaves.
        frame->Move(area.x + area.w - r.spare - map_w - 4 - frame_w, area.y + 20);
        frame->Show();  // as the player's frame is: only a shown frame knows where its client area is
        wxTheApp->ProcessPendingEvents();

        qtest::choose_menu_item(frame, 70);  // Maps > Docked Map: undocked
        wxTheApp->ProcessPendingEvents();
        ASSERT_EQ(c->get_automap_docked(), 0);
        ASSERT_TRUE(floating()->IsShown());
        wxRect f = frame->GetScreenRect(), m = floating()->GetScreenRect();
        if (r.beside) {
            EXPECT_GT(m.x, f.GetRight()) << "beside the frame's right edge";
            EXPECT_LE(m.x - f.GetRight(), 8) << "close to it";
            EXPECT_EQ(m.y, f.y);
        } else {
            EXPECT_TRUE(f.Contains(m)) << "inside the frame: " << m.x << "," << m.y << " in " << f.x << "," << f.y
                                       << " " << f.width << "x" << f.height;
        }
        EXPECT_LE(m.GetRight(), area.x + area.w - 1) << "on the screen";
    }
}

// Over the text (the Embedded layout) the group display is as wide as the map, docked or floating; with
// a large floating map it grows, and its picture grows with it: a picture left at the old width left
// the rest of the panel unpainted.
TEST_F(AutomapAttach, the_group_display_over_the_text_is_drawn_to_the_width_the_map_gives_it)
{
    c->set_current_layout(0);  // places the map and the group display over the text
    c->set_group_status_display(1);
    frame->process_tagged_data("group", "50 50 40 40 30 30 Kestrel\n", 26);
    set_docked(0);
    xirr_run_menu_command(frame, 71);  // Big Map
    for (int i = 0; i < 100 && panel()->GetSize().x != panel()->get_width(); i++) {
        wxYield();
        wxMilliSleep(10);
    }
    ASSERT_EQ(panel()->GetSize().x, panel()->get_width());
    frame->layout();
    wxTheApp->ProcessPendingEvents();
    auto *group = dynamic_cast<xirr_group_display *>(frame->group_display);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetParent(), frame->main_window->text_window());
    EXPECT_EQ(group->GetSize().x, panel()->get_width());
    EXPECT_EQ(group->bitmap->GetWidth(), group->GetSize().x) << "the picture is as wide as the panel";
    EXPECT_EQ(group->bitmap->GetHeight(), group->GetSize().y);
}

// The window manager keeps the frame at least as large as its layout fills with the settings in use
// (and as its menu bar is wide): asked for less, the frame keeps that size; with fewer panels the least
// size shrinks with them.
TEST_F(AutomapAttach, the_frame_keeps_the_size_its_layout_fills)
{
    frame->Show();
    auto client_after_asking = [&](int w, int h) {
        frame->SetClientSize(w, h);
        wxSize got;
        for (int i = 0; i < 100; i++) {
            wxYield();
            got = frame->GetClientSize();
            wxMilliSleep(10);
        }
        return got;
    };
    struct row {
        const char *what;
        int32_t layout, docked;
    };
    const row rows[] = {
        {"left bottom, docked map", 2, 1},
        {"left top, docked map", 1, 1},
        {"embedded, floating map", 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        c->set_current_layout(r.layout);
        set_docked(r.docked);
        int32_t lw = 0, lh = 0;
        xirr_layout_least_size(frame->layout_input(), &lw, &lh);
        const wxSize least = frame->GetMinClientSize();
        EXPECT_GE(least.x, lw);
        EXPECT_EQ(least.y, lh);
        const wxSize got = client_after_asking(200, 100);
        EXPECT_GE(got.x, lw);
        EXPECT_GE(got.y, lh);
        client_after_asking(984, 728);
    }
}
