// paste_e2e.cpp - a paste never stops or freezes the client, whatever the program holding the clipboard
// does (a clipboard owner of the test's own, x_clipboard_owner.h): it serves an empty text, refuses,
// never answers, lists UTF8_STRING and never sends it, or holds 50 MB. Each time the player types a
// line around the paste and presses Enter: the line reaches the server whole, with the pasted text (or
// nothing) in its place, no toolkit assertion is logged (the toolkit's dialog would end the session or
// swallow the keys), and for the 50 MB clipboard the client's memory hardly grows.
//
// Keys go through the X server (xdotool), on the test's own X server (sim_harness.h).
#include <unistd.h>

#include <algorithm>

#include "sim_harness.h"
#include "x_clipboard_owner.h"
#include "x_keyboard.h"

using namespace e2e;

namespace {

bool have(const char *program) { return access(program, X_OK) == 0; }

// A spot near the right end of the input line on the screen, its background (64, 64, 64) in rows of 300
// pixels or more (the scroll bar's grey is narrower); false when it is not on the screen.
bool input_line_spot(int *x, int *y)
{
    screen_shot shot;
    if (!take_screenshot(shot)) return false;
    int rows = 0, y_sum = 0, x_end = 0;
    for (int py = 0; py < shot.height; py++) {
        int run = 0;
        for (int px = 0; px < shot.width; px++) {
            const unsigned char *p = &shot.rgb[((size_t)py * shot.width + px) * 3];
            run = p[0] == 64 && p[1] == 64 && p[2] == 64 ? run + 1 : 0;
            if (run == 300) {
                rows++;
                y_sum += py;
            }
            if (run >= 300) x_end = std::max(x_end, px);
        }
    }
    if (rows < 10) return false;
    *x = x_end - 20;
    *y = y_sum / rows;
    return true;
}

// A /proc/<pid>/status figure in kB ("VmRSS:", "VmHWM:"); -1 when it cannot be read.
long status_kb(pid_t pid, const char *field)
{
    const std::string status = qtest::read_file("/proc/" + std::to_string(pid) + "/status");
    const size_t at = status.find(field);
    return at == std::string::npos ? -1 : atol(status.c_str() + at + strlen(field));
}

class PasteE2E : public testing::Test {
protected:
    private_display display;
    sim_process sim;
    client_process client;

    void SetUp() override
    {
        if (!client_process::built()) GTEST_SKIP() << client_process::binary() << " is not built in this tree";
        if (!have("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (scripts/setup.sh installs it)";
        ASSERT_TRUE(display.start()) << "Xvfb could not be started";
        std::string script = write_script("paste.script", "expect-prefix _Quillet \n"
                                                          "record login Kestrel\n"
                                                          "sendline Ready.\n"
                                                          "wait 400000\n");
        ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "450"})) << sim.out;
        ASSERT_TRUE(client.start(sim));
        ASSERT_TRUE(sim.wait_for("game 1 recv qxlstatus ", 60000)) << sim.out;
        ASSERT_TRUE(focus_client());
    }

    size_t count(const std::string &line)
    {
        size_t n = 0;
        for (const std::string &l : sim.received()) n += l == line;
        return n;
    }
    std::string received_text()
    {
        std::string all;
        for (const std::string &line : sim.received()) all += line.substr(0, 80) + "\n";
        return all;
    }
    // Waits until line has reached the server times times. The wait goes on while the client and the
    // sim work, but never past 40 s in all: a client that waits on the holder the toolkit's way stays
    // frozen for a minute (two questions of half a minute each) or for as long as the holder lives,
    // while a paste here gives up within a second.
    bool arrived(const std::string &line, size_t times)
    {
        for (qtest::helper_wait wait{std::chrono::seconds(20), std::chrono::seconds(40)};
             wait.go_on((int64_t)sim.out.size()); sim.pump(100))
            if (count(line) >= times) return true;
        return false;
    }
    std::string debug_log() { return qtest::read_file(client.home + "/debug.txt"); }
};

// The client's memory as the program's own: the sanitizer keeps every freed block aside for a while
// (256 MB of them by default), so the resident size of a sanitizer build grows with whatever the client
// allocates and frees, some 17 MB for one line of 4999 characters typed, echoed and sent whatever its
// source. Without that quarantine, it grows by what the client keeps.
class HugePasteE2E : public PasteE2E {
protected:
    void SetUp() override
    {
        const char *asan = getenv("ASAN_OPTIONS");
        client.env_overrides["ASAN_OPTIONS"] = std::string(asan && *asan ? asan : "detect_leaks=1") + ":quarantine_size_mb=0";
        PasteE2E::SetUp();
    }
};

}  // namespace

// Half a line typed, Control+V (or the middle button, which pastes the primary selection), the rest
// typed and Enter at once, as a player does: whatever the holder of the selection does, the line reaches
// the server whole, the pasted text (or nothing) in its place, once, and nothing shows a toolkit
// assertion.
TEST_F(PasteE2E, ALineTypedAroundAPasteReachesTheServerWhateverTheHolderDoes)
{
    using namespace qtest;
    const int both = X_CLIPBOARD_UTF8_STRING | X_CLIPBOARD_STRING;
    struct row {
        const char *what;
        std::string held;
        int targets;
        x_clipboard_answer answer;
        std::string pasted;
        bool middle;  // the middle button and the primary selection, not Control+V and the clipboard
    };
    const row rows[] = {
        {"an empty UTF8_STRING", "", X_CLIPBOARD_UTF8_STRING, X_CLIPBOARD_SENDS, "", false},
        {"a refusal", "ignored ", both, X_CLIPBOARD_REFUSES, "", false},
        {"no answer at all", "ignored ", both, X_CLIPBOARD_SILENT, "", false},
        {"UTF8_STRING listed, never sent", "ignored ", X_CLIPBOARD_UTF8_STRING, X_CLIPBOARD_WITHHOLDS, "", false},
        {"text", "fore ", both, X_CLIPBOARD_SENDS, "fore ", false},
        {"text, middle button", "fore ", both, X_CLIPBOARD_SENDS, "fore ", true},
        {"no answer at all, middle button", "ignored ", both, X_CLIPBOARD_SILENT, "", true},
    };
    int line_x = 0, line_y = 0;
    ASSERT_TRUE(input_line_spot(&line_x, &line_y)) << "the input line is not on the screen";
    int n = 0;
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string first = "say " + std::to_string(++n) + " be", rest = "hind";
        const std::string line = first + r.pasted + rest;
        x_clipboard_owner owner;
        x_clipboard_options options;
        options.answer = r.answer;
        if (r.middle) options.selection = "PRIMARY";
        ASSERT_TRUE(owner.start(r.held, r.targets, options));
        const size_t empty_before = count("");
        ASSERT_TRUE(xdotool({"type", "--delay", "15", first}));
        if (r.middle)
            ASSERT_TRUE(xdotool({"mousemove", std::to_string(line_x), std::to_string(line_y), "click", "2"}));
        else
            ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "15", rest}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(arrived(line, 1)) << "\"" << line << "\" did not reach the server\n" << received_text() << debug_log();
        EXPECT_EQ(count(""), empty_before) << received_text();
        EXPECT_FALSE(owner.lost());
        // The owner is still there, holding the clipboard, while the line goes out.
        EXPECT_NE(owner.asked().size(), 0u);
    }
    const std::string log = debug_log();
    EXPECT_EQ(log.find("assertion"), std::string::npos) << log;
    EXPECT_NE(log.find("sent no text within 1000 ms"), std::string::npos) << log;
    EXPECT_TRUE(client.running());
}

// A clipboard of 50 MB, and then a primary selection of 50 MB pasted with the middle button: each paste
// gives the line its first 4999 characters at once, the client goes on taking keys, its memory grows by
// less than 20 MB, and the holder is asked for no more than its first piece.
TEST_F(HugePasteE2E, FiftyMegabytesToPasteAreCutToTheLineAtOnce)
{
    const std::string held = "say huge " + std::string(50 * 1024 * 1024, 'h');
    const std::string line = held.substr(0, 4999);
    int line_x = 0, line_y = 0;
    ASSERT_TRUE(input_line_spot(&line_x, &line_y)) << "the input line is not on the screen";
    const long rss_before = status_kb(client.pid, "VmRSS:");
    ASSERT_GT(rss_before, 0);
    // The peak from here on (writing 5 to clear_refs sets it to the present size).
    ASSERT_TRUE(qtest::write_file("/proc/" + std::to_string(client.pid) + "/clear_refs", "5"));
    for (const bool middle : {false, true}) {
        SCOPED_TRACE(middle ? "the primary selection, middle button" : "the clipboard, Control+V");
        qtest::x_clipboard_owner owner;
        qtest::x_clipboard_options options;
        if (middle) options.selection = "PRIMARY";
        ASSERT_TRUE(owner.start(held, qtest::X_CLIPBOARD_UTF8_STRING | qtest::X_CLIPBOARD_STRING, options));
        if (middle)
            ASSERT_TRUE(xdotool({"mousemove", std::to_string(line_x), std::to_string(line_y), "click", "2"}));
        else
            ASSERT_TRUE(xdotool({"key", "ctrl+v"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(arrived(line, middle ? 2 : 1)) << "the pasted line did not reach the server\n"
                                                   << received_text();
        const std::string after = middle ? "say after the middle button" : "say after control v";
        ASSERT_TRUE(xdotool({"type", "--delay", "15", after}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        EXPECT_TRUE(arrived(after, 1)) << received_text();
        EXPECT_LE(owner.sent(), (size_t)256 * 1024);
    }
    const long peak = status_kb(client.pid, "VmHWM:");
    EXPECT_LT(peak - rss_before, 20 * 1024) << "resident before " << rss_before << " kB, peak since " << peak << " kB";
    const std::string log = debug_log();
    EXPECT_NE(log.find("the clipboard held more text than the input line takes; pasted its first 4999 characters"),
              std::string::npos) << log;
    EXPECT_NE(log.find("the primary selection held more text than the input line takes"), std::string::npos) << log;
    EXPECT_EQ(log.find("assertion"), std::string::npos) << log;
    EXPECT_TRUE(client.running());
}

namespace {

// The keys that type text, as xdotool names them.
std::vector<std::string> typing(const std::string &text)
{
    std::vector<std::string> keys;
    for (char c : text) keys.push_back(c == ' ' ? std::string("space") : std::string(1, c));
    return keys;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Keys typed right after Control+V mean what they mean in the input line whether the paste is done when
// they come (a holder that answers at once) or still waits for its text (a holder that answers after
// 600 ms, while the keys wait with the paste): the text control's own editing keys too, which the line
// leaves to the toolkit (Control+A, the word moves and deletes, Shift with the arrows, Insert's
// overwrite), as well as its own (Home, End, Up, Escape, Tab, Control+K). Each sequence ends with Enter:
// the line the server gets is the same both ways, and the one typed.
TEST_F(PasteE2E, KeysTypedWhileAPasteWaitsMeanWhatTheyMeanInTheLine)
{
    using namespace qtest;
    const std::string pasted = "three four";
    struct row {
        const char *what;
        std::string before;             // typed before Control+V
        std::vector<std::string> keys;  // pressed right after it
        std::string line;               // what reaches the server
    };
    const std::vector<std::string> left4 = {"Left", "Left", "Left", "Left"};
    const row rows[] = {
        {"Control+A, then typing", "say one two ", std::vector<std::string>{"ctrl+a"} + typing("say new"), "say new"},
        {"Control+BackSpace", "say one two ", std::vector<std::string>{"ctrl+BackSpace"} + typing("x"),
         "say one two three x"},
        {"Control+Left and Control+Right", "say one two ",
         std::vector<std::string>{"ctrl+Left", "ctrl+Left"} + typing("x ") +
             std::vector<std::string>{"ctrl+Right", "ctrl+Right"} + typing("y"),
         "say one two x three foury"},
        {"Shift+Left selects", "say one two ",
         std::vector<std::string>{"shift+Left", "shift+Left", "shift+Left", "shift+Left"} + typing("five"),
         "say one two three five"},
        {"Control+Shift+Left selects a word", "say one two ",
         std::vector<std::string>{"ctrl+shift+Left", "ctrl+shift+Left"} + typing("six"), "say one two six"},
        {"Home and End", "xx tell ",
         std::vector<std::string>{"Home", "Delete", "Delete", "Delete"} + typing("say ") +
             std::vector<std::string>{"End"} + typing(" end"),
         "say tell three four end"},
        {"Delete and Control+Delete", "say one two ",
         left4 + std::vector<std::string>{"Delete", "Delete", "ctrl+Delete"} + typing("seven"),
         "say one two three seven"},
        {"BackSpace", "say one two ", std::vector<std::string>{"BackSpace", "BackSpace", "BackSpace"} + typing("ive"),
         "say one two three five"},
        {"Insert types over", "say one two ",
         left4 + std::vector<std::string>{"Insert"} + typing("nine") + std::vector<std::string>{"Insert"},
         "say one two three nine"},
        {"Up recalls the command before", "say one two ", std::vector<std::string>{"Up"} + typing(" again"),
         "say mark again"},
        {"Escape clears the line", "say one two ", std::vector<std::string>{"Escape"} + typing("say fresh"),
         "say fresh"},
        {"Control+K clears the line", "say one two ", std::vector<std::string>{"ctrl+k"} + typing("say kept"),
         "say kept"},
        {"Tab does nothing", "say one two ", std::vector<std::string>{"Tab"} + typing("x"), "say one two three fourx"},
    };
    for (const row &r : rows) {
        for (const bool late : {false, true}) {
            SCOPED_TRACE(std::string(r.what) + (late ? ", the holder answering after 600 ms" : ", answering at once"));
            x_clipboard_owner owner;
            x_clipboard_options options;
            options.answer_after_ms = late ? 600 : 0;
            ASSERT_TRUE(owner.start(pasted, X_CLIPBOARD_UTF8_STRING | X_CLIPBOARD_STRING, options));
            // The same command before each sequence, so that Up recalls the same one.
            const size_t marks = count("say mark");
            ASSERT_TRUE(xdotool({"type", "--delay", "15", "say mark"}));
            ASSERT_TRUE(xdotool({"key", "Return"}));
            ASSERT_TRUE(arrived("say mark", marks + 1)) << received_text();
            const size_t lines_before = sim.received().size(), times = count(r.line);
            ASSERT_TRUE(xdotool({"type", "--delay", "15", r.before}));
            std::vector<std::string> keys = {"key", "--delay", "15", "ctrl+v"};
            if (!late) {
                // F12 sends its command after the paste (it waits with it if it must), so the keys after
                // it come when the paste is done.
                const size_t f12 = count("f12");
                ASSERT_TRUE(xdotool({"key", "ctrl+v", "F12"}));
                ASSERT_TRUE(arrived("f12", f12 + 1)) << received_text();
                keys = {"key", "--delay", "15"};
            }
            ASSERT_TRUE(xdotool(keys + r.keys + std::vector<std::string>{"Return"}));
            EXPECT_TRUE(arrived(r.line, times + 1)) << "\"" << r.line << "\" did not reach the server\n"
                                                           << received_text();
            std::vector<std::string> sent;
            for (size_t i = lines_before; i < sim.received().size(); i++)
                if (sim.received()[i] != "f12" && sim.received()[i].compare(0, 2, "qx") != 0)
                    sent.push_back(sim.received()[i]);
            EXPECT_EQ(sent, std::vector<std::string>{r.line}) << received_text();
        }
    }
    EXPECT_TRUE(client.running());
}
