// slab_alloc.cpp - the slabs behind the scrollback's text blocks and the pools' chunks (see slab_alloc.h).
//
// Each slab has a small descriptor on the heap (so a 2 MiB slab holds exactly 2 MiB of blocks); the
// descriptors are kept sorted by address, and a block finds its slab by rounding its address down to
// 2 MiB. Per block size, a list holds the slabs that have a block to hand out.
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
    // Twice the size, then the unaligned ends go back: the slab starts on a 2 MiB boundary, as a huge
    // page must.
    void *raw = mmap(nullptr, 2 * XIRR_SLAB_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_POOL, "Error in xirr_slab_take(), mmap of %d KiB failed: %s.",
                      (int)(2 * XIRR_SLAB_BYTES >> 10), strerror(errno));
        free(s);
        return nullptr;
    }
    uintptr_t at = ((uintptr_t)raw + XIRR_SLAB_BYTES - 1) & ~(uintptr_t)(XIRR_SLAB_BYTES - 1);
    size_t head = at - (uintptr_t)raw;
    if (head) munmap(raw, head);
    size_t tail = XIRR_SLAB_BYTES - head;
    if (tail) munmap((char *)at + XIRR_SLAB_BYTES, tail);
    s->base = (char *)at;
    s->huge = 0;
    if (want_huge()) {
        if (madvise(s->base, XIRR_SLAB_BYTES, MADV_HUGEPAGE) == 0)
            s->huge = 1;
        else
            xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_POOL, "Slab without huge pages: madvise failed: %s.",
                          strerror(errno));
    } else if (huge_setting == 0) {
        madvise(s->base, XIRR_SLAB_BYTES, MADV_NOHUGEPAGE);   // also where the system's mode is "always"
    }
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
    pthread_mutex_unlock(&slab_mutex);
}

void xirr_slab_set_huge_pages(int mode)
{
    pthread_mutex_lock(&slab_mutex);
    huge_setting = mode < 0 ? -1 : mode > 0 ? 1 : 0;
    pthread_mutex_unlock(&slab_mutex);
}

int xirr_slab_huge_pages(void)
{
    pthread_mutex_lock(&slab_mutex);
    int h = want_huge();
    pthread_mutex_unlock(&slab_mutex);
    return h;
}
