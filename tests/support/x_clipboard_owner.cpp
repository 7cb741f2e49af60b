// x_clipboard_owner.cpp - the clipboard owner of the paste tests: a window of its own that holds the
// CLIPBOARD selection and answers SelectionRequest events for TARGETS and the chosen text targets.
#include "x_clipboard_owner.h"

#include <poll.h>
#include <time.h>

#include <atomic>
#include <mutex>
#include <thread>

// Last: Xlib's macros (None, Status, Bool) would break headers included after them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qtest {

struct x_clipboard_owner::state {
    Display *x = nullptr;
    Window window = 0;
    Time owned_since = CurrentTime;
    Atom clipboard = 0, targets_atom = 0, utf8 = 0, timestamp = 0;
    std::string utf8_text, latin1_text;
    int targets = 0;
    std::thread answering;
    std::atomic<bool> stopping{false};
    std::atomic<bool> lost{false};
    std::mutex lock;
    std::vector<std::string> asked;  // under lock

    void answer(const XSelectionRequestEvent &r);
    void run();
};

static long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Latin-1 of UTF-8 text: a character beyond U+00FF (or a malformed byte) becomes '?'.
static std::string latin1_of(const std::string &utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = (unsigned char)utf8[i];
        if (c < 0x80) {
            out += (char)c;
            i++;
            continue;
        }
        int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
        unsigned long cp = c & (0x3f >> more);
        size_t j = i + 1;
        for (; j < utf8.size() && j <= i + (size_t)more && ((unsigned char)utf8[j] & 0xc0) == 0x80; j++)
            cp = (cp << 6) | ((unsigned char)utf8[j] & 0x3f);
        out += more > 0 && j == i + 1 + (size_t)more && cp <= 0xff ? (char)cp : '?';
        i = j;
    }
    return out;
}

void x_clipboard_owner::state::answer(const XSelectionRequestEvent &r)
{
    char *name = XGetAtomName(x, r.target);
    {
        std::lock_guard<std::mutex> hold(lock);
        asked.push_back(name ? name : "?");
    }
    if (name) XFree(name);
    XSelectionEvent reply = {};
    reply.type = SelectionNotify;
    reply.display = x;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = None;  // refused, unless answered below
    // A requestor of the old kind names no property: the target is the property then.
    const Atom property = r.property != None ? r.property : r.target;
    const bool ours = r.selection == clipboard && r.owner == window &&
                      (r.time == CurrentTime || owned_since == CurrentTime || r.time >= owned_since);
    if (ours && r.target == targets_atom) {
        Atom list[4];
        int n = 0;
        list[n++] = targets_atom;
        list[n++] = timestamp;
        if (targets & X_CLIPBOARD_UTF8_STRING) list[n++] = utf8;
        if (targets & X_CLIPBOARD_STRING) list[n++] = XA_STRING;
        XChangeProperty(x, r.requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char *)list, n);
        reply.property = property;
    } else if (ours && r.target == timestamp) {
        long t = (long)owned_since;
        XChangeProperty(x, r.requestor, property, XA_INTEGER, 32, PropModeReplace, (unsigned char *)&t, 1);
        reply.property = property;
    } else if (ours && r.target == utf8 && (targets & X_CLIPBOARD_UTF8_STRING)) {
        XChangeProperty(x, r.requestor, property, utf8, 8, PropModeReplace, (const unsigned char *)utf8_text.data(),
                        (int)utf8_text.size());
        reply.property = property;
    } else if (ours && r.target == XA_STRING && (targets & X_CLIPBOARD_STRING)) {
        XChangeProperty(x, r.requestor, property, XA_STRING, 8, PropModeReplace,
                        (const unsigned char *)latin1_text.data(), (int)latin1_text.size());
        reply.property = property;
    }
    XSendEvent(x, r.requestor, False, 0, (XEvent *)&reply);
    XFlush(x);
}

void x_clipboard_owner::state::run()
{
    while (!stopping) {
        struct pollfd p = {ConnectionNumber(x), POLLIN, 0};
        if (!XPending(x) && poll(&p, 1, 50) <= 0) continue;
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == SelectionRequest)
                answer(e.xselectionrequest);
            else if (e.type == SelectionClear && e.xselectionclear.selection == clipboard)
                lost = true;
        }
    }
}

x_clipboard_owner::~x_clipboard_owner() { stop(); }

bool x_clipboard_owner::start(const std::string &utf8_text, int targets)
{
    stop();
    s = new state;
    s->x = XOpenDisplay(nullptr);
    if (!s->x) {
        stop();
        return false;
    }
    s->utf8_text = utf8_text;
    s->latin1_text = latin1_of(utf8_text);
    s->targets = targets;
    s->clipboard = XInternAtom(s->x, "CLIPBOARD", False);
    s->targets_atom = XInternAtom(s->x, "TARGETS", False);
    s->utf8 = XInternAtom(s->x, "UTF8_STRING", False);
    s->timestamp = XInternAtom(s->x, "TIMESTAMP", False);
    s->window = XCreateSimpleWindow(s->x, DefaultRootWindow(s->x), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(s->x, s->window, PropertyChangeMask);
    // The selection is taken at a real server time (the time of a property change on the window), as
    // the conventions ask: a request from before it is refused.
    const Atom stamp = XInternAtom(s->x, "QTEST_CLIPBOARD_STAMP", False);
    XChangeProperty(s->x, s->window, stamp, XA_STRING, 8, PropModeAppend, (const unsigned char *)"", 0);
    XFlush(s->x);
    for (long long deadline = now_ms() + 10000; s->owned_since == CurrentTime && now_ms() < deadline;) {
        XEvent e;
        if (XCheckTypedWindowEvent(s->x, s->window, PropertyNotify, &e)) {
            s->owned_since = e.xproperty.time;
            break;
        }
        struct pollfd p = {ConnectionNumber(s->x), POLLIN, 0};
        poll(&p, 1, 50);
    }
    if (s->owned_since == CurrentTime) {
        stop();
        return false;
    }
    XSetSelectionOwner(s->x, s->clipboard, s->window, s->owned_since);
    if (XGetSelectionOwner(s->x, s->clipboard) != s->window) {
        stop();
        return false;
    }
    XFlush(s->x);
    s->answering = std::thread([st = s] { st->run(); });
    return true;
}

void x_clipboard_owner::stop()
{
    if (!s) return;
    s->stopping = true;
    if (s->answering.joinable()) s->answering.join();
    if (s->x) {
        if (s->window) XDestroyWindow(s->x, s->window);
        XCloseDisplay(s->x);
    }
    delete s;
    s = nullptr;
}

std::vector<std::string> x_clipboard_owner::asked()
{
    if (!s) return {};
    std::lock_guard<std::mutex> hold(s->lock);
    return s->asked;
}

bool x_clipboard_owner::lost() { return s && s->lost; }

}  // namespace qtest
