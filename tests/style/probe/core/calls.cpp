// calls.cpp - banned calls in each spelling, the look-alikes that are allowed, and the level guard.
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "probe_base.h"

void probe_calls(char *a, const char *b, FILE *f, struct holder &h)
{
    strcpy(a, b);
    std::strcpy(a, b);
    ::strcat(a, b);
    std::system("true");
    snprintf(a, 4, "%s", b);
    fgets(a, 4, f);
    h.system(1);
    xirr_shell::popen(a);
    const char *t = "sprintf(a, b)";  // strcpy(a, b) in a comment
    if (xirr_debug_level >= 2) XIRR_LOG(2, "plain\n");
    if (xirr_debug_level >= 3) XIRR_LOG(3, "%s\n", costly(a));  // style: level guard (builds the name)
}
