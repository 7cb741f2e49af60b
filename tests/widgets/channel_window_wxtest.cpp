// channel_window_wxtest.cpp - the tabbed channel window with real tabs and displays: channel order, the
// diversion and "(all)", unseen marks and their looks, clicks, pages, "//chanclear" in the middle of a
// diversion, and text without a diversion.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "channel_window.h"
#include "display_text.h"
#include "bitmap.h"
#include "font.h"
#include "test_env.h"
#include "themes.h"
#include "wx_env.h"

namespace {

class ChannelWindow : public testing::Test {
protected:
    xirr_channel_window *w = nullptr;

    void SetUp() override
    {
        build_themes();
        ASSERT_EQ(xirr_create_global_fonts(10), 1);
        w = new xirr_channel_window(qtest::parent_frame());
        w->set_geometry(0, 0, 780, 200);
        w->set_visible(1);
        qtest::set_log_level(2);
        qtest::clear_log();
    }
    void TearDown() override { delete w; }

    std::string tabs()
    {
        std::string out;
        for (xirr_channel *c = w->channels; c; c = c->next) {
            out += c->name;
            out += c->tab->state == XIRR_TAB_SHOWN ? "(shown)" : c->tab->state == XIRR_TAB_UNSEEN ? "(unseen)" : "(other)";
            out += " ";
        }
        return out;
    }
    void say(const char *channel, const char *text)
    {
        w->set_divert_channel(channel);
        w->display_socket_data(text, (int32_t)strlen(text));
        w->clear_divert_channel();
    }
    std::string text_of(const char *channel) { return qtest::display_text(w->find_channel(channel)->display); }
};

TEST_F(ChannelWindow, FirstDiversionMakesAllAndTheChannelAndMarksUnseenText)
{
    EXPECT_TRUE(w->placeholder_tab->IsShown());
    EXPECT_NE(qtest::display_text(w->placeholder_display).find("messages from other players"), std::string::npos);

    xirr_channel *gossip = w->set_divert_channel("gossip");
    ASSERT_NE(gossip, nullptr);
    EXPECT_EQ(tabs(), "(all)(shown) gossip(shown) ");  // a new tab keeps the normal look until text comes
    EXPECT_EQ(w->shown_channel, w->all_channel);
    EXPECT_FALSE(w->placeholder_tab->IsShown());
    EXPECT_TRUE(w->all_channel->display->IsShown());
    EXPECT_FALSE(gossip->display->IsShown());

    w->display_socket_data("Kestrel gossips: hello\n", 23);
    EXPECT_EQ(tabs(), "(all)(shown) gossip(unseen) ");
    EXPECT_EQ(gossip->tab->page_move->state, XIRR_TAB_UNSEEN);
    EXPECT_NE(text_of("gossip").find("Kestrel gossips: hello"), std::string::npos);
    EXPECT_NE(text_of("(all)").find("Kestrel gossips: hello"), std::string::npos);
    EXPECT_NE(text_of("gossip").find("Tabbed display for channel 'gossip'"), std::string::npos);
}

TEST_F(ChannelWindow, ChannelsSortByteWiseAndLongNamesAreCutTo39)
{
    say("Zeta", "z\n");
    say("alpha", "a\n");
    say("Beta", "b\n");
    EXPECT_EQ(tabs(), "(all)(shown) Beta(unseen) Zeta(unseen) alpha(unseen) ");

    std::string fifty(50, 'x');
    xirr_channel *a = w->set_divert_channel(fifty.c_str());
    xirr_channel *b = w->set_divert_channel(fifty.c_str());
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::string(a->name), std::string(39, 'x'));
    EXPECT_STREQ(a->tab->label, a->name);
}

TEST_F(ChannelWindow, ClickingAnUnseenTabShowsItAndTheOthersTurnGrey)
{
    say("gossip", "one\n");
    say("ooc", "two\n");
    xirr_channel *gossip = w->find_channel("gossip");
    w->tab_clicked(gossip->tab);
    EXPECT_EQ(w->shown_channel, gossip);
    EXPECT_TRUE(gossip->display->IsShown());
    EXPECT_FALSE(w->all_channel->display->IsShown());
    EXPECT_EQ(tabs(), "(all)(other) gossip(shown) ooc(unseen) ");
    EXPECT_EQ(gossip->tab->new_text, 0);

    // The keys act on the shown channel's display.
    w->set_scroll_unlocked(0);
    EXPECT_EQ(gossip->display->following, 0);
    EXPECT_EQ(w->is_scroll_unlocked(), 0);
    w->set_scroll_unlocked(1);
    EXPECT_EQ(w->is_scroll_unlocked(), 1);
}

TEST_F(ChannelWindow, TabLooksShowTheStateInTheLabelColour)
{
    say("gossip", "one\n");
    xirr_channel_button *tab = w->find_channel("gossip")->tab;
    // The unseen look has a red label on the pressed face; the other look a light grey one. Glyph ink is
    // blended, so the probes look for near colours.
    auto has = [](const xirr_bitmap &b, bool (*match)(int r, int g, int b)) {
        xirr_bitmap copy(b);
        xirr_bitmap_pixels px(copy);
        if (!px.ok()) return false;
        for (int y = 0; y < px.view.height; y++)
            for (int x = 0; x < px.view.width; x++) {
                const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
                if (match(p[px.view.red_offset], p[px.view.green_offset], p[px.view.blue_offset])) return true;
            }
        return false;
    };
    auto red = [](int r, int g, int b) { return r >= 200 && g <= 60 && b <= 60; };
    auto light_grey = [](int r, int g, int b) { return r >= 170 && abs(r - g) < 6 && abs(g - b) < 6; };
    EXPECT_TRUE(has(tab->pressed_bitmap, red));
    EXPECT_FALSE(has(tab->disabled_bitmap, red));
    EXPECT_TRUE(has(tab->disabled_bitmap, light_grey));
    EXPECT_EQ(tab->current_bitmap(), &tab->pressed_bitmap);
}

TEST_F(ChannelWindow, PagesSwitchAndChannelsMoveBetweenThem)
{
    say("gossip", "one\n");
    // Page 1 has no channel yet: the placeholder shows and the paging button is pressed.
    w->paging_clicked();
    EXPECT_EQ(w->page, 1);
    EXPECT_EQ(w->paging_button->state, XIRR_BUTTON_PRESSED);
    EXPECT_TRUE(w->placeholder_tab->IsShown());
    EXPECT_TRUE(w->placeholder_display->IsShown());
    EXPECT_FALSE(w->all_channel->tab->IsShown());
    w->paging_clicked();
    EXPECT_EQ(w->page, 0);
    EXPECT_EQ(w->shown_channel, w->all_channel);

    // Moving gossip to page 1 takes its tab off page 0; page 1 then shows it.
    xirr_channel *gossip = w->find_channel("gossip");
    w->page_move_clicked(gossip);
    EXPECT_FALSE(gossip->tab->IsShown());
    w->paging_clicked();
    EXPECT_EQ(w->shown_channel, gossip);
    EXPECT_TRUE(gossip->display->IsShown());
    EXPECT_FALSE(w->placeholder_tab->IsShown());
    EXPECT_EQ(gossip->tab->GetPosition().x, 1);
}

TEST_F(ChannelWindow, ChanclearDuringADiversionKeepsTheDivertedChannel)
{
    say("ooc", "old\n");
    w->set_divert_channel("gossip");
    w->display_socket_data("before\n", 7);
    w->clear_all();
    // The rest of the diverted block still arrives, in a fresh channel.
    ASSERT_NE(w->divert_channel, nullptr);
    EXPECT_STREQ(w->divert_channel->name, "gossip");
    EXPECT_EQ(w->find_channel("ooc"), nullptr);
    w->display_socket_data("after\n", 6);
    EXPECT_NE(text_of("gossip").find("after"), std::string::npos);
    EXPECT_EQ(text_of("gossip").find("before"), std::string::npos);
    EXPECT_NE(text_of("(all)").find("after"), std::string::npos);
    EXPECT_FALSE(qtest::log_has("null divert channel"));

    // Without a diversion everything goes and the placeholder returns.
    w->clear_divert_channel();
    w->clear_all();
    EXPECT_EQ(w->channels, nullptr);
    EXPECT_TRUE(w->placeholder_tab->IsShown());
}

// Beyond XIRR_CHANNEL_MAX channels a new channel gets no tab: its diverted text goes to "(all)" and the
// caller is told to show it in the main window; the refusal is logged once, and "//chanclear" makes room
// (the running diversion then gets its channel).
TEST_F(ChannelWindow, AChannelBeyondTheLimitGoesToAllAndTheCallerAndIsLoggedOnce)
{
    for (int i = 0; i < XIRR_CHANNEL_MAX; i++) say(("chan" + std::to_string(i)).c_str(), "hi\n");
    ASSERT_EQ(w->channel_count, XIRR_CHANNEL_MAX);
    qtest::clear_log();
    EXPECT_EQ(w->set_divert_channel("late"), nullptr);
    EXPECT_EQ(w->display_socket_data("late news\n", 10), 0);
    EXPECT_NE(text_of("(all)").find("late news"), std::string::npos);
    EXPECT_EQ(w->find_channel("late"), nullptr);
    w->clear_divert_channel();
    EXPECT_FALSE(qtest::log_has("null divert channel"));
    // a known channel still works; a second refused one is not logged again
    w->set_divert_channel("chan3");
    EXPECT_EQ(w->display_socket_data("known\n", 6), 1);
    w->clear_divert_channel();
    w->set_divert_channel("later");
    EXPECT_EQ(w->display_socket_data("later news\n", 11), 0);
    std::string log = qtest::log_text();
    size_t first = log.find("holds its limit of 32 channels: text for channel 'late'");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("holds its limit", first + 1), std::string::npos) << log;

    w->clear_all();
    ASSERT_NE(w->divert_channel, nullptr);
    EXPECT_STREQ(w->divert_channel->name, "later");
    EXPECT_EQ(w->display_socket_data("now in its own tab\n", 19), 1);
    EXPECT_NE(text_of("later").find("now in its own tab"), std::string::npos);
    w->clear_divert_channel();
}

// A new channel is laid out alone: the others keep their displays as they are (a new channel costs the
// same however many there are), and one the player scrolled back in stays there, locked.
TEST_F(ChannelWindow, ANewChannelLeavesTheOthersWhereThePlayerLeftThem)
{
    std::string talk;
    for (int i = 0; i < 60; i++) talk += "gossip line " + std::to_string(i) + "\n";
    say("gossip", talk.c_str());
    w->show_channel("gossip");
    xirr_ansi_display *gossip = w->find_channel("gossip")->display;
    gossip->lock_scroll();
    gossip->scroll_by(-20);
    const int32_t view = gossip->get_textctrl()->view_line;
    ASSERT_EQ(gossip->following, 0);
    for (int i = 0; i < 5; i++) say(("new" + std::to_string(i)).c_str(), "hello\n");
    EXPECT_EQ(gossip->following, 0);
    EXPECT_EQ(gossip->get_textctrl()->view_line, view);
    // A change of the window's size still lays every display out (and so returns it to the end).
    w->set_geometry(0, 0, 700, 220);
    EXPECT_EQ(gossip->GetSize().x, 700);
    EXPECT_EQ(gossip->following, 1);
}

TEST_F(ChannelWindow, TextWithoutADiversionIsDroppedAndLogged)
{
    w->display_socket_data("lost\n", 5);
    EXPECT_TRUE(qtest::log_has("Error in xirr_channel_window::display_socket_data(), null divert channel?\n"));
    say("gossip", "one\n");
    qtest::clear_log();
    w->display_socket_data("after chudiv\n", 13);
    EXPECT_TRUE(qtest::log_has("null divert channel?"));
    EXPECT_EQ(text_of("gossip").find("after chudiv"), std::string::npos);
    w->clear_divert_channel();
    EXPECT_TRUE(qtest::log_has("Error in xirr_channel_window::clear_divert_channel(), null divert channel?\n"));
}

TEST_F(ChannelWindow, ChannelNamesAreNeverFormats)
{
    say("%s%n%x", "x\n");
    xirr_channel *c = w->find_channel("%s%n%x");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tab->GetToolTipText(), "Tabbed display for channel '%s%n%x'.");
}

}  // namespace
