// popup_frame_wxtest.cpp - popups and channels inside the real frame: records routed to them, text
// diverted into a popup that then goes away (connection lost, windows destroyed), the Popups menu of an
// installed menu bar, popup geometry kept through the character file, and the scroll bars of the main
// text and a channel after the frame changes size.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

#include <cstring>
#include <string>

#include "ansi_display.h"
#include "channel_window.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "display_text.h"
#include "font.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "main_window.h"
#include "popup_manager.h"
#include "popup_window.h"
#include "qconfig.h"
#include "scroll_thumb.h"
#include "test_env.h"
#include "themes.h"
#include "tls_context.h"

namespace {

class PopupFrame : public testing::Test {
protected:
    xirr_mw *frame = nullptr;

    void SetUp() override
    {
        xirr_ssl_startup();
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        frame = qtest::open_frame();
        ASSERT_NE(frame->popup_manager, nullptr);
        ASSERT_NE(frame->channel_window, nullptr);
    }
    void TearDown() override { qtest::close_frame(frame); }

    void record(const char *name, const std::string &data)
    {
        frame->process_tagged_data(name, data.c_str(), (int32_t)data.size());
    }
    void text(const std::string &t) { frame->route_text(t.c_str(), (int32_t)t.size()); }
    std::string main_text() { return qtest::display_text(frame->main_window); }
    xirr_popup_manager *popups() { return static_cast<xirr_popup_manager *>(frame->popup_manager); }
};

TEST_F(PopupFrame, DivertDisconnectAndMoreTextGoesToTheMainWindow)
{
    record("window_create", "inv\nInventory\n40 20\ninventory\n");
    record("divert", "inv");
    xirr_ansi_display *inv = frame->popup_manager->find_display("inv");
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(frame->output_target, inv);
    text("You are carrying:\na sword\n");
    frame->connection_closed("Connection to server lost.");
    EXPECT_EQ(frame->popup_manager->find_display("inv"), nullptr);
    wxTheApp->ProcessIdle();  // the windows are really gone now
    text("text after the loss\n");
    record("undivert", "");
    text("and more\n");
    std::string shown = main_text();
    EXPECT_NE(shown.find("text after the loss"), std::string::npos) << shown;
    EXPECT_NE(shown.find("and more"), std::string::npos);
    EXPECT_EQ(shown.find("a sword"), std::string::npos);
}

TEST_F(PopupFrame, PopupClosedOrDestroyedWhileTextIsDivertedToIt)
{
    record("window_create", "inv\nInventory\n40 20\ninventory\n");
    record("window_create", "who\nWho\n40 20\nwho\n");
    popups()->toggle_window(2);  // open "inv"
    xirr_popup_window *inv = popups()->find_window("inv");
    ASSERT_TRUE(inv->IsShown());

    // Closed with its close box: it only hides, and the diverted text is there when it opens again.
    record("append", "inv");
    inv->Close();
    text("a shield\n");
    record("unappend", "");
    EXPECT_FALSE(inv->IsShown());
    popups()->toggle_window(2);
    EXPECT_NE(qtest::display_text(inv->display).find("a shield"), std::string::npos);

    // Destroyed with the connection still up (as at shutdown): the text goes to the main window.
    record("divert", "who");
    text("Kestrel\n");
    popups()->destroy_all_windows();
    EXPECT_EQ(frame->output_target, (xirr_ansi_display *)frame->main_window);
    wxTheApp->ProcessIdle();
    text("after the popups went\n");
    record("undivert", "");
    EXPECT_NE(main_text().find("after the popups went"), std::string::npos);
}

// What a popup shows after each record, whether it is open while the records come or hidden and opened
// afterwards: after "append" ... "unappend" its last listing, the last line in the bottom row and the
// scrollbar's thumb at the end of its track; after "divert" ... "undivert" the place the player left it.
TEST_F(PopupFrame, APopupShowsItsEndAfterUnappendAndThePlayersPlaceAfterUndivert)
{
    for (int open : {1, 0}) {
        SCOPED_TRACE(open ? "open while the records come" : "hidden while the records come");
        std::string name = open ? "Who" : "Who hidden";
        record("window_create", name + "\nWho is on\n36 10\nwho\nnowrap\n");
        xirr_popup_window *w = popups()->find_window(name.c_str());
        ASSERT_NE(w, nullptr);
        xirr_popup_button *button = static_cast<xirr_popup_button *>(w->controller);
        xirr_ansi_display *d = w->display;
        auto show = [&](bool on) {
            if (w->IsShown() != on) button->toggle_state();
            wxTheApp->ProcessPendingEvents();
        };
        // The rows the player reads once the window is open (a hidden one is opened to look, and hidden
        // again for the next records).
        auto seen = [&]() {
            show(true);
            std::vector<std::string> rows = qtest::display_rows(d);
            show(open);
            return rows;
        };
        show(open);

        for (int k = 1; k <= 4; k++) {
            SCOPED_TRACE("listing " + std::to_string(k));
            record("append", name);
            text("Players (" + std::to_string(k) + "):\n  Kestrel\n  Brannoc the guard\n");
            record("unappend", "");
            std::vector<std::string> rows = seen();
            ASSERT_EQ(rows.size(), 10u);
            // Three lines a listing and the empty line after the last: all of it while it fits, then
            // the last ten lines.
            int bottom = k < 4 ? 3 * k : 9;
            EXPECT_EQ(rows[0], k < 4 ? "Players (1):" : "Players (2):");
            EXPECT_EQ(rows[bottom - 3], "Players (" + std::to_string(k) + "):");
            EXPECT_EQ(rows[bottom - 1], "  Brannoc the guard");
            EXPECT_EQ(rows[bottom], "");
            xirr_ansi_scrollbar *bar = d->get_scrollbar();
            EXPECT_EQ(bar->GetThumbPosition() + bar->GetThumbSize(), bar->GetRange());
        }

        // A page the server replaces: the player's place is kept ("undivert" restores it).
        auto page = [&](const std::string &tag) {
            record("divert", name);
            std::string t;
            for (int i = 0; i < 40; i++) t += "entry " + std::to_string(i) + tag + "\n";
            text(t);
            record("undivert", "");
        };
        page("");
        EXPECT_EQ(seen()[0], "entry 3");   // where the listings left the view
        show(true);
        d->scroll_by(17);                  // the player scrolls down
        EXPECT_EQ(qtest::display_rows(d)[0], "entry 20");
        show(open);
        page(" again");
        EXPECT_EQ(seen()[0], "entry 20 again");
        EXPECT_NE(qtest::display_text(d).find("entry 39 again"), std::string::npos);
        EXPECT_EQ(qtest::display_text(d).find("entry 1\n"), std::string::npos);
        show(false);
    }
}

TEST_F(PopupFrame, ChannelRecordsRouteTextToTheTabsAndTheMainWindowByTheDupeSetting)
{
    QConfig::get()->select_character("Kestrel");
    record("chdiv", "gossip");
    text("Vell gossips: hi\n");
    record("chudiv", "");
    text("plain text\n");
    EXPECT_NE(main_text().find("Vell gossips: hi"), std::string::npos);  // dupe on by default
    EXPECT_NE(main_text().find("plain text"), std::string::npos);

    QConfig::get()->set_channel_window_enable(1);
    QConfig::get()->set_channel_window_dupe(0);
    record("chdiv", "ooc");
    text("Kestrel says OOC: lag?\n");
    record("chudiv", "");
    EXPECT_EQ(main_text().find("lag?"), std::string::npos);
    // The channel's display is a child of the frame named after the channel.
    auto *ooc = dynamic_cast<xirr_ansi_display *>(wxWindow::FindWindowByName("ooc", frame));
    ASSERT_NE(ooc, nullptr);
    EXPECT_NE(qtest::display_text(ooc).find("Kestrel says OOC: lag?"), std::string::npos);

    // "//chanclear" in the middle of a diversion keeps it: the rest still reaches the channel.
    record("chdiv", "ooc");
    frame->process_input_line("//chanclear", 0);
    text("still diverted\n");
    record("chudiv", "");
    EXPECT_EQ(main_text().find("still diverted"), std::string::npos);
    ooc = dynamic_cast<xirr_ansi_display *>(wxWindow::FindWindowByName("ooc", frame));
    ASSERT_NE(ooc, nullptr);
    EXPECT_NE(qtest::display_text(ooc).find("still diverted"), std::string::npos);
    EXPECT_FALSE(qtest::log_has("display_socket_data(), null divert channel")) << qtest::log_text();
}

// With the channel window full, a new channel's text is never lost from the main window, even where the
// player keeps channel text out of it.
TEST_F(PopupFrame, AChannelBeyondTheLimitShowsItsTextInTheMainWindow)
{
    QConfig::get()->select_character("Kestrel");
    QConfig::get()->set_channel_window_enable(1);
    QConfig::get()->set_channel_window_dupe(0);
    for (int i = 0; i < XIRR_CHANNEL_MAX; i++) {
        record("chdiv", "c" + std::to_string(i));
        text("c" + std::to_string(i) + " talk\n");
        record("chudiv", "");
    }
    EXPECT_EQ(main_text().find("c7 talk"), std::string::npos);
    record("chdiv", "one too many");
    text("Vell says: can anyone hear me?\n");
    record("chudiv", "");
    EXPECT_NE(main_text().find("Vell says: can anyone hear me?"), std::string::npos);
    auto *all = dynamic_cast<xirr_ansi_display *>(wxWindow::FindWindowByName("(all)", frame));
    ASSERT_NE(all, nullptr);
    EXPECT_NE(qtest::display_text(all).find("Vell says: can anyone hear me?"), std::string::npos);
}

// The main text's and a channel's scroll bars tell the truth after the frame changes size in one step
// from outside (a window manager's maximise and restore): the thumb drawn is the share of the text the
// view shows, at the end of the track, where the view follows the newest text. The channel's long lines
// wrap anew at each width, so its line count changes with the width alone.
TEST_F(PopupFrame, MainTextAndChannelScrollBarsTellTheTruthAfterTheFrameChangesSizeInOneStep)
{
    record("login", "Kestrel");
    QConfig::get()->set_channel_window_enable(1);
    QConfig::get()->set_channel_window_dupe(0);
    // Few enough lines that the thumb is longer than the least the toolkit draws (some 46 pixels here).
    std::string words;
    for (int i = 0; i < 7; i++) words += "the quick brown fox jumps over the lazy dog, ";
    record("chdiv", "gossip");
    for (int i = 0; i < 2; i++) text("Vell gossips: " + std::to_string(i) + " " + words + "\n");
    record("chudiv", "");
    for (int i = 0; i < 60; i++) text("scrollback line " + std::to_string(i) + "\n");
    frame->Show();
    frame->layout();
    wxTheApp->Yield(true);
    auto *all = dynamic_cast<xirr_ansi_display *>(wxWindow::FindWindowByName("(all)", frame));
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(all->IsShownOnScreen());
    struct view {
        const char *what;
        xirr_ansi_display *display;
    };
    const view views[] = {
        {"the main text", frame->main_window},
        {"the channel", all},
    };
    const wxSize sizes[] = {{1500, 1100}, {984, 728}, {1500, 1100}, {984, 728}};
    for (const wxSize &size : sizes) {
        SCOPED_TRACE("frame " + std::to_string(size.x) + " x " + std::to_string(size.y));
        ASSERT_TRUE(qtest::resize_from_outside(frame, size.x, size.y));
        for (const view &v : views) {
            SCOPED_TRACE(v.what);
            xirr_textctrl *t = v.display->get_textctrl();
            int start = 0, end = 0, track = 0;
            ASSERT_TRUE(qtest::scroll_thumb(v.display->get_scrollbar(), &start, &end, &track));
            ASSERT_GT(track, 50);
            const int shown = t->get_visible_line_count(), lines = t->current_line;
            const double share = shown >= lines ? 1.0 : (double)shown / lines;
            EXPECT_NEAR(end - start, share * track, 3)
                << shown << " rows of " << lines << " lines shown; the thumb drawn is " << start << ".." << end
                << " of a track of " << track;
            EXPECT_NEAR(end, track, 1) << "the view shows the newest text";
        }
    }
}

TEST_F(PopupFrame, PopupsMenuListsNewestFirstSixteenAtMostAndResetsToNotConnected)
{
    wxMenuBar *bar = new wxMenuBar;
    wxMenu *menu = new wxMenu;
    menu->Append(XIRR_POPUP_MENU_NOT_CONNECTED, "Not Connected");
    menu->Enable(XIRR_POPUP_MENU_NOT_CONNECTED, false);
    bar->Append(new wxMenu, "&File");
    bar->Append(menu, "&Popups");
    frame->SetMenuBar(bar);
    frame->menu_bar = bar;

    for (int i = 1; i <= 17; i++) record("window_create", "w" + std::to_string(i) + "\nW\n10 5\n\n");
    menu = bar->GetMenu(1);
    EXPECT_EQ(frame->popup_menu_count, 16);
    ASSERT_EQ(menu->GetMenuItemCount(), 18u);  // 16 windows, separator, reset
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel(), "w16");
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 109);
    EXPECT_EQ(menu->FindItemByPosition(15)->GetItemLabel(), "w1");
    EXPECT_TRUE(menu->FindItemByPosition(16)->IsSeparator());
    EXPECT_EQ(menu->FindItemByPosition(17)->GetId(), XIRR_POPUP_MENU_RESET);
    EXPECT_EQ(menu->FindItem(XIRR_POPUP_MENU_NOT_CONNECTED), nullptr);

    // Choosing the entry labelled w1 opens w1 and ticks it.
    wxCommandEvent choose(wxEVT_MENU, 94);
    frame->ProcessWindowEvent(choose);
    EXPECT_TRUE(popups()->find_window("w1")->IsShown());
    EXPECT_TRUE(menu->IsChecked(94));

    // Labels are shown with "&" kept literal.
    frame->connection_closed("Connection closed by server.");
    menu = bar->GetMenu(1);
    EXPECT_EQ(bar->GetMenuLabel(1), "&Popups");
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), XIRR_POPUP_MENU_NOT_CONNECTED);
    EXPECT_FALSE(menu->IsEnabled(XIRR_POPUP_MENU_NOT_CONNECTED));
    EXPECT_EQ(frame->popup_menu_count, 0);
    record("window_create", "Fish & Chips\nF\n10 5\n\n");
    EXPECT_EQ(bar->GetMenu(1)->FindItemByPosition(0)->GetItemLabel(), "Fish && Chips");
    EXPECT_EQ(bar->GetMenu(1)->FindItemByPosition(0)->GetItemLabelText(), "Fish & Chips");
}

TEST_F(PopupFrame, AWindowWhoseNameShowsNothingGetsABlankMenuEntry)
{
    wxMenuBar *bar = new wxMenuBar;
    wxMenu *menu = new wxMenu;
    menu->Append(XIRR_POPUP_MENU_NOT_CONNECTED, "Not Connected");
    bar->Append(menu, "&Popups");
    frame->SetMenuBar(bar);
    frame->menu_bar = bar;

    // An empty name, and one of control bytes only (dropped from the label); neither may stop the
    // client in the toolkit's assertion about empty labels.
    record("window_create", "\nNo name\n10 5\n\n");
    record("window_create", "\x01\x02\nControl\n10 5\n\n");
    EXPECT_NE(popups()->find_window(""), nullptr);
    EXPECT_NE(popups()->find_window("\x01\x02"), nullptr);
    menu = bar->GetMenu(0);
    EXPECT_EQ(frame->popup_menu_count, 2);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabel(), " ");
    EXPECT_EQ(menu->FindItemByPosition(1)->GetItemLabel(), " ");
}

TEST_F(PopupFrame, GeometryComesBackFromTheCharacterFileAndIsSavedToIt)
{
    // A character file with a stored place for "inv".
    QConfig::get()->select_character("Kestrel");
    popup_window_geometry stored;
    stored.set_name("inv");
    stored.x = 321;
    stored.y = 222;
    stored.width = 400;
    stored.height = 300;
    QConfig::get()->set_popup_window_geometry(stored);
    ASSERT_EQ(QConfig::get()->save_system_config_file(), 1);

    record("window_create", "inv\nInventory\n40 20\ninventory\n");
    xirr_popup_window *inv = popups()->find_window("inv");
    EXPECT_EQ(inv->GetSize(), wxSize(400, 300));
    EXPECT_EQ(inv->GetPosition(), wxPoint(321, 222));

    inv->SetSize(150, 160, 420, 310);
    frame->connection_closed("Connection to server lost.");  // saves the geometry before destroying
    ASSERT_EQ(QConfig::get()->save_system_config_file(), 1);
    std::string saved = qtest::read_file(std::string(xirr_client_get_config_directory()) + "/char_configs/Kestrel.cfg");
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("<name>inv</name>\n      <x>150</x>\n      <y>160</y>\n      <width>420</width>\n      "
                         "<height>310</height>"),
              std::string::npos)
        << saved;

    // A new definition after the loss finds the saved place.
    wxTheApp->ProcessIdle();
    record("window_create", "inv\nInventory\n40 20\ninventory\n");
    EXPECT_EQ(popups()->find_window("inv")->GetPosition(), wxPoint(150, 160));
    EXPECT_EQ(popups()->find_window("inv")->GetSize(), wxSize(420, 310));
}

}  // namespace
