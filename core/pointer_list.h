// pointer_list.h - xirr_pointer_list, a growable array of pointers that needs no heap memory for its
// first 64 entries (a directory scan on the stack usually fits).
//
// The owner reads the entries through storage and count directly. Not copyable or movable: storage may
// point into the object itself.
#pragma once

#include <cstdint>

#define XIRR_POINTER_LIST_INLINE 64

struct xirr_pointer_list {
    void *inline_slots[XIRR_POINTER_LIST_INLINE];
    void **storage;    // inline_slots at first, later a heap array owned by the list
    int32_t capacity;  // 64 at first, doubles on growth
    int32_t count;

    xirr_pointer_list();
    // Frees the heap array when there is one; the pointed-to objects are the owner's.
    ~xirr_pointer_list();
    xirr_pointer_list(const xirr_pointer_list &) = delete;
    xirr_pointer_list &operator=(const xirr_pointer_list &) = delete;
    xirr_pointer_list(xirr_pointer_list &&) = delete;
    xirr_pointer_list &operator=(xirr_pointer_list &&) = delete;

    // Stores pointer at index count. 1 when stored; 0 when the list could not grow (logged; the list is
    // unchanged and still usable).
    int append(void *pointer);
};
