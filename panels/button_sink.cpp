// button_sink.cpp - the button panels' shared tag-number parser.
#include "button_sink.h"

#include <cstdint>

int xirr_button_tag_number(const char *digits, int32_t *number, const char **end)
{
    int64_t v = 0;
    const char *p = digits;
    int any = 0;
    if (p) {
        for (; *p >= '0' && *p <= '9'; p++) {
            any = 1;
            if (v <= INT32_MAX) v = v * 10 + (*p - '0');  // stops growing once out of range
        }
    }
    if (v > INT32_MAX) v = INT32_MAX;
    *number = (int32_t)v;
    if (end) *end = p;
    return any;
}
