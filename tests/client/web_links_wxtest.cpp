// web_links_wxtest.cpp - the frame's web page items through a recording URL opener, a failing opener's
// apology (at once, or on a later tick for one that started but could not run), and "//help" and
// "//version" typed in the input line.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "client_hooks.h"
#include "command_line.h"
#include "config_dir.h"
#include "display_text.h"
#include "font.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "main_window.h"
#include "menu_bar.h"
#include "qconfig.h"
#include "test_env.h"
#include "themes.h"
#include "web_links.h"
#include "words.h"

namespace {

// Each test gets a fresh frame whose URL opener is a shell script. The script appends the argument
// count and the first argument, so "1|url" shows that the URL arrived as exactly one argument.
class FrameWebLinks : public ::testing::Test {
protected:
    xirr_mw *frame = nullptr;
    std::string opener_log;

    void SetUp() override
    {
        // Runs before the variables are set. The opener variable is in place before open_frame is
        // called.
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        setenv("QUILLET_WEB_HOST", "127.0.0.1:8081", 1);
        setenv("QUILLET_GAME_SERVER", "127.0.0.1:4000", 1);
        opener_log = qtest::path("opened.txt");
        std::string script = qtest::path("opener.sh");
        // The script appends with >>, so each call adds one line and earlier lines stay.
        ASSERT_TRUE(qtest::write_file(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " + opener_log + "\n"));
        // Without execute permission the script could not start, and every test would see the
        // failing-opener path instead.
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        setenv("QUILLET_URL_OPENER", script.c_str(), 1);
        frame = qtest::open_frame();
    }

    void TearDown() override
    {
        qtest::close_frame(frame);
    }

    void tick() { qtest::tick_frame(frame); }

    std::string shown() { return qtest::display_text(frame->main_window); }

    // The opener runs as its own process, so its line may appear late. The loop rereads the log up
    // to 100 times, 20 ms apart, about 2 s in all. It returns whatever is there even when it is
    // short, so a failed comparison shows the partial log.
    std::string opened(size_t lines_wanted)
    {
        std::string s;
        for (int i = 0; i < 100; i++) {
            s = qtest::read_file(opener_log);
            size_t lines = 0;
            for (char c : s) lines += c == '\n';
            if (lines >= lines_wanted) break;
            wxMilliSleep(20);
        }
        return s;
    }
};

TEST_F(FrameWebLinks, EachItemOpensItsPageAsOneArgumentAndSaysSo)
{
    struct row {
        int item;  // the menu identifier
        const char *url, *message;
    } rows[] = {
        {79, "http://127.0.0.1:8081/?qx", "Opening the main Morvane web page in your browser..."},
        {80, "http://127.0.0.1:8081/forum", "Opening the Morvane Player Forums in your browser..."},
        {81, "http://127.0.0.1:8081/guides?qx", "Opening the Morvane Player Guides page"},
        {82, "http://127.0.0.1:8080/help", "Opening the help page search engine"},
        {83, "http://127.0.0.1:8081/maps?qx", "Opening the Morvane Maps page"},
        {84, "http://127.0.0.1:8080/shops", "Opening the Morvane Stores and Shops page"},
        {85, "http://127.0.0.1:8080/spells", "Opening the Morvane Spells and Skills page"},
        {86, "http://127.0.0.1:8081/quests?qx", "Opening the Morvane Quest Guides"},
        {87, "http://127.0.0.1:8080/areas", "Opening the Morvane Area list"},
        {88, "http://127.0.0.1:8080/rules", "Opening the Morvane Rules"},
        {89, "http://127.0.0.1:8080/commands", "Opening the Morvane Command list"},
        {90, "http://127.0.0.1:8080/socials", "Opening the Morvane Social list"},
        {91, "http://127.0.0.1:8080/faq", "Opening the Morvane FAQ"},
        {92, "http://127.0.0.1:8080/changes", "Opening the Morvane Changelog"},
    };
    std::string expected;
    size_t n = 0;
    for (const row &r : rows) {
        EXPECT_EQ(xirr_run_menu_command(frame, r.item), 1) << r.item;
        // Because the log only grows, the expected text accumulates, and n is the line count the
        // log must reach after this item.
        expected += std::string("1|") + r.url + "\n";
        EXPECT_EQ(opened(++n), expected) << r.url;
        // Only a prefix of each message is checked, since some messages go on past the quoted
        // words.
        EXPECT_NE(shown().find(r.message), std::string::npos) << r.message;
    }
}

TEST_F(FrameWebLinks, AFailingOpenerGivesOnlyItsApologyOnTheNextTick)
{
    // When the opener cannot be started at all, no "Opening" message is printed. The apology, a
    // blank line and the URL wait until the next tick.
    setenv("QUILLET_URL_OPENER", qtest::path("no-such-opener").c_str(), 1);
    frame->open_web_page_id(XIRR_WEB_RULES);
    EXPECT_EQ(shown().find("Opening the Morvane Rules"), std::string::npos);
    EXPECT_EQ(shown().find("Sorry, but I can't seem open your browser."), std::string::npos) << "queued, not yet shown";
    tick();
    std::string text = shown();
    EXPECT_NE(text.find("Sorry, but I can't seem open your browser.\n\nhttp://127.0.0.1:8080/rules\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Opening the Morvane Rules"), std::string::npos);
}

// An opener that starts but cannot run ends a moment later: the item has said "Opening..." by then,
// and a later tick adds the apology.
TEST_F(FrameWebLinks, AnOpenerThatStartsButCannotRunIsApologisedForOnALaterTick)
{
    // This script starts but exits with status 127. The start itself succeeds, so "Opening" is
    // shown at once. The loop then ticks up to 250 times, 20 ms apart, about 5 s, until the
    // apology appears.
    std::string script = qtest::path("broken-opener.sh");
    ASSERT_TRUE(qtest::write_file(script, "#!/bin/sh\nexit 127\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    setenv("QUILLET_URL_OPENER", script.c_str(), 1);
    frame->open_web_page_id(XIRR_WEB_RULES);
    EXPECT_NE(shown().find("Opening the Morvane Rules"), std::string::npos);
    const std::string apology = "Sorry, but I can't seem open your browser.\n\nhttp://127.0.0.1:8080/rules\n";
    for (int i = 0; i < 250 && shown().find(apology) == std::string::npos; i++) {
        wxMilliSleep(20);
        tick();
    }
    EXPECT_NE(shown().find(apology), std::string::npos) << shown();
}

// Offered and called by nothing: the help blocks' separator alone, with no line feed of its own before it.
TEST_F(FrameWebLinks, PrintSeparatorLineAppendsOneSeparator)
{
    frame->print("before");
    frame->print_separator_line();
    frame->print("after");
    // The dashes run straight into "after", so the separator adds no line feed after itself.
    EXPECT_NE(shown().find("before\n=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=after"), std::string::npos)
        << shown();
}

TEST_F(FrameWebLinks, HelpAndVersionCommandsPrintTheirBlocks)
{
    // launcher_version is shared state. It is cleared after the checks so later tests see no
    // launcher line.
    safe_strcpy(launcher_version, "2.5", (int)sizeof launcher_version);
    frame->process_input_line("//help", 1);
    std::string text = shown();
    EXPECT_NE(text.find("Keyboard controls you can use with this client:"), std::string::npos) << text;
    EXPECT_NE(text.find("Control-Shift 1-9 - quick enable/disable of various features"), std::string::npos);
    // The frame has not connected, so the keyboard help leaves out the function-key line.
    EXPECT_EQ(text.find("F1-F12"), std::string::npos) << "offline: no function-key line";

    frame->process_input_line("//version", 1);
    text = shown();
    EXPECT_NE(text.find("Morvane Client Version: 1.096-mst-alpha1\nLauncher Version:          2.5\nClient config directory:   " +
                        std::string(xirr_client_get_config_directory()) + "\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nUnable to retrieve server version."), std::string::npos);
    launcher_version[0] = 0;

    // Still offline, so the basic help prints only the offline message.
    frame->show_basic_help();
    EXPECT_NE(shown().find("You must be connected to the server to view the in-game help."), std::string::npos);
}

}  // namespace
