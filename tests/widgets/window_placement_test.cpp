// window_placement_test.cpp - a floating window kept inside the screen's work area: the floating map that
// opened below a 1000-pixel screen, saved positions from a larger screen or off to the left and top, a
// work area that does not start at 0 (a panel on the left or top), windows larger than the area with and
// without shrinking, and positions far outside int32's comfortable range.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "window_placement.h"

namespace {

xirr_place_rect rect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    xirr_place_rect r;
    r.x = x;
    r.y = y;
    r.w = w;
    r.h = h;
    return r;
}

std::string text(const xirr_place_rect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

}  // namespace

TEST(WindowPlacement, EveryWindowEndsFullyInsideTheWorkArea)
{
    const xirr_place_rect screen = rect(0, 0, 1600, 1000);
    // A desktop with a 30-pixel panel along the top and a 48-pixel dock on the left.
    const xirr_place_rect panelled = rect(48, 30, 1552, 970);
    struct row {
        const char *name;
        xirr_place_rect want, area;
        int fit;
        const char *expected;
    };
    const row rows[] = {
        {"already inside stays where it is", rect(100, 200, 203, 224), screen, XIRR_PLACE_KEEP_SIZE, "100,200 203x224"},
        {"the floating map below the bottom edge moves up", rect(799, 873, 203, 224), screen, XIRR_PLACE_KEEP_SIZE,
         "799,776 203x224"},
        {"touching the bottom right corner exactly stays", rect(1397, 776, 203, 224), screen, XIRR_PLACE_KEEP_SIZE,
         "1397,776 203x224"},
        {"one pixel past the right edge moves one pixel", rect(1398, 10, 203, 224), screen, XIRR_PLACE_KEEP_SIZE,
         "1397,10 203x224"},
        {"a saved position off to the left and top", rect(-500, -40, 300, 200), screen, XIRR_PLACE_KEEP_SIZE,
         "0,0 300x200"},
        {"a saved position from a larger screen", rect(2500, 1300, 300, 200), screen, XIRR_PLACE_KEEP_SIZE,
         "1300,800 300x200"},
        {"under a top panel and a left dock", rect(0, 0, 300, 200), panelled, XIRR_PLACE_KEEP_SIZE, "48,30 300x200"},
        {"a work area that starts away from 0, bottom right", rect(1500, 950, 300, 200), panelled,
         XIRR_PLACE_KEEP_SIZE, "1300,800 300x200"},
        {"taller than the area, kept: top edge on screen", rect(10, 400, 300, 1400), screen, XIRR_PLACE_KEEP_SIZE,
         "10,0 300x1400"},
        {"wider than the area, kept: left edge on screen", rect(900, 10, 2000, 100), panelled, XIRR_PLACE_KEEP_SIZE,
         "48,30 2000x100"},
        {"larger than the area, shrunk to it", rect(300, 300, 2000, 1400), panelled, XIRR_PLACE_MAY_SHRINK,
         "48,30 1552x970"},
        {"shrinking leaves a window that fits alone", rect(1500, 900, 300, 200), screen, XIRR_PLACE_MAY_SHRINK,
         "1300,800 300x200"},
        {"a size below 1 counts as 1", rect(1700, -3, 0, -5), screen, XIRR_PLACE_KEEP_SIZE, "1599,0 1x1"},
        {"extreme positions do not overflow", rect(INT32_MAX, INT32_MIN, INT32_MAX, 50), screen,
         XIRR_PLACE_MAY_SHRINK, "0,0 1600x50"},
        {"extreme positions, size kept", rect(INT32_MIN, INT32_MAX, 200, 100), screen, XIRR_PLACE_KEEP_SIZE,
         "0,900 200x100"},
        {"no work area known: nothing changes", rect(799, 873, 203, 224), rect(0, 0, 0, 0), XIRR_PLACE_KEEP_SIZE,
         "799,873 203x224"},
    };
    for (const row &r : rows) {
        xirr_place_rect got = xirr_place_inside_area(r.want, r.area, r.fit);
        EXPECT_EQ(text(got), r.expected) << r.name;
        if (r.area.w < 1) continue;
        // Whatever the case, a window no larger than the area lies fully inside it.
        if (got.w <= r.area.w) {
            EXPECT_GE(got.x, r.area.x) << r.name;
            EXPECT_LE((int64_t)got.x + got.w, (int64_t)r.area.x + r.area.w) << r.name;
        }
        if (got.h <= r.area.h) {
            EXPECT_GE(got.y, r.area.y) << r.name;
            EXPECT_LE((int64_t)got.y + got.h, (int64_t)r.area.y + r.area.h) << r.name;
        }
    }
}
