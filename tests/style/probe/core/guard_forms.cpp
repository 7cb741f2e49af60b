// guard_forms.cpp - level guards outside an if (a local, a macro, a conditional expression), beside
// reads of the level that are no guard.
#include <iostream>

#include "probe_base.h"

#define PROBE_LOUD (xirr_debug_level >= 3)

void probe_guard_forms(const char *name)
{
    int loud = xirr_debug_level.load() > 2;
    if (loud) XIRR_LOG(3, "%s\n", name);
    xirr_debug_level >= 2 ? XIRR_LOG(2, "plain\n") : (void)0;
    int costly = 2 <= xirr_debug_level;  // style: level guard (builds the name)
    int old = xirr_debug_level.load();
    xirr_debug_level = old;
    std::cout << xirr_debug_level << "\n";
    const char *p = "xirr_debug_level > 2";
}
