// game_connection.cpp - the game connection: connect with the identification line, the per-tick poll that
// reads, frames and writes, the single close with its reason, and the log line that says why a connect
// failed.
#include "game_connection.h"

#include <cstdio>
#include <cstring>

#include "debug_log.h"
#include "fixed_string.h"
#include "outgoing_buffer.h"
#include "qconfig.h"
#include "resolver.h"
#include "server_address.h"
#include "socket.h"
#include "threads.h"

xirr_game_connection::xirr_game_connection(xirr_stream_sink *event_sink)
    : framing(&framing_relay), sink(event_sink), framing_relay(this)
{
}

xirr_game_connection::~xirr_game_connection()
{
    xirr_host_lookup_release(lookup);  // a lookup still running frees itself when it ends
    if (socket.get_state() != XIRR_TCP_UNCONNECTED) socket.close();
}

int xirr_game_connection::is_connected()
{
    // While connecting the socket is left to advance_connect: get_state would poll it from elsewhere.
    if (connecting) return 0;
    return (socket.get_state() & XIRR_TCP_CONNECTED) != 0;
}

// ---------------------------------------------------------------------------------------------------
// Connect
// ---------------------------------------------------------------------------------------------------

int xirr_game_connection::connect(int32_t port)
{
    if (connecting) {
        XIRR_LOG(2, "xirr_game_connection::connect() - a connect to '%s' port %d is already under way.\n",
                 connect_host, (int)connect_port);
        return 1;
    }
    xirr_host_port server;
    game_server_address(&server);
    if (port < 1) port = server.port;
    snprintf(connect_host, sizeof connect_host, "%s", server.host);
    connect_port = port;

    socket.enable_ssl();
    sink->show_connecting();

    // The name is looked up on a thread of its own; the polls that follow pick up the answer, so a slow
    // name server never holds a tick. A dotted quad is answered at once and the TCP connect starts here.
    connecting = 1;
    lookup = xirr_host_lookup_start(server.host);
    return advance_lookup() < 0 ? 0 : 1;
}

// The lookup's answer, once there is one, starts the TCP connect. 0 while the lookup runs; 1 when the
// connect has started (or is already complete); -1 when the lookup or the start of the connect failed
// (the connection is then closed and reported).
int xirr_game_connection::advance_lookup()
{
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    int found = xirr_host_lookup_poll(lookup, &address);  // a NULL lookup (no memory) has failed
    if (found == XIRR_LOOKUP_RUNNING) return 0;
    xirr_host_lookup_release(lookup);
    lookup = nullptr;
    if (found != XIRR_LOOKUP_DONE) {
        XIRR_LOG(1, "xirr_game_connection::connect() - connection to '%s' port %d failed: %s.\n", connect_host,
                 (int)connect_port, "no address for the name");
        close(GAME_CLOSED_NO_ADDRESS);
        return -1;
    }
    XIRR_LOG(2, "xirr_mw::socket_connect() - dns lookup ok, address '%s', port %d.\n", connect_host,
             (int)connect_port);

    socket.set_peer_name(connect_host);
    socket.set_known_servers(&known_servers);
    connect_deadline_us = xirr_gettimeofday_useconds() + (int64_t)connect_timeout_ms * 1000;
    int result = socket.start_nonblocking_connect(&address, connect_port);
    if (result < 0) {
        fail_connect();
        return -1;
    }
    if (result == 1) finish_connect();
    return 1;
}

void xirr_game_connection::advance_connect()
{
    if (lookup) {
        advance_lookup();
        return;
    }
    int result;
    if (socket.state == XIRR_TCP_UNCONNECTED) {
        result = -1;  // closed under the connect; last_error says why
    } else if (socket.state == XIRR_TCP_CONNECTING && xirr_gettimeofday_useconds() >= connect_deadline_us) {
        socket.last_error = XIRR_NET_TIMEOUT;
        result = -1;
    } else {
        result = socket.poll_connect();
        if (result == 0 && socket.awaiting_trust()) result = ask_player();
    }
    if (result == 0) return;
    if (result < 0) {
        fail_connect();
        return;
    }
    finish_connect();
}

// Puts the certificate to the player. The handshake is complete and no TLS call is under way, so a
// modal dialog here freezes nothing: polls that arrive meanwhile return at once.
int xirr_game_connection::ask_player()
{
    xirr_certificate_question question;
    question.host = connect_host;
    question.port = connect_port;
    question.fingerprint = socket.trust.fingerprint;
    question.why = socket.trust.why;
    asking = 1;
    int yes = consent_hook ? consent_hook(&question, consent_context) : 0;
    asking = 0;
    // Closed while the player was deciding (a disconnect, the frame going away): nothing left to do.
    if (!connecting || !socket.awaiting_trust()) return 0;
    XIRR_LOG(2, "xirr_game_connection::connect() - '%s' port %d: the player %s the certificate.\n", connect_host,
             (int)connect_port, yes == 1 ? "trusted" : "did not trust");
    return socket.answer_trust(yes == 1);
}

void xirr_game_connection::finish_connect()
{
    connecting = 0;
    XIRR_LOG(2, "xirr_mw::socket_connect() - socket connect ok.\n");
    framing.set_text_state();
    held_at = 0;
    held_count = 0;
    outgoing_buffer_clear();
    xirr_fixed_string id_line;
    id_line.append("_Quillet ");
    id_line.append(uuid);
    id_line.append(" ");
    id_line.append(CLIENT_VERSION);
    append_outgoing_line(id_line.text);
    // The tick that makes the connection neither reads nor writes; the next one sends the line.
    was_connected = 1;

    // A server trusted on first use is named once, with what was remembered.
    int first_use = socket.trust.outcome == XIRR_TLS_TRUST_FIRST_USE && socket.trust.reason[0];
    sink->show_connected(first_use ? socket.trust.reason : "");
}

void xirr_game_connection::fail_connect()
{
    socket.close();
    connecting = 0;
    log_connect_failure();
    xirr_fixed_string reason;
    reason.append(GAME_CLOSED_NO_CONNECT);
    if (socket.trust.outcome == XIRR_TLS_TRUST_REFUSED && socket.trust.reason[0]) {
        reason.append("\n");
        reason.append(socket.trust.reason);
    }
    close(reason.text);
}

// Why a connect failed, in words, for the debug log (the player sees "Unable to connect to server.").
void xirr_game_connection::log_connect_failure()
{
    const char *why;
    switch (socket.handshake_failure) {
    case XIRR_TCP_HANDSHAKE_REFUSED:
        switch (socket.trust.refusal) {
        case XIRR_TLS_REFUSAL_DOWNGRADE: why = "downgrade refused (the server verified before)"; break;
        case XIRR_TLS_REFUSAL_DECLINED: why = "consent refused (the certificate was not trusted)"; break;
        default: why = "certificate refused"; break;
        }
        break;
    case XIRR_TCP_HANDSHAKE_TIMED_OUT: why = "TLS handshake timed out"; break;
    case XIRR_TCP_HANDSHAKE_RESET: why = "reset during the TLS handshake"; break;
    case XIRR_TCP_HANDSHAKE_PROTOCOL: why = "not TLS (the handshake failed)"; break;
    default:
        switch (socket.last_error) {
        case XIRR_NET_REFUSED: why = "refused"; break;
        case XIRR_NET_TIMEOUT: why = "connect timed out"; break;
        case XIRR_NET_NETWORK_RESET:
        case XIRR_NET_BROKEN_PIPE: why = "reset"; break;
        case XIRR_NET_HOST_DOWN:
        case XIRR_NET_HOST_UNREACHABLE: why = "host unreachable"; break;
        case XIRR_NET_NETWORK_DOWN:
        case XIRR_NET_NET_UNREACHABLE: why = "network unreachable"; break;
        default: why = "failed"; break;
        }
    }
    XIRR_LOG(1, "xirr_game_connection::connect() - connection to '%s' port %d failed: %s (code %d).\n",
             connect_host, (int)connect_port, why, (int)socket.last_error);
    if (socket.trust.reason[0]) XIRR_LOG(1, "xirr_game_connection::connect() - %s\n", socket.trust.reason);
}

// ---------------------------------------------------------------------------------------------------
// Per-tick poll
// ---------------------------------------------------------------------------------------------------

void xirr_game_connection::poll(int64_t budget_us, int read)
{
    if (asking) return;  // a tick under the consent dialog: the connect waits for the answer
    if (!connect_attempted) {
        connect_attempted = 1;
        connect(0);
    }
    if (connecting) {
        advance_connect();
        return;
    }
    int state = socket.get_state();
    if (!was_connected) {
        if (state & XIRR_TCP_CONNECTED) was_connected = 1;
        return;
    }
    if (!(state & XIRR_TCP_CONNECTED)) {
        XIRR_LOG(1, "xirr_mw::socket_handler() - abnormal connection failure?\n");
        close(GAME_CLOSED_LOST);
        return;
    }

    // Read until the socket is empty or this tick's time is used up; what is left waits for the next
    // tick, so a flood never freezes the window. The time is checked inside a piece too, after every
    // record (a burst of records that each lay the frame out costs far more per byte than text): the
    // unframed rest of the piece is held and framed first on the next tick, before anything newer is
    // read, so the stream keeps its order. The sink's displays are refreshed once after the tick's
    // reading, not once per piece.
    int64_t deadline = xirr_gettimeofday_useconds() + budget_us;
    sink->begin_socket_batch();
    in_read_batch = 1;
    while (read) {
        if (held_count == 0) {
            int n = socket.nonblocking_read(piece, GAME_READ_PIECE_SIZE);
            if (n == 0) break;
            if (n < 0) {
                in_read_batch = 0;
                sink->end_socket_batch();
                close(socket.read_error ? GAME_CLOSED_LOST : GAME_CLOSED_BY_SERVER);
                return;
            }
            held_at = 0;
            held_count = n;
        }
        int32_t at = held_at, count = held_count;
        int32_t used = framing.process_socket_data_until(piece + at, count, deadline);
        if (!was_connected) {
            // A record closed the connection (which dropped what was held). The rest of this piece is
            // still framed, as it always was; nothing more is read.
            if (used < count) framing.process_socket_data(piece + at + used, count - used);
            bytes_framed += count;
            break;
        }
        bytes_framed += used;
        held_at += used;
        held_count -= used;
        if (xirr_gettimeofday_useconds() >= deadline) break;
    }
    in_read_batch = 0;
    sink->end_socket_batch();
    if (!was_connected) return;

    if (outgoing_length >= 1) {
        int n = socket.nonblocking_write(outgoing_buffer, outgoing_length);
        if (n < 0) {
            close(GAME_CLOSED_LOST);
            return;
        }
        outgoing_buffer_consume(n);
    }
}

// ---------------------------------------------------------------------------------------------------
// Close
// ---------------------------------------------------------------------------------------------------

void xirr_game_connection::close_quietly()
{
    connecting = 0;
    xirr_host_lookup_release(lookup);  // never waits: a lookup still running frees itself when it ends
    lookup = nullptr;
    socket.close();
    held_at = 0;
    held_count = 0;
    framing.set_text_state();
    outgoing_buffer_clear();
}

void xirr_game_connection::close(const char *reason)
{
    close_quietly();
    was_connected = 0;
    sink->show_connection_closed(reason);
}
