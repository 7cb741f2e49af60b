// slab_alloc.h - large blocks for the scrollback's text and the object pools' chunks, carved from 2 MiB
// slabs mapped from the system and asked for transparent huge pages.
//
// Why: a text flood fills tens of megabytes of fresh memory a second, and the first touch of every 4 KiB
// page is a page fault, which on a virtual machine costs several microseconds of kernel time. A slab is
// 2 MiB, aligned to 2 MiB and (where the system offers transparent huge pages in "madvise" or "always"
// mode) marked with madvise(MADV_HUGEPAGE), so one fault maps the whole slab. Without huge pages the
// slabs still work, page by page, as the heap would.
//
// Policy: blocks of one size share a slab. A block given back is handed out again before a slab's blocks
// that were never used, those before an empty slab kept aside, and that before a new slab is mapped; a
// slab whose blocks have all come back is unmapped, except one that is kept so that a scrollback at its
// cap does not map and unmap a slab every few appends. Nothing is written into a block before it is
// handed out (the links of given-back blocks live in those blocks), so blocks never used stay untouched.
//
// Sizes: a power of two from 64 KiB to 2 MiB comes from a slab; any other size is mapped on its own
// (rounded up to whole pages) and unmapped when given back. Blocks are handed out uninitialised.
// Where slabs get huge pages, a worker thread (started with the first slab) keeps up to four slabs mapped
// and faulted in ahead, so the kernel's zeroing of new memory is paid off the window's thread.
// Thread-safe (one mutex, taken once per block, not per byte).
#pragma once

#include <cstddef>
#include <cstdint>

#define XIRR_SLAB_BYTES ((size_t)2 << 20)
#define XIRR_SLAB_MIN_BLOCK ((size_t)64 << 10)

// 1 when blocks of block_bytes are carved from slabs (a power of two from 64 KiB to 2 MiB), else 0.
int xirr_slab_fits(size_t block_bytes);
// A block of block_bytes (more than 0), aligned to 64 KiB when it fits a slab, else to a page. Null when
// the system gives no memory (logged). The caller owns it until xirr_slab_give.
void *xirr_slab_take(size_t block_bytes);
// Gives a block back with the size it was taken with (null is ignored). Cannot fail.
void xirr_slab_give(void *block, size_t block_bytes);

struct xirr_slab_statistics {
    int64_t mapped_bytes;   // slabs and single blocks mapped now (the empty slab kept aside included)
    int64_t used_bytes;     // bytes of the blocks handed out and not given back
    int32_t slabs;          // slabs mapped now
    int32_t huge_slabs;     // of those, slabs asked for huge pages
    int64_t slabs_unmapped; // slabs returned to the system since the start
    int64_t ready_bytes;    // slabs faulted in ahead by the worker, waiting to be used (not in mapped_bytes)
};
// Fills *out (a snapshot). Cannot fail.
void xirr_slab_stats(xirr_slab_statistics *out);

// Whether new slabs are asked for huge pages: -1 (the default) as the system's setting in
// /sys/kernel/mm/transparent_hugepage/enabled says ("always" or "madvise": yes; "never" or unreadable:
// no), 0 never (slabs are marked MADV_NOHUGEPAGE, even where the system's mode is "always"), 1 always.
// For tests and benchmarks; slabs already mapped keep what they were given.
void xirr_slab_set_huge_pages(int mode);
// 1 when a slab mapped now would be asked for huge pages, else 0.
int xirr_slab_huge_pages(void);
// How many slabs the worker keeps faulted in ahead: 0 to 4 (4 at start); 0 stops it. Waiting slabs beyond
// the new number are unmapped, and the call returns once no slab is being mapped, so that a test can look
// at the address space without a mapping arriving under it.
void xirr_slab_set_ready_ahead(int slabs);
