// sim_net.cpp - loopback-only listeners and bounded accept/poll for morvane-sim (see sim_net.h).
#include "sim_net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

// Accepts IPv4 addresses whose top octet is 127, the IPv6 address ::1, and IPv4-mapped IPv6
// addresses whose embedded IPv4 part starts with 127; any other address family is rejected.
static bool is_loopback_sockaddr(const struct sockaddr_storage *ss)
{
    if (ss->ss_family == AF_INET) {
        const struct sockaddr_in *a = (const struct sockaddr_in *)ss;
        return (ntohl(a->sin_addr.s_addr) >> 24) == 127;
    }
    if (ss->ss_family == AF_INET6) {
        const struct sockaddr_in6 *a = (const struct sockaddr_in6 *)ss;
        if (IN6_IS_ADDR_LOOPBACK(&a->sin6_addr))
            return true;
        // An IPv4-mapped loopback address (::ffff:127.x.y.z) is loopback too.
        if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr))
            return a->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

int parse_loopback_address(const std::string &text, std::string &numeric, std::string &err)
{
    std::string t = text;
    // The brackets are stripped only for parsing, so "[::1]" parses like "::1"; error messages
    // still quote the caller's original text.
    if (t.size() >= 2 && t.front() == '[' && t.back() == ']')
        t = t.substr(1, t.size() - 2);
    if (t == "localhost") {
        numeric = "127.0.0.1";
        return 1;
    }
    struct in_addr a4;
    if (inet_pton(AF_INET, t.c_str(), &a4) == 1) {
        if ((ntohl(a4.s_addr) >> 24) != 127) {
            err = "refusing to listen on " + text + ": only loopback addresses (127.0.0.0/8, ::1) are allowed";
            return 0;
        }
        char buf[INET_ADDRSTRLEN];
        // The numeric text is rebuilt from the parsed bytes rather than copied from the input.
        inet_ntop(AF_INET, &a4, buf, sizeof buf);
        numeric = buf;
        return 1;
    }
    struct in6_addr a6;
    if (inet_pton(AF_INET6, t.c_str(), &a6) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&a6)) {
            err = "refusing to listen on " + text + ": only loopback addresses (127.0.0.0/8, ::1) are allowed";
            return 0;
        }
        // IN6_IS_ADDR_LOOPBACK matches only ::1, so any accepted spelling, such as
        // 0:0:0:0:0:0:0:1, is normalised to "::1".
        numeric = "::1";
        return 1;
    }
    // Host names other than localhost are rejected here without any DNS lookup.
    err = "refusing to listen on " + text + ": not a loopback address (names other than localhost are not looked up)";
    return 0;
}

int listen_loopback(const std::string &address, int port, int &bound_port, std::string &err)
{
    std::string numeric;
    if (!parse_loopback_address(address, numeric, err))
        return -1;
    // The port is checked after the address, so an address error is reported first; port 0 lets
    // the kernel choose a port.
    if (port < 0 || port > 65535) {
        err = "port out of range";
        return -1;
    }
    struct sockaddr_storage ss;
    memset(&ss, 0, sizeof ss);
    socklen_t len;
    int family;
    // The "::1" text is the only IPv6 result parse_loopback_address can produce, so this
    // comparison is enough to pick the address family.
    if (numeric == "::1") {
        struct sockaddr_in6 *a = (struct sockaddr_in6 *)&ss;
        a->sin6_family = AF_INET6;
        a->sin6_port = htons((uint16_t)port);
        a->sin6_addr = in6addr_loopback;
        len = sizeof *a;
        family = AF_INET6;
    } else {
        struct sockaddr_in *a = (struct sockaddr_in *)&ss;
        a->sin_family = AF_INET;
        a->sin_port = htons((uint16_t)port);
        inet_pton(AF_INET, numeric.c_str(), &a->sin_addr);
        len = sizeof *a;
        family = AF_INET;
    }
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        err = std::string("socket: ") + strerror(errno);
        return -1;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (family == AF_INET6)
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (bind(fd, (struct sockaddr *)&ss, len) != 0) {
        err = "bind " + numeric + ":" + std::to_string(port) + ": " + strerror(errno);
        close(fd);
        return -1;
    }
    struct sockaddr_storage got;
    socklen_t got_len = sizeof got;
    // The bound address is checked again after bind; every failure path from here on closes fd
    // before returning.
    if (getsockname(fd, (struct sockaddr *)&got, &got_len) != 0 || !is_loopback_sockaddr(&got)) {
        err = "bound address is not loopback";
        close(fd);
        return -1;
    }
    if (listen(fd, 16) != 0) {
        err = std::string("listen: ") + strerror(errno);
        close(fd);
        return -1;
    }
    // The port is read back from getsockname, so a request for port 0 reports the ephemeral port
    // the kernel chose.
    bound_port = got.ss_family == AF_INET6 ? ntohs(((struct sockaddr_in6 *)&got)->sin6_port)
                                           : ntohs(((struct sockaddr_in *)&got)->sin_port);
    return fd;
}

int accept_bounded(int listen_fd, int timeout_ms)
{
    // The listener is non-blocking, so accept4 can still fail if the pending connection is gone by
    // the time it runs; that case also returns -1.
    if (wait_fd(listen_fd, POLLIN, timeout_ms) != 1)
        return -1;
    struct sockaddr_storage peer;
    socklen_t len = sizeof peer;
    int fd = accept4(listen_fd, (struct sockaddr *)&peer, &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return -1;
    if (!is_loopback_sockaddr(&peer)) {
        close(fd);
        return -1;
    }
    int one = 1;
    // TCP_NODELAY makes small writes go out at once instead of waiting to be combined with later
    // data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int wait_fd(int fd, short events, int timeout_ms)
{
    struct pollfd p;
    p.fd = fd;
    p.events = events;
    p.revents = 0;
    // A negative timeout is clamped to 0 because poll would treat a negative value as an infinite
    // wait.
    if (timeout_ms < 0)
        timeout_ms = 0;
    int r;
    // After an EINTR, poll is called again with the full timeout, so repeated signals can stretch
    // the total wait.
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    // If poll reports only POLLHUP or POLLERR, with none of the requested events, the result is
    // -1.
    if (p.revents & events)
        return 1;
    return -1;
}

// Turning SO_LINGER on with a zero timeout makes close discard any unsent data and send a reset.
void set_reset_on_close(int fd)
{
    struct linger lg;
    lg.l_onoff = 1;
    lg.l_linger = 0;
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
}

}  // namespace sim
