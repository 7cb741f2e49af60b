// sim_e2e.cpp - end-to-end tests of morvane-sim, the local stand-in game server and web host.
//
// Each test starts the real morvane-sim binary and talks to it over loopback with a small TLS and
// HTTP client written here with plain POSIX, OpenSSL and zlib (never the client's own code): the
// login with its echo switches, walking and the automap records, a fight, popups and channel talk,
// the ping, the scripted and flood modes, the sound pack over HTTP, and the refusal of any
// non-loopback address. Every wait is bounded and every process is stopped at the end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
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
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <map>
#include <string>
#include <vector>

#include "test_env.h"

extern char **environ;

namespace {

const std::string sim_binary = std::string(QUILLET_BINARY_DIR) + "/tools/sim/morvane-sim";
const std::string iac_dont_echo = "\xff\xfe\x01";
const std::string iac_do_echo = "\xff\xfd\x01";

long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// ---- the sim as a child process -----------------------------------------------------------------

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

    bool wait_for(const std::string &needle, int timeout_ms)
    {
        long long deadline = now_ms() + timeout_ms;
        while (out.find(needle) == std::string::npos) {
            long long left = deadline - now_ms();
            if (left <= 0 || !pump((int)(left < 200 ? left : 200)))
                return out.find(needle) != std::string::npos;
        }
        return true;
    }

    // Waits up to timeout_ms for the child to exit by itself; its status, or -1.
    int wait_exit(int timeout_ms)
    {
        long long deadline = now_ms() + timeout_ms;
        while (pid > 0) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                pid = -1;
                exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (now_ms() >= deadline)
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

// ---- a small TLS game client --------------------------------------------------------------------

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

    // Connects and verifies the server against the sim's CA for the name "localhost".
    bool connect_to(int port, const std::string &ca_file)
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
        struct timeval tv = {10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (connect(fd, (struct sockaddr *)&a, sizeof a) != 0)
            return false;
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        SSL_set_tlsext_host_name(ssl, "localhost");
        SSL_set1_host(ssl, "localhost");
        if (SSL_connect(ssl) != 1)
            return false;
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

    // Waits until the received bytes (from offset from) hold needle. False on timeout or end.
    bool wait_for(const std::string &needle, int timeout_ms = 10000, size_t from = 0)
    {
        long long deadline = now_ms() + timeout_ms;
        while (in.find(needle, from) == std::string::npos) {
            long long left = deadline - now_ms();
            if (left <= 0 || !pump((int)(left < 200 ? left : 200)))
                return in.find(needle, from) != std::string::npos;
        }
        return true;
    }

    bool wait_end(int timeout_ms)
    {
        long long deadline = now_ms() + timeout_ms;
        while (!ended && now_ms() < deadline)
            pump(100);
        return ended;
    }
};

std::string rec(const std::string &name, const std::string &data)
{
    return ";s" + name + ";" + data + ";e" + name + ";";
}

// Data of the first record called name at or after offset from ("" and false when none).
bool record_data(const std::string &stream, const std::string &name, std::string &data, size_t from = 0)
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

// Logs in as Kestrel (with a default-looking uuid) and waits for the first prompt after login.
void login(tls_client &c, const std::string &password = "hunter2")
{
    ASSERT_TRUE(c.send_line("_Quillet DFLT0123456789abcdef0123456789ab 1.096-mst-alpha1"));
    ASSERT_TRUE(c.wait_for("By what name are you known? "));
    ASSERT_TRUE(c.send_line("kestrel"));
    ASSERT_TRUE(c.wait_for("Password: " + iac_dont_echo));
    ASSERT_TRUE(c.send_line(password));
    ASSERT_TRUE(c.wait_for("mv>"));
}

std::string write_script(const std::string &name, const std::string &text)
{
    std::string p = qtest::path(name);
    EXPECT_TRUE(qtest::write_file(p, text));
    return p;
}

// ---- plain HTTP ---------------------------------------------------------------------------------

struct http_reply {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};

// Sends exactly the request the client's downloader sends and reads the reply until the close.
bool http_get(int port, const std::string &path, http_reply &r)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    struct timeval tv = {5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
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
    long long deadline = now_ms() + 10000;
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0)
            all.append(buf, (size_t)n);
        else if (n == 0 || now_ms() > deadline || !(errno == EINTR))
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

std::string gunzip(const std::string &in)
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

std::string sha256_hex(const std::string &data)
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

}  // namespace

// ---- loopback only ------------------------------------------------------------------------------

TEST(SimE2E, RefusesEveryNonLoopbackListenAddress)
{
    const char *refused[] = {"0.0.0.0", "192.168.1.10", "10.1.2.3", "::", "2001:db8::1", "example.org", "8.8.8.8"};
    for (const char *addr : refused) {
        sim_process sim;
        ASSERT_TRUE(sim.start({"--listen", addr, "--exit-after", "10"}, false)) << addr;
        EXPECT_EQ(sim.wait_exit(10000), 2) << addr;
        EXPECT_NE(sim.out.find("refusing to listen on"), std::string::npos) << addr << ": " << sim.out;
        EXPECT_EQ(sim.out.find("morvane-sim ready"), std::string::npos) << addr;
    }
}

TEST(SimE2E, ListensOnLoopbackNamesAndStopsOnTerm)
{
    for (const char *addr : {"127.0.0.1", "localhost", "127.0.0.2"}) {
        sim_process sim;
        ASSERT_TRUE(sim.start({"--listen", addr, "--exit-after", "60"})) << addr << ": " << sim.out;
        kill(sim.pid, SIGTERM);
        EXPECT_EQ(sim.wait_exit(10000), 0) << addr;
        EXPECT_NE(sim.out.find("morvane-sim stopped"), std::string::npos);
        // The CA file in the sim's private temporary folder goes with it.
        EXPECT_NE(access(sim.ca_file.c_str(), F_OK), 0);
    }
}

TEST(SimE2E, RejectsBadOptions)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--game-port", "70000"}, {"--mode", "chaos"}, {"--mode", "script"}, {"--flood-mb", "0"},
        {"--seed", "x"}, {"--bogus"}, {"--password-env", "QUILLET_SIM_TEST_UNSET_VARIABLE"}};
    for (const auto &args : bad) {
        sim_process sim;
        ASSERT_TRUE(sim.start(args, false));
        EXPECT_EQ(sim.wait_exit(10000), 2) << args[0];
        EXPECT_EQ(sim.out.find("morvane-sim ready"), std::string::npos);
    }
}

TEST(SimE2E, WritesTheCaFileWhereAskedAndTheCertificateVerifies)
{
    std::string ca = qtest::path("sim-ca.pem");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--ca-file", ca, "--exit-after", "60"})) << sim.out;
    EXPECT_EQ(sim.ca_file, ca);
    struct stat st;
    ASSERT_EQ(stat(ca.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(qtest::read_file(ca).find("BEGIN CERTIFICATE"), std::string::npos);
    tls_client c;
    EXPECT_TRUE(c.connect_to(sim.game_port, ca));

    // Another CA does not verify this server.
    sim_process other;
    ASSERT_TRUE(other.start({"--exit-after", "60"}));
    tls_client wrong;
    EXPECT_FALSE(wrong.connect_to(sim.game_port, other.ca_file));
}

// ---- the world ----------------------------------------------------------------------------------

TEST(SimE2E, LoginAsksThePasswordWithEchoSwitchesAndNeverPrintsIt)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c, "hunter2");
    // DONT ECHO comes right after the prompt; DO ECHO before anything else once it is typed.
    size_t dont = c.in.find("Password: " + iac_dont_echo);
    size_t doo = c.in.find(iac_do_echo);
    ASSERT_NE(doo, std::string::npos);
    EXPECT_GT(doo, dont);
    std::string name;
    ASSERT_TRUE(record_data(c.in, "login", name));
    EXPECT_EQ(name, "Kestrel");
    EXPECT_GT(c.in.find(";slogin;"), doo);
    // A client with a default uuid is given one: 32 lower-case hexadecimal digits.
    std::string uuid;
    ASSERT_TRUE(record_data(c.in, "uuid", uuid));
    EXPECT_EQ(uuid.size(), 32u);
    EXPECT_EQ(uuid.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The records a fresh session gets, and ANSI colour in its text.
    for (const char *r : {"skystate", "icons", "hp", "xpp", "group", "b1", "bf1", "window_create", "config", "sound",
                          "map", "dirs", "areaname"})
        EXPECT_NE(c.in.find(";s" + std::string(r) + ";"), std::string::npos) << r;
    EXPECT_NE(c.in.find("\x1b[1;36m"), std::string::npos);
    std::string popup;
    ASSERT_TRUE(record_data(c.in, "window_create", popup));
    EXPECT_EQ(popup, "Inventory\nYour pack\n40 12\ninventory\n");
    ASSERT_TRUE(sim.wait_for("game 1 login Kestrel", 5000));
    EXPECT_NE(sim.out.find("game 1 recv <hidden>"), std::string::npos);
    EXPECT_EQ(sim.out.find("hunter2"), std::string::npos) << sim.out;
    EXPECT_NE(sim.out.find("game 1 recv _Quillet DFLT0123456789abcdef0123456789ab 1.096-mst-alpha1"),
              std::string::npos);
}

TEST(SimE2E, AConfiguredPasswordIsCheckedAndThreeWrongOnesEndTheSession)
{
    setenv("QUILLET_SIM_TEST_PASSWORD", "open sesame", 1);
    sim_process sim;
    ASSERT_TRUE(sim.start({"--password-env", "QUILLET_SIM_TEST_PASSWORD", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    ASSERT_TRUE(c.wait_for("By what name are you known? "));
    ASSERT_TRUE(c.send_line("kestrel"));
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(c.wait_for("Password: " + iac_dont_echo, 10000, 0));
        size_t mark = c.in.size();
        ASSERT_TRUE(c.send_line("open sesamE"));
        ASSERT_TRUE(c.wait_for("Wrong password.", 10000, mark));
    }
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_EQ(c.in.find(";slogin;"), std::string::npos);

    tls_client ok;
    ASSERT_TRUE(ok.connect_to(sim.game_port, sim.ca_file));
    login(ok, "open sesame");
    EXPECT_NE(ok.in.find(rec("login", "Kestrel")), std::string::npos);
    EXPECT_EQ(sim.out.find("open sesam"), std::string::npos);
}

TEST(SimE2E, WalkingSendsMapDirsAndAreaNameAndAWallSendsWalkfail)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c);
    // At the start: the map without a move, exits east, south and west (4 | 16 | 64 = 84 = "CU").
    std::string map0, dirs0;
    ASSERT_TRUE(record_data(c.in, "map", map0));
    EXPECT_EQ(map0[0], '@');
    ASSERT_TRUE(record_data(c.in, "dirs", dirs0));
    EXPECT_EQ(dirs0, "on CU");

    struct step {
        const char *command;
        const char *map_letter;   // nullptr: no map expected, a walkfail instead
        const char *dirs;
        const char *area;
        const char *walkfail;
    } steps[] = {
        {"south", "C", "on AV", "Thornwick Vale", nullptr},      // South Lane: north, east, south (1|4|16)
        {"west", nullptr, nullptr, nullptr, "3"},                // the pond fence
        {"south", "C", "on QB", "Thornwick Vale", nullptr},      // Sewer Grate: north, down (1|512)
        {"down", "@", "on IE", "Under Thornwick", nullptr},      // Sewers: east, up (4|256 = 260)
        {"nwest", nullptr, nullptr, nullptr, "7"},               // no diagonal lanes
        {"up", "@", "on QB", "Thornwick Vale", nullptr},
        {"north", "A", "on AV", "Thornwick Vale", nullptr},
    };
    for (const step &s : steps) {
        size_t mark = c.in.size();
        ASSERT_TRUE(c.send_line(s.command));
        ASSERT_TRUE(c.wait_for("mv>", 10000, mark)) << s.command;
        std::string data;
        if (s.map_letter) {
            ASSERT_TRUE(record_data(c.in, "map", data, mark)) << s.command;
            EXPECT_EQ(data.substr(0, 1), s.map_letter) << s.command;
            // Five sections of 12, 11, 12, 12 and 11 lines; the player's room (line 5 of
            // section 3, group 5) is known: its seed is not 0.
            std::vector<std::string> lines;
            size_t pos = 1;
            while (pos < data.size()) {
                size_t lf = data.find('\n', pos);
                ASSERT_NE(lf, std::string::npos);
                lines.push_back(data.substr(pos, lf - pos));
                pos = lf + 1;
            }
            ASSERT_EQ(lines.size(), 58u) << s.command;
            EXPECT_EQ(lines[0].size(), 11u);
            EXPECT_EQ(lines[12].size(), 12u);
            EXPECT_EQ(lines[23].size(), 12u);
            EXPECT_EQ(lines[47].size(), 44u);
            EXPECT_NE(lines[47 + 5][5 * 4 + 2], '@') << s.command;
            EXPECT_EQ(data.find(';'), std::string::npos);
            ASSERT_TRUE(record_data(c.in, "dirs", data, mark));
            EXPECT_EQ(data, s.dirs) << s.command;
            ASSERT_TRUE(record_data(c.in, "areaname", data, mark));
            EXPECT_EQ(data, s.area) << s.command;
            EXPECT_FALSE(record_data(c.in, "walkfail", data, mark));
        } else {
            ASSERT_TRUE(record_data(c.in, "walkfail", data, mark)) << s.command;
            EXPECT_EQ(data, s.walkfail) << s.command;
            EXPECT_FALSE(record_data(c.in, "map", data, mark)) << s.command;
        }
    }
}

TEST(SimE2E, FightingTheRatSendsCombatEnemyHpHpXppAndNcombat)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--round-ms", "150", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c);
    ASSERT_TRUE(c.send_line("kill rat"));
    ASSERT_TRUE(c.wait_for("They aren't here."));
    ASSERT_TRUE(c.send_line("south"));
    ASSERT_TRUE(c.send_line("south"));
    size_t mark = c.in.size();
    ASSERT_TRUE(c.send_line("kill rat"));
    ASSERT_TRUE(c.wait_for(";tncombat;", 15000, mark));
    size_t combat = c.in.find(";tcombat;", mark);
    ASSERT_NE(combat, std::string::npos);
    EXPECT_NE(c.in.find(rec("enemyhp", "100 a sewer rat"), mark), std::string::npos);
    std::string hp, flash, xpp;
    ASSERT_TRUE(record_data(c.in, "hp", hp, combat));
    int v[6];
    ASSERT_EQ(sscanf(hp.c_str(), "%d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 6);
    EXPECT_LT(v[0], v[1]);
    ASSERT_TRUE(record_data(c.in, "event", flash, combat));
    EXPECT_EQ(flash.compare(0, 11, "colorflash "), 0);
    EXPECT_NE(c.in.find(rec("sound", "combat/hit1"), combat), std::string::npos);
    EXPECT_NE(c.in.find(rec("sound", "combat/death"), combat), std::string::npos);
    ASSERT_TRUE(record_data(c.in, "xpp", xpp, combat));
    EXPECT_EQ(xpp, "370 40 0");
    // The group of two follows the player's health.
    std::string group;
    ASSERT_TRUE(record_data(c.in, "group", group, combat));
    EXPECT_NE(group.find(" Kestrel\n"), std::string::npos);
    EXPECT_NE(group.find(" Brannoc\n"), std::string::npos);
    // Dead rats do not fight back.
    mark = c.in.size();
    ASSERT_TRUE(c.send_line("kill rat"));
    ASSERT_TRUE(c.wait_for("They aren't here.", 10000, mark));
}

TEST(SimE2E, PingPopupsChannelsIconsButtonsAndQuit)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    login(c);
    struct exchange {
        const char *send;
        std::string expect;
    } table[] = {
        {"qxping", rec("event", "qxpong")},
        {"inventory", rec("divert", "Inventory")},
        {"who", rec("append", "Who")},
        {"gossip hello there", rec("chdiv", "gossip") + "\x1b[1;35m[gossip] Kestrel: hello there"},
        {"wield", rec("icons", "00000")},
        {"sleep", rec("icons", "01000") + rec("dirs", "off CU")},
        {"cast", rec("icons", "01100")},
        {"flash automap", rec("config", "automap flash")},
        {"sound ui/chime", rec("sound", "ui/chime")},
        {"time", ";sskystate;110 11 540 9:00 am;eskystate;"},
        {"bclear", ";tbclear;"},
        {"f01", "Thornwick Square"},
        {"colorflash", rec("event", "colorflash 000000 203060 8 000000 8")},
        {"say semi;colon", "You say 'semi;;colon'"},
        {"qxlstatus 11000111110121101000  1  3  3", ""},
        {"qxlwindow open Inventory", ""},
    };
    for (const exchange &x : table) {
        size_t mark = c.in.size();
        ASSERT_TRUE(c.send_line(x.send));
        if (!x.expect.empty()) {
            EXPECT_TRUE(c.wait_for(x.expect, 10000, mark)) << x.send;
        }
    }
    // The closing records of the diversions.
    EXPECT_NE(c.in.find(";tundivert;"), std::string::npos);
    EXPECT_NE(c.in.find(";tunappend;"), std::string::npos);
    EXPECT_NE(c.in.find(";tchudiv;"), std::string::npos);
    // Lines the client sends on its own get no answer text (no prompt, no "Huh?").
    EXPECT_EQ(c.in.find("Huh?"), std::string::npos);
    ASSERT_TRUE(sim.wait_for("game 1 recv qxlwindow open Inventory", 5000));
    EXPECT_NE(sim.out.find("game 1 recv qxlstatus 11000111110121101000  1  3  3\n"), std::string::npos);

    size_t mark = c.in.size();
    ASSERT_TRUE(c.send_line("quit"));
    EXPECT_TRUE(c.wait_for(rec("event", "logoff"), 10000, mark));
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_FALSE(c.reset);
    EXPECT_TRUE(sim.wait_for("game 1 closed (quit)", 5000));
}

// ---- scripted mode ------------------------------------------------------------------------------

TEST(SimE2E, ScriptedModePlaysItsStepsAndReportsWhatItReceived)
{
    std::string script = write_script("ok.script",
                                      "# a login as a test would script it\n"
                                      "expect-prefix _Quillet \n"
                                      "sendline Name?\n"
                                      "expect kestrel\n"
                                      "send Password: \\xff\\xfe\\x01\n"
                                      "expect secret\n"
                                      "send \\xff\\xfd\\x01\n"
                                      "record login Kestrel\n"
                                      "tag combat\n"
                                      "wait 100\n"
                                      "send a\\;b\\e[1;31mred\\e[0m\\r\\n\n"
                                      "close\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    ASSERT_TRUE(c.send_line("_Quillet DFLTx 1.096-mst-alpha1"));
    ASSERT_TRUE(c.wait_for("Name?\r\n"));
    ASSERT_TRUE(c.send_line("some stray line"));
    ASSERT_TRUE(c.send_line("kestrel"));
    ASSERT_TRUE(c.wait_for("Password: " + iac_dont_echo));
    ASSERT_TRUE(c.send_line("secret"));
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_FALSE(c.reset);
    EXPECT_NE(c.in.find(iac_do_echo + rec("login", "Kestrel") + ";tcombat;a;b\x1b[1;31mred\x1b[0m\r\n"),
              std::string::npos)
        << c.in;
    EXPECT_EQ(sim.wait_exit(10000), 0) << sim.out;
    EXPECT_NE(sim.out.find("game 1 recv some stray line\n"), std::string::npos);
    EXPECT_NE(sim.out.find("game 1 recv kestrel\n"), std::string::npos);
    EXPECT_NE(sim.out.find("game 1 script ok"), std::string::npos);
}

TEST(SimE2E, ScriptedModeFailsAnExpectThatNeverComesAndCanResetTheConnection)
{
    std::string failing = write_script("fail.script", "timeout 300\nexpect never\nsendline not reached\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", failing, "--once", "--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    ASSERT_TRUE(c.send_line("something else"));
    EXPECT_TRUE(c.wait_end(10000));
    EXPECT_EQ(c.in.find("not reached"), std::string::npos);
    EXPECT_EQ(sim.wait_exit(10000), 1);
    EXPECT_NE(sim.out.find("game 1 script failed at step 2 (line 2): timed out waiting for 'never'"),
              std::string::npos)
        << sim.out;

    std::string resetting = write_script("reset.script", "sendline bye\nreset\n");
    sim_process sim2;
    ASSERT_TRUE(sim2.start({"--mode", "script", "--script", resetting, "--once", "--exit-after", "60"}));
    tls_client c2;
    ASSERT_TRUE(c2.connect_to(sim2.game_port, sim2.ca_file));
    EXPECT_TRUE(c2.wait_end(10000));
    EXPECT_TRUE(c2.reset);
    EXPECT_EQ(sim2.wait_exit(10000), 0);

    // A script with a bad step is refused before anything listens.
    std::string broken = write_script("broken.script", "sendline ok\nexplode now\n");
    sim_process sim3;
    ASSERT_TRUE(sim3.start({"--mode", "script", "--script", broken}, false));
    EXPECT_EQ(sim3.wait_exit(10000), 2);
    EXPECT_NE(sim3.out.find("line 2: unknown step 'explode'"), std::string::npos) << sim3.out;
}

// ---- flood mode ---------------------------------------------------------------------------------

namespace {

// Takes one whole flood, answers its end with a status line, and returns the bytes.
std::string take_flood(sim_process &sim, bool answer)
{
    tls_client c;
    EXPECT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    c.send_line("_Quillet DFLTx 1.096-mst-alpha1");
    EXPECT_TRUE(c.wait_for(rec("login", "Flood") + "flood end marker\r\n", 60000));
    if (answer)
        c.send_line("qxlstatus 11000111110121101000  1  3  3");
    c.wait_end(20000);
    return c.in;
}

}  // namespace

TEST(SimE2E, FloodModeSendsADeterministicColouredTranscriptAndCountsIt)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "flood", "--flood-mb", "1", "--seed", "7", "--exit-after", "120"})) << sim.out;
    std::string a = take_flood(sim, true);
    ASSERT_TRUE(sim.wait_for("flood bytes=", 20000)) << sim.out;
    std::string b = take_flood(sim, true);
    long long deadline = now_ms() + 20000;
    while (sim.out.rfind("flood bytes=") == sim.out.find("flood bytes=") && now_ms() < deadline)
        sim.pump(200);
    ASSERT_NE(sim.out.rfind("flood bytes="), sim.out.find("flood bytes=")) << sim.out;

    EXPECT_EQ(a, b);  // the same seed gives the same transcript
    EXPECT_GE(a.size(), 1000000u);
    EXPECT_LT(a.size(), 1001000u);
    size_t at = sim.out.find("flood bytes=");
    std::string result = sim.out.substr(at, sim.out.find('\n', at) - at);
    EXPECT_EQ(sim_process::field(result, "bytes="), std::to_string(a.size())) << result;
    size_t lines = 0, bold = 0, words = 0;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == '\n')
            lines++;
        if (a.compare(i, 4, "\x1b[1;") == 0)
            bold++;
        if (a[i] == ' ')
            words++;
    }
    EXPECT_EQ(sim_process::field(result, "lines="), std::to_string(lines)) << result;
    EXPECT_EQ(sim_process::field(result, "marker="), "yes");
    EXPECT_GT(atof(sim_process::field(result, "mb_per_s=").c_str()), 0.0);
    EXPECT_GT(atof(sim_process::field(result, "lines_per_s=").c_str()), 0.0);
    // About 90 bytes a line, a quarter of the words bold, records mixed in.
    double per_line = (double)a.size() / (double)lines;
    EXPECT_GT(per_line, 80.0);
    EXPECT_LT(per_line, 130.0);
    double bold_share = (double)bold / (double)(words + lines);
    EXPECT_GT(bold_share, 0.18);
    EXPECT_LT(bold_share, 0.32);
    EXPECT_NE(a.find(";shp;"), std::string::npos);
    EXPECT_NE(a.find(";sskystate;"), std::string::npos);

    sim_process other;
    ASSERT_TRUE(other.start({"--mode", "flood", "--flood-mb", "1", "--seed", "8", "--exit-after", "120"}));
    EXPECT_NE(take_flood(other, true), a);
}

TEST(SimE2E, FloodWithoutTheStatusLineEndsWithinItsBound)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "flood", "--flood-mb", "1", "--flood-wait", "1", "--exit-after", "60"}));
    take_flood(sim, false);
    ASSERT_TRUE(sim.wait_for("flood bytes=", 10000)) << sim.out;
    EXPECT_NE(sim.out.find("marker=no"), std::string::npos);
}

// ---- the web host -------------------------------------------------------------------------------

TEST(SimE2E, WebHostServesTheGzipManifestAndEveryOggFileItLists)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    http_reply m;
    ASSERT_TRUE(http_get(sim.web_port, "/soundpack/file_manifest_audio.txt.gz", m));
    ASSERT_EQ(m.status, 200);
    EXPECT_EQ(m.headers["Content-Length"], std::to_string(m.body.size()));
    EXPECT_EQ(m.headers["Connection"], "close");
    ASSERT_GE(m.body.size(), 2u);
    EXPECT_EQ((unsigned char)m.body[0], 0x1f);  // gzip
    EXPECT_EQ((unsigned char)m.body[1], 0x8b);
    std::string text = gunzip(m.body);
    ASSERT_FALSE(text.empty());
    size_t pos = 0;
    int files = 0;
    bool saw_hit = false;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        ASSERT_NE(lf, std::string::npos);
        std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        char hash[80], name[256];
        long size = 0;
        ASSERT_EQ(sscanf(line.c_str(), "%79s %ld %255s", hash, &size, name), 3) << line;
        EXPECT_EQ(strlen(hash), 64u);
        EXPECT_EQ(std::string(hash).find_first_not_of("0123456789abcdef"), std::string::npos);
        http_reply f;
        ASSERT_TRUE(http_get(sim.web_port, std::string("/soundpack/") + name, f)) << name;
        ASSERT_EQ(f.status, 200) << name;
        EXPECT_EQ((long)f.body.size(), size) << name;
        EXPECT_EQ(sha256_hex(f.body), hash) << name;
        // An Ogg Vorbis stream, mono at 44100 Hz: the identification packet in the first page.
        ASSERT_GT(f.body.size(), 60u);
        EXPECT_EQ(f.body.compare(0, 4, "OggS"), 0);
        size_t segs = (unsigned char)f.body[26];
        size_t packet = 27 + segs;
        EXPECT_EQ(f.body.compare(packet, 7, "\x01vorbis"), 0) << name;
        EXPECT_EQ((unsigned char)f.body[packet + 11], 1) << name;
        unsigned rate = (unsigned char)f.body[packet + 12] | (unsigned char)f.body[packet + 13] << 8 |
                        (unsigned char)f.body[packet + 14] << 16 | (unsigned)(unsigned char)f.body[packet + 15] << 24;
        EXPECT_EQ(rate, 44100u) << name;
        saw_hit = saw_hit || std::string(name) == "combat/hit1.ogg";
        files++;
    }
    EXPECT_GE(files, 5);
    EXPECT_TRUE(saw_hit);  // the world's "sound" records name files of the pack
    ASSERT_TRUE(sim.wait_for("http GET /soundpack/combat/hit1.ogg 200", 5000));
}

TEST(SimE2E, WebHostAnswersUnknownAndEscapingPathsWithNotFound)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    const char *paths[] = {"/soundpack/missing.ogg", "/soundpack/../etc/passwd", "/soundpack/%2e%2e/etc/passwd",
                           "/etc/passwd", "/soundpack/", "/soundpack/combat"};
    for (const char *p : paths) {
        http_reply r;
        ASSERT_TRUE(http_get(sim.web_port, p, r)) << p;
        EXPECT_EQ(r.status, 404) << p;
    }
    http_reply bad;
    ASSERT_TRUE(http_get(sim.web_port, "/soundpack/%zz", bad));
    EXPECT_EQ(bad.status, 400);
}
