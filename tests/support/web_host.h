// web_host.h - a loopback HTTP web host for tests, written with plain POSIX sockets (never with the
// HTTP engine it tests). It listens on 127.0.0.1 on a free port, records every request head it gets,
// and answers each path with a scripted reply: any status and reason, a body sent with a length,
// chunked or until the close, gzip or zlib data, slow trickles, a short body followed by a close, a
// reset or a stall, and a keep-alive mode that ignores "Connection: close".
//
// Each connection is served on its own thread; every wait is bounded and the destructor stops them
// all (stalled and keep-alive connections included) within a fraction of a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qtest {

struct web_reply {
    enum body_mode { LENGTH, CHUNKED, UNTIL_CLOSE };
    enum end_action { CLOSE, RESET, STALL, KEEP_OPEN };

    int status = 200;
    std::string reason = "OK";
    std::string body;
    body_mode mode = LENGTH;
    std::string extra_headers;        // whole header lines, each ending in CR LF
    int64_t declared_length = -1;     // LENGTH: Content-Length to announce (-1: the body's size)
    size_t send_limit = (size_t)-1;   // send at most this many body bytes, then end as `end` says
    end_action end = CLOSE;           // after the reply (or the cut body)
    size_t chunk_size = 0;            // CHUNKED: bytes per chunk (0: the whole body in one chunk)
    size_t trickle_piece = 0;         // when > 0 the body goes out in pieces of this size ...
    int trickle_ms = 0;               // ... with this pause before each piece
    std::string raw;                  // when not empty: sent verbatim instead of a built reply
};

class web_host {
public:
    web_host();
    ~web_host();
    web_host(const web_host &) = delete;
    web_host &operator=(const web_host &) = delete;

    int port() const { return listen_port; }
    // "127.0.0.1:<port>", the text QUILLET_WEB_HOST takes.
    std::string host_port() const;
    // Points QUILLET_WEB_HOST at this host.
    void export_env() const;

    // The reply for a request target (exact match, e.g. "/soundpack/a.ogg").
    void set_reply(const std::string &target, const web_reply &reply);
    // The reply for every other target (a 404 by default).
    void set_default_reply(const web_reply &reply);

    // Request heads received so far (start line and headers, CR LF kept), in arrival order.
    std::vector<std::string> requests() const;
    // The targets of those requests.
    std::vector<std::string> targets() const;
    int request_count() const;

private:
    void accept_loop();
    void serve(int fd);
    int wait_readable(int fd, int ms) const;
    bool send_all(int fd, const std::string &bytes);
    void pause_ms(int ms) const;

    int listen_fd = -1;
    int listen_port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex lock;
    std::vector<std::thread> workers;
    std::vector<int> open_fds;
    std::vector<std::string> heads;
    std::map<std::string, web_reply> replies;
    web_reply fallback;
};

// gzip (or, with zlib_header, zlib) compression of data, for manifests served by the web host.
std::string compress_bytes(const std::string &data, bool zlib_header = false);

}  // namespace qtest
