// containers_test.cpp - the hash table (growth, duplicates, equal keys, removal), the string hashes'
// fixed values, the pointer list's move to the heap, and the pooled allocator's chunk arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <set>
#include <vector>

#include "bulk_pool.h"
#include "hash_table.h"
#include "pointer_list.h"
#include "test_env.h"

namespace {

// The table stores pointers to these items; the key is the name string.
struct named {
    const char *name;
};

// The item hash and the key hash both hash the same name string, so an item and a lookup by its
// name reach the same bucket.
uint32_t named_hash(const void *item) { return xirr_string_hash(((const named *)item)->name); }
uint32_t key_hash(const void *key) { return xirr_string_hash((const char *)key); }
// Returns nonzero when the names match, because strcmp gives 0 on equality.
int named_is(const void *item, const void *key) { return !strcmp(((const named *)item)->name, (const char *)key); }

}  // namespace

// 129 adds leave 256 buckets, the 130th doubles them to 512, and by the 300th add there are 1024.
TEST(HashTable, GrowsBeforeThe130thAdd)
{
    VoidPointerHashTable t(named_hash, key_hash, named_is);
    std::vector<std::string> names;
    // All names are pushed before any c_str() is taken, because a push_back that reallocates would
    // move the strings and leave earlier pointers dangling.
    for (int i = 0; i < 300; i++) names.push_back("item" + std::to_string(i));
    std::vector<named> items(300);
    for (int i = 0; i < 300; i++) items[i].name = names[i].c_str();

    for (int i = 0; i < 129; i++) t.add(&items[i]);
    EXPECT_EQ(t.get_bucket_count(), 256u);
    EXPECT_EQ(t.get_count(), 129u);
    t.add(&items[129]);
    EXPECT_EQ(t.get_bucket_count(), 512u);
    EXPECT_EQ(t.get_count(), 130u);
    for (int i = 130; i < 300; i++) t.add(&items[i]);
    EXPECT_EQ(t.get_bucket_count(), 1024u);
    // Everything is still found after two rehashes.
    for (int i = 0; i < 300; i++) EXPECT_EQ(t.find(names[i].c_str()), &items[i]) << i;
    EXPECT_EQ(t.find("absent"), nullptr);
}

// Adding the same pointer twice is refused with a log line, but a second item with an equal key is
// kept. find returns the newest such item, remove works by pointer, and clear empties the table
// back to 256 buckets.
TEST(HashTable, DuplicatesEqualKeysAndRemoval)
{
    VoidPointerHashTable t(named_hash, key_hash, named_is);
    named a{"same"}, b{"same"}, c{"other"};
    t.add(&a);
    t.add(&a);
    EXPECT_EQ(t.get_count(), 1u);
    EXPECT_TRUE(qtest::log_has("Error in VoidPointerHashTable::add(), attempt to add duplicate thing."));
    t.add(&b);
    EXPECT_EQ(t.get_count(), 2u);
    EXPECT_EQ(t.find("same"), &b);  // added last, first in the chain

    // c was never added, so removing it returns 0 and the count stays the same.
    EXPECT_EQ(t.remove(&c), 0);
    EXPECT_EQ(t.get_count(), 2u);
    EXPECT_EQ(t.remove(&b), 1);
    EXPECT_EQ(t.find("same"), &a);
    // A pointer that was already removed gives 0 the second time.
    EXPECT_EQ(t.remove(&b), 0);
    t.clear();
    EXPECT_EQ(t.get_count(), 0u);
    EXPECT_EQ(t.find("same"), nullptr);
    EXPECT_EQ(t.get_bucket_count(), 256u);
    t.add(&c);
    EXPECT_EQ(t.find("other"), &c);
}

namespace {
uint32_t constant_hash(const void *) { return 7; }
int pointer_is(const void *item, const void *key) { return item == key; }
}  // namespace

// The constant hash puts every item in bucket 7. The first 51 adds log nothing; the 52nd reports
// the 51 things already in the bucket, and it is still added.
TEST(HashTable, LongChainIsReported)
{
    // pointer_is compares addresses, so the keys are the item pointers themselves.
    VoidPointerHashTable t(constant_hash, constant_hash, pointer_is);
    static int items[60];
    for (int i = 0; i < 51; i++) t.add(&items[i]);
    EXPECT_FALSE(qtest::log_has("things in bucket"));
    t.add(&items[51]);
    EXPECT_TRUE(qtest::log_has("Error in VoidPointerHashTable::add(), found 51 things in bucket 7."));
    EXPECT_EQ(t.get_count(), 52u);
    EXPECT_EQ(t.find(&items[0]), &items[0]);
}

// Fixed expected values for both hashes; a null string hashes the same as the empty string.
TEST(HashTable, StringAndBufferHashVectors)
{
    EXPECT_EQ(xirr_string_hash(""), 0x1AAD0981u);
    EXPECT_EQ(xirr_string_hash("abc"), 0x4AF578A2u);
    EXPECT_EQ(xirr_buffer_hash("abc", 3), 0x98E230CCu);
    EXPECT_EQ(xirr_string_hash(nullptr), 0x1AAD0981u);
    // The length is folded in: a byte above 127 counts unsigned.
    EXPECT_NE(xirr_string_hash("\xE9"), xirr_string_hash("i"));
}

// The first 64 entries fit in the inline slots; the 65th moves the list to a 128-entry heap array,
// and the 129th doubles it to 256. Order is kept across both moves.
TEST(PointerList, MovesToTheHeapAndDoubles)
{
    xirr_pointer_list list;
    EXPECT_EQ(list.storage, list.inline_slots);
    EXPECT_EQ(list.capacity, 64);
    static char things[300];
    for (int i = 0; i < 64; i++) ASSERT_EQ(list.append(&things[i]), 1);
    EXPECT_EQ(list.storage, list.inline_slots);
    list.append(&things[64]);
    EXPECT_NE(list.storage, list.inline_slots);
    EXPECT_EQ(list.capacity, 128);
    for (int i = 65; i < 129; i++) list.append(&things[i]);
    EXPECT_EQ(list.capacity, 256);
    EXPECT_EQ(list.count, 129);
    for (int i = 0; i < 129; i++) EXPECT_EQ(list.storage[i], &things[i]) << i;
    // The 128-entry array was freed on the move (LeakSanitizer would report it otherwise).
    static_assert(!std::is_copy_constructible_v<xirr_pointer_list>);
    static_assert(!std::is_move_constructible_v<xirr_pointer_list>);
}

// Each object's first word links to the next, and the last holds null. The slot is the size
// rounded up to a multiple of 8, at least 8; the count is chunk_bytes / slot, at least 1. For
// example, size 40 gives 262144 / 40 = 6553 objects; size 9 gives slot 16 and 64 / 16 = 4; size 0
// gives slot 8 and 16 / 8 = 2; size 100 gives slot 104, which is larger than the 50-byte chunk, so
// there is one object.
TEST(BulkPool, ChunkArithmetic)
{
    qtest::set_log_level(3);
    int64_t bytes0 = 0;
    int32_t chunks0 = 0;
    xirr_bulk_allocate_statistics(&bytes0, &chunks0);

    struct {
        int32_t object_size, chunk_bytes, objects, slot;
    } cases[] = {
        {40, 262144, 6553, 40},
        {1, 64, 8, 8},
        {0, 16, 2, 8},
        {9, 64, 4, 16},
        {100, 50, 1, 104},  // chunk smaller than a slot still gives one object
    };
    static std::vector<void *> chunks;  // kept reachable: chunks are never freed
    int64_t expect_bytes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.object_size);
        char *first = (char *)xirr_bulk_allocate(c.object_size, "thing", c.chunk_bytes);
        chunks.push_back(first);
        int n = 0;
        char *expect = first;
        for (void *p = first; p; p = *(void **)p, n++) {
            ASSERT_EQ(p, expect);
            expect += c.slot;
        }
        EXPECT_EQ(n, c.objects);
        // The byte statistics grow by objects × slot, not by chunk_bytes: 262120 rather than
        // 262144 in the first case.
        expect_bytes += (int64_t)c.objects * c.slot;
    }
    EXPECT_TRUE(qtest::log_has("Allocating   6553 objects of size     40 (   262120 bytes), type 'thing'"));
    int64_t bytes1 = 0;
    int32_t chunks1 = 0;
    // Either output pointer may be null; only the other one is filled.
    xirr_bulk_allocate_statistics(&bytes1, nullptr);
    xirr_bulk_allocate_statistics(nullptr, &chunks1);
    EXPECT_EQ(bytes1 - bytes0, expect_bytes);
    EXPECT_EQ(chunks1 - chunks0, 5);
}

// Objects of 24 bytes, refilled 96 bytes at a time, which is four objects per chunk.
static constinit xirr_bulk_pool test_pool("test record", 24, 24 * 4);

TEST(BulkPool, TakeAndGiveBack)
{
    std::set<void *> seen;
    static std::vector<void *> taken;  // objects in use stay reachable, as in a real owner
    // Ten takes at four objects per chunk need three chunks: 4 + 4 + 2.
    for (int i = 0; i < 10; i++) {  // crosses two refills
        void *p = test_pool.take();
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(seen.insert(p).second);
        // Filling the whole object writes over the link word, so the pool must not read a taken
        // object's contents.
        memset(p, 0xAB, 24);
        taken.push_back(p);
    }
    int32_t chunks = 0;
    xirr_bulk_allocate_statistics(nullptr, &chunks);
    EXPECT_EQ(chunks, 3);
    // The last object given back is the first one taken again: taken[7] comes out before taken[3].
    test_pool.give_back(taken[3]);
    test_pool.give_back(taken[7]);
    EXPECT_EQ(test_pool.take(), taken[7]);
    EXPECT_EQ(test_pool.take(), taken[3]);
}
