// connection_commands.h - what the File menu and the main window's close box do: connect, disconnect,
// save the scrollback to a file, clear it, "Save and Quit", and the check made before the program
// exits.
//
// Two facts decide every path: whether the game socket is connected, and the frame's login state
// (0 before login, 1 creating a character, 2 playing, 3 after the server's logoff event). While a
// character is in play or being created, leaving or disconnecting shows one of the five dialogs of
// exit_dialogs.h instead of happening at once, so the player can log the character off properly.
// The choice is a pure function of the two facts (xirr_decide_file_command), tested as a table; the
// frame's operations (connection_commands.cpp) carry it out.
#pragma once

#include <cstdint>

#include "client_commands.h"

class xirr_ansi_model;

// The commands.
enum xirr_file_command : int32_t {
    XIRR_FILE_CONNECT,       // File > Connect
    XIRR_FILE_DISCONNECT,    // File > Disconnect
    XIRR_FILE_SAVE_AND_QUIT, // File > Save and Quit
    XIRR_FILE_EXIT,          // the close box, and menu id 5
    XIRR_FILE_COMMAND_COUNT
};

// The connection's state as the commands see it (the connected argument below).
#define XIRR_LINK_OFFLINE 0
#define XIRR_LINK_CONNECTED 1
#define XIRR_LINK_CONNECTING 2  // a connect is under way: name lookup, TCP connect, TLS handshake or question

// What a command does in a given state.
enum xirr_file_action : int32_t {
    XIRR_ACT_SAY_ALREADY_CONNECTED,  // "\nYou are already connected to the server.\n"
    XIRR_ACT_CONNECT,                // the line "connect" through the input processor, no echo
    XIRR_ACT_SAY_NOT_CONNECTED,      // "\nYou are not connected to the server.\n"
    XIRR_ACT_DISCONNECT_NOW,         // "//disconnect" through the input processor, no echo
    XIRR_ACT_NEWBIE_DISCONNECT_DIALOG,
    XIRR_ACT_DISCONNECT_DIALOG,
    XIRR_ACT_SAVE_QUIT_DIALOG,
    XIRR_ACT_NEWBIE_QUIT_DIALOG,
    XIRR_ACT_QUIT_CHECK_AND_EXIT_DIALOG,  // "quit -check" to the server, then the "Logoff Warning" dialog
    XIRR_ACT_SHUTDOWN,               // the exit countdown starts
    XIRR_ACT_CANCEL_CONNECT,         // the connect under way ends: "Connection attempt cancelled."
};

// The action for a command, connection state (XIRR_LINK_*) and login state. While connecting the commands
// act as offline, except Disconnect, which ends the attempt. Cannot fail; an unknown command acts as Exit.
xirr_file_action xirr_decide_file_command(xirr_file_command command, int connected, int32_t login_state);

// Where a dialog of size dw x dh goes to be centred on a frame at (x, y) of outer size w x h: each
// coordinate x + (w - dw) / 2 on signed integers, truncated toward zero. Cannot fail.
void xirr_centre_position(int32_t x, int32_t y, int32_t w, int32_t h, int32_t dw, int32_t dh, int32_t *out_x,
                          int32_t *out_y);

// ---- [saving the scrollback] --------------------------------------------------------------------

#define XIRR_SAVE_LOG_HTML 0   // first filter, "Save as HTML"
#define XIRR_SAVE_LOG_TEXT 1   // second filter, "Save as Plain Text"

// Writes model's scrollback to the file fs_path (bytes in the file system's own encoding; created, or
// emptied when it exists) as HTML or plain text, and prints the outcome to out with shown_path as the
// name: "...log saved to file '...'" only when the open, every write and the close succeeded; otherwise
// an error saying the log was not saved. The format follows format only; the name's extension is not
// looked at. 1 saved, 0 not. NULL model, path or out: 0, nothing printed.
int xirr_save_scrollback(xirr_ansi_model *model, const char *fs_path, const char *shown_path, int format,
                         xirr_text_sink *out);
