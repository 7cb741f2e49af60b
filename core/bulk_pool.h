// bulk_pool.h - xirr_bulk_pool, a free list of equal-sized objects carved from large chunks by
// xirr_bulk_allocate; many small allocations become one per chunk, taken and given back in constant time.
//
// Chunks are never returned to the system. A free object keeps the next free object's address in its
// first machine word; objects are handed out uninitialised. Pools are static objects, constant
// initialised (no static constructor runs), used from one thread (the main thread).
//
// A pool hands out the objects given back first, then the newest chunk's objects in address order. It
// does not link a new chunk's objects up front: that would write every slot, and so fault in every
// page of the chunk, the moment the chunk arrives. Chunks of a power-of-two size from 64 KiB to 2 MiB
// come from the slabs of slab_alloc.h (huge pages where the system offers them), others from the heap.
#pragma once

#include <cstdint>

// A new chunk for objects of object_size bytes (slots rounded up to a multiple of 8, at least 8): as many
// as fit in chunk_bytes, at least one, already linked in address order (the last one's link NULL).
// Returns the first. When the chunk cannot be had one slot is tried; when even that fails the process
// exits with status 1 (logged): this is the one place the library ends the process.
void *xirr_bulk_allocate(int32_t object_size, const char *type_name, int32_t chunk_bytes);
// As xirr_bulk_allocate (the same message, fallback and statistics), but the chunk's objects are left
// unlinked and untouched: stores the object count and the slot size and returns the chunk.
void *xirr_bulk_allocate_unlinked(int32_t object_size, const char *type_name, int32_t chunk_bytes,
                                  int32_t *count_out, int32_t *slot_out);
// Stores the total bytes obtained for chunks and the number of chunks into the non-NULL pointers.
void xirr_bulk_allocate_statistics(int64_t *bytes_out, int32_t *chunks_out);

struct xirr_bulk_pool {
    void *free_list;        // first free object (given back), or NULL
    const char *type_name;  // for messages; a constant text, not owned
    int32_t chunk_size;     // bytes per chunk
    int32_t object_size;    // bytes per object
    char *fresh;            // the newest chunk's next object never handed out, or NULL
    char *fresh_end;        // the end of the newest chunk's objects (fresh == fresh_end: none left)
    int32_t slot;           // object_size rounded up to a multiple of 8, at least 8

    constexpr xirr_bulk_pool(const char *type, int32_t object_bytes, int32_t chunk_bytes)
        : free_list(nullptr), type_name(type), chunk_size(chunk_bytes), object_size(object_bytes),
          fresh(nullptr), fresh_end(nullptr), slot(object_bytes <= 8 ? 8 : (object_bytes + 7) / 8 * 8)
    {
    }
    // Forgets the free list and the name; the chunks stay allocated.
    ~xirr_bulk_pool()
    {
        free_list = nullptr;
        fresh = fresh_end = nullptr;
        type_name = nullptr;
    }
    xirr_bulk_pool(const xirr_bulk_pool &) = delete;
    xirr_bulk_pool &operator=(const xirr_bulk_pool &) = delete;

    // Makes a new chunk the source of fresh objects (what was left of the last one is unused).
    void refill()
    {
        int32_t count = 0, size = 0;
        fresh = (char *)xirr_bulk_allocate_unlinked(object_size, type_name, chunk_size, &count, &size);
        fresh_end = fresh + (int64_t)count * size;
    }
    // 1 when the next take needs a new chunk.
    int empty() const { return !free_list && fresh == fresh_end; }
    // An uninitialised object: the last one given back, else the newest chunk's next one (refilling
    // first when there is none). Never NULL.
    void *take()
    {
        if (free_list) {
            void *object = free_list;
            free_list = *(void **)object;
            return object;
        }
        if (fresh == fresh_end) refill();
        void *object = fresh;
        fresh += slot;
        return object;
    }
    // Gives an object taken from this pool back; it becomes the next one handed out.
    void give_back(void *object)
    {
        if (!object) return;
        *(void **)object = free_list;
        free_list = object;
    }
};
