// tcp_socket.cpp - the client TCP connection: connect state machine, bounded TLS handshake, reads, writes.
//
// Index:
//   [helpers]
//   [set-up and TLS switches]
//   [connect]
//   [handshake]
//   [read and write]
#include "tcp_socket.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "debug_log.h"
#include "fixed_string.h"
#include "known_servers.h"
#include "tls_context.h"

// ---- [helpers] ----------------------------------------------------------------------------------

#define TCP_WARN(text, mask) xirr_warning(text, mask, XIRR_SUB_SOCKET)

// Reads the monotonic clock, so a change to the wall clock cannot move the handshake deadline or
// the waits in wait_for; 5 s and 250,000,000 ns gives 5*1000 + 250 = 5250 ms.
static int64_t now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Waits for events on one descriptor for at most timeout_ms (negative: no limit); a signal does not
// end the wait early. Returns poll's count (0 when the time ran out) or the mapped error code.
static int wait_for(int descriptor, short events, int timeout_ms, short *revents)
{
    struct pollfd pfd;
    // The deadline is fixed once, before the loop, so a wait restarted after an interruption only
    // gets the time still left; with no limit the deadline is unused.
    int64_t deadline = timeout_ms >= 0 ? now_ms() + timeout_ms : 0;
    for (;;) {
        pfd.fd = descriptor;
        pfd.events = events;
        pfd.revents = 0;
        // Remaining time is clamped at 0: a 500 ms limit with 120 ms already spent polls for 380;
        // past the deadline poll gets 0 and only checks once; a negative limit passes -1, which
        // waits without end.
        int wait = timeout_ms < 0 ? -1 : (int)(deadline - now_ms() > 0 ? deadline - now_ms() : 0);
        int n = xirr_network_socket::poll(&pfd, 1, wait);
        // An interrupted poll is retried with the recomputed remainder instead of being reported
        // to the caller.
        if (n == XIRR_NET_INTERRUPTED) continue;
        *revents = n > 0 ? pfd.revents : 0;
        return n;
    }
}

// ERR_get_error removes the oldest entry from the TLS library's error queue of this thread;
// ERR_error_string_n cuts the text to fit the 256-byte buffer.
void xirr_tcp_socket::log_ssl_error(int code)
{
    char text[256];
    unsigned long error = ERR_get_error();
    ERR_error_string_n(error, text, sizeof text);
    xirr_fixed_string line;
    line.appendf("%s - err code %d.", text, code);
    TCP_WARN(line.c_str(), XIRR_WARN_DETAIL);
}

// The code goes into the chosen field (last_error or read_error) before close; close resets state
// and ssl_enabled but not the error fields, so the caller can still read why.
void xirr_tcp_socket::fail_and_close(int32_t *error_field, int code)
{
    *error_field = code;
    close();
}

// ---- [set-up and TLS switches] ------------------------------------------------------------------

xirr_tcp_socket::xirr_tcp_socket()
{
    // Zeroing the address clears sin_zero and the rest before a connect copies the peer in.
    memset(&address, 0, sizeof address);
    peer_name[0] = 0;
    check_name[0] = 0;
}

// close leaves the SSL object alone, so it is freed here, after the descriptor is closed.
xirr_tcp_socket::~xirr_tcp_socket()
{
    if (socket.descriptor >= 0) {
        TCP_WARN("Error in ~xirr_tcp_socket(), socket not closed.", XIRR_WARN_RUNTIME);
        close();
    }
    SSL_free(ssl);
    ssl = nullptr;
}

// Clearing first means both a NULL host and a name that does not fit leave peer_name empty, so the
// handshake falls back to the address text; 255 characters plus the NUL fill the 256 bytes
// exactly.
int xirr_tcp_socket::set_peer_name(const char *host)
{
    peer_name[0] = 0;
    if (!host) return 1;
    size_t length = strlen(host);
    if (length >= sizeof peer_name) return 0;
    memcpy(peer_name, host, length + 1);
    return 1;
}

// Only sets the flag: the SSL object is made later, by ssl_try_connect, once TCP is up. close
// clears the flag, so after close it stays 0 until this is called again; a second call while
// already enabled still reports 1.
int xirr_tcp_socket::enable_ssl()
{
    if (state != XIRR_TCP_UNCONNECTED) {
        TCP_WARN("Error in xirr_tcp_socket::enable_ssl(), socket not in unconnected state.", XIRR_WARN_RUNTIME);
        return 0;
    }
    if (ssl_enabled) {
        TCP_WARN("Error in xirr_server_socket_writeable::make_ssl_capable(), socket already SSL enabled.",
                 XIRR_WARN_RUNTIME);
        return 1;
    }
    ssl_enabled = 1;
    return 1;
}

// Also frees the SSL object kept from an earlier handshake.
int xirr_tcp_socket::disable_ssl()
{
    if (state != XIRR_TCP_UNCONNECTED) {
        TCP_WARN("Error in xirr_tcp_socket::disable_ssl(), socket not in unconnected state.", XIRR_WARN_RUNTIME);
        return 0;
    }
    ssl_enabled = 0;
    SSL_free(ssl);
    ssl = nullptr;
    return 1;
}

// The SSL object is kept (ssl_try_connect and the destructor free it). The error fields and
// handshake_failure are left as they are.
void xirr_tcp_socket::close()
{
    state = XIRR_TCP_UNCONNECTED;
    ssl_enabled = 0;
    socket.close();
}

// ---- [connect] ----------------------------------------------------------------------------------

int xirr_tcp_socket::start_nonblocking_connect(const struct sockaddr_in *peer, int port)
{
    // Refusals come in this order: in progress, already connected, bad arguments. None of them
    // touches the descriptor or the state.
    if (state == XIRR_TCP_CONNECTING || state == XIRR_TCP_SSL_CONNECTING) {
        last_error = XIRR_NET_IN_PROGRESS;
        return -1;
    }
    if (state == XIRR_TCP_CONNECTED) {
        last_error = XIRR_NET_IS_CONNECTED;
        return -1;
    }
    if (!peer || port < 0 || port > 65535) {
        last_error = XIRR_NET_BAD_ARGUMENT;
        return -1;
    }
    // A descriptor left open while unconnected is closed here with a warning, so creating the new
    // socket does not leak it.
    if (socket.descriptor >= 0) {
        TCP_WARN("Error in xirr_tcp_socket::start_nonblocking_connect(), socket not closed.", XIRR_WARN_RUNTIME);
        socket.close();
    }
    if (!socket.create(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
        TCP_WARN("Error in xirr_tcp_socket::start_nonblocking_connect(), unable to create new socket?",
                 XIRR_WARN_RESOURCE);
        last_error = XIRR_NET_NO_DESCRIPTORS;
        return -1;
    }
    // The trust verdict and handshake_failure are reset for each attempt, so a verdict from the
    // last server does not carry over to this one.
    trust.clear();
    handshake_failure = XIRR_TCP_HANDSHAKE_OK;
    state = XIRR_TCP_CONNECTING;
    address = *peer;
    // Family and port overwrite whatever the caller's address held; the port goes to network
    // order, so 443 is stored as htons(443).
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)port);
    // Non-blocking before connect, so connect returns at once with an in-progress code instead of
    // waiting.
    socket.set_nonblocking();

    int result = socket.connect((const struct sockaddr *)&address, sizeof address);
    // A connect that completes at once goes straight to the TLS step, not blocking, so the result
    // may still be 0 with state XIRR_TCP_SSL_CONNECTING.
    if (result == 0 || result == XIRR_NET_IS_CONNECTED) {
        last_error = 0;
        return ssl_try_connect(0);
    }
    last_error = result;
    // A transient or already-pending result returns 0 with state XIRR_TCP_CONNECTING; poll_connect
    // or connect_and_handshake finish it. Any other code closes the socket and is returned as it
    // is.
    if (xirr_network_error_is_transient(result) || result == XIRR_NET_ALREADY) return 0;
    close();
    return result;
}

// The pending error is read before revents is looked at, because a failed non-blocking connect
// also shows up as ready. The result is 0 when neither POLLOUT nor an error bit is set.
int xirr_tcp_socket::finish_tcp_connect(short revents, int blocking)
{
    // A descriptor that became ready may carry a failed connect: the pending error tells which.
    int pending = socket.pending_error();
    if (pending != XIRR_NET_NO_ERROR) {
        fail_and_close(&last_error, pending);
        return -1;
    }
    // Writable with no pending error means TCP is up; the blocking flag decides whether the TLS
    // step is taken once or finished here.
    if (revents & POLLOUT) return ssl_try_connect(blocking);
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    return 0;
}

int xirr_tcp_socket::connect_with_timeout(const struct sockaddr_in *peer, int port, int timeout_ms)
{
    // A connect already under way or done is refused (-31, -43) and left as it is.
    if (state != XIRR_TCP_UNCONNECTED) return start_nonblocking_connect(peer, port) == 1 ? 1 : -1;
    int result = start_nonblocking_connect(peer, port);
    if (result == 1) return 1;
    // Result 0 in XIRR_TCP_SSL_CONNECTING means TCP connected at once and one handshake step ran;
    // in XIRR_TCP_CONNECTING the TCP connect still has to be waited for. Every other result,
    // including 0 in any other state, counts as failure.
    if (result == 0 && state == XIRR_TCP_SSL_CONNECTING) {
        result = finish_handshake_blocking();
    } else if (result == 0 && state == XIRR_TCP_CONNECTING) {
        result = connect_and_handshake(timeout_ms);
    } else {
        result = -1;
    }
    // A caller of the waiting connect gets a closed socket on every failure (last_error stays).
    if (result != 1) {
        // This close also covers handshake failures, where ssl_retry_connect leaves the descriptor
        // open.
        close();
        return -1;
    }
    return 1;
}

int xirr_tcp_socket::connect_and_handshake(int timeout_ms)
{
    short revents = 0;
    int n = wait_for(socket.descriptor, POLLOUT, timeout_ms, &revents);
    // A failed wait is recorded as -1 rather than poll's own code; the socket is closed either
    // way.
    if (n < 0) {
        fail_and_close(&last_error, -1);
        return -1;
    }
    if (n == 0) {
        fail_and_close(&last_error, XIRR_NET_TIMEOUT);
        return -1;
    }
    // With blocking set, a finished TCP connect goes on to finish_handshake_blocking, bounded by
    // handshake_timeout_ms and not by timeout_ms.
    int result = finish_tcp_connect(revents, 1);
    if (result == 0) {
        // Ready, yet neither writable nor failed: treat as a broken connect rather than "connected".
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    // A handshake failure arrives here as -1 with the descriptor still open; connect_with_timeout
    // closes it.
    return result == 1 ? 1 : -1;
}

// One zero-timeout check per call, for an owner that polls every tick. While the handshake runs,
// each call is one handshake step, and a failed step returns -1 with the socket still open for the
// owner to close.
int xirr_tcp_socket::poll_connect()
{
    if (state == XIRR_TCP_CONNECTED) {
        last_error = XIRR_NET_IS_CONNECTED;
        return -1;
    }
    if (state == XIRR_TCP_SSL_CONNECTING) return ssl_retry_connect();
    if (state != XIRR_TCP_CONNECTING) {
        last_error = XIRR_NET_NOT_CONNECTED;
        return -1;
    }
    struct pollfd pfd;
    pfd.fd = socket.descriptor;
    pfd.events = POLLOUT;
    pfd.revents = 0;
    // A timeout of 0 makes poll return at once.
    int n = xirr_network_socket::poll(&pfd, 1, 0);
    if (n < 0) {
        last_error = n;
        // A transient poll error keeps the connect alive and returns 0, though last_error still
        // records it.
        if (xirr_network_error_is_transient(n)) return 0;
        close();
        return -1;
    }
    // Not writable yet: the connect is still under way.
    if (n == 0) return 0;
    return finish_tcp_connect(pfd.revents, 0);
}

// Getting the state may move the connection forward to XIRR_TCP_SSL_CONNECTING or
// XIRR_TCP_CONNECTED, or close it on a failed connect, before the state is returned.
int xirr_tcp_socket::get_state()
{
    if (state == XIRR_TCP_CONNECTING) poll_connect();
    return state;
}

// ---- [handshake] --------------------------------------------------------------------------------

int xirr_tcp_socket::ssl_try_connect(int blocking)
{
    // Without TLS, TCP being up is enough to count as connected.
    if (!ssl_enabled) {
        state = XIRR_TCP_CONNECTED;
        return 1;
    }
    if (state != XIRR_TCP_CONNECTING) {
        TCP_WARN("Error in xirr_tcp_socket::ssl_try_connect(), socket not in connecting state.", XIRR_WARN_RUNTIME);
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    // Any SSL object from an earlier connection is freed here, so each handshake starts on a new
    // one; trust is cleared again for the same reason.
    SSL_free(ssl);
    ssl = nullptr;
    trust.clear();
    // The error queue is emptied before each TLS call, so log_ssl_error reports that call's error
    // and not an older one.
    ERR_clear_error();
    if (xirr_ssl_context) ssl = SSL_new(xirr_ssl_context);
    // A NULL xirr_ssl_context leaves ssl NULL and the connect fails here.
    if (!ssl) {
        TCP_WARN("Unable to allocate SSL struct in xirr_tcp_socket::ssl_try_connect(), did you run xirr_ssl_startup()?",
                 XIRR_WARN_RUNTIME);
        log_ssl_error(0);
        // No plain-text fall-back: the connect fails.
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    ERR_clear_error();
    if (SSL_set_cipher_list(ssl, xirr_ssl_current_cipher_list()) != 1) {
        TCP_WARN("Error in xirr_tcp_socket::ssl_try_connect(), unable to set cipher list?", XIRR_WARN_RUNTIME);
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    ERR_clear_error();
    if (SSL_set_fd(ssl, socket.descriptor) != 1) {
        TCP_WARN("Error in xirr_tcp_socket::ssl_try_connect(), set_fd failed?", XIRR_WARN_RUNTIME);
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    // Read ahead into a buffer of several records: one read of the socket takes up to that much of what
    // the kernel holds, where without it every record costs two (its header, then its body). A flood
    // took about a third of the read calls (measured); the buffer lives as long as the connection.
    SSL_set_read_ahead(ssl, 1);
    SSL_set_default_read_buffer_len(ssl, XIRR_TCP_TLS_READ_AHEAD);
    // The name the caller means, else the address text: SNI and the certificate check use it.
    if (peer_name[0]) memcpy(check_name, peer_name, sizeof check_name);
    else if (!inet_ntop(AF_INET, &address.sin_addr, check_name, sizeof check_name)) check_name[0] = 0;
    // xirr_tls_trust_prepare takes the name to check. An empty check_name (inet_ntop failed) is
    // still passed on. check_name stays set afterwards for xirr_tls_trust_decide and
    // xirr_tls_trust_answer.
    if (!xirr_tls_trust_prepare(ssl, check_name, &trust)) {
        TCP_WARN("Error in xirr_tcp_socket::ssl_try_connect(), unable to set the server name to check.",
                 XIRR_WARN_RUNTIME);
        log_ssl_error(0);
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    state = XIRR_TCP_SSL_CONNECTING;
    // A handshake_timeout_ms of 0 or less falls back to 10000: started at t=1000 with 0
    // configured, the deadline is 11000.
    handshake_deadline_ms = now_ms() + (handshake_timeout_ms > 0 ? handshake_timeout_ms : XIRR_TCP_HANDSHAKE_TIMEOUT_MS);
    // Not blocking: take one step now and let poll_connect take the rest; blocking: loop to the
    // end here.
    if (!blocking) return ssl_retry_connect();
    return finish_handshake_blocking();
}

// Each turn takes one handshake step and then waits in the direction TLS asked for. A failed poll
// ends the loop; interruptions are already retried inside wait_for.
int xirr_tcp_socket::finish_handshake_blocking()
{
    for (;;) {
        int result = ssl_retry_connect();
        // A waiting caller has no player to ask: a certificate that needs a yes is refused.
        if (result == 0 && awaiting_trust()) return answer_trust(0);
        if (result != 0) return result;
        // The handshake waits for the server: poll in the direction TLS asks for, up to the deadline.
        short events = SSL_want_write(ssl) ? POLLOUT : POLLIN;
        int64_t left = handshake_deadline_ms - now_ms();
        short revents = 0;
        // With no time left the wait is 0, so the next ssl_retry_connect sees the deadline passed
        // and fails as timed out.
        int n = wait_for(socket.descriptor, events, left > 0 ? (int)left : 0, &revents);
        if (n < 0) {
            last_error = XIRR_NET_ABORTED;
            return -1;
        }
        // Time running out is caught by ssl_retry_connect on the next turn.
    }
}

// Both conditions are needed: an ASK verdict left over in any other state does not count as
// waiting.
int xirr_tcp_socket::awaiting_trust() const
{
    return state == XIRR_TCP_SSL_CONNECTING && trust.outcome == XIRR_TLS_TRUST_ASK;
}

// The port goes to xirr_tls_trust_answer in host order. Only a result of 1 connects; on any other
// result the descriptor stays open and the state unchanged, for the owner to close.
int xirr_tcp_socket::answer_trust(int yes)
{
    if (!awaiting_trust()) {
        last_error = XIRR_NET_ABORTED;
        return -1;
    }
    int result = xirr_tls_trust_answer(check_name, ntohs(address.sin_port), known_servers, &trust, yes);
    if (result == 1) {
        state = XIRR_TCP_CONNECTED;
        return 1;
    }
    handshake_failure = XIRR_TCP_HANDSHAKE_REFUSED;
    last_error = XIRR_NET_ABORTED;
    return -1;
}

// Never closes or changes state on failure: -1 leaves XIRR_TCP_SSL_CONNECTING and the open
// descriptor to the caller.
int xirr_tcp_socket::ssl_retry_connect()
{
    if (!ssl) {
        TCP_WARN("Error in xirr_tcp_socket::ssl_retry_connect(), NULL ssl context?", XIRR_WARN_RUNTIME);
        last_error = XIRR_NET_ABORTED;
        return -1;
    }
    // A refused verdict lasts until the next connect clears trust, so every further call fails the
    // same way.
    if (trust.outcome == XIRR_TLS_TRUST_REFUSED) {
        handshake_failure = XIRR_TCP_HANDSHAKE_REFUSED;
        last_error = XIRR_NET_ABORTED;
        return -1;
    }
    // The handshake is done and the player is being asked: no TLS call, and the time the player takes
    // does not count against the handshake's bound.
    if (trust.outcome == XIRR_TLS_TRUST_ASK) return 0;
    ERR_clear_error();
    // errno is cleared so that saved_errno reflects this SSL_connect only.
    errno = 0;
    int result = SSL_connect(ssl);
    if (result > 0) {
        int port = ntohs(address.sin_port);
        // Negative refuses, 0 asks the player, positive connects.
        int decision = xirr_tls_trust_decide(ssl, check_name, port, known_servers, &trust);
        if (decision < 0) {
            handshake_failure = XIRR_TCP_HANDSHAKE_REFUSED;
            last_error = XIRR_NET_ABORTED;
            return -1;
        }
        if (decision == 0) return 0;  // awaiting_trust(): the owner asks and calls answer_trust
        state = XIRR_TCP_CONNECTED;
        return 1;
    }
    // SSL_connect returning 0 means the handshake was shut down in an orderly way without success;
    // it is reported as a protocol failure.
    if (result == 0) {
        TCP_WARN("Warning in xirr_tcp_socket::ssl_retry_connect(), SSL connect failed due to protocol issue.",
                 XIRR_WARN_HANDSHAKE);
        handshake_failure = XIRR_TCP_HANDSHAKE_PROTOCOL;
        last_error = XIRR_NET_ABORTED;
        return -1;
    }
    int kind = SSL_get_error(ssl, result);
    // errno is saved before the warning and logging calls below, which may change it.
    int saved_errno = errno;
    if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) {
        // The deadline is only checked when TLS must wait, so a step that completes after the
        // deadline still connects; with deadline 11000, a step at 11005 that wants to read fails
        // as timed out.
        if (now_ms() >= handshake_deadline_ms) {
            TCP_WARN("Error in xirr_tcp_socket::ssl_retry_connect(), TLS handshake timed out.", XIRR_WARN_HANDSHAKE);
            handshake_failure = XIRR_TCP_HANDSHAKE_TIMED_OUT;
            last_error = XIRR_NET_ABORTED;
            return -1;
        }
        return 0;
    }
    if (kind == SSL_ERROR_ZERO_RETURN) {
        TCP_WARN("Controlled ssl close in xirr_tcp_socket::ssl_retry_connect(), bailing.", XIRR_WARN_HANDSHAKE);
        handshake_failure = XIRR_TCP_HANDSHAKE_PROTOCOL;
        last_error = XIRR_NET_ABORTED;
        return -1;
    }
    TCP_WARN("SSL connect failed in xirr_tcp_socket::ssl_retry_connect().", XIRR_WARN_HANDSHAKE);
    log_ssl_error(kind);
    // Only a system-call error with ECONNRESET or EPIPE counts as a reset; any other failure
    // counts as a protocol failure.
    handshake_failure = kind == SSL_ERROR_SYSCALL && (saved_errno == ECONNRESET || saved_errno == EPIPE)
                            ? XIRR_TCP_HANDSHAKE_RESET
                            : XIRR_TCP_HANDSHAKE_PROTOCOL;
    last_error = XIRR_NET_ABORTED;
    return -1;
}

// ---- [read and write] ---------------------------------------------------------------------------

int xirr_tcp_socket::nonblocking_read(void *buffer, int size)
{
    // Read failures go to read_error, not last_error; a NULL buffer or a size below 1 returns 0
    // and records nothing.
    if (state != XIRR_TCP_CONNECTED) {
        read_error = XIRR_NET_NOT_CONNECTED;
        return -1;
    }
    if (!buffer || size < 1) return 0;
    if (ssl_enabled && !ssl) {  // never read plain text from a connection meant to be TLS
        fail_and_close(&read_error, XIRR_NET_ABORTED);
        return -1;
    }
    if (ssl) {
        ERR_clear_error();
        errno = 0;
        int n = SSL_read(ssl, buffer, size);
        if (n > 0) return n;
        int kind = SSL_get_error(ssl, n);
        // Wanting to read or write means no complete record can be decrypted yet: 0, and the
        // connection stays open.
        if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) return 0;
        // A close notification, or a system-call error with no errno error behind it (the stream
        // just stopped), sets read_error 0, the ordered end; both cases close.
        if (kind == SSL_ERROR_ZERO_RETURN ||
            (kind == SSL_ERROR_SYSCALL && xirr_network_error_from_errno() == XIRR_NET_NO_ERROR)) {
            read_error = 0;
        } else {
            TCP_WARN("Unexpected ssl close in xirr_tcp_socket::nonblocking_read().", XIRR_WARN_DETAIL);
            read_error = XIRR_NET_ABORTED;
            log_ssl_error(kind);
        }
        close();
        return -1;
    }
    int n = socket.read(buffer, size);
    if (n > 0) return n;
    // End of stream on a plain connection: read_error 0 and closed.
    if (n == 0) {
        fail_and_close(&read_error, 0);
        return -1;
    }
    read_error = n;
    // Transient errors (such as would-block) keep the connection and return 0; read_error still
    // holds the code.
    if (xirr_network_error_is_transient(n)) return 0;
    close();
    return -1;
}

// With TLS a read is tried first: bytes already read ahead and decrypted inside the SSL object do
// not make the descriptor readable, so poll alone could wait while data is waiting. Any nonzero
// result, data or failure, returns at once.
int xirr_tcp_socket::read_with_timeout(void *buffer, int size, int timeout_ms)
{
    if (state != XIRR_TCP_CONNECTED) {
        read_error = XIRR_NET_NOT_CONNECTED;
        return -1;
    }
    if (!buffer || size < 1) return 0;
    if (ssl) {
        // TLS may already hold decrypted bytes that poll cannot see.
        int n = nonblocking_read(buffer, size);
        if (n != 0) return n;
    }
    short revents = 0;
    int n = wait_for(socket.descriptor, POLLIN, timeout_ms, &revents);
    // Time ran out: 0, connection unchanged.
    if (n == 0) return 0;
    if (n < 0) {
        // A transient poll error also returns 0 without closing.
        if (xirr_network_error_is_transient(n)) return 0;
        fail_and_close(&read_error, n);
        return -1;
    }
    // A hang-up is passed on to nonblocking_read, which reads the end of stream and sets
    // read_error to 0.
    if (revents & (POLLIN | POLLHUP)) return nonblocking_read(buffer, size);
    if (revents & (POLLERR | POLLNVAL)) {
        fail_and_close(&read_error, XIRR_NET_ABORTED);
        return -1;
    }
    return 0;
}

// Writes may be partial; the caller keeps whatever part was not taken and sends it later.
int xirr_tcp_socket::nonblocking_write(const void *buffer, int size)
{
    if (state != XIRR_TCP_CONNECTED) {
        last_error = XIRR_NET_NOT_CONNECTED;
        return -1;
    }
    if (!buffer || size < 1) return 0;
    if (ssl_enabled && !ssl) {  // never send plain text on a connection meant to be TLS
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    if (ssl) {
        ERR_clear_error();
        errno = 0;
        int n = SSL_write(ssl, buffer, size);
        if (n > 0) return n;
        int kind = SSL_get_error(ssl, n);
        if (kind == SSL_ERROR_WANT_READ || kind == SSL_ERROR_WANT_WRITE) return 0;
        // The peer closed TLS in order: last_error 0, but the socket still closes and -1 is
        // returned.
        if (kind == SSL_ERROR_ZERO_RETURN) {
            last_error = 0;
            TCP_WARN("Clean SSL shutdown in xirr_tcp_socket::nonblocking_write().", XIRR_WARN_DETAIL);
        } else {
            last_error = XIRR_NET_ABORTED;
            TCP_WARN("Unexpected ssl close in xirr_tcp_socket::nonblocking_write().", XIRR_WARN_DETAIL);
        }
        close();
        return -1;
    }
    int n = socket.write(buffer, size);
    // A plain write counts 0 bytes as success and passes it on.
    if (n >= 0) return n;
    last_error = n;
    if (xirr_network_error_is_transient(n)) return 0;
    close();
    return -1;
}

// Unlike read_with_timeout, this waits before any TLS attempt, and any poll failure, transient or
// not, closes the socket with last_error -1.
int xirr_tcp_socket::write_with_timeout(const void *buffer, int size, int timeout_ms)
{
    if (state != XIRR_TCP_CONNECTED) {
        last_error = XIRR_NET_NOT_CONNECTED;
        return -1;
    }
    if (!buffer || size < 1) return 0;
    short revents = 0;
    int n = wait_for(socket.descriptor, POLLOUT, timeout_ms, &revents);
    if (n == 0) return 0;
    if (n < 0) {
        fail_and_close(&last_error, -1);
        return -1;
    }
    // One write attempt after the wait; it may take only part of the buffer, or return 0 when TLS
    // wants to read.
    if (revents & POLLOUT) return nonblocking_write(buffer, size);
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
        fail_and_close(&last_error, XIRR_NET_ABORTED);
        return -1;
    }
    return 0;
}
