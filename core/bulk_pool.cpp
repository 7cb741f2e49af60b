// bulk_pool.cpp - chunk allocation for the object pools and its process-wide statistics.
//
// A chunk whose size is a power of two from 64 KiB to 2 MiB comes from a slab (slab_alloc.h), so a pool
// that grows under a text flood faults in huge pages where the system has them; other sizes, and a
// chunk no slab can give, come from the heap.
#include "bulk_pool.h"

#include <atomic>
#include <cstdlib>

#include "debug_log.h"
#include "fixed_string.h"
#include "slab_alloc.h"

// Constant initialised: pools in other files may allocate before any static constructor here runs.
static constinit std::atomic<int64_t> total_chunk_bytes{0};
static constinit std::atomic<int32_t> total_chunks{0};

// Every chunk stays listed here for the life of the process, so a chunk whose objects are all handed
// out, or whose pool was already destroyed at exit, is still reachable (and never reported as a leak).
struct bulk_chunk_record {
    void *chunk;
    bulk_chunk_record *next;
};
static constinit std::atomic<bulk_chunk_record *> chunk_records{nullptr};

static void remember_chunk(void *chunk)
{
    bulk_chunk_record *r = (bulk_chunk_record *)malloc(sizeof(bulk_chunk_record));
    if (!r) return;  // only the bookkeeping is lost
    r->chunk = chunk;
    r->next = chunk_records.load();
    while (!chunk_records.compare_exchange_weak(r->next, r)) {
    }
}

void *xirr_bulk_allocate_unlinked(int32_t object_size, const char *type_name, int32_t chunk_bytes,
                                  int32_t *count_out, int32_t *slot_out)
{
    if (!type_name) type_name = "(null)";
    int32_t slot = object_size <= 8 ? 8 : (int32_t)(((int64_t)object_size + 7) / 8 * 8);
    int32_t count = chunk_bytes / slot;
    if (count < 1) count = 1;
    int64_t bytes = (int64_t)count * slot;

    xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_POOL, "Allocating %6d objects of size %6d (%9d bytes), type '%s'",
                  (int)count, (int)slot, (int)bytes, type_name);

    char *chunk = nullptr;
    if (xirr_slab_fits((size_t)chunk_bytes)) chunk = (char *)xirr_slab_take((size_t)chunk_bytes);
    if (!chunk) chunk = (char *)malloc((size_t)bytes);
    if (!chunk) {
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_POOL,
                      "Error in xirr_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), type "
                      "'%s'.  Trying single object.",
                      (int)count, (int)slot, (int)bytes, type_name);
        count = 1;
        bytes = slot;
        chunk = (char *)malloc((size_t)bytes);
        if (!chunk) {
            xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_POOL,
                          "Error in xirr_bulk_allocate(), malloc failed for %6d objects of size %6d (%9d bytes), "
                          "type '%s'.  Failing and exiting.",
                          1, (int)slot, (int)slot, type_name);
            exit(1);
        }
    }
    total_chunk_bytes += bytes;
    total_chunks += 1;
    remember_chunk(chunk);
    if (count_out) *count_out = count;
    if (slot_out) *slot_out = slot;
    return chunk;
}

void *xirr_bulk_allocate(int32_t object_size, const char *type_name, int32_t chunk_bytes)
{
    int32_t count = 0, slot = 0;
    char *chunk = (char *)xirr_bulk_allocate_unlinked(object_size, type_name, chunk_bytes, &count, &slot);
    for (int32_t i = 0; i < count - 1; i++) *(void **)(chunk + (int64_t)i * slot) = chunk + (int64_t)(i + 1) * slot;
    *(void **)(chunk + (int64_t)(count - 1) * slot) = nullptr;
    return chunk;
}

void xirr_bulk_allocate_statistics(int64_t *bytes_out, int32_t *chunks_out)
{
    if (bytes_out) *bytes_out = total_chunk_bytes.load();
    if (chunks_out) *chunks_out = total_chunks.load();
}
