// slab_alloc.cpp - the slabs behind the scrollback's text blocks and the pools' chunks (see slab_alloc.h).
//
// Each slab has a small descriptor on the heap (so a 2 MiB slab holds exactly 2 MiB of blocks); the
// descriptors are kept sorted by address, and a block finds its slab by rounding its address down to
// 2 MiB. Per block size, a list holds the slabs that have a block to hand out.
//
// Index:
//   [records and state]  the slab descriptor, the sorted table, the room lists, the ready list
//   [bookkeeping]        size classes, huge pages, room lists, table search, carving, aligned regions
//   [ready slabs]        the worker that maps and touches slabs ahead of need
//   [mapping]            a slab mapped and listed, unmapped; a block too large for any slab
//   [take and give]      xirr_slab_take, xirr_slab_give, statistics and settings
#include "slab_alloc.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"

#if defined(__SANITIZE_ADDRESS__)
#define SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SLAB_ASAN 1
#endif
#endif
#ifdef SLAB_ASAN
// Blocks given back are poisoned, so a use after give is still caught as it was with the heap.
#include <sanitizer/asan_interface.h>
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// ---- [records and state] ------------------------------------------------------------------------

namespace {

const int CLASS_COUNT = 6;   // 64 KiB, 128 KiB ... 2 MiB

struct slab {
    char *base;              // XIRR_SLAB_BYTES, aligned to XIRR_SLAB_BYTES
    size_t block_bytes;
    int32_t blocks;          // blocks in the slab
    int32_t fresh;           // blocks [fresh, blocks) were never handed out
    int32_t used;            // blocks handed out now
    int32_t huge;            // asked for huge pages
    void *free_list;         // given-back blocks, linked through their first word
    slab *room_next, *room_prev;   // in room[class] while it has a block to hand out
};

pthread_mutex_t slab_mutex = PTHREAD_MUTEX_INITIALIZER;
slab **table = nullptr;        // every mapped slab, sorted by base; heap, owned
int32_t table_count = 0, table_capacity = 0;
slab *room[CLASS_COUNT] = {};
slab *spare = nullptr;          // an empty slab kept aside (in the table, in no room list)
int huge_setting = -1;          // xirr_slab_set_huge_pages
int system_huge = -1;           // read from /sys once; -1 until then
int64_t mapped_bytes = 0, used_bytes = 0, slabs_unmapped = 0;
int32_t huge_slabs = 0;

// Slabs faulted in ahead of need by a worker thread, where slabs get huge pages. A flood grows the
// scrollback by a few hundred megabytes a second, and the kernel's zeroing of each new huge page at its
// first touch took about a quarter of the window's thread; the worker pays it on another core. At most
// READY_MAX slabs wait (not counted in mapped_bytes); a slab taken from them wakes the worker.
const int32_t READY_MAX = 4;
char *ready[READY_MAX];
int32_t ready_count = 0;
int32_t ready_target = READY_MAX;   // xirr_slab_set_ready_ahead
int ready_worker_state = 0;     // 0 not started, 1 running, -1 could not start or could not map: off
int ready_worker_busy = 0;      // mapping or touching a slab, outside the mutex
pthread_cond_t ready_wanted = PTHREAD_COND_INITIALIZER;
pthread_cond_t ready_worker_idle = PTHREAD_COND_INITIALIZER;

// ---- [bookkeeping] ------------------------------------------------------------------------------

int class_of(size_t block_bytes)
{
    int c = 0;
    for (size_t b = XIRR_SLAB_MIN_BLOCK; b < block_bytes; b <<= 1) c++;
    return c;
}

size_t page_round(size_t n)
{
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return (n + page - 1) / page * page;
}

// Called with the mutex held.
int want_huge()
{
    if (huge_setting >= 0) return huge_setting;
    if (system_huge < 0) {
        system_huge = 0;
        char text[128] = "";
        FILE *f = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
        if (f) {
            size_t n = fread(text, 1, sizeof(text) - 1, f);
            text[n] = 0;
            fclose(f);
        }
        if (strstr(text, "[always]") || strstr(text, "[madvise]")) system_huge = 1;
        xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_POOL, "Slabs of %d KiB, transparent huge pages %s.",
                      (int)(XIRR_SLAB_BYTES >> 10), system_huge ? "asked for" : "not offered");
    }
    return system_huge;
}

void room_insert(int c, slab *s)
{
    s->room_prev = nullptr;
    s->room_next = room[c];
    if (room[c]) room[c]->room_prev = s;
    room[c] = s;
}

void room_remove(int c, slab *s)
{
    if (s->room_prev)
        s->room_prev->room_next = s->room_next;
    else if (room[c] == s)
        room[c] = s->room_next;
    if (s->room_next) s->room_next->room_prev = s->room_prev;
    s->room_next = s->room_prev = nullptr;
}

// Index of the first table entry whose base is not below base.
int32_t table_search(const char *base)
{
    int32_t lo = 0, hi = table_count;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (table[mid]->base < base)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void carve(slab *s, size_t block_bytes)
{
    s->block_bytes = block_bytes;
    s->blocks = (int32_t)(XIRR_SLAB_BYTES / block_bytes);
    s->fresh = 0;
    s->used = 0;
    s->free_list = nullptr;
}

// A 2 MiB region on a 2 MiB boundary (twice the size is mapped, then the unaligned ends go back, as a
// huge page must start on its own size). Null when the system gives no memory; errno says why.
char *map_aligned_region()
{
    void *raw = mmap(nullptr, 2 * XIRR_SLAB_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t at = ((uintptr_t)raw + XIRR_SLAB_BYTES - 1) & ~(uintptr_t)(XIRR_SLAB_BYTES - 1);
    size_t head = at - (uintptr_t)raw;
    if (head) munmap(raw, head);
    size_t tail = XIRR_SLAB_BYTES - head;
    if (tail) munmap((char *)at + XIRR_SLAB_BYTES, tail);
    return (char *)at;
}

// ---- [ready slabs] ------------------------------------------------------------------------------

// The worker: keeps READY_MAX slabs mapped, asked for huge pages and touched, while slabs get huge pages.
// It holds the mutex only to look at and fill the list, never while it maps or touches.
void *ready_worker(void *)
{
    pthread_mutex_lock(&slab_mutex);
    for (;;) {
        while (ready_count >= ready_target || want_huge() != 1) pthread_cond_wait(&ready_wanted, &slab_mutex);
        ready_worker_busy = 1;
        pthread_mutex_unlock(&slab_mutex);
        char *base = map_aligned_region();
        if (base && madvise(base, XIRR_SLAB_BYTES, MADV_HUGEPAGE) != 0) {
            int e = errno;
            munmap(base, XIRR_SLAB_BYTES);
            errno = e;
            base = nullptr;
        }
        int why = errno;
        if (base) {
            size_t page = (size_t)sysconf(_SC_PAGESIZE);
            for (size_t o = 0; o < XIRR_SLAB_BYTES; o += page) ((volatile char *)base)[o] = 0;
        }
        pthread_mutex_lock(&slab_mutex);
        ready_worker_busy = 0;
        pthread_cond_broadcast(&ready_worker_idle);
        if (!base) {
            // No memory now or no huge pages after all: slabs are mapped where they are needed, as before.
            ready_worker_state = -1;
            pthread_mutex_unlock(&slab_mutex);
            xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_POOL, "Slabs are no longer faulted in ahead: %s.",
                          strerror(why));
            return nullptr;
        }
        if (ready_count < ready_target && want_huge() == 1)
            ready[ready_count++] = base;
        else
            munmap(base, XIRR_SLAB_BYTES);
    }
}

// A child made by fork has no worker, and the mutex must not be left held by a thread that is not there.
void fork_prepare()
{
    pthread_mutex_lock(&slab_mutex);
}
void fork_parent()
{
    pthread_mutex_unlock(&slab_mutex);
}
void fork_child()
{
    ready_worker_state = 0;
    ready_worker_busy = 0;
    pthread_mutex_unlock(&slab_mutex);
}

// Called with the mutex held, after a slab was mapped or taken from the ready list.
void want_ready_slabs()
{
    if (want_huge() != 1 || ready_worker_state < 0) return;
    if (ready_worker_state == 0) {
        static int fork_handlers = 0;
        if (!fork_handlers) fork_handlers = pthread_atfork(fork_prepare, fork_parent, fork_child) == 0 ? 1 : 0;
        pthread_attr_t attr;
        pthread_t thread;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        ready_worker_state = pthread_create(&thread, &attr, ready_worker, nullptr) == 0 ? 1 : -1;
        pthread_attr_destroy(&attr);
        if (ready_worker_state < 0) return;
    }
    pthread_cond_signal(&ready_wanted);
}

// Called with the mutex held: waiting slabs beyond keep go back to the system.
void drop_ready_slabs(int32_t keep)
{
    while (ready_count > keep) munmap(ready[--ready_count], XIRR_SLAB_BYTES);
}

// ---- [mapping] ----------------------------------------------------------------------------------

// Maps a new aligned slab and lists it; null when the system has no memory (logged).
slab *map_slab()
{
    if (table_count == table_capacity) {
        int32_t capacity = table_capacity ? table_capacity * 2 : 64;
        slab **t = (slab **)realloc(table, (size_t)capacity * sizeof(*t));
        if (!t) return nullptr;
        table = t;
        table_capacity = capacity;
    }
    slab *s = (slab *)malloc(sizeof(slab));
    if (!s) return nullptr;
    s->huge = 0;
    if (ready_count > 0 && want_huge() == 1) {
        s->base = ready[--ready_count];   // asked for huge pages and touched by the worker
        s->huge = 1;
    } else {
        s->base = map_aligned_region();
        if (!s->base) {
            xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_POOL,
                          "Error in xirr_slab_take(), mmap of %d KiB failed: %s.", (int)(2 * XIRR_SLAB_BYTES >> 10),
                          strerror(errno));
            free(s);
            return nullptr;
        }
    }
    if (!s->huge && want_huge()) {
        if (madvise(s->base, XIRR_SLAB_BYTES, MADV_HUGEPAGE) == 0)
            s->huge = 1;
        else
            xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_POOL, "Slab without huge pages: madvise failed: %s.",
                          strerror(errno));
    } else if (!s->huge && huge_setting == 0) {
        madvise(s->base, XIRR_SLAB_BYTES, MADV_NOHUGEPAGE);   // also where the system's mode is "always"
    }
    want_ready_slabs();
    SLAB_POISON(s->base, XIRR_SLAB_BYTES);
    int32_t i = table_search(s->base);
    memmove(table + i + 1, table + i, (size_t)(table_count - i) * sizeof(*table));
    table[i] = s;
    table_count++;
    mapped_bytes += (int64_t)XIRR_SLAB_BYTES;
    huge_slabs += s->huge;
    return s;
}

void unmap_slab(slab *s)
{
    int32_t i = table_search(s->base);
    if (i < table_count && table[i] == s) {
        memmove(table + i, table + i + 1, (size_t)(table_count - i - 1) * sizeof(*table));
        table_count--;
    }
    SLAB_UNPOISON(s->base, XIRR_SLAB_BYTES);   // the addresses may be mapped again by anyone
    munmap(s->base, XIRR_SLAB_BYTES);
    mapped_bytes -= (int64_t)XIRR_SLAB_BYTES;
    huge_slabs -= s->huge;
    slabs_unmapped++;
    free(s);
}

void *take_single(size_t bytes)
{
    size_t n = page_round(bytes);
    void *p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_POOL, "Error in xirr_slab_take(), mmap of %lld bytes failed: %s.",
                      (long long)n, strerror(errno));
        return nullptr;
    }
    pthread_mutex_lock(&slab_mutex);
    mapped_bytes += (int64_t)n;
    used_bytes += (int64_t)n;
    pthread_mutex_unlock(&slab_mutex);
    return p;
}

}  // namespace

// ---- [take and give] ----------------------------------------------------------------------------

int xirr_slab_fits(size_t block_bytes)
{
    return block_bytes >= XIRR_SLAB_MIN_BLOCK && block_bytes <= XIRR_SLAB_BYTES &&
           (block_bytes & (block_bytes - 1)) == 0;
}

void *xirr_slab_take(size_t block_bytes)
{
    if (block_bytes == 0) return nullptr;
    if (!xirr_slab_fits(block_bytes)) return take_single(block_bytes);
    int c = class_of(block_bytes);
    pthread_mutex_lock(&slab_mutex);
    // A block given back (its pages are in memory already), else one never used, else a new slab.
    slab *s = room[c];
    while (s && !s->free_list) s = s->room_next;
    if (!s) s = room[c];
    if (!s) {
        if (spare) {
            s = spare;
            spare = nullptr;
        } else {
            s = map_slab();
        }
        if (!s) {
            pthread_mutex_unlock(&slab_mutex);
            return nullptr;
        }
        carve(s, block_bytes);
        room_insert(c, s);
    }
    char *block;
    if (s->free_list) {
        block = (char *)s->free_list;
        SLAB_UNPOISON(block, sizeof(void *));
        s->free_list = *(void **)block;
    } else {
        block = s->base + (size_t)s->fresh * block_bytes;
        s->fresh++;
    }
    s->used++;
    if (!s->free_list && s->fresh == s->blocks) room_remove(c, s);
    used_bytes += (int64_t)block_bytes;
    pthread_mutex_unlock(&slab_mutex);
    SLAB_UNPOISON(block, block_bytes);
    return block;
}

void xirr_slab_give(void *block, size_t block_bytes)
{
    if (!block) return;
    if (!xirr_slab_fits(block_bytes)) {
        size_t n = page_round(block_bytes);
        munmap(block, n);
        pthread_mutex_lock(&slab_mutex);
        mapped_bytes -= (int64_t)n;
        used_bytes -= (int64_t)n;
        pthread_mutex_unlock(&slab_mutex);
        return;
    }
    char *base = (char *)((uintptr_t)block & ~(uintptr_t)(XIRR_SLAB_BYTES - 1));
    pthread_mutex_lock(&slab_mutex);
    int32_t i = table_search(base);
    slab *s = i < table_count && table[i]->base == base ? table[i] : nullptr;
    if (!s || s->block_bytes != block_bytes || s->used <= 0 || ((char *)block - base) % (ptrdiff_t)block_bytes) {
        pthread_mutex_unlock(&slab_mutex);
        xirr_warningf(XIRR_WARN_MISUSE, XIRR_SUB_POOL,
                      "Error in xirr_slab_give(), %p (%lld bytes) was not taken from a slab; kept as it is.", block,
                      (long long)block_bytes);
        return;
    }
    int c = class_of(block_bytes);
    if (!s->free_list && s->fresh == s->blocks) room_insert(c, s);
    *(void **)block = s->free_list;
    s->free_list = block;
    SLAB_POISON((char *)block + sizeof(void *), block_bytes - sizeof(void *));
    s->used--;
    used_bytes -= (int64_t)block_bytes;
    if (s->used == 0) {
        room_remove(c, s);
        if (!spare) {
            SLAB_POISON(s->base, XIRR_SLAB_BYTES);
            spare = s;
        } else {
            unmap_slab(s);
        }
    }
    pthread_mutex_unlock(&slab_mutex);
}

void xirr_slab_stats(xirr_slab_statistics *out)
{
    if (!out) return;
    pthread_mutex_lock(&slab_mutex);
    out->mapped_bytes = mapped_bytes;
    out->used_bytes = used_bytes;
    out->slabs = table_count;
    out->huge_slabs = huge_slabs;
    out->slabs_unmapped = slabs_unmapped;
    out->ready_bytes = (int64_t)ready_count * (int64_t)XIRR_SLAB_BYTES;
    pthread_mutex_unlock(&slab_mutex);
}

void xirr_slab_set_huge_pages(int mode)
{
    pthread_mutex_lock(&slab_mutex);
    huge_setting = mode < 0 ? -1 : mode > 0 ? 1 : 0;
    if (want_huge() != 1) drop_ready_slabs(0);
    pthread_mutex_unlock(&slab_mutex);
}

int xirr_slab_huge_pages(void)
{
    pthread_mutex_lock(&slab_mutex);
    int h = want_huge();
    pthread_mutex_unlock(&slab_mutex);
    return h;
}

void xirr_slab_set_ready_ahead(int slabs)
{
    pthread_mutex_lock(&slab_mutex);
    ready_target = slabs < 0 ? 0 : slabs > READY_MAX ? READY_MAX : slabs;
    drop_ready_slabs(ready_target);
    while (ready_worker_busy) pthread_cond_wait(&ready_worker_idle, &slab_mutex);
    drop_ready_slabs(ready_target);
    if (ready_count < ready_target && ready_worker_state > 0) pthread_cond_signal(&ready_wanted);
    pthread_mutex_unlock(&slab_mutex);
}
