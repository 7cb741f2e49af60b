// pointer_list.cpp - growth of xirr_pointer_list from its inline slots to a doubling heap array.
#include "pointer_list.h"

#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "fixed_string.h"

// Cap on entries: doubling past this would overflow the 32-bit capacity.
#define POINTER_LIST_MAX (1 << 30)

// Starts on the inline slots, so the first 64 appends never allocate.
xirr_pointer_list::xirr_pointer_list() : storage(inline_slots), capacity(XIRR_POINTER_LIST_INLINE), count(0)
{
    inline_slots[0] = nullptr;
}

xirr_pointer_list::~xirr_pointer_list()
{
    if (storage != inline_slots) free(storage);
    storage = inline_slots;
    capacity = XIRR_POINTER_LIST_INLINE;
    count = 0;
}

int xirr_pointer_list::append(void *pointer)
{
    if (count >= capacity) {
        void **grown = nullptr;
        // Capacities double as 64, 128 and so on. At POINTER_LIST_MAX the capacity stops growing,
        // nothing is allocated, and append fails with a log line.
        int32_t new_capacity = capacity < POINTER_LIST_MAX ? capacity * 2 : capacity;
        if (new_capacity > capacity) grown = (void **)malloc(sizeof(void *) * (size_t)new_capacity);
        if (!grown) {
            xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_GENERAL,
                          "Error in xirr_pointer_list::append(), unable to grow to %d entries.",
                          (int)new_capacity);
            // On failure storage, capacity and count are untouched.
            return 0;
        }
        // Only count entries are copied. The old array is freed only when it came from the heap,
        // and the inline slots are left unused.
        memcpy(grown, storage, sizeof(void *) * (size_t)count);
        if (storage != inline_slots) free(storage);
        storage = grown;
        capacity = new_capacity;
    }
    storage[count++] = pointer;
    return 1;
}
