// socket.cpp - IPv4 lookup, the descriptor wrapper, and the error-code tables of the network layer.
#include "socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "debug_log.h"

// Relaxed updates: nothing is ordered by the count, it only has to add up.
std::atomic<int32_t> xirr_open_socket_count{0};

// ---- [error tables] -----------------------------------------------------------------------------

struct error_text { int code; const char *text; };

// Texts looked up by xirr_network_error_string; -1 has no row, so it reads "unknown error" like
// any code not listed.
static const error_text error_texts[] = {
    {-2, "no error"},
    {-10, "network socket subsystem uninitialized"},
    {-11, "bad function argument"},
    {-12, "address/segmentation fault"},
    {-13, "out of file descriptors"},
    {-14, "oom or buffer space"},
    {-15, "data too big for operation"},
    {-16, "address in use"},
    {-20, "broken network pipe"},
    {-21, "connection aborted/reset"},
    {-22, "remote host down"},
    {-23, "remote host unreachable"},
    {-24, "network down"},
    {-25, "network unreachable"},
    {-26, "network was reset"},
    {-30, "would block"},
    {-31, "in progress"},
    {-32, "interrupted"},
    {-40, "connection refused"},
    {-41, "timeout"},
    {-42, "already done"},
    {-43, "already is connected"},
    {-44, "is not connected"},
};

// The lookup takes the first matching row, so where two names share one value, as EAGAIN and
// EWOULDBLOCK do on many systems, both still give -30; the row for 0 is how pending_error reports
// no error as -2.
struct errno_code { int errno_value; int code; };

static const errno_code errno_codes[] = {
    {0, -2},
    {EINTR, -32},
    {EBADF, -11}, {EINVAL, -11}, {ENOTSOCK, -11},
    {EFAULT, -12},
    {ENFILE, -13}, {EMFILE, -13},
    {ENOMEM, -14}, {ENOBUFS, -14},
    {EMSGSIZE, -15},
    {EADDRINUSE, -16},
    {EPIPE, -20}, {ESHUTDOWN, -20},
    {ECONNABORTED, -21}, {ECONNRESET, -21},
    {EHOSTDOWN, -22},
    {EHOSTUNREACH, -23},
    {ENETDOWN, -24},
    {ENETUNREACH, -25},
    {ENETRESET, -26},
    {EAGAIN, -30}, {EWOULDBLOCK, -30},
    {EINPROGRESS, -31},
    {EALREADY, -42},
    {EISCONN, -43},
    {ENOTCONN, -44},
    {ETIMEDOUT, -41},
    {ECONNREFUSED, -40},
};

const char *xirr_network_error_string(int code)
{
    for (const error_text &e : error_texts)
        if (e.code == code) return e.text;
    return "unknown error";
}

// Any value without a row, such as ENOENT, gives -1.
int xirr_network_error_from_errno_value(int errno_value)
{
    for (const errno_code &e : errno_codes)
        if (e.errno_value == errno_value) return e.code;
    return -1;
}

int xirr_network_error_from_errno()
{
    // Reads errno at once, so call it straight after the failing system call, before anything else
    // can change errno.
    return xirr_network_error_from_errno_value(errno);
}

int xirr_network_error_is_transient(int code)
{
    // Codes worth waiting on or retrying: an interrupted call, a non-blocking connect under way, a
    // non-blocking read or write with nothing ready, and no error at all.
    return code == -32 || code == -31 || code == -30 || code == -2;
}

// ---- [address lookup] ---------------------------------------------------------------------------

// Parses the dotted quad into its four values; 1 when the text passes the test. The values are read
// as decimal, so "010.1.1.1" is 10.1.1.1 and never octal 8.
static int parse_dotted_quad(const char *text, uint32_t values[4])
{
    if (!text) return 0;
    int dots = 0, digits = 0;
    const char *p = text;
    for (;;) {
        // A number must start here: digits only (a sign fails the walk) with a value of 0..255.
        if (*p < '0' || *p > '9') return 0;
        uint32_t value = 0;
        while (*p >= '0' && *p <= '9') {
            // Once the value passes 255 it stops growing, so a long run of digits cannot overflow;
            // "300" reads 3, 30, 300 and then fails the range test below.
            if (value <= 255) value = value * 10 + (uint32_t)(*p - '0');
            digits++;
            p++;
        }
        // digits counts over all four numbers, so the cap of 12 is checked while reading, not only
        // at the end.
        if (value > 255 || digits > 12) return 0;
        if (dots < 4) values[dots] = value;
        if (*p == 0) break;
        if (*p != '.') return 0;
        dots++;
        // A fourth dot means a fifth number, so "1.2.3.4.5" fails before that number is read; a
        // trailing dot fails at the digit test.
        if (dots > 3) return 0;
        p++;
    }
    // Fewer than three dots, as in "1.2.3", fails here.
    return dots == 3 && digits >= 4 && digits <= 12;
}

int xirr_is_ipv4_dotted_quad(const char *text)
{
    uint32_t values[4];
    return parse_dotted_quad(text, values);
}

void xirr_network_startup() {}

int xirr_resolve_host_address(const char *host, struct sockaddr_in *address)
{
    if (!host || !address) return 0;
    uint32_t values[4];
    if (parse_dotted_quad(host, values)) {
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl((values[0] << 24) | (values[1] << 16) | (values[2] << 8) | values[3]);
        return 1;
    }
    xirr_network_startup();
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    struct addrinfo *result = nullptr;
    // A failed lookup returns 0 with *address untouched; sin_port is never written on either path.
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return 0;
    int ok = 0;
    for (struct addrinfo *ai = result; ai; ai = ai->ai_next) {
        // The first IPv4 entry with a full-sized address wins; any later addresses of the host are
        // ignored.
        if (ai->ai_family == AF_INET && ai->ai_addr && ai->ai_addrlen >= (socklen_t)sizeof(struct sockaddr_in)) {
            address->sin_family = AF_INET;
            address->sin_addr = ((const struct sockaddr_in *)ai->ai_addr)->sin_addr;
            ok = 1;
            break;
        }
    }
    freeaddrinfo(result);
    return ok;
}

// ---- [xirr_network_socket] ----------------------------------------------------------------------

int xirr_network_socket::create(int domain, int type, int protocol)
{
    // SOCK_CLOEXEC is added to whatever type the caller passes.
    int fd = ::socket(domain, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        descriptor = -1;
        return 0;
    }
    descriptor = fd;
    // Counted only once a descriptor is really open, so close lowers it exactly once per create or
    // accept.
    xirr_open_socket_count.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int xirr_network_socket::connect(const struct sockaddr *address, socklen_t length)
{
    // A non-blocking connect usually returns -31 here; the caller then waits with poll and reads
    // the outcome with pending_error.
    if (::connect(descriptor, address, length) == 0) return 0;
    return xirr_network_error_from_errno();
}

int xirr_network_socket::poll(struct pollfd *fds, int count, int timeout_ms)
{
    // A negative count becomes 0 and any negative timeout -1, which poll takes as no limit.
    int n = ::poll(fds, (nfds_t)(count < 0 ? 0 : count), timeout_ms < 0 ? -1 : timeout_ms);
    if (n >= 0) return n;
    return xirr_network_error_from_errno();
}

int xirr_network_socket::read(void *buffer, int length)
{
    // A negative length reads nothing, so its 0 looks like end of stream.
    ssize_t n = ::recv(descriptor, buffer, length < 0 ? 0 : (size_t)length, 0);
    if (n >= 0) return (int)n;
    return xirr_network_error_from_errno();
}

int xirr_network_socket::write(const void *buffer, int length)
{
    // MSG_NOSIGNAL turns a write to a closed peer into -20 instead of SIGPIPE; the count may be
    // short of length.
    ssize_t n = ::send(descriptor, buffer, length < 0 ? 0 : (size_t)length, MSG_NOSIGNAL);
    if (n >= 0) return (int)n;
    return xirr_network_error_from_errno();
}

void xirr_network_socket::close()
{
    // A second close does nothing and leaves the count alone.
    if (descriptor < 0) return;
    ::close(descriptor);
    descriptor = -1;
    xirr_open_socket_count.fetch_sub(1, std::memory_order_relaxed);
}

void xirr_network_socket::shutdown()
{
    // Leaves the descriptor and the count as they are; close is still needed.
    if (descriptor < 0) return;
    ::shutdown(descriptor, SHUT_RDWR);
}

int xirr_network_socket::set_reuse_address()
{
    int one = 1;
    return setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 ? 1 : 0;
}

int xirr_network_socket::bind(const struct sockaddr *address, socklen_t length)
{
    return ::bind(descriptor, address, length) == 0 ? 1 : 0;
}

int xirr_network_socket::listen()
{
    return ::listen(descriptor, 3) == 0 ? 1 : 0;
}

int xirr_network_socket::accept(int32_t *new_descriptor, struct sockaddr *peer, socklen_t *peer_length)
{
    // Checked first so no connection is accepted without a place to store its descriptor.
    if (!new_descriptor) return -11;
    int fd = ::accept4(descriptor, peer, peer_length, SOCK_CLOEXEC);
    if (fd < 0) return xirr_network_error_from_errno();
    *new_descriptor = fd;
    xirr_open_socket_count.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

int xirr_network_socket::set_blocking()
{
    // Read, change one bit, write back, so the other status flags are kept.
    int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        xirr_warning("Error in xirr_network_socket::set_blocking(), setting blocking mode failed.",
                     XIRR_WARN_RUNTIME, XIRR_SUB_SOCKET);
        return 0;
    }
    return 1;
}

int xirr_network_socket::set_nonblocking()
{
    int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        xirr_warning("Error in xirr_network_socket::set_nonblocking(), setting nonblocking mode failed.",
                     XIRR_WARN_RUNTIME, XIRR_SUB_SOCKET);
        return 0;
    }
    return 1;
}

int xirr_network_socket::pending_error()
{
    int error = 0;
    socklen_t length = sizeof error;
    // A failing getsockopt maps its own errno; otherwise the stored error, 0 included, goes
    // through the same table.
    if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return xirr_network_error_from_errno();
    return xirr_network_error_from_errno_value(error);
}
