// test_servers.cpp - the refusing loopback port, in plain POSIX.
#include "test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qtest {

closed_port::closed_port()
{
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Any failure closes the socket and leaves port_number at 0, which port() reports as no port
    // bound.
    if (bind(fd, (struct sockaddr *)&a, sizeof a) != 0 || getsockname(fd, (struct sockaddr *)&a, &len) != 0) {
        ::close(fd);
        fd = -1;
        return;
    }
    port_number = ntohs(a.sin_port);
}

closed_port::~closed_port()
{
    if (fd >= 0) ::close(fd);
}

}  // namespace qtest
