// startup_watch.cpp - how soon a client started right after this program shows its window and sends its
// first line, seen from outside: a second X connection looks for the client's window, and the sim's log
// is read for the first line the sim received. bench/latency/screen_memory.sh starts it just before the
// client, so its own start is the client's (a few milliseconds early).
//
//   startup_watch --name TITLE --log PATH [--prefix TEXT] [--poll-us N] [--max-seconds N]
//
// TITLE: the window is the viewable one whose title is TITLE or starts with "TITLE - " (as
// visible_gap.cpp finds it). PATH: the sim's output; the first line of it that starts with TEXT
// (default "game 1 recv ") is the first line the server got. Both are polled every --poll-us (default
// 2000). Prints one line, -1 for what never came within --max-seconds (default 60):
//   startup window_ms=W first_line_ms=L
// It is a measuring tool, never a test: the figures depend on the machine and its load.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <time.h>

#include "x_window.h"

namespace {

// A window that goes away between the query and the look at it is no error of ours.
int on_x_error(Display *, XErrorEvent *) { return 0; }

// 1 when a line of the file starts with prefix. The file grows while it is read: *offset is how far
// whole lines were read, and the search goes on from there.
int file_has_line(const std::string &path, const std::string &prefix, long *offset)
{
    FILE *f = fopen(path.c_str(), "r");
    if (!f) return 0;
    int found = 0;
    if (fseek(f, *offset, SEEK_SET) == 0) {
        char line[4096];
        while (!found && fgets(line, sizeof line, f)) {
            const size_t n = strlen(line);
            if (n == 0 || line[n - 1] != '\n') break;  // a line still being written: read again next time
            *offset += (long)n;
            found = strncmp(line, prefix.c_str(), prefix.size()) == 0;
        }
    }
    fclose(f);
    return found;
}

}  // namespace

int main(int argc, char **argv)
{
    const int64_t began = bench_now_us();
    std::string name, log, prefix = "game 1 recv ";
    int64_t poll_us = 2000, max_us = 60000000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--name") name = argv[i + 1];
        else if (a == "--log") log = argv[i + 1];
        else if (a == "--prefix") prefix = argv[i + 1];
        else if (a == "--poll-us") poll_us = atoi(argv[i + 1]);
        else if (a == "--max-seconds") max_us = 1000000LL * atoi(argv[i + 1]);
        else {
            fprintf(stderr, "startup_watch: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (name.empty() || log.empty()) {
        fprintf(stderr, "usage: startup_watch --name TITLE --log PATH [--prefix TEXT] [--poll-us N] [--max-seconds N]\n");
        return 2;
    }
    XSetErrorHandler(on_x_error);
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        printf("startup no display\n");
        return 1;
    }
    int64_t window_us = -1, line_us = -1;
    long offset = 0;
    while ((window_us < 0 || line_us < 0) && bench_now_us() - began < max_us) {
        const int64_t t = bench_now_us();
        if (window_us < 0 && bench_find_window(d, DefaultRootWindow(d), name, 2, 0) != 0) window_us = t - began;
        if (line_us < 0 && file_has_line(log, prefix, &offset)) line_us = t - began;
        bench_sleep_us(poll_us);
    }
    printf("startup window_ms=%.1f first_line_ms=%.1f\n", window_us < 0 ? -1.0 : window_us / 1000.0,
           line_us < 0 ? -1.0 : line_us / 1000.0);
    XCloseDisplay(d);
    return 0;
}
