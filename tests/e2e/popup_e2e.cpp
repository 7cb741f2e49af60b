// popup_e2e.cpp - popups and channel tabs in the quillet process against morvane-sim in scripted mode:
// the lines the sim receives when a popup opens and closes (Ctrl+2 typed with xdotool), and screenshots
// of an inventory popup and two channel tabs, with pixel probes of what they show.
#include <sys/stat.h>

#include "sim_harness.h"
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
