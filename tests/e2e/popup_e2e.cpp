// popup_e2e.cpp - popups and channel tabs in the quillet process against morvane-sim in scripted mode:
// the lines the sim receives when a popup opens and closes (Ctrl+2 typed with xdotool), and screenshots
// of an inventory popup and two channel tabs, with pixel probes of what they show; and, under a window
// manager, a popup's scroll bar read off the screen while the wheel scrolls it, each time it opens.
#include <sys/stat.h>

#include "sim_harness.h"
#include "window_manager.h"
#include "x_keyboard.h"

using namespace e2e;

namespace {

bool have_xdotool() { return access("/usr/bin/xdotool", X_OK) == 0; }

std::string received_lines(const sim_process &sim)
{
    std::string out;
    for (const std::string &line : sim.received()) out += line + "\n";
    return out;
}

// Ctrl and a digit into the client's main window (the input line has the focus).
bool press_ctrl(const char *digit)
{
    std::string ids;
    if (!xdotool({"search", "--name", "^Morvane"}, &ids, 10000) || ids.empty()) return false;
    std::string id = ids.substr(0, ids.find('\n'));
    xdotool({"windowfocus", "--sync", id}, nullptr, 10000);
    return xdotool({"key", "--clearmodifiers", std::string("ctrl+") + digit}, nullptr, 10000);
}

}  // namespace

TEST(PopupE2E, InventoryPopupOpensAndClosesAndTwoChannelTabsShowUnseenText)
{
    if (!client_process::built()) GTEST_SKIP() << client_process::binary() << " is not built in this tree";
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";
    if (!have_xdotool()) GTEST_SKIP() << "xdotool is not installed";
    private_display display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    std::string script =
        "expect-prefix _Quillet \n"
        "record login Kestrel\n"
        "record window_create Inventory\\nYour pack\\n40 12\\ninventory\\n\n"
        "record window_create Who\\nWho is on\\n36 10\\nwho\\nnowrap\\n\n"
        "record divert Inventory\n"
        "sendline \\e[1m\\e[33mYou are carrying:\\e[0m\n"
        "sendline   a short sword\n"
        "sendline   a loaf of bread\n"
        "tag undivert\n"
        "record chdiv gossip\n"
        "sendline \\e[1m\\e[35m[gossip] Vell: hello all\\e[0m\n"
        "tag chudiv\n"
        "record chdiv ooc\n"
        "sendline \\e[1m\\e[35m[ooc] Brannoc: lag?\\e[0m\n"
        "tag chudiv\n"
        "sendline Records sent.\n"
        "timeout 90000\n"
        "expect qxlwindow open Inventory\n"
        "expect inventory\n"
        "expect qxlwindow close Inventory\n"
        "wait 5000\n";
    std::string script_path = qtest::path("popups.script");
    ASSERT_TRUE(qtest::write_file(script_path, script));

    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script_path, "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    // The character's file enables the channel window (and keeps channel text out of the main window).
    std::string home = qtest::path("client-home");
    mkdir(home.c_str(), 0700);
    mkdir((home + "/Library").c_str(), 0700);
    mkdir((home + "/Library/Morvane").c_str(), 0700);
    mkdir((home + "/Library/Morvane/char_configs").c_str(), 0700);
    ASSERT_TRUE(qtest::write_file(home + "/Library/Morvane/char_configs/Kestrel.cfg",
                                  "<single_config>\n  <name>Kestrel</name>\n"
                                  "  <channel_window_enable>1</channel_window_enable>\n"
                                  "  <channel_window_dupe>0</channel_window_dupe>\n"
                                  "  <popup_window_list>\n    <single_popup_window>\n      <name>Inventory</name>\n"
                                  "      <x>1010</x>\n      <y>300</y>\n      <width>0</width>\n      <height>0</height>\n"
                                  "    </single_popup_window>\n  </popup_window_list>\n</single_config>\n"));
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 step 16 sendline ok", 60000)) << sim.out;
    screen_shot tabs;
    std::string shots = std::string(QUILLET_BINARY_DIR) + "/e2e-shots";
    mkdir(shots.c_str(), 0755);
    // The two channels got text while "(all)" was shown: their tabs carry red labels. The client may be
    // slow to paint (sanitizer builds, a loaded machine): look again while it works (progress_wait.h).
    long red_labels = 0;
    for (qtest::helper_wait wait{std::chrono::seconds(20)}; wait.go_on(); usleep(500000)) {
        ASSERT_TRUE(take_screenshot(tabs));
        red_labels = tabs.count(200, 255, 0, 60, 0, 60);
        if (red_labels > 30) break;
    }
    take_screenshot(tabs, shots + "/channel-tabs.png");
    EXPECT_GT(red_labels, 30) << "red label pixels " << red_labels;

    ASSERT_TRUE(press_ctrl("2"));  // the row counts newest first: Who is 1, Inventory 2
    ASSERT_TRUE(sim.wait_for("game 1 step 19 expect ok", 20000)) << received_lines(sim);
    screen_shot popup;
    // Bold yellow text ("You are carrying:") in the popup at (1010, 300), beside the main frame: with no
    // window manager under the test display nothing keeps the popup above the frame it floats on.
    long yellow = 0;
    long yellow_before = tabs.count(200, 255, 200, 255, 0, 80);
    for (qtest::helper_wait wait{std::chrono::seconds(20)}; wait.go_on(); usleep(500000)) {
        ASSERT_TRUE(take_screenshot(popup));
        yellow = popup.count(200, 255, 200, 255, 0, 80) - yellow_before;
        if (yellow > 50) break;
    }
    take_screenshot(popup, shots + "/inventory-popup.png");
    EXPECT_GT(yellow, 50) << "new yellow pixels " << yellow << "\n" << received_lines(sim);

    ASSERT_TRUE(press_ctrl("2"));  // the row counts newest first: Who is 1, Inventory 2
    ASSERT_TRUE(sim.wait_for("game 1 step 20 expect ok", 20000)) << received_lines(sim);
    std::string lines = received_lines(sim);
    // Exactly as the sim received them, in this order.
    size_t open = lines.find("qxlwindow open Inventory\ninventory\n");
    size_t close = lines.find("qxlwindow close Inventory\n");
    EXPECT_NE(open, std::string::npos) << lines;
    EXPECT_NE(close, std::string::npos) << lines;
    EXPECT_LT(open, close);
    EXPECT_TRUE(client.running());
}

namespace {

// The rows of a scroll bar's thumb as the screen shows it: in the screen column x, between rows top and
// bottom, the longest run of pixels darker than the track (the column's commonest colour) by more than
// a little. false when there is no such run.
bool thumb_rows(const screen_shot &shot, int x, int top, int bottom, int *first, int *last)
{
    if (x < 0 || x >= shot.width || top < 0 || bottom > shot.height || top >= bottom) return false;
    auto level = [&](int y) {
        const unsigned char *p = &shot.rgb[((size_t)y * shot.width + x) * 3];
        return (p[0] + p[1] + p[2]) / 3;
    };
    int counts[256] = {};
    for (int y = top; y < bottom; y++) counts[level(y)]++;
    int track = 0;
    for (int v = 0; v < 256; v++)
        if (counts[v] > counts[track]) track = v;
    int best_first = -1, best_len = 0;
    for (int y = top; y < bottom;) {
        if (level(y) >= track - 30) {
            y++;
            continue;
        }
        int end = y;
        while (end < bottom && level(end) < track - 30) end++;
        if (end - y > best_len) best_first = y, best_len = end - y;
        y = end;
    }
    if (best_len < 4) return false;
    *first = best_first - top;
    *last = best_first + best_len - 1 - top;
    return true;
}

}  // namespace

// A popup whose page comes again each time it opens, closed and opened again under a window manager:
// the mouse wheel scrolls its text, and the thumb of its scroll bar moves with the text every time, as
// the screen shows it (the thumb stayed where it was after the popup opened again, until its window's
// size changed).
TEST(PopupE2E, TheWheelMovesThePopupsThumbEachTimeItOpens)
{
    if (!client_process::built()) GTEST_SKIP() << client_process::binary() << " is not built in this tree";
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";
    if (!have_xdotool()) GTEST_SKIP() << "xdotool is not installed";
    if (access("/usr/bin/openbox", X_OK) != 0) GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
    private_display display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";
    window_manager wm;
    ASSERT_TRUE(wm.start()) << "openbox did not take the screen";

    std::string script = "expect-prefix _Quillet \n"
                         "record login Kestrel\n"
                         "record window_create Bestiary\\nBestiary\\n40 12\\nbestiary\\n\n"
                         "sendline Records sent.\n"
                         "timeout 120000\n";
    std::string one_page = "record divert Bestiary\n";
    for (int i = 1; i <= 60; i++) one_page += "sendline   " + std::to_string(i) + ". the rat of the fen\n";
    one_page += "tag undivert\n";
    for (int round = 0; round < 3; round++) {
        script += "expect qxlwindow open Bestiary\n" + one_page;
        if (round < 2) script += "expect qxlwindow close Bestiary\n";
    }
    script += "wait 60000\n";
    std::string script_path = qtest::path("bestiary.script");
    ASSERT_TRUE(qtest::write_file(script_path, script));
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script_path, "--once", "--exit-after", "200"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv qxlstatus ", 60000)) << sim.out;
    const unsigned long frame = find_window("Morvane.*");
    ASSERT_NE(frame, 0UL) << "the client's frame is not on the screen";
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", std::to_string(frame)}));

    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE("opened " + std::to_string(round + 1) + " times");
        ASSERT_TRUE(press_ctrl("1"));
        const unsigned long popup = find_window("Bestiary");
        ASSERT_NE(popup, 0UL) << "the popup is not on the screen";
        // Its page has come (the sim sent it once the popup asked).
        ASSERT_TRUE(sim.wait_for("game 1 step " + std::to_string(5 + round * 64 + 63) + " tag ok", 30000))
            << received_lines(sim);
        // Where the window is on the screen, and its size (without the window manager's frame).
        int px = 0, py = 0;
        unsigned pw = 0, ph = 0;
        {
            Window root = 0, child = 0;
            int x = 0, y = 0;
            unsigned border = 0, depth = 0;
            ASSERT_TRUE(XGetGeometry(wm.x, (Window)popup, &root, &x, &y, &pw, &ph, &border, &depth));
            ASSERT_TRUE(XTranslateCoordinates(wm.x, (Window)popup, root, 0, 0, &px, &py, &child));
        }
        ASSERT_GT(pw, 50u);
        // The bar stands at the window's right edge, inside the two-pixel edge.
        const int column = px + (int)pw - 9;
        screen_shot shot;
        int first = -1, last = -1;
        ASSERT_TRUE(screenshot_when(
            shot, [&](const screen_shot &s) { return thumb_rows(s, column, py, py + (int)ph, &first, &last); }, 20000))
            << "no thumb in the popup's scroll bar";
        for (int step = 0; step < 3; step++) {
            const int was = first;
            ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(popup), "60", "60", "click", "5"}));
            const bool moved = screenshot_when(
                shot,
                [&](const screen_shot &s) { return thumb_rows(s, column, py, py + (int)ph, &first, &last) && first > was; },
                5000);
            EXPECT_TRUE(moved) << "step " << step << ": the thumb stayed at rows " << was << " after the wheel";
        }
        ASSERT_TRUE(press_ctrl("1"));  // closed
        if (round < 2)
            ASSERT_TRUE(sim.wait_for("recv qxlwindow close Bestiary", 20000)) << received_lines(sim);
    }
    EXPECT_TRUE(client.running());
}
