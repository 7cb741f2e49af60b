// client_commands_test.cpp - the client command table (every command, its shortest form and the forms
// that are no command), the offline words, the echo of a line, the help block and the debug commands.
#include <gtest/gtest.h>

#include <string>

#include "client_commands.h"
#include "debug_log.h"
#include "test_env.h"

namespace {

// Records what a command prints; colour changes show as markers.
class recording_sink : public xirr_text_sink {
public:
    // Everything printed collects here, colour markers included, and each test compares the whole
    // string against one expected text.
    std::string text;
    void print(const char *t) override
    {
        // A null text adds nothing, because appending a null pointer to a std::string is
        // undefined.
        if (t) text += t;
    }
    // A colour pair shows as "{a,b}". For example, apply_ansi_pair(1, 51) appends "{1,51}", which
    // is the marker around the echoed line further down.
    void apply_ansi_pair(int32_t a, int32_t b) override { text += "{" + std::to_string(a) + "," + std::to_string(b) + "}"; }
    // A reset shows as "{R}". Both the echoed line and the help block begin with one.
    void reset_colors() override { text += "{R}"; }
};

// This is what command_of returns when the lookup finds nothing, so the table rows can list "no
// command" beside real ids.
#define NONE (-1)

// The defaults are the playing state and player origin, so most rows test a line typed by the
// player during play.
int command_of(const char *line, int32_t login_state = XIRR_LOGIN_PLAYING, int origin = XIRR_INPUT_FROM_PLAYER)
{
    const xirr_client_command *c = xirr_find_client_command(line, login_state, origin);
    // Converting to int lets EXPECT_EQ compare a found id and the NONE case in the same way.
    return c ? (int)c->id : NONE;
}

TEST(client_commands, typed_lines_find_their_command_in_table_order)
{
    struct row {
        const char *line;
        int id;
    };
    // The rows show that matching ignores case ("//H", "//QUIT", "//SoundTest"). Each command has
    // its own minimum prefix: "//disc" works but "//dis" does not. Some words, such as "//quit"
    // and "//exit", match only in full. Words after the command are ignored, and the command must
    // start at the first character of the line.
    const row rows[] = {
        // shortest working forms
        {"//c", XIRR_CMD_COMMANDS},
        {"//h", XIRR_CMD_HELP},
        {"//H", XIRR_CMD_HELP},
        {"//v", XIRR_CMD_VERSION},
        {"//b", XIRR_CMD_BREAK},
        {"//hi", XIRR_CMD_HISTORY},
        {"//quit", XIRR_CMD_QUIT},
        {"//QUIT", XIRR_CMD_QUIT},
        {"//exit", XIRR_CMD_EXIT},
        {"//disc", XIRR_CMD_DISCONNECT},
        {"//cl", XIRR_CMD_CLEAR},
        {"//ch", XIRR_CMD_CHANCLEAR},
        {"//cc", XIRR_CMD_CCLEAR},
        {"qxping", XIRR_CMD_QXPING},
        {"//p", XIRR_CMD_PING},
        {"//e", XIRR_CMD_ECHO},
        {"//deb", XIRR_CMD_DEBUGLEVEL},
        {"//debugf", XIRR_CMD_DEBUGFILENAME},
        {"//debugfill", XIRR_CMD_DEBUGFILL},
        {"//icons", XIRR_CMD_ICONS},
        {"//soundtest", XIRR_CMD_SOUNDTEST},
        // full words and the help's own forms
        {"//commands", XIRR_CMD_COMMANDS},
        {"//help", XIRR_CMD_HELP},
        {"//version", XIRR_CMD_VERSION},
        {"//break", XIRR_CMD_BREAK},
        {"//history", XIRR_CMD_HISTORY},
        {"//disconnect", XIRR_CMD_DISCONNECT},
        {"//clear", XIRR_CMD_CLEAR},
        {"//chanclear", XIRR_CMD_CHANCLEAR},
        {"//cclear", XIRR_CMD_CCLEAR},
        {"//ping", XIRR_CMD_PING},
        {"//echo hello world", XIRR_CMD_ECHO},
        {"//debug", XIRR_CMD_DEBUGLEVEL},
        {"//debuglevel 7", XIRR_CMD_DEBUGLEVEL},
        {"//debugfile x", XIRR_CMD_DEBUGFILENAME},
        {"//debugfilename x", XIRR_CMD_DEBUGFILENAME},
        {"//icons ab", XIRR_CMD_ICONS},
        {"//SoundTest rain", XIRR_CMD_SOUNDTEST},
        // no command: too short, too long, partial whole words, not the first word
        {"//", NONE},
        {"/", NONE},
        {"", NONE},
        {"//qui", NONE},
        {"//quitt", NONE},
        {"//exi", NONE},
        {"//dis", NONE},
        {"//cla", NONE},  // no command word starts with "//cla"
        {"//commandsx", NONE},
        {"//debu", XIRR_CMD_DEBUGLEVEL},         // five characters reach the debug level first
        {"//debugfil", XIRR_CMD_DEBUGFILENAME},  // "//debugfill" is tried only as a whole word
        {"//icon", NONE},
        {"//sound", NONE},
        {"qxpin", NONE},
        {"qxpingx", NONE},
        {"say //help", NONE},
        {" //help", NONE},
        {"//x", NONE},
    };
    // The failure message names the line, so one bad row can be found among the many.
    for (const row &r : rows) EXPECT_EQ(command_of(r.line), r.id) << "line '" << r.line << "'";
}

TEST(client_commands, ping_commands_exist_only_while_playing)
{
    // States 0, 1 and 3 are the states other than the one where ping works. State 2 is that state
    // here.
    for (int32_t state : {0, 1, 3}) {
        EXPECT_EQ(command_of("qxping", state), NONE) << state;
        EXPECT_EQ(command_of("//ping", state), NONE) << state;
        EXPECT_EQ(command_of("//p", state), NONE) << state;
        // Help is found in every state tried, so only the ping entries depend on the login state.
        EXPECT_EQ(command_of("//help", state), XIRR_CMD_HELP) << state;
    }
    EXPECT_EQ(command_of("//ping", 2), XIRR_CMD_PING);
}

TEST(client_commands, server_lines_never_run_local_file_or_memory_commands)
{
    // Every form of the debug level, debug file and debug fill commands is refused when the line
    // comes from the server. The second check proves each one still matches when the player types
    // it.
    const char *refused[] = {"//debugfilename x", "//debugf /tmp/x", "//debuglevel 3", "//deb", "//debugfill"};
    for (const char *line : refused) {
        EXPECT_EQ(command_of(line, 2, XIRR_INPUT_FROM_SERVER), NONE) << line;
        EXPECT_NE(command_of(line, 2, XIRR_INPUT_FROM_PLAYER), NONE) << line;
    }
    // Everything else keeps working from a server-defined button.
    EXPECT_EQ(command_of("//help", 2, XIRR_INPUT_FROM_SERVER), XIRR_CMD_HELP);
    // Trailing arguments do not change whether a server line is allowed: icons with an argument
    // still matches.
    EXPECT_EQ(command_of("//icons abc", 2, XIRR_INPUT_FROM_SERVER), XIRR_CMD_ICONS);
    EXPECT_EQ(command_of("qxping", 2, XIRR_INPUT_FROM_SERVER), XIRR_CMD_QXPING);
    // A null line returns null instead of being read.
    EXPECT_EQ(xirr_find_client_command(nullptr, 2, XIRR_INPUT_FROM_PLAYER), nullptr);
}

TEST(client_commands, offline_words_and_ports)
{
    struct row {
        const char *line;
        int action;
        int32_t port;
    };
    // The shortest offline forms are "c" for connect, "re" and "st" for restart and start, "logi"
    // for login, "qui" for quit and "ex" for exit. A port is kept only in the range 1 to 65535. A
    // word, zero, a negative number, 65536 or a number too big for any integer all give port 0
    // while still connecting.
    const row rows[] = {
        {"c", XIRR_OFFLINE_CONNECT, 0},
        {"co", XIRR_OFFLINE_CONNECT, 0},
        {"CONNECT", XIRR_OFFLINE_CONNECT, 0},
        {"connect 4000", XIRR_OFFLINE_CONNECT, 4000},
        {"c 4000", XIRR_OFFLINE_CONNECT, 4000},
        {"connect x", XIRR_OFFLINE_CONNECT, 0},
        {"connect 0", XIRR_OFFLINE_CONNECT, 0},
        {"connect -5", XIRR_OFFLINE_CONNECT, 0},
        {"connect 65535", XIRR_OFFLINE_CONNECT, 65535},
        {"connect 65536", XIRR_OFFLINE_CONNECT, 0},
        {"connect 99999999999999999999", XIRR_OFFLINE_CONNECT, 0},
        {"re", XIRR_OFFLINE_CONNECT, 0},
        {"restart 4001", XIRR_OFFLINE_CONNECT, 4001},
        {"st", XIRR_OFFLINE_CONNECT, 0},
        {"start", XIRR_OFFLINE_CONNECT, 0},
        {"logi", XIRR_OFFLINE_CONNECT, 0},
        {"login", XIRR_OFFLINE_CONNECT, 0},
        {"qui", XIRR_OFFLINE_QUIT, 0},
        {"quit", XIRR_OFFLINE_QUIT, 0},
        {"ex", XIRR_OFFLINE_QUIT, 0},
        {"exit", XIRR_OFFLINE_QUIT, 0},
        // dropped
        {"r", XIRR_OFFLINE_NONE, 0},
        {"s", XIRR_OFFLINE_NONE, 0},
        {"log", XIRR_OFFLINE_NONE, 0},
        {"q", XIRR_OFFLINE_NONE, 0},
        {"qu", XIRR_OFFLINE_NONE, 0},
        {"e", XIRR_OFFLINE_NONE, 0},
        {"connects", XIRR_OFFLINE_NONE, 0},
        {"look", XIRR_OFFLINE_NONE, 0},
        {"//qui", XIRR_OFFLINE_NONE, 0},
        {"", XIRR_OFFLINE_NONE, 0},
    };
    for (const row &r : rows) {
        // The port starts at -7, so each row proves the function writes the port itself. That
        // includes the dropped words and the bare words, which must both leave 0.
        int32_t port = -7;
        EXPECT_EQ(xirr_find_offline_word(r.line, &port), r.action) << r.line;
        EXPECT_EQ(port, r.port) << r.line;
    }
}

TEST(client_commands, rest_of_line_after_the_first_word)
{
    // The rest starts after the first word and after any run of spaces or tabs that follows it.
    EXPECT_STREQ(xirr_command_rest("//echo hello world"), "hello world");
    EXPECT_STREQ(xirr_command_rest("//echo \t  x"), "x");
    // Nothing, or only whitespace, after the first word gives null rather than an empty string.
    EXPECT_EQ(xirr_command_rest("//echo"), nullptr);
    EXPECT_EQ(xirr_command_rest("//echo   "), nullptr);
    EXPECT_EQ(xirr_command_rest(nullptr), nullptr);
}

TEST(client_commands, echo_and_separator_output)
{
    // The separator is a newline followed by 73 dashes.
    const std::string separator = "\n" + std::string(73, '-');
    struct row {
        const char *line;
        int32_t separator_on;
        std::string printed;
    };
    // "look" with the separator off traces as: reset, newline, colour 1,51 and ">", reset, the
    // text, colour 1,51 and "<", reset. With the separator on, a second newline comes first, and
    // "<" is followed by colour 1,55, the separator and the reset. An empty line never gets the
    // separator.
    const row rows[] = {
        {"look", 0, "{R}\n{1,51}>{R}look{1,51}<{R}"},
        {"look", 1, "{R}\n\n{1,51}>{R}look{1,51}<{1,55}" + separator + "{R}"},
        {"", 0, "{R}\n{1,51}>{R}{1,51}<{R}"},
        {"", 1, "{R}\n{1,51}>{R}{1,51}<{R}"},
        {"//help", 0, "{R}\n{1,51}>{R}//help{1,51}<{R}"},
    };
    for (const row &r : rows) {
        recording_sink out;
        // The separator flag is passed as given. The empty-line rows show the function itself
        // skips the separator when there is no text.
        xirr_echo_line(&out, r.line, r.separator_on);
        EXPECT_EQ(out.text, r.printed) << "'" << r.line << "' separator " << r.separator_on;
    }
}

TEST(client_commands, echo_needs_the_request_local_echo_and_visible_entry)
{
    struct row {
        int echo;
        int32_t local_echo;
        int visible;
        int echoed;
    };
    // A line is echoed only when all three flags are set. Any single zero stops the echo.
    const row rows[] = {
        {1, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 1, 0}, {1, 1, 0, 0},  // hidden entry: a password is never echoed
    };
    for (const row &r : rows) EXPECT_EQ(xirr_line_is_echoed(r.echo, r.local_echo, r.visible), r.echoed);
}

TEST(client_commands, help_block_text)
{
    recording_sink out;
    // The help block lists only part of the command table. Echo, icons, soundtest, chanclear and
    // qxping are not in it.
    xirr_show_client_commands(&out);
    const std::string expected =
        "{R}\n"
        "\nQuillet Control Commands -------------------------------"
        "\n//commands               - this help screen"
        "\n//help                   - show keyboard shortcuts"
        "\n//version                - show client/server versions"
        "\n//break                  - send TTY *break*"
        "\n//history                - show recent client history"
        "\n//ping                   - check/update ping time"
        "\n//debug                  - display/change debug level"
        "\n//debugfile              - change name of debug file"
        "\n//cclear                 - quick clear of channel windows"
        "\n//clear                  - quick clear of all backscroll"
        "\n//quit                   - quick program exit"
        "\n//disconnect             - quick disconnect"
        "\n"
        "\nCommands Used While Disconnected -----------------------"
        "\nconnect <port>           - connect on a specified port"
        "\nquit                     - quick program exit"
        "\n";
    EXPECT_EQ(out.text, expected);
}

TEST(client_commands, debug_level_is_set_or_explained)
{
    // The level starts at 1, so the first change message reports "from 1".
    qtest::set_log_level(1);
    recording_sink out;
    // A numeric argument replaces the level, and the message gives both the old and the new value.
    set_debug_level(&out, "7");
    EXPECT_EQ(xirr_debug_level.load(), 7);
    EXPECT_EQ(out.text, "\nDebug level changed from 1 to 7.\n\n");

    out.text.clear();
    // Only the leading number is read and the trailing word is ignored. A negative level is stored
    // as given, even though the hint text asks for 0 to 3.
    set_debug_level(&out, "-2 extra");
    EXPECT_EQ(xirr_debug_level.load(), -2);
    EXPECT_EQ(out.text, "\nDebug level changed from 7 to -2.\n\n");

    qtest::set_log_level(2);
    out.text.clear();
    // With no argument, nothing changes. The current level and the debug file name are printed,
    // followed by the hint.
    set_debug_level(&out, nullptr);
    EXPECT_EQ(xirr_debug_level.load(), 2);
    // The file name may be null, in which case the expected text holds an empty name.
    std::string name = xirr_client_get_debug_logfile_name() ? xirr_client_get_debug_logfile_name() : "";
    EXPECT_EQ(out.text, "\nThe current debug level is:     2\nThe current debug filename is:  " + name +
                            "\n\nTo change the debug level, you must give a number between 0 and 3.\n\n");
}

TEST(client_commands, debug_file_switches_or_keeps_the_old_one)
{
    qtest::set_log_level(2);
    recording_sink out;
    set_debug_file(&out, nullptr);
    // find is used because the hint is checked only for presence, not as the whole output.
    EXPECT_NE(out.text.find("\nYou must give a filename to change the debug file.\n\n"), std::string::npos);

    const std::string first = xirr_client_get_debug_logfile_name();
    const std::string moved = qtest::path("moved.log");
    out.text.clear();
    // A successful switch changes the reported name, and later debug printing lands in the new
    // file.
    set_debug_file(&out, moved.c_str());
    EXPECT_EQ(out.text, "\nDebug logfile changed.\n\n");
    EXPECT_EQ(std::string(xirr_client_get_debug_logfile_name()), moved);
    xirr_client_debug_printf("after the move\n");
    EXPECT_NE(qtest::read_file(moved).find("after the move"), std::string::npos);

    // A folder cannot be a log file: the log stays where it was.
    out.text.clear();
    // The home folder cannot be opened as a file. The name stays on moved.log, and writes still
    // reach it.
    set_debug_file(&out, qtest::home().c_str());
    EXPECT_EQ(out.text, "\nUnable to open new logfile, old logfile not changed.\n\n");
    EXPECT_EQ(std::string(xirr_client_get_debug_logfile_name()), moved);
    xirr_client_debug_printf("still here\n");
    EXPECT_NE(qtest::read_file(moved).find("still here"), std::string::npos);
    (void)first;
}

}  // namespace
