// sim_http.cpp - the HTTP web host of morvane-sim (see sim_http.h).
#include "sim_http.h"

#include "sim_net.h"
#include "sim_util.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {

// Serves one HTTP request per accepted connection on a single worker thread. web_host_start
// records the listening socket and the pack, then starts web_host_loop. That loop accepts with a
// 500 ms bound so it keeps rechecking stop_requested, hands each socket to serve_one, then
// half-closes, drains and closes it. serve_one reads the head with read_head, splits the request
// line, percent-decodes the target and answers from the pack through respond and send_all.
// web_host_join only returns once a stop has been requested, because the loop runs until then.
enum { HTTP_HEADER_CAP = 16384, HTTP_READ_MS = 5000, HTTP_WRITE_MS = 10000 };

// Writes the whole buffer under one 10 s deadline shared by every retry, not one per send. Partial
// sends advance off, EINTR retries at once, and EAGAIN waits for POLLOUT with the time left. Any
// other error, or a zero return, gives 0. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
static int send_all(int fd, const std::string &data)
{
    int64_t deadline = now_ms() + HTTP_WRITE_MS;
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n > 0) {
            off += (size_t)n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (!(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            return 0;
        int left = (int)(deadline - now_ms());
        if (left <= 0 || wait_fd(fd, POLLOUT, left) != 1)
            return 0;
    }
    return 1;
}

// Content-Length is always the full body size, even for HEAD where the body is left out, so a HEAD
// answer announces what a GET would send. The send result is ignored because the connection is
// closed afterwards in any case.
static void respond(int fd, int status, const char *reason, const char *type, const std::string &body,
                    bool head_only)
{
    std::string msg = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
    msg += "Server: morvane-sim\r\n";
    msg += std::string("Content-Type: ") + type + "\r\n";
    msg += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    msg += "Connection: close\r\n\r\n";
    if (!head_only)
        msg += body;
    send_all(fd, msg);
}

// Reads the request head (up to the empty line), bounded in size and time. 1 read, 0 failed.
static int read_head(int fd, std::string &head)
{
    int64_t deadline = now_ms() + HTTP_READ_MS;
    char buf[4096];
    // Both CRLF CRLF and a bare LF LF end the head. The cap is checked before each read, so the
    // head can pass HTTP_HEADER_CAP by up to one 4096-byte read before it is refused.
    while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos) {
        if (head.size() > HTTP_HEADER_CAP)
            return 0;
        int left = (int)(deadline - now_ms());
        if (left <= 0 || wait_fd(fd, POLLIN, left) != 1)
            return 0;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return 0;
        head.append(buf, (size_t)n);
    }
    return 1;
}

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes of a request target; 0 for a malformed escape.
static int percent_decode(const std::string &in, std::string &out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // A '%' needs two characters after it. For "a%4" (size 3) the '%' sits at i=1, so i+2=3 is
        // not below 3 and the escape is refused.
        if (i + 2 >= in.size())
            return 0;
        int hi = hex_digit(in[i + 1]), lo = hex_digit(in[i + 2]);
        if (hi < 0 || lo < 0)
            return 0;
        out += (char)(hi * 16 + lo);
        i += 2;
    }
    return 1;
}

static void serve_one(int fd, const sound_pack *pack)
{
    std::string head;
    if (!read_head(fd, head)) {
        respond(fd, 400, "Bad Request", "text/plain", "bad request\n", false);
        out_line("http - 400");
        return;
    }
    // read_head returned 1, so the head holds at least one '\n' and eol is a real position.
    size_t eol = head.find('\n');
    std::string line = head.substr(0, eol);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    size_t sp1 = line.find(' ');
    size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
    // The request line needs two spaces, with "HTTP/" right after the second. "GET /x HTTP/1.1"
    // gives sp1=3, sp2=6, method "GET" and target "/x". A target holding a space, as in "GET /a b
    // HTTP/1.1", fails this check and gets 400.
    if (sp2 == std::string::npos || line.compare(sp2 + 1, 5, "HTTP/") != 0) {
        respond(fd, 400, "Bad Request", "text/plain", "bad request\n", false);
        out_line("http " + escape_bytes(line) + " 400");
        return;
    }
    std::string method = line.substr(0, sp1);
    std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::string path;
    bool head_only = method == "HEAD";
    int status;
    if (method != "GET" && !head_only) {
        status = 501;
        respond(fd, status, "Not Implemented", "text/plain", "only GET and HEAD\n", false);
    } else if (!percent_decode(target, path)) {
        status = 400;
        respond(fd, status, "Bad Request", "text/plain", "bad escape\n", false);
    } else if (path == "/") {
        status = 200;
        respond(fd, status, "OK", "text/html",
                "<html><body><h1>Morvane (morvane-sim)</h1><p>A local stand-in web host.</p></body></html>\n",
                head_only);
    } else if (path == "/soundpack/file_manifest_audio.txt.gz") {
        status = 200;
        respond(fd, status, "OK", "application/gzip", pack->manifest_gz, head_only);
    } else {
        status = 404;
        const std::string prefix = "/soundpack/";
        // The name after "/soundpack/" is matched exactly by a linear scan of the pack's files,
        // and the first match wins. "/soundpack/a/b.ogg" would therefore need a file named
        // "a/b.ogg".
        if (path.compare(0, prefix.size(), prefix) == 0) {
            std::string name = path.substr(prefix.size());
            for (const sound_file &f : pack->files) {
                if (f.name == name) {
                    status = 200;
                    respond(fd, status, "OK", "audio/ogg", f.data, head_only);
                    break;
                }
            }
        }
        if (status == 404)
            respond(fd, status, "Not Found", "text/plain", "not found\n", head_only);
    }
    // Logs the raw target, not the decoded path. This covers 501 and bad-escape answers too; only
    // failed head reads and malformed request lines are logged earlier.
    out_line("http " + escape_bytes(method) + " " + escape_bytes(target) + " " + std::to_string(status));
}

static void web_host_loop(web_host *host)
{
    while (!stop_requested()) {
        int fd = accept_bounded(host->listen_fd, 500);
        if (fd < 0)
            continue;
        serve_one(fd, host->pack);
        // Sends FIN after the response, then reads until the peer closes or 1 s passes. Closing
        // with unread incoming data would send a reset, which can discard the response before the
        // client has read it.
        shutdown(fd, SHUT_WR);
        // Let the client read to the end before the close; bounded.
        char buf[1024];
        int64_t deadline = now_ms() + 1000;
        while (now_ms() < deadline && wait_fd(fd, POLLIN, 100) == 1 && recv(fd, buf, sizeof buf, 0) > 0) {
        }
        close(fd);
    }
}

// A std::thread constructor that cannot start a thread throws; that is caught and turned into 0.
// listen_fd is stored even on failure.
int web_host_start(web_host &host, int listen_fd, const sound_pack *pack)
{
    host.listen_fd = listen_fd;
    host.pack = pack;
    try {
        host.worker = std::thread(web_host_loop, &host);
    } catch (...) {
        return 0;
    }
    return 1;
}

// Blocks until the loop sees stop_requested, so call it after request_stop. Setting listen_fd to
// -1 keeps a second call from closing it again.
void web_host_join(web_host &host)
{
    if (host.worker.joinable())
        host.worker.join();
    if (host.listen_fd >= 0)
        close(host.listen_fd);
    host.listen_fd = -1;
}

}  // namespace sim
