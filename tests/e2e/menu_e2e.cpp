// menu_e2e.cpp - the menu bar of the real client, driven from the keyboard: Alt+F opens the File menu,
// and a toggle chosen from the Preferences menu changes the next "qxlstatus" line the server receives.
//
// Keys go to whichever window has the focus, so these tests run the client on an X server of their own
// (x_keyboard.h) where no other test's window can take it.
// MENU_E2E_SCREENSHOTS=folder keeps a picture of each of the seven menus there.
#include "sim_harness.h"
#include "x_keyboard.h"

using namespace e2e;

namespace {

// Light pixels (menu backgrounds) in the top-left corner, where the menus drop down.
long light_pixels(const screen_shot &s)
{
    long n = 0;
    for (int y = 0; y < 600 && y < s.height; y++)
        for (int x = 0; x < 500 && x < s.width; x++) {
            const unsigned char *p = &s.rgb[((size_t)y * s.width + x) * 3];
            if (p[0] > 220 && p[1] > 220 && p[2] > 220)
                n++;
        }
    return n;
}

class MenuE2E : public testing::Test {
protected:
    private_display display;
    sim_process sim;
    client_process client;

    void SetUp() override
    {
        if (!client_process::built())
            GTEST_SKIP() << client_process::binary() << " is not built in this tree";
        ASSERT_TRUE(display.start()) << "Xvfb could not be started";
        std::string script = qtest::path("login.script");
        ASSERT_TRUE(qtest::write_file(script, "expect-prefix _Quillet \nrecord login Kestrel\n"
                                              "sendline Welcome, Kestrel.\nwait 60000\n"));
        ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "120"})) << sim.out;
        ASSERT_TRUE(client.start(sim));
        // Logged in: the client reports its settings once.
        ASSERT_TRUE(sim.wait_for("game 1 recv qxlstatus ", 60000)) << sim.out;
        ASSERT_TRUE(focus_client());
        usleep(500000);
    }
};

TEST_F(MenuE2E, AltFOpensTheFileMenu)
{
    screen_shot before, open, closed;
    ASSERT_TRUE(take_screenshot(before));
    ASSERT_TRUE(xdotool({"key", "alt+f"}));
    usleep(1500000);
    ASSERT_TRUE(take_screenshot(open, qtest::path("file-menu.png")));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    usleep(1000000);
    ASSERT_TRUE(take_screenshot(closed));
    // The open menu is a light box of five items over the black main window (about 130 x 125 pixels).
    EXPECT_GT(light_pixels(open), light_pixels(before) + 8000);
    EXPECT_LT(light_pixels(closed), light_pixels(before) + 2000);
    EXPECT_TRUE(client.running());

    // Each menu in turn, kept for a person to look at when asked for.
    const char *keep = getenv("MENU_E2E_SCREENSHOTS");
    if (keep) {
        static const char *const names[] = {"file", "preferences", "themes", "popups", "maps", "online-info", "help"};
        // Right opens the submenu under the highlight first, so it takes two steps past Preferences and
        // Themes (their first items are submenus).
        static const int rights[] = {0, 1, 2, 2, 1, 1, 1};
        ASSERT_TRUE(xdotool({"key", "alt+f"}));
        for (int i = 0; i < 7; i++) {
            for (int r = 0; r < rights[i]; r++) {
                xdotool({"key", "Right"});
                usleep(400000);
            }
            usleep(1000000);
            screen_shot s;
            take_screenshot(s, std::string(keep) + "/menu-" + names[i] + ".png");
        }
        xdotool({"key", "Escape"});
    }
}

// "&Preferences" and "&Popups" share their mnemonic, so Alt+P alternates between them: the way in that
// always lands on Preferences is File, then one menu to the right.
void open_preferences()
{
    ASSERT_TRUE(xdotool({"key", "alt+f"}));
    usleep(800000);
    ASSERT_TRUE(xdotool({"key", "Right"}));
    usleep(800000);
}

TEST_F(MenuE2E, ToggleFromTheMenuChangesTheNextStatusReport)
{
    std::vector<std::string> first = status_lines(sim);
    ASSERT_FALSE(first.empty());
    // "&Status Bar" is the sixth figure of the report, on by default.
    ASSERT_GE(first.back().size(), 6u);
    ASSERT_EQ(first.back()[5], '1') << first.back();
    open_preferences();
    ASSERT_TRUE(xdotool({"key", "s"}));
    std::vector<std::string> after = wait_status_lines(sim, first.size(), 20000);
    ASSERT_GT(after.size(), first.size()) << sim.out;
    std::string expected = first.back();
    expected[5] = '0';
    EXPECT_EQ(after[first.size()], expected);
    // The mark followed the setting: choosing it again turns the status bar back on.
    open_preferences();
    ASSERT_TRUE(xdotool({"key", "s"}));
    std::vector<std::string> again = wait_status_lines(sim, after.size(), 20000);
    ASSERT_GT(again.size(), after.size()) << sim.out;
    EXPECT_EQ(again[after.size()], first.back());
}

}  // namespace
