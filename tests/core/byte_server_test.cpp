// byte_server_test.cpp - the test byte server itself: scripts play per connection, what arrives is
// recorded, close and reset reach the peer as FIN and RST, stalls and black holes never answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "byte_server.h"

namespace {

using namespace qtest;

// The 5 s receive and send timeouts keep a stuck server from hanging the test. The socket is
// closed and -1 returned when connect fails.
int connect_loopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((uint16_t)port);
    if (connect(fd, (sockaddr *)&addr, sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void send_all(int fd, const std::string &s)
{
    // MSG_NOSIGNAL turns a write to a closed peer into an error rather than a SIGPIPE. A single
    // send must take every byte.
    ASSERT_EQ(send(fd, s.data(), s.size(), MSG_NOSIGNAL), (ssize_t)s.size());
}

// Reads until n bytes arrived, the peer closed, or 5 s passed. *error gets errno of a failed read.
std::string read_upto(int fd, size_t n, int *error = nullptr)
{
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // The 100 ms poll lets the 5 s deadline be checked even while nothing arrives.
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[1024];
        ssize_t r = recv(fd, buf, sizeof buf, 0);
        if (r > 0) {
            out.append(buf, (size_t)r);
            continue;
        }
        // 0 means the peer closed and a negative result gives errno. On a timeout *error is
        // untouched, so callers preset it to tell the cases apart.
        if (error) *error = r < 0 ? errno : 0;
        break;
    }
    return out;
}

TEST(byte_server, plays_its_script_and_records_what_it_received)
{
    byte_server server;
    ASSERT_EQ(server.start({{expect_bytes("hello\n"), send_bytes("welcome"), read_bytes(3), close_connection()}}), 1);
    ASSERT_GT(server.port(), 0);
    int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    // The expected bytes are split over two sends, so the server must gather partial reads before
    // matching.
    send_all(fd, "hel");
    send_all(fd, "lo\n");
    EXPECT_EQ(read_upto(fd, 7), "welcome");
    send_all(fd, "abc");
    int error = -1;
    // The preset -1 separates an end of stream, 0, from a timeout, which would leave -1.
    EXPECT_EQ(read_upto(fd, 100, &error), "");
    EXPECT_EQ(error, 0) << "an orderly close reads as end of stream";
    ASSERT_TRUE(server.wait_until_finished(1, 5000));
    byte_connection_record r = server.record(0);
    EXPECT_EQ(r.received, "hello\nabc");
    EXPECT_EQ(r.failure, "");
    close(fd);
}

// Three connections but two scripts: the third connection replays the last script.
TEST(byte_server, each_connection_gets_its_own_script_and_later_ones_the_last)
{
    byte_server server;
    ASSERT_EQ(server.start({{send_bytes("one")}, {send_bytes("two")}}), 1);
    for (const char *want : {"one", "two", "two"}) {
        int fd = connect_loopback(server.port());
        ASSERT_GE(fd, 0);
        EXPECT_EQ(read_upto(fd, 100), want);
        close(fd);
    }
    EXPECT_TRUE(server.wait_until_finished(3, 5000));
    EXPECT_EQ(server.connection_count(), 3);
}

TEST(byte_server, reset_reaches_the_peer_as_connection_reset)
{
    byte_server server;
    ASSERT_EQ(server.start({{send_bytes("x"), expect_bytes("ok"), reset_connection()}}), 1);
    int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_upto(fd, 1), "x");
    send_all(fd, "ok");
    // Preset to 0 so that only a failed read can produce ECONNRESET.
    int error = 0;
    EXPECT_EQ(read_upto(fd, 100, &error), "");
    EXPECT_EQ(error, ECONNRESET);
    close(fd);
}

TEST(byte_server, pause_holds_the_next_step_back)
{
    byte_server server;
    ASSERT_EQ(server.start({{send_bytes("a"), pause_ms(300), send_bytes("b")}}), 1);
    int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_upto(fd, 1), "a");
    // t0 is taken after "a" arrives, so part of the 300 ms pause may already have passed. The
    // bound is therefore only 200 ms.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(read_upto(fd, 1), "b");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    close(fd);
}

TEST(byte_server, a_missed_expectation_is_recorded_and_ends_the_script)
{
    byte_server server;
    // The script stops at the failed expectation, so "not sent" never reaches the client, and the
    // client reads an empty string.
    ASSERT_EQ(server.start({{expect_bytes("never", 500), send_bytes("not sent")}}), 1);
    int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    send_all(fd, "something else");
    EXPECT_EQ(read_upto(fd, 100), "");
    ASSERT_TRUE(server.wait_until_finished(1, 5000));
    EXPECT_EQ(server.record(0).failure, "expected bytes did not arrive");
    EXPECT_EQ(server.record(0).received, "something else");
    close(fd);
}

TEST(byte_server, read_until_close_sees_the_peer_close)
{
    byte_server server;
    ASSERT_EQ(server.start({{read_until_close()}}), 1);
    int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    send_all(fd, "bye");
    // Half-closes the connection, so the server sees end of stream while the socket stays open.
    shutdown(fd, SHUT_WR);
    ASSERT_TRUE(server.wait_until_finished(1, 5000));
    EXPECT_EQ(server.record(0).received, "bye");
    EXPECT_TRUE(server.record(0).peer_closed);
    EXPECT_EQ(server.record(0).failure, "");
    close(fd);
}

TEST(byte_server, a_stall_never_speaks_and_stop_ends_it_early)
{
    byte_server server;
    ASSERT_EQ(server.start({{stall_ms(60000), send_bytes("late")}}), 1);
    int fd = connect_loopback(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(server.wait_for_connections(1, 5000));
    pollfd p{fd, POLLIN, 0};
    // Nothing arrives within 300 ms, though the 60000 stall is far from over.
    EXPECT_EQ(poll(&p, 1, 300), 0);
    auto t0 = std::chrono::steady_clock::now();
    server.stop();
    // stop must end the stall long before its 60000 run out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(server.record(0).received, "");
    close(fd);
}

TEST(byte_server, a_black_hole_leaves_a_connect_unanswered)
{
    byte_server server;
    // The test is skipped when start_black_hole reports that it cannot keep a connect from being
    // answered.
    if (!server.start_black_hole()) GTEST_SKIP() << "this kernel answers even with a full accept queue";
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((uint16_t)server.port());
    int r = connect(fd, (sockaddr *)&addr, sizeof addr);
    // The socket is non-blocking, so the connect returns at once with EINPROGRESS rather than
    // waiting.
    ASSERT_TRUE(r != 0 && errno == EINPROGRESS);
    pollfd p{fd, POLLOUT, 0};
    // A poll for POLLOUT that times out with 0 shows the handshake was never completed.
    EXPECT_EQ(poll(&p, 1, 500), 0) << "the connect must still be waiting";
    close(fd);
}

}  // namespace
