// exit_e2e.cpp - leaving the game the way a player does: the window manager's close request
// (WM_DELETE_WINDOW) while playing brings up the "Logoff Warning"; its Logoff button sends the logoff
// sequence, which morvane-sim answers with the logoff event before it closes the link; a second close
// request, now offline, ends the client with status 0 and its settings saved. Screenshots show the
// dialog and the background (kept in the test's HOME; copied to $QUILLET_E2E_SHOTS when set).
#include "sim_harness.h"
#include "x_keyboard.h"

// After the test headers: Xlib's macros (None, Status, ...) would break them.
#include <X11/Xlib.h>

using namespace e2e;

namespace {

// The id of the first visible window whose whole title matches the regular expression title, waiting
// for it (quiet_ms without progress: progress_wait.h); 0 when none.
unsigned long find_window(const std::string &title, int quiet_ms)
{
    qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
    while (wait.go_on()) {
        std::string out;
        if (xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}, &out, 5000) &&
            !out.empty())
            return strtoul(out.c_str(), nullptr, 10);
        usleep(100000);
    }
    return 0;
}

// Asks the window to close the way a window manager does: a WM_PROTOCOLS client message carrying
// WM_DELETE_WINDOW.
bool send_delete_window(unsigned long window)
{
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    Status ok = XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return ok != 0;
}

void keep_screenshot(const std::string &name)
{
    std::string png = qtest::path(name);
    screen_shot shot;
    EXPECT_TRUE(take_screenshot(shot, png));
    if (const char *dir = getenv("QUILLET_E2E_SHOTS"))
        run_command({"cp", png, std::string(dir) + "/" + name}, 5000);
}

// Waits for the client process to end: its exit status, or -1 when it did not end (quiet_ms without
// progress).
int wait_client_exit(client_process &client, int quiet_ms)
{
    qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
    while (wait.go_on()) {
        int status = 0;
        if (waitpid(client.pid, &status, WNOHANG) == client.pid) {
            client.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        usleep(50000);
    }
    return -1;
}

}  // namespace

TEST(ExitE2E, WindowCloseWhilePlayingAsksLogsOffCleanlyAndTheNextCloseExitsWithSettingsSaved)
{
    NEED_CLIENT();
    std::string script = qtest::path("logoff.script");
    ASSERT_TRUE(qtest::write_file(script,
                                  "expect-prefix _Quillet \n"
                                  "record login Kestrel\n"
                                  "sendline Welcome to Morvane, Kestrel!\n"
                                  "timeout 60000\n"
                                  "expect quit -check\n"
                                  "sendline You may quit safely here.\n"
                                  "expect \n"
                                  "expect recall\n"
                                  "expect quit -f\n"
                                  "expect recall\n"
                                  "expect quit -f\n"
                                  "record event logoff\n"
                                  "sendline Farewell, Kestrel. Come back soon!\n"
                                  "close\n"));
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "150"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 step 3 sendline ok", 60000)) << sim.out;
    // Titled "Morvane", and "Morvane - Player Kestrel" once the login is shown.
    unsigned long main_window = find_window("Morvane( - .*)?", 20000);
    ASSERT_NE(main_window, 0ul);
    sleep(1);
    keep_screenshot("playing-background.png");

    // The window manager's close: the client asks the server whether quitting is safe and asks the
    // player; it does not go away.
    ASSERT_TRUE(send_delete_window(main_window));
    ASSERT_TRUE(sim.wait_for("game 1 recv quit -check", 10000)) << sim.out;
    unsigned long dialog = find_window("Logoff Warning", 10000);
    ASSERT_NE(dialog, 0ul) << "no Logoff Warning dialog";
    sleep(1);
    keep_screenshot("logoff-warning.png");
    EXPECT_TRUE(client.running());
    EXPECT_EQ(sim.out.find("game 1 recv recall"), std::string::npos) << "nothing is sent before the player decides";

    // Enter presses "&Logoff", the dialog's default (never "Exit Program").
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", std::to_string(dialog)}, nullptr, 10000));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"}, nullptr, 10000));
    ASSERT_TRUE(sim.wait_for("game 1 script ok", 20000)) << sim.out;
    // The whole sequence arrived, in order, before the sim closed the link.
    size_t at = sim.out.find("game 1 recv quit -check");
    for (const char *line : {"game 1 recv \n", "game 1 recv recall\n", "game 1 recv quit -f\n", "game 1 recv recall\n",
                             "game 1 recv quit -f\n"}) {
        size_t next = sim.out.find(line, at + 1);
        ASSERT_NE(next, std::string::npos) << "missing " << line << sim.out;
        at = next;
    }
    EXPECT_LT(at, sim.out.find("step 14 close"));
    sleep(1);
    EXPECT_TRUE(client.running()) << "the client never exits by itself after a logoff";

    // Offline now: the next close request ends the client at once.
    ASSERT_TRUE(send_delete_window(main_window));
    EXPECT_EQ(wait_client_exit(client, 15000), 0);
    std::string cfg_dir = client.home + "/Library/Morvane";
    std::string cfg = qtest::read_file(cfg_dir + "/morvane.cfg");
    EXPECT_NE(cfg, "") << "settings not saved";
    EXPECT_NE(qtest::read_file(cfg_dir + "/char_configs/Kestrel.cfg"), "") << cfg;
}
