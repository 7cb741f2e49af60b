// hash_table.h - VoidPointerHashTable, a chained hash table of untyped item pointers whose hashing and
// key comparison the owner supplies, and the string and buffer hashes that owners use with it.
//
// The table owns its nodes and bucket array, never the items. It keeps its load at or below one half by
// doubling before an insert and warns about chains longer than 50, which point to a weak hash. One
// thread at a time; not copyable.
#pragma once

#include <cstddef>
#include <cstdint>

// Hash of a stored item; must equal the key hash of every key that compare accepts for it.
typedef uint32_t (*xirr_item_hash_function)(const void *item);
// Hash of a lookup key.
typedef uint32_t (*xirr_key_hash_function)(const void *key);
// Non-zero when the item holds the key.
typedef int (*xirr_item_compare_function)(const void *item, const void *key);

struct xirr_hash_node {
    uint32_t hash;
    void *item;  // the owner's; never freed by the table
    xirr_hash_node *next;
};

class VoidPointerHashTable {
public:
    // 256 empty buckets. When the bucket array cannot be had the failure is logged and the table stays
    // empty for good: find gives NULL, remove 0, add stores nothing.
    VoidPointerHashTable(xirr_item_hash_function item_hash, xirr_key_hash_function key_hash,
                         xirr_item_compare_function compare);
    // Deletes every node and the bucket array; the items are untouched.
    ~VoidPointerHashTable();
    VoidPointerHashTable(const VoidPointerHashTable &) = delete;
    VoidPointerHashTable &operator=(const VoidPointerHashTable &) = delete;

    // Inserts item in front of its chain (doubling the table first when count > buckets / 2). The very
    // same pointer twice is logged and kept once; different items with equal keys are both kept.
    void add(void *item);
    // The first item of the key's chain that compare accepts (the one added last), or NULL.
    void *find(const void *key) const;
    // Unlinks the node holding exactly this pointer. 1 when found, 0 otherwise. Never shrinks.
    int remove(const void *item);
    // Deletes every node; the bucket array stays.
    void clear();
    // Doubles the bucket count; on failure logs and keeps the old array.
    void expand_hash_table();

    uint32_t get_count() const { return count; }
    uint32_t get_bucket_count() const { return bucket_count; }

private:
    xirr_hash_node **buckets;  // owned (calloc'd) array of bucket_count chain heads, each chain's nodes owned
                               // too; NULL when the first array could not be had
    uint32_t bucket_count;
    uint32_t mask;
    uint32_t count;
    xirr_item_hash_function item_hash;
    xirr_key_hash_function key_hash;
    xirr_item_compare_function compare;
};

// One-at-a-time hash of a NUL-terminated text with the length folded in. NULL hashes like "".
uint32_t xirr_string_hash(const char *text);
// The variant for length bytes (NULL with length 0 allowed).
uint32_t xirr_buffer_hash(const void *bytes, size_t length);
