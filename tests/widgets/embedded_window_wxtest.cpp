// embedded_window_wxtest.cpp - the self-drawing window base under a real toolkit: bitmap sizes and
// resized arguments, the animation list (also when widgets are destroyed during a tick), the 160-tick
// flash, painting, the frame and edge helpers, and the frame base's names and icons.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/region.h>

#include <functional>
#include <string>
#include <vector>

#include "animation.h"
#include "embedded_window.h"
#include "frame_base.h"
#include "test_env.h"
#include "wx_env.h"

namespace {

// A widget that records what the base asks of it and ticks as told.
struct probe_window : xirr_embedded_window {
    std::vector<int> resizes;
    int repaints = 0;
    int ticks = 0;
    int keep = 1;
    std::function<void(probe_window *)> on_tick;
    explicit probe_window(const wxSize &size = wxDefaultSize, wxWindow *parent = nullptr)
        : xirr_embedded_window(parent ? parent : qtest::parent_frame(), wxID_ANY, "probe", wxDefaultPosition, size)
    {
    }
    void resized(int changed) override { resizes.push_back(changed); }
    void repaint_internal(xirr_bitmap *b) override
    {
        repaints++;
        static const xirr_rgb green = {0, 200, 0};
        b->Clear(&green);
    }
    int animation_callback(int ms) override
    {
        ticks++;
        if (on_tick) on_tick(this);
        return keep;
    }
};

// A widget that keeps the base's tick.
struct plain_window : xirr_embedded_window {
    plain_window() : xirr_embedded_window(qtest::parent_frame(), wxID_ANY, "plain") {}
    void resized(int) override {}
    void repaint_internal(xirr_bitmap *) override {}
};

// A widget that destroys itself from inside its tick and touches nothing of itself afterwards.
struct self_destroying_window : probe_window {
    int animation_callback(int) override
    {
        Destroy();
        return 1;
    }
};

// A widget that blinks with the standard flash.
struct flashing_window : probe_window {
    int animation_callback(int ms) override
    {
        ticks++;
        return flash_tick(ms);
    }
};

int list_length()
{
    int n = 0;
    for (xirr_embedded_window *w = xirr_animation_list; w; w = w->next_animating) n++;
    return n;
}

std::vector<std::string> mask(xirr_bitmap *b, const xirr_rgb &c)
{
    xirr_bitmap_pixels px(*b);
    std::vector<std::string> rows;
    for (int y = 0; y < px.view.height; y++) {
        std::string row;
        for (int x = 0; x < px.view.width; x++) {
            const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
            row += (p[px.view.red_offset] == c.red && p[px.view.green_offset] == c.green && p[px.view.blue_offset] == c.blue)
                       ? '#'
                       : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(EmbeddedWindow, DefaultSizeGivesOnePixelBitmapAndPaintBackgroundStyle)
{
    probe_window w;
    EXPECT_EQ(w.bitmap->GetWidth(), 1);
    EXPECT_EQ(w.bitmap->GetHeight(), 1);
    EXPECT_EQ(w.GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ(w.next_animating, nullptr);
    EXPECT_EQ(w.flash_remaining, 0);
    EXPECT_EQ(w.flash_shown, 0);
    EXPECT_EQ(w.flash_elapsed_ms, 0);
    EXPECT_EQ(w.flash_period_ms, 200);
    EXPECT_FALSE(xirr_animation_contains(&w));
    probe_window sized(wxSize(30, 12));
    EXPECT_EQ(sized.bitmap->GetWidth(), 30);
    EXPECT_EQ(sized.bitmap->GetHeight(), 12);
}

TEST(EmbeddedWindow, SizesAndResizedArguments)
{
    probe_window w(wxSize(50, 20));
    w.set_position_and_size(3, 4, 50, 20);
    ASSERT_EQ(w.GetSize(), wxSize(50, 20));
    w.resizes.clear();
    w.set_size(0, -5);
    EXPECT_EQ(w.GetSize(), wxSize(1, 1));
    EXPECT_EQ(w.bitmap->GetWidth(), 1);
    EXPECT_EQ(w.bitmap->GetHeight(), 1);
    w.set_size(0, -5);
    EXPECT_EQ(w.resizes, (std::vector<int>{1, 0}));
    // Moving without a size change keeps the very same bitmap.
    w.set_position_and_size(10, 10, 40, 30);
    xirr_bitmap *kept = w.bitmap;
    w.resizes.clear();
    w.set_position_and_size(20, 5, 40, 30);
    EXPECT_EQ(w.bitmap, kept);
    EXPECT_EQ(w.GetPosition(), wxPoint(20, 5));
    w.force_relayout();
    EXPECT_EQ(w.resizes, (std::vector<int>{0, 1}));
    w.set_position_and_size(20, 5, 41, 30);
    EXPECT_EQ(w.bitmap->GetWidth(), 41);
    EXPECT_EQ(w.resizes.back(), 1);
}

TEST(EmbeddedWindow, AnimationListMembership)
{
    probe_window a, b;
    a.start_animation();
    a.start_animation();
    EXPECT_EQ(list_length(), 1);
    b.start_animation();
    EXPECT_EQ(xirr_animation_list, &b);  // new entries go to the front
    a.keep = 0;
    run_widget_animations(20);
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(b.ticks, 1);
    EXPECT_FALSE(xirr_animation_contains(&a));
    EXPECT_EQ(a.next_animating, nullptr);
    EXPECT_TRUE(xirr_animation_contains(&b));
    run_widget_animations(20);
    EXPECT_EQ(a.ticks, 1);
    EXPECT_EQ(b.ticks, 2);
    b.stop_animation();
    EXPECT_EQ(xirr_animation_list, nullptr);
}

TEST(EmbeddedWindow, BaseTickLogsAndLeavesTheList)
{
    qtest::set_log_level(1);
    qtest::clear_log();
    plain_window p;
    p.start_animation();
    run_widget_animations(20);
    EXPECT_EQ(qtest::log_text(),
              "Error in xirr_embedded_window::animation_callback(), this handler should never be called.\n");
    EXPECT_FALSE(xirr_animation_contains(&p));
}

TEST(EmbeddedWindow, DestroyedWidgetsAreNeverTickedAgain)
{
    // In the list, destroyed between ticks.
    probe_window *gone = new probe_window();
    probe_window stays;
    gone->start_animation();
    stays.start_animation();
    gone->Destroy();
    run_widget_animations(20);
    EXPECT_EQ(stays.ticks, 1);
    EXPECT_EQ(list_length(), 1);
    // During a walk: the front widget destroys the one after it, and another destroys itself.
    probe_window *victim = new probe_window();
    probe_window *suicidal = new self_destroying_window();
    int victim_ticks = 0;
    victim->on_tick = [&](probe_window *) { victim_ticks++; };
    probe_window killer;
    suicidal->start_animation();
    victim->start_animation();
    killer.start_animation();  // list: killer, victim, suicidal, stays
    killer.on_tick = [&](probe_window *) { victim->Destroy(); };
    run_widget_animations(20);
    EXPECT_EQ(victim_ticks, 0);
    EXPECT_EQ(stays.ticks, 2);
    EXPECT_EQ(list_length(), 2);  // killer and stays
    killer.on_tick = nullptr;
    run_widget_animations(20);
    EXPECT_EQ(stays.ticks, 3);
    killer.stop_animation();
    stays.stop_animation();
}

TEST(EmbeddedWindow, FlashLastsSixteenStepsOf200ms)
{
    flashing_window w;
    w.flash_start();
    EXPECT_EQ(w.flash_remaining, 16);
    EXPECT_EQ(w.flash_shown, 16);
    EXPECT_TRUE(xirr_animation_contains(&w));
    int ticks = 0;
    while (xirr_animation_contains(&w) && ticks < 1000) {
        run_widget_animations(20);
        ticks++;
        ASSERT_EQ(w.flash_remaining, 16 - ticks / 10) << "tick " << ticks;  // one step every 10th tick
        ASSERT_EQ(w.flash_shown, w.flash_remaining);
    }
    EXPECT_EQ(ticks, 160);
    EXPECT_EQ(w.flash_remaining, 0);
    // A flash started while one runs restarts at 16; a coarse tick makes one step at most.
    w.flash_start();
    run_widget_animations(20);
    w.flash_start();
    EXPECT_EQ(w.flash_remaining, 16);
    EXPECT_EQ(w.flash_elapsed_ms, 0);
    EXPECT_EQ(list_length(), 1);
    run_widget_animations(1000);
    EXPECT_EQ(w.flash_remaining, 15);
    EXPECT_EQ(w.flash_elapsed_ms, 0);  // the period is not above the tick: the remainder is dropped
    run_widget_animations(150);
    EXPECT_EQ(w.flash_remaining, 15);
    run_widget_animations(150);
    EXPECT_EQ(w.flash_remaining, 14);
    EXPECT_EQ(w.flash_elapsed_ms, 100);  // a tick shorter than the period keeps the remainder
    w.stop_animation();
}

TEST(EmbeddedWindow, PaintDrawsTheBitmapOnlyWhenShown)
{
    wxFrame *frame = qtest::parent_frame();
    probe_window w(wxSize(20, 10));
    w.set_position_and_size(0, 0, 20, 10);
    frame->Show();
    for (int i = 0; i < 50 && w.repaints == 0; i++) {
        w.refresh();
        w.Update();
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    EXPECT_GT(w.repaints, 0);
    w.Hide();
    const int before = w.repaints;
    for (int i = 0; i < 5; i++) {
        w.refresh();
        w.Update();
        wxTheApp->Yield(true);
    }
    EXPECT_EQ(w.repaints, before);
    frame->Hide();
}

TEST(EmbeddedWindow, AParentRepaintsOnlyWhatItsShownChildrenLeaveFree)
{
    wxFrame *frame = qtest::parent_frame();
    probe_window outer(wxSize(60, 40));
    outer.set_position_and_size(0, 0, 60, 40);
    probe_window *inner = new probe_window(wxSize(40, 20), &outer);  // a child window: destroyed with outer
    inner->set_position_and_size(10, 10, 40, 20);
    frame->Show();
    // Paints until both have painted, then until no paint has come for 100 ms (bounded).
    auto settle = [&](const std::function<bool()> &done) {
        for (int i = 0; i < 100 && !done(); i++) {
            frame->Update();
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        for (int quiet = 0, i = 0; quiet < 10 && i < 200; i++) {
            const int before = outer.repaints + inner->repaints;
            wxTheApp->Yield(true);
            wxMilliSleep(10);
            quiet = outer.repaints + inner->repaints == before ? quiet + 1 : 0;
        }
    };
    outer.refresh();
    inner->refresh();
    settle([&] { return outer.repaints > 0 && inner->repaints > 0; });
    ASSERT_GT(outer.repaints, 0);
    ASSERT_GT(inner->repaints, 0);

    // The tests share one X server, and another test's window that goes away or moves uncovers these,
    // which are then painted whatever asked: so each refresh below is tried up to five times, and one
    // try without the other window painted is enough. A refresh that reaches the other window fails
    // every try.
    const int tries = 5;

    // The parent's refresh asks only for its own area: the child is not painted again.
    int child_paints = -1;
    for (int i = 0; i < tries && child_paints != 0; i++) {
        outer.repaints = inner->repaints = 0;
        outer.refresh();
        settle([&] { return outer.repaints > 0; });
        EXPECT_GT(outer.repaints, 0);
        child_paints = inner->repaints;
    }
    EXPECT_EQ(child_paints, 0);

    // The child's refresh reaches the parent's paint handler too, but with nothing of its own to show.
    int parent_paints = -1;
    for (int i = 0; i < tries && parent_paints != 0; i++) {
        outer.repaints = inner->repaints = 0;
        inner->refresh();
        settle([&] { return inner->repaints > 0; });
        EXPECT_GT(inner->repaints, 0);
        parent_paints = outer.repaints;
    }
    EXPECT_EQ(parent_paints, 0);

    wxRegion area;
    EXPECT_EQ(xirr_window_own_area(&outer, &area), 1);
    EXPECT_EQ(area.Contains(5, 5), wxInRegion);
    EXPECT_EQ(area.Contains(20, 15), wxOutRegion);
    EXPECT_EQ(area.Contains(55, 35), wxInRegion);
    inner->Hide();  // a hidden child covers nothing
    EXPECT_EQ(xirr_window_own_area(&outer, &area), 0);
    EXPECT_EQ(area.Contains(20, 15), wxInRegion);
    frame->Hide();
}

TEST(EmbeddedWindow, WidgetFrameAndEdges)
{
    const xirr_rgb black = {0, 0, 0}, white = {255, 255, 255}, grey = {128, 128, 128}, red = {255, 0, 0};
    xirr_bitmap b(6, 5);
    b.Clear(&red);
    draw_widget_edges(&b, 6, 5, 15, nullptr);
    EXPECT_EQ(mask(&b, white), (std::vector<std::string>{"######", "#...##", "#...##", "#...##", "######"}));
    EXPECT_EQ(mask(&b, grey), (std::vector<std::string>{"......", ".#....", ".#....", ".#....", "......"}));
    // With a colour, the inner left line takes it too; flags pick edges.
    const xirr_rgb blue = {0, 0, 255};
    b.Clear(&red);
    draw_widget_edges(&b, 6, 5, XIRR_EDGE_LEFT | XIRR_EDGE_BOTTOM, &blue);
    EXPECT_EQ(mask(&b, blue), (std::vector<std::string>{"##....", "##....", "##....", "##....", "######"}));
    b.Clear(&red);
    draw_widget_edges(&b, 6, 5, XIRR_EDGE_TOP | XIRR_EDGE_RIGHT, nullptr);
    EXPECT_EQ(mask(&b, white), (std::vector<std::string>{"######", "....##", "....##", "....##", "....##"}));
    b.Clear(&red);
    draw_widget_frame(&b, &white, 6, 5);
    EXPECT_EQ(mask(&b, white), (std::vector<std::string>{".####.", "#....#", "#....#", "#....#", ".####."}));
    EXPECT_EQ(mask(&b, black), (std::vector<std::string>{"#....#", "......", "......", "......", "#....#"}));
}

TEST(FrameBase, NamesAndTheSharedIcon)
{
    EXPECT_EQ(xirr_get_frame_icon_bundle(), nullptr);
    const char *titles[] = {"Morvane", "", "Map of the Vale", "x"};
    for (const char *t : titles) {
        xirr_frame *f = new xirr_frame(nullptr, wxID_ANY, t);
        EXPECT_EQ(f->GetName(), wxString("xirr frame ") + t);
        EXPECT_EQ(f->GetTitle(), wxString(t));
        EXPECT_TRUE(f->GetIcons().IsEmpty()) << t;
        f->Destroy();
    }
    xirr_frame *before = new xirr_frame(nullptr, wxID_ANY, "before");
    wxImage img(16, 16);
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    xirr_set_frame_icon(icon);
    ASSERT_NE(xirr_get_frame_icon_bundle(), nullptr);
    EXPECT_EQ(xirr_get_frame_icon_bundle()->GetIconCount(), 1u);
    xirr_frame *after = new xirr_frame(nullptr, wxID_ANY, "after");
    EXPECT_FALSE(after->GetIcons().IsEmpty());
    EXPECT_TRUE(before->GetIcons().IsEmpty());
    before->Destroy();
    after->Destroy();
}
