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

// ---- [connect] ----------------------------------------------------------------------------------

int xirr_game_connection::connect(int32_t port)
{
    if (connecting) {
        XIRR_LOG(2, "xirr_game_connection::connect() - a connect to '%s' port %d is already under way.\n",
                 connect_host, (int)connect_port);
        return 1;
    }
    xirr_host_port server;
    xirr_game_server_address(&server);
    if (port < 1) port = server.port;
    snprintf(connect_host, sizeof connect_host, "%s", server.host);
    connect_port = port;

    socket.enable_ssl();
    sink->show_connecting();

    // The name is looked up on a thread of its own; the polls that follow pick up the answer, so a slow
    // name server never holds a tick. A dotted quad is answered at once and the TCP connect starts here.
    connecting = 1;
    lookup = xirr_host_lookup_start(server.host, lookup_timeout_ms);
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
        int timed_out = found == XIRR_LOOKUP_TIMED_OUT;
        XIRR_LOG(1, "xirr_game_connection::connect() - connection to '%s' port %d failed: %s.\n", connect_host,
                 (int)connect_port, timed_out ? "the name lookup timed out" : "no address for the name");
        char reason[600];
        int seconds = (int)((lookup_timeout_ms + 999) / 1000);
        if (timed_out)
            snprintf(reason, sizeof reason, "%s No name server answered for '%s' within %d %s.",
                     XIRR_GAME_CLOSED_NO_ADDRESS, connect_host, seconds, seconds == 1 ? "second" : "seconds");
        else
            snprintf(reason, sizeof reason, "%s No address was found for '%s'.", XIRR_GAME_CLOSED_NO_ADDRESS, connect_host);
        close(reason);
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
    xirr_outgoing_buffer_clear();
    xirr_fixed_string id_line;
    id_line.append("_Quillet ");
    id_line.append(uuid);
    id_line.append(" ");
    id_line.append(XIRR_CLIENT_VERSION);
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
    char reason[XIRR_CONNECT_REASON_SIZE];
    explain_connect_failure(reason, sizeof reason);
    close(reason);
}

// Why a connect failed: in words for the debug log ("refused", with host, port and code), and for the
// player as "Unable to connect to server." followed by a sentence saying why, into reason.
void xirr_game_connection::explain_connect_failure(char *reason, size_t size)
{
    const char *why;
    char sentence[sizeof socket.trust.reason];
    const char *host = connect_host;
    int port = (int)connect_port;
    int tls_seconds = (int)((socket.handshake_timeout_ms + 999) / 1000);
    int connect_seconds = (int)((connect_timeout_ms + 999) / 1000);
    const char *tls_unit = tls_seconds == 1 ? "second" : "seconds";
    const char *connect_unit = connect_seconds == 1 ? "second" : "seconds";
    switch (socket.handshake_failure) {
    case XIRR_TCP_HANDSHAKE_REFUSED:
        switch (socket.trust.refusal) {
        case XIRR_TLS_REFUSAL_DOWNGRADE: why = "downgrade refused (the server verified before)"; break;
        case XIRR_TLS_REFUSAL_DECLINED: why = "consent refused (the certificate was not trusted)"; break;
        default: why = "certificate refused"; break;
        }
        // The trust decision's own sentence names the server and says what the player can do.
        if (socket.trust.reason[0]) snprintf(sentence, sizeof sentence, "%s", socket.trust.reason);
        else snprintf(sentence, sizeof sentence, "The certificate of %s port %d was refused.", host, port);
        break;
    case XIRR_TCP_HANDSHAKE_TIMED_OUT:
        why = "TLS handshake timed out";
        snprintf(sentence, sizeof sentence,
                 "%s port %d took the connection but did not complete a secure (TLS) handshake within %d %s.",
                 host, port, tls_seconds, tls_unit);
        break;
    case XIRR_TCP_HANDSHAKE_RESET:
        why = "reset during the TLS handshake";
        snprintf(sentence, sizeof sentence, "%s port %d reset the connection during the secure (TLS) handshake.",
                 host, port);
        break;
    case XIRR_TCP_HANDSHAKE_PROTOCOL:
        why = "not TLS (the handshake failed)";
        snprintf(sentence, sizeof sentence, "%s port %d did not answer as a secure (TLS) game server.", host, port);
        break;
    default:
        switch (socket.last_error) {
        case XIRR_NET_REFUSED:
            why = "refused";
            snprintf(sentence, sizeof sentence, "%s port %d refused the connection (no game server is listening there).",
                     host, port);
            break;
        case XIRR_NET_TIMEOUT:
            why = "connect timed out";
            snprintf(sentence, sizeof sentence, "%s port %d did not answer within %d %s.", host, port,
                     connect_seconds, connect_unit);
            break;
        case XIRR_NET_NETWORK_RESET:
        case XIRR_NET_BROKEN_PIPE:
            why = "reset";
            snprintf(sentence, sizeof sentence, "%s port %d reset the connection.", host, port);
            break;
        case XIRR_NET_HOST_DOWN:
        case XIRR_NET_HOST_UNREACHABLE:
            why = "host unreachable";
            snprintf(sentence, sizeof sentence, "%s cannot be reached from this computer.", host);
            break;
        case XIRR_NET_NETWORK_DOWN:
        case XIRR_NET_NET_UNREACHABLE:
            why = "network unreachable";
            snprintf(sentence, sizeof sentence, "The network to %s cannot be reached from this computer.", host);
            break;
        default:
            why = "failed";
            snprintf(sentence, sizeof sentence, "The connection to %s port %d failed (code %d).", host, port,
                     (int)socket.last_error);
            break;
        }
    }
    XIRR_LOG(1, "xirr_game_connection::connect() - connection to '%s' port %d failed: %s (code %d).\n",
             connect_host, (int)connect_port, why, (int)socket.last_error);
    if (socket.trust.reason[0]) XIRR_LOG(1, "xirr_game_connection::connect() - %s\n", socket.trust.reason);
    snprintf(reason, size, "%s %s", XIRR_GAME_CLOSED_NO_CONNECT, sentence);
}

// ---- [per-tick poll] ----------------------------------------------------------------------------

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
        close(XIRR_GAME_CLOSED_LOST);
        return;
    }

    if (read && !read_batch(budget_us)) return;

    if (outgoing_length >= 1) {
        int n = socket.nonblocking_write(outgoing_buffer, outgoing_length);
        if (n < 0) {
            close(XIRR_GAME_CLOSED_LOST);
            return;
        }
        xirr_outgoing_buffer_consume(n);
    }
}

void xirr_game_connection::read_more(int64_t budget_us)
{
    if (asking || connecting || !was_connected || !more_to_read) return;
    if (!(socket.get_state() & XIRR_TCP_CONNECTED)) return;  // the next poll reports it
    read_batch(budget_us);
}

int xirr_game_connection::read_batch(int64_t budget_us)
{
    // Read until the socket is empty or this tick's time is used up; what is left waits for the next
    // tick, so a flood never freezes the window. The time is checked inside a piece too, after every
    // record (a burst of records that each lay the frame out costs far more per byte than text): the
    // unframed rest of the piece is held and framed first on the next tick, before anything newer is
    // read, so the stream keeps its order. The sink's displays are refreshed once after the tick's
    // reading, not once per piece.
    int64_t deadline = xirr_gettimeofday_useconds() + budget_us;
    more_to_read = 0;
    sink->begin_socket_batch();
    in_read_batch = 1;
    for (;;) {
        if (held_count == 0) {
            int n = socket.nonblocking_read(piece, XIRR_GAME_READ_PIECE_SIZE);
            if (n == 0) break;
            if (n < 0) {
                in_read_batch = 0;
                sink->end_socket_batch();
                close(socket.read_error ? XIRR_GAME_CLOSED_LOST : XIRR_GAME_CLOSED_BY_SERVER);
                return 0;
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
        if (xirr_gettimeofday_useconds() >= deadline) {
            more_to_read = 1;  // the time ran out, not the socket
            break;
        }
    }
    in_read_batch = 0;
    sink->end_socket_batch();
    if (!was_connected) {
        more_to_read = 0;
        return 0;
    }
    return 1;
}

// ---- [close] ------------------------------------------------------------------------------------

void xirr_game_connection::close_quietly()
{
    connecting = 0;
    xirr_host_lookup_release(lookup);  // never waits: a lookup still running frees itself when it ends
    lookup = nullptr;
    socket.close();
    held_at = 0;
    held_count = 0;
    more_to_read = 0;
    framing.set_text_state();
    xirr_outgoing_buffer_clear();
}

void xirr_game_connection::close(const char *reason)
{
    close_quietly();
    was_connected = 0;
    sink->show_connection_closed(reason);
}
