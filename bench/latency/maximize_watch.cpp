// maximize_watch.cpp - what a player sees of a client's text when its window is maximised on a large
// screen, and what the client costs then, read from outside the client: a second X connection finds
// the client's window, asks the window manager to maximise it (_NET_WM_STATE), reads a band of the text
// area every few milliseconds while text trickles in, and reads the client's CPU time and memory from
// /proc.
//
// It knows nothing of the client, so it measures Quillet and a peer client (KildClient) the same way.
// From the maximise request on:
//   first maximise  the longest time the band stood still in the --after-ms that follow the request
//                   (the first change counts from the request), and the changes in that time;
//   steady          the next --steady-ms: the band's gaps between changes (median and longest), the
//                   client's CPU seconds, its resident memory and the shared part of it at the end;
//   later           resident memory --rss-after-ms after the request; then the window is restored and
//                   resident memory read --restore-ms later; with --huge WxH the window is then made
//                   WxH (through the window manager), held --huge-hold-ms, made 1500 x 960 and its
//                   resident memory read --restore-ms later.
//   idle            with --idle-ms N, last: --idle-after-ms later (default 0), the client's CPU seconds
//                   in the next N ms (run with text that has ended by then, it is what the client costs
//                   with nothing to show).
//
//   maximize_watch --name TITLE --pid PID --band X,Y,W,H [--start-after-ms N] [--after-ms N]
//                  [--steady-ms N] [--rss-after-ms N] [--restore-ms N] [--huge WxH] [--huge-hold-ms N]
//                  [--poll-us N] [--idle-ms N] [--idle-after-ms N]
//   maximize_watch --name TITLE --pid PID --band X,Y,W,H --grow WxH [--start-after-ms N]
//
// With --grow the window is instead made WxH (through the window manager) and the reader watches a grid
// of 16 x 16 points over the whole window until none is white (the X server's colour for a part of the
// window the client has not painted yet); it prints
//   grow size=WxH whole_ms=T unpainted_points=N
// (T -1 when some point was still white 10 s after the request).
//
// Prints one line:
//   maximize size=WxH before_rss_mb=R first_still_ms=S first_changes=N steady_cpu_s=C gap_median_ms=M
//            gap_max_ms=G steady_rss_mb=R shared_mb=S rss_after_mb=R restored_rss_mb=R [huge_rss_mb=R
//            back_rss_mb=R] [idle_cpu_s=C] steady_from=E steady_to=E polls=N poll_gap_max_ms=P
// steady_from and steady_to are the wall clock (seconds since the epoch) of the steady window, to count
// the client's system calls there (bench/latency/maximize_compare.sh counts shmget with strace). It is a
// measuring tool, never a test: the figures depend on the machine.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include "x_window.h"

namespace {

struct rect {
    int x = 0, y = 0, w = 0, h = 0;
};

int x_errors = 0;
int on_x_error(Display *, XErrorEvent *)
{
    x_errors++;
    return 0;
}

struct options {
    std::string name;
    long pid = 0;
    rect band;
    int64_t start_after_us = 7000000, after_us = 5000000, steady_us = 10000000, rss_after_us = 20000000;
    int64_t restore_us = 30000000, huge_hold_us = 5000000, poll_us = 3000, idle_us = 0, idle_after_us = 0;
    int huge_w = 0, huge_h = 0;
    int grow_w = 0, grow_h = 0;
};

bool parse(int argc, char **argv, options *o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char *v = argv[i + 1];
        if (a == "--name") o->name = v;
        else if (a == "--pid") o->pid = atol(v);
        else if (a == "--band") {
            if (sscanf(v, "%d,%d,%d,%d", &o->band.x, &o->band.y, &o->band.w, &o->band.h) != 4) return false;
        } else if (a == "--start-after-ms") o->start_after_us = 1000LL * atoi(v);
        else if (a == "--after-ms") o->after_us = 1000LL * atoi(v);
        else if (a == "--steady-ms") o->steady_us = 1000LL * atoi(v);
        else if (a == "--rss-after-ms") o->rss_after_us = 1000LL * atoi(v);
        else if (a == "--restore-ms") o->restore_us = 1000LL * atoi(v);
        else if (a == "--huge") {
            if (sscanf(v, "%dx%d", &o->huge_w, &o->huge_h) != 2) return false;
        } else if (a == "--grow") {
            if (sscanf(v, "%dx%d", &o->grow_w, &o->grow_h) != 2) return false;
        } else if (a == "--huge-hold-ms") o->huge_hold_us = 1000LL * atoi(v);
        else if (a == "--poll-us") o->poll_us = atoi(v);
        else if (a == "--idle-ms") o->idle_us = 1000LL * atoi(v);
        else if (a == "--idle-after-ms") o->idle_after_us = 1000LL * atoi(v);
        else return false;
    }
    return !o->name.empty() && o->pid > 0 && o->band.w > 0 && o->band.h > 0;
}

// The client's CPU seconds (user and system) so far; -1 when /proc has no such process.
double cpu_seconds(long pid)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%ld/stat", pid);
    FILE *f = fopen(path, "r");
    if (!f) return -1;
    char buf[2048];
    size_t n = fread(buf, 1, sizeof(buf) - 1, f);
    fclose(f);
    buf[n] = 0;
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    char *p = strrchr(buf, ')');
    if (!p) return -1;
    unsigned long long utime = 0, stime = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

// A field of /proc/PID/status in MB (VmRSS, RssShmem); -1 when not there.
double status_mb(long pid, const char *field)
{
    char path[64];
    snprintf(path, sizeof(path), "/proc/%ld/status", pid);
    FILE *f = fopen(path, "r");
    if (!f) return -1;
    char line[256];
    double mb = -1;
    const size_t len = strlen(field);
    while (fgets(line, sizeof(line), f))
        if (strncmp(line, field, len) == 0 && line[len] == ':') mb = atof(line + len + 1) / 1024.0;
    fclose(f);
    return mb;
}

double wall_seconds()
{
    struct timeval t;
    gettimeofday(&t, nullptr);
    return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

// Asks the window manager to maximise the window (add 1) or restore it (add 0), as a player's click on
// the title bar's button does.
void set_maximized(Display *d, Window win, int add)
{
    XEvent e;
    memset(&e, 0, sizeof(e));
    e.xclient.type = ClientMessage;
    e.xclient.window = win;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = add ? 1 : 0;
    e.xclient.data.l[1] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    e.xclient.data.l[2] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    e.xclient.data.l[3] = 1;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
}

// Reads the band; 1 when read, with *changed when it differs from the last picture read.
struct band_reader {
    rect r;
    std::vector<char> last;
    bool have = false;
    int read(Display *d, Window win, bool *changed)
    {
        x_errors = 0;
        XImage *img = XGetImage(d, win, r.x, r.y, (unsigned)r.w, (unsigned)r.h, AllPlanes, ZPixmap);
        XSync(d, False);
        if (!img || x_errors) {
            if (img) XDestroyImage(img);
            return 0;
        }
        const size_t bytes = (size_t)img->bytes_per_line * (size_t)img->height;
        *changed = have && (last.size() != bytes || memcmp(last.data(), img->data, bytes) != 0);
        if (!have || *changed) last.assign(img->data, img->data + bytes);
        have = true;
        XDestroyImage(img);
        return 1;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: maximize_watch --name TITLE --pid PID --band X,Y,W,H [options] (see the source)\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        printf("maximize no display\n");
        return 1;
    }
    XSetErrorHandler(on_x_error);
    Window win = 0;
    const int64_t looked = bench_now_us();
    while (!win && bench_now_us() - looked < 60000000) {
        win = bench_find_window(d, DefaultRootWindow(d), o.name, 3, 100);
        if (!win) bench_sleep_us(100000);
    }
    if (!win) {
        printf("maximize no window titled %s\n", o.name.c_str());
        return 1;
    }
    bench_sleep_us(o.start_after_us);
    if (o.grow_w > 0) {
        const int64_t asked = bench_now_us();
        XResizeWindow(d, win, (unsigned)o.grow_w, (unsigned)o.grow_h);
        XFlush(d);
        int64_t whole = -1;
        int white = 0;
        while (bench_now_us() - asked < 10000000 && whole < 0) {
            XWindowAttributes a;
            XGetWindowAttributes(d, win, &a);
            white = 0;
            if (a.width >= o.grow_w * 9 / 10 && a.height >= o.grow_h * 9 / 10) {
                // One row of the window at a time (a request per row, not per point).
                for (int j = 0; j < 16; j++) {
                    x_errors = 0;
                    XImage *img = XGetImage(d, win, 0, (a.height - 1) * j / 15, (unsigned)a.width, 1, AllPlanes, ZPixmap);
                    XSync(d, False);
                    for (int i = 0; i < 16; i++)
                        white += !img || x_errors || (XGetPixel(img, (a.width - 1) * i / 15, 0) & 0xffffff) == 0xffffff;
                    if (img) XDestroyImage(img);
                }
                if (white == 0) whole = bench_now_us() - asked;
            } else {
                white = 256;
            }
            bench_sleep_us(o.poll_us);
        }
        XWindowAttributes a;
        XGetWindowAttributes(d, win, &a);
        printf("grow size=%dx%d whole_ms=%.1f unpainted_points=%d\n", a.width, a.height,
               whole < 0 ? -1.0 : (double)whole / 1000.0, white);
        XCloseDisplay(d);
        return 0;
    }
    band_reader band;
    band.r = o.band;
    int64_t polls = 0, poll_gap_max = 0, last_poll = bench_now_us();
    // Polls the band until `until`; every change's time goes to changes.
    auto watch = [&](int64_t until, std::vector<int64_t> *changes) {
        while (bench_now_us() < until) {
            bool changed = false;
            const int64_t t = bench_now_us();
            if (band.read(d, win, &changed) && changed && changes) changes->push_back(bench_now_us());
            polls++;
            poll_gap_max = std::max(poll_gap_max, t - last_poll);
            last_poll = t;
            bench_sleep_us(o.poll_us);
        }
    };
    watch(bench_now_us() + 500000, nullptr);  // a picture to compare with

    const double before_rss = status_mb(o.pid, "VmRSS");
    const int64_t asked = bench_now_us();
    set_maximized(d, win, 1);
    std::vector<int64_t> first;
    watch(asked + o.after_us, &first);
    int64_t first_still = 0, prev = asked;
    for (int64_t t : first) {
        first_still = std::max(first_still, t - prev);
        prev = t;
    }
    first_still = std::max(first_still, asked + o.after_us - prev);

    XWindowAttributes a;
    XGetWindowAttributes(d, win, &a);
    std::vector<int64_t> steady;
    const double cpu_from = cpu_seconds(o.pid), wall_from = wall_seconds();
    const int64_t steady_from = bench_now_us();
    watch(steady_from + o.steady_us, &steady);
    const double cpu_to = cpu_seconds(o.pid), wall_to = wall_seconds();
    const double steady_rss = status_mb(o.pid, "VmRSS"), shared = status_mb(o.pid, "RssShmem");
    std::vector<int64_t> gaps;
    prev = steady_from;
    for (int64_t t : steady) {
        gaps.push_back(t - prev);
        prev = t;
    }
    gaps.push_back(steady_from + o.steady_us - prev);
    std::sort(gaps.begin(), gaps.end());
    const double gap_median = gaps.empty() ? -1 : (double)gaps[gaps.size() / 2] / 1000.0;
    const double gap_max = gaps.empty() ? -1 : (double)gaps.back() / 1000.0;

    watch(asked + o.rss_after_us, nullptr);
    const double rss_after = status_mb(o.pid, "VmRSS");
    set_maximized(d, win, 0);
    bench_sleep_us(o.restore_us);
    const double restored = status_mb(o.pid, "VmRSS");
    double huge_rss = -1, back_rss = -1;
    if (o.huge_w > 0) {
        XResizeWindow(d, win, (unsigned)o.huge_w, (unsigned)o.huge_h);
        XFlush(d);
        bench_sleep_us(o.huge_hold_us);
        huge_rss = status_mb(o.pid, "VmRSS");
        XResizeWindow(d, win, 1500, 960);
        XFlush(d);
        bench_sleep_us(o.restore_us);
        back_rss = status_mb(o.pid, "VmRSS");
    }
    double idle_cpu = -1;
    if (o.idle_us > 0) {
        bench_sleep_us(o.idle_after_us);
        const double idle_from = cpu_seconds(o.pid);
        bench_sleep_us(o.idle_us);
        const double idle_to = cpu_seconds(o.pid);
        if (idle_from >= 0 && idle_to >= 0) idle_cpu = idle_to - idle_from;
    }
    printf("maximize size=%dx%d before_rss_mb=%.1f first_still_ms=%.1f first_changes=%zu steady_cpu_s=%.2f "
           "gap_median_ms=%.1f gap_max_ms=%.1f steady_rss_mb=%.1f shared_mb=%.1f rss_after_mb=%.1f restored_rss_mb=%.1f",
           a.width, a.height, before_rss, (double)first_still / 1000.0, first.size(),
           cpu_from >= 0 && cpu_to >= 0 ? cpu_to - cpu_from : -1.0, gap_median, gap_max, steady_rss, shared,
           rss_after, restored);
    if (o.huge_w > 0) printf(" huge_rss_mb=%.1f back_rss_mb=%.1f", huge_rss, back_rss);
    if (o.idle_us > 0) printf(" idle_cpu_s=%.2f", idle_cpu);
    printf(" steady_from=%.3f steady_to=%.3f polls=%lld poll_gap_max_ms=%.1f\n", wall_from, wall_to, (long long)polls,
           (double)poll_gap_max / 1000.0);
    XCloseDisplay(d);
    return 0;
}
