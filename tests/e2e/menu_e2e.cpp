// menu_e2e.cpp - the menu bar of the real client, driven from the keyboard: Alt+F opens the File menu,
// and a toggle chosen from the Preferences menu changes the next "qxlstatus" line the server receives.
//
// Keys go to whichever window has the focus, so these tests run the client on an X server of their own
// (x_keyboard.h) where no other test's window can take it.
// MENU_E2E_SCREENSHOTS=folder keeps a picture of each of the seven menus there.
#include <set>

#include "sim_harness.h"
#include "x_keyboard.h"

using namespace e2e;

namespace {

// Pixels of the top-left corner (where the menus drop down) that differ between two pictures.
long changed_pixels(const screen_shot &a, const screen_shot &b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    long n = 0;
    for (int y = 0; y < 300 && y < a.height; y++)
        for (int x = 0; x < 400 && x < a.width; x++) {
            size_t i = ((size_t)y * a.width + x) * 3;
            for (int c = 0; c < 3; c++)
                if (abs((int)a.rgb[i + c] - (int)b.rgb[i + c]) > 8) {
                    n++;
                    break;
                }
        }
    return n;
}

// Waits (bounded) until the corner shows the same picture twice in a row, and, when from is given, one that
// differs from it: a menu that opens or closes is drawn over a few ticks, later on a busy machine.
bool corner_settles(screen_shot &shot, const screen_shot *from = nullptr, int timeout_ms = 15000)
{
    screen_shot previous;
    return screenshot_when(shot, [&](const screen_shot &s) {
        bool still = previous.width == s.width && changed_pixels(previous, s) == 0;
        previous = s;
        return still && (!from || changed_pixels(*from, s) > 5000);
    }, timeout_ms);
}

// The client's visible top-level windows: the frame, and each open menu (a window of its own).
std::set<std::string> visible_windows()
{
    std::string out;
    xdotool({"search", "--onlyvisible", "--maxdepth", "1", "--class", "quillet"}, &out);
    std::set<std::string> ids;
    for (size_t at = 0, end; at < out.size(); at = end + 1) {
        end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        if (end > at) ids.insert(out.substr(at, end - at));
    }
    return ids;
}

// Presses a key that opens a menu or moves to the next one, and waits (bounded) until a menu window that
// was not there before is shown: from then on the menu has the keyboard.
bool menu_key(const std::string &key)
{
    std::set<std::string> before = visible_windows();
    if (!xdotool({"key", key})) return false;
    for (qtest::helper_wait wait{std::chrono::seconds(15)}; wait.go_on(); usleep(50000))
        for (const std::string &id : visible_windows())
            if (!before.count(id)) return true;
    return false;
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
    }
};

TEST_F(MenuE2E, AltFOpensTheFileMenu)
{
    screen_shot before, open, closed;
    ASSERT_TRUE(corner_settles(before));
    ASSERT_TRUE(menu_key("alt+f")) << "no menu window appeared";
    corner_settles(open, &before);
    ASSERT_TRUE(take_screenshot(open, qtest::path("file-menu.png")));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    screen_shot previous;
    screenshot_when(closed, [&](const screen_shot &s) {
        bool still = previous.width == s.width && changed_pixels(previous, s) == 0;
        previous = s;
        return still && changed_pixels(before, s) < 500;
    }, 15000);
    // The open menu is a box of five items, one highlighted, about 165 x 150 pixels; closed, the corner
    // looks as before.
    EXPECT_GT(changed_pixels(before, open), 5000);
    EXPECT_LT(changed_pixels(before, closed), 500);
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
    ASSERT_TRUE(menu_key("alt+f")) << "the File menu did not open";
    ASSERT_TRUE(menu_key("Right")) << "the Preferences menu did not open";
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
