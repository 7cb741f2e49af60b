// channel_layout_test.cpp - the channel window's tab geometry, without a display.
#include <gtest/gtest.h>

#include "channel_window.h"

namespace {

// Each row checks the shared room: room is w - 18 (800 gives 782), a tab gets room / n - 2 capped
// at the full 139, and the paging button sits at x + room + 2.
TEST(ChannelLayout, TabsShareTheRoomLeftOfThePagingButtonUpToTheirFullWidth)
{
    // Label extent 126 x 13: a full tab is 139 wide and 17 high; displays start 18 below the window top.
    const struct {
        const char *what;
        int32_t x, y, w, h, n;
        // In the narrow row the room is held at 1, so the tab width is 1 - 2 = -1 and
        // display_height is 10 - 18 = -8; the expected values stay negative.
        int32_t tab_width, paging_x, display_height;
    } cases[] = {
        {"few channels get full tabs", 10, 0, 800, 200, 2, 139, 10 + 782 + 2, 182},
        {"no channels count as one", 0, 0, 800, 200, 0, 139, 784, 182},
        {"thirty channels shrink to room / 30 - 2", 0, 0, 800, 200, 30, 782 / 30 - 2, 784, 182},
        {"a narrow window keeps a room of 1", 0, 0, 5, 10, 1, -1, 3, -8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        xirr_channel_layout l;
        xirr_channel_compute_layout(c.x, c.y, c.w, c.h, 126, 13, c.n, &l);
        EXPECT_EQ(l.tab_width, c.tab_width);
        EXPECT_EQ(l.tab_height, 17);
        // Consecutive tabs sit two pixels apart.
        EXPECT_EQ(l.tab_step, c.tab_width + 2);
        EXPECT_EQ(l.tab_x0, c.x + 1);
        EXPECT_EQ(l.tab_y, c.y + 1);
        EXPECT_EQ(l.paging_x, c.paging_x);
        EXPECT_EQ(l.paging_y, 2);
        EXPECT_EQ(l.paging_side, 13);
        EXPECT_EQ(l.display_x, c.x);
        EXPECT_EQ(l.display_y, c.y + 18);
        EXPECT_EQ(l.display_width, c.w);
        EXPECT_EQ(l.display_height, c.display_height);
    }
}

TEST(ChannelLayout, PagingButtonStaysAtTwoWhateverTheWindowsY)
{
    xirr_channel_layout l;
    // With y at 300, the tabs move down to 301 while the paging button keeps its y of 2.
    xirr_channel_compute_layout(0, 300, 400, 100, 126, 13, 1, &l);
    EXPECT_EQ(l.paging_y, 2);
    EXPECT_EQ(l.tab_y, 301);
}

}  // namespace
