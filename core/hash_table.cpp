// hash_table.cpp - the chained hash table of item pointers and the one-at-a-time string hashes.
#include "hash_table.h"

#include <cstdlib>

#include "debug_log.h"
#include "fixed_string.h"
#include "free_and_null.h"

// A power of two, so a hash masked with bucket_count - 1 picks the bucket; every doubling keeps it
// one.
#define HASH_INITIAL_BUCKETS 256u
// A chain that already holds this many nodes when an insert arrives triggers the performance
// warning.
#define HASH_LONG_CHAIN 51
// Doubling stops here: a larger array would overflow the 32-bit count, and a weak hash shows in the
// chain-length warning long before.
#define HASH_MAX_BUCKETS (1u << 30)

VoidPointerHashTable::VoidPointerHashTable(xirr_item_hash_function ih, xirr_key_hash_function kh,
                                           xirr_item_compare_function cmp)
    : buckets(nullptr), bucket_count(0), mask(0), count(0), item_hash(ih), key_hash(kh), compare(cmp)
{
    buckets = (xirr_hash_node **)calloc(HASH_INITIAL_BUCKETS, sizeof(xirr_hash_node *));
    // bucket_count stays 0 and mask 0 here, so clear's loop does nothing and the later guards on
    // buckets keep add, find and remove harmless.
    if (!buckets) {
        xirr_warning("Error in VoidPointerHashTable(), initial table alloc failed.", XIRR_WARN_RESOURCE,
                     XIRR_SUB_GENERAL);
        return;
    }
    bucket_count = HASH_INITIAL_BUCKETS;
    mask = bucket_count - 1;
}

VoidPointerHashTable::~VoidPointerHashTable()
{
    clear();
    xirr_free_and_null(&buckets);
}

void VoidPointerHashTable::clear()
{
    for (uint32_t b = 0; b < bucket_count; b++) {
        xirr_hash_node *n = buckets[b];
        while (n) {
            xirr_hash_node *next = n->next;
            free(n);
            n = next;
        }
        buckets[b] = nullptr;
    }
    count = 0;
}

void VoidPointerHashTable::expand_hash_table()
{
    // A table without an array, or already at the cap, keeps its size; inserts still succeed, only
    // the chains grow longer.
    if (!buckets || bucket_count >= HASH_MAX_BUCKETS) return;
    uint32_t new_count = bucket_count * 2;
    xirr_hash_node **fresh = (xirr_hash_node **)calloc(new_count, sizeof(xirr_hash_node *));
    if (!fresh) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL,
                      "Error in VoidPointerHashTable::expand_hash_table(), unable to allocate table of size %d.  "
                      "Using old table.",
                      (int)new_count);
        return;
    }
    uint32_t new_mask = new_count - 1;
    for (uint32_t b = 0; b < bucket_count; b++) {
        xirr_hash_node *n = buckets[b];
        while (n) {
            xirr_hash_node *next = n->next;
            // Each node keeps its full hash, so moving it needs no item_hash call. With doubling,
            // a node goes to its old bucket or that plus the old count: hash 0x1A5 sits in bucket
            // 165 of 256 and in 421 of 512.
            uint32_t nb = n->hash & new_mask;
            n->next = fresh[nb];
            fresh[nb] = n;
            n = next;
        }
    }
    // The old array is freed only after every node is linked into the new one; the nodes
    // themselves are reused, not copied.
    free(buckets);
    buckets = fresh;
    bucket_count = new_count;
    mask = new_mask;
}

void VoidPointerHashTable::add(void *item)
{
    if (!buckets) return;
    // The check runs before the insert: with 256 buckets the add that finds count at 129 doubles
    // the table to 512.
    if (count > bucket_count / 2) expand_hash_table();
    uint32_t h = item_hash(item);
    uint32_t b = h & mask;
    int length = 0;
    // The walk compares pointers only, so two distinct items with equal keys both go in; it also
    // measures the chain for the warning.
    for (xirr_hash_node *n = buckets[b]; n; n = n->next) {
        if (n->item == item) {
            xirr_warning("Error in VoidPointerHashTable::add(), attempt to add duplicate thing.", XIRR_WARN_MISUSE,
                         XIRR_SUB_GENERAL);
            return;
        }
        length++;
    }
    if (length >= HASH_LONG_CHAIN) {
        xirr_warningf(XIRR_WARN_PERF, XIRR_SUB_GENERAL,
                      "Error in VoidPointerHashTable::add(), found %d things in bucket %d.",
                      length, (int)b);
    }
    xirr_hash_node *node = (xirr_hash_node *)malloc(sizeof(xirr_hash_node));
    if (!node) {
        xirr_warning("Error in VoidPointerHashTable::add(), unable to allocate node.", XIRR_WARN_RESOURCE,
                     XIRR_SUB_GENERAL);
        return;
    }
    node->hash = h;
    node->item = item;
    // New nodes go in front, which is why find returns the item added last among those with an
    // equal key.
    node->next = buckets[b];
    buckets[b] = node;
    count++;
}

void *VoidPointerHashTable::find(const void *key) const
{
    if (!buckets) return nullptr;
    // Looks up with key_hash, so an item is found only when its item_hash lands on the same value.
    uint32_t h = key_hash(key);
    for (xirr_hash_node *n = buckets[h & mask]; n; n = n->next)
        if (compare(n->item, key)) return n->item;
    return nullptr;
}

int VoidPointerHashTable::remove(const void *item)
{
    if (!buckets) return 0;
    uint32_t h = item_hash(item);
    // link holds the address of the pointer to rewrite, so unlinking the head node and a middle
    // node is the same step.
    xirr_hash_node **link = &buckets[h & mask];
    for (xirr_hash_node *n = *link; n; link = &n->next, n = n->next) {
        if (n->item == item) {
            *link = n->next;
            free(n);
            count--;
            return 1;
        }
    }
    return 0;
}

// One round of the one-at-a-time mix.
static inline uint32_t oat_step(uint32_t h, uint32_t c)
{
    h += c;
    h += h << 10;
    h ^= h >> 6;
    return h;
}

static inline uint32_t oat_final(uint32_t h)
{
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

uint32_t xirr_string_hash(const char *text)
{
    // The length's four bytes are mixed in after the text, low byte first; length wraps past 2^32
    // bytes.
    uint32_t h = 0x5D3B915Du;
    uint32_t length = 0;
    if (text) {
        for (const unsigned char *p = (const unsigned char *)text; *p; p++, length++) h = oat_step(h, *p);
    }
    for (int i = 0; i < 4; i++) h = oat_step(h, (length >> (8 * i)) & 0xFF);
    return oat_final(h);
}

uint32_t xirr_buffer_hash(const void *bytes, size_t length)
{
    // Here the length goes into the seed rather than after the bytes, so this hash and
    // xirr_string_hash need not agree on the same text.
    uint32_t h = 0x5D3B915Du + (uint32_t)length;
    const unsigned char *p = (const unsigned char *)bytes;
    if (p) {
        for (size_t i = 0; i < length; i++) h = oat_step(h, p[i]);
    }
    return oat_final(h);
}
