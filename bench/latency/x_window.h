// x_window.h - what the outside readers of bench/latency share (visible_gap.cpp, startup_watch.cpp):
// the monotonic clock, a sleep, and the search for a client's window by its title over their own X
// connection.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <time.h>

inline int64_t bench_now_us()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

inline void bench_sleep_us(int64_t us)
{
    if (us <= 0) return;
    struct timespec t;
    t.tv_sec = us / 1000000;
    t.tv_nsec = (us % 1000000) * 1000;
    nanosleep(&t, nullptr);
}

// The viewable window titled `name` (or "name - ...") and wider than min_width, at most `depth`
// levels below `under`; 0 when there is none.
inline Window bench_find_window(Display *d, Window under, const std::string &name, int depth, int min_width)
{
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; i++) {
        char *title = nullptr;
        if (XFetchName(d, children[i], &title) && title) {
            std::string t(title);
            XFree(title);
            XWindowAttributes a;
            if ((t == name || t.rfind(name + " - ", 0) == 0) && XGetWindowAttributes(d, children[i], &a) &&
                a.map_state == IsViewable && a.width > min_width)
                found = children[i];
        }
        if (!found && depth > 0) found = bench_find_window(d, children[i], name, depth - 1, min_width);
    }
    if (children) XFree(children);
    return found;
}
