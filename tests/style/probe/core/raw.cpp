// raw.cpp - a raw string with a line that opens like a comment: what follows it is still code.
#include <cstring>

#include "probe_base.h"

const char *probe_banner = R"(
/* not a comment
strcpy(a, b);
)";

void probe_after_raw(char *a, const char *b)
{
    strcpy(a, b);
    if (xirr_debug_level >= 2) XIRR_LOG(2, "after the raw string\n");
}
