// fixed_string.cpp - the formatted append of xirr_fixed_string (everything else is inline).
#include "fixed_string.h"

#include <cstdio>

// Formats into the room left at the end of text, so earlier content is never rewritten.
void xirr_fixed_string::appendf(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vappendf(format, ap);
    va_end(ap);
}

void xirr_fixed_string::vappendf(const char *format, va_list ap)
{
    // A full string takes nothing more; room would be zero.
    if (length >= XIRR_FIXED_STRING_SIZE) return;
    int room = XIRR_FIXED_STRING_SIZE - length;
    int n = vsnprintf(text + length, (size_t)room, format, ap);
    if (n < 0) {
        text[length] = 0;
        return;
    }
    // n counts the whole formatted output, so n >= room means it was cut: length goes to the
    // capacity, which marks the string full.
    if (n >= room) {
        length = XIRR_FIXED_STRING_SIZE;
        text[XIRR_FIXED_STRING_SIZE - 1] = 0;
    } else {
        length += n;
    }
}
