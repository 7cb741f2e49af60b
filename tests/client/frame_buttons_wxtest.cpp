// frame_buttons_wxtest.cpp - the button panels inside the real main frame: made by xirr_create_panels,
// placed where the frame's layout puts them in each of its three layouts, and reset to the offline
// defaults when the connection closes.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <string>

#include "client_hooks.h"
#include "command_button.h"
#include "config_dir.h"
#include "direction_buttons.h"
#include "fkey_buttons.h"
#include "font.h"
#include "frame_fixture.h"
#include "frame_layout.h"
#include "hint_buttons.h"
#include "main_frame.h"
#include "qconfig.h"
#include "test_env.h"
#include "themes.h"

namespace {

class FrameButtons : public testing::Test {
protected:
    xirr_mw *frame = nullptr;

    void SetUp() override
    {
        setenv("QUILLET_GAME_SERVER", "127.0.0.1:1", 1);  // never ticked: nothing connects
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        frame = qtest::open_frame();
        QConfig *c = QConfig::get();
        c->select_character("Kestrel");
        c->set_direction_button_enable(1);
        c->set_hint_button_enable(1);
        c->set_fkey_button_display(1);
    }

    void TearDown() override
    {
        qtest::close_frame(frame);
    }
};

}  // namespace

TEST_F(FrameButtons, PanelsSitWhereEachLayoutPutsThem)
{
    auto *d = dynamic_cast<xirr_direction_buttons *>(frame->direction_buttons);
    auto *h = dynamic_cast<xirr_hint_buttons *>(frame->hint_buttons);
    auto *f = dynamic_cast<xirr_fkey_manager *>(frame->fkey_manager);
    ASSERT_TRUE(d && h && f);
    h->setup_button("b1", "Look\nlook");
    for (int layout = 0; layout <= 2; layout++) {
        QConfig::get()->set_current_layout(layout);
        frame->layout();
        const xirr_layout_result r = xirr_compute_frame_layout(frame->layout_input());
        int cw = 0, ch = 0;
        frame->GetClientSize(&cw, &ch);
        SCOPED_TRACE("layout " + std::to_string(layout));
        ASSERT_TRUE(r.direction_buttons.shown && r.hint_buttons.shown && r.fkey_row.shown);
        // The right column: the direction block 2 pixels from the top and right, the hint column below.
        EXPECT_EQ(r.direction_buttons.x, cw - 99);
        EXPECT_EQ(d->buttons[10]->GetPosition(), wxPoint(cw - 99, 2));  // Down
        EXPECT_EQ(d->buttons[8]->GetPosition(), wxPoint(cw - 99 + 66, 2 + 99));  // SE
        EXPECT_TRUE(d->buttons[0]->IsShown());
        EXPECT_EQ(h->buttons[0]->GetPosition(), wxPoint(cw - 99, 134 + 16));
        EXPECT_TRUE(h->buttons[0]->IsShown());
        EXPECT_FALSE(h->buttons[1]->IsShown());
        // The function-key row along the bottom, squares of its height less 5.
        const int s = r.fkey_row.h - 5;
        for (int k = 0; k < XIRR_FKEY_BUTTONS; k++) {
            EXPECT_EQ(f->buttons[k]->GetPosition(), wxPoint(r.fkey_row.x + 3 + k * (s + 3), r.fkey_row.y + 3)) << k;
            EXPECT_EQ(f->buttons[k]->GetSize(), wxSize(s, s)) << k;
            EXPECT_TRUE(f->buttons[k]->IsShown()) << k;
        }
    }
    // Switched off, the panels' buttons are hidden.
    QConfig::get()->set_direction_button_enable(0);
    QConfig::get()->set_fkey_button_display(0);
    frame->layout();
    EXPECT_FALSE(d->buttons[0]->IsShown());
    EXPECT_FALSE(f->buttons[0]->IsShown());
}

TEST_F(FrameButtons, ClosedConnectionLeavesTheOfflineDefaults)
{
    auto *d = dynamic_cast<xirr_direction_buttons *>(frame->direction_buttons);
    auto *h = dynamic_cast<xirr_hint_buttons *>(frame->hint_buttons);
    ASSERT_TRUE(d && h);
    frame->layout();
    d->enable_all();
    h->setup_button("b4", "Kill\nkill rat");
    frame->connection_closed("Connection closed by server.");
    EXPECT_EQ(d->buttons[1]->state, XIRR_BUTTON_DISABLED);
    EXPECT_STREQ(h->buttons[3]->label, "");
    EXPECT_FALSE(h->buttons[3]->IsShown());
    EXPECT_STREQ(h->buttons[0]->label, "Connect");
    EXPECT_STREQ(h->buttons[0]->command, "connect");
    EXPECT_STREQ(h->buttons[11]->label, "Quit");
    EXPECT_TRUE(h->buttons[11]->IsShown());
}
