// socket_test.cpp - error texts, the errno mapping, the dotted-quad test, lookup and the descriptor wrapper.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <string>

#include "debug_log.h"
#include "socket.h"
#include "test_env.h"
#include "test_servers.h"

// The table covers both neighbours of each group of numbered codes (-9 and -17 around -10..-16,
// -19 and -27 around -20..-26, and so on), so any change to where a group starts or ends shows up
// as a mismatch.
TEST(SocketErrors, TextOfEveryCode)
{
    struct Case { int code; const char *text; } cases[] = {
        {-2, "no error"},
        {-10, "network socket subsystem uninitialized"},
        {-11, "bad function argument"},
        {-12, "address/segmentation fault"},
        {-13, "out of file descriptors"},
        {-14, "oom or buffer space"},
        {-15, "data too big for operation"},
        {-16, "address in use"},
        {-20, "broken network pipe"},
        {-21, "connection aborted/reset"},
        {-22, "remote host down"},
        {-23, "remote host unreachable"},
        {-24, "network down"},
        {-25, "network unreachable"},
        {-26, "network was reset"},
        {-30, "would block"},
        {-31, "in progress"},
        {-32, "interrupted"},
        {-40, "connection refused"},
        {-41, "timeout"},
        {-42, "already done"},
        {-43, "already is connected"},
        {-44, "is not connected"},
        // Codes nothing produces, and anything outside the range.
        {-1, "unknown error"}, {-3, "unknown error"}, {-5, "unknown error"}, {-9, "unknown error"},
        {-17, "unknown error"}, {-19, "unknown error"}, {-27, "unknown error"}, {-29, "unknown error"},
        {-33, "unknown error"}, {-39, "unknown error"}, {-45, "unknown error"}, {0, "unknown error"},
        {1, "unknown error"}, {-100000, "unknown error"},
    };
    // Streaming c.code into the failure message makes a failing row name its own code.
    for (const Case &c : cases) EXPECT_STREQ(xirr_network_error_string(c.code), c.text) << c.code;
}

TEST(SocketErrors, ErrnoMapping)
{
    // Several errno values fold into one code (EBADF, EINVAL and ENOTSOCK all give -11; EPIPE and
    // ESHUTDOWN give -20). errno 0 gives -2, and errno values outside the table, such as ENOENT,
    // give -1.
    struct Case { int errno_value; int code; } cases[] = {
        {0, -2}, {EINTR, -32}, {EBADF, -11}, {EINVAL, -11}, {ENOTSOCK, -11}, {EFAULT, -12},
        {ENFILE, -13}, {EMFILE, -13}, {ENOMEM, -14}, {ENOBUFS, -14}, {EMSGSIZE, -15}, {EADDRINUSE, -16},
        {EPIPE, -20}, {ESHUTDOWN, -20}, {ECONNABORTED, -21}, {ECONNRESET, -21}, {EHOSTDOWN, -22},
        {EHOSTUNREACH, -23}, {ENETDOWN, -24}, {ENETUNREACH, -25}, {ENETRESET, -26}, {EAGAIN, -30},
        {EWOULDBLOCK, -30}, {EINPROGRESS, -31}, {EALREADY, -42}, {EISCONN, -43}, {ENOTCONN, -44},
        {ETIMEDOUT, -41}, {ECONNREFUSED, -40},
        {ENOENT, -1}, {EACCES, -1}, {EROFS, -1},
    };
    for (const Case &c : cases) {
        // errno is set right before the call because the mapping takes no argument and reads the
        // current errno; any library call in between could overwrite it.
        errno = c.errno_value;
        EXPECT_EQ(xirr_network_error_from_errno(), c.code) << "errno " << c.errno_value;
    }
}

// Which codes are transient is checked by what a read does with them: see
// TcpSocket.WouldBlockAndInterruptedReadsReturnZeroAndStayConnected.

TEST(SocketLookup, DottedQuadTest)
{
    // The rows reject signs, spaces, empty or extra parts, a trailing dot, a part above 255, the
    // empty string and null. Leading zeros are accepted up to twelve digits in all, while the
    // sixteen-digit row fails.
    struct Case { const char *text; int expect; } cases[] = {
        {"10.0.0.1", 1}, {"0.0.0.0", 1}, {"255.255.255.255", 1}, {"0001.2.3.4", 1}, {"01.002.3.4", 1},
        {"000.000.000.000", 1},
        {"10.0.0", 0}, {"10.0.0.256", 0}, {"1..2.3", 0}, {"-1.2.3.4", 0}, {"+1.2.3.4", 0}, {"1.+2.3.4", 0},
        {"1234.5.6.7", 0}, {"1.2.3.4.", 0}, {"1.2.3.4.5", 0}, {".1.2.3", 0}, {"1.2.3.4x", 0}, {" 1.2.3.4", 0},
        {"0001.0002.0003.0004", 0},  // 16 digits
        {"", 0}, {"localhost", 0}, {nullptr, 0},
    };
    // A null text is printed as "NULL" because streaming a null char pointer is undefined.
    for (const Case &c : cases) EXPECT_EQ(xirr_is_ipv4_dotted_quad(c.text), c.expect) << (c.text ? c.text : "NULL");
}

TEST(SocketLookup, DottedQuadIsDecimalAndLeavesThePort)
{
    struct Case { const char *text; const char *expect; } cases[] = {
        {"10.0.0.1", "10.0.0.1"},
        {"010.008.09.1", "10.8.9.1"},  // never octal
        {"127.000.000.001", "127.0.0.1"},
    };
    for (const Case &c : cases) {
        struct sockaddr_in a = {};
        // The port is filled in before the lookup and checked afterwards, so the test shows the
        // lookup writes only the family and the address.
        a.sin_port = htons(4242);
        ASSERT_EQ(xirr_resolve_host_address(c.text, &a), 1) << c.text;
        char out[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a.sin_addr, out, sizeof out);
        EXPECT_STREQ(out, c.expect);
        EXPECT_EQ(a.sin_family, AF_INET);
        EXPECT_EQ(ntohs(a.sin_port), 4242);
    }
}

TEST(SocketLookup, NameLookupAndFailure)
{
    struct sockaddr_in a = {};
    ASSERT_EQ(xirr_resolve_host_address("localhost", &a), 1);
    // Only the top byte is checked, so any address in 127/8 that the resolver returns for
    // localhost passes.
    EXPECT_EQ(ntohl(a.sin_addr.s_addr) >> 24, 127u);

    // A name that cannot exist fails and leaves the address. Its first label is 64 characters, one more
    // than a name may have, so the resolver refuses it locally and no query leaves the machine.
    struct sockaddr_in b = {};
    b.sin_addr.s_addr = htonl(0x01020304);
    EXPECT_EQ(xirr_resolve_host_address((std::string(64, 'a') + ".invalid").c_str(), &b), 0);
    EXPECT_EQ(ntohl(b.sin_addr.s_addr), 0x01020304u);
    EXPECT_EQ(xirr_resolve_host_address(nullptr, &b), 0);
    EXPECT_EQ(xirr_resolve_host_address("10.0.0.1", nullptr), 0);
}

TEST(NetworkSocket, CreateCloseAndTheCount)
{
    // The open-socket count is a global shared by all tests, so each check is relative to its
    // value at the start.
    int32_t before = xirr_open_socket_count;
    xirr_network_socket s;
    EXPECT_EQ(s.descriptor, -1);
    // Domain -1 makes socket() fail: create returns 0, the descriptor stays -1 and the count does
    // not move.
    EXPECT_EQ(s.create(-1, SOCK_STREAM, 0), 0);  // a failing socket() call
    EXPECT_EQ(s.descriptor, -1);
    EXPECT_EQ(xirr_open_socket_count, before);
    ASSERT_EQ(s.create(AF_INET, SOCK_STREAM, 0), 1);
    EXPECT_GE(s.descriptor, 0);
    EXPECT_EQ(xirr_open_socket_count, before + 1);
    s.close();
    EXPECT_EQ(s.descriptor, -1);
    EXPECT_EQ(xirr_open_socket_count, before);
    // With the descriptor already -1, a second close and a shutdown leave the count where it was.
    s.close();  // closing again changes nothing
    s.shutdown();
    EXPECT_EQ(xirr_open_socket_count, before);
}

TEST(NetworkSocket, ListenAcceptReadWriteOnLoopback)
{
    int32_t before = xirr_open_socket_count;
    xirr_network_socket server;
    ASSERT_EQ(server.create(AF_INET, SOCK_STREAM, 0), 1);
    EXPECT_EQ(server.set_reuse_address(), 1);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in a is 0, so the kernel picks a free one. getsockname then copies the chosen port
    // back into a for the client.
    ASSERT_EQ(server.bind((struct sockaddr *)&a, sizeof a), 1);
    ASSERT_EQ(server.listen(), 1);
    socklen_t len = sizeof a;
    getsockname(server.descriptor, (struct sockaddr *)&a, &len);

    xirr_network_socket client;
    ASSERT_EQ(client.create(AF_INET, SOCK_STREAM, 0), 1);
    // A connect that succeeds returns 0, unlike create, bind and listen, which return 1. A second
    // connect gets EISCONN, which maps to -43.
    EXPECT_EQ(client.connect((struct sockaddr *)&a, sizeof a), 0);
    EXPECT_EQ(client.connect((struct sockaddr *)&a, sizeof a), -43);  // already connected

    int32_t accepted = -1;
    struct sockaddr_in peer;
    socklen_t peer_len = sizeof peer;
    ASSERT_EQ(server.accept(&accepted, (struct sockaddr *)&peer, &peer_len), 1);
    // Three descriptors are counted: the server, the client and the one accept returned, so accept
    // adds to the count as well.
    EXPECT_EQ(xirr_open_socket_count, before + 3);
    xirr_network_socket conn;
    // The accepted descriptor is handed to a wrapper so that read and close, and the count, go
    // through it.
    conn.descriptor = accepted;

    EXPECT_EQ(client.write("ping", 4), 4);
    char buf[8];
    EXPECT_EQ(conn.read(buf, sizeof buf), 4);
    EXPECT_EQ(std::string(buf, 4), "ping");

    EXPECT_EQ(conn.set_nonblocking(), 1);
    EXPECT_EQ(conn.read(buf, sizeof buf), -30);  // nothing there: would block
    EXPECT_EQ(conn.set_blocking(), 1);
    client.close();
    // Blocking mode is restored first, so this read waits for the client's close instead of racing
    // it and returning -30.
    EXPECT_EQ(conn.read(buf, sizeof buf), 0);  // end of stream
    conn.close();
    server.close();
    EXPECT_EQ(xirr_open_socket_count, before);

    // The refused connect maps to -40, a closed descriptor to -11.
    qtest::closed_port closed;
    ASSERT_NE(closed.port(), 0);
    // a still holds the loopback address; only the port is replaced, with one nothing listens on.
    a.sin_port = htons((uint16_t)closed.port());
    xirr_network_socket s;
    ASSERT_EQ(s.create(AF_INET, SOCK_STREAM, 0), 1);
    EXPECT_EQ(s.connect((struct sockaddr *)&a, sizeof a), -40);
    s.close();
    // After close the descriptor is -1, so read gets EBADF, which maps to -11. The two mode calls
    // below fail in the same way and each writes its log line.
    EXPECT_EQ(s.read(buf, 1), -11);
    EXPECT_EQ(s.set_nonblocking(), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_network_socket::set_nonblocking(), setting nonblocking mode failed."));
    EXPECT_EQ(s.set_blocking(), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_network_socket::set_blocking(), setting blocking mode failed."));
}

TEST(NetworkSocket, PollReportsReadiness)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    struct pollfd p = {fds[0], POLLIN, 0};
    // With a 0 ms timeout the call returns at once; nothing has been written yet, so no descriptor
    // is ready.
    EXPECT_EQ(xirr_network_socket::poll(&p, 1, 0), 0);
    ASSERT_EQ(write(fds[1], "a", 1), 1);
    // One byte is now pending, so POLLIN is set; 1000 ms only bounds the wait.
    EXPECT_EQ(xirr_network_socket::poll(&p, 1, 1000), 1);
    EXPECT_TRUE(p.revents & POLLIN);
    close(fds[0]);
    close(fds[1]);
    struct pollfd bad = {-1, POLLIN, 0};
    EXPECT_EQ(xirr_network_socket::poll(&bad, 1, 0), 0);  // negative descriptors are ignored
    // A null array makes poll fail with EFAULT, which maps to -12.
    EXPECT_EQ(xirr_network_socket::poll(nullptr, 1, 0), -12);
}
