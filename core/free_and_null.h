// free_and_null.h - xirr_free_and_null, the one way a malloc'd block held in a pointer is released.
//
// Header only and free of other project headers, so the debug log can use it without depending on the
// word functions (which log).
#pragma once

#include <cstdlib>

// Frees *p (a malloc'd block) and sets it to NULL when both are non-NULL.
template <class T> inline void xirr_free_and_null(T **p)
{
    if (p && *p) {
        free((void *)*p);
        *p = nullptr;
    }
}
