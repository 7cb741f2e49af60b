// input_processor.cpp - running one command line (xirr_run_input_line) and the main frame's entry to it,
// xirr_mw::process_input_line: the echo, the client's own "//" commands, lines for the server while
// connected, and the offline words.
#include <wx/timer.h>

#include "ansi_display.h"
#include "client_commands.h"
#include "debug_log.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "outgoing_buffer.h"
#include "qconfig.h"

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

// ---- [the main frame as the host] ---------------------------------------------------------------

class frame_command_host : public xirr_command_host {
public:
    explicit frame_command_host(xirr_mw *frame) : f(frame) {}

    // Command output goes to the main window only, never to a popup or channel display.
    void print(const char *text) override { f->print(text); }
    void apply_ansi_pair(int32_t a, int32_t b) override
    {
        if (f->main_window) f->main_window->apply_ansi_pair(a, b);
    }
    void reset_colors() override
    {
        if (f->main_window) f->main_window->reset_colors();
    }

    int32_t login_state() override { return f->login_state; }
    int connected() override { return f->connection.is_connected(); }
    int entry_visible() override { return f->input_window ? f->input_window->echo_enabled() : 1; }
    int32_t local_echo() override { return QConfig::get()->get_local_echo(); }
    int32_t cmd_separator() override { return QConfig::get()->get_cmd_separator(); }
    void refresh_main() override
    {
        if (f->main_window) f->main_window->refresh_display();
    }
    int send_line(const char *line) override { return append_outgoing_line(line); }
    void client_message(const char *text) override { f->client_message(text); }

    void show_keyboard_help() override { f->show_keyboard_help(); }
    void show_version() override { f->show_version(); }
    void send_break() override { f->send_break(); }
    void show_command_history() override
    {
        if (f->input_window) f->input_window->history_list();
    }
    void shutdown() override { f->system_shutdown_handler(); }
    void disconnect(const char *reason) override { f->connection_closed(reason); }
    void clear_main() override
    {
        if (f->main_window) f->main_window->clear();
    }
    void clear_channels() override
    {
        if (f->channel_window)
            f->channel_window->clear_all();
        else XIRR_LOG(2, "xirr_mw::process_input_line() - no channel window to clear.\n");
    }
    void ping() override
    {
        wxTimerEvent tick(f->ping_timer);
        f->ping_timer_handler(tick);
    }
    void debug_fill() override
    {
        if (f->main_window) f->main_window->debug_fill();
    }
    void tagged_record(const char *name, const char *data, int32_t length) override
    {
        f->process_tagged_data(name, data, length);
    }
    void connect(int32_t port) override { f->socket_connect(port); }

private:
    xirr_mw *f;
};

void xirr_mw::process_input_line(const char *line, int echo, int origin)
{
    frame_command_host host(this);
    xirr_run_input_line(&host, line, echo, origin);
}
