// text_pool.h - the process-wide pool of text chunk records shared by every text control.
//
// Records are handed out uninitialised and taken back in constant time; the blocks they are carved
// from (slab blocks of 256 KiB, slab_alloc.h) are never returned to the system. Main thread only (no lock).
#pragma once

#include <cstdint>

// A record of sizeof(xirr_textctrl_chunk) bytes. Never null: running out of memory ends the process
// after logging, as every pooled allocation does.
void *xirr_text_pool_take(void);
// Gives a record back (null is ignored).
void xirr_text_pool_give(void *record);
// Records handed out and not given back, records on the free list, and the bytes all bulk pools
// obtained (the allocator keeps one total).
void xirr_text_pool_stats(int64_t *taken, int64_t *free_count, int64_t *bytes);
