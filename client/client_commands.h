// client_commands.h - the client's own "//" commands and the offline words, as ordered tables, and the
// parts of running them that need no frame: which command a line names, the echo of a line, the help
// block and the debug commands.
//
// xirr_mw::process_input_line (input_processor.cpp) looks a line up here and acts on the result. Lines
// the server defined (buttons, popups) carry their origin: for them the commands that touch local files
// or memory (//debuglevel, //debugfilename, //debugfill) are no commands at all, so such a line goes to
// the server as typed.
#pragma once

#include <cstdint>

#include "input_origin.h"
#include "login_state.h"

enum xirr_client_command_id : int32_t {
    XIRR_CMD_COMMANDS,
    XIRR_CMD_HELP,
    XIRR_CMD_VERSION,
    XIRR_CMD_BREAK,
    XIRR_CMD_HISTORY,
    XIRR_CMD_QUIT,
    XIRR_CMD_EXIT,
    XIRR_CMD_DISCONNECT,
    XIRR_CMD_CLEAR,
    XIRR_CMD_CHANCLEAR,
    XIRR_CMD_CCLEAR,
    XIRR_CMD_QXPING,
    XIRR_CMD_PING,
    XIRR_CMD_ECHO,
    XIRR_CMD_DEBUGLEVEL,
    XIRR_CMD_DEBUGFILENAME,
    XIRR_CMD_DEBUGFILL,
    XIRR_CMD_ICONS,
    XIRR_CMD_SOUNDTEST,
};

// How the first word is compared with the command word (ASCII case never matters).
#define XIRR_MATCH_ABBREV_MIN 0  // a prefix of the command word at least min characters long, or all of it
#define XIRR_MATCH_WORD 1        // the whole word

struct xirr_client_command {
    const char *word;
    int32_t match;
    int32_t min;           // for XIRR_MATCH_ABBREV_MIN; the "//" counts
    int32_t needs_playing; // only a command while login_state is XIRR_LOGIN_PLAYING
    int32_t local_only;    // never run for a line from the server
    xirr_client_command_id id;
};

// The table, in the order the commands are tried. XIRR_CLIENT_COMMAND_COUNT entries.
#define XIRR_CLIENT_COMMAND_COUNT 19
extern const xirr_client_command xirr_client_commands[XIRR_CLIENT_COMMAND_COUNT];

// The first command the line's first word names, given the login state and the line's origin; NULL when
// the line is no client command (it then goes to the server, or to the offline words). NULL line: NULL.
const xirr_client_command *xirr_find_client_command(const char *line, int32_t login_state, int origin);

// The offline words, tried only when no command matched and the game connection is down.
#define XIRR_OFFLINE_NONE 0
#define XIRR_OFFLINE_CONNECT 1  // "connect" (any prefix), "restart", "start", "login"
#define XIRR_OFFLINE_QUIT 2     // "quit", "exit"
struct xirr_offline_word {
    const char *word;
    int32_t min;  // 1: any prefix
    int32_t action;
};
#define XIRR_OFFLINE_WORD_COUNT 6
extern const xirr_offline_word xirr_offline_words[XIRR_OFFLINE_WORD_COUNT];

// What an offline line asks for. *port (may be NULL) gets, for XIRR_OFFLINE_CONNECT, the port of the
// next word when it is 1..65535, else 0 (the default port); 0 for the other results. XIRR_OFFLINE_NONE: the line is dropped.
int xirr_find_offline_word(const char *line, int32_t *port);

// The text after the line's first word and the blanks after it, or NULL when there is none.
const char *xirr_command_rest(const char *line);

// "//help" and "//version" run the host's show_keyboard_help and show_version (the frame's are in
// web_links.cpp).

// ---- [output] -----------------------------------------------------------------------------------

// Where the commands print (the frame's main window).
class xirr_text_sink {
public:
    virtual ~xirr_text_sink() = default;
    // Plain text, no escape parsing; NULL does nothing.
    virtual void print(const char *text) = 0;
    // Attribute/colour pair of the ANSI display ((1, 51) bold yellow, (1, 55) bold white).
    virtual void apply_ansi_pair(int32_t code1, int32_t code2) = 0;
    // Back to white.
    virtual void reset_colors() = 0;
};

// The echo of a line that is echoed: a line feed (two with the separator on and a non-empty line), ">"
// in bold yellow, the line in white, "<" in bold yellow, with the separator on and a non-empty line a
// line feed and 73 hyphens in bold white; colours reset at the end. The caller refreshes.
void xirr_echo_line(xirr_text_sink *out, const char *line, int32_t cmd_separator);

// 1 when a line is echoed: the caller asked for it, local_echo is on and the input line is not in
// hidden (password) entry.
int xirr_line_is_echoed(int echo, int32_t local_echo, int entry_visible);

// ---- [running a line] ---------------------------------------------------------------------------

// What running a line needs of the frame; its output (echo, command messages) goes to the main window
// through the xirr_text_sink operations.
class xirr_command_host : public xirr_text_sink {
public:
    virtual int32_t login_state() = 0;
    virtual int connected() = 0;      // the game connection is up
    virtual int entry_visible() = 0;  // the input line is not in hidden (password) entry
    virtual int32_t local_echo() = 0;
    virtual int32_t cmd_separator() = 0;
    virtual void refresh_main() = 0;
    // Appends the line to the outgoing buffer: 1 stored, 0 refused (no room).
    virtual int send_line(const char *line) = 0;
    // A client message in the main window (stream reset, white text).
    virtual void client_message(const char *text) = 0;

    // What the commands do.
    virtual void show_keyboard_help() = 0;
    virtual void show_version() = 0;
    virtual void send_break() = 0;
    virtual void show_command_history() = 0;
    virtual void shutdown() = 0;
    virtual void disconnect(const char *reason) = 0;
    virtual void clear_main() = 0;
    virtual void clear_channels() = 0;
    virtual void ping() = 0;
    virtual void debug_fill() = 0;
    virtual void tagged_record(const char *name, const char *data, int32_t length) = 0;
    virtual void connect(int32_t port) = 0;  // 0: the default port
};

// Runs one line (NULL does nothing): echo when asked and allowed, then the first client command that
// matches, else the server while connected, else the offline words. A line the outgoing buffer refuses
// is reported to the player as a client message.
void xirr_run_input_line(xirr_command_host *host, const char *line, int echo, int origin);

// "//commands": reset colours, "\n" and the help block. The caller refreshes.
void xirr_show_client_commands(xirr_text_sink *out);

// "//debuglevel" and "//debugfilename" with their messages; NULL or empty text means none given.
void show_debug_status(xirr_text_sink *out);
void set_debug_level(xirr_text_sink *out, const char *text);
void set_debug_file(xirr_text_sink *out, const char *name);
