// button_panels_wxtest.cpp - the three button panels under a real toolkit with the recording panel
// services: what a click sends and with which origin, records applied to the buttons, placement of the
// shown buttons, and the function-key looks by pixel samples.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "command_button.h"
#include "direction_buttons.h"
#include "fkey_buttons.h"
#include "font.h"
#include "hint_buttons.h"
#include "panel_services_fake.h"
#include "test_env.h"
#include "themes.h"
#include "wx_env.h"

namespace {

class ButtonPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(xirr_create_global_fonts(10), 1);
        build_themes();
        active_button_theme = xirr_button_theme_table(XIRR_THEME_BLUE);
        qtest::set_log_level(2);
        qtest::clear_log();
    }
    void TearDown() override
    {
        qtest::parent_frame()->DestroyChildren();
        xirr_destroy_global_fonts();
    }
    qtest::fake_panel_services services;
};

std::vector<std::string> texts(const qtest::fake_panel_services &s)
{
    std::vector<std::string> out;
    for (auto &l : s.lines) out.push_back(l.text);
    return out;
}

// Pixels whose colour is within 2 of c in the rectangle (glyph ink blends one step below its colour).
int ink(const xirr_bitmap &b, int x0, int y0, int x1, int y1, const xirr_rgb &c)
{
    xirr_bitmap copy(b);
    xirr_bitmap_pixels px(copy);
    const xirr_pixel_view &v = px.view;
    int n = 0;
    for (int y = y0; y <= y1 && y < v.height; y++)
        for (int x = x0; x <= x1 && x < v.width; x++) {
            const uint8_t *p = v.data + y * v.stride + x * 4;
            if (abs((int)p[v.red_offset] - (int)c.red) <= 2 && abs((int)p[v.green_offset] - (int)c.green) <= 2 &&
                abs((int)p[v.blue_offset] - (int)c.blue) <= 2)
                n++;
        }
    return n;
}

// Near-white pixels (the small caption font rarely inks a pixel fully).
int bright(const xirr_bitmap &b, int x0, int y0, int x1, int y1)
{
    xirr_bitmap copy(b);
    xirr_bitmap_pixels px(copy);
    const xirr_pixel_view &v = px.view;
    int n = 0;
    for (int y = y0; y <= y1 && y < v.height; y++)
        for (int x = x0; x <= x1 && x < v.width; x++) {
            const uint8_t *p = v.data + y * v.stride + x * 4;
            if (p[v.red_offset] > 180 && p[v.green_offset] > 180 && p[v.blue_offset] > 180) n++;
        }
    return n;
}

bool colour_at(const xirr_bitmap &b, int x, int y, const xirr_rgb &c) { return ink(b, x, y, x, y, c) == 1; }

}  // namespace

TEST_F(ButtonPanels, DirectionButtonsLightExitsAndSendWalkingWords)
{
    xirr_direction_buttons d(qtest::parent_frame(), &services);
    d.setup_buttons();
    std::string lit, enabled;
    for (xirr_command_button *b : d.buttons) {
        lit += b->highlight ? '1' : '0';
        enabled += b->state == XIRR_BUTTON_DISABLED ? '0' : '1';
    }
    EXPECT_EQ(lit, "11111111111");  // set_label_and_command leaves the default highlight
    EXPECT_EQ(enabled, "00000000000");
    d.set_exits(0);
    lit.clear();
    for (xirr_command_button *b : d.buttons) lit += b->highlight ? '1' : '0';
    EXPECT_EQ(lit, "00001000000");
    // A disabled block shows the exits lit but sends nothing.
    d.set_exits(1 | 512);
    EXPECT_EQ(d.buttons[1]->highlight, 1);
    d.buttons[1]->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    EXPECT_TRUE(services.lines.empty());
    // Enabled: every button sends its word with echo, unlit ones too.
    d.enable_all();
    for (xirr_command_button *b : d.buttons) {
        b->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
        b->apply_mouse(XIRR_MOUSE_LEFT_UP);
    }
    EXPECT_EQ(texts(services), (std::vector<std::string>{"nwest", "north", "neast", "west", "out", "east", "swest",
                                                         "south", "seast", "up", "down"}));
    for (auto &l : services.lines) {
        EXPECT_EQ(l.echo, 1);
        EXPECT_EQ(l.origin, XIRR_INPUT_FROM_SERVER);
    }
    EXPECT_EQ(services.focus_transfers, 11);
    EXPECT_EQ(services.unlocks, 11);
    d.disable_all();
    EXPECT_EQ(d.buttons[4]->state, XIRR_BUTTON_DISABLED);
}

TEST_F(ButtonPanels, DirectionButtonsPlacementAndShow)
{
    xirr_direction_buttons d(qtest::parent_frame(), &services);
    d.setup_buttons();
    d.set_geometry(300, 20, 97, 130);
    EXPECT_EQ(d.get_width(), 97);
    EXPECT_EQ(d.get_height(), 130);
    EXPECT_EQ(d.buttons[10]->GetPosition(), wxPoint(300, 20));  // Down
    EXPECT_EQ(d.buttons[10]->GetSize(), wxSize(48, 31));
    EXPECT_EQ(d.buttons[9]->GetPosition(), wxPoint(349, 20));   // Up
    EXPECT_EQ(d.buttons[8]->GetPosition(), wxPoint(366, 119));  // SE
    EXPECT_EQ(d.buttons[8]->GetSize(), wxSize(31, 31));
    // Flag 2 shows without laying out again; flag 1 lays out.
    d.x = 0;
    d.set_visible(2);
    EXPECT_TRUE(d.buttons[0]->IsShown());
    EXPECT_EQ(d.buttons[10]->GetPosition(), wxPoint(300, 20));
    d.set_visible(0);
    EXPECT_FALSE(d.buttons[0]->IsShown());
    d.set_visible(1);
    EXPECT_TRUE(d.buttons[0]->IsShown());
    EXPECT_EQ(d.buttons[10]->GetPosition(), wxPoint(0, 20));
}

TEST_F(ButtonPanels, HintRecordsSetStackAndSend)
{
    xirr_hint_buttons h(qtest::parent_frame(), &services);
    h.set_geometry(500, 200, 97, 600);
    h.set_visible(1);
    h.setup_button("b1", "Look\nlook");
    h.setup_button("b2", "Score\nscore");
    h.setup_button("b5", "Debug\n//debugfilename x");
    EXPECT_EQ(h.buttons[0]->GetPosition(), wxPoint(500, 216));
    EXPECT_EQ(h.buttons[1]->GetPosition(), wxPoint(500, 249));
    EXPECT_EQ(h.buttons[4]->GetPosition(), wxPoint(500, 298));
    EXPECT_EQ(h.buttons[4]->GetSize(), wxSize(97, 26));
    EXPECT_TRUE(h.buttons[4]->IsShown());
    EXPECT_FALSE(h.buttons[2]->IsShown());
    EXPECT_STREQ(h.buttons[0]->label, "Look");
    EXPECT_EQ(h.buttons[0]->highlight, 1);
    // A server command, even a local debug command, leaves as a server-defined line.
    h.buttons[4]->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    h.buttons[0]->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    ASSERT_EQ(services.lines.size(), 2u);
    EXPECT_EQ(services.lines[0].text, "//debugfilename x");
    EXPECT_EQ(services.lines[0].origin, XIRR_INPUT_FROM_SERVER);
    EXPECT_EQ(services.lines[1].text, "look");
    EXPECT_EQ(services.lines[1].echo, 1);

    // A label with nothing after its LF blanks the button, which leaves the stack.
    h.setup_button("b2", "Gone\n");
    EXPECT_FALSE(h.buttons[1]->IsShown());
    EXPECT_EQ(h.buttons[1]->state, XIRR_BUTTON_DISABLED);
    EXPECT_EQ(h.buttons[1]->highlight, 0);
    EXPECT_EQ(h.buttons[4]->GetPosition(), wxPoint(500, 265));
    // 't' after the digits changes nothing and logs nothing; 13 and a number past 32 bits are bogus.
    h.setup_button("b1t", "Other\nother");
    EXPECT_STREQ(h.buttons[0]->label, "Look");
    EXPECT_EQ(qtest::log_text(), "");
    h.setup_button("b13", "x\ny");
    h.setup_button("b4294967297", "Wrapped\nquit");
    EXPECT_STREQ(h.buttons[0]->label, "Look");
    EXPECT_STREQ(h.buttons[0]->command, "look");
    EXPECT_EQ(qtest::log_text(),
              "Warning in xirr_hint_buttons::setup_button(), requested button number 13 is bogus.  Ignoring.\n"
              "Warning in xirr_hint_buttons::setup_button(), requested button number 2147483647 is bogus.  Ignoring.\n");
    // Labels lose TAB and control characters.
    h.setup_button("b3", "A\tB\x1b[1mC\r\ncmd");
    EXPECT_STREQ(h.buttons[2]->label, "AB[1mC");
    EXPECT_STREQ(h.buttons[2]->command, "cmd");

    h.clear_all();
    for (xirr_command_button *b : h.buttons) {
        EXPECT_FALSE(b->IsShown());
        EXPECT_STREQ(b->label, "");
    }
    // Flag 2 shows all twelve, disabled ones included.
    h.set_visible(2);
    for (xirr_command_button *b : h.buttons) EXPECT_TRUE(b->IsShown());
}

TEST_F(ButtonPanels, HintDefaultsAfterReset)
{
    xirr_hint_buttons h(qtest::parent_frame(), &services);
    h.set_geometry(0, 40, 97, 600);
    h.set_visible(1);
    h.setup_button("b4", "Kill\nkill rat");
    h.reset();
    h.set_defaults();
    EXPECT_STREQ(h.buttons[3]->label, "");
    EXPECT_EQ(h.buttons[3]->state, XIRR_BUTTON_DISABLED);
    EXPECT_STREQ(h.buttons[0]->label, "Connect");
    EXPECT_STREQ(h.buttons[11]->label, "Quit");
    EXPECT_EQ(h.buttons[0]->GetPosition(), wxPoint(0, 56));
    EXPECT_EQ(h.buttons[11]->GetPosition(), wxPoint(0, 105));
    EXPECT_EQ(h.get_width(), 97);
    h.buttons[11]->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    EXPECT_EQ(texts(services), std::vector<std::string>{"quit"});
    h.flash_all();
    for (xirr_command_button *b : h.buttons) EXPECT_EQ(b->flash_remaining, 16);
}

TEST_F(ButtonPanels, FkeyRecordsClicksAndRow)
{
    xirr_fkey_manager f(qtest::parent_frame(), &services);
    f.set_geometry(10, 500, f.get_width(40), 40);
    EXPECT_EQ(f.get_width(40), 310);
    EXPECT_EQ(f.buttons[0]->GetPosition(), wxPoint(13, 503));
    EXPECT_EQ(f.buttons[7]->GetPosition(), wxPoint(279, 503));
    EXPECT_EQ(f.buttons[7]->GetSize(), wxSize(35, 35));
    EXPECT_STREQ(f.buttons[4]->caption, "F5");
    EXPECT_STREQ(f.buttons[4]->alias, "f05");

    f.setup_button("bf3", "\n\nCast fire");
    EXPECT_STREQ(f.buttons[2]->label, "Cast fire");
    EXPECT_EQ(f.buttons[2]->active, 1);
    EXPECT_STRNE(f.buttons[2]->line1, "");
    f.setup_button("bf3", "");
    EXPECT_STREQ(f.buttons[2]->label, "");
    EXPECT_EQ(f.buttons[2]->active, 0);
    f.setup_button("bf10", "x");
    EXPECT_EQ(qtest::log_text(), "");
    f.setup_button("bf13", "x");
    EXPECT_EQ(qtest::log_text(),
              "Warning in xirr_fkey_manager::setup_button(), requested button number 13 is bogus.  Ignoring.\n");

    // Not playing: nothing is sent, the focus still goes back.
    services.login = XIRR_LOGIN_NONE;
    f.buttons[4]->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    EXPECT_TRUE(services.lines.empty());
    EXPECT_EQ(services.focus_transfers, 1);
    EXPECT_EQ(services.unlocks, 1);
    // Playing: the alias, without echo, from an inactive button too.
    services.login = XIRR_LOGIN_PLAYING;
    f.buttons[4]->apply_mouse(XIRR_MOUSE_LEFT_UP);
    f.buttons[4]->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    ASSERT_EQ(services.lines.size(), 1u);
    EXPECT_EQ(services.lines[0].text, "f05");
    EXPECT_EQ(services.lines[0].echo, 0);

    f.set_visible(0);
    EXPECT_FALSE(f.buttons[0]->IsShown());
    f.set_visible(1);
    EXPECT_TRUE(f.buttons[0]->IsShown());
}

// The looks: label lines only while active, in the theme's entry for each look; the caption always.
TEST_F(ButtonPanels, FkeyLooksBySamples)
{
    xirr_fkey_manager f(qtest::parent_frame(), &services);
    f.set_geometry(0, 0, f.get_width(46), 46);
    xirr_fkey_button *b = f.buttons[0];
    const int s = 41;
    f.setup_button("bf1", "Cast fire");
    const xirr_rgb *c = active_button_theme->colours;
    int ch = 0;
    button_font->get_text_extent("F1", nullptr, &ch);
    f.set_active(1);
    EXPECT_TRUE(colour_at(b->normal_bitmap, 4, s - 4, c[3]));
    EXPECT_GT(ink(b->normal_bitmap, 2, ch + 1, s - 3, s - 3, c[4]), 4);
    EXPECT_GT(bright(b->normal_bitmap, 2, 2, s - 3, ch), 2);
    EXPECT_TRUE(colour_at(b->normal_hover_bitmap, 0, 5, c[5]));
    EXPECT_GT(ink(b->normal_hover_bitmap, 2, ch + 1, s - 3, s - 3, c[7]), 4);
    EXPECT_TRUE(colour_at(b->pressed_bitmap, 0, 5, c[14]));
    EXPECT_GT(ink(b->pressed_bitmap, 2, ch + 1, s - 3, s - 3, c[16]), 4);
    EXPECT_GT(ink(b->disabled_bitmap, 2, ch + 1, s - 3, s - 3, c[25]), 4);
    f.set_active(0);
    EXPECT_TRUE(colour_at(b->normal_bitmap, 4, s - 4, c[24]));
    EXPECT_EQ(ink(b->normal_bitmap, 2, ch + 1, s - 3, s - 3, c[4]), 0);
    EXPECT_GT(bright(b->normal_bitmap, 2, 2, s - 3, ch), 2);
    EXPECT_TRUE(colour_at(b->normal_hover_bitmap, 0, 5, c[11]));
    EXPECT_TRUE(colour_at(b->normal_hover_bitmap, 4, s - 4, c[9]));
    // The labels stay stored and come back at the next login.
    EXPECT_STREQ(b->label, "Cast fire");
}
