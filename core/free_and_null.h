// free_and_null.h - xirr_free_and_null, how a malloc'd block is released when its pointer lives on.
//
// A field, global or static (or a local used again) is released with xirr_free_and_null, so nothing can
// read or free the block a second time. A plain free() is right only where the pointer ends with it: a
// local or an unlinked node about to go out of scope, a field in its object's destructor, or a field
// given its new value on the next line.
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
