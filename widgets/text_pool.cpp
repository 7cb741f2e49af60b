// text_pool.cpp - the chunk record pool of the text controls: a free list carved from 256 KiB blocks.
#include "text_pool.h"

#include <cstdlib>

#include "debug_log.h"
#include "text_model.h"

#define POOL_BLOCK_BYTES 0x40000

namespace {
struct free_record {
    free_record *next;
};
free_record *free_list = nullptr;
int64_t records_taken = 0;
int64_t records_free = 0;
int64_t block_bytes = 0;

void refill(void)
{
    size_t slot = (sizeof(xirr_textctrl_chunk) + 7) & ~(size_t)7;
    size_t count = POOL_BLOCK_BYTES / slot;
    if (count < 1) count = 1;
    char *block = (char *)malloc(count * slot);
    if (!block) {
        xirr_warning("Error in xirr_bulk_allocate(), malloc failed for chunk records of type 'class xirr_textctrl_chunk'.  Failing and exiting.",
                     XIRR_WARN_RESOURCE, XIRR_SUB_POOL);
        exit(1);
    }
    block_bytes += (int64_t)(count * slot);
    // Linked in address order; the first slot becomes the head.
    for (size_t i = 0; i < count; i++) {
        free_record *r = (free_record *)(block + i * slot);
        r->next = i + 1 < count ? (free_record *)(block + (i + 1) * slot) : free_list;
    }
    free_list = (free_record *)block;
    records_free += (int64_t)count;
}
}  // namespace

void *xirr_text_pool_take(void)
{
    if (!free_list) refill();
    free_record *r = free_list;
    free_list = r->next;
    records_free--;
    records_taken++;
    return r;
}

void xirr_text_pool_give(void *record)
{
    if (!record) return;
    free_record *r = (free_record *)record;
    r->next = free_list;
    free_list = r;
    records_free++;
    records_taken--;
}

void xirr_text_pool_stats(int64_t *taken, int64_t *free_count, int64_t *bytes)
{
    if (taken) *taken = records_taken;
    if (free_count) *free_count = records_free;
    if (bytes) *bytes = block_bytes;
}
