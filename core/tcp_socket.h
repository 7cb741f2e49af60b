// tcp_socket.h - xirr_tcp_socket: a client TCP connection, non-blocking from the start, with optional TLS.
//
// Driven by polling (the game connection calls poll_connect and the non-blocking reads every tick) or
// by calls that wait with a time limit (the HTTP downloader). Four states, failures reported in the
// codes of socket.h: `last_error` for connect, handshake and write, `read_error` for reads, where 0
// means the server ended the stream in order (a plain end of stream, a TLS close notification, or a
// TLS stream that simply stopped).
//
// TLS is never optional once enabled: if the TLS connection cannot be made the connect fails (-21),
// and reads and writes refuse; there is no fall-back to plain text. The server is checked as
// tls_trust.h describes, against the host name given with set_peer_name (the address text when none
// was given) and the known-servers store given with set_known_servers. The handshake has a time
// bound (handshake_timeout_ms, 10 s): its expiry is a failure (-21), never "not yet".
//
// A certificate that does not verify and is not known waits for the player: the handshake is done,
// the state stays XIRR_TCP_SSL_CONNECTING, awaiting_trust() is 1 and the polling calls return 0 (with
// no TLS call and no deadline) until the owner calls answer_trust. The waiting connect
// (connect_with_timeout) has no one to ask and refuses such a certificate.
//
// Results: 1 done, 0 nothing yet (call again), -1 (or a negative code where said) failure.
// One socket is used by one thread at a time.
#pragma once

#include <netinet/in.h>
#include <openssl/types.h>

#include <cstdint>

#include "socket.h"
#include "tls_trust.h"

class xirr_known_servers;

#define XIRR_TCP_UNCONNECTED    1  // no connection: initial, after close and after every failure that closes
#define XIRR_TCP_CONNECTING     2  // non-blocking TCP connect in progress
#define XIRR_TCP_SSL_CONNECTING 4  // TLS handshake in progress (or failed: the owner closes)
#define XIRR_TCP_CONNECTED      8  // connected; the TLS handshake, when enabled, is complete and trusted

#define XIRR_TCP_HANDSHAKE_TIMEOUT_MS 10000
// Bytes a TLS connection reads from its socket at once (ahead of the record being decrypted).
#define XIRR_TCP_TLS_READ_AHEAD (64 * 1024)

// Values of handshake_failure: how the last TLS handshake failed, when it did.
#define XIRR_TCP_HANDSHAKE_OK        0  // no handshake failure (the connect failed before it, or did not)
#define XIRR_TCP_HANDSHAKE_PROTOCOL  1  // the peer does not speak TLS, or the handshake broke off
#define XIRR_TCP_HANDSHAKE_TIMED_OUT 2  // past handshake_timeout_ms
#define XIRR_TCP_HANDSHAKE_RESET     3  // the peer reset the connection during the handshake
#define XIRR_TCP_HANDSHAKE_REFUSED   4  // completed, but the server was not trusted (trust.reason says why)
#define XIRR_TCP_PEER_NAME_SIZE 256

class xirr_tcp_socket {
public:
    SSL *ssl = nullptr;           // owned; made at each handshake, kept after close until the next one
    int32_t ssl_enabled = 0;      // 1: TLS runs over the TCP stream
    xirr_network_socket socket;   // descriptor -1 while closed
    struct sockaddr_in address;   // the peer, copied at the start of a connect
    int32_t state = XIRR_TCP_UNCONNECTED;
    int32_t read_error = 0;       // why the last read failed; 0 = the peer ended the stream in order
    int32_t last_error = 0;       // last failure of a connect, handshake or write
    int32_t handshake_failure = XIRR_TCP_HANDSHAKE_OK;  // set by a failed handshake, cleared by each connect

    int32_t handshake_timeout_ms = XIRR_TCP_HANDSHAKE_TIMEOUT_MS;  // bound on the TLS handshake
    xirr_tls_trust trust;         // how the last TLS server was judged; trust.reason is for the user

    xirr_tcp_socket();
    // Logs "Error in ~xirr_tcp_socket(), socket not closed." and closes when still open; frees ssl.
    ~xirr_tcp_socket();
    xirr_tcp_socket(const xirr_tcp_socket &) = delete;
    xirr_tcp_socket &operator=(const xirr_tcp_socket &) = delete;

    // The host name the caller means (SNI and the certificate's name); copied. NULL or "" uses the
    // address text. 1, or 0 when the name does not fit in 255 characters (the name is then cleared).
    int set_peer_name(const char *host);
    const char *get_peer_name() const { return peer_name; }
    // The store that pins certificates that do not verify; not owned, may be NULL (such servers are
    // then refused). Must outlive every connect of this socket.
    void set_known_servers(xirr_known_servers *store) { known_servers = store; }

    // 1; 0 when not unconnected.
    int enable_ssl();
    // 1 (TLS off, ssl freed); 0 when not unconnected.
    int disable_ssl();
    // port in host order. 1 connected, 0 in progress, a negative code or -1 on failure.
    int start_nonblocking_connect(const struct sockaddr_in *address, int port);
    // Connect, then the TLS handshake (bounded by handshake_timeout_ms). timeout_ms < 0: no limit on the
    // TCP connect. 1 connected; -1 failure with the socket closed (last_error says why; never 0).
    int connect_with_timeout(const struct sockaddr_in *address, int port, int timeout_ms);
    // 1 connected, 0 still in progress, -1 failure.
    int poll_connect();
    // The state, after one poll_connect when connecting.
    int get_state();
    // Starts the TLS handshake (blocking: finish it here within the bound). 1, 0 in progress, -1 failure.
    int ssl_try_connect(int blocking);
    // One handshake step. 1 connected, 0 in progress, -1 failure (state and descriptor unchanged).
    int ssl_retry_connect();
    // 1 while a completed handshake waits for the player's answer about its certificate (trust.why
    // and trust.fingerprint say what to ask).
    int awaiting_trust() const;
    // The player's answer: yes (1) pins the certificate and connects (1); anything else refuses (-1,
    // trust.reason says why, nothing stored; the owner closes). -1 also when nothing is waiting.
    int answer_trust(int yes);
    // Bytes read (> 0), 0 nothing available (or a NULL buffer / size < 1), -1 ended or failed.
    int nonblocking_read(void *buffer, int size);
    // As nonblocking_read, waiting at most timeout_ms (negative: no limit); 0 also when time ran out.
    int read_with_timeout(void *buffer, int size, int timeout_ms);
    // Bytes written (may be fewer than asked), 0 would block, -1 failure.
    int nonblocking_write(const void *buffer, int size);
    // As nonblocking_write, waiting at most timeout_ms for room; 0 also when time ran out.
    int write_with_timeout(const void *buffer, int size, int timeout_ms);
    // Unconnected, descriptor closed, TLS switched off (the next connect enables it again); sends no TLS
    // close notification.
    void close();

    // Logs the TLS library's oldest error as "%s - err code %d.".
    static void log_ssl_error(int code);

private:
    char peer_name[XIRR_TCP_PEER_NAME_SIZE];   // as the caller gave it, or ""
    char check_name[XIRR_TCP_PEER_NAME_SIZE];  // the name this handshake checks (peer_name or the address)
    xirr_known_servers *known_servers = nullptr;
    int64_t handshake_deadline_ms = 0;

    void fail_and_close(int32_t *error_field, int code);
    // Completes a TCP connect whose descriptor became ready: reads SO_ERROR first.
    int finish_tcp_connect(short revents, int blocking);
    // The waiting part of connect_with_timeout once the connect is under way. 1 or -1.
    int connect_and_handshake(int timeout_ms);
    // Runs handshake steps, waiting with poll, until done, failed or past the deadline.
    int finish_handshake_blocking();
};
