// status_panels_wxtest.cpp - the status panels as toolkit windows: reset and records on the status bar,
// the padlock's unlock click and the tooltips, the edge blink, the group display's height (keeping its
// bottom edge under "Left Bottom"), visibility and 8-bit names, and the status display's figures drawn
// through its own bitmap.
#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

#include <string>

#include "animation.h"
#include "font.h"
#include "group_display.h"
#include "panel_services_fake.h"
#include "status_bar.h"
#include "status_display.h"
#include "test_env.h"
#include "wx_env.h"

namespace {

// Each test builds its panels on a new fake services object and new global fonts. SetUp turns on
// the sky bar and the group display and picks layout 2, the "Left Bottom" case the group test
// starts from; TearDown frees the fonts.
class status_panels : public testing::Test {
protected:
    qtest::fake_panel_services services;
    void SetUp() override
    {
        // Fonts are made at size 10 before any panel exists, and the ASSERT ends the test at once
        // if creation does not return 1.
        ASSERT_EQ(xirr_create_global_fonts(10), 1);
        services.settings["sky_bar"] = 1;
        services.settings["group_status_display"] = 1;
        services.settings["current_layout"] = 2;
    }
    void TearDown() override { xirr_destroy_global_fonts(); }

    // Sends the event straight to the window's handler, so the panel's own mouse code runs without
    // a real pointer. Only a left-down event is marked as having the left button pressed.
    static void mouse(wxWindow *w, wxEventType type, int x, int y)
    {
        wxMouseEvent e(type);
        e.SetEventObject(w);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = type == wxEVT_LEFT_DOWN;
        w->GetEventHandler()->ProcessEvent(e);
    }
    // Returns the tooltip as UTF-8 bytes so expectations compare as plain strings; an unset
    // tooltip reads as "".
    static std::string tooltip(wxWindow *w) { return std::string(w->GetToolTipText().utf8_str()); }
    // Reads one pixel from the bitmap's 4-byte-per-pixel view, using the view's channel offsets
    // rather than a fixed order. The row offset is widened to 64 bits before it is multiplied by
    // the stride.
    static xirr_rgb pixel(xirr_bitmap *b, int x, int y)
    {
        xirr_bitmap_pixels px(*b);
        const uint8_t *p = px.view.data + (int64_t)y * px.view.stride + (int64_t)x * 4;
        return {p[px.view.red_offset], p[px.view.green_offset], p[px.view.blue_offset]};
    }
};

TEST_F(status_panels, status_bar_records_reset_and_sky_setting)
{
    // A new bar starts hidden, while its sky bar child is already shown with the sky_bar setting
    // at 1.
    xirr_status_bar *bar = new xirr_status_bar(qtest::parent_frame(), wxID_ANY, "main status bar", &services);
    EXPECT_FALSE(bar->IsShown());
    EXPECT_TRUE(bar->sky_bar->IsShown());
    // In an 800 by 21 bar the sky bar starts at x 100, with one pixel above and below (21 - 2 =
    // 19), and reaches layout.sky_right.
    bar->set_geometry(0, 0, 800, 21);
    EXPECT_EQ(bar->sky_bar->GetPosition(), wxPoint(100, 1));
    EXPECT_EQ(bar->sky_bar->GetSize().y, 19);
    EXPECT_EQ(bar->sky_bar->GetSize().x, bar->layout.sky_right - 100);

    // Flags 0, 1, 1 are in_open, visible and overcast, then come terrain 12, minute 540 and the
    // rest as time text; the tooltip follows the overcast flag.
    bar->update_sky_display("011 12 540 9:00 am");
    EXPECT_STREQ(bar->time_text.text, "9:00 am");
    EXPECT_EQ(bar->time_colour.red, 192u);
    EXPECT_EQ(bar->sky_bar->state.minute, 540);
    EXPECT_EQ(tooltip(bar->sky_bar), "You can see the overcast sky from here.");
    // A bad minute refuses the whole record, so even the leading in_open flag 1 is not taken.
    bar->update_sky_display("111 12 x540 noon");  // refused: nothing changes
    EXPECT_STREQ(bar->time_text.text, "9:00 am");
    EXPECT_EQ(bar->sky_bar->state.in_open, 0);
    // The bar stores -60 as 1440 - 60 = 1380.
    bar->update_sky_display("111 1 -60 late");  // minutes before midnight count back
    EXPECT_EQ(bar->sky_bar->state.minute, 1380);

    // Icons 0 and 2 and one ping sample are set so the reset below has something to clear.
    bar->update_icons("101");
    bar->add_ping_sample(100);
    EXPECT_EQ(bar->ping.average, 100);
    // reset reads the sky_bar setting again, so with it at 0 the sky bar is hidden. Showing the
    // bar first shows that reset also hides the bar itself.
    services.settings["sky_bar"] = 0;
    bar->Show();
    bar->reset();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_FALSE(bar->sky_bar->IsShown());
    EXPECT_STREQ(bar->time_text.text, "");
    EXPECT_EQ(bar->time_colour.red, 191u);
    EXPECT_EQ(bar->ping.count, 0);
    EXPECT_EQ(bar->icons[0] + bar->icons[2], 0);
    // set_sky_bar_visible shows the sky bar even though the setting is still 0.
    bar->set_sky_bar_visible(1);
    EXPECT_TRUE(bar->sky_bar->IsShown());
    bar->Destroy();
}

TEST_F(status_panels, padlock_click_unlocks_only_while_locked)
{
    xirr_status_bar *bar = new xirr_status_bar(qtest::parent_frame(), wxID_ANY, "main status bar", &services);
    bar->set_geometry(0, 0, 800, 21);
    // Three pixels past layout.lock_x falls inside the padlock.
    const int lock_x = bar->layout.lock_x + 3;

    // The bar learns the lock state from services.scroll_unlocked; services.unlocks counts the
    // unlock requests it makes.
    services.scroll_unlocked = 1;  // unlocked: the click does nothing and there is no tooltip
    mouse(bar, wxEVT_LEFT_DOWN, lock_x, 5);
    EXPECT_EQ(services.unlocks, 0);
    mouse(bar, wxEVT_MOTION, lock_x, 5);
    EXPECT_EQ(tooltip(bar), "");

    services.scroll_unlocked = 0;
    mouse(bar, wxEVT_MOTION, lock_x, 5);
    EXPECT_EQ(tooltip(bar), "Scrolling is locked (click to unlock).");
    mouse(bar, wxEVT_LEFT_DOWN, lock_x, 5);
    EXPECT_EQ(services.unlocks, 1);

    bar->update_icons("01");
    // With "01" only the second icon slot is on. x 22 falls on that slot and x 4 on the first.
    mouse(bar, wxEVT_MOTION, 22, 5);
    EXPECT_EQ(tooltip(bar), "You are asleep.");
    mouse(bar, wxEVT_MOTION, 4, 5);  // icon 1 is off
    EXPECT_EQ(tooltip(bar), "");
    // Just past layout.ping_x the ping tooltip shows, whatever the icon flags are.
    mouse(bar, wxEVT_MOTION, bar->layout.ping_x + 1, 5);
    EXPECT_EQ(tooltip(bar), "This is the round trip server ping time.\nValues above 500 ms indicate network lag.");
    bar->Destroy();
}

TEST_F(status_panels, flash_blinks_sixteen_half_periods_then_stops)
{
    // flash sets 16 half periods to run and adds the display to the animation list.
    xirr_status_display *d = new xirr_status_display(qtest::parent_frame(), wxID_ANY, "main status display", &services);
    d->flash();
    EXPECT_TRUE(xirr_animation_contains(d));
    EXPECT_EQ(d->flash_remaining, 16);
    // Each run_widget_animations(200) call here uses up one half period. After 15 calls one is
    // left and the display is still listed; the sixteenth call ends the blink and removes it.
    for (int i = 0; i < 15; i++) run_widget_animations(200);
    EXPECT_EQ(d->flash_remaining, 1);
    EXPECT_TRUE(xirr_animation_contains(d));
    run_widget_animations(200);
    EXPECT_EQ(d->flash_remaining, 0);
    EXPECT_FALSE(xirr_animation_contains(d));
    d->Destroy();
}

TEST_F(status_panels, status_display_figures_and_drawing)
{
    xirr_status_display *d = new xirr_status_display(qtest::parent_frame(), wxID_ANY, "main status display", &services);
    EXPECT_FALSE(d->IsShown());
    d->set_geometry(0, 0, 600, 42);
    // With all three bars on, the display uses two bar rows; the third flag is the enemy bar.
    d->set_bar_flags(1, 1, 1);
    const int32_t hp[6] = {150, 300, 80, 120, 90, 100};
    // set_health returns 1 when any figure changes and 0 for an identical record.
    EXPECT_EQ(d->set_health(hp, 6), 1);
    EXPECT_EQ(d->set_health(hp, 6), 0);
    const int32_t three[3] = {150, 300, 81};
    // Only the third value changes (80 to 81); mana_max, the fourth value, keeps 120.
    EXPECT_EQ(d->set_health(three, 3), 1);  // a short record changes only what it has
    EXPECT_EQ(d->figures.mana_max, 120);
    // The eight values are sorted in descending order before they are stored, giving 900, 500, 5
    // and then zeros.
    const int32_t xp[8] = {5, 900, 0, 500, 0, 0, 0, 0};
    EXPECT_EQ(d->set_xp_values(xp), 1);
    EXPECT_EQ(d->figures.xp[0], 900);
    EXPECT_EQ(d->figures.xp[2], 5);
    EXPECT_EQ(d->set_xp_values(xp), 0);
    EXPECT_EQ(d->set_enemy(40, "a rat"), 1);
    // A null name with the same percent changes nothing, so the call returns 0 and the old name
    // stays.
    EXPECT_EQ(d->set_enemy(40, nullptr), 0);
    EXPECT_STREQ(d->figures.enemy_name.text, "a rat");

    // Painting into the display's own bitmap lets pixel() read the result back without a screen.
    d->repaint_internal(d->bitmap);
    const xirr_status_layout &l = d->layout;
    // One pixel inside each row's left edge samples the bar fill: row 1 is red 128 green 0, and
    // row 2 is red 128 green 64.
    xirr_rgb c = pixel(d->bitmap, l.x1 + 1, l.row1_bar_y + 1);
    EXPECT_EQ(c.red, 128u);
    EXPECT_EQ(c.green, 0u);
    c = pixel(d->bitmap, l.x1 + 1, l.row2_bar_y + 1);  // the enemy bar, above the health bar
    EXPECT_EQ(c.red, 128u);
    EXPECT_EQ(c.green, 64u);

    d->set_bar_flags(1, 1, 0);  // without the enemy bar: one row, re-laid out at once
    // With one row the bar sits at 42 / 4 = 10.
    EXPECT_EQ(d->layout.row1_bar_y, 42 / 4);

    d->Show();
    d->reset();
    EXPECT_FALSE(d->IsShown());
    EXPECT_EQ(d->figures.health, -1);
    EXPECT_EQ(d->figures.health_max, 1);
    EXPECT_EQ(d->figures.enemy_percent, -1);
    EXPECT_STREQ(d->figures.enemy_name.text, "(no enemy)");
    EXPECT_EQ(d->figures.xp[0], 0);
    EXPECT_EQ(d->figures.health_shown, 1);  // the flags stay
    d->Destroy();
}

TEST_F(status_panels, group_display_height_visibility_and_names)
{
    xirr_group_display *g = new xirr_group_display(qtest::parent_frame(), wxID_ANY, "main group display", &services);
    EXPECT_FALSE(g->IsShown());
    // Expected sizes below are written in the display's own large and small row heights, so they
    // hold for any font size.
    const int32_t large = g->large_height, small = g->small_height;
    ASSERT_GT(large, 10);

    // "Left Bottom": the panel grows upwards, keeping its bottom edge.
    g->set_geometry(2, 500, 160, 50);
    // One member returns 1 and shows the panel at 2 + large. The top moves so that 500 + 50 = 550
    // stays the bottom edge.
    EXPECT_EQ(g->update("10 20 30 40 50 60 Kestrel"), 1);
    EXPECT_TRUE(g->IsShown());
    EXPECT_EQ(g->GetSize().y, 2 + large);
    EXPECT_EQ(g->GetPosition().y + g->GetSize().y, 550);
    // Two plain members and the separated -Fido- need 3 + 2 * large + small + 7, and the bottom
    // edge is again 550.
    EXPECT_EQ(g->update("10 20 30 40 50 60 Kestrel\n1 2 3 4 5 6 Brannoc\n1 1 0 0 1 1 -Fido-"), 1);
    EXPECT_EQ(g->member_count(), 3);
    EXPECT_EQ(g->GetSize().y, 3 + 2 * large + small + 7);
    EXPECT_EQ(g->GetPosition().y + g->GetSize().y, 550);
    // The same modes need the same height, so update returns 0 even though every name changed; the
    // width of 160 is never altered.
    EXPECT_EQ(g->update("9 9 9 9 9 9 Ann\n9 9 9 9 9 9 Bob\n9 9 9 9 9 9 -Cat"), 0);  // same height
    EXPECT_EQ(g->GetSize().x, 160);

    // "Left Top": the top edge stays.
    services.settings["current_layout"] = 1;
    // Layout 1 keeps the top edge while the panel shrinks back to one member.
    const int top = g->GetPosition().y;
    EXPECT_EQ(g->update("10 20 30 40 50 60 Kestrel"), 1);
    EXPECT_EQ(g->GetPosition().y, top);

    // Off by setting: parsed but hidden. A bad first line empties and hides it.
    services.settings["group_status_display"] = 0;
    // With the setting at 0 the payload is still parsed but the panel stays hidden. The value 2
    // shows it again, so 1 is not the only value that shows it.
    g->update("10 20 30 40 50 60 Kestrel");
    EXPECT_FALSE(g->IsShown());
    services.settings["group_status_display"] = 2;
    g->update("10 20 30 40 50 60 Kestrel");
    EXPECT_TRUE(g->IsShown());
    // A bad first word returns 0, hides the panel and empties its member list.
    EXPECT_EQ(g->update("x 20 30 40 50 60 Kestrel"), 0);
    EXPECT_FALSE(g->IsShown());
    EXPECT_EQ(g->member_count(), 0);

    // Tooltips name the member under the pointer; 8-bit names are ISO-8859-1.
    g->update("10 20 30 40 50 60 Ren\xe9" "e\n1 2 3 4 5 6 Bob");
    // y 3 falls in the first member's row and large + 4 in the second. 3 * large lies below both
    // rows, where no tooltip shows.
    mouse(g, wxEVT_MOTION, 20, 3);
    EXPECT_EQ(tooltip(g), "Status for group member 'Ren\xc3\xa9" "e'.");
    mouse(g, wxEVT_MOTION, 20, large + 4);
    EXPECT_EQ(tooltip(g), "Status for group member 'Bob'.");
    mouse(g, wxEVT_MOTION, 20, 3 * large);
    EXPECT_EQ(tooltip(g), "");

    // reset hides the panel and frees its list. The update after it builds a new list that only
    // Destroy releases.
    g->reset();
    EXPECT_FALSE(g->IsShown());
    EXPECT_EQ(g->member_count(), 0);
    g->update("10 20 30 40 50 60 Kestrel\n1 2 3 4 5 6 Bob");
    g->Destroy();  // the list goes with the panel (LeakSanitizer would see it otherwise)
}

}  // namespace
