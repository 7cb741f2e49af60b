// test_servers.h - a refusing loopback port for socket tests (POSIX only, never the code under test).
//
// The scripted byte server and the black-hole listener live in byte_server.h; this adds the port that
// refuses: bound on 127.0.0.1 so nobody else takes it, but never listening, so a connect is answered
// with a reset at once.
#pragma once

namespace qtest {

class closed_port {
public:
    closed_port();
    ~closed_port();
    closed_port(const closed_port &) = delete;
    closed_port &operator=(const closed_port &) = delete;
    // 0 when no port could be bound.
    int port() const { return port_number; }

private:
    int fd = -1;
    int port_number = 0;
};

}  // namespace qtest
