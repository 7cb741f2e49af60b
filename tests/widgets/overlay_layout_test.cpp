// overlay_layout_test.cpp - docked automap and group display positions over the main window's text.
#include <gtest/gtest.h>

#include "overlay_layout.h"

namespace {

// Builds the baseline input: an 800-wide text area, a docked 150 x 120 automap with cell size 11,
// play started, and a docked group with two members and status display 1 that needs 40 pixels of
// height. Each test changes only the fields it checks.
static xirr_overlay_input with_automap()
{
    xirr_overlay_input in;
    in.text_width = 800;
    in.has_automap = 1;
    in.automap_docked = 1;
    in.automap_width = 150;
    in.automap_height = 120;
    in.automap_cell_size = 11;
    in.in_play = 1;
    in.has_group = 1;
    in.group_docked = 1;
    in.group_status_display = 1;
    in.group_member_count = 2;
    in.group_required_height = 40;
    return in;
}

TEST(OverlayLayout, GroupSitsTenPixelsBelowAVisibleAutomap)
{
    // The automap lands at x 800 - 150 - 22 = 628 and y 22. The group takes the same x and the
    // automap's width of 150, starts 10 pixels under its bottom edge (22 + 120 + 10 = 152), and
    // keeps its own required height of 40.
    xirr_overlay_result r = xirr_compute_overlay_layout(with_automap());
    EXPECT_TRUE(r.automap_placed);
    EXPECT_TRUE(r.automap_shown);
    EXPECT_EQ(r.automap_x, 800 - 150 - 22);
    EXPECT_EQ(r.automap_y, 22);
    EXPECT_EQ(r.group_x, 800 - 150 - 22);
    EXPECT_EQ(r.group_y, 22 + 120 + 10);
    EXPECT_EQ(r.group_w, 150);
    EXPECT_EQ(r.group_h, 40);
    EXPECT_FALSE(r.group_hidden);
}

TEST(OverlayLayout, BeforeLoginTheDockedAutomapIsHiddenAndTheGroupTakesItsPlace)
{
    xirr_overlay_input in = with_automap();
    // With in_play 0 the docked automap is still given a position but is not shown, so the group
    // moves up to the automap's own y of 22 instead of 152.
    in.in_play = 0;
    xirr_overlay_result r = xirr_compute_overlay_layout(in);
    EXPECT_TRUE(r.automap_placed);
    EXPECT_FALSE(r.automap_shown);
    EXPECT_EQ(r.group_y, 22);

    // Back in play, automap_display 0 alone hides the automap in the same way and gives the same
    // group y.
    in.in_play = 1;
    in.automap_display = 0;
    r = xirr_compute_overlay_layout(in);
    EXPECT_FALSE(r.automap_shown);
    EXPECT_EQ(r.group_y, 22);
}

TEST(OverlayLayout, UndockedAutomapIsNotMovedButSetsTheGroupWidth)
{
    xirr_overlay_input in = with_automap();
    // An undocked automap is not positioned, but its width still sets the group's width and x
    // (628). With no docked automap above it, the group starts at y 22.
    in.automap_docked = 0;
    xirr_overlay_result r = xirr_compute_overlay_layout(in);
    EXPECT_FALSE(r.automap_placed);
    EXPECT_EQ(r.group_w, 150);
    EXPECT_EQ(r.group_x, 800 - 150 - 22);
    EXPECT_EQ(r.group_y, 22);
}

TEST(OverlayLayout, WithoutAutomapTheGroupIsAFifthWideTenPixelsIn)
{
    xirr_overlay_input in = with_automap();
    // Without an automap the group width is 800 / 5 = 160. It sits 10 pixels from the right edge
    // (x = 800 - 10 - 160 = 630) and 10 from the top.
    in.has_automap = 0;
    xirr_overlay_result r = xirr_compute_overlay_layout(in);
    EXPECT_EQ(r.group_w, 160);
    EXPECT_EQ(r.group_x, 800 - 10 - 160);
    EXPECT_EQ(r.group_y, 10);
}

TEST(OverlayLayout, GroupHiddenButStillMovedWhenOffOrEmpty)
{
    xirr_overlay_input in = with_automap();
    // Status display 0 hides the group but still positions it. Status display 2 with zero members
    // also hides it. Once the group is undocked it is no longer positioned at all.
    in.group_status_display = 0;
    xirr_overlay_result r = xirr_compute_overlay_layout(in);
    EXPECT_TRUE(r.group_hidden);
    EXPECT_TRUE(r.group_placed);
    in.group_status_display = 2;
    in.group_member_count = 0;
    r = xirr_compute_overlay_layout(in);
    EXPECT_TRUE(r.group_hidden);
    in.group_docked = 0;
    r = xirr_compute_overlay_layout(in);
    EXPECT_FALSE(r.group_placed);
}

}  // namespace
