// input_processor.cpp - running one command line (xirr_run_input_line): the echo, the client's own "//"
// commands, lines for the server while connected, and the offline words. The frame's entry to it,
// xirr_mw::process_input_line, is in frame_adapters.cpp.
#include "client_commands.h"

#include "debug_log.h"

// Message shown when the outgoing buffer cannot take a whole line; nothing is ever cut silently.
#define LINE_REFUSED_MESSAGE "That line could not be sent: too much is waiting to go to the server.\n"

void xirr_run_input_line(xirr_command_host *h, const char *line, int echo, int origin)
{
    if (!h || !line) return;
    if (xirr_line_is_echoed(echo, h->local_echo(), h->entry_visible())) {
        xirr_echo_line(h, line, h->cmd_separator());
        h->refresh_main();
    }

    const xirr_client_command *command = xirr_find_client_command(line, h->login_state(), origin);
    if (command) {
        const char *rest = xirr_command_rest(line);
        switch (command->id) {
        case XIRR_CMD_COMMANDS:
            xirr_show_client_commands(h);
            break;
        case XIRR_CMD_HELP:
            h->show_keyboard_help();
            break;
        case XIRR_CMD_VERSION:
            h->show_version();
            break;
        case XIRR_CMD_BREAK:
            h->send_break();
            break;
        case XIRR_CMD_HISTORY:
            h->show_command_history();
            break;
        case XIRR_CMD_QUIT:
        case XIRR_CMD_EXIT:
            h->shutdown();
            break;
        case XIRR_CMD_DISCONNECT:
            h->disconnect("Disconnecting.");
            break;
        case XIRR_CMD_CLEAR:
            h->clear_main();
            break;
        case XIRR_CMD_CHANCLEAR:
        case XIRR_CMD_CCLEAR:
            h->clear_channels();
            break;
        case XIRR_CMD_QXPING:
        case XIRR_CMD_PING:
            h->ping();
            break;
        case XIRR_CMD_ECHO:
            h->print("\n");
            if (rest) h->print(rest);
            break;
        case XIRR_CMD_DEBUGLEVEL:
            set_debug_level(h, rest);
            break;
        case XIRR_CMD_DEBUGFILENAME:
            set_debug_file(h, rest);
            break;
        case XIRR_CMD_DEBUGFILL:
            h->debug_fill();
            break;
        case XIRR_CMD_ICONS:
            h->tagged_record("icons", rest, 1);
            break;
        case XIRR_CMD_SOUNDTEST:
            h->tagged_record("sound", rest, 1);
            break;
        }
        h->refresh_main();
        return;
    }

    if (h->connected()) {
        if (!h->send_line(line)) h->client_message(LINE_REFUSED_MESSAGE);
        return;
    }

    int32_t port = 0;
    switch (xirr_find_offline_word(line, &port)) {
    case XIRR_OFFLINE_CONNECT:
        h->connect(port);
        break;
    case XIRR_OFFLINE_QUIT:
        h->shutdown();
        break;
    default:
        break;  // offline, a line that is no offline word is dropped
    }
}
