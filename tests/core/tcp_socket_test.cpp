// tcp_socket_test.cpp - the TCP socket against loopback stand-ins: plain and TLS, verified, pinned and
// refused servers, and every way a connect can fail.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>

#include <openssl/x509_vfy.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debug_log.h"
#include "known_servers.h"
#include "tcp_socket.h"
#include "test_env.h"
#include "byte_server.h"
#include "test_servers.h"
#include "tls_context.h"
#include "tls_server.h"

namespace {

long long mono_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

struct sockaddr_in loopback()
{
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A scripted plain server on loopback; the test fails (it never hangs) when it cannot listen.
#define START_SERVER(server, ...) \
    qtest::byte_server server;    \
    ASSERT_EQ(server.start({__VA_ARGS__}), 1)

// Holds every connection open until the client leaves (or 5 s).
const qtest::byte_script hold = {qtest::read_until_close(5000)};

// The test authority of this process, written where QUILLET_CA_FILE points before the context is built.
qtest::test_authority &authority()
{
    static qtest::test_authority *ca = [] {
        auto *a = new qtest::test_authority();
        std::string file = qtest::path("test-ca.pem");
        EXPECT_TRUE(a->write_pem(file));
        setenv("QUILLET_CA_FILE", file.c_str(), 1);
        EXPECT_EQ(xirr_ssl_startup(), 1);
        return a;
    }();
    return *ca;
}

// Reads until n bytes arrived or about two seconds passed.
std::string read_some(xirr_tcp_socket &s, size_t n)
{
    std::string got;
    char buf[256];
    for (int i = 0; i < 40 && got.size() < n; i++) {
        int r = s.read_with_timeout(buf, sizeof buf, 50);
        if (r < 0) break;
        got.append(buf, (size_t)(r > 0 ? r : 0));
    }
    return got;
}

// Waits (bounded) for the next read to report the end of the connection; returns its result.
int read_until_end(xirr_tcp_socket &s)
{
    char buf[64];
    int r = 0;
    for (int i = 0; i < 40; i++) {
        r = s.read_with_timeout(buf, sizeof buf, 50);
        if (r < 0) break;
    }
    return r;
}

// The server notes a handshake just after the client has finished its own: wait (bounded) for it.
void wait_for_handshakes(qtest::tls_server &server, int n)
{
    for (int i = 0; i < 200 && server.handshakes() < n; i++) usleep(10000);
    EXPECT_EQ(server.handshakes(), n);
}

class TlsSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        authority();
        // A folder of its own per test, so a test never sees another one's pins.
        std::string dir = qtest::path(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        ASSERT_TRUE(store.set_directory(dir.c_str()));
    }
    // A TLS connect to the server with peer name, through connect_with_timeout.
    int connect_tls(xirr_tcp_socket &s, int port, const char *name, bool use_store = true)
    {
        s.enable_ssl();
        s.set_peer_name(name);
        s.set_known_servers(use_store ? &store : nullptr);
        struct sockaddr_in a = loopback();
        return s.connect_with_timeout(&a, port, 3000);
    }
    // A TLS connect by polling, as the game connection makes it. A certificate that waits for the
    // player gets answer (1 yes, 0 no) and *asked says whether one waited. 1 connected, -1 failed (the
    // socket is then closed).
    int connect_polling(xirr_tcp_socket &s, int port, const char *name, int answer, bool *asked)
    {
        s.enable_ssl();
        s.set_peer_name(name);
        s.set_known_servers(&store);
        struct sockaddr_in a = loopback();
        *asked = false;
        int r = s.start_nonblocking_connect(&a, port);
        long long start = mono_ms();
        while (r == 0 && mono_ms() - start < 5000) {
            if (s.awaiting_trust()) {
                *asked = true;
                EXPECT_EQ(s.poll_connect(), 0);  // waiting for the answer is "not yet", however long
                r = s.answer_trust(answer);
                break;
            }
            usleep(2000);
            r = s.poll_connect();
        }
        if (r != 1) s.close();
        return r;
    }
    xirr_known_servers store;
};

}  // namespace

// ---- [plain TCP] --------------------------------------------------------------------------------

TEST(TcpSocket, FreshSocketAndUnconnectedCalls)
{
    xirr_tcp_socket s;
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
    EXPECT_EQ(s.ssl, nullptr);
    EXPECT_EQ(s.ssl_enabled, 0);
    EXPECT_EQ(s.socket.descriptor, -1);
    EXPECT_EQ(s.handshake_timeout_ms, 10000);
    char buf[8];
    EXPECT_EQ(s.nonblocking_read(buf, sizeof buf), -1);
    EXPECT_EQ(s.read_error, -44);
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
    EXPECT_EQ(s.read_with_timeout(buf, sizeof buf, 10), -1);
    EXPECT_EQ(s.nonblocking_write("x", 1), -1);
    EXPECT_EQ(s.last_error, -44);
    s.last_error = 0;
    EXPECT_EQ(s.write_with_timeout("x", 1, 10), -1);
    EXPECT_EQ(s.last_error, -44);
    EXPECT_EQ(s.poll_connect(), -1);
    EXPECT_EQ(s.get_state(), XIRR_TCP_UNCONNECTED);
}

TEST(TcpSocket, PlainRoundTripAndNullBuffers)
{
    START_SERVER(server, {qtest::expect_bytes("ping\n"), qtest::send_bytes("ping\n"), qtest::read_until_close()});
    xirr_tcp_socket s;
    struct sockaddr_in a = loopback();
    ASSERT_EQ(s.connect_with_timeout(&a, server.port(), 2000), 1);
    EXPECT_EQ(s.state, XIRR_TCP_CONNECTED);
    EXPECT_EQ(s.get_state(), XIRR_TCP_CONNECTED);
    // A second connect while connected: -43; a poll: -43 as well.
    EXPECT_EQ(s.start_nonblocking_connect(&a, server.port()), -1);
    EXPECT_EQ(s.last_error, -43);
    EXPECT_EQ(s.poll_connect(), -1);
    EXPECT_EQ(s.last_error, -43);
    EXPECT_EQ(s.connect_with_timeout(&a, server.port(), 100), -1);
    EXPECT_EQ(s.last_error, -43);
    EXPECT_EQ(s.state, XIRR_TCP_CONNECTED);  // the connection in use is left alone
    // Null buffer and size 0 change nothing.
    s.read_error = 12345;
    EXPECT_EQ(s.nonblocking_read(nullptr, 10), 0);
    EXPECT_EQ(s.read_with_timeout(nullptr, 10, 10), 0);
    char b[4];
    EXPECT_EQ(s.nonblocking_read(b, 0), 0);
    EXPECT_EQ(s.nonblocking_write(nullptr, 3), 0);
    EXPECT_EQ(s.write_with_timeout("abc", 0, 10), 0);
    EXPECT_EQ(s.read_error, 12345);
    EXPECT_EQ(s.state, XIRR_TCP_CONNECTED);

    EXPECT_EQ(s.write_with_timeout("ping\n", 5, 1000), 5);
    EXPECT_EQ(read_some(s, 5), "ping\n");
    EXPECT_EQ(s.nonblocking_read(b, sizeof b), 0);  // nothing more: not yet, not an error
    s.close();
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
    EXPECT_EQ(s.socket.descriptor, -1);
}

// The next recv() on this thread fails once with this errno (0: none), so a test can give a read the
// failure it wants; every other call goes to the C library's recv.
static thread_local int recv_fails_with = 0;
extern "C" ssize_t recv(int fd, void *buffer, size_t length, int flags)
{
    if (recv_fails_with) {
        errno = recv_fails_with;
        recv_fails_with = 0;
        return -1;
    }
    using recv_fn = ssize_t (*)(int, void *, size_t, int);
    static recv_fn real = (recv_fn)dlsym(RTLD_NEXT, "recv");
    return real(fd, buffer, length, flags);
}

// A read that would block or is interrupted is "nothing yet": 0, and the connection stays up and usable.
// A read that fails otherwise is a lost connection.
TEST(TcpSocket, WouldBlockAndInterruptedReadsReturnZeroAndStayConnected)
{
    struct row {
        const char *name;
        int error;  // errno of the failing recv; 0: a real read with nothing waiting
        int result;
        int32_t read_error;
        int32_t state;
    };
    const row rows[] = {
        {"nothing waiting", 0, 0, XIRR_NET_WOULD_BLOCK, XIRR_TCP_CONNECTED},
        {"would block", EAGAIN, 0, XIRR_NET_WOULD_BLOCK, XIRR_TCP_CONNECTED},
        {"interrupted", EINTR, 0, XIRR_NET_INTERRUPTED, XIRR_TCP_CONNECTED},
        {"reset", ECONNRESET, -1, XIRR_NET_ABORTED, XIRR_TCP_UNCONNECTED},
    };
    for (const row &r : rows) {
        START_SERVER(server, {qtest::expect_bytes("go\n"), qtest::send_bytes("late\n"), qtest::read_until_close()});
        xirr_tcp_socket s;
        struct sockaddr_in a = loopback();
        ASSERT_EQ(s.connect_with_timeout(&a, server.port(), 2000), 1);
        char b[16];
        recv_fails_with = r.error;
        EXPECT_EQ(s.nonblocking_read(b, sizeof b), r.result) << r.name;
        recv_fails_with = 0;
        EXPECT_EQ(s.read_error, r.read_error) << r.name;
        EXPECT_EQ(s.get_state(), r.state) << r.name;
        if (r.state == XIRR_TCP_CONNECTED) {
            // Still usable: the next line goes out and the answer comes in.
            EXPECT_EQ(s.write_with_timeout("go\n", 3, 1000), 3) << r.name;
            EXPECT_EQ(read_some(s, 5), "late\n") << r.name;
        }
        s.close();
    }
}

TEST(TcpSocket, ServerCloseGivesReadErrorZero)
{
    START_SERVER(server, {qtest::send_bytes("bye\n"), qtest::close_connection()});
    xirr_tcp_socket s;
    struct sockaddr_in a = loopback();
    ASSERT_EQ(s.connect_with_timeout(&a, server.port(), 2000), 1);
    EXPECT_EQ(read_some(s, 4), "bye\n");
    s.read_error = 99;
    EXPECT_EQ(read_until_end(s), -1);
    EXPECT_EQ(s.read_error, 0);
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
    EXPECT_EQ(s.socket.descriptor, -1);
}

TEST(TcpSocket, NonblockingConnectByPolling)
{
    START_SERVER(server, hold);
    xirr_tcp_socket s;
    struct sockaddr_in a = loopback();
    int r = s.start_nonblocking_connect(&a, server.port());
    ASSERT_GE(r, 0);
    if (r == 0) {
        EXPECT_EQ(s.state, XIRR_TCP_CONNECTING);
        // A second start while connecting: -31.
        EXPECT_EQ(s.start_nonblocking_connect(&a, server.port()), -1);
        EXPECT_EQ(s.last_error, -31);
        for (int i = 0; i < 200 && r == 0; i++) {
            r = s.poll_connect();
            if (r == 0) usleep(5000);
        }
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(s.state, XIRR_TCP_CONNECTED);
    s.close();
}

TEST(TcpSocket, ClosedPortIsRefused)
{
    qtest::closed_port closed;
    ASSERT_NE(closed.port(), 0);
    struct sockaddr_in a = loopback();
    {
        xirr_tcp_socket s;
        EXPECT_EQ(s.connect_with_timeout(&a, closed.port(), 2000), -1);
        EXPECT_EQ(s.last_error, -40);
        EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
        EXPECT_EQ(s.socket.descriptor, -1);
    }
    {
        // The polling path reads the pending error too: a refused connect is never "connected".
        xirr_tcp_socket s;
        int r = s.start_nonblocking_connect(&a, closed.port());
        for (int i = 0; i < 200 && r == 0; i++) {
            r = s.poll_connect();
            if (r == 0) usleep(5000);
        }
        EXPECT_LT(r, 0);
        EXPECT_EQ(s.last_error, -40);
        EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
        EXPECT_EQ(s.socket.descriptor, -1);
    }
}

TEST(TcpSocket, BlackHoleTimesOut)
{
    qtest::byte_server hole;
    ASSERT_EQ(hole.start_black_hole(), 1) << "could not make a black-hole listener";
    xirr_tcp_socket s;
    struct sockaddr_in a = loopback();
    long long start = mono_ms();
    EXPECT_EQ(s.connect_with_timeout(&a, hole.port(), 300), -1);
    long long took = mono_ms() - start;
    EXPECT_EQ(s.last_error, -41);
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
    EXPECT_EQ(s.socket.descriptor, -1);
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 3000);
}

TEST(TcpSocket, EnableAndDisableOnlyWhileUnconnected)
{
    qtest::clear_log();
    xirr_tcp_socket s;
    EXPECT_EQ(s.enable_ssl(), 1);
    EXPECT_FALSE(qtest::log_has("already SSL enabled"));
    EXPECT_EQ(s.enable_ssl(), 1);
    EXPECT_TRUE(qtest::log_has(
        "Error in xirr_server_socket_writeable::make_ssl_capable(), socket already SSL enabled."));
    EXPECT_EQ(s.disable_ssl(), 1);
    EXPECT_EQ(s.ssl_enabled, 0);

    START_SERVER(server, hold);
    struct sockaddr_in a = loopback();
    ASSERT_EQ(s.connect_with_timeout(&a, server.port(), 2000), 1);
    EXPECT_EQ(s.enable_ssl(), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_tcp_socket::enable_ssl(), socket not in unconnected state."));
    EXPECT_EQ(s.disable_ssl(), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_tcp_socket::disable_ssl(), socket not in unconnected state."));
    s.close();
}

TEST(TcpSocket, DestructorClosesAnOpenSocket)
{
    START_SERVER(server, hold);
    int32_t before = xirr_open_socket_count;
    {
        xirr_tcp_socket s;
        struct sockaddr_in a = loopback();
        ASSERT_EQ(s.connect_with_timeout(&a, server.port(), 2000), 1);
        EXPECT_EQ(xirr_open_socket_count, before + 1);
    }
    EXPECT_EQ(xirr_open_socket_count, before);
    EXPECT_TRUE(qtest::log_has("Error in ~xirr_tcp_socket(), socket not closed."));
}

// ---- [TLS] --------------------------------------------------------------------------------------

TEST_F(TlsSocket, EchoVerifiedByTheTestAuthority)
{
    qtest::tls_identity id = authority().issue({"localhost"}, {"127.0.0.1"});
    qtest::tls_server server;
    ASSERT_TRUE(server.start(id, qtest::tls_behaviour::echo));
    xirr_tcp_socket s;
    ASSERT_EQ(connect_tls(s, server.port(), "localhost"), 1) << s.trust.reason;
    EXPECT_EQ(s.state, XIRR_TCP_CONNECTED);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_VERIFIED);
    wait_for_handshakes(server, 1);
    EXPECT_EQ(server.last_server_name(), "localhost");  // SNI carries the host name
    std::string sent = "look north\n";
    EXPECT_EQ(s.write_with_timeout(sent.data(), (int)sent.size(), 1000), (int)sent.size());
    EXPECT_EQ(read_some(s, sent.size()), sent);
    // A verified server is remembered as verified (with the certificate seen), never pinned.
    std::string line = "localhost " + std::to_string(server.port()) + " " + s.trust.fingerprint_hex + " verified\n";
    EXPECT_NE(qtest::read_file(store.file_path()).find(line), std::string::npos) << qtest::read_file(store.file_path());
    s.close();

    // Connecting by address: the certificate's IP entry is checked, and no SNI is sent.
    xirr_tcp_socket t;
    ASSERT_EQ(connect_tls(t, server.port(), nullptr), 1) << t.trust.reason;
    EXPECT_EQ(t.trust.outcome, XIRR_TLS_TRUST_VERIFIED);
    wait_for_handshakes(server, 2);
    EXPECT_EQ(server.last_server_name(), "");
    t.close();
}

TEST_F(TlsSocket, CertificateForAnotherHostFails)
{
    qtest::tls_identity id = authority().issue({"elsewhere.test"}, {});
    qtest::tls_server server;
    ASSERT_TRUE(server.start(id, qtest::tls_behaviour::echo));
    xirr_tcp_socket s;
    EXPECT_EQ(connect_tls(s, server.port(), "localhost"), -1);
    EXPECT_EQ(s.last_error, -21);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_REFUSED);
    EXPECT_NE(std::string(s.trust.reason).find("issued for another host name"), std::string::npos) << s.trust.reason;
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);  // the waiting connect closes on failure
    EXPECT_EQ(s.socket.descriptor, -1);
    char buf[8];
    EXPECT_EQ(s.nonblocking_read(buf, sizeof buf), -1);  // nothing can be read from a refused server
    EXPECT_EQ(s.nonblocking_write("x", 1), -1);
    EXPECT_EQ(s.poll_connect(), -1);                     // and polling does not let it in later
    EXPECT_NE(s.state, XIRR_TCP_CONNECTED);
    s.close();
    EXPECT_EQ(qtest::read_file(store.file_path()), "");  // a verified certificate is never pinned
}

TEST_F(TlsSocket, UnverifiableCertificateIsPinnedOnlyWhenThePlayerSaysYes)
{
    qtest::tls_identity first = qtest::make_self_signed("localhost", {"localhost"});
    qtest::tls_server server;
    ASSERT_TRUE(server.start(first, qtest::tls_behaviour::echo));
    int port = server.port();
    bool asked = false;

    // No: refused, and nothing is remembered. A waiting connect has no one to ask: also no.
    xirr_tcp_socket s;
    EXPECT_EQ(connect_polling(s, port, "localhost", 0, &asked), -1);
    EXPECT_TRUE(asked);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_REFUSED);
    EXPECT_EQ(s.trust.refusal, XIRR_TLS_REFUSAL_DECLINED);
    EXPECT_EQ(s.handshake_failure, XIRR_TCP_HANDSHAKE_REFUSED);
    EXPECT_NE(std::string(s.trust.reason).find("was not trusted"), std::string::npos) << s.trust.reason;
    EXPECT_EQ(qtest::read_file(store.file_path()), "");
    EXPECT_EQ(connect_tls(s, port, "localhost"), -1);
    EXPECT_EQ(s.trust.refusal, XIRR_TLS_REFUSAL_DECLINED);
    EXPECT_EQ(qtest::read_file(store.file_path()), "");

    // Yes: pinned.
    ASSERT_EQ(connect_polling(s, port, "localhost", 1, &asked), 1) << s.trust.reason;
    EXPECT_TRUE(asked);
    EXPECT_EQ(s.state, XIRR_TCP_CONNECTED);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_FIRST_USE);
    std::string reason = s.trust.reason;
    EXPECT_NE(reason.find("trusted from now on"), std::string::npos) << reason;
    EXPECT_NE(reason.find(s.trust.fingerprint), std::string::npos);
    std::string file = qtest::read_file(store.file_path());
    EXPECT_NE(file.find("localhost " + std::to_string(port) + " " + s.trust.fingerprint_hex + "\n"), std::string::npos)
        << file;
    std::string fingerprint = s.trust.fingerprint;
    s.close();

    // The same certificate again is accepted without a question, and the file is unchanged.
    ASSERT_EQ(connect_polling(s, port, "localhost", 0, &asked), 1) << s.trust.reason;
    EXPECT_FALSE(asked);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_KNOWN);
    EXPECT_STREQ(s.trust.reason, "");
    EXPECT_EQ(qtest::read_file(store.file_path()), file);
    s.close();
    server.stop();

    // A different certificate on the same host and port is refused, without a question, with a reason
    // that says how to reset.
    qtest::tls_identity second = qtest::make_self_signed("localhost", {"localhost"});
    qtest::tls_server impostor;
    ASSERT_TRUE(impostor.start(second, qtest::tls_behaviour::echo, port));
    EXPECT_EQ(connect_polling(s, port, "localhost", 1, &asked), -1);
    EXPECT_FALSE(asked);
    EXPECT_EQ(s.last_error, -21);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_REFUSED);
    EXPECT_EQ(s.trust.refusal, XIRR_TLS_REFUSAL_CHANGED);
    EXPECT_NE(s.state, XIRR_TCP_CONNECTED);
    EXPECT_NE(fingerprint, s.trust.fingerprint);
    reason = s.trust.reason;
    EXPECT_NE(reason.find("has changed since it was first trusted"), std::string::npos) << reason;
    EXPECT_NE(reason.find(store.file_path()), std::string::npos) << reason;
    EXPECT_NE(reason.find("delete the line for localhost " + std::to_string(port)), std::string::npos) << reason;
    EXPECT_TRUE(qtest::log_has("has changed since it was first trusted"));
    EXPECT_EQ(qtest::read_file(store.file_path()), file);  // the pin stays as it was
    s.close();

    // Deleting the line (the reset the message describes) asks about the new certificate again.
    ASSERT_EQ(store.forget("localhost", port), 1);
    ASSERT_EQ(connect_polling(s, port, "localhost", 1, &asked), 1) << s.trust.reason;
    EXPECT_TRUE(asked);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_FIRST_USE);
    s.close();
}

// The question says why the certificate did not verify, from the verification result.
TEST_F(TlsSocket, FirstUseQuestionSaysWhyTheCertificateDidNotVerify)
{
    struct row {
        const char *name;
        qtest::tls_identity identity;
        const char *why;
        int32_t verify_error;
    };
    row rows[] = {
        {"self-signed", qtest::make_self_signed("localhost", {"localhost"}), "self-signed", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
        {"expired", authority().issue_expired({"localhost"}, {}), "expired", X509_V_ERR_CERT_HAS_EXPIRED},
        {"another host's name", authority().issue({"elsewhere.test"}, {}), "another host name", X509_V_ERR_HOSTNAME_MISMATCH},
        {"unknown authority", qtest::test_authority("Stranger").issue({"localhost"}, {}), "authority",
         X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY},
    };
    for (row &r : rows) {
        qtest::tls_server server;
        ASSERT_TRUE(server.start(r.identity, qtest::tls_behaviour::echo)) << r.name;
        xirr_tcp_socket s;
        bool asked = false;
        EXPECT_EQ(connect_polling(s, server.port(), "localhost", 0, &asked), -1) << r.name;
        EXPECT_TRUE(asked) << r.name;
        EXPECT_EQ(s.trust.verify_error, r.verify_error) << r.name;
        EXPECT_NE(std::string(s.trust.why).find(r.why), std::string::npos) << r.name << ": " << s.trust.why;
        EXPECT_EQ(xirr_known_servers::valid_fingerprint(s.trust.fingerprint_hex), 1) << r.name;
        EXPECT_EQ(strlen(s.trust.fingerprint), 95u) << r.name;
    }
    EXPECT_EQ(qtest::read_file(store.file_path()), "");  // every answer was no: nothing remembered
}

// Once a certificate of a host and port verified, no certificate that does not verify is accepted
// there again: not self-signed, not expired, not one for another name, not even one the player pinned
// earlier; and nobody is asked. A verified one still is, also a new one.
TEST_F(TlsSocket, AServerThatVerifiedIsNeverDowngraded)
{
    qtest::tls_identity pinned = qtest::make_self_signed("localhost", {"localhost"});
    qtest::tls_server server;
    ASSERT_TRUE(server.start(pinned, qtest::tls_behaviour::echo));
    int port = server.port();
    xirr_tcp_socket s;
    bool asked = false;
    ASSERT_EQ(connect_polling(s, port, "localhost", 1, &asked), 1) << s.trust.reason;  // pinned by the player
    s.close();
    server.stop();

    ASSERT_TRUE(server.start(authority().issue({"localhost"}, {}), qtest::tls_behaviour::echo, port));
    ASSERT_EQ(connect_polling(s, port, "localhost", 1, &asked), 1) << s.trust.reason;
    EXPECT_FALSE(asked);
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_VERIFIED);
    std::string verified_line = "localhost " + std::to_string(port) + " " + s.trust.fingerprint_hex + " verified";
    std::string file = qtest::read_file(store.file_path());
    EXPECT_NE(file.find(verified_line + "\n"), std::string::npos) << file;
    EXPECT_EQ(file.find(" verified\n"), file.rfind(" verified\n")) << "one line for the server: " << file;
    s.close();
    server.stop();

    struct row {
        const char *name;
        qtest::tls_identity identity;
    };
    row rows[] = {
        {"self-signed", qtest::make_self_signed("localhost", {"localhost"})},
        {"expired", authority().issue_expired({"localhost"}, {})},
        {"another host's name", authority().issue({"elsewhere.test"}, {})},
        {"the certificate pinned before", std::move(pinned)},
    };
    for (row &r : rows) {
        ASSERT_TRUE(server.start(r.identity, qtest::tls_behaviour::echo, port)) << r.name;
        qtest::clear_log();
        EXPECT_EQ(connect_polling(s, port, "localhost", 1, &asked), -1) << r.name;
        EXPECT_FALSE(asked) << r.name;
        EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_REFUSED) << r.name;
        EXPECT_EQ(s.trust.refusal, XIRR_TLS_REFUSAL_DOWNGRADE) << r.name;
        EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED) << r.name;
        std::string reason = s.trust.reason;
        EXPECT_NE(reason.find(std::string(store.file_path())), std::string::npos) << r.name << ": " << reason;
        EXPECT_NE(reason.find("delete the line for localhost " + std::to_string(port) + " (\"" + verified_line + "\")"),
                  std::string::npos) << r.name << ": " << reason;
        EXPECT_TRUE(qtest::log_has("verified before")) << r.name;
        EXPECT_EQ(qtest::read_file(store.file_path()), file) << r.name;
        server.stop();
    }

    // A new certificate that verifies is accepted, and the line notes it.
    ASSERT_TRUE(server.start(authority().issue({"localhost"}, {}), qtest::tls_behaviour::echo, port));
    ASSERT_EQ(connect_polling(s, port, "localhost", 0, &asked), 1) << s.trust.reason;
    EXPECT_EQ(s.trust.outcome, XIRR_TLS_TRUST_VERIFIED);
    std::string renewed = qtest::read_file(store.file_path());
    EXPECT_NE(renewed.find(std::string(s.trust.fingerprint_hex) + " verified\n"), std::string::npos) << renewed;
    EXPECT_EQ(renewed.find(verified_line), std::string::npos) << renewed;
    s.close();
}

TEST_F(TlsSocket, UnverifiableCertificateWithoutStoreIsRefused)
{
    qtest::tls_identity id = qtest::make_self_signed("localhost", {"localhost"});
    qtest::tls_server server;
    ASSERT_TRUE(server.start(id, qtest::tls_behaviour::echo));
    xirr_tcp_socket s;
    EXPECT_EQ(connect_tls(s, server.port(), "localhost", false), -1);
    EXPECT_EQ(s.last_error, -21);
    EXPECT_NE(std::string(s.trust.reason).find("could not be verified"), std::string::npos) << s.trust.reason;
    s.close();
}

TEST_F(TlsSocket, SilentPeerFailsWithinTheBound)
{
    START_SERVER(silent, {qtest::stall_ms(10000)});
    xirr_tcp_socket s;
    s.handshake_timeout_ms = 400;
    long long start = mono_ms();
    EXPECT_EQ(connect_tls(s, silent.port(), "localhost"), -1);
    long long took = mono_ms() - start;
    EXPECT_EQ(s.last_error, -21);
    EXPECT_NE(s.state, XIRR_TCP_CONNECTED);
    EXPECT_GE(took, 350);
    EXPECT_LT(took, 3000);
    EXPECT_TRUE(qtest::log_has("TLS handshake timed out"));
    s.close();

    // The polling path is bounded as well: it turns into a failure, never an endless "not yet".
    xirr_tcp_socket p;
    p.handshake_timeout_ms = 200;
    p.enable_ssl();
    p.set_peer_name("localhost");
    struct sockaddr_in a = loopback();
    int r = p.start_nonblocking_connect(&a, silent.port());
    start = mono_ms();
    while (r == 0 && mono_ms() - start < 3000) {
        r = p.poll_connect();
        usleep(10000);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(p.last_error, -21);
    p.close();
}

TEST_F(TlsSocket, GarbageServerFails)
{
    START_SERVER(garbage, {qtest::read_bytes(1), qtest::send_bytes("HTTP/1.0 400 This is not TLS\r\n\r\n"),
                           qtest::close_connection()});
    xirr_tcp_socket s;
    EXPECT_EQ(connect_tls(s, garbage.port(), "localhost"), -1);
    EXPECT_EQ(s.last_error, -21);
    EXPECT_NE(s.state, XIRR_TCP_CONNECTED);
    EXPECT_TRUE(qtest::log_has("SSL connect failed in xirr_tcp_socket::ssl_retry_connect()."));
    s.close();
}

TEST_F(TlsSocket, ServerCloseWithAndWithoutNotifyGivesReadErrorZero)
{
    for (qtest::tls_behaviour b : {qtest::tls_behaviour::greet_and_close, qtest::tls_behaviour::greet_and_drop}) {
        qtest::tls_identity id = authority().issue({"localhost"}, {});
        qtest::tls_server server;
        ASSERT_TRUE(server.start(id, b));
        xirr_tcp_socket s;
        ASSERT_EQ(connect_tls(s, server.port(), "localhost"), 1) << s.trust.reason;
        EXPECT_EQ(read_some(s, 6), "hello\n");
        s.read_error = 99;
        EXPECT_EQ(read_until_end(s), -1);
        EXPECT_EQ(s.read_error, 0) << (b == qtest::tls_behaviour::greet_and_close ? "close notify" : "drop");
        EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
        EXPECT_EQ(s.socket.descriptor, -1);
    }
}

TEST_F(TlsSocket, ProtocolErrorWhileReadingIsALostConnection)
{
    qtest::tls_identity id = authority().issue({"localhost"}, {});
    qtest::tls_server server;
    ASSERT_TRUE(server.start(id, qtest::tls_behaviour::greet_and_garbage));
    xirr_tcp_socket s;
    ASSERT_EQ(connect_tls(s, server.port(), "localhost"), 1) << s.trust.reason;
    EXPECT_EQ(read_some(s, 6), "hello\n");
    EXPECT_EQ(read_until_end(s), -1);
    EXPECT_EQ(s.read_error, -21);
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
}

TEST_F(TlsSocket, NoTlsObjectMeansNoConnection)
{
    // Without a context the handshake cannot start: the connect fails; it never goes on in plain text.
    START_SERVER(server, hold);
    SSL_CTX *saved = xirr_ssl_context;
    xirr_ssl_context = nullptr;
    xirr_tcp_socket s;
    int r = connect_tls(s, server.port(), "localhost");
    xirr_ssl_context = saved;
    EXPECT_EQ(r, -1);
    EXPECT_EQ(s.last_error, -21);
    EXPECT_EQ(s.state, XIRR_TCP_UNCONNECTED);
    EXPECT_TRUE(qtest::log_has(
        "Unable to allocate SSL struct in xirr_tcp_socket::ssl_try_connect(), did you run xirr_ssl_startup()?"));
    EXPECT_EQ(s.nonblocking_write("plain", 5), -1);
}

TEST_F(TlsSocket, ReconnectAfterCloseMakesAFreshHandshake)
{
    qtest::tls_identity id = authority().issue({"localhost"}, {});
    qtest::tls_server server;
    ASSERT_TRUE(server.start(id, qtest::tls_behaviour::echo));
    xirr_tcp_socket s;
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(connect_tls(s, server.port(), "localhost"), 1) << round << s.trust.reason;
        EXPECT_EQ(s.write_with_timeout("x\n", 2, 1000), 2);
        EXPECT_EQ(read_some(s, 2), "x\n");
        s.close();
        EXPECT_NE(s.ssl, nullptr);  // kept until the next handshake
    }
    wait_for_handshakes(server, 3);
}
