// socket_data_queue_test.cpp - the block queue: block boundaries, the limit, lines, copies and warnings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_log.h"
#include "socket_data_queue.h"
#include "test_env.h"

static const int BLOCK = XIRR_SOCKET_DATA_BLOCK_DATA;

// Cycles through 'a' to 'z', so a byte's place shows in its value and a lost or repeated byte
// changes the text; for example, pattern(28) is "abcdefghijklmnopqrstuvwxyzab". It never holds a
// zero byte, so append_string can take it as a C string.
static std::string pattern(int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s.push_back((char)('a' + i % 26));
    return s;
}

// Drains the queue with reads of at most chunk bytes until read_block returns 0 or less. The chunk
// size sets where each read ends relative to block boundaries.
static std::string read_all(xirr_socket_data_queue &q, int chunk)
{
    std::string out;
    std::vector<char> buf((size_t)chunk);
    for (;;) {
        int n = q.read_block(buf.data(), chunk);
        if (n <= 0) break;
        out.append(buf.data(), (size_t)n);
    }
    return out;
}

TEST(SocketDataQueue, BlockIsExactlyTheDocumentedSize)
{
    // Pins the block's full size, header included; any field added to the block struct breaks
    // this.
    EXPECT_EQ(sizeof(xirr_socket_data_block), 4088u);
}

TEST(SocketDataQueue, ExactlyOneBlockLeavesNoWriteBlockAndNextByteTakesAnother)
{
    xirr_socket_data_queue q;
    // BLOCK bytes fill the first block exactly. The queue then drops its write block, and only the
    // next byte takes a second block.
    std::string data = pattern(BLOCK);
    EXPECT_EQ(q.append_data(data.data(), BLOCK), BLOCK);
    EXPECT_EQ(q.block_count, 1);
    EXPECT_EQ(q.write_block, nullptr);
    EXPECT_EQ(q.append_byte('z'), 1);
    EXPECT_EQ(q.block_count, 2);
    ASSERT_NE(q.write_block, nullptr);
    EXPECT_EQ(q.write_block->write_pos, 1);
    EXPECT_EQ(q.get_data_size(), BLOCK + 1);
    EXPECT_EQ(read_all(q, 1000), data + "z");
}

TEST(SocketDataQueue, Append5000Read4072Read928)
{
    // A read that ends exactly on a block boundary must release that block at once; otherwise the
    // drained block sits at the head and the remaining 928 bytes can never be read.
    xirr_socket_data_queue q;
    std::string data = pattern(5000);
    ASSERT_EQ(q.append_data(data.data(), 5000), 5000);
    std::vector<char> buf(5000);
    // block_count falling to 1 shows that the block drained by this read was released at once.
    // That makes 4072 the size at which a read ends on the first block boundary.
    ASSERT_EQ(q.read_block(buf.data(), 4072), 4072);
    EXPECT_EQ(std::string(buf.data(), 4072), data.substr(0, 4072));
    EXPECT_EQ(q.block_count, 1);
    EXPECT_EQ(q.get_data_size(), 928);
    ASSERT_EQ(q.read_block(buf.data(), 5000), 928);
    EXPECT_EQ(std::string(buf.data(), 928), data.substr(4072));
    EXPECT_EQ(q.is_empty(), 1);
}

TEST(SocketDataQueue, ReadsOfEverySizeGiveBackTheSameBytes)
{
    std::string data = pattern(3 * BLOCK + 17);
    // The sizes sit at and around those boundaries: one byte, an odd 7, one below, at and one
    // above 4072, two blocks (8144), and more than everything queued.
    for (int chunk : {1, 7, 4071, 4072, 4073, 8144, 20000}) {
        xirr_socket_data_queue q;
        ASSERT_EQ(q.append_data(data.data(), (int)data.size()), (int)data.size());
        EXPECT_EQ(read_all(q, chunk), data) << "chunk " << chunk;
        EXPECT_EQ(q.is_empty(), 1) << "chunk " << chunk;
        EXPECT_EQ(q.block_count, 1) << "chunk " << chunk;  // the partly filled last block stays
    }
}

TEST(SocketDataQueue, LimitOfOneBlockOverflowsAndRecoversAfterRead)
{
    xirr_socket_data_queue q;
    q.max_blocks = 1;
    std::string data = pattern(BLOCK + 1);
    // With a limit of one block, the append keeps BLOCK of the BLOCK + 1 bytes and sets overflow.
    // It then refuses single bytes until a read frees space.
    EXPECT_EQ(q.append_data(data.data(), BLOCK + 1), BLOCK);
    EXPECT_EQ(q.overflow, 1);
    EXPECT_EQ(q.append_byte('x'), 0);
    EXPECT_EQ(q.get_remaining_space(), 0);
    EXPECT_EQ(read_all(q, BLOCK), data.substr(0, BLOCK));
    EXPECT_EQ(q.overflow, 0);
    // Unlike a partly filled block, a full block drained by a read is released, so the count falls
    // to 0. The next byte takes a fresh block, which leaves BLOCK - 1 free.
    EXPECT_EQ(q.block_count, 0);
    EXPECT_EQ(q.append_byte('x'), 1);
    EXPECT_EQ(q.get_remaining_space(), BLOCK - 1);
}

TEST(SocketDataQueue, DrainedPartialBlockStaysAndIsEmpty)
{
    xirr_socket_data_queue q;
    q.append_string("hello");
    char buf[16];
    EXPECT_EQ(q.is_empty(), 0);
    EXPECT_EQ(q.read_block(buf, sizeof buf), 5);
    EXPECT_EQ(q.block_count, 1);
    EXPECT_NE(q.head, nullptr);
    EXPECT_EQ(q.is_empty(), 1);
    EXPECT_EQ(q.get_data_size(), 0);
    EXPECT_EQ(q.read_block(buf, sizeof buf), 0);
    // Appends continue in the same block, and read space still counts as used.
    q.max_blocks = 1;
    EXPECT_EQ(q.append_string("abc"), 3);
    EXPECT_EQ(q.block_count, 1);
    // 5 bytes of "hello" already read plus 3 of "abc" written leave BLOCK - 8 under the one-block
    // limit.
    EXPECT_EQ(q.get_remaining_space(), BLOCK - 8);
    EXPECT_EQ(q.read_block(buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(SocketDataQueue, RemainingSpaceByLimit)
{
    // A max_blocks of -1 means no limit, and the space then reads -1. Otherwise the space is
    // max_blocks * BLOCK minus the bytes queued. For example, {2, 100} gives 2 * BLOCK - 100, and
    // {3, 2 * BLOCK} leaves BLOCK.
    struct Case { int max_blocks; int queued; int expect; } cases[] = {
        {-1, 0, -1}, {-1, 100, -1}, {0, 0, 0}, {0, 10, 0}, {1, 0, BLOCK}, {2, 100, 2 * BLOCK - 100},
        {3, 2 * BLOCK, BLOCK},
    };
    for (const Case &c : cases) {
        xirr_socket_data_queue q;
        q.max_blocks = c.max_blocks;
        std::string data = pattern(c.queued);
        q.append_data(data.data(), c.queued);
        EXPECT_EQ(q.get_remaining_space(), c.expect) << c.max_blocks << "/" << c.queued;
    }
}

TEST(SocketDataQueue, GetLineCases)
{
    struct Case { const char *input; int input_len; std::vector<std::string> lines; int left; } cases[] = {
        {"abc", 3, {"abc"}, 0},                    // partial line taken and removed
        {"\n", 1, {""}, 0},                        // lone line feed: 0, and removed
        {"one\ntwo\r\n", 9, {"one", "two\r"}, 0},  // carriage return kept
        {"a\n\nb", 4, {"a", "", "b"}, 0},
    };
    for (const Case &c : cases) {
        xirr_socket_data_queue q;
        q.append_data(c.input, c.input_len);
        for (const std::string &want : c.lines) {
            // Starts as "junk" so each row shows that get_line replaces the destination instead of
            // appending to it.
            xirr_fixed_string out("junk");
            int n = q.get_line(out);
            EXPECT_EQ(n, (int)want.size()) << c.input;
            EXPECT_EQ(std::string(out.text, (size_t)out.size()), want) << c.input;
        }
        // A return of 0 alone does not tell an empty line from no data left. The remaining size
        // and the untouched destination below tell them apart.
        EXPECT_EQ(q.get_data_size(), c.left) << c.input;
        xirr_fixed_string untouched("keep");
        EXPECT_EQ(q.get_line(untouched), 0);
        EXPECT_STREQ(untouched.text, "keep");
    }
}

TEST(SocketDataQueue, GetLineAcrossBlocksAndAtTheCapacity)
{
    xirr_socket_data_queue q;
    std::string first = pattern(4070);
    std::string second = pattern(7000);
    // The first line and its feed take 4071 bytes, so the second line starts on the last byte of
    // the first block and runs through later blocks.
    q.append_string((first + "\n" + second + "\nend").c_str());
    xirr_fixed_string out;
    EXPECT_EQ(q.get_line(out), 4070);
    EXPECT_EQ(std::string(out.text, 4070), first);
    qtest::clear_log();
    // The destination holds at most 5999 characters, so the 7000-byte line is cut there with a
    // warning. The rest stays queued as the start of the next line.
    EXPECT_EQ(q.get_line(out), 5999);
    EXPECT_EQ(std::string(out.text, 5999), second.substr(0, 5999));
    EXPECT_TRUE(qtest::log_has("Warning in xirr_socket_data_queue::get_line(), dest buffer full."));
    // The remaining 7000 - 5999 = 1001 bytes come back as a line of their own.
    EXPECT_EQ(q.get_line(out), 7000 - 5999);
    EXPECT_EQ(q.get_line(out), 3);
    EXPECT_STREQ(out.text, "end");
    EXPECT_EQ(q.is_empty(), 1);
}

TEST(SocketDataQueue, CopyTextWithoutRemove)
{
    {
        xirr_socket_data_queue q;
        xirr_fixed_string out("as before");
        EXPECT_EQ(q.copy_text_without_remove(out), 1);  // no block: untouched
        EXPECT_STREQ(out.text, "as before");
    }
    {
        xirr_socket_data_queue q;
        std::string data = pattern(BLOCK + 10);
        q.append_string(data.c_str());
        char skip[5];
        q.read_block(skip, 5);
        xirr_fixed_string out;
        // The copy starts at the read position and follows the chain across blocks. It leaves the
        // queued data and its size as they were.
        EXPECT_EQ(q.copy_text_without_remove(out), 1);
        EXPECT_EQ(std::string(out.text, (size_t)out.size()), data.substr(5));
        EXPECT_EQ(q.get_data_size(), BLOCK + 5);  // nothing removed
    }
    {
        xirr_socket_data_queue q;
        q.append_data("ab\0cd", 5);
        xirr_fixed_string out;
        qtest::clear_log();
        // A zero byte in the data stops the copy. The call then returns 0 and logs a warning.
        EXPECT_EQ(q.copy_text_without_remove(out), 0);
        EXPECT_TRUE(qtest::log_has("Warning in xirr_socket_data_queue::copy_text_without_remove(), bailing on data zero."));
    }
    {
        // Exactly 5999 queued: the copy reaches the capacity on the last byte and still reports 0.
        xirr_socket_data_queue q;
        std::string data = pattern(5999);
        q.append_string(data.c_str());
        xirr_fixed_string out;
        qtest::clear_log();
        EXPECT_EQ(q.copy_text_without_remove(out), 0);
        EXPECT_EQ(out.size(), 5999);
        EXPECT_TRUE(qtest::log_has("Warning in xirr_socket_data_queue::copy_text_without_remove(), dest buffer full."));
    }
    {
        xirr_socket_data_queue q;
        q.append_string("x");
        char c;
        q.read_block(&c, 1);
        xirr_fixed_string out("same");
        EXPECT_EQ(q.copy_text_without_remove(out), 0);  // empty head
        EXPECT_STREQ(out.text, "same");
    }
}

TEST(SocketDataQueue, BrokenChainWarnings)
{
    // A drained partial block with another block behind it cannot arise through the interface; build
    // it by hand to see the warnings and results for a broken chain.
    xirr_socket_data_queue q;
    q.append_string("ab");
    char buf[8];
    q.read_block(buf, 2);
    xirr_socket_data_block *extra = xirr_socket_data_queue_take_block();
    // One byte is written by hand and write_pos is set to match. Linking the block behind the
    // drained head and raising block_count to 2 then forms the broken chain.
    extra->data[0] = 'q';
    extra->write_pos = 1;
    q.head->next = extra;
    q.block_count = 2;
    qtest::clear_log();
    xirr_fixed_string out;
    // Each reader sees the empty head first and stops there, returning 0. is_empty still reports 0
    // because another block follows.
    EXPECT_EQ(q.read_block(buf, 8), 0);
    EXPECT_EQ(q.get_line(out), 0);
    EXPECT_EQ(q.copy_text_without_remove(out), 0);
    EXPECT_EQ(q.get_data_size(), 0);
    EXPECT_EQ(q.is_empty(), 0);
    std::string log = qtest::log_text();
    EXPECT_NE(log.find("Warning in xirr_socket_data_queue::read_block(), top buffer empty in list of other buffers."), std::string::npos);
    EXPECT_NE(log.find("Warning in xirr_socket_data_queue::get_line(), top buffer empty in list of other buffers."), std::string::npos);
    EXPECT_NE(log.find("Warning in xirr_socket_data_queue::copy_text_without_remove(), top buffer empty in list of other buffers."), std::string::npos);
    // clear walks the whole chain, including the block linked by hand, and leaves no head.
    q.clear();
    EXPECT_EQ(q.block_count, 0);
    EXPECT_EQ(q.head, nullptr);
}

TEST(SocketDataQueue, ClearKeepsTheLimitAndBlocksAreReused)
{
    xirr_socket_data_queue q;
    q.max_blocks = 3;
    std::string data = pattern(3 * BLOCK + 1);
    EXPECT_EQ(q.append_data(data.data(), (int)data.size()), 3 * BLOCK);
    EXPECT_EQ(q.overflow, 1);
    int32_t free_before = xirr_socket_data_queue_free_count();
    q.clear();
    // All three full blocks go to the shared free list. The one block taken back for "hi" leaves
    // the list two above where it started.
    EXPECT_EQ(xirr_socket_data_queue_free_count(), free_before + 3);
    EXPECT_EQ(q.block_count, 0);
    EXPECT_EQ(q.overflow, 0);
    EXPECT_EQ(q.write_block, nullptr);
    EXPECT_EQ(q.max_blocks, 3);
    // A recycled block comes back with a clean header.
    EXPECT_EQ(q.append_string("hi"), 2);
    EXPECT_EQ(xirr_socket_data_queue_free_count(), free_before + 2);
    // read_pos and write_pos of the reused block start from 0 again, not from the values it had in
    // its last queue.
    EXPECT_EQ(q.head->read_pos, 0);
    EXPECT_EQ(q.head->write_pos, 2);
    EXPECT_EQ(q.get_data_size(), 2);
}

TEST(SocketDataQueue, NullAndEmptyArguments)
{
    xirr_socket_data_queue q;
    // Null data is refused before any block is taken, and so is an empty string.
    EXPECT_EQ(q.append_data(nullptr, 10), 0);
    EXPECT_EQ(q.append_string(nullptr), 0);
    EXPECT_EQ(q.append_string(""), 0);
    EXPECT_EQ(q.head, nullptr);
    q.append_string("abc");
    EXPECT_EQ(q.read_block(nullptr, 10), 0);
    char buf[4];
    // A read of zero bytes, like one into a null buffer, returns 0 and removes nothing.
    EXPECT_EQ(q.read_block(buf, 0), 0);
    EXPECT_EQ(q.get_data_size(), 3);
}
