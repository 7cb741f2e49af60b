// web_host.cpp - the loopback HTTP web host of the tests: plain POSIX sockets, one thread per connection.
#include "web_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qtest {

// Reading a head stops at this size; a head with no blank line by then is neither recorded nor
// answered.
static const size_t max_head_bytes = 65536;
// How long serve() waits for a complete head before closing without a reply.
static const int head_wait_ms = 10000;

// The default reply is a 404 until set_default_reply replaces it. Any socket, bind or listen
// failure aborts the process.
web_host::web_host()
{
    fallback.status = 404;
    fallback.reason = "Not Found";
    fallback.body = "not here\n";

    listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) {
        perror("web_host socket");
        abort();
    }
    int one = 1;
    setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    // Port 0 lets the kernel choose a free port, read back below for host_port().
    if (bind(listen_fd, (struct sockaddr *)&a, sizeof a) != 0 || listen(listen_fd, 64) != 0) {
        perror("web_host bind/listen");
        abort();
    }
    socklen_t len = sizeof a;
    getsockname(listen_fd, (struct sockaddr *)&a, &len);
    listen_port = ntohs(a.sin_port);
    acceptor = std::thread([this] { accept_loop(); });
}

// Order matters: joining the acceptor first means no new worker can be added. Shutting down open
// sockets wakes workers waiting on their peers. The list is swapped out under the lock and joined
// outside it, because each worker takes the lock to drop its fd.
web_host::~web_host()
{
    stopping = true;
    if (acceptor.joinable()) acceptor.join();
    std::vector<std::thread> running;
    {
        std::lock_guard<std::mutex> g(lock);
        for (int fd : open_fds) shutdown(fd, SHUT_RDWR);
        running.swap(workers);
    }
    for (auto &t : running) {
        if (t.joinable()) t.join();
    }
    if (listen_fd >= 0) close(listen_fd);
}

std::string web_host::host_port() const { return "127.0.0.1:" + std::to_string(listen_port); }

void web_host::export_env() const { setenv("QUILLET_WEB_HOST", host_port().c_str(), 1); }

// Keyed by the exact request target, the second word of the request line, such as "/a?b=1"; a
// later reply for the same target replaces the earlier one.
void web_host::set_reply(const std::string &target, const web_reply &reply)
{
    std::lock_guard<std::mutex> g(lock);
    replies[target] = reply;
}

void web_host::set_default_reply(const web_reply &reply)
{
    std::lock_guard<std::mutex> g(lock);
    fallback = reply;
}

std::vector<std::string> web_host::requests() const
{
    std::lock_guard<std::mutex> g(lock);
    return heads;
}

// For "GET /x HTTP/1.1" this gives "/x"; it gives "" when the head holds fewer than two spaces.
static std::string target_of(const std::string &head)
{
    size_t a = head.find(' ');
    if (a == std::string::npos) return "";
    size_t b = head.find(' ', a + 1);
    if (b == std::string::npos) return "";
    return head.substr(a + 1, b - a - 1);
}

std::vector<std::string> web_host::targets() const
{
    std::vector<std::string> out;
    for (const auto &h : requests()) out.push_back(target_of(h));
    return out;
}

int web_host::request_count() const
{
    std::lock_guard<std::mutex> g(lock);
    return (int)heads.size();
}

// The 50 ms poll lets stopping be seen promptly. Each connection gets its own thread, and its fd
// is recorded in open_fds under the lock so the destructor can shut it down.
void web_host::accept_loop()
{
    while (!stopping) {
        struct pollfd p = {listen_fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> g(lock);
        open_fds.push_back(fd);
        workers.emplace_back([this, fd] { serve(fd); });
    }
}

int web_host::wait_readable(int fd, int ms) const
{
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, ms);
}

// Sleeps in 2 ms steps and returns early once stopping is set, so trickled or stalled replies
// never delay the destructor long.
void web_host::pause_ms(int ms) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping && std::chrono::steady_clock::now() < end) usleep(2000);
}

// Poll timeouts just loop, so a peer that never reads holds this until stopping. It returns false
// on stopping, a failed send or a closed peer. MSG_NOSIGNAL makes writing to a closed peer an
// error rather than SIGPIPE.
bool web_host::send_all(int fd, const std::string &bytes)
{
    size_t off = 0;
    while (off < bytes.size()) {
        if (stopping) return false;
        struct pollfd p = {fd, POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t n = send(fd, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += (size_t)n;
    }
    return true;
}

static std::string encode_body(const web_reply &r)
{
    if (r.mode != web_reply::CHUNKED) return r.body;
    std::string out;
    // A chunk_size of 0 sends the body as one chunk. A 10-byte body with chunk_size 4 goes out as
    // chunks of 4, 4 and 2, with sizes in hex. An empty body gives only the final "0" chunk.
    size_t piece = r.chunk_size ? r.chunk_size : (r.body.empty() ? 1 : r.body.size());
    char size_line[32];
    for (size_t off = 0; off < r.body.size(); off += piece) {
        size_t n = std::min(piece, r.body.size() - off);
        snprintf(size_line, sizeof size_line, "%zx\r\n", n);
        out += size_line;
        out.append(r.body, off, n);
        out += "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

void web_host::serve(int fd)
{
    std::string head;
    char buf[4096];
    // Reading ends at the blank line, the size cap, the deadline, stopping, or a closed or failed
    // peer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(head_wait_ms);
    while (!stopping && head.find("\r\n\r\n") == std::string::npos && head.size() < max_head_bytes &&
           std::chrono::steady_clock::now() < deadline) {
        if (wait_readable(fd, 50) <= 0) continue;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, (size_t)n);
    }
    web_reply r;
    bool have_head = head.find("\r\n\r\n") != std::string::npos;
    if (have_head) {
        // Bytes after the blank line, such as a request body, are cut off and never recorded.
        head.resize(head.find("\r\n\r\n") + 4);
        std::lock_guard<std::mutex> g(lock);
        heads.push_back(head);
        auto it = replies.find(target_of(head));
        // The reply is copied under the lock, so a later set_reply does not change a reply already
        // being sent.
        r = it != replies.end() ? it->second : fallback;
    }

    if (have_head && !stopping) {
        std::string out;
        // A raw reply is sent byte for byte; status, headers, body and mode are not used.
        if (!r.raw.empty()) {
            send_all(fd, r.raw);
        } else {
            char line[512];
            if (r.reason.empty()) snprintf(line, sizeof line, "HTTP/1.1 %d\r\n", r.status);
            else snprintf(line, sizeof line, "HTTP/1.1 %d %s\r\n", r.status, r.reason.c_str());
            out = line;
            if (r.mode == web_reply::LENGTH) {
                // A declared_length of 0 or more announces a length other than the body's real
                // size.
                long long len = r.declared_length >= 0 ? (long long)r.declared_length : (long long)r.body.size();
                snprintf(line, sizeof line, "Content-Length: %lld\r\n", len);
                out += line;
            } else if (r.mode == web_reply::CHUNKED) {
                out += "Transfer-Encoding: chunked\r\n";
            }
            out += r.extra_headers;
            out += "\r\n";
            std::string body = encode_body(r);
            // send_limit cuts the encoded body, chunk framing included, so a reply can end early.
            if (r.send_limit < body.size()) body.resize(r.send_limit);
            // With a nonzero trickle_piece, the head goes at once and the body follows in pieces
            // of that size, with trickle_ms before each piece. A failed send drops the rest.
            if (r.trickle_piece == 0) {
                send_all(fd, out + body);
            } else {
                bool ok = send_all(fd, out);
                for (size_t off = 0; ok && off < body.size(); off += r.trickle_piece) {
                    pause_ms(r.trickle_ms);
                    ok = send_all(fd, body.substr(off, r.trickle_piece));
                }
            }
        }
        // STALL holds the connection open and silent until the host is destroyed.
        if (r.end == web_reply::STALL) {
            while (!stopping) pause_ms(20);
        } else if (r.end == web_reply::KEEP_OPEN) {
            // Keep-alive that ignores "Connection: close": wait for the client to hang up.
            while (!stopping) {
                if (wait_readable(fd, 50) <= 0) continue;
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
            }
        } else if (r.end == web_reply::RESET) {
            // A zero linger time makes the close below send a reset rather than an orderly close.
            struct linger lg = {1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
        }
    }
    {
        // The fd leaves open_fds under the lock before it is closed, so the destructor never shuts
        // down an fd number the kernel has already reused.
        std::lock_guard<std::mutex> g(lock);
        for (size_t i = 0; i < open_fds.size(); i++) {
            if (open_fds[i] == fd) {
                open_fds.erase(open_fds.begin() + (long)i);
                break;
            }
        }
    }
    close(fd);
}

std::string compress_bytes(const std::string &data, bool zlib_header)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    // A window size of 15 gives zlib framing; adding 16 gives a gzip wrapper instead.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, zlib_header ? 15 : 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return "";
    std::string out;
    // The buffer is sized from deflateBound plus slack, so a single Z_FINISH call can write the
    // whole stream.
    out.resize(deflateBound(&z, (uLong)data.size()) + 64);
    z.next_in = (Bytef *)data.data();
    z.avail_in = (uInt)data.size();
    z.next_out = (Bytef *)&out[0];
    z.avail_out = (uInt)out.size();
    int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Returns "" when setup failed or the stream did not finish in that one call.
    return r == Z_STREAM_END ? out : "";
}

}  // namespace qtest
