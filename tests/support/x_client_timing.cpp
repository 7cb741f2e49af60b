// x_client_timing.cpp - XTEST keys and the window manager's ping. XSync after a request returns only once
// the server has answered a request sent behind it, so the times read then are when the server had taken
// the key or the ping and queued it for the program.
#include "x_client_timing.h"

#include <poll.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <thread>

// Last: Xlib's macros (None, Status, Bool) would break headers included after them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qtest {

// ---- [X errors] ---------------------------------------------------------------------------------

// Xlib has one error handler per process, whose default ends the process on an error as ordinary as a
// window that has just gone. This one counts the errors of each connection opened here.
static std::mutex x_error_lock;
static std::vector<std::pair<Display *, long>> x_error_counts;  // under x_error_lock

static int count_x_error(Display *x, XErrorEvent *)
{
    std::lock_guard<std::mutex> hold(x_error_lock);
    for (auto &c : x_error_counts)
        if (c.first == x) c.second++;
    return 0;
}

static Display *open_counted_display()
{
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(count_x_error); });
    Display *x = XOpenDisplay(nullptr);
    if (x) {
        std::lock_guard<std::mutex> hold(x_error_lock);
        x_error_counts.push_back({x, 0});
    }
    return x;
}

static void close_counted_display(Display *x)
{
    {
        std::lock_guard<std::mutex> hold(x_error_lock);
        for (size_t i = 0; i < x_error_counts.size(); i++)
            if (x_error_counts[i].first == x) x_error_counts.erase(x_error_counts.begin() + (long)i);
    }
    XCloseDisplay(x);
}

static long x_errors(Display *x)
{
    std::lock_guard<std::mutex> hold(x_error_lock);
    for (auto &c : x_error_counts)
        if (c.first == x) return c.second;
    return 0;
}

static long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// ---- [keys] -------------------------------------------------------------------------------------

struct x_keys::state {
    Display *x = nullptr;
};

x_keys::~x_keys() { close(); }

bool x_keys::open()
{
    close();
    Display *x = open_counted_display();
    if (!x) return false;
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(x, &event_base, &error_base, &major, &minor)) {
        close_counted_display(x);
        return false;
    }
    s = new state;
    s->x = x;
    return true;
}

void x_keys::close()
{
    if (!s) return;
    close_counted_display(s->x);
    delete s;
    s = nullptr;
}

bool x_keys::focus(unsigned long window)
{
    if (!s) return false;
    long errors = x_errors(s->x);
    XSetInputFocus(s->x, (Window)window, RevertToParent, CurrentTime);
    XSync(s->x, False);
    return x_errors(s->x) == errors;
}

bool x_keys::type(const std::string &text, int gap_ms)
{
    if (!s) return false;
    std::vector<KeyCode> codes;
    for (char c : text) {
        // In Latin-1 these characters' key symbols are their own codes.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ')) return false;
        KeyCode code = XKeysymToKeycode(s->x, (KeySym)(unsigned char)c);
        if (code == 0) return false;
        codes.push_back(code);
    }
    long errors = x_errors(s->x);
    for (size_t i = 0; i < codes.size(); i++) {
        if (i > 0 && gap_ms > 0) {
            struct timespec gap = {gap_ms / 1000, (long)(gap_ms % 1000) * 1000000L};
            while (nanosleep(&gap, &gap) != 0) {}
        }
        XTestFakeKeyEvent(s->x, codes[i], True, CurrentTime);
        XTestFakeKeyEvent(s->x, codes[i], False, CurrentTime);
        XFlush(s->x);
    }
    XSync(s->x, False);
    return x_errors(s->x) == errors;
}

long long x_keys::press_return()
{
    if (!s) return -1;
    KeyCode code = XKeysymToKeycode(s->x, XK_Return);
    if (code == 0) return -1;
    long errors = x_errors(s->x);
    XTestFakeKeyEvent(s->x, code, True, CurrentTime);
    XTestFakeKeyEvent(s->x, code, False, CurrentTime);
    XSync(s->x, False);
    long long at = now_ms();
    return x_errors(s->x) == errors ? at : -1;
}

// ---- [the ping] ---------------------------------------------------------------------------------

// The ping is a WM_PROTOCOLS client message naming _NET_WM_PING, sent to the program's window; the
// program sends it back to the root window for whoever listens there for changes to its children, as
// this connection does.
struct x_ping_probe::state {
    Display *x = nullptr;
    Window target = 0;
    Atom protocols = 0, ping_atom = 0;
    int period_ms = 50;
    std::thread pinging;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    std::vector<ping> pings;  // under lock

    void run();
};

void x_ping_probe::state::run()
{
    long serial = 0;  // of the last ping sent; ping n is pings[n - 1]
    long long next = now_ms();
    while (!stopping) {
        long long now = now_ms();
        if (now >= next) {
            XEvent e = {};
            e.xclient.type = ClientMessage;
            e.xclient.window = target;
            e.xclient.message_type = protocols;
            e.xclient.format = 32;
            e.xclient.data.l[0] = (long)ping_atom;
            e.xclient.data.l[1] = ++serial;  // in the place of a time stamp, sent back as it came
            e.xclient.data.l[2] = (long)target;
            XSendEvent(x, target, False, NoEventMask, &e);
            XSync(x, False);
            long long sent = now_ms();
            std::lock_guard<std::mutex> hold(lock);
            pings.push_back({sent, -1});
            next = sent + period_ms;
        }
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type != ClientMessage || e.xclient.message_type != protocols ||
                e.xclient.data.l[0] != (long)ping_atom)
                continue;
            long n = e.xclient.data.l[1];
            if (n < 1 || n > serial) continue;
            long long answered = now_ms();
            std::lock_guard<std::mutex> hold(lock);
            if (pings[(size_t)n - 1].answered_ms < 0) pings[(size_t)n - 1].answered_ms = answered;
        }
        long long wait = next - now_ms();
        if (wait > 20) wait = 20;
        if (wait > 0) {
            struct pollfd p = {ConnectionNumber(x), POLLIN, 0};
            poll(&p, 1, (int)wait);
        }
    }
}

x_ping_probe::~x_ping_probe() { stop(); }

bool x_ping_probe::start(unsigned long window, int period_ms)
{
    stop();
    Display *x = open_counted_display();
    if (!x) return false;
    s = new state;
    s->x = x;
    s->target = (Window)window;
    s->period_ms = period_ms > 0 ? period_ms : 1;
    s->protocols = XInternAtom(x, "WM_PROTOCOLS", False);
    s->ping_atom = XInternAtom(x, "_NET_WM_PING", False);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);
    XSync(x, False);
    kept.clear();
    s->pinging = std::thread([st = s] { st->run(); });
    return true;
}

void x_ping_probe::stop()
{
    if (!s) return;
    s->stopping = true;
    if (s->pinging.joinable()) s->pinging.join();
    kept = s->pings;
    close_counted_display(s->x);
    delete s;
    s = nullptr;
}

std::vector<x_ping_probe::ping> x_ping_probe::pings()
{
    if (!s) return kept;
    std::lock_guard<std::mutex> hold(s->lock);
    return s->pings;
}

}  // namespace qtest
