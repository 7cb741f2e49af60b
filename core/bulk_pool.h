// bulk_pool.h - xirr_bulk_pool, a free list of equal-sized objects carved from large chunks by
// xirr_bulk_allocate; many small allocations become one per chunk, taken and given back in constant time.
//
// Chunks are never returned to the system. A free object keeps the next free object's address in its
// first machine word; objects are handed out uninitialised. Pools are static objects, constant
// initialised (no static constructor runs), used from one thread (the main thread).
#pragma once

#include <cstdint>

// A new chunk for objects of object_size bytes (slots rounded up to a multiple of 8, at least 8): as many
// as fit in chunk_bytes, at least one, already linked in address order (the last one's link NULL).
// Returns the first. When the chunk cannot be had one slot is tried; when even that fails the process
// exits with status 1 (logged): this is the one place the library ends the process.
void *xirr_bulk_allocate(int32_t object_size, const char *type_name, int32_t chunk_bytes);
// Stores the total bytes obtained for chunks and the number of chunks into the non-NULL pointers.
void xirr_bulk_allocate_statistics(int64_t *bytes_out, int32_t *chunks_out);

struct xirr_bulk_pool {
    void *free_list;        // first free object, or NULL
    const char *type_name;  // for messages; a constant text, not owned
    int32_t chunk_size;     // bytes per chunk
    int32_t object_size;    // bytes per object

    constexpr xirr_bulk_pool(const char *type, int32_t object_bytes, int32_t chunk_bytes)
        : free_list(nullptr), type_name(type), chunk_size(chunk_bytes), object_size(object_bytes)
    {
    }
    // Forgets the free list and the name; the chunks stay allocated.
    ~xirr_bulk_pool()
    {
        free_list = nullptr;
        type_name = nullptr;
    }
    xirr_bulk_pool(const xirr_bulk_pool &) = delete;
    xirr_bulk_pool &operator=(const xirr_bulk_pool &) = delete;

    // Sets the free list to a fresh chunk.
    void refill() { free_list = xirr_bulk_allocate(object_size, type_name, chunk_size); }
    // An uninitialised object (refilling first when the list is empty). Never NULL.
    void *take()
    {
        if (!free_list) refill();
        void *object = free_list;
        free_list = *(void **)object;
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
