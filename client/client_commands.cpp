// client_commands.cpp - the tables of client commands and offline words, the echo of a line, the help
// block and the debug commands.
#include "client_commands.h"

#include "debug_log.h"
#include "fixed_string.h"
#include "record_parsers.h"
#include "server_address.h"
#include "words.h"

// clang-format off
const xirr_client_command xirr_client_commands[XIRR_CLIENT_COMMAND_COUNT] = {
    // word               match                   min playing local  id
    {"//commands",      XIRR_MATCH_ABBREV_MIN,  3,  0,      0,     XIRR_CMD_COMMANDS},
    {"//help",          XIRR_MATCH_ABBREV_MIN,  3,  0,      0,     XIRR_CMD_HELP},
    {"//version",       XIRR_MATCH_ABBREV_MIN,  3,  0,      0,     XIRR_CMD_VERSION},
    {"//break",         XIRR_MATCH_ABBREV_MIN,  3,  0,      0,     XIRR_CMD_BREAK},
    {"//history",       XIRR_MATCH_ABBREV_MIN,  3,  0,      0,     XIRR_CMD_HISTORY},
    {"//quit",          XIRR_MATCH_WORD,        0,  0,      0,     XIRR_CMD_QUIT},
    {"//exit",          XIRR_MATCH_WORD,        0,  0,      0,     XIRR_CMD_EXIT},
    {"//disconnect",    XIRR_MATCH_ABBREV_MIN,  6,  0,      0,     XIRR_CMD_DISCONNECT},
    {"//clear",         XIRR_MATCH_ABBREV_MIN,  4,  0,      0,     XIRR_CMD_CLEAR},
    {"//chanclear",     XIRR_MATCH_ABBREV_MIN,  4,  0,      0,     XIRR_CMD_CHANCLEAR},
    {"//cclear",        XIRR_MATCH_ABBREV_MIN,  4,  0,      0,     XIRR_CMD_CCLEAR},
    {"qxping",          XIRR_MATCH_WORD,        0,  1,      0,     XIRR_CMD_QXPING},
    {"//ping",          XIRR_MATCH_ABBREV_MIN,  3,  1,      0,     XIRR_CMD_PING},
    {"//echo",          XIRR_MATCH_ABBREV_MIN,  3,  0,      0,     XIRR_CMD_ECHO},
    {"//debuglevel",    XIRR_MATCH_ABBREV_MIN,  5,  0,      1,     XIRR_CMD_DEBUGLEVEL},
    {"//debugfilename", XIRR_MATCH_ABBREV_MIN,  8,  0,      1,     XIRR_CMD_DEBUGFILENAME},
    {"//debugfill",     XIRR_MATCH_WORD,        0,  0,      1,     XIRR_CMD_DEBUGFILL},
    {"//icons",         XIRR_MATCH_WORD,        0,  0,      0,     XIRR_CMD_ICONS},
    {"//soundtest",     XIRR_MATCH_WORD,        0,  0,      0,     XIRR_CMD_SOUNDTEST},
};

// The offline words, tried in this order; min is how many leading letters of the first word must
// match, so "c" already asks to connect and "re" and "st" restart or start, while "qu" is too
// short for quit and "ex" is enough for exit.
const xirr_offline_word xirr_offline_words[XIRR_OFFLINE_WORD_COUNT] = {
    {"connect", 1, XIRR_OFFLINE_CONNECT},
    {"restart", 2, XIRR_OFFLINE_CONNECT},
    {"start",   2, XIRR_OFFLINE_CONNECT},
    {"login",   4, XIRR_OFFLINE_CONNECT},
    {"quit",    3, XIRR_OFFLINE_QUIT},
    {"exit",    2, XIRR_OFFLINE_QUIT},
};

// The block "//commands" prints, each entry starting with its own line feed; it names shorter
// forms ("//debug", "//debugfile") that reach the table's //debuglevel and //debugfilename through
// their minimum lengths.
static const char *const client_commands_help[] = {
    "\nQuillet Control Commands -------------------------------",
    "\n//commands               - this help screen",
    "\n//help                   - show keyboard shortcuts",
    "\n//version                - show client/server versions",
    "\n//break                  - send TTY *break*",
    "\n//history                - show recent client history",
    "\n//ping                   - check/update ping time",
    "\n//debug                  - display/change debug level",
    "\n//debugfile              - change name of debug file",
    "\n//cclear                 - quick clear of channel windows",
    "\n//clear                  - quick clear of all backscroll",
    "\n//quit                   - quick program exit",
    "\n//disconnect             - quick disconnect",
    "\n",
    "\nCommands Used While Disconnected -----------------------",
    "\nconnect <port>           - connect on a specified port",
    "\nquit                     - quick program exit",
    "\n",
};
// clang-format on

static int word_matches(const char *first_word, const char *command, int32_t match, int32_t min)
{
    // XIRR_MATCH_WORD entries such as "//quit" and "qxping" need the whole word; no abbreviation
    // of them is taken.
    if (match == XIRR_MATCH_WORD) return is_same_word(first_word, command);
    // Any positive result of is_abbrev_min counts as a match.
    return is_abbrev_min(first_word, command, min) > 0;
}

// The table order decides between overlapping abbreviations: "//c" hits //commands (min 3) first,
// "//ch" only //chanclear, and "//deb" stops at //debuglevel (min 5), while "//debugf" is no
// prefix of it and falls through to //debugfilename (min 8).
const xirr_client_command *xirr_find_client_command(const char *line, int32_t login_state, int origin)
{
    if (!line) return nullptr;
    for (const xirr_client_command &c : xirr_client_commands) {
        // A command that needs play is skipped, not refused, so while not playing its word is
        // treated like any other text.
        if (c.needs_playing && login_state != XIRR_LOGIN_PLAYING) continue;
        // Local-only commands are invisible to lines of any other origin, so a server-defined line
        // can never change the debug level or file.
        if (c.local_only && origin != XIRR_INPUT_FROM_PLAYER) continue;
        if (word_matches(line, c.word, c.match, c.min)) return &c;
    }
    return nullptr;
}

int xirr_find_offline_word(const char *line, int32_t *port)
{
    // Cleared first so every path, the NULL line and the quit and no-match results included,
    // leaves 0 in *port.
    if (port) *port = 0;
    if (!line) return XIRR_OFFLINE_NONE;
    for (const xirr_offline_word &w : xirr_offline_words) {
        // A result of zero or less from is_abbrev_min is no match, and the loop moves on to the
        // next word.
        if (is_abbrev_min(line, w.word, w.min) <= 0) continue;
        // Only the connect words read a port, and only when the caller gave somewhere to put it;
        // with no word after the first, rest is NULL and the port stays 0.
        if (w.action == XIRR_OFFLINE_CONNECT && port) {
            // A typed port outside 1..65535 (or none) means the default port.
            const char *rest = next_arg(line);
            *port = rest ? xirr_parse_typed_port(rest) : 0;
        }
        // The first word that matches decides; later entries are not tried.
        return w.action;
    }
    return XIRR_OFFLINE_NONE;
}

const char *xirr_command_rest(const char *line)
{
    // Guards the NULL line; otherwise next_arg gives the text after the first word.
    if (!line) return nullptr;
    return next_arg(line);
}

// ---- [output] -----------------------------------------------------------------------------------

#define SEPARATOR_LINE "\n-------------------------------------------------------------------------"

void xirr_echo_line(xirr_text_sink *out, const char *line, int32_t cmd_separator)
{
    if (!out || !line) return;
    // The separator needs both the setting and a non-empty line: with it on, "look" gets two line
    // feeds before ">" and the hyphen line after "<", while an empty line gets one line feed and
    // no hyphens.
    int separated = cmd_separator && line[0];
    // Reset before anything is printed, so the echo starts from white whatever colour earlier
    // output left set.
    out->reset_colors();
    out->print("\n");
    if (separated) out->print("\n");
    out->apply_ansi_pair(1, 51);
    out->print(">");
    out->reset_colors();
    // The line itself is printed in white between the two bold-yellow markers.
    out->print(line);
    out->apply_ansi_pair(1, 51);
    out->print("<");
    if (separated) {
        out->apply_ansi_pair(1, 55);
        out->print(SEPARATOR_LINE);
    }
    // Reset at the end so text that follows does not inherit the separator's bold white.
    out->reset_colors();
}

// All three must be nonzero; a line typed in hidden (password) entry is never echoed, even when
// echo is asked for.
int xirr_line_is_echoed(int echo, int32_t local_echo, int entry_visible) { return echo && local_echo && entry_visible; }

void xirr_show_client_commands(xirr_text_sink *out)
{
    if (!out) return;
    out->reset_colors();
    out->print("\n");
    // Each help line carries its leading line feed, so the lines print back to back.
    for (const char *text : client_commands_help) out->print(text);
}

// ---- [debug commands] ---------------------------------------------------------------------------

void show_debug_status(xirr_text_sink *out)
{
    if (!out) return;
    out->print("\n");
    // Asking for the name opens the log when that has not been tried yet.
    const char *name = xirr_client_get_debug_logfile_name();
    // When opening failed, the level is not shown; the failed filename is, so the player can see
    // which path to change.
    if (xirr_client_debug_logfile_open_failed()) {
        out->print("\n");
        out->print("Debug logging is currently DISABLED - unable to open debug file.\n");
        out->print("The failed filename is:  ");
        out->print(name);
        out->print("\n");
    } else {
        xirr_fixed_string level;
        // The level is read once with load() and formatted into a fixed string before printing.
        level.appendf("The current debug level is:     %d\n", (int)xirr_debug_level.load());
        out->print(level.text);
        out->print("The current debug filename is:  ");
        out->print(name);
    }
    out->print("\n");
}

void set_debug_level(xirr_text_sink *out, const char *text)
{
    if (!out) return;
    if (text && text[0]) {
        // The old level is read before the store so the message can show both, e.g. "Debug level
        // changed from 1 to 3."
        int32_t old_level = xirr_debug_level.load();
        // Any value is taken, as the player asked; atoi's reading through a range-checked strtol.
        int32_t new_level = xirr_record_number(text);
        xirr_debug_level = new_level;
        xirr_fixed_string msg;
        msg.appendf("Debug level changed from %d to %d.\n", (int)old_level, (int)new_level);
        out->print("\n");
        out->print(msg.text);
    } else {
        // With no number given, the status is shown followed by the hint about the range.
        show_debug_status(out);
        out->print("\n");
        out->print("To change the debug level, you must give a number between 0 and 3.\n");
    }
    out->print("\n");
}

void set_debug_file(xirr_text_sink *out, const char *name)
{
    if (!out) return;
    // A NULL and an empty name both count as no name given: status and hint, with no change to the
    // log.
    if (!name || !name[0]) {
        show_debug_status(out);
        out->print("\n");
        out->print("You must give a filename to change the debug file.\n");
        out->print("\n");
        return;
    }
    // The current name is copied, because the restore below sets the name back from this copy
    // after the switch has failed.
    xirr_fixed_string old_name;
    const char *current = xirr_client_get_debug_logfile_name();
    if (current) old_name.append(current);

    // The new file is opened before the old one is let go, so a bad name never leaves the program
    // without its log.
    if (xirr_client_switch_debug_logfile(name)) {
        out->print("\n");
        out->print("Debug logfile changed.\n");
        out->print("\n");
        return;
    }
    // With no previous name there is nothing to fall back to.
    if (!old_name.text[0]) {
        out->print("\n");
        out->print("Unable to open logfile.  Please try again with a different name/path.\n");
        out->print("\n");
        return;
    }
    // If the log is still open, the old file is still in use; only when it is closed is the old
    // name set back and opened again, and the message says which of the two came about.
    int reopened = xirr_client_debug_logfile_is_open();
    if (!reopened) {
        xirr_client_set_debug_logfile_name(old_name.text);
        reopened = xirr_client_try_open_debug_logfile();
    }
    out->print("\n");
    if (reopened)
        out->print("Unable to open new logfile, old logfile not changed.\n");
    else
        out->print("Unable to open new logfile, and could not re-open old logfile.  No logfile currently set.\n");
    out->print("\n");
}
