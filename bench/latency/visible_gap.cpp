// visible_gap.cpp - what a player sees of a client's text while its window is resized, read from
// outside the client: a second X connection finds the client's window, resizes it as a window manager
// or the player would (XResizeWindow: under a window manager the request goes to it), and reads the
// pixels of two bands of the window's text area every few milliseconds while text trickles in.
//
// It knows nothing of the client, so it measures Quillet and a peer client (KildClient) the same way:
//   band      a rectangle of the text area at both sizes: with text arriving, it changes whenever the
//             client shows new text (the lines scroll through it);
//   new band  a rectangle inside the larger size and below the smaller one, in the text area of the
//             larger layout: after a growth it holds nothing of the client's until the new layout is
//             painted there, so its first picture with something drawn in it (not one colour) is the
//             moment the new layout first shows.
// For each resize it reports, from the request on:
//   layout_ms  (growths) the new layout's first appearance in the new band;
//   gap_ms     the longest time the player saw no text move: for a growth, the wait for the new layout
//              and then the longest time between changes of either band; for a shrink, the longest time
//              between changes of the band (the first one counted from the request).
// Before the first resize it watches the band for --baseline-ms to give the trickle's own gaps (how
// often the client shows text when nothing else happens).
//
//   visible_gap --name TITLE [--sizes WxH,WxH] [--resizes N] [--period-ms N] [--band X,Y,W,H]
//               [--new-band X,Y,W,H] [--start-file PATH] [--start-after-ms N] [--settle-ms N]
//               [--baseline-ms N] [--poll-us N] [--max-seconds N] [--snapshot PREFIX]
//
// TITLE: the client's window is the viewable one whose title is TITLE or starts with "TITLE - ". The
// window is moved to the screen's top-left corner and given the first size (then --settle-ms), and
// the first resize is to the second size. --start-file waits for that file to exist before the
// baseline (the client says its scrollback is full), else --start-after-ms from the window's
// appearance. --snapshot writes PREFIX-before.ppm (the window before the first resize) and
// PREFIX-grown.ppm (300 ms after the first growth), to choose the bands. Prints one line:
//   visible resizes=N baseline_gap_median_ms=M baseline_gap_max_ms=B first_growth_layout_ms=L
//           first_growth_gap_ms=G later_growth_layout_max_ms=.. later_growth_gap_max_ms=..
//           shrink_gap_max_ms=.. longest_gap_ms=.. polls=N poll_gap_max_ms=P
// and one "visible_each" line with each resize's size, layout_ms, gap_ms and the reader's own longest
// time between two polls in that resize's period. A layout never seen within the period counts the whole
// period. poll_gap_max_ms is the reader's resolution over the whole run: the longest time between two of
// its polls (a poll waits for the X server, so a server that stands still holds the reader too, and a gap
// no longer than the poll gap beside it says as much of the server as of the client). It is a measuring
// tool, never a test: the figures depend on the machine.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "x_window.h"

namespace {

int64_t now_us() { return bench_now_us(); }

void sleep_us(int64_t us) { bench_sleep_us(us); }

struct rect {
    int x = 0, y = 0, w = 0, h = 0;
};

bool parse_rect(const char *s, rect *r) { return sscanf(s, "%d,%d,%d,%d", &r->x, &r->y, &r->w, &r->h) == 4; }

// A grab of a rectangle outside the window (a size not applied yet) is refused with BadMatch: that poll
// simply sees nothing.
int x_errors = 0;
int on_x_error(Display *, XErrorEvent *)
{
    x_errors++;
    return 0;
}

// The viewable window titled `name` (or "name - ...") at most `depth` levels below `under`.
Window find_window(Display *d, Window under, const std::string &name, int depth)
{
    return bench_find_window(d, under, name, depth, 100);
}

// One band's pictures: the last one read, to tell a change.
struct band {
    rect r;
    std::vector<char> last;
    bool have = false;
};

// Reads the band; 1 when read, with *changed (differs from the last picture read, or is the first)
// and *drawn (holds more than one colour).
int grab(Display *d, Window win, band *b, bool *changed, bool *drawn)
{
    x_errors = 0;
    XImage *img = XGetImage(d, win, b->r.x, b->r.y, (unsigned)b->r.w, (unsigned)b->r.h, AllPlanes, ZPixmap);
    XSync(d, False);
    if (!img || x_errors) {
        if (img) XDestroyImage(img);
        return 0;
    }
    const size_t bytes = (size_t)img->bytes_per_line * (size_t)img->height;
    *changed = !b->have || b->last.size() != bytes || memcmp(b->last.data(), img->data, bytes) != 0;
    if (*changed) b->last.assign(img->data, img->data + bytes);
    b->have = true;
    const unsigned long first = XGetPixel(img, 0, 0);
    *drawn = false;
    for (int y = 0; y < img->height && !*drawn; y++)
        for (int x = 0; x < img->width; x++)
            if (XGetPixel(img, x, y) != first) {
                *drawn = true;
                break;
            }
    XDestroyImage(img);
    return 1;
}

// The whole window as a binary PPM (for choosing the bands).
void snapshot(Display *d, Window win, const std::string &path)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, win, &a)) return;
    x_errors = 0;
    XImage *img = XGetImage(d, win, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    XSync(d, False);
    if (!img || x_errors) {
        if (img) XDestroyImage(img);
        return;
    }
    FILE *f = fopen(path.c_str(), "wb");
    if (f) {
        fprintf(f, "P6\n%d %d\n255\n", img->width, img->height);
        for (int y = 0; y < img->height; y++)
            for (int x = 0; x < img->width; x++) {
                unsigned long p = XGetPixel(img, x, y);
                unsigned char rgb[3] = {(unsigned char)((p & img->red_mask) >> 16), (unsigned char)((p & img->green_mask) >> 8),
                                        (unsigned char)(p & img->blue_mask)};
                fwrite(rgb, 1, 3, f);
            }
        fclose(f);
    }
    XDestroyImage(img);
}

double ms(int64_t us) { return (double)us / 1000.0; }

struct options {
    std::string name, start_file, snapshot;
    int sizes[2][2] = {{984, 728}, {1500, 960}};
    int resizes = 16;
    int64_t period_us = 600000, start_after_us = 5000000, settle_us = 1500000, baseline_us = 2000000;
    int64_t poll_us = 2000, max_us = 120000000;
    rect band_r, new_band_r;
};

bool parse(int argc, char **argv, options *o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const char *v = argv[i + 1];
        if (a == "--name") o->name = v;
        else if (a == "--sizes") {
            if (sscanf(v, "%dx%d,%dx%d", &o->sizes[0][0], &o->sizes[0][1], &o->sizes[1][0], &o->sizes[1][1]) != 4) return false;
        } else if (a == "--resizes") o->resizes = atoi(v);
        else if (a == "--period-ms") o->period_us = 1000LL * atoi(v);
        else if (a == "--band") {
            if (!parse_rect(v, &o->band_r)) return false;
        } else if (a == "--new-band") {
            if (!parse_rect(v, &o->new_band_r)) return false;
        } else if (a == "--start-file") o->start_file = v;
        else if (a == "--start-after-ms") o->start_after_us = 1000LL * atoi(v);
        else if (a == "--settle-ms") o->settle_us = 1000LL * atoi(v);
        else if (a == "--baseline-ms") o->baseline_us = 1000LL * atoi(v);
        else if (a == "--poll-us") o->poll_us = atoi(v);
        else if (a == "--max-seconds") o->max_us = 1000000LL * atoi(v);
        else if (a == "--snapshot") o->snapshot = v;
        else return false;
    }
    return !o->name.empty() && o->band_r.w > 0 && o->band_r.h > 0 && o->new_band_r.w > 0 && o->new_band_r.h > 0;
}

struct resize_result {
    int w, h;
    bool growth;
    double layout_ms, gap_ms;
    double poll_gap_ms;  // the reader's own longest time between polls in the period
};

}  // namespace

int main(int argc, char **argv)
{
    options o;
    if (!parse(argc, argv, &o)) {
        fprintf(stderr, "usage: visible_gap --name TITLE --band X,Y,W,H --new-band X,Y,W,H [options] (see the source)\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        printf("visible no display\n");
        return 1;
    }
    XSetErrorHandler(on_x_error);
    const int64_t began = now_us();
    auto out_of_time = [&] { return now_us() - began > o.max_us; };

    Window win = 0;
    while (!win && !out_of_time()) {
        win = find_window(d, DefaultRootWindow(d), o.name, 2);
        if (!win) sleep_us(100000);
    }
    if (!win) {
        printf("visible no window titled %s\n", o.name.c_str());
        return 1;
    }
    const int64_t found = now_us();
    // All of the window on the screen (a grab of a part that is off the screen is refused), at the first size.
    XMoveResizeWindow(d, win, 0, 0, (unsigned)o.sizes[0][0], (unsigned)o.sizes[0][1]);
    XFlush(d);
    if (!o.start_file.empty()) {
        struct stat st;
        while (stat(o.start_file.c_str(), &st) != 0 && !out_of_time()) sleep_us(20000);
    } else {
        sleep_us(found + o.start_after_us - now_us());
    }
    XResizeWindow(d, win, (unsigned)o.sizes[0][0], (unsigned)o.sizes[0][1]);
    XFlush(d);
    sleep_us(o.settle_us);
    if (!o.snapshot.empty()) snapshot(d, win, o.snapshot + "-before.ppm");

    band main_band, new_band;
    main_band.r = o.band_r;
    new_band.r = o.new_band_r;
    size_t polls = 0;
    int64_t last_poll = 0, poll_gap_max = 0;
    auto note_poll = [&](int64_t t) {
        if (last_poll) poll_gap_max = std::max(poll_gap_max, t - last_poll);
        last_poll = t;
        polls++;
    };

    // The trickle alone: how often the band changes when nothing else happens.
    std::vector<int64_t> gaps;
    {
        const int64_t from = now_us();
        int64_t last_change = 0;
        bool changed = false, drawn = false;
        grab(d, win, &main_band, &changed, &drawn);
        while (now_us() - from < o.baseline_us) {
            sleep_us(o.poll_us);
            const int64_t t = now_us();
            if (grab(d, win, &main_band, &changed, &drawn) && changed) {
                if (last_change) gaps.push_back(t - last_change);
                last_change = t;
            }
            note_poll(t);
        }
    }
    std::sort(gaps.begin(), gaps.end());

    std::vector<resize_result> results;
    bool grown_snapped = false;
    for (int i = 0; i < o.resizes && !out_of_time(); i++) {
        const int *to = o.sizes[(i + 1) % 2];
        const int *from_size = o.sizes[i % 2];
        const bool growth = (int64_t)to[0] * to[1] > (int64_t)from_size[0] * from_size[1];
        bool changed = false, drawn = false;
        grab(d, win, &main_band, &changed, &drawn);
        new_band.have = false;
        new_band.last.clear();
        const int64_t t0 = now_us();
        XResizeWindow(d, win, (unsigned)to[0], (unsigned)to[1]);
        XFlush(d);
        int64_t layout = -1, last_event = t0, gap = 0, last_t = t0, poll_gap = 0;
        while (now_us() - t0 < o.period_us) {
            sleep_us(o.poll_us);
            const int64_t t = now_us();
            poll_gap = std::max(poll_gap, t - last_t);
            bool event = false;
            if (growth) {
                bool nc = false, nd = false;
                if (grab(d, win, &new_band, &nc, &nd) && nc && nd) {
                    if (layout < 0) layout = t - t0;
                    event = true;
                }
            }
            if (grab(d, win, &main_band, &changed, &drawn) && changed && (!growth || layout >= 0)) event = true;
            note_poll(t);
            last_t = t;
            if (event) {
                gap = std::max(gap, t - last_event);
                last_event = t;
            }
            if (growth && !grown_snapped && !o.snapshot.empty() && t - t0 > 300000) {
                snapshot(d, win, o.snapshot + "-grown.ppm");
                grown_snapped = true;
            }
        }
        gap = std::max(gap, t0 + o.period_us - last_event);
        resize_result r;
        r.w = to[0];
        r.h = to[1];
        r.growth = growth;
        r.layout_ms = growth ? (layout >= 0 ? ms(layout) : ms(o.period_us)) : -1;
        r.gap_ms = ms(gap);
        r.poll_gap_ms = ms(poll_gap);
        results.push_back(r);
    }

    double first_layout = -1, first_gap = -1, later_layout = -1, later_gap = -1, shrink_gap = -1, longest = -1;
    bool first_growth_seen = false;
    std::string each;
    for (const auto &r : results) {
        char item[128];
        snprintf(item, sizeof item, " %dx%d:%.1f/%.1f/%.1f", r.w, r.h, r.layout_ms, r.gap_ms, r.poll_gap_ms);
        each += item;
        longest = std::max(longest, r.gap_ms);
        if (!r.growth) {
            shrink_gap = std::max(shrink_gap, r.gap_ms);
        } else if (!first_growth_seen) {
            first_growth_seen = true;
            first_layout = r.layout_ms;
            first_gap = r.gap_ms;
        } else {
            later_layout = std::max(later_layout, r.layout_ms);
            later_gap = std::max(later_gap, r.gap_ms);
        }
    }
    printf("visible resizes=%zu baseline_gap_median_ms=%.1f baseline_gap_max_ms=%.1f first_growth_layout_ms=%.1f "
           "first_growth_gap_ms=%.1f later_growth_layout_max_ms=%.1f later_growth_gap_max_ms=%.1f "
           "shrink_gap_max_ms=%.1f longest_gap_ms=%.1f polls=%zu poll_gap_max_ms=%.1f\n",
           results.size(), gaps.empty() ? -1.0 : ms(gaps[gaps.size() / 2]), gaps.empty() ? -1.0 : ms(gaps.back()),
           first_layout, first_gap, later_layout, later_gap, shrink_gap, longest, polls, ms(poll_gap_max));
    printf("visible_each (size:layout_ms/gap_ms/poll_gap_ms)%s\n", each.c_str());
    fflush(stdout);
    XCloseDisplay(d);
    return 0;
}
