// keyboard_focus_e2e.cpp - every line the player types reaches the server, under a window manager
// (openbox) as players run the client: after Tab, Shift+Tab and Control+Tab in the input line; typed at
// once after a popup window opens or closes, by Control and a digit and by a click on its popup button;
// and typed at once after a click anywhere: the frame's logo and background, each docked panel and the
// empty parts between them, a popup's text and scroll bar, the floating map. A window manager activates
// a window it maps unless asked not to, and while a popup is the active window the keys typed go to it:
// so the test of opening popups also watches the root window's _NET_ACTIVE_WINDOW and requires that no
// popup ever became the active window. A click in a popup or the floating map does make it the active
// window (it keeps the keyboard for its own keys), and the first key that types takes it back; so do
// the paste keys, whose text (from a clipboard owner of the test's, x_clipboard_owner.h) lands in the
// input line, and the paging keys, which page the main text.
//
// Keys and clicks go through the X server (xdotool), on the test's own X server (sim_harness.h), where
// this test's openbox is the only window manager.
#include <poll.h>
#include <spawn.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "sim_harness.h"
#include "window_manager.h"
#include "x_clipboard_owner.h"
#include "x_keyboard.h"

// After the test headers: Xlib's macros (None, Status, ...) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace e2e;

namespace {

bool have(const char *program) { return access(program, X_OK) == 0; }

// A click at (x, y) in a window; a negative coordinate counts from the window's right or bottom edge.
struct click_spot {
    const char *what;
    unsigned long window;
    int x, y;
};

std::string received_text(const sim_process &sim)
{
    std::string all;
    for (const std::string &line : sim.received()) all += line + "\n";
    return all;
}

// A character whose frame has nothing but the main window, the input line and the row of popup buttons
// along the bottom (layout 0, no button columns, no group display): the newest popup's button is the
// row's first, 4 pixels in from the client area's left edge and 42 up from its bottom, 39 pixels square.
const char *const character =
    "<single_config>\n<name>Kestrel</name>\n<current_layout>0</current_layout>\n"
    "<hint_button_enable>0</hint_button_enable>\n<direction_button_enable>0</direction_button_enable>\n"
    "<fkey_button_display>0</fkey_button_display>\n<group_status_display>0</group_status_display>\n"
    "<popup_display>1</popup_display>\n<channel_window_enable>0</channel_window_enable>\n</single_config>\n";

// Two popups: Inventory, then Who (the row's first button, and Control+1).
const char *const popup_records = "record window_create Inventory\\nYour pack\\n40 12\\ninventory\\n\n"
                                  "record window_create Who\\nWho is on\\n36 10\\nwho\\n\n";

class KeyboardFocusE2E : public testing::Test {
protected:
    private_display display;
    window_manager wm;
    sim_process sim;
    client_process client;
    unsigned long frame = 0;
    int frame_h = 0;           // the height of the frame's window
    std::string opened_pages;  // the URL opener's notes, a line a page

    void SetUp() override { start(character, popup_records); }

    // Starts openbox, the sim sending records after the login, and the client as the character of
    // character_file, with a URL opener that notes each page it is asked to open in opened_pages; returns
    // once the client is in play with its frame active.
    void start(const char *character_file, const std::string &records)
    {
        if (!client_process::built()) GTEST_SKIP() << client_process::binary() << " is not built in this tree";
        if (!have("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
        if (!have("/usr/bin/openbox")) GTEST_SKIP() << "openbox is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(display.start()) << "Xvfb could not be started";
        ASSERT_TRUE(wm.start()) << "openbox did not take the screen";

        std::string home = qtest::path("client-home");
        // (Already there when this process ran the other test first.)
        for (const char *sub : {"", "/Library", "/Library/Morvane", "/Library/Morvane/char_configs"})
            ASSERT_TRUE(mkdir((home + sub).c_str(), 0700) == 0 || errno == EEXIST) << home + sub;
        ASSERT_TRUE(qtest::write_file(home + "/Library/Morvane/char_configs/Kestrel.cfg", character_file));
        opened_pages = qtest::path("opened.txt");
        std::string opener = qtest::path("opener.sh");
        ASSERT_TRUE(qtest::write_file(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + opened_pages + "\n"));
        ASSERT_EQ(chmod(opener.c_str(), 0700), 0);
        client.env_overrides["QUILLET_URL_OPENER"] = opener;
        std::string script = write_script("focus.script", "expect-prefix _Quillet \n"
                                                          "record login Kestrel\n" +
                                                              records +
                                                              "sendline Records sent.\n"
                                                              "wait 240000\n");
        ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "280"})) << sim.out;
        ASSERT_TRUE(client.start(sim));
        // Logged in: the client reports its settings once.
        ASSERT_TRUE(sim.wait_for("game 1 recv qxlstatus ", 60000)) << sim.out;
        frame = find_window("Morvane.*");
        ASSERT_NE(frame, 0UL) << "the client's frame is not on the screen";
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", std::to_string(frame)}));
        std::string geometry;
        ASSERT_TRUE(xdotool({"getwindowgeometry", "--shell", std::to_string(frame)}, &geometry));
        frame_h = atoi(geometry.c_str() + geometry.find("HEIGHT=") + 7);
        ASSERT_GT(frame_h, 100);
    }

    // Types text and Enter, then waits until the sim received line (once more than before).
    bool type_line(const std::string &text, const std::string &line)
    {
        size_t before = count(line);
        return xdotool({"type", "--delay", "15", text}) && xdotool({"key", "Return"}) && arrived(line, before + 1);
    }
    // Clicks the spot; false when its window's size cannot be read or the click not made.
    static bool click(const click_spot &c)
    {
        int w = 0, h = 0;
        if (!size_of(c.window, &w, &h)) return false;
        const int x = c.x < 0 ? w + c.x : c.x, y = c.y < 0 ? h + c.y : c.y;
        return xdotool({"mousemove", "--window", std::to_string(c.window), std::to_string(x), std::to_string(y),
                        "click", "1"});
    }
    // Clicks the spot, then types a line at once, as a player does: the line must reach the server whole.
    void click_then_type(const click_spot &c)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(click(c));
        const std::string line = "say after click " + std::to_string(++clicks_typed);
        EXPECT_TRUE(type_line(line, line)) << "\"" << line << "\", typed after a click on " << c.what
                                           << ", did not reach the server\n" << received_text(sim);
    }
    int clicks_typed = 0;

    size_t count(const std::string &line)
    {
        size_t n = 0;
        for (const std::string &l : sim.received()) n += l == line;
        return n;
    }
    bool arrived(const std::string &line, size_t times)
    {
        for (qtest::helper_wait wait{std::chrono::seconds(20)}; wait.go_on((int64_t)sim.out.size()); sim.pump(100))
            if (count(line) >= times) return true;
        return false;
    }
};

}  // namespace

TEST_F(KeyboardFocusE2E, TabLeavesTheKeyboardInTheInputLine)
{
    int n = 0;
    for (const char *key : {"Tab", "shift+Tab", "ctrl+Tab", "ctrl+shift+Tab"}) {
        SCOPED_TRACE(key);
        std::string line = "say tab " + std::to_string(++n);
        // Half the line, the key, the rest: Tab neither moves the focus nor types anything.
        ASSERT_TRUE(xdotool({"type", "--delay", "15", line.substr(0, 6)}));
        ASSERT_TRUE(xdotool({"key", key}));
        EXPECT_TRUE(type_line(line.substr(6), line))
            << "\"" << line << "\" did not reach the server\n" << received_text(sim);
    }
    EXPECT_TRUE(client.running());
}

TEST_F(KeyboardFocusE2E, PopupsOpenedByKeyOrButtonNeverTakeTheKeyboard)
{
    ASSERT_TRUE(wm.sync());
    wm.forget();
    // The Who popup's button, in the frame's window (its client area is the window less the menu bar on
    // top). A second press near the first within the toolkit's double-click time (GTK: 400 ms, 5 pixels)
    // comes as a double click, which a button rightly does not take for a press; two lines typed between
    // two clicks take about that long, less on a busy machine. So the clicks alternate between two spots
    // of the button 20 pixels apart: none can be the second half of a double click, however fast.
    const std::string button_y = std::to_string(frame_h - 23);
    const char *const button_x[2] = {"13", "33"};
    int clicks = 0;
    struct step {
        const char *how;   // "key" or "click"
        const char *sent;  // what the server hears of it
    } steps[] = {
        {"key", "qxlwindow open Who"},   {"click", "qxlwindow close Who"}, {"key", "qxlwindow open Who"},
        {"key", "qxlwindow close Who"},  {"click", "qxlwindow open Who"},  {"key", "qxlwindow close Who"},
        {"click", "qxlwindow open Who"}, {"key", "qxlwindow close Who"},
    };
    int n = 0;
    for (const step &s : steps) {
        SCOPED_TRACE(std::string(s.how) + ": " + s.sent);
        size_t before = count(s.sent);
        if (std::string(s.how) == "key")
            ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
        else
            ASSERT_TRUE(xdotool({"mousemove", "--window", std::to_string(frame), button_x[clicks++ % 2], button_y,
                                 "click", "1"}));
        // Typed at once after, as a player does.
        std::string line = "say after " + std::to_string(++n);
        EXPECT_TRUE(type_line(line, line)) << "\"" << line << "\" did not reach the server\n" << received_text(sim);
        ASSERT_TRUE(arrived(s.sent, before + 1)) << received_text(sim);
    }
    ASSERT_TRUE(wm.sync());
    for (unsigned long w : wm.seen())
        EXPECT_TRUE(w == 0 || w == frame) << "window " << w << " became the active window (the frame is " << frame
                                          << ")";
    EXPECT_TRUE(client.running());
}

namespace {

// The same frame as above, with the map floating in a window of its own beside it (11-pixel cells: the
// window's client area is 203 x 224, the map's middle at (101, 122)), and the Who popup holding more
// lines than it shows, so that its scroll bar has somewhere to go.
const char *const floating_character =
    "<single_config>\n<name>Kestrel</name>\n<current_layout>0</current_layout>\n"
    "<hint_button_enable>0</hint_button_enable>\n<direction_button_enable>0</direction_button_enable>\n"
    "<fkey_button_display>0</fkey_button_display>\n<group_status_display>0</group_status_display>\n"
    "<popup_display>1</popup_display>\n<channel_window_enable>0</channel_window_enable>\n"
    "<automap_display>1</automap_display>\n<automap_docked>0</automap_docked>\n"
    "<automap_size>11</automap_size>\n</single_config>\n";

std::string floating_records()
{
    std::string r = "record window_create Who\\nWho is on\\n36 10\\nwho\\n\nrecord divert Who\n";
    for (int i = 1; i <= 30; i++) r += "sendline player " + std::to_string(i) + "\n";
    return r + "tag undivert\n";
}

// Every panel the frame docks, in the Left Bottom layout (2), where each place counts from the client
// area's bottom (the window's) or from a side: with W x H the client size, the direction and hint buttons
// fill the right column from x = W - 99; the map (11-pixel cells: 203 x 224) stands at (2, H - 226) with
// the group display above it (its bottom at H - 236); the middle area starts at x = 207 and holds, from
// the bottom up, the row of function-key and popup buttons (H - 46 to H), the status bar with the sky
// from its x = 100 (H - 67 to H - 46), the 48-pixel input line, the status display's two rows of bars
// (H - 157 to H - 115) and the main text.
const char *const docked_character =
    "<single_config>\n<name>Kestrel</name>\n<current_layout>2</current_layout>\n"
    "<hint_button_enable>1</hint_button_enable>\n<direction_button_enable>1</direction_button_enable>\n"
    "<fkey_button_display>1</fkey_button_display>\n<group_status_display>1</group_status_display>\n"
    "<popup_display>1</popup_display>\n<channel_window_enable>1</channel_window_enable>\n"
    "<status_bar>1</status_bar>\n<sky_bar>1</sky_bar>\n<hpbar_enable>1</hpbar_enable>\n"
    "<enemy_hpbar_enable>1</enemy_hpbar_enable>\n<input_height>48</input_height>\n"
    "<automap_display>1</automap_display>\n<automap_docked>1</automap_docked>\n"
    "<automap_size>11</automap_size>\n</single_config>\n";

const char *const docked_records =
    "record window_create Who\\nWho is on\\n36 10\\nwho\\n\n"
    "record group 50 50 40 40 30 30 Kestrel\\n\n"
    "record b1 Look\\nlook\n"
    "record chdiv gossip\nsendline Vell gossips: hi\ntag chudiv\n";

class FloatingClicksE2E : public KeyboardFocusE2E {
protected:
    void SetUp() override { start(floating_character, floating_records()); }
};

class DockedClicksE2E : public KeyboardFocusE2E {
protected:
    void SetUp() override { start(docked_character, docked_records); }
};

// The lines of a file once it has at least n of them (waiting for a process writing it, for at most 10 s
// without progress).
std::vector<std::string> lines_of(const std::string &path, size_t n)
{
    std::vector<std::string> lines;
    for (qtest::helper_wait wait{std::chrono::seconds(10)};; usleep(50000)) {
        lines.clear();
        std::string text = qtest::read_file(path);
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        if (lines.size() >= n || !wait.go_on((int64_t)text.size())) return lines;
    }
}

}  // namespace

// The clicks of the player who loses no line: on the frame's logo and background (the keyboard stays in
// the input line), and in a popup and the floating map, which keep the keyboard after a click but hand
// the input line every key that types or edits a line, the first one included.
TEST_F(FloatingClicksE2E, ClicksOnTheFrameAPopupOrTheFloatingMapLoseNoTypedLine)
{
    ASSERT_TRUE(xdotool({"key", "ctrl+1"}));  // opens Who; the keyboard stays in the input line
    ASSERT_TRUE(arrived("qxlwindow open Who", 1)) << received_text(sim);
    const unsigned long who = find_window("Who is on"), map = find_window("Morvane Map");
    ASSERT_NE(who, 0UL) << "the popup is not on the screen";
    ASSERT_NE(map, 0UL) << "the floating map is not on the screen";
    const click_spot spots[] = {
        // The Embedded layout's logo: bottom right, 192 x 43 over its caption.
        {"the logo", frame, -96, -20},
        // The popup button row right of the Who button shows the frame's background.
        {"the frame's background", frame, 300, -23},
        {"the popup's text", who, 100, 40},
        // The scroll bar runs down the right of the text, which ends 2 pixels in from the window's edge;
        // this is below its thumb (a third of the lines show), a page down.
        {"the popup's scroll bar", who, -8, -30},
        {"the floating map's title", map, 60, 10},
        // West of the map's middle: the compass sends "west".
        {"the floating map's compass", map, 30, 122},
        {"the logo, once more", frame, -60, -30},
    };
    for (const click_spot &c : spots) click_then_type(c);
    EXPECT_EQ(count("west"), 1u) << received_text(sim);
    // The logo still opens the main web page, once for each click.
    const std::vector<std::string> pages = lines_of(opened_pages, 2);
    ASSERT_EQ(pages.size(), 2u);
    for (const std::string &page : pages)
        EXPECT_EQ(page.rfind("http://127.0.0.1:" + std::to_string(sim.web_port) + "/", 0), 0u) << page;
    EXPECT_TRUE(client.running());
}

// Docked panels and the empty parts between them: whatever the click, the keyboard is in the input line
// for the next line.
TEST_F(DockedClicksE2E, ClicksOnDockedPanelsAndBetweenThemLoseNoTypedLine)
{
    const click_spot spots[] = {
        {"the docked map's title", frame, 100, -216},
        // North of the map's middle: the compass sends "north".
        {"the docked map's compass", frame, 103, -154},
        {"the group display", frame, 100, -244},
        {"the empty part of the left column", frame, 100, -300},
        {"the empty part of the hint button column", frame, -50, -100},
        {"the empty part of the popup button row", frame, -150, -23},
        {"the status bar", frame, 247, -56},
        {"the sky in the status bar", frame, 357, -56},
        {"the status display", frame, 507, -136},
        {"the main text", frame, 407, -200},
    };
    for (const click_spot &c : spots) click_then_type(c);
    EXPECT_EQ(count("north"), 1u) << received_text(sim);
    EXPECT_TRUE(client.running());
}

namespace {

// The floating frame above, with a main text longer than its view, so that paging has somewhere to go.
std::string paging_records()
{
    std::string r;
    for (int i = 1; i <= 150; i++) r += "sendline scrollback line " + std::to_string(i) + "\n";
    return r + floating_records();
}

class FloatingKeysE2E : public KeyboardFocusE2E {
protected:
    void SetUp() override { start(floating_character, paging_records()); }

    // Pure red (255, 0, 0) on the screen: the outer line of the main text's frame while it is
    // scroll-locked, and nothing else the client draws in this layout.
    long red_pixels()
    {
        screen_shot shot;
        return take_screenshot(shot) ? shot.count(255, 255, 0, 0, 0, 0) : -1;
    }
};

}  // namespace

// The player who clicked in a popup or the floating map pastes a command there, with Control+V or
// Shift+Insert: the input line takes the keyboard and the pasted text, and the Enter after it sends the
// line (not an empty one). The input line itself pastes from a program that offers the text as
// UTF8_STRING only, or as STRING only.
TEST_F(FloatingClicksE2E, APasteAfterAClickInAPopupOrTheFloatingMapReachesTheServer)
{
    ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
    ASSERT_TRUE(arrived("qxlwindow open Who", 1)) << received_text(sim);
    const unsigned long who = find_window("Who is on"), map = find_window("Morvane Map");
    ASSERT_NE(who, 0UL) << "the popup is not on the screen";
    ASSERT_NE(map, 0UL) << "the floating map is not on the screen";
    const int both = qtest::X_CLIPBOARD_UTF8_STRING | qtest::X_CLIPBOARD_STRING;
    struct row {
        click_spot spot;
        const char *key;
        int targets;
    };
    const row rows[] = {
        {{"the popup's text", who, 100, 40}, "ctrl+v", both},
        {{"the popup's text", who, 100, 40}, "shift+Insert", both},
        {{"the floating map's title", map, 60, 10}, "ctrl+v", both},
        {{"the floating map's title", map, 60, 10}, "shift+Insert", both},
        // The popup button row right of the Who button shows the frame's background: the keyboard stays
        // in the input line.
        {{"the frame's background", frame, 300, -23}, "ctrl+v", qtest::X_CLIPBOARD_UTF8_STRING},
        {{"the frame's background", frame, 300, -23}, "shift+Insert", qtest::X_CLIPBOARD_UTF8_STRING},
        {{"the frame's background", frame, 300, -23}, "ctrl+v", qtest::X_CLIPBOARD_STRING},
        {{"the popup's text", who, 100, 40}, "ctrl+v", qtest::X_CLIPBOARD_UTF8_STRING},
    };
    int n = 0;
    for (const row &r : rows) {
        const std::string line = "say pasted " + std::to_string(++n);
        SCOPED_TRACE(std::string(r.key) + " after a click on " + r.spot.what + " (" + line + ")");
        qtest::x_clipboard_owner owner;
        ASSERT_TRUE(owner.start(line, r.targets));
        ASSERT_TRUE(click(r.spot));
        const size_t empty_before = count("");
        ASSERT_TRUE(xdotool({"key", r.key}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(arrived(line, 1)) << "the pasted line did not reach the server\n" << received_text(sim);
        EXPECT_EQ(count(""), empty_before) << "an empty line was sent\n" << received_text(sim);
    }
    EXPECT_TRUE(client.running());
}

// PageUp and PageDown after a click in a popup page the main text, as in the input line: PageUp locks it
// (its frame turns red) a page up, and PageDown pages back down to the newest text, which unlocks it.
TEST_F(FloatingKeysE2E, PagingKeysAfterAClickInAPopupPageTheMainText)
{
    ASSERT_TRUE(xdotool({"key", "ctrl+1"}));
    ASSERT_TRUE(arrived("qxlwindow open Who", 1)) << received_text(sim);
    const unsigned long who = find_window("Who is on");
    ASSERT_NE(who, 0UL) << "the popup is not on the screen";
    const long red_before = red_pixels();
    ASSERT_GE(red_before, 0) << "no screenshot";
    const size_t empty_before = count("");
    const click_spot popup_text = {"the popup's text", who, 100, 40};
    ASSERT_TRUE(click(popup_text));
    ASSERT_TRUE(xdotool({"key", "Page_Up"}));
    // The main text's frame, some 3000 pixels round, turns red once the client has drawn it.
    long red = red_before;
    for (long long deadline = now_ms() + 20000; red < red_before + 1000 && now_ms() < deadline; usleep(200000))
        red = red_pixels();
    EXPECT_GE(red, red_before + 1000) << "the main text did not lock after PageUp in the popup";
    screen_shot locked;
    take_screenshot(locked, qtest::path("paging-locked.png"));  // for a person to look at
    ASSERT_TRUE(click(popup_text));
    ASSERT_TRUE(xdotool({"key", "Page_Down"}));
    for (long long deadline = now_ms() + 20000; red >= red_before + 1000 && now_ms() < deadline; usleep(200000))
        red = red_pixels();
    EXPECT_LT(red, red_before + 1000) << "the main text did not page back down to the newest text after PageDown";
    // The keys went to the main text, and none reached the server as a line.
    const std::string typed_after = "say after paging";
    EXPECT_TRUE(type_line(typed_after, typed_after)) << received_text(sim);
    EXPECT_EQ(count(""), empty_before) << received_text(sim);
    EXPECT_TRUE(client.running());
}
