// ansi_display_layout_test.cpp - where a scrollback display puts its scrollbar and text: ordinary sizes
// exactly, and for every small size a frame passes through while it is first laid out (0, 1, negative,
// narrower than the scrollbar) no size below 1 and no scrollbar shorter than its own minimum (the toolkit
// fails an assertion for each such layout).
#include <gtest/gtest.h>

#include <string>

#include "ansi_display.h"

namespace {

std::string text(const xirr_ansi_display_layout &l)
{
    return "bar " + std::to_string(l.scrollbar_x) + "," + std::to_string(l.scrollbar_y) + " " +
           std::to_string(l.scrollbar_w) + "x" + std::to_string(l.scrollbar_h) + ", text " + std::to_string(l.text_x) +
           "," + std::to_string(l.text_y) + " " + std::to_string(l.text_w) + "x" + std::to_string(l.text_h);
}

}  // namespace

TEST(AnsiDisplayLayout, OrdinarySizesPlaceTheScrollbarAtTheRightAndTheTextInsideTheFrame)
{
    struct row {
        const char *name;
        int32_t w, h;
        int framed, shown;
        const char *expected;
    };
    const row rows[] = {
        {"main window, framed, scrollbar shown", 700, 450, 1, 1, "bar 686,0 14x450, text 2,2 682x446"},
        {"popup, unframed", 300, 200, 0, 1, "bar 286,0 14x200, text 0,0 286x200"},
        {"scrollbar switched off: the text takes its place", 700, 450, 1, 0, "bar 686,0 14x450, text 2,2 696x446"},
        {"exactly the scrollbar's least height", 100, 40, 1, 1, "bar 86,0 14x40, text 2,2 82x36"},
        {"shorter than the scrollbar's least height: the bar keeps it", 100, 25, 1, 1, "bar 86,0 14x40, text 2,2 82x21"},
        {"the first layout's 1 x 1", 1, 1, 1, 1, "bar -13,0 14x40, text 2,2 1x1"},
    };
    for (const row &r : rows)
        EXPECT_EQ(text(xirr_layout_ansi_display(r.w, r.h, r.framed, r.shown, 14, 40)), r.expected) << r.name;
}

TEST(AnsiDisplayLayout, NoSmallSizeGivesAChildLessThanItsMinimum)
{
    const int32_t sizes[] = {-20, -1, 0, 1, 2, 3, 4, 5, 13, 14, 15, 18, 39, 40, 41};
    for (int32_t w : sizes)
        for (int32_t h : sizes)
            for (int framed : {0, 1})
                for (int shown : {0, 1})
                    for (int32_t bar_w : {0, 1, 14})
                        for (int32_t bar_min : {0, 1, 40}) {
                            xirr_ansi_display_layout l = xirr_layout_ansi_display(w, h, framed, shown, bar_w, bar_min);
                            std::string at = std::to_string(w) + "x" + std::to_string(h) + " framed " +
                                             std::to_string(framed) + " shown " + std::to_string(shown) + " bar " +
                                             std::to_string(bar_w) + "/" + std::to_string(bar_min) + ": " + text(l);
                            ASSERT_GE(l.scrollbar_w, 1) << at;
                            ASSERT_GE(l.scrollbar_h, 1) << at;
                            ASSERT_GE(l.scrollbar_h, bar_min) << at;
                            ASSERT_GE(l.scrollbar_h, h) << at;
                            ASSERT_GE(l.text_w, 1) << at;
                            ASSERT_GE(l.text_h, 1) << at;
                            // The bar's right edge is the display's, whatever its width.
                            ASSERT_EQ(l.scrollbar_x + l.scrollbar_w, w) << at;
                            ASSERT_EQ(l.scrollbar_y, 0) << at;
                        }
}
