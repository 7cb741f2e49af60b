// slab_alloc_test.cpp - the slabs behind the scrollback and the pools: blocks given back are reused
// before new memory is mapped, empty slabs go back to the system (one kept aside), slabs are asked for
// huge pages only when the setting says so, odd sizes are mapped on their own, and a pool's new chunk is
// not written before its objects are handed out.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "bulk_pool.h"
#include "slab_alloc.h"
#include "test_env.h"

namespace {

const size_t K64 = 64 << 10;
const int PER_SLAB = (int)(XIRR_SLAB_BYTES / K64);

xirr_slab_statistics stats()
{
    xirr_slab_statistics s;
    xirr_slab_stats(&s);
    return s;
}

// 1 while [p, p + n) is mapped in this process (mincore fails with ENOMEM on an unmapped page).
int is_mapped(const void *p, size_t n)
{
    std::vector<unsigned char> v((n + 4095) / 4096);
    if (mincore((void *)p, n, v.data()) == 0) return 1;
    return errno == ENOMEM ? 0 : -1;
}

// Pages of [p, p + n) in memory now.
int resident_pages(const void *p, size_t n)
{
    long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> v((n + (size_t)page - 1) / (size_t)page);
    if (mincore((void *)p, n, v.data()) != 0) return -1;
    int r = 0;
    for (unsigned char c : v) r += c & 1;
    return r;
}

// The VmFlags line of the mapping that holds p, from /proc/self/smaps ("" when none).
std::string vm_flags_of(const void *p)
{
    std::ifstream f("/proc/self/smaps");
    std::string line;
    int inside = 0;
    uintptr_t a = (uintptr_t)p;
    while (std::getline(f, line)) {
        unsigned long lo = 0, hi = 0;
        if (sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2) {   // a mapping's first line
            inside = a >= lo && a < hi;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line;
    }
    return "";
}

int has_flag(const std::string &vm_flags, const char *flag)
{
    return vm_flags.find(std::string(" ") + flag + " ") != std::string::npos ||
           (vm_flags.size() >= 3 && vm_flags.compare(vm_flags.size() - 3, 3, std::string(" ") + flag) == 0);
}

}  // namespace

// These look at the address space and the counts; the worker that faults slabs in ahead is stopped
// for them, so that no mapping of its own arrives in the middle.
class SlabAlloc : public ::testing::Test {
protected:
    void SetUp() override { xirr_slab_set_ready_ahead(0); }
    void TearDown() override { xirr_slab_set_ready_ahead(4); }
};

TEST_F(SlabAlloc, SizesThatFitASlab)
{
    struct {
        size_t bytes;
        int fits;
    } cases[] = {
        {64 << 10, 1}, {128 << 10, 1}, {256 << 10, 1}, {2 << 20, 1},
        {(64 << 10) - 1, 0}, {(64 << 10) + 32, 0}, {32 << 10, 0}, {4 << 20, 0}, {3 << 17, 0}, {0, 0},
    };
    for (const auto &c : cases) EXPECT_EQ(xirr_slab_fits(c.bytes), c.fits) << c.bytes;
}

TEST_F(SlabAlloc, BlocksGivenBackAreReusedBeforeANewSlabIsMapped)
{
    xirr_slab_statistics s0 = stats();
    std::vector<char *> blocks;
    for (int i = 0; i < PER_SLAB; i++) blocks.push_back((char *)xirr_slab_take(K64));
    // One slab, aligned to its size, its blocks in address order.
    char *base = blocks[0];
    EXPECT_EQ((uintptr_t)base % XIRR_SLAB_BYTES, 0u);
    for (int i = 0; i < PER_SLAB; i++) EXPECT_EQ(blocks[(size_t)i], base + (size_t)i * K64) << i;
    EXPECT_EQ(stats().slabs, s0.slabs + 1);
    EXPECT_EQ(stats().used_bytes, s0.used_bytes + (int64_t)XIRR_SLAB_BYTES);
    for (char *b : blocks) memset(b, 0x5A, K64);   // every block is the caller's to write

    xirr_slab_give(blocks[3], K64);
    xirr_slab_give(blocks[17], K64);
    EXPECT_EQ(stats().used_bytes, s0.used_bytes + (int64_t)XIRR_SLAB_BYTES - 2 * (int64_t)K64);
    std::set<char *> again = {(char *)xirr_slab_take(K64), (char *)xirr_slab_take(K64)};
    EXPECT_EQ(again, (std::set<char *>{blocks[3], blocks[17]}));
    EXPECT_EQ(stats().slabs, s0.slabs + 1);   // the full slab was not outgrown

    // The next block needs a second slab; a block of another size gets a slab of its own.
    char *next = (char *)xirr_slab_take(K64);
    EXPECT_TRUE(next < base || next >= base + XIRR_SLAB_BYTES);
    char *big = (char *)xirr_slab_take(256 << 10);
    EXPECT_EQ(stats().slabs, s0.slabs + 3);
    memset(big, 1, 256 << 10);
    xirr_slab_give(big, 256 << 10);
    xirr_slab_give(next, K64);
    for (char *b : blocks) xirr_slab_give(b, K64);
}

TEST_F(SlabAlloc, EmptySlabsGoBackToTheSystemButOneIsKeptAside)
{
    xirr_slab_statistics s0 = stats();
    std::vector<char *> blocks;
    for (int i = 0; i < 3 * PER_SLAB; i++) {
        blocks.push_back((char *)xirr_slab_take(K64));
        blocks.back()[0] = 1;
    }
    std::set<char *> bases;
    for (char *b : blocks) bases.insert((char *)((uintptr_t)b & ~(uintptr_t)(XIRR_SLAB_BYTES - 1)));
    ASSERT_EQ(bases.size(), 3u);
    EXPECT_EQ(stats().mapped_bytes, s0.mapped_bytes + 3 * (int64_t)XIRR_SLAB_BYTES);

    // The oldest blocks go first, as a scrollback trim releases them.
    for (char *b : blocks) xirr_slab_give(b, K64);
    xirr_slab_statistics s1 = stats();
    EXPECT_EQ(s1.used_bytes, s0.used_bytes);
    EXPECT_EQ(s1.slabs, s0.slabs + 1);
    EXPECT_EQ(s1.mapped_bytes, s0.mapped_bytes + (int64_t)XIRR_SLAB_BYTES);
    EXPECT_EQ(s1.slabs_unmapped, s0.slabs_unmapped + 2);
    int still_mapped = 0;
    for (char *b : bases) {
        int m = is_mapped(b, XIRR_SLAB_BYTES);
        ASSERT_GE(m, 0);
        still_mapped += m;
    }
    EXPECT_EQ(still_mapped, 1);

    // The slab kept aside serves the next block, whatever its size, before anything new is mapped.
    char *again = (char *)xirr_slab_take(128 << 10);
    EXPECT_EQ(is_mapped(again, 128 << 10), 1);
    EXPECT_TRUE(bases.count(again));
    EXPECT_EQ(stats().mapped_bytes, s1.mapped_bytes);
    xirr_slab_give(again, 128 << 10);
}

TEST_F(SlabAlloc, OtherSizesAreMappedOnTheirOwnAndUnmappedWhenGivenBack)
{
    xirr_slab_statistics s0 = stats();
    const size_t odd = 100000;
    char *p = (char *)xirr_slab_take(odd);
    ASSERT_NE(p, nullptr);
    memset(p, 7, odd);
    EXPECT_EQ(stats().slabs, s0.slabs);
    EXPECT_GE(stats().used_bytes - s0.used_bytes, (int64_t)odd);
    xirr_slab_give(p, odd);
    EXPECT_EQ(is_mapped(p, odd), 0);
    EXPECT_EQ(stats().mapped_bytes, s0.mapped_bytes);
    EXPECT_EQ(stats().used_bytes, s0.used_bytes);
    EXPECT_EQ(xirr_slab_take(0), nullptr);
}

TEST_F(SlabAlloc, ABlockNotFromASlabIsRefusedWithAMessage)
{
    qtest::set_log_level(1);
    xirr_slab_statistics s0 = stats();
    static char not_a_block[64];
    xirr_slab_give(not_a_block, K64);
    EXPECT_TRUE(qtest::log_has("Error in xirr_slab_give()"));
    EXPECT_EQ(stats().used_bytes, s0.used_bytes);
    // A block given back with another size than it was taken with is refused too, and stays usable.
    char *b = (char *)xirr_slab_take(K64);
    xirr_slab_give(b, 128 << 10);
    memset(b, 1, K64);
    EXPECT_EQ(stats().used_bytes, s0.used_bytes + (int64_t)K64);
    xirr_slab_give(b, K64);
    EXPECT_EQ(stats().used_bytes, s0.used_bytes);
}

TEST_F(SlabAlloc, HugePagesAreAskedForOnlyWhenTheSettingSaysSo)
{
    // A kernel built without transparent huge pages has no such file and refuses both advices.
    std::string system_setting;
    std::ifstream sys("/sys/kernel/mm/transparent_hugepage/enabled");
    int kernel_has_them = sys.is_open();
    std::getline(sys, system_setting);
    int system_offers = system_setting.find("[always]") != std::string::npos ||
                        system_setting.find("[madvise]") != std::string::npos;
    struct {
        int mode, expect_asked, expect_marked_huge, expect_marked_not;
    } cases[] = {
        {0, 0, 0, kernel_has_them},
        {1, 1, kernel_has_them, 0},
        {-1, system_offers, system_offers, 0},
    };
    std::vector<char *> held;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        xirr_slab_set_huge_pages(c.mode);
        EXPECT_EQ(xirr_slab_huge_pages(), c.expect_asked);
        int32_t huge0 = stats().huge_slabs;
        // A 2 MiB block fills a slab of its own, so each case maps a new one.
        char *b = (char *)xirr_slab_take(XIRR_SLAB_BYTES);
        ASSERT_NE(b, nullptr);
        held.push_back(b);
        b[0] = 1;
        EXPECT_EQ(stats().huge_slabs, huge0 + c.expect_marked_huge);
        std::string flags = vm_flags_of(b);
        ASSERT_NE(flags, "");
        EXPECT_EQ(has_flag(flags, "hg"), c.expect_marked_huge) << flags;
        EXPECT_EQ(has_flag(flags, "nh"), c.expect_marked_not) << flags;
    }
    xirr_slab_set_huge_pages(-1);
    for (char *b : held) xirr_slab_give(b, XIRR_SLAB_BYTES);
}

// Without huge pages each page is faulted in on its own: a pool that takes one object of a new chunk has
// touched one page of it, not all 64 (a chunk linked up front would be in memory whole).
TEST(BulkPool, ANewChunkIsTouchedOnlyWhereObjectsAreHandedOut)
{
    xirr_slab_set_huge_pages(0);
    static constinit xirr_bulk_pool pool("lazy record", 32, 256 << 10);
    char *first = (char *)pool.take();
    memset(first, 1, 32);
    EXPECT_EQ(resident_pages(first, 256 << 10), 1);
    // Objects come in address order, given-back ones first, as from a chunk linked in that order.
    char *second = (char *)pool.take();
    EXPECT_EQ(second, first + 32);
    pool.give_back(first);
    EXPECT_EQ(pool.take(), first);
    EXPECT_EQ(pool.take(), first + 64);
    EXPECT_EQ(resident_pages(first, 256 << 10), 1);
    // The chunk runs out after 8192 objects and the next take starts a new one.
    int32_t chunks0 = 0;
    xirr_bulk_allocate_statistics(nullptr, &chunks0);
    for (int i = 3; i < 8192; i++) EXPECT_EQ(pool.take(), first + (size_t)i * 32) << i;
    int32_t chunks1 = 0;
    xirr_bulk_allocate_statistics(nullptr, &chunks1);
    EXPECT_EQ(chunks1, chunks0);
    char *next = (char *)pool.take();
    EXPECT_TRUE(next < first || next >= first + (256 << 10));
    xirr_bulk_allocate_statistics(nullptr, &chunks1);
    EXPECT_EQ(chunks1, chunks0 + 1);
    xirr_slab_set_huge_pages(-1);
}

// Where slabs get huge pages, the worker keeps slabs mapped and faulted in ahead of need: the next slab
// is in memory before it is asked for, and the worker refills what was taken. Without huge pages nothing
// is faulted in ahead (blocks never used stay untouched).
TEST(SlabAllocAhead, SlabsAreFaultedInAheadOnlyWhereHugePagesAre)
{
    auto ready_slabs_become = [](int n) {
        for (int i = 0; i < 1000 && stats().ready_bytes != (int64_t)n * (int64_t)XIRR_SLAB_BYTES; i++) usleep(10000);
        return stats().ready_bytes == (int64_t)n * (int64_t)XIRR_SLAB_BYTES;
    };
    const int pages = (int)(XIRR_SLAB_BYTES / (size_t)sysconf(_SC_PAGESIZE));
    xirr_slab_set_huge_pages(1);
    xirr_slab_set_ready_ahead(2);
    std::vector<char *> held;
    held.push_back((char *)xirr_slab_take(XIRR_SLAB_BYTES));   // wakes the worker
    ASSERT_TRUE(ready_slabs_become(2)) << stats().ready_bytes;
    int64_t mapped0 = stats().mapped_bytes;
    char *b = (char *)xirr_slab_take(XIRR_SLAB_BYTES);
    held.push_back(b);
    EXPECT_EQ(resident_pages(b, XIRR_SLAB_BYTES), pages);
    EXPECT_EQ(stats().mapped_bytes, mapped0 + (int64_t)XIRR_SLAB_BYTES);   // waiting slabs are not counted
    EXPECT_TRUE(has_flag(vm_flags_of(b), "hg"));
    EXPECT_TRUE(ready_slabs_become(2)) << stats().ready_bytes;

    xirr_slab_set_huge_pages(0);
    xirr_slab_set_ready_ahead(2);   // returns once the worker maps nothing
    EXPECT_EQ(stats().ready_bytes, 0);
    char *c = (char *)xirr_slab_take(XIRR_SLAB_BYTES);
    held.push_back(c);
    EXPECT_EQ(resident_pages(c, XIRR_SLAB_BYTES), 0);
    usleep(100000);
    EXPECT_EQ(stats().ready_bytes, 0);

    for (char *h : held) xirr_slab_give(h, XIRR_SLAB_BYTES);
    xirr_slab_set_huge_pages(-1);
    xirr_slab_set_ready_ahead(4);
}
