// x_clipboard_owner.cpp - the clipboard owner of the paste tests: a window of its own that holds the
// selection and answers SelectionRequest events for TARGETS and the chosen text targets, a long text by
// the INCR transfer (a piece each time the requestor deletes the property, then an empty piece).
#include "x_clipboard_owner.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

// Last: Xlib's macros (None, Status, Bool) would break headers included after them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qtest {

namespace {

// A requestor may go away in the middle of a transfer in pieces (a reader that takes only the start of
// a long text does): the owner's next piece then meets a window that is gone. X errors on the owners'
// own connections are ignored; every other connection's go to the handler that was there before (the
// toolkit's, in a test that runs one).
std::mutex owners_lock;
std::vector<Display *> owner_displays;  // under owners_lock
XErrorHandler earlier_handler = nullptr;

int owner_error(Display *d, XErrorEvent *e)
{
    {
        std::lock_guard<std::mutex> hold(owners_lock);
        if (std::find(owner_displays.begin(), owner_displays.end(), d) != owner_displays.end()) return 0;
    }
    return earlier_handler ? earlier_handler(d, e) : 0;
}

void add_owner_display(Display *d)
{
    static std::once_flag installed;
    std::call_once(installed, [] { earlier_handler = XSetErrorHandler(owner_error); });
    std::lock_guard<std::mutex> hold(owners_lock);
    owner_displays.push_back(d);
}

void remove_owner_display(Display *d)
{
    std::lock_guard<std::mutex> hold(owners_lock);
    owner_displays.erase(std::remove(owner_displays.begin(), owner_displays.end(), d), owner_displays.end());
}

}  // namespace

// One transfer in pieces under way: the text of a target, to a requestor's property.
struct incr_transfer {
    Window requestor;
    Atom property, type;
    const std::string *text;
    size_t offset;  // sent so far
    bool ended;     // the empty piece went out
};

struct x_clipboard_owner::state {
    Display *x = nullptr;
    Window window = 0;
    Time owned_since = CurrentTime;
    Atom selection = 0, targets_atom = 0, utf8 = 0, timestamp = 0, incr = 0;
    std::string utf8_text, latin1_text;
    int targets = 0;
    x_clipboard_options options;
    std::vector<incr_transfer> transfers;
    std::thread answering;
    std::atomic<bool> stopping{false};
    std::atomic<bool> lost{false};
    std::atomic<size_t> sent{0};
    std::atomic<size_t> flooded{0};
    std::mutex lock;
    std::vector<std::string> asked;  // under lock
    // Requests waiting for their time to be answered (answer_after_ms), oldest first.
    std::vector<std::pair<long long, XSelectionRequestEvent>> due;

    void flood(const XSelectionRequestEvent &r);
    void answer(const XSelectionRequestEvent &r);
    void send_text(const XSelectionRequestEvent &r, Atom property, Atom type, const std::string &text);
    void next_piece(const XPropertyEvent &e);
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

// The text at once, or the INCR announcement (its length) that starts a transfer in pieces: the
// requestor deletes the property to ask for each piece.
void x_clipboard_owner::state::send_text(const XSelectionRequestEvent &r, Atom property, Atom type,
                                         const std::string &text)
{
    if (text.size() <= options.piece) {
        XChangeProperty(x, r.requestor, property, type, 8, PropModeReplace, (const unsigned char *)text.data(),
                        (int)text.size());
        sent += text.size();
        return;
    }
    transfers.erase(std::remove_if(transfers.begin(), transfers.end(),
                                   [&](const incr_transfer &t) {
                                       return t.requestor == r.requestor && t.property == property;
                                   }),
                    transfers.end());
    transfers.push_back({r.requestor, property, type, &text, 0, false});
    XSelectInput(x, r.requestor, PropertyChangeMask);
    long length = (long)text.size();
    XChangeProperty(x, r.requestor, property, incr, 32, PropModeReplace, (unsigned char *)&length, 1);
}

void x_clipboard_owner::state::next_piece(const XPropertyEvent &e)
{
    if (e.state != PropertyDelete) return;
    for (size_t i = 0; i < transfers.size(); i++) {
        incr_transfer &t = transfers[i];
        if (t.requestor != e.window || t.property != e.atom) continue;
        const size_t n = std::min(options.piece, t.text->size() - t.offset);
        XChangeProperty(x, t.requestor, t.property, t.type, 8, PropModeReplace,
                        (const unsigned char *)t.text->data() + t.offset, (int)n);
        t.offset += n;
        sent += n;
        if (n == 0) {  // the empty piece: the transfer is over
            XSelectInput(x, t.requestor, NoEventMask);
            transfers.erase(transfers.begin() + (long)i);
        }
        XFlush(x);
        return;
    }
}

// The hostile part: events the requestor's reader must take and drop, all in the X server before the
// answer. A property of the owner's own, so the requestor's own property is never touched; selection
// events that answer no question (their target is TIMESTAMP, which the reader never asks for).
void x_clipboard_owner::state::flood(const XSelectionRequestEvent &r)
{
    const Atom noise = XInternAtom(x, "QTEST_FLOOD", False);
    for (int i = 0; i < options.flood; i++) {
        if (options.flood_kind == X_CLIPBOARD_PROPERTY_CHANGES) {
            const unsigned char byte = (unsigned char)i;
            XChangeProperty(x, r.requestor, noise, XA_STRING, 8, PropModeReplace, &byte, 1);
        } else {
            XSelectionEvent e = {};
            e.type = SelectionNotify;
            e.display = x;
            e.requestor = r.requestor;
            e.selection = r.selection;
            e.target = timestamp;
            e.property = None;
            e.time = r.time;
            XSendEvent(x, r.requestor, False, 0, (XEvent *)&e);
        }
    }
    XSync(x, False);
    flooded = (size_t)options.flood;
}

void x_clipboard_owner::state::answer(const XSelectionRequestEvent &r)
{
    if (options.flood > 0 && flooded == 0) flood(r);
    char *name = XGetAtomName(x, r.target);
    {
        std::lock_guard<std::mutex> hold(lock);
        asked.push_back(name ? name : "?");
    }
    if (name) XFree(name);
    if (options.answer == X_CLIPBOARD_SILENT) return;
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
    const bool ours = r.selection == selection && r.owner == window &&
                      (r.time == CurrentTime || owned_since == CurrentTime || r.time >= owned_since);
    const bool text_target = (r.target == utf8 && (targets & X_CLIPBOARD_UTF8_STRING)) ||
                             (r.target == XA_STRING && (targets & X_CLIPBOARD_STRING));
    if (ours && text_target && options.answer == X_CLIPBOARD_WITHHOLDS) return;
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
    } else if (ours && text_target && options.answer == X_CLIPBOARD_SENDS) {
        send_text(r, property, r.target, r.target == utf8 ? utf8_text : latin1_text);
        reply.property = property;
    }
    XSendEvent(x, r.requestor, False, 0, (XEvent *)&reply);
    XFlush(x);
}

void x_clipboard_owner::state::run()
{
    while (!stopping) {
        while (!due.empty() && due.front().first <= now_ms()) {
            answer(due.front().second);
            due.erase(due.begin());
        }
        struct pollfd p = {ConnectionNumber(x), POLLIN, 0};
        const int wait_ms = due.empty() ? 50 : (int)std::max(0LL, std::min(50LL, due.front().first - now_ms()));
        if (!XPending(x) && poll(&p, 1, wait_ms) <= 0) continue;
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == SelectionRequest && options.answer_after_ms > 0)
                due.push_back({now_ms() + options.answer_after_ms, e.xselectionrequest});
            else if (e.type == SelectionRequest)
                answer(e.xselectionrequest);
            else if (e.type == PropertyNotify && e.xproperty.window != window)
                next_piece(e.xproperty);
            else if (e.type == SelectionClear && e.xselectionclear.selection == selection)
                lost = true;
        }
    }
}

x_clipboard_owner::~x_clipboard_owner() { stop(); }

bool x_clipboard_owner::start(const std::string &utf8_text, int targets, const x_clipboard_options &options)
{
    stop();
    s = new state;
    s->x = XOpenDisplay(nullptr);
    if (!s->x) {
        stop();
        return false;
    }
    add_owner_display(s->x);
    s->utf8_text = utf8_text;
    s->latin1_text = latin1_of(utf8_text);
    s->targets = targets;
    s->options = options;
    if (s->options.piece == 0) s->options.piece = 1;
    s->selection = XInternAtom(s->x, options.selection, False);
    s->targets_atom = XInternAtom(s->x, "TARGETS", False);
    s->utf8 = XInternAtom(s->x, "UTF8_STRING", False);
    s->timestamp = XInternAtom(s->x, "TIMESTAMP", False);
    s->incr = XInternAtom(s->x, "INCR", False);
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
    XSetSelectionOwner(s->x, s->selection, s->window, s->owned_since);
    if (XGetSelectionOwner(s->x, s->selection) != s->window) {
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
        // Errors of requests still in the buffer come back before the connection closes.
        XSync(s->x, False);
        remove_owner_display(s->x);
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

size_t x_clipboard_owner::sent() { return s ? s->sent.load() : 0; }

bool x_clipboard_owner::lost() { return s && s->lost; }

size_t x_clipboard_owner::flooded() { return s ? s->flooded.load() : 0; }

}  // namespace qtest
