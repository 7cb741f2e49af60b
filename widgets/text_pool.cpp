// text_pool.cpp - the chunk record pool of the text controls: one bulk pool of 256 KiB chunks (eight to a
// slab, so a flood faults the records in 2 MiB at a time where huge pages are offered).
#include "text_pool.h"

#include "bulk_pool.h"
#include "text_model.h"

static xirr_bulk_pool chunk_pool("class xirr_textctrl_chunk", (int32_t)sizeof(xirr_textctrl_chunk), 0x40000);
static int64_t records_taken = 0;
static int64_t records_free = 0;

void *xirr_text_pool_take(void)
{
    if (chunk_pool.empty()) {
        // Count what the new chunk brings (slots are rounded up to a multiple of 8).
        int64_t slot = chunk_pool.slot;
        records_free += 0x40000 / slot > 0 ? 0x40000 / slot : 1;
    }
    records_free--;
    records_taken++;
    return chunk_pool.take();
}

void xirr_text_pool_give(void *record)
{
    if (!record) return;
    chunk_pool.give_back(record);
    records_free++;
    records_taken--;
}

void xirr_text_pool_stats(int64_t *taken, int64_t *free_count, int64_t *bytes)
{
    if (taken) *taken = records_taken;
    if (free_count) *free_count = records_free;
    if (bytes) {
        int64_t total = 0;
        xirr_bulk_allocate_statistics(&total, nullptr);
        *bytes = total;
    }
}
