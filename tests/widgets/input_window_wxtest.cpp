// input_window_wxtest.cpp - the input line's panel under Xvfb: the line edit inside it (name, place and
// size), the border it draws and its flash, and the entry calls the frame makes on it.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <string>

#include "bitmap.h"
#include "input_window.h"
#include "test_env.h"
#include "wx_env.h"

namespace {

// The colour of one pixel as "r,g,b".
std::string pixel(xirr_bitmap *b, int x, int y)
{
    xirr_bitmap_pixels px(*b);
    if (!px.ok()) return "no pixels";
    const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
    return std::to_string(p[px.view.red_offset]) + "," + std::to_string(p[px.view.green_offset]) + "," +
           std::to_string(p[px.view.blue_offset]);
}

class input_window_test : public testing::Test {
protected:
    xirr_input_window *w = nullptr;
    void SetUp() override { w = new xirr_input_window(qtest::parent_frame(), wxID_ANY, "main"); }
    void TearDown() override
    {
        w->stop_animation();
        w->Destroy();
    }
};

TEST_F(input_window_test, line_edit_sits_inside_the_border)
{
    ASSERT_NE(w->line_edit, nullptr);
    EXPECT_EQ(w->GetName(), "main");
    EXPECT_EQ(w->line_edit->GetName(), "main input window");
    EXPECT_EQ(w->line_edit->GetParent(), w);
    w->set_position_and_size(0, 500, 300, 40);
    EXPECT_EQ(w->line_edit->GetPosition(), wxPoint(2, 1));
    EXPECT_EQ(w->line_edit->GetSize(), wxSize(296, 38));
    w->set_position_and_size(0, 500, 3, 1);
    EXPECT_EQ(w->line_edit->GetSize(), wxSize(1, 1));
}

TEST_F(input_window_test, border_and_flash)
{
    w->set_position_and_size(0, 0, 40, 12);
    w->repaint_internal(w->bitmap);
    EXPECT_EQ(pixel(w->bitmap, 0, 5), "255,255,255");   // left edge
    EXPECT_EQ(pixel(w->bitmap, 1, 5), "128,128,128");   // its inner grey line
    EXPECT_EQ(pixel(w->bitmap, 39, 5), "255,255,255");  // right edge, doubled
    EXPECT_EQ(pixel(w->bitmap, 38, 5), "255,255,255");
    EXPECT_EQ(pixel(w->bitmap, 20, 0), "255,255,255");  // top
    EXPECT_EQ(pixel(w->bitmap, 20, 11), "255,255,255"); // bottom
    EXPECT_EQ(pixel(w->bitmap, 20, 5), "0,0,0");        // inside, under the line edit

    w->flash();
    EXPECT_EQ(w->flash_remaining, 16);
    w->repaint_internal(w->bitmap);  // even count: black edges
    EXPECT_EQ(pixel(w->bitmap, 0, 5), "0,0,0");
    EXPECT_EQ(pixel(w->bitmap, 20, 0), "0,0,0");
    EXPECT_EQ(w->animation_callback(200), 1);
    EXPECT_EQ(w->flash_remaining, 15);
    w->repaint_internal(w->bitmap);  // odd count: white edges, the inner left line too
    EXPECT_EQ(pixel(w->bitmap, 1, 5), "255,255,255");
    int ticks = 1;  // the one that returns 0 ends the flash
    while (w->animation_callback(20)) ticks++;
    EXPECT_EQ(w->flash_remaining, 0);
    EXPECT_EQ(ticks, 150);  // the 15 steps left, ten 20 ms ticks each
    w->repaint_internal(w->bitmap);
    EXPECT_EQ(pixel(w->bitmap, 1, 5), "128,128,128");
}

TEST_F(input_window_test, entry_calls_reach_the_line_edit)
{
    EXPECT_EQ(w->echo_enabled(), 1);
    w->set_hidden_entry();
    EXPECT_EQ(w->echo_enabled(), 0);
    EXPECT_EQ(w->line_edit->is_hidden_entry(), 1);
    w->set_normal_entry();
    EXPECT_EQ(w->echo_enabled(), 1);
    w->history_select_set(2);
    EXPECT_EQ(w->line_edit->history().current_set(), 2);
    w->change_font(nullptr);  // keeps the toolkit's font, no crash
    EXPECT_EQ(w->line_edit->GetForegroundColour(), wxColour(255, 255, 255));
}

}  // namespace
