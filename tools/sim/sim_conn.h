// sim_conn.h - one accepted game connection: TLS (or plain TCP for yardstick clients), with
// bounded sends and a line reader whose buffer has a cap.
//
// The socket is non-blocking; every operation waits with poll() up to the time it is given, so a
// client that stops reading or writing can never hang the sim.
#pragma once

#include <openssl/ssl.h>
#include <cstdint>
#include <string>

namespace sim {

struct conn {
    int fd = -1;              // owned
    SSL *ssl = nullptr;       // owned; null for a plain connection
    std::string in;           // bytes received and not yet taken as lines (capped, see read_line)
    bool peer_closed = false; // the peer ended the stream (or an error did)
    uint64_t bytes_sent = 0;
};

// Line cap: a longer line is cut there and the rest of it discarded.
enum { CONN_MAX_LINE = 16384 };

// Takes over fd; with ctx set runs the TLS handshake, bounded by timeout_ms. 1 ready, 0 failed
// (the connection is closed and why is in err).
int conn_open(conn &c, int fd, SSL_CTX *ctx, int timeout_ms, std::string &err);

// Sends all bytes, waiting at most timeout_ms in total. 1 all sent, 0 timeout or failure.
int conn_send(conn &c, const char *data, size_t len, int timeout_ms);
int conn_send(conn &c, const std::string &data, int timeout_ms);

// Reads one line (without its LF; one trailing CR removed). 1 a line, 0 nothing within timeout_ms,
// -1 the peer closed or failed (lines already complete are returned first).
int conn_read_line(conn &c, std::string &line, int timeout_ms);

// Reads whatever arrives within timeout_ms into c.in (used by the flood to drain). Same results
// as conn_read_line but without taking a line.
int conn_fill(conn &c, int timeout_ms);

// Orderly end: TLS close_notify (bounded), shutdown and close.
void conn_close(conn &c);

// Abortive end: the peer sees a connection reset.
void conn_reset(conn &c);

}  // namespace sim
