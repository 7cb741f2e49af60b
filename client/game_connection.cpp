// game_connection.cpp - the frame's game connection: connect with the identification line, the per-tick
// poll that reads, frames and writes, the single report of a closed connection, and the routing of
// framed text to the displays.
#include <wx/utils.h>

#include <cstring>

#include "ansi_display.h"
#include "debug_log.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "outgoing_buffer.h"
#include "qconfig.h"
#include "server_address.h"
#include "socket.h"
#include "threads.h"

#define READ_PIECE_SIZE 10000
#define CONNECT_TIMEOUT_MS 5000

// ---------------------------------------------------------------------------------------------------
// Connect
// ---------------------------------------------------------------------------------------------------

void xirr_mw::socket_connect(int32_t port)
{
    xirr_host_port server;
    game_server_address(&server);
    if (port < 1) port = server.port;

    game_socket.enable_ssl();
    if (hint_buttons) hint_buttons->reset();
    begin_client_message();
    print("\n");
    print("Connecting to server...\n");

    struct sockaddr_in address;
    if (!xirr_resolve_host_address(server.host, &address)) {
        connection_closed("Unable to look up address for game server.");
        if (main_window) main_window->refresh_display();
        return;
    }
    XIRR_LOG(2, "xirr_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n", server.host, port);

    game_socket.set_peer_name(server.host);
    game_socket.set_known_servers(&known_servers);
    // Only a result of 1 is a connection; anything else leaves the socket closed.
    if (game_socket.connect_with_timeout(&address, port, CONNECT_TIMEOUT_MS) != 1) {
        game_socket.close();
        xirr_fixed_string reason;
        reason.append("Unable to connect to server.");
        if (game_socket.trust.reason[0]) {
            reason.append("\n");
            reason.append(game_socket.trust.reason);
        }
        connection_closed(reason.text);
        if (main_window) main_window->refresh_display();
        return;
    }
    XIRR_LOG(2, "xirr_mw::socket_connect() - socket connect ok.\n");
    if (game_socket.trust.outcome == XIRR_TLS_TRUST_FIRST_USE && game_socket.trust.reason[0]) {
        // A server trusted on first use: say so once, with what was remembered.
        begin_client_message();
        print(game_socket.trust.reason);
        print("\n");
    }

    framing.set_text_state();
    outgoing_buffer_clear();
    xirr_fixed_string id_line;
    id_line.append("_Quillet ");
    id_line.append(uuid);
    id_line.append(" ");
    id_line.append(CLIENT_VERSION);
    append_outgoing_line(id_line.text);

    if (main_window) main_window->refresh_display();
    if (input_window) input_window->history_select_set(1);
}

// ---------------------------------------------------------------------------------------------------
// Per-tick poll
// ---------------------------------------------------------------------------------------------------

void xirr_mw::socket_handler()
{
    if (!connect_attempted) {
        connect_attempted = 1;
        socket_connect(0);
    }
    int state = game_socket.get_state();
    if (!was_connected) {
        if (state & XIRR_TCP_CONNECTED) was_connected = 1;
        return;
    }
    if (!(state & XIRR_TCP_CONNECTED)) {
        XIRR_LOG(1, "xirr_mw::socket_handler() - abnormal connection failure?\n");
        connection_closed("Connection to server lost.");
        return;
    }

    // Read until the socket is empty or this tick's time is used up; what is left waits for the next
    // tick, so a flood never freezes the window.
    // The displays are refreshed once after the tick's reading, not once per piece: a repaint request and
    // a scrollbar update per 10000 bytes cost more than the text itself during a flood.
    static char piece[READ_PIECE_SIZE];
    int64_t start = xirr_gettimeofday_useconds();
    in_read_batch = 1;
    clear_changed_displays();
    for (;;) {
        int n = game_socket.nonblocking_read(piece, READ_PIECE_SIZE);
        if (n == 0) break;
        if (n < 0) {
            in_read_batch = 0;
            refresh_changed_displays();
            connection_closed(game_socket.read_error ? "Connection to server lost." : "Connection closed by server.");
            return;
        }
        process_socket_data(piece, n);
        if (!was_connected) break;  // a record closed the connection
        if (xirr_gettimeofday_useconds() - start >= MW_READ_BUDGET_US) break;
    }
    in_read_batch = 0;
    refresh_changed_displays();
    if (!was_connected) return;

    if (outgoing_length >= 1) {
        int n = game_socket.nonblocking_write(outgoing_buffer, outgoing_length);
        if (n < 0) {
            connection_closed("Connection to server lost.");
            return;
        }
        outgoing_buffer_consume(n);
    }
}

void xirr_mw::reset_stream_state()
{
    framing.set_text_state();
    outgoing_buffer_clear();
}

void close_game_socket()
{
    if (!main_frame) return;
    main_frame->game_socket.close();
    main_frame->framing.set_text_state();
    outgoing_buffer_clear();
}

// ---------------------------------------------------------------------------------------------------
// Connection closed
// ---------------------------------------------------------------------------------------------------

void xirr_mw::connection_closed(const char *reason)
{
    game_socket.close();
    was_connected = 0;
    framing.set_text_state();
    outgoing_buffer_clear();

    if (input_window) input_window->history_select_set(0);
    login_state = 0;
    SetTitle("Morvane");

    // Game text must never reach a display that is about to go, and a login screen after a reconnect
    // must not vanish into a hidden channel window: back to the main window first.
    output_target = main_window;
    channel_divert_active = 0;
    if (channel_window) channel_window->clear_divert_channel();

    show_automap();
    if (fkey_manager) fkey_manager->set_active(0);
    if (status_bar_panel) status_bar_panel->reset();
    if (status_display) {
        status_display->reset();
        status_display->repaint();
    }
    if (group_display) group_display->reset();

    if (main_window) {
        main_window->apply_ansi_pair(0, 55);
        main_window->append_plain_text("\n\n");
        main_window->append_plain_text(reason ? reason : "(null)");
        main_window->append_plain_text("\n\n");
        main_window->append_plain_text("To log in again, type '");
        main_window->apply_ansi_pair(1, 51);
        main_window->append_plain_text("connect");
        main_window->apply_ansi_pair(0, 55);
        main_window->append_plain_text("' or use the ");
        main_window->apply_ansi_pair(1, 51);
        main_window->append_plain_text("File / Connect");
        main_window->apply_ansi_pair(0, 55);
        main_window->append_plain_text(" menu option.\n");
        main_window->append_plain_text("\n");
        main_window->refresh_display();
    }

    if (direction_buttons) direction_buttons->disable_all();
    if (hint_buttons) {
        hint_buttons->reset();
        hint_buttons->set_defaults();
    }
    if (automap) automap->clear();
    if (popup_manager) popup_manager->destroy_all_windows();

    layout();
    Refresh();
}

// ---------------------------------------------------------------------------------------------------
// Framing and routing
// ---------------------------------------------------------------------------------------------------

void xirr_mw::process_socket_data(const char *bytes, int32_t count) { framing.process_socket_data(bytes, count); }

void xirr_mw::route_text(const char *text, int32_t length)
{
    if (channel_divert_active && channel_window) {
        channel_window->display_socket_data(text, length);
        if (QConfig::get()->get_channel_window_enable() && !QConfig::get()->get_channel_window_dupe()) return;
        if (main_window) main_window->process_ansi_text(text, length);
        return;
    }
    if (output_target) output_target->process_ansi_text(text, length);
}

void xirr_mw::set_normal_entry()
{
    if (input_window) input_window->set_normal_entry();
}

void xirr_mw::set_hidden_entry()
{
    if (input_window) input_window->set_hidden_entry();
}

void xirr_mw::ring_bell() { wxBell(); }

void xirr_mw::clear_changed_displays()
{
    if (main_window) main_window->changed = 0;
    if (output_target && output_target != main_window) output_target->changed = 0;
    if (channel_window) channel_window->begin_socket_batch();
}

void xirr_mw::refresh_changed_displays()
{
    if (main_window && main_window->changed) main_window->refresh_display();
    if (output_target && output_target != main_window && output_target->changed) output_target->refresh_display();
    if (channel_window) channel_window->end_socket_batch();
}

// A piece framed outside the tick's reading (there is none today) is refreshed on its own.
void xirr_mw::begin_socket_batch()
{
    if (!in_read_batch) clear_changed_displays();
}

void xirr_mw::end_socket_batch()
{
    if (!in_read_batch) refresh_changed_displays();
}
