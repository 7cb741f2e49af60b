// menu_e2e.cpp - the menu bar of the real client, driven from the keyboard: Alt+F opens the File menu,
// and a toggle chosen from the Preferences menu changes the next "qxlstatus" line the server receives.
//
// Keys go to whichever window has the focus, so these tests run the client on an X server of their own
// (started here, on a display number it picks itself) where no other test's window can take it.
// MENU_E2E_SCREENSHOTS=folder keeps a picture of each of the seven menus there.
#include "sim_harness.h"

using namespace e2e;

namespace {

// An Xvfb of this test only; DISPLAY points at it while it runs.
struct private_display {
    pid_t pid = -1;

    bool start()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        std::string fd_text = std::to_string(fds[1]);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The display number comes back on this descriptor, which must stay open in the child.
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
        const char *argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
        int r = posix_spawnp(&pid, "Xvfb", &fa, nullptr, (char **)argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (r != 0) {
            pid = -1;
            close(fds[0]);
            return false;
        }
        std::string number;
        long long deadline = now_ms() + 20000;
        char c;
        while (now_ms() < deadline) {
            struct pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty())
            return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    ~private_display()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        long long deadline = now_ms() + 5000;
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (now_ms() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            usleep(20000);
        }
    }
};

bool xdotool(const std::vector<std::string> &args, std::string *out = nullptr)
{
    std::vector<std::string> cmd = {"xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return run_command(cmd, 10000, out) == 0;
}

// The client's frame, focused, so keys reach it.
bool focus_client()
{
    std::string out;
    for (long long deadline = now_ms() + 30000; now_ms() < deadline; usleep(200000)) {
        if (!xdotool({"search", "--name", "^Morvane"}, &out) || out.empty())
            continue;
        std::string window = out.substr(0, out.find('\n'));
        if (xdotool({"windowfocus", "--sync", window}))
            return true;
    }
    return false;
}

// The "qxlstatus" lines the sim received, in order.
std::vector<std::string> status_lines(const sim_process &sim)
{
    std::vector<std::string> lines;
    const std::string key = "game 1 recv qxlstatus ";
    for (size_t at = sim.out.find(key); at != std::string::npos; at = sim.out.find(key, at + 1)) {
        size_t from = at + key.size();
        lines.push_back(sim.out.substr(from, sim.out.find('\n', from) - from));
    }
    return lines;
}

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
    long long deadline = now_ms() + 20000;
    while (status_lines(sim).size() <= first.size() && now_ms() < deadline)
        sim.pump(200);
    std::vector<std::string> after = status_lines(sim);
    ASSERT_GT(after.size(), first.size()) << sim.out;
    std::string expected = first.back();
    expected[5] = '0';
    EXPECT_EQ(after[first.size()], expected);
    // The mark followed the setting: choosing it again turns the status bar back on.
    open_preferences();
    ASSERT_TRUE(xdotool({"key", "s"}));
    deadline = now_ms() + 20000;
    while (status_lines(sim).size() <= after.size() && now_ms() < deadline)
        sim.pump(200);
    std::vector<std::string> again = status_lines(sim);
    ASSERT_GT(again.size(), after.size()) << sim.out;
    EXPECT_EQ(again[after.size()], first.back());
}

}  // namespace
