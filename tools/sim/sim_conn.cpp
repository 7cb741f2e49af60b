// sim_conn.cpp - bounded TLS/plain connection I/O for morvane-sim (see sim_conn.h).
#include "sim_conn.h"

#include "sim_net.h"
#include "sim_util.h"

#include <cerrno>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

// Resets the receive buffer, the closed flag and the byte count before taking over fd, so a conn
// reused for another socket starts with none of the old state. A null ctx means a plain TCP
// connection, which is ready at once with no handshake.
int conn_open(conn &c, int fd, SSL_CTX *ctx, int timeout_ms, std::string &err)
{
    c.fd = fd;
    c.in.clear();
    c.peer_closed = false;
    c.bytes_sent = 0;
    if (!ctx)
        return 1;
    // The fd was taken over above, so on this failure conn_close closes the socket as well as any
    // SSL object.
    c.ssl = SSL_new(ctx);
    if (!c.ssl || SSL_set_fd(c.ssl, fd) != 1) {
        err = "SSL_new failed";
        conn_close(c);
        return 0;
    }
    // The handshake retries only on WANT_READ or WANT_WRITE. It polls in steps of at most 500 ms,
    // so a stop request is seen within half a second. Any other error, the deadline or a stop ends
    // it.
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        // Clearing the thread's error queue before each call keeps SSL_get_error from reporting an
        // error left behind by an earlier operation.
        ERR_clear_error();
        int r = SSL_accept(c.ssl);
        if (r == 1)
            return 1;
        int e = SSL_get_error(c.ssl, r);
        int left = (int)(deadline - now_ms());
        if ((e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) && left > 0 && !stop_requested()) {
            wait_fd(fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, left < 500 ? left : 500);
            continue;
        }
        // A failed handshake ends abortively. ssl is freed without close_notify and set to null,
        // so conn_reset does not free it again, and the peer sees a reset.
        err = left <= 0 ? "TLS handshake timed out" : "TLS handshake failed";
        SSL_free(c.ssl);
        c.ssl = nullptr;
        conn_reset(c);
        return 0;
    }
}

// Each write asks for at most 1 MiB. Any progress loops at once, and only a would-block waits, in
// steps of at most 500 ms, against one deadline for the whole buffer. A closed conn (fd < 0) fails
// at once, and len 0 returns 1 without touching the socket.
int conn_send(conn &c, const char *data, size_t len, int timeout_ms)
{
    if (c.fd < 0)
        return 0;
    int64_t deadline = now_ms() + timeout_ms;
    size_t off = 0;
    while (off < len) {
        size_t chunk = len - off;
        if (chunk > (1u << 20))
            chunk = 1u << 20;
        short want = POLLOUT;
        if (c.ssl) {
            ERR_clear_error();
            int r = SSL_write(c.ssl, data + off, (int)chunk);
            if (r > 0) {
                off += (size_t)r;
                c.bytes_sent += (uint64_t)r;
                continue;
            }
            int e = SSL_get_error(c.ssl, r);
            // SSL_write can report WANT_READ when TLS must receive before it can send, so the wait
            // switches to input.
            if (e == SSL_ERROR_WANT_READ)
                want = POLLIN;
            else if (e != SSL_ERROR_WANT_WRITE)
                return 0;
        } else {
            // MSG_NOSIGNAL turns a write to a vanished peer into an error return instead of a
            // SIGPIPE.
            ssize_t r = send(c.fd, data + off, chunk, MSG_NOSIGNAL);
            if (r > 0) {
                off += (size_t)r;
                c.bytes_sent += (uint64_t)r;
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            // A return of 0 or any errno other than EAGAIN/EWOULDBLOCK counts as a hard failure.
            if (!(r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
                return 0;
        }
        int left = (int)(deadline - now_ms());
        if (left <= 0 || stop_requested())
            return 0;
        if (wait_fd(c.fd, want, left < 500 ? left : 500) < 0)
            return 0;
    }
    return 1;
}

int conn_send(conn &c, const std::string &data, int timeout_ms)
{
    return conn_send(c, data.data(), data.size(), timeout_ms);
}

// One read attempt: >0 bytes appended, 0 would block, -1 closed or failed.
static int read_some(conn &c)
{
    char buf[16384];
    if (c.ssl) {
        ERR_clear_error();
        int r = SSL_read(c.ssl, buf, sizeof buf);
        if (r > 0) {
            c.in.append(buf, (size_t)r);
            return r;
        }
        int e = SSL_get_error(c.ssl, r);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
            return 0;
        return -1;
    }
    // recv returning 0 is the peer's orderly end and falls through to -1.
    ssize_t r = recv(c.fd, buf, sizeof buf, 0);
    if (r > 0) {
        c.in.append(buf, (size_t)r);
        return (int)r;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return 0;
    return -1;
}

// Returns 1 once a read appended bytes, 0 when the deadline passes with nothing read, and -1 when
// the stream has ended or failed. A conn already marked closed returns -1 without reading, so
// bytes still in c.in are left for conn_read_line.
int conn_fill(conn &c, int timeout_ms)
{
    if (c.fd < 0 || c.peer_closed)
        return -1;
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        int r = read_some(c);
        // After the first successful read, further reads run without waiting until they would
        // block or until c.in holds 65536 bytes (4 * CONN_MAX_LINE).
        if (r > 0) {
            // Drain what is already here without waiting, up to a bound.
            while (c.in.size() < 4 * CONN_MAX_LINE && (r = read_some(c)) > 0) {
            }
            // An end seen while draining is only recorded. The call still reports 1 because bytes
            // were appended, and the next call returns -1 at once.
            if (r < 0)
                c.peer_closed = true;
            return 1;
        }
        if (r < 0) {
            c.peer_closed = true;
            return -1;
        }
        // left is recomputed each pass, so timeout_ms bounds the whole call rather than each poll.
        // A timeout of 0 makes one read and returns.
        int left = (int)(deadline - now_ms());
        if (left <= 0)
            return 0;
        int w = wait_fd(c.fd, POLLIN, left);
        if (w == 0)
            return 0;
        if (w < 0) {
            // Hang-up: one more read picks up any last bytes before the end.
            if (read_some(c) > 0)
                return 1;
            c.peer_closed = true;
            return -1;
        }
    }
}

// With no LF yet, a buffer over CONN_MAX_LINE gives up its first 16384 bytes as a line and keeps
// the rest. With an LF, the line is cut to 16384 bytes, but everything through the LF is erased.
// Example: a 20000-byte line whose LF is already buffered yields 16384 bytes, and the other 3616
// are dropped.
static int take_line(conn &c, std::string &line)
{
    size_t lf = c.in.find('\n');
    if (lf == std::string::npos) {
        if (c.in.size() > CONN_MAX_LINE) {
            // An endless line: hand on the capped part and keep the rest as the start of the next.
            line.assign(c.in, 0, CONN_MAX_LINE);
            c.in.erase(0, CONN_MAX_LINE);
            return 1;
        }
        return 0;
    }
    size_t n = lf < (size_t)CONN_MAX_LINE ? lf : (size_t)CONN_MAX_LINE;
    line.assign(c.in, 0, n);
    c.in.erase(0, lf + 1);
    // Only one CR is removed. A CRLF line loses both bytes, and a bare-LF line loses only its LF.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return 1;
}

// Complete lines are taken before the closed state is checked, so every line a peer sent before
// hanging up is still returned. After the end, an unterminated remainder comes back once as a last
// line, and only then -1.
int conn_read_line(conn &c, std::string &line, int timeout_ms)
{
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        if (take_line(c, line))
            return 1;
        if (c.peer_closed || c.fd < 0) {
            if (!c.in.empty()) {
                // Reaching here means c.in has no LF and at most CONN_MAX_LINE bytes, otherwise
                // take_line would have taken it. This last line is therefore within the cap too.
                line = c.in;
                c.in.clear();
                return 1;
            }
            return -1;
        }
        int left = (int)(deadline - now_ms());
        // A deadline already passed still makes one non-waiting fill, so a timeout of 0 polls
        // without blocking.
        if (left < 0)
            left = 0;
        int r = conn_fill(c, left);
        if (r == 0)
            return take_line(c, line);
    }
}

// SHUT_WR sends the end of stream first. The peer's remaining bytes are then read for up to 200
// ms, because closing a socket with unread received data makes the kernel send a reset instead.
void conn_close(conn &c)
{
    if (c.ssl) {
        // close_notify once; waiting for the peer's answer is not needed.
        ERR_clear_error();
        SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
        c.ssl = nullptr;
    }
    if (c.fd >= 0) {
        shutdown(c.fd, SHUT_WR);
        // Give the peer a moment to read the end, bounded; then close.
        char buf[4096];
        int64_t deadline = now_ms() + 200;
        while (now_ms() < deadline && wait_fd(c.fd, POLLIN, 50) == 1 && recv(c.fd, buf, sizeof buf, 0) > 0) {
        }
        close(c.fd);
        c.fd = -1;
    }
}

// set_reset_on_close before close is what turns this close into a reset. No TLS close_notify is
// sent.
void conn_reset(conn &c)
{
    if (c.ssl) {
        SSL_free(c.ssl);
        c.ssl = nullptr;
    }
    if (c.fd >= 0) {
        set_reset_on_close(c.fd);
        close(c.fd);
        c.fd = -1;
    }
}

}  // namespace sim
