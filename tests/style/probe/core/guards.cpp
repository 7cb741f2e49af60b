// guards.cpp - level guards the token scan sees, and look-alikes that are not guards.
#include "probe_base.h"

void probe_guards(int ready, const char *name)
{
    /* a comment over
       two lines */ if (xirr_debug_level >= 2) XIRR_LOG(2, "plain\n");
    if (ready &&
        xirr_debug_level >= 3)
        XIRR_LOG(3, "plain\n");
    if (ready &&
        xirr_debug_level >= 3)  // style: level guard (builds the name)
        XIRR_LOG(3, "%s\n", costly(name));
    // if (xirr_debug_level >= 2) XIRR_LOG(2, "in a comment\n");
    const char *s = "if (xirr_debug_level >= 2)";
    if (xirr_debug_level_of(name) >= 2) XIRR_LOG(2, "a longer name\n");
}
