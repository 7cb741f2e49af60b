// input_paging_wxtest.cpp - the input line's paging keys in the real frame, pressed as the toolkit
// delivers them (the modifier's own key-down first, with its flag set), with the main text scrolled back:
// where the view of the main window ends up, and whether it stays locked.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <string>

#include "frame_fixture.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "test_env.h"
#include "textctrl.h"

namespace {

class InputPaging : public testing::Test {
protected:
    xirr_mw *frame = nullptr;
    xirr_textctrl *main_text = nullptr;
    int32_t newest = 0;  // the view's line while it follows the newest text
    int32_t half = 0;    // what one page step moves

    void SetUp() override
    {
        setenv("QUILLET_GAME_SERVER", "127.0.0.1:1", 1);  // never connected
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        frame = qtest::open_frame(wxPoint(20, 20));
        frame->Show();
        // The first tick tries the game server once; once that has failed the ticks leave it alone.
        qtest::tick_frame(frame);
        for (int i = 0; i < 500 && frame->connection.is_connecting(); i++) {
            wxMilliSleep(2);
            qtest::tick_frame(frame);
        }
        ASSERT_EQ(frame->connection.is_connecting(), 0);
        for (int i = 0; i < 400; i++) {
            std::string line = "scrollback line " + std::to_string(i) + "\n";
            frame->route_text(line.c_str(), (int32_t)line.size());
        }
        qtest::tick_frame(frame);
        main_text = frame->main_window->get_textctrl();
        ASSERT_EQ(frame->is_scroll_unlocked(), 1);
        newest = main_text->view_line;
        half = main_text->get_visible_line_count() / 2;
        ASSERT_GT(half, 2) << "the main window shows a few lines";
        ASSERT_GT(newest, 6 * half) << "and holds several pages";
    }
    void TearDown() override { qtest::close_frame(frame); }

    void key(wxEventType type, int code, bool ctrl, bool shift)
    {
        wxWindow *line = frame->input_window->line_edit;
        wxKeyEvent ev(type);
        ev.m_keyCode = code;
        ev.SetControlDown(ctrl);
        ev.SetShiftDown(shift);
        ev.SetEventObject(line);
        line->GetEventHandler()->ProcessEvent(ev);
    }
    // A key pressed and released, with Control and Shift as given.
    void press(int code, bool ctrl = false, bool shift = false)
    {
        key(wxEVT_KEY_DOWN, code, ctrl, shift);
        key(wxEVT_KEY_UP, code, ctrl, shift);
    }
    // Control held, code pressed and released, Control released: a combination as a player types it.
    void with_control(int code)
    {
        key(wxEVT_KEY_DOWN, WXK_CONTROL, true, false);
        press(code, true);
        key(wxEVT_KEY_UP, WXK_CONTROL, false, false);
        qtest::tick_frame(frame);
    }
    int32_t back() { return newest - main_text->view_line; }
};

// Control+Up twice goes back a whole page, each press on from where the view is; Control and Shift
// pressed alone leave a view that is read back where it is; Control+Down pages down by half a page from
// there, and back at the newest text the view follows again.
TEST_F(InputPaging, ControlUpAndDownPageFromTheViewAndModifiersAloneLeaveIt)
{
    with_control(WXK_UP);
    EXPECT_EQ(back(), half);
    EXPECT_EQ(frame->is_scroll_unlocked(), 0);
    with_control(WXK_UP);
    EXPECT_EQ(back(), 2 * half) << "the second Control+Up goes on from the first";

    press(WXK_CONTROL, true);
    press(WXK_SHIFT, false, true);
    qtest::tick_frame(frame);
    EXPECT_EQ(back(), 2 * half) << "Control or Shift alone leave the view";
    EXPECT_EQ(frame->is_scroll_unlocked(), 0);

    with_control(WXK_DOWN);
    EXPECT_EQ(back(), half);
    EXPECT_EQ(frame->is_scroll_unlocked(), 0);
    with_control(WXK_DOWN);
    EXPECT_EQ(back(), 0);
    EXPECT_EQ(frame->is_scroll_unlocked(), 1);
}

}  // namespace
