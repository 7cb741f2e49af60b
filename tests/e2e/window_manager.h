// window_manager.h - the end-to-end tests' window manager: openbox on the test's own X server, with a
// watch on the root window's _NET_ACTIVE_WINDOW and a round trip through it; and the client's windows
// found by title and measured with xdotool.
#pragma once

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim_harness.h"
#include "x_keyboard.h"

// After the test headers: Xlib's macros (None, Status, ...) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace e2e {

// The window manager of the test's X server, and a watch on the root window's _NET_ACTIVE_WINDOW: a
// thread of its own reads each change as it is reported, since a popup may be active for a few
// milliseconds only, and the keys typed in them go to it.
struct window_manager {
    pid_t pid = -1;
    Display *x = nullptr;      // the test's own requests (sync)
    Display *seen_x = nullptr; // the watcher thread's: one connection for each thread
    Window root = 0, probe = 0;
    Atom active = 0, extents = 0;
    std::mutex lock;
    std::vector<unsigned long> actives;  // every value _NET_ACTIVE_WINDOW took while watched (under lock)
    std::atomic<int> answers{0};         // the window manager's answers to sync's requests
    std::atomic<bool> stop{false};
    std::thread watcher;

    ~window_manager()
    {
        stop = true;
        if (watcher.joinable()) watcher.join();
        if (seen_x) XCloseDisplay(seen_x);
        if (x) XCloseDisplay(x);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    // Starts openbox on DISPLAY and waits until it has taken the screen (while it works: progress_wait.h);
    // then starts watching.
    bool start()
    {
        x = XOpenDisplay(nullptr);
        seen_x = XOpenDisplay(nullptr);
        if (!x || !seen_x) return false;
        root = DefaultRootWindow(x);
        active = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
        extents = XInternAtom(x, "_NET_FRAME_EXTENTS", False);
        // Left behind by a window manager this process ran before (one per test).
        Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        XDeleteProperty(x, root, check);
        XSync(x, False);
        std::string log = qtest::path("openbox.log");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        char *argv[] = {(char *)"openbox", nullptr};
        int r = posix_spawnp(&pid, "openbox", &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        if (r != 0) {
            pid = -1;
            return false;
        }
        for (qtest::helper_wait wait{std::chrono::seconds(20)}; wait.go_on(); usleep(50000)) {
            if (window_property(x, root, check) != 0) {
                probe = XCreateSimpleWindow(seen_x, root, 0, 0, 10, 10, 0, 0, 0);
                XSelectInput(seen_x, probe, PropertyChangeMask);
                XSelectInput(seen_x, root, PropertyChangeMask);
                XSync(seen_x, False);
                watcher = std::thread([this] { watch(); });
                return true;
            }
        }
        return false;
    }

    // The window a root window property names, 0 when none.
    static unsigned long window_property(Display *d, Window w, Atom property)
    {
        Atom type;
        int format;
        unsigned long n = 0, after, value = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(d, w, property, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
            data) {
            if (n == 1) value = (unsigned long)*(long *)data;
            XFree(data);
        }
        return value;
    }

    void watch()
    {
        while (!stop) {
            struct pollfd p = {ConnectionNumber(seen_x), POLLIN, 0};
            if (!XPending(seen_x) && poll(&p, 1, 50) <= 0) continue;
            while (XPending(seen_x)) {
                XEvent e;
                XNextEvent(seen_x, &e);
                if (e.type != PropertyNotify) continue;
                if (e.xproperty.window == root && e.xproperty.atom == active) {
                    unsigned long w = window_property(seen_x, root, active);
                    std::lock_guard<std::mutex> hold(lock);
                    actives.push_back(w);
                } else if (e.xproperty.window == probe && e.xproperty.atom == extents &&
                           e.xproperty.state == PropertyNewValue) {
                    answers++;
                }
            }
        }
    }

    // A round trip through the window manager: it answers a request for the probe window's frame
    // extents only after everything asked of it before. Twice, so that what it set off itself while
    // handling earlier requests (the focus events of a window it mapped) has been handled as well.
    bool sync()
    {
        for (int round = 0; round < 2; round++) {
            int before = answers;
            XEvent e;
            memset(&e, 0, sizeof e);
            e.xclient.type = ClientMessage;
            e.xclient.window = probe;
            e.xclient.message_type = XInternAtom(x, "_NET_REQUEST_FRAME_EXTENTS", False);
            e.xclient.format = 32;
            XDeleteProperty(x, probe, extents);
            XSendEvent(x, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
            XFlush(x);
            for (qtest::helper_wait wait{std::chrono::seconds(10)}; answers == before && wait.go_on();) usleep(20000);
            if (answers == before) return false;
        }
        return true;
    }

    std::vector<unsigned long> seen()
    {
        std::lock_guard<std::mutex> hold(lock);
        return actives;
    }
    void forget()
    {
        std::lock_guard<std::mutex> hold(lock);
        actives.clear();
    }
};

// The X window of the first visible window whose whole title matches title (waiting while the client
// works, for at most 30 s without progress); 0 when none.
inline unsigned long find_window(const std::string &title)
{
    for (qtest::helper_wait wait{std::chrono::seconds(30)}; wait.go_on(); usleep(100000)) {
        std::string out;
        if (xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}, &out) && !out.empty())
            return strtoul(out.c_str(), nullptr, 10);
    }
    return 0;
}

// A window's size (xdotool: the window itself, without the window manager's frame round it); false when
// it cannot be read.
inline bool size_of(unsigned long window, int *w, int *h)
{
    std::string g;
    if (!xdotool({"getwindowgeometry", "--shell", std::to_string(window)}, &g)) return false;
    auto value = [&](const char *key) {
        size_t at = g.find(std::string("\n") + key);
        return at == std::string::npos ? -1 : atoi(g.c_str() + at + 1 + strlen(key));
    };
    *w = value("WIDTH=");
    *h = value("HEIGHT=");
    return *w > 0 && *h > 0;
}

}  // namespace e2e
