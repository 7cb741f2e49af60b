// connection_commands_test.cpp - the File commands' choice for every (connected, login state) pair,
// the dialog centring, the logoff sequences, and saving the scrollback: golden HTML and text files, a
// folder named outside ASCII, a full device and a path that cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "../widgets/text_fixture.h"
#include "connection_commands.h"
#include "exit_dialogs.h"
#include "test_env.h"

namespace {

// Offline, Save and Quit and Exit always shut down. Connected, state 1 picks the newbie dialogs,
// state 2 picks the full ones, and states 0 and 3 disconnect or shut down at once.
TEST(FileCommands, EveryConnectionAndLoginStateChoosesItsAction)
{
    // Rows: connection (XIRR_LINK_*), login state, then the action of Connect, Disconnect, Save and Quit, Exit.
    struct row {
        int connected;
        int32_t state;
        xirr_file_action connect, disconnect, save_quit, exit;
    } rows[] = {
        {0, 0, XIRR_ACT_CONNECT, XIRR_ACT_SAY_NOT_CONNECTED, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
        {0, 1, XIRR_ACT_CONNECT, XIRR_ACT_SAY_NOT_CONNECTED, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
        {0, 2, XIRR_ACT_CONNECT, XIRR_ACT_SAY_NOT_CONNECTED, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
        {0, 3, XIRR_ACT_CONNECT, XIRR_ACT_SAY_NOT_CONNECTED, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
        {1, 0, XIRR_ACT_SAY_ALREADY_CONNECTED, XIRR_ACT_DISCONNECT_NOW, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
        {1, 1, XIRR_ACT_SAY_ALREADY_CONNECTED, XIRR_ACT_NEWBIE_DISCONNECT_DIALOG, XIRR_ACT_NEWBIE_QUIT_DIALOG,
         XIRR_ACT_NEWBIE_QUIT_DIALOG},
        {1, 2, XIRR_ACT_SAY_ALREADY_CONNECTED, XIRR_ACT_DISCONNECT_DIALOG, XIRR_ACT_SAVE_QUIT_DIALOG,
         XIRR_ACT_QUIT_CHECK_AND_EXIT_DIALOG},
        {1, 3, XIRR_ACT_SAY_ALREADY_CONNECTED, XIRR_ACT_DISCONNECT_NOW, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
        // A connect under way: Disconnect ends it (never "not connected"); the rest act as offline.
        {XIRR_LINK_CONNECTING, 0, XIRR_ACT_CONNECT, XIRR_ACT_CANCEL_CONNECT, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
        {XIRR_LINK_CONNECTING, 3, XIRR_ACT_CONNECT, XIRR_ACT_CANCEL_CONNECT, XIRR_ACT_SHUTDOWN, XIRR_ACT_SHUTDOWN},
    };
    for (const row &r : rows) {
        // Labels each failure with the row that caused it, since one row checks four commands.
        SCOPED_TRACE("connected " + std::to_string(r.connected) + " state " + std::to_string(r.state));
        EXPECT_EQ(xirr_decide_file_command(XIRR_FILE_CONNECT, r.connected, r.state), r.connect);
        EXPECT_EQ(xirr_decide_file_command(XIRR_FILE_DISCONNECT, r.connected, r.state), r.disconnect);
        EXPECT_EQ(xirr_decide_file_command(XIRR_FILE_SAVE_AND_QUIT, r.connected, r.state), r.save_quit);
        EXPECT_EQ(xirr_decide_file_command(XIRR_FILE_EXIT, r.connected, r.state), r.exit);
    }
}

// Each expected position is frame origin plus (frame size minus dialog size) / 2 in integer
// division, for example (984 - 300) / 2 = 342.
TEST(FileCommands, DialogsAreCentredWithDivisionsTruncatedTowardZero)
{
    struct row {
        int32_t x, y, w, h, dw, dh, ex, ey;
    } rows[] = {
        {100, 50, 984, 728, 300, 120, 100 + 342, 50 + 304},
        {0, 0, 985, 729, 300, 120, 342, 304},          // odd differences drop the half
        {10, 10, 200, 100, 301, 121, 10 - 50, 10 - 10},  // dialog larger than the frame: -101 / 2 is -50
        {-500, -20, 400, 300, 100, 100, -350, 80},
    };
    for (const row &r : rows) {
        // Starting at 0 means a call that never writes its outputs fails every row except those
        // expecting 0.
        int32_t x = 0, y = 0;
        xirr_centre_position(r.x, r.y, r.w, r.h, r.dw, r.dh, &x, &y);
        EXPECT_EQ(x, r.ex) << r.w << " " << r.dw;
        EXPECT_EQ(y, r.ey) << r.h << " " << r.dh;
    }
}

TEST(LogoffSequence, FiveLinesWithOnlyTheDisconnectDialogsLastQuitEchoed)
{
    xirr_logoff_line l[XIRR_LOGOFF_LINES];
    // The second argument picks which lines echo: with 0 none of the five do, and with 1 only the
    // last quit (index 4) does.
    xirr_logoff_sequence("quit -f", 0, l);
    // Five lines: a blank line, "recall", the given quit command, then "recall" and the quit
    // command again.
    const char *expected_f[] = {"", "recall", "quit -f", "recall", "quit -f"};
    for (int i = 0; i < XIRR_LOGOFF_LINES; i++) {
        EXPECT_STREQ(l[i].line, expected_f[i]) << i;
        EXPECT_EQ(l[i].echo, 0) << i;
    }
    xirr_logoff_sequence("quit", 1, l);
    const char *expected[] = {"", "recall", "quit", "recall", "quit"};
    for (int i = 0; i < XIRR_LOGOFF_LINES; i++) {
        EXPECT_STREQ(l[i].line, expected[i]) << i;
        EXPECT_EQ(l[i].echo, i == 4 ? 1 : 0) << i;
    }
}

TEST(ExitDialogs, TitlesTextsAndButtonIdentifiers)
{
    struct row {
        xirr_exit_dialog_kind kind;
        const char *title;
        std::string buttons;  // "id label" pairs in creation order
    } rows[] = {
        {XIRR_DLG_SAVE_QUIT, "Save and Leave Morvane?", "5100 &Save and Quit|5101 &Cancel|"},
        {XIRR_DLG_PGM_EXIT, "Logoff Warning", "5100 &Logoff|5104 &Exit Program|5101 &Cancel|"},
        {XIRR_DLG_DISCONNECT, "Disconnect Warning", "5100 &Logoff|5104 &Disconnect|5101 &Cancel|"},
        {XIRR_DLG_NEWBIE_DISCONNECT, "Disconnect Warning", "5100 &Disconnect|5101 &Cancel|"},
        {XIRR_DLG_NEWBIE_QUIT, "Quit Morvane?", "5100 &Quit|5101 &Cancel|"},
    };
    for (const row &r : rows) {
        // The spec table is indexed directly by dialog kind.
        const xirr_exit_dialog_spec &s = xirr_exit_dialog_specs[r.kind];
        EXPECT_STREQ(s.title, r.title);
        std::string b;
        // Each button list ends with an entry whose id is 0; labels keep the '&' that marks their
        // access key.
        for (const xirr_exit_dialog_button *p = s.buttons; p->id; p++) b += std::to_string(p->id) + " " + p->label + "|";
        EXPECT_EQ(b, r.buttons) << r.title;
    }
    EXPECT_STREQ(xirr_exit_dialog_specs[XIRR_DLG_PGM_EXIT].text,
                 "You are currently connected to the game.\n\nLog off and save your character?");
    // Only the save-and-quit and logoff-warning dialogs have bordered buttons; the disconnect
    // warning does not.
    EXPECT_EQ(xirr_exit_dialog_specs[XIRR_DLG_SAVE_QUIT].bordered_buttons, 1);
    EXPECT_EQ(xirr_exit_dialog_specs[XIRR_DLG_PGM_EXIT].bordered_buttons, 1);
    EXPECT_EQ(xirr_exit_dialog_specs[XIRR_DLG_DISCONNECT].bordered_buttons, 0);
}

// ---- [saving the scrollback] --------------------------------------------------------------------

struct sink : xirr_text_sink {
    // Collects only the printed text; the colour calls are ignored, so messages compare as plain
    // strings.
    std::string out;
    void print(const char *t) override { out += t; }
    void apply_ansi_pair(int32_t, int32_t) override {}
    void reset_colors() override {}
};

class SaveScrollback : public ::testing::Test {
protected:
    // An 80 by 10 recording text model, fed through the ANSI model below.
    textfix::recording_model text{80, 10};
    xirr_ansi_model model{&text};

    void SetUp() override
    {
        // Mixes plain, bold red and green ANSI runs with literal text that looks like HTML tags
        // and entities, so the golden files record how both formats write colours and markup-like
        // text.
        std::string s = "Plain start\n\x1b[1m\x1b[31mBold red\x1b[0m <b>&amp; tags</b>\n\x1b[32mgreen\x1b[0m end\n";
        model.process_ansi_text(s.data(), (int32_t)s.size());
    }

    static std::string golden(const char *name)
    {
        // Golden files are read from the source tree, not the build tree.
        return qtest::read_file(std::string(QUILLET_SOURCE_DIR) + "/tests/client/golden/" + name);
    }
    // The HTML title carries the time of the save.
    static std::string without_time(const std::string &html)
    {
        // The tail starts with the newline that ends the time line, so a title is rewritten only
        // when "</title>" follows directly on the next line.
        const std::string head = "<title>Morvane Logfile - ", tail = "\n</title>";
        std::string out = html;
        for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) {
            size_t end = out.find('\n', at + head.size());
            // Any match not shaped like a title is left as it is; the search carries on from one
            // character past it.
            if (end == std::string::npos || out.compare(end, tail.size(), tail) != 0) continue;
            out.replace(at + head.size(), end - at - head.size(), "(time)");
        }
        return out;
    }
};

TEST_F(SaveScrollback, HtmlAndTextMatchTheGoldenFilesAndTheFilterDecidesTheFormat)
{
    sink out;
    // The names' extensions say the opposite of the filter: the filter wins.
    std::string html_path = qtest::path("log.txt"), text_path = qtest::path("log.html");
    // The third argument is the name shown in the message; success returns 1.
    ASSERT_EQ(xirr_save_scrollback(&model, html_path.c_str(), html_path.c_str(), XIRR_SAVE_LOG_HTML, &out), 1);
    ASSERT_EQ(xirr_save_scrollback(&model, text_path.c_str(), text_path.c_str(), XIRR_SAVE_LOG_TEXT, &out), 1);
    std::string want_html = golden("scrollback.html");
    ASSERT_FALSE(want_html.empty());
    EXPECT_EQ(without_time(qtest::read_file(html_path)), want_html);
    EXPECT_EQ(qtest::read_file(text_path), golden("scrollback.txt"));
    // Each success message is wrapped in two blank lines on each side and names the file as it was
    // shown.
    EXPECT_EQ(out.out, "\n\nHTML log saved to file '" + html_path + "'.\n\n" + "\n\nPlain text log saved to file '" +
                           text_path + "'.\n\n");
}

TEST_F(SaveScrollback, AnExistingFileIsReplacedWhole)
{
    sink out;
    std::string p = qtest::path("old.txt");
    // A 100000-byte file far longer than the log: matching the golden text proves the old content
    // is cut off, not partly overwritten.
    ASSERT_TRUE(qtest::write_file(p, std::string(100000, 'x')));
    ASSERT_EQ(xirr_save_scrollback(&model, p.c_str(), p.c_str(), XIRR_SAVE_LOG_TEXT, &out), 1);
    EXPECT_EQ(qtest::read_file(p), golden("scrollback.txt"));
}

TEST_F(SaveScrollback, FolderNamedOutsideAsciiWorks)
{
    sink out;
    // Three non-ASCII characters written as their UTF-8 bytes.
    std::string dir = qtest::path("Zo\xc3\xab's logs \xe6\x97\xa5\xe8\xa8\x98");  // UTF-8 bytes, as the file system has them
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string p = dir + "/s\xc3\xa9" "ance.txt";
    // The shown name differs from the path, proving that the message uses the shown name and the
    // file goes to the path.
    EXPECT_EQ(xirr_save_scrollback(&model, p.c_str(), "shown name", XIRR_SAVE_LOG_TEXT, &out), 1);
    EXPECT_EQ(qtest::read_file(p), golden("scrollback.txt"));
    EXPECT_EQ(out.out, "\n\nPlain text log saved to file 'shown name'.\n\n");
}

TEST_F(SaveScrollback, FailuresAreReportedAndNothingClaimsToBeSaved)
{
    struct row {
        std::string path;
        const char *message;
    } rows[] = {
        {"/dev/full", "\n\nError - unable to write file '/dev/full'.\nLogfile was not saved!\n\n"},  // device full
        {qtest::path("no-such-folder/log.html"),
         nullptr},  // cannot be opened
        {qtest::home(), nullptr},  // a folder
    };
    for (const row &r : rows) {
        // Both formats must fail the same way, returning 0 with no success wording.
        for (int format : {XIRR_SAVE_LOG_HTML, XIRR_SAVE_LOG_TEXT}) {
            sink out;
            EXPECT_EQ(xirr_save_scrollback(&model, r.path.c_str(), r.path.c_str(), format, &out), 0) << r.path;
            // Rows without a fixed message expect the open-failure text with their own path.
            std::string want = r.message ? r.message : "\n\nError - unable to open file '" + r.path + "'.\nLogfile was not saved!\n\n";
            EXPECT_EQ(out.out, want);
            EXPECT_EQ(out.out.find("saved to file"), std::string::npos);
        }
    }
}

}  // namespace
