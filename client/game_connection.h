// game_connection.h - xirr_game_connection, the client's one connection to the game server: the TCP/TLS
// socket, the store of known servers, the framing of the server's stream, the connect flags and the
// tick's read batch, in one object that needs no toolkit.
//
// It has no thread of its own. The frame's 20 ms tick calls poll(); the first poll connects, later ones
// read what is waiting (for at most the time budget), frame it and write the outgoing buffer once.
// Nothing blocks: the name lookup runs on a worker thread (resolver.h) whose answer a poll picks up; the
// TCP connect (at most XIRR_GAME_CONNECT_TIMEOUT_MS, counted from the answer) and the TLS handshake (the
// socket's handshake_timeout_ms) advance a step on each poll, so a slow name server or a server that
// accepts and never speaks costs each tick one look and the window keeps painting. A close or the end
// of the connection object while a lookup runs lets go of it without waiting. Every line for the
// server goes through the outgoing buffer (outgoing_buffer.h); the connection empties it when a
// connection is made and on close, and writes from its front.
//
// A certificate that does not verify, for a server that never verified and is not pinned, is put to
// the player through the consent hook (a modal dialog in the client; tests install their own answer).
// The hook is called from poll once the handshake is complete, never from inside a TLS call; while it
// runs, polls that arrive (the tick keeps firing under a modal dialog) return at once. Without a hook
// the answer is no. Only yes pins the certificate (known_servers.h).
//
// Events leave through the xirr_stream_sink given at construction: the framed stream (text runs,
// records, echo switches, bells) and the three connection events show_connecting, show_connected and
// show_connection_closed. A connection ends in exactly one close(reason), which has already closed the
// socket, put the framing back to text and emptied the outgoing buffer when it calls
// show_connection_closed; a closed connection is reported once, so the ticks after it are quiet.
//
// When a connect fails the player sees "Unable to connect to server." followed by a sentence that says
// why, with host and port ("... refused the connection", "... did not answer within 5 seconds", the
// certificate's refusal, ...); a name that cannot be looked up, "Unable to look up address for game
// server." followed by "No address was found for 'host'." or, past the lookup's time limit, "No name
// server answered for 'host' within 10 seconds.". The debug log says why at level 1, with host and port
// ("refused", "reset", "not TLS", "TLS handshake timed out", "certificate refused", "downgrade refused",
// "consent refused", "the name lookup timed out", ...).
//
// The name lookup has a time limit (lookup_timeout_ms), and a connect while an earlier lookup of the same
// name still hangs waits for that lookup instead of starting another (resolver.h): reconnecting while the
// name server hangs costs no new thread.
//
// Main thread only. The sink must outlive the connection and is not owned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "known_servers.h"
#include "resolver.h"
#include "stream_framing.h"
#include "tcp_socket.h"

#define XIRR_CLIENT_VERSION "1.096-mst-alpha1"

// The TCP connect waits at most this long; the TLS handshake has its own bound (tcp_socket.h).
#define XIRR_GAME_CONNECT_TIMEOUT_MS 5000
// The name lookup waits at most this long. A name server that answers at all does so within a few
// seconds (the C library's resolver itself gives up on one after 5 s and tries again once).
#define XIRR_GAME_LOOKUP_TIMEOUT_MS 10000
// Room for the player's message of a failed connect: the first sentence and the reason's.
#define XIRR_CONNECT_REASON_SIZE (XIRR_TLS_REASON_SIZE + 64)
// Bytes asked of the socket per read.
#define XIRR_GAME_READ_PIECE_SIZE 10000

// The texts the player sees when a connection ends.
#define XIRR_GAME_CLOSED_LOST "Connection to server lost."
#define XIRR_GAME_CLOSED_BY_SERVER "Connection closed by server."
#define XIRR_GAME_CLOSED_NO_ADDRESS "Unable to look up address for game server."
#define XIRR_GAME_CLOSED_NO_CONNECT "Unable to connect to server."
#define XIRR_GAME_CLOSED_CANCELLED "Connection attempt cancelled."

// What the player is asked about a certificate that could not be verified. The pointers are only valid
// during the hook's call.
struct xirr_certificate_question {
    const char *host;         // the game server's host name (or address) as connected to
    int32_t port;
    const char *fingerprint;  // SHA-256 of the certificate, "AB:CD:..."
    const char *why;          // why it did not verify, in words ("it has expired", ...)
};
// The player's answer: 1 trust the certificate and connect, 0 do not. context is the one given with the
// hook.
typedef int (*xirr_certificate_consent_hook)(const xirr_certificate_question *question, void *context);

class xirr_game_connection {
public:
    // sink receives the framed stream and the connection events; not owned, must outlive this object.
    explicit xirr_game_connection(xirr_stream_sink *sink);
    // Closes the socket without any event.
    ~xirr_game_connection();
    xirr_game_connection(const xirr_game_connection &) = delete;
    xirr_game_connection &operator=(const xirr_game_connection &) = delete;

    // Starts connecting to the game server (xirr_game_server_address: QUILLET_GAME_SERVER or the built-in
    // host) with TLS; port < 1 means the server's own port. The polls that follow finish it; the one
    // that completes it queues the identification line "_Quillet UUID VERSION" and reports
    // show_connected. 1 when the connect is under way (or a connect already was: it goes on); 0 when
    // it failed at once (a dotted quad is answered without a lookup, so its TCP connect starts here):
    // the connection is then closed and reported (show_connection_closed) with XIRR_GAME_CLOSED_NO_ADDRESS
    // or XIRR_GAME_CLOSED_NO_CONNECT. A name that is still being looked up gives 1; a later poll reports
    // XIRR_GAME_CLOSED_NO_ADDRESS when it does not resolve.
    int connect(int32_t port);

    // One tick: starts the connect on the first call ever; while connecting, picks up the lookup's
    // answer (and starts the TCP connect), or advances the TCP connect or the TLS handshake one step, or asks the player about the certificate (a failure closes and reports
    // the connection; the tick that completes it neither reads nor writes); once connected, reads and
    // frames until the socket is empty or budget_us has passed, the time checked after every record and
    // full text run (the rest waits for the next tick: bytes already read are held and framed first, in
    // stream order), and writes the outgoing buffer once. A failure closes and reports the connection.
    // The sink's begin_socket_batch and end_socket_batch bracket the whole tick's reading once. With
    // read 0 the tick only writes: the socket's bytes and what is held wait for a later tick. Returns at
    // once when called while the consent hook runs. more_to_read then says whether the time ran out
    // before the socket was empty.
    void poll(int64_t budget_us, int read = 1);

    // Reads and frames on, between ticks, when the last reading stopped because its time ran out
    // (more_to_read): the same read as poll's, for at most budget_us, without the connect steps or the
    // write. Does nothing otherwise, and nothing while connecting or asking; a socket found closed is
    // left to the next poll, which reports it.
    void read_more(int64_t budget_us);

    // The question for certificates that do not verify; NULL (the default) answers no.
    void set_consent_hook(xirr_certificate_consent_hook hook, void *context)
    {
        consent_hook = hook;
        consent_context = context;
    }

    // Closes the socket, clears the connected flag, puts the framing back to text, empties the outgoing
    // buffer, then reports show_connection_closed(reason). Safe to call from inside a sink callback (the
    // tick's reading stops after the piece that closed it).
    void close(const char *reason);

    // Closes the socket and resets the framing and outgoing buffer without any event.
    void close_quietly();

    // 1 while the socket is connected (TLS done and the server trusted).
    int is_connected();
    // 1 while a connect is under way (name lookup, TCP connect, TLS handshake or the player's answer).
    int is_connecting() const { return connecting; }

    // Frames bytes as if the server had sent them (the frame's stream routing and tests).
    void process_socket_data(const char *bytes, int32_t count) { framing.process_socket_data(bytes, count); }

    // ---- [state the frame and tests read; owned here] -------------------------------------------
    xirr_tcp_socket socket;              // the game socket; TLS is switched on before every connect
    xirr_known_servers known_servers;    // certificate pins; the frame points it at the config directory
    xirr_stream_framing framing;         // the server's stream; reset to text on connect and close
    int32_t connect_attempted = 0;       // set by the first poll, which connects
    int32_t was_connected = 0;           // set by the poll that completes the connect
    int32_t connect_timeout_ms = XIRR_GAME_CONNECT_TIMEOUT_MS;  // bound on the TCP connect (tests shorten it)
    int32_t lookup_timeout_ms = XIRR_GAME_LOOKUP_TIMEOUT_MS;    // bound on the name lookup (tests shorten it)
    // Bytes read but not yet framed when a tick's time ran out: piece[held_at .. held_at + held_count).
    // Framed first on the next poll; dropped on close and connect.
    int32_t held_count = 0;
    int64_t bytes_framed = 0;            // bytes framed by poll and read_more since the start (the frame reads it)
    // 1 when the last reading stopped because its time ran out rather than because the socket was
    // empty: more is waiting (held bytes, or the socket). Cleared by a reading that empties the socket
    // and by close.
    int32_t more_to_read = 0;

private:
    // Passes the framing's events on, but while the tick's read loop runs the per-piece batch brackets
    // are dropped: the loop brackets the whole tick once (a repaint per 10000-byte piece costs more than
    // the text itself during a flood).
    class relay : public xirr_stream_sink {
    public:
        explicit relay(xirr_game_connection *owner) : c(owner) {}
        void route_text(const char *text, int32_t length) override { c->sink->route_text(text, length); }
        void process_tagged_data(const char *name, const char *data, int32_t length) override
        {
            c->sink->process_tagged_data(name, data, length);
        }
        void set_normal_entry() override { c->sink->set_normal_entry(); }
        void set_hidden_entry() override { c->sink->set_hidden_entry(); }
        void ring_bell() override { c->sink->ring_bell(); }
        void begin_socket_batch() override
        {
            if (!c->in_read_batch) c->sink->begin_socket_batch();
        }
        void end_socket_batch() override
        {
            if (!c->in_read_batch) c->sink->end_socket_batch();
        }

    private:
        xirr_game_connection *c;
    };

    // The read loop of poll and read_more: 1 when the connection still stands afterwards, 0 when a
    // read or a record closed it (already reported).
    int read_batch(int64_t budget_us);
    void advance_connect();
    int advance_lookup();
    int ask_player();
    void finish_connect();
    void fail_connect();
    void explain_connect_failure(char *reason, size_t size);

    xirr_stream_sink *sink;
    relay framing_relay;
    int32_t in_read_batch = 0;  // the tick's read loop is running
    char piece[XIRR_GAME_READ_PIECE_SIZE];  // the last piece read; its unframed rest is held (held_count)
    int32_t held_at = 0;
    int32_t connecting = 0;     // a connect is under way
    xirr_host_lookup *lookup = nullptr;  // the name lookup of the connect while it runs; owned (released)
    int32_t asking = 0;         // the consent hook is running
    int64_t connect_deadline_us = 0;  // when the TCP connect (not the handshake) gives up
    char connect_host[256] = {0};     // the server being connected to, for the log and the question
    int32_t connect_port = 0;
    xirr_certificate_consent_hook consent_hook = nullptr;
    void *consent_context = nullptr;  // not owned
};
