// outgoing_buffer_test.cpp - whole-line appends, refusal when full, partial writes, and server addresses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "outgoing_buffer.h"
#include "server_address.h"
#include "test_env.h"

namespace {

// The buffer is not NUL-terminated, so its text is built from outgoing_length.
static std::string buffer_text() { return std::string(outgoing_buffer, (size_t)outgoing_length); }

TEST(OutgoingBuffer, LinesGoInWholeWithTheirLineFeed)
{
    // The buffer and its length are globals shared by every test, so each test clears them first.
    xirr_outgoing_buffer_clear();
    EXPECT_EQ(append_outgoing_line("north"), 1);
    EXPECT_EQ(append_outgoing_line("look"), 1);
    EXPECT_EQ(buffer_text(), "north\nlook\n");
}

TEST(OutgoingBuffer, ALineThatDoesNotFitIsRefusedNotCut)
{
    xirr_outgoing_buffer_clear();
    qtest::set_log_level(2);
    std::string exact(9999, 'a');
    // The size is therefore 10000: 9999 characters plus the line feed fill it with no byte to
    // spare.
    EXPECT_EQ(append_outgoing_line(exact.c_str()), 1);  // 9999 + line feed fills it exactly
    EXPECT_EQ(outgoing_length, XIRR_OUTGOING_BUFFER_SIZE);
    EXPECT_EQ(outgoing_buffer[XIRR_OUTGOING_BUFFER_SIZE - 1], '\n');
    EXPECT_EQ(append_outgoing_line("x"), 0);
    EXPECT_EQ(outgoing_length, XIRR_OUTGOING_BUFFER_SIZE);

    xirr_outgoing_buffer_clear();
    // 10000 characters plus the line feed need 10001 bytes and are refused whole.
    std::string too_long(10000, 'b');
    EXPECT_EQ(append_outgoing_line(too_long.c_str()), 0);
    EXPECT_EQ(outgoing_length, 0) << "nothing of a refused line is kept";
    // A refused line is reported under append_outgoing_string's name.
    EXPECT_TRUE(qtest::log_has("Error in append_outgoing_string() - not enough space in outgoing buffer?"));

    // A refused line leaves what was queued intact and the next line still fits after it.
    xirr_outgoing_buffer_clear();
    std::string big(9000, 'c');
    ASSERT_EQ(append_outgoing_line("first"), 1);
    EXPECT_EQ(append_outgoing_line(big.c_str()), 1);
    EXPECT_EQ(append_outgoing_line(big.c_str()), 0);
    EXPECT_EQ(append_outgoing_line("last"), 1);
    EXPECT_EQ(buffer_text(), "first\n" + big + "\nlast\n");
}

TEST(OutgoingBuffer, PartialWriteKeepsTheRestInOrder)
{
    xirr_outgoing_buffer_clear();
    append_outgoing_string("0123456789");
    // Consuming drops bytes from the front and keeps the rest in order, so later appends follow
    // them.
    xirr_outgoing_buffer_consume(3);
    EXPECT_EQ(buffer_text(), "3456789");
    append_outgoing_line("x");
    EXPECT_EQ(buffer_text(), "3456789x\n");
    // Consuming more than is queued empties the buffer.
    xirr_outgoing_buffer_consume(100);
    EXPECT_EQ(outgoing_length, 0);
}

TEST(ServerAddress, HostPortTable)
{
    // Without a port the default argument (3102) is used. A bare "::1" is taken as a host. Ports
    // 0, 65536, overflowing or non-numeric ports and an empty host are all rejected.
    const struct { const char *text; int ok; const char *host; int port; } cases[] = {
        {"127.0.0.1", 1, "127.0.0.1", 3102},
        {"127.0.0.1:4000", 1, "127.0.0.1", 4000},
        {"localhost:65535", 1, "localhost", 65535},
        {"[::1]:4001", 1, "::1", 4001},
        {"[::1]", 1, "::1", 3102},
        {"::1", 1, "::1", 3102},
        {"host:0", 0, "", 0},
        {"host:65536", 0, "", 0},
        {"host:99999999999999999999", 0, "", 0},
        {"host:12x", 0, "", 0},
        {"host:", 0, "", 0},
        {":4000", 0, "", 0},
        {"", 0, "", 0},
        {"[::1", 0, "", 0},
    };
    for (auto &c : cases) {
        // The output is prefilled so the failing cases can show they leave it untouched.
        xirr_host_port hp = {"unchanged", 7};
        EXPECT_EQ(xirr_host_port_parse(c.text, 3102, &hp), c.ok) << c.text;
        if (c.ok) {
            EXPECT_STREQ(hp.host, c.host) << c.text;
            EXPECT_EQ(hp.port, c.port) << c.text;
        } else {
            EXPECT_STREQ(hp.host, "unchanged") << c.text;
        }
    }
    std::string long_host(300, 'h');
    xirr_host_port hp;
    // A 300-character host is rejected.
    EXPECT_EQ(xirr_host_port_parse(long_host.c_str(), 1, &hp), 0);
}

TEST(ServerAddress, EnvironmentOverridesTheBuiltInServer)
{
    xirr_host_port hp;
    // The last argument 1 lets setenv overwrite any existing value.
    setenv("QUILLET_GAME_SERVER", "127.0.0.1:5555", 1);
    xirr_game_server_address(&hp);
    EXPECT_STREQ(hp.host, "127.0.0.1");
    EXPECT_EQ(hp.port, 5555);
    unsetenv("QUILLET_GAME_SERVER");
    xirr_game_server_address(&hp);
    EXPECT_STREQ(hp.host, XIRR_GAME_SERVER_HOST_BUILTIN);
    EXPECT_EQ(hp.port, 3102);
}

TEST(ServerAddress, TypedPortTable)
{
    // Leading and trailing spaces are accepted; every invalid or out-of-range text, including 0,
    // gives 0.
    const struct { const char *text; int port; } cases[] = {
        {"4000", 4000}, {" 23 ", 23}, {"0", 0}, {"65536", 0}, {"-5", 0}, {"12ab", 0}, {"", 0},
        {"99999999999999999999999", 0}, {"1", 1}, {"65535", 65535},
    };
    for (auto &c : cases) EXPECT_EQ(xirr_parse_typed_port(c.text), c.port) << c.text;
}

}  // namespace
