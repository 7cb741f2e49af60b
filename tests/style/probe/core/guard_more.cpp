// guard_more.cpp - the level tested in a switch, a while, in parentheses, negated, in arithmetic,
// reached through a reference or a pointer, and through macros that stand for it; beside reads, writes
// and prints of the level that are no test.
#include <atomic>
#include <cstdio>

#include "probe_base.h"

#define PROBE_LEVEL xirr_debug_level
#define PROBE_LEVEL_NOW() (xirr_debug_level.load())

void probe_guard_more(const char *name)
{
    switch (xirr_debug_level) {
    case 3: XIRR_LOG(3, "%s\n", name); break;
    }
    while (xirr_debug_level) break;
    bool loud = (xirr_debug_level) > 2;
    bool quiet = !xirr_debug_level;
    int over = xirr_debug_level - 2;
    int twice = 2 * xirr_debug_level.load();
    const std::atomic<int32_t> &level = xirr_debug_level;
    const std::atomic<int32_t> *at = &xirr_debug_level;
    int kept = xirr_debug_level;
    printf("%d\n", (int)xirr_debug_level);
    xirr_debug_level = kept;
    xirr_debug_level += 1;
    xirr_debug_level++;
    --xirr_debug_level;
    int cast = static_cast<int>(xirr_debug_level);
    std::printf("%d %d\n", xirr_debug_level.load(), cast);
    if (PROBE_LEVEL > 1) XIRR_LOG(1, "%s\n", name);
    bool now = PROBE_LEVEL_NOW() >= 2;
    int kept_too = PROBE_LEVEL;
    bool swapped = xirr_debug_level.fetch_add(0) > 2;
}
