// input_processor_test.cpp - running command lines against a fake frame: the echo (local echo, hidden
// entry, separator), what each client command does, lines for the server, the offline words, and lines
// from the server that name local debug commands.
#include <gtest/gtest.h>

#include <string>

#include "client_commands.h"
#include "debug_log.h"
#include "test_env.h"

namespace {

class fake_frame : public xirr_command_host {
public:
    std::string out;  // main window text with colour markers and frame actions in brackets
    // Login state handed back by login_state; the ping words count as commands only when a test
    // sets it to XIRR_LOGIN_PLAYING.
    int32_t state = XIRR_LOGIN_NONE;
    int is_connected = 0;
    int visible = 1;
    int32_t echo_setting = 1, separator = 0;
    // Set to 0, send_line refuses every line and returns 0, as a full outgoing buffer would.
    int accept_lines = 1;
    // Each line send_line accepted, with a newline after it, so a test sees both the order and the
    // count of lines sent.
    std::string sent;

    // A null text adds nothing.
    void print(const char *t) override { out += t ? t : ""; }
    // A colour pair is recorded as "{a,b}"; the echo test expects "{1,51}" around the echoed
    // line's markers.
    void apply_ansi_pair(int32_t a, int32_t b) override { out += "{" + std::to_string(a) + "," + std::to_string(b) + "}"; }
    void reset_colors() override { out += "{R}"; }
    int32_t login_state() override { return state; }
    int connected() override { return is_connected; }
    int entry_visible() override { return visible; }
    int32_t local_echo() override { return echo_setting; }
    int32_t cmd_separator() override { return separator; }
    void refresh_main() override { out += "[refresh]"; }
    int send_line(const char *line) override
    {
        if (!accept_lines) return 0;
        sent += std::string(line) + "\n";
        return 1;
    }
    void client_message(const char *text) override { out += std::string("[message ") + text + "]"; }
    void show_keyboard_help() override { out += "[help]"; }
    void show_version() override { out += "[version]"; }
    void send_break() override { out += "[break]"; }
    void show_command_history() override { out += "[history]"; }
    void shutdown() override { out += "[shutdown]"; }
    void disconnect(const char *reason) override { out += std::string("[disconnect ") + reason + "]"; }
    void clear_main() override { out += "[clear]"; }
    void clear_channels() override { out += "[clear channels]"; }
    void ping() override { out += "[ping]"; }
    void debug_fill() override { out += "[debugfill]"; }
    void tagged_record(const char *name, const char *data, int32_t length) override
    {
        // A null data is written as NULL, so "//icons" with no argument shows as "[record icons
        // NULL 1]".
        out += std::string("[record ") + name + " " + (data ? data : "NULL") + " " + std::to_string(length) + "]";
    }
    void connect(int32_t port) override { out += "[connect " + std::to_string(port) + "]"; }
};

class input_processor : public testing::Test {
protected:
    fake_frame frame;
    // Only out is cleared, so the string returned holds just this line's output; sent keeps adding
    // up until a test clears it.
    std::string run(const char *line, int echo = 0, int origin = XIRR_INPUT_FROM_PLAYER)
    {
        frame.out.clear();
        xirr_run_input_line(&frame, line, echo, origin);
        return frame.out;
    }
};

TEST_F(input_processor, each_command_does_its_one_thing)
{
    frame.state = XIRR_LOGIN_PLAYING;
    frame.is_connected = 1;
    struct row {
        const char *line;
        std::string out;
    };
    // Each row is the frame call the command makes followed by one refresh; "//echo" prints a
    // newline before its text, and an empty argument still prints that newline.
    const row rows[] = {
        {"//h", "[help][refresh]"},
        {"//H", "[help][refresh]"},
        {"//version", "[version][refresh]"},
        {"//b", "[break][refresh]"},
        {"//hi", "[history][refresh]"},
        {"//quit", "[shutdown][refresh]"},
        {"//exit", "[shutdown][refresh]"},
        {"//disc", "[disconnect Disconnecting.][refresh]"},
        {"//cl", "[clear][refresh]"},
        {"//ch", "[clear channels][refresh]"},
        {"//cclear", "[clear channels][refresh]"},
        {"qxping", "[ping][refresh]"},
        {"//p", "[ping][refresh]"},
        {"//echo hello world", "\nhello world[refresh]"},
        {"//echo", "\n[refresh]"},
        {"//debugfill", "[debugfill][refresh]"},
        {"//icons abc", "[record icons abc 1][refresh]"},
        {"//icons", "[record icons NULL 1][refresh]"},
        {"//soundtest rain", "[record sound rain 1][refresh]"},
    };
    for (const row &r : rows) EXPECT_EQ(run(r.line), r.out) << r.line;
    // sent was never cleared inside the loop, so an empty string shows that no row sent anything.
    EXPECT_EQ(frame.sent, "");  // none of them went to the server
    std::string help = run("//commands");
    // The command list starts with a colour reset and two newlines; the check below takes the last
    // 10 characters, the length of "\n[refresh]".
    EXPECT_EQ(help.find("{R}\n\nQuillet Control Commands ---"), 0u);
    EXPECT_EQ(help.substr(help.size() - 10), "\n[refresh]");
}

TEST_F(input_processor, lines_that_are_no_command_go_to_the_server_while_connected)
{
    frame.is_connected = 1;
    frame.state = XIRR_LOGIN_CREATING;  // not yet playing: the ping commands are no commands
    // Shortened command words, an unknown command, a ping word before play and the empty line each
    // go to the server exactly as typed, with nothing printed.
    for (const char *line : {"look", "//qui", "//dis", "//ping", "qxping", "//unknown thing", "", "c"}) {
        frame.sent.clear();
        EXPECT_EQ(run(line), "") << line;
        EXPECT_EQ(frame.sent, std::string(line) + "\n") << line;
    }
    // A line the outgoing buffer refuses is reported, not cut.
    frame.accept_lines = 0;
    // The refused line is not added to sent; the player only gets the message.
    EXPECT_EQ(run("say too much"),
              "[message That line could not be sent: too much is waiting to go to the server.\n]");
}

TEST_F(input_processor, offline_words_connect_quit_or_drop)
{
    struct row {
        const char *line;
        std::string out;
    };
    // Offline, "connect x" and "connect 70000" both connect with port 0, while "q", "//qui",
    // "look" and "qxping" print and send nothing.
    const row rows[] = {
        {"c", "[connect 0]"},          {"connect 4000", "[connect 4000]"}, {"connect x", "[connect 0]"},
        {"connect 70000", "[connect 0]"}, {"re", "[connect 0]"},        {"st 4001", "[connect 4001]"},
        {"logi", "[connect 0]"},       {"qui", "[shutdown]"},            {"ex", "[shutdown]"},
        {"q", ""},                     {"//qui", ""},                    {"look", ""},
        {"qxping", ""},
    };
    for (const row &r : rows) EXPECT_EQ(run(r.line), r.out) << r.line;
    // Offline no row reached the server.
    EXPECT_EQ(frame.sent, "");
}

TEST_F(input_processor, echo_before_the_command_runs)
{
    frame.state = XIRR_LOGIN_PLAYING;
    frame.is_connected = 1;
    // The echo is a reset, a newline, then the line between ">" and "<" markers in colour 1,51; a
    // client command's echo comes before its own output.
    EXPECT_EQ(run("look", 1), "{R}\n{1,51}>{R}look{1,51}<{R}[refresh]");
    EXPECT_EQ(run("//h", 1), "{R}\n{1,51}>{R}//h{1,51}<{R}[refresh][help][refresh]");
    frame.separator = 1;
    EXPECT_EQ(run("", 1), "{R}\n{1,51}>{R}{1,51}<{R}[refresh]");
    // With the separator on, an extra newline comes before the echo and a line of 73 dashes in
    // colour 1,55 after it.
    EXPECT_EQ(run("n", 1),
              "{R}\n\n{1,51}>{R}n{1,51}<{1,55}\n" + std::string(73, '-') + "{R}[refresh]");
    // Not asked, local echo off, or a password: no echo at all.
    EXPECT_EQ(run("look", 0), "");
    frame.echo_setting = 0;
    EXPECT_EQ(run("look", 1), "");
    frame.echo_setting = 1;
    frame.visible = 0;
    // A hidden entry means no echo, though the line is still sent, as the next check shows.
    EXPECT_EQ(run("hunter2", 1), "");
    EXPECT_NE(frame.sent.find("hunter2\n"), std::string::npos);
}

TEST_F(input_processor, server_lines_never_run_local_debug_commands)
{
    frame.state = XIRR_LOGIN_PLAYING;
    frame.is_connected = 1;
    // Level 1 is the baseline that shows a server's "//debuglevel 3" changed nothing.
    qtest::set_log_level(1);
    const std::string log_name = xirr_client_get_debug_logfile_name();
    const std::string target = qtest::path("server-chosen.log");
    const std::string line = "//debugfilename " + target;
    EXPECT_EQ(run(line.c_str(), 0, XIRR_INPUT_FROM_SERVER), "");
    EXPECT_EQ(run("//debuglevel 3", 0, XIRR_INPUT_FROM_SERVER), "");
    EXPECT_EQ(run("//debugfill", 0, XIRR_INPUT_FROM_SERVER), "");
    // Connected, the server's debug lines are passed on to the server in order, unchanged.
    EXPECT_EQ(frame.sent, line + "\n//debuglevel 3\n//debugfill\n");  // to the server as typed
    EXPECT_EQ(std::string(xirr_client_get_debug_logfile_name()), log_name);
    EXPECT_EQ(xirr_debug_level.load(), 1);
    // The server-chosen file was never written.
    EXPECT_EQ(qtest::read_file(target), "");
    // Offline they are dropped.
    frame.is_connected = 0;
    frame.sent.clear();
    EXPECT_EQ(run(line.c_str(), 0, XIRR_INPUT_FROM_SERVER), "");
    EXPECT_EQ(frame.sent, "");
    // Other commands work from a server-defined button.
    EXPECT_EQ(run("//h", 0, XIRR_INPUT_FROM_SERVER), "[help][refresh]");
    // The player may do what the server may not.
    frame.is_connected = 1;
    // The same level change typed by the player reports the old and new levels.
    EXPECT_EQ(run("//debuglevel 3"), "\nDebug level changed from 1 to 3.\n\n[refresh]");
    EXPECT_EQ(xirr_debug_level.load(), 3);
    std::string out = run(line.c_str());
    // The player's logfile change points the debug log at the path the server could not set.
    EXPECT_EQ(out, "\nDebug logfile changed.\n\n[refresh]");
    EXPECT_EQ(std::string(xirr_client_get_debug_logfile_name()), target);
}

}  // namespace
