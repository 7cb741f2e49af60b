// socket.h - the lowest network layer: IPv4 name lookup, xirr_network_socket around one descriptor,
// the library's negative error codes with their texts, and the mapping from errno to those codes.
//
// Codes: 0 and above are results (a count, a descriptor, success); -1 is an unspecified error; -2..-44
// are the codes below. Every layer above (TCP socket with TLS, HTTP downloader, game connection)
// reports socket failures in these codes. Every descriptor made here is close-on-exec. Waits use poll,
// so a descriptor number above FD_SETSIZE is never a problem.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>

#define XIRR_NET_UNKNOWN          -1
#define XIRR_NET_NO_ERROR         -2
#define XIRR_NET_UNINITIALIZED    -10
#define XIRR_NET_BAD_ARGUMENT     -11
#define XIRR_NET_FAULT            -12
#define XIRR_NET_NO_DESCRIPTORS   -13
#define XIRR_NET_NO_MEMORY        -14
#define XIRR_NET_TOO_BIG          -15
#define XIRR_NET_ADDRESS_IN_USE   -16
#define XIRR_NET_BROKEN_PIPE      -20
#define XIRR_NET_ABORTED          -21
#define XIRR_NET_HOST_DOWN        -22
#define XIRR_NET_HOST_UNREACHABLE -23
#define XIRR_NET_NETWORK_DOWN     -24
#define XIRR_NET_NET_UNREACHABLE  -25
#define XIRR_NET_NETWORK_RESET    -26
#define XIRR_NET_WOULD_BLOCK      -30
#define XIRR_NET_IN_PROGRESS      -31
#define XIRR_NET_INTERRUPTED      -32
#define XIRR_NET_REFUSED          -40
#define XIRR_NET_TIMEOUT          -41
#define XIRR_NET_ALREADY          -42
#define XIRR_NET_IS_CONNECTED     -43
#define XIRR_NET_NOT_CONNECTED    -44

// Process-wide count of open descriptors made by create and accept (informational). Atomic: the window's
// thread and the sound-pack updater's thread both open and close sockets. Reading it gives a plain value.
extern std::atomic<int32_t> xirr_open_socket_count;

// 1 when text is four decimal numbers 0..255 joined by three dots with 4 to 12 digits in all
// (leading zeros allowed: 01.002.3.4 passes); 0 otherwise, NULL included.
int xirr_is_ipv4_dotted_quad(const char *text);
// Fills family (AF_INET) and the IPv4 address of *address; the port is left alone. A dotted quad is
// converted from its decimal values (never as octal); anything else goes through getaddrinfo (IPv4
// only), which blocks the calling thread (resolver.h runs it on a thread of its own). 1 on success; 0
// (address untouched, nothing logged) when the name does not resolve or an argument is NULL.
int xirr_resolve_host_address(const char *host, struct sockaddr_in *address);
// Start-up hook before every lookup; nothing to do on this platform.
void xirr_network_startup();
// Constant text of a code; "unknown error" for -1 and every code not in the table. Cannot fail.
const char *xirr_network_error_string(int code);
// The code for the current errno (-2 for 0, -1 for anything unmapped).
int xirr_network_error_from_errno();
// The code for a given errno value.
int xirr_network_error_from_errno_value(int errno_value);
// 1 for -32 (interrupted), -31 (in progress), -30 (would block) and -2 (no error); else 0.
int xirr_network_error_is_transient(int code);

// One socket descriptor (-1 while closed); it owns the descriptor and closes it only through close().
// Not copyable. Used by one thread at a time.
class xirr_network_socket {
public:
    int32_t descriptor = -1;

    xirr_network_socket() = default;
    // The owner closes it; an open descriptor is not closed here (the TCP socket logs and closes first).
    ~xirr_network_socket() = default;
    xirr_network_socket(const xirr_network_socket &) = delete;
    xirr_network_socket &operator=(const xirr_network_socket &) = delete;

    // 1 and the new (close-on-exec) descriptor stored; 0 when socket() fails (descriptor -1, count unchanged).
    int create(int domain, int type, int protocol);
    // 0, or the mapped error code.
    int connect(const struct sockaddr *address, socklen_t length);
    // Waits for the events of count descriptors at most timeout_ms (negative: no limit); the number of
    // ready descriptors (0 when the time ran out), or the mapped error code.
    static int poll(struct pollfd *fds, int count, int timeout_ms);
    // Bytes read (0 at end of stream) or the mapped error code.
    int read(void *buffer, int length);
    // Bytes written or the mapped error code. Never raises SIGPIPE.
    int write(const void *buffer, int length);
    // Closes an open descriptor, lowers the count and sets -1; nothing when already closed.
    void close();
    // Shuts down both directions of an open descriptor; nothing when closed.
    void shutdown();
    // SO_REUSEADDR on; 1 or 0.
    int set_reuse_address();
    // 1 or 0.
    int bind(const struct sockaddr *address, socklen_t length);
    // Backlog 3; 1 or 0.
    int listen();
    // 1 and *new_descriptor (close-on-exec; the count goes up; the caller owns it), or the mapped code.
    int accept(int32_t *new_descriptor, struct sockaddr *peer, socklen_t *peer_length);
    // Clear or set O_NONBLOCK; 1, or 0 with a message.
    int set_blocking();
    int set_nonblocking();
    // The pending error of a non-blocking connect (SO_ERROR) as a code: -2 for none.
    int pending_error();
};
