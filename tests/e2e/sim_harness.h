// sim_harness.h - what the end-to-end tests share: morvane-sim as a child process, a small TLS game
// client and a plain HTTP client, written with POSIX, OpenSSL and zlib only (never with the code
// under test), and the client process started against the sim with every seam pointing at it.
//
// Every wait here is for something a helper process (the sim, the client, an X server, a command)
// must bring: it goes on while that comes nearer and the helpers work or wait for a CPU, and fails
// after its quiet time without progress or at a cap of minutes (progress_wait.h). Every process started
// here is stopped by its destructor.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "private_display.h"
#include "progress_wait.h"
#include "run_command.h"
#include "test_env.h"

extern char **environ;

namespace e2e {

inline const std::string sim_binary = std::string(QUILLET_BINARY_DIR) + "/tools/sim/morvane-sim";
inline const std::string iac_dont_echo = "\xff\xfe\x01";
inline const std::string iac_do_echo = "\xff\xfd\x01";

inline long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// ---- [the sim as a child process] ---------------------------------------------------------------

struct sim_process {
    pid_t pid = -1;
    int out_fd = -1;          // the child's stdout and stderr
    std::string out;          // everything read from it so far
    int game_port = 0, web_port = 0;
    std::string ca_file;
    int exit_status = -1;     // once reaped

    ~sim_process() { stop(); }

    bool start(const std::vector<std::string> &args, bool wait_ready = true)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
        posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
        std::vector<char *> argv;
        argv.push_back((char *)sim_binary.c_str());
        for (const std::string &a : args)
            argv.push_back((char *)a.c_str());
        argv.push_back(nullptr);
        int r = posix_spawn(&pid, sim_binary.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        out_fd = fds[0];
        fcntl(out_fd, F_SETFL, O_NONBLOCK);
        if (r != 0) {
            pid = -1;
            return false;
        }
        if (!wait_ready)
            return true;
        // The sim makes its certificates and sound pack first: seconds of CPU on a loaded machine.
        if (!wait_for("morvane-sim ready", 30000))
            return false;
        size_t at = out.find("morvane-sim ready");
        std::string line = out.substr(at, out.find('\n', at) - at);
        game_port = atoi(field(line, "game_port=").c_str());
        web_port = atoi(field(line, "web_port=").c_str());
        ca_file = field(line, "ca_file=");
        return game_port > 0 && web_port > 0 && !ca_file.empty();
    }

    static std::string field(const std::string &line, const std::string &key)
    {
        size_t at = line.find(key);
        if (at == std::string::npos)
            return "";
        at += key.size();
        return line.substr(at, line.find(' ', at) - at);
    }

    // The lines the sim printed as received from the first game session, in order (from what has been
    // read so far).
    std::vector<std::string> received() const
    {
        std::vector<std::string> lines;
        const std::string key = "game 1 recv ";
        for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
            size_t start = at + key.size();
            lines.push_back(out.substr(start, out.find('\n', start) - start));
        }
        return lines;
    }

    // Reads what the child printed, waiting up to timeout_ms for more. False at end of output.
    bool pump(int timeout_ms)
    {
        if (out_fd < 0)
            return false;
        struct pollfd p = {out_fd, POLLIN, 0};
        if (poll(&p, 1, timeout_ms) <= 0)
            return true;
        char buf[4096];
        ssize_t n = read(out_fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, (size_t)n);
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        close(out_fd);
        out_fd = -1;
        return false;
    }

    // Waits until the output holds needle; false at the end of the output or after quiet_ms without
    // progress (the output grew or a helper worked: see progress_wait.h).
    bool wait_for(const std::string &needle, int quiet_ms)
    {
        qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
        while (out.find(needle) == std::string::npos) {
            if (!pump(200) || !wait.go_on((int64_t)out.size()))
                return out.find(needle) != std::string::npos;
        }
        return true;
    }

    // Waits for the child to exit by itself, for at most quiet_ms without progress; its status, or -1.
    int wait_exit(int quiet_ms)
    {
        qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
        while (pid > 0) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (!wait.go_on((int64_t)out.size()))
                return -1;
            pump(50);
        }
        while (pump(0) && out_fd >= 0) {
            struct pollfd p = {out_fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0)
                break;
        }
        return exit_status;
    }

    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            // Killed only when it makes no progress towards its end.
            if (wait_exit(5000) < 0 && pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                pid = -1;
            }
        }
        if (out_fd >= 0) {
            close(out_fd);
            out_fd = -1;
        }
    }
};

// ---- [a small TLS game client] ------------------------------------------------------------------

struct tls_client {
    SSL_CTX *ctx = nullptr;
    SSL *ssl = nullptr;
    int fd = -1;
    std::string in;           // everything received so far
    bool ended = false;       // the server ended the stream
    bool reset = false;       // ... with a connection reset

    ~tls_client()
    {
        if (ssl)
            SSL_free(ssl);
        if (ctx)
            SSL_CTX_free(ctx);
        if (fd >= 0)
            close(fd);
    }

    // Connects and verifies the server against the sim's CA for the name "localhost" (or
    // verify_name; an address given as ip= is checked as an address).
    bool connect_to(int port, const std::string &ca_file, const std::string &verify_name = "localhost")
    {
        ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_load_verify_locations(ctx, ca_file.c_str(), nullptr) != 1)
            return false;
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in a;
        memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The handshake's reads give up after a second, and the handshake goes on while the sim works
        // (a loaded machine may keep it from answering for longer).
        struct timeval tv = {1, 0}, send_tv = {10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_tv, sizeof send_tv);
        if (connect(fd, (struct sockaddr *)&a, sizeof a) != 0)
            return false;
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        if (verify_name.compare(0, 3, "ip=") == 0) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), verify_name.c_str() + 3);
        } else {
            SSL_set_tlsext_host_name(ssl, verify_name.c_str());
            SSL_set1_host(ssl, verify_name.c_str());
        }
        qtest::helper_wait wait{std::chrono::seconds(10)};
        for (;;) {
            ERR_clear_error();
            int r = SSL_connect(ssl);
            if (r == 1)
                break;
            int e = SSL_get_error(ssl, r);
            if ((e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) || !wait.go_on())
                return false;
        }
        return SSL_get_verify_result(ssl) == X509_V_OK;
    }

    bool send(const std::string &bytes)
    {
        return SSL_write(ssl, bytes.data(), (int)bytes.size()) == (int)bytes.size();
    }

    bool send_line(const std::string &line) { return send(line + "\n"); }

    // Reads whatever arrives within timeout_ms; false once the stream has ended.
    bool pump(int timeout_ms)
    {
        if (ended)
            return false;
        if (SSL_pending(ssl) == 0) {
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, timeout_ms) <= 0)
                return true;
        }
        char buf[16384];
        ERR_clear_error();
        errno = 0;
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n > 0) {
            in.append(buf, (size_t)n);
            return true;
        }
        int e = SSL_get_error(ssl, n);
        if (e == SSL_ERROR_WANT_READ)
            return true;
        if (e == SSL_ERROR_SYSCALL && errno == ECONNRESET)
            reset = true;
        ended = true;
        return false;
    }

    // Waits until the received bytes (from offset from) hold needle. False at the end of the stream or
    // after quiet_ms without progress (bytes came or a helper worked: see progress_wait.h).
    bool wait_for(const std::string &needle, int quiet_ms = 10000, size_t from = 0)
    {
        qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
        while (in.find(needle, from) == std::string::npos) {
            if (!pump(200) || !wait.go_on((int64_t)in.size()))
                return in.find(needle, from) != std::string::npos;
        }
        return true;
    }

    // Waits for the end of the stream, for at most quiet_ms without progress.
    bool wait_end(int quiet_ms)
    {
        qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
        while (!ended && wait.go_on((int64_t)in.size()))
            pump(100);
        return ended;
    }
};

inline std::string rec(const std::string &name, const std::string &data)
{
    return ";s" + name + ";" + data + ";e" + name + ";";
}

// Data of the first record called name at or after offset from ("" and false when none).
inline bool record_data(const std::string &stream, const std::string &name, std::string &data, size_t from = 0)
{
    std::string start = ";s" + name + ";";
    size_t at = stream.find(start, from);
    if (at == std::string::npos)
        return false;
    at += start.size();
    size_t end = stream.find(";e" + name + ";", at);
    if (end == std::string::npos)
        return false;
    data = stream.substr(at, end - at);
    return true;
}

// ---- [plain HTTP] -------------------------------------------------------------------------------

struct http_reply {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};

// Sends exactly the request the client's downloader sends and reads the reply until the close.
inline bool http_get(int port, const std::string &path, http_reply &r)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct timeval tv = {1, 0}, send_tv = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &send_tv, sizeof send_tv);
    if (connect(fd, (struct sockaddr *)&a, sizeof a) != 0) {
        close(fd);
        return false;
    }
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n"
                      "Accept-Encoding: identity\r\nConnection: close\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != (ssize_t)req.size()) {
        close(fd);
        return false;
    }
    std::string all;
    char buf[8192];
    // Until the close; a read that waited a second in vain is tried again while the sim works.
    qtest::helper_wait wait{std::chrono::seconds(10)};
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0)
            all.append(buf, (size_t)n);
        else if (n == 0 || !(errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) ||
                 !wait.go_on((int64_t)all.size()))
            break;
    }
    close(fd);
    size_t head_end = all.find("\r\n\r\n");
    if (all.compare(0, 9, "HTTP/1.1 ") != 0 || head_end == std::string::npos)
        return false;
    r.status = atoi(all.c_str() + 9);
    size_t pos = all.find("\r\n") + 2;
    while (pos < head_end) {
        size_t eol = all.find("\r\n", pos);
        std::string h = all.substr(pos, eol - pos);
        size_t colon = h.find(':');
        if (colon != std::string::npos)
            r.headers[h.substr(0, colon)] = h.substr(h.find_first_not_of(' ', colon + 1));
        pos = eol + 2;
    }
    r.body = all.substr(head_end + 4);
    return true;
}

inline std::string gunzip(const std::string &in)
{
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, 47) != Z_OK)
        return "";
    std::string out;
    char buf[65536];
    zs.next_in = (Bytef *)in.data();
    zs.avail_in = (uInt)in.size();
    int r;
    do {
        zs.next_out = (Bytef *)buf;
        zs.avail_out = sizeof buf;
        r = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
    } while (r == Z_OK);
    inflateEnd(&zs);
    return r == Z_STREAM_END ? out : "";
}

inline std::string sha256_hex(const std::string &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; i++) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

// ---- [a strict reading of the game stream] ------------------------------------------------------

// Reads a whole game stream as the client frames it and reports the first thing a well-behaved
// server never sends: a ";" followed by anything but ";", "s", "t" or "e"; a record name of 64 or
// more bytes or one holding a control byte; data of 15000 bytes or more; an end marker that does
// not match its record or comes without one; a record still open at the end; an IAC other than
// DO/DONT ECHO. Returns 1 when clean, else 0 with why; counts records in *records when given.
inline int check_stream(const std::string &s, std::string &why, int *records = nullptr)
{
    size_t i = 0;
    std::string open;  // name of the record whose end marker is due
    int count = 0;
    auto read_name = [&](std::string &name) {
        size_t end = s.find(';', i);
        if (end == std::string::npos) {
            why = "record name without its ';' at offset " + std::to_string(i);
            return false;
        }
        name = s.substr(i, end - i);
        if (name.empty() || name.size() > 63) {
            why = "record name of " + std::to_string(name.size()) + " bytes at offset " + std::to_string(i);
            return false;
        }
        for (unsigned char ch : name)
            if (ch < 32 || ch == 0xff) {
                why = "control byte in record name '" + name + "'";
                return false;
            }
        i = end + 1;
        return true;
    };
    while (i < s.size()) {
        unsigned char ch = (unsigned char)s[i];
        if (ch == 0xff) {
            if (s.compare(i, 3, "\xff\xfe\x01") != 0 && s.compare(i, 3, "\xff\xfd\x01") != 0) {
                why = "unexpected telnet command at offset " + std::to_string(i);
                return 0;
            }
            i += 3;
            continue;
        }
        if (ch != ';') {
            i++;
            continue;
        }
        if (i + 1 >= s.size()) {
            why = "';' at the very end";
            return 0;
        }
        char kind = s[i + 1];
        i += 2;
        std::string name;
        if (kind == ';')
            continue;
        if (kind == 't') {
            if (!read_name(name))
                return 0;
            count++;
            continue;
        }
        if (kind == 's') {
            if (!open.empty()) {
                why = "record '" + open + "' not ended before '" + name + "'";
                return 0;
            }
            if (!read_name(name))
                return 0;
            size_t end = s.find(';', i);
            if (end == std::string::npos || end - i >= 15000) {
                why = "data of record '" + name + "' unterminated or too long";
                return 0;
            }
            i = end;  // the ';' that ends the data starts the end marker
            if (s.compare(i, 2, ";e") != 0) {
                why = "data of record '" + name + "' not followed by its end marker";
                return 0;
            }
            open = name;
            count++;
            continue;
        }
        if (kind == 'e') {
            if (!read_name(name))
                return 0;
            if (name != open) {
                why = "end marker '" + name + "' for record '" + open + "'";
                return 0;
            }
            open.clear();
            continue;
        }
        why = std::string("';' followed by '") + kind + "' at offset " + std::to_string(i - 2);
        return 0;
    }
    if (!open.empty()) {
        why = "record '" + open + "' not ended";
        return 0;
    }
    if (records)
        *records = count;
    return 1;
}

// ---- [commands, the client process and screenshots] ---------------------------------------------

// Commands run as the tests' tools do (tests/support/run_command.h).
using qtest::run_command;

// Each test process that starts a client gives it an X server of its own (qtest::use_private_display,
// tests/support/private_display.h), so clients of tests running at once never overlap on one screen
// and a screenshot shows only this test's windows.
inline bool use_private_display() { return qtest::use_private_display(); }

// Skips a test that starts the client when the client is not built in this tree or there is no display.
#define NEED_CLIENT()                                                                   \
    do {                                                                                \
        if (!e2e::client_process::built())                                              \
            GTEST_SKIP() << e2e::client_process::binary() << " is not built in this tree"; \
        if (!getenv("DISPLAY"))                                                         \
            GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";            \
    } while (0)

// Writes a sim script (or any text) into the test's HOME and returns its path.
inline std::string write_script(const std::string &name, const std::string &text)
{
    std::string p = qtest::path(name);
    EXPECT_TRUE(qtest::write_file(p, text));
    return p;
}

// For a test that needs its X server before the client starts (to type or click at exact places): the
// same private display, started at once.
struct private_display {
    bool start() { return use_private_display(); }
};

// The client under test, started against a running sim: a private HOME inside the test's own, and
// every seam (game server, web host, CA file, URL opener, debug log) pointing at the sim or into
// that HOME. Its output goes to HOME/client-output.txt.
struct client_process {
    pid_t pid = -1;
    std::string home;
    std::map<std::string, std::string> env_overrides;  // applied last (e.g. QUILLET_CA_FILE = "": no CA)

    ~client_process() { stop(); }

    static std::string binary() { return std::string(QUILLET_BINARY_DIR) + "/quillet"; }
    static bool built() { return access(binary().c_str(), X_OK) == 0; }

    bool start(const sim_process &sim, const std::string &home_name = "client-home")
    {
        use_private_display();
        home = qtest::path(home_name);
        mkdir(home.c_str(), 0700);
        std::map<std::string, std::string> env;
        for (char **e = environ; *e; e++) {
            std::string kv = *e;
            size_t eq = kv.find('=');
            if (eq != std::string::npos)
                env[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        env["HOME"] = home;
        env["QUILLET_GAME_SERVER"] = "127.0.0.1:" + std::to_string(sim.game_port);
        env["QUILLET_WEB_HOST"] = "127.0.0.1:" + std::to_string(sim.web_port);
        env["QUILLET_CA_FILE"] = sim.ca_file;
        env["QUILLET_URL_OPENER"] = home + "/no-url-opener";
        env["QUILLET_DEBUG_LOG"] = home + "/debug.txt";
        for (const auto &kv : env_overrides)
            env[kv.first] = kv.second;
        std::vector<std::string> env_text;
        for (const auto &kv : env)
            env_text.push_back(kv.first + "=" + kv.second);
        std::vector<char *> envp;
        for (std::string &t : env_text)
            envp.push_back((char *)t.c_str());
        envp.push_back(nullptr);
        std::string out = home + "/client-output.txt";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        std::string bin = binary();
        char *argv[] = {(char *)bin.c_str(), nullptr};
        int r = posix_spawn(&pid, bin.c_str(), &fa, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (r != 0)
            pid = -1;
        return pid > 0;
    }

    bool running()
    {
        if (pid <= 0)
            return false;
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }

    // Asks the client to end (SIGTERM) and waits while it makes progress towards its end (the sanitizers'
    // report at exit takes seconds of CPU); killed when it makes none for 5 s.
    void stop()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        qtest::helper_wait wait{std::chrono::seconds(5)};
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (!wait.go_on()) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            usleep(20000);
        }
        pid = -1;
    }
};

// The whole X screen as RGB bytes, taken with ImageMagick's import as PPM (and kept as PNG at
// save_png when given, for a person to look at).
struct screen_shot {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    // Pixels for which the test holds: r, g, b each within [lo, hi].
    long count(int r_lo, int r_hi, int g_lo, int g_hi, int b_lo, int b_hi) const
    {
        long n = 0;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            if (rgb[i] >= r_lo && rgb[i] <= r_hi && rgb[i + 1] >= g_lo && rgb[i + 1] <= g_hi &&
                rgb[i + 2] >= b_lo && rgb[i + 2] <= b_hi)
                n++;
        return n;
    }
};

inline bool take_screenshot(screen_shot &shot, const std::string &save_png = "")
{
    std::string ppm;
    if (run_command({"import", "-window", "root", "-depth", "8", "ppm:-"}, 20000, &ppm) != 0)
        return false;
    if (!save_png.empty())
        run_command({"import", "-window", "root", save_png}, 20000);
    // P6 header: magic, width, height, maximum, each after white space; then one white space byte.
    size_t pos = 0;
    std::string fields[4];
    for (int f = 0; f < 4; f++) {
        while (pos < ppm.size() && isspace((unsigned char)ppm[pos]))
            pos++;
        while (pos < ppm.size() && !isspace((unsigned char)ppm[pos]))
            fields[f] += ppm[pos++];
    }
    pos++;
    if (fields[0] != "P6" || fields[3] != "255")
        return false;
    shot.width = atoi(fields[1].c_str());
    shot.height = atoi(fields[2].c_str());
    size_t need = (size_t)shot.width * (size_t)shot.height * 3;
    if (shot.width <= 0 || shot.height <= 0 || ppm.size() < pos + need)
        return false;
    shot.rgb.assign(ppm.begin() + (long)pos, ppm.begin() + (long)(pos + need));
    return true;
}

// Takes screenshots until done(shot) holds or quiet_ms pass without progress (see progress_wait.h): the
// client draws on its own ticks, later on a busy machine, so a test waits for what it expects to see
// rather than for a guessed time. Then takes the last one again, kept as save_png when given. False when
// the wait ran out (shot then holds the last screenshot, for the test's own checks and messages).
inline bool screenshot_when(screen_shot &shot, const std::function<bool(const screen_shot &)> &done, int quiet_ms,
                            const std::string &save_png = "")
{
    qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
    for (;;) {
        if (!take_screenshot(shot))
            return false;
        if (done(shot))
            break;
        if (!wait.go_on())
            return false;
        usleep(200000);
    }
    return take_screenshot(shot, save_png) && done(shot);
}

}  // namespace e2e
