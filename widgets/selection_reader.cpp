// selection_reader.cpp - the X selection transfer of a paste, as the requestor: ConvertSelection, the
// SelectionNotify that answers it, the property read with a cap, and the INCR transfer piece by piece.
//
// Every call here is a request to the X server, which answers at once; nothing waits for the program
// holding the selection, whose answers are only looked for in step().
#include "selection_reader.h"

#include <cstring>

// Last: Xlib's macros (None, Status, Bool) would break headers included after them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

void xirr_selection_reader::end()
{
    if (!x) return;
    // Closing the connection destroys the window and its property: a holder still sending pieces finds
    // the window gone and stops.
    XCloseDisplay(x);
    x = nullptr;
    window = 0;
}

int xirr_selection_reader::fd() const { return x && state == XIRR_SELECTION_WAITING ? ConnectionNumber(x) : -1; }

void xirr_selection_reader::finish(int32_t how)
{
    state = how;
    if (how != XIRR_SELECTION_TEXT) size = 0;
    end();
}

int32_t xirr_selection_reader::begin(_XDisplay *same_server_as, xirr_selection_name which, int64_t now_ms)
{
    end();
    state = XIRR_SELECTION_IDLE;
    latin1 = cut = in_pieces = 0;
    size = 0;
    x = XOpenDisplay(same_server_as ? DisplayString(same_server_as) : nullptr);
    if (!x) {
        state = XIRR_SELECTION_FAILED;
        return state;
    }
    char *names[] = {(char *)"CLIPBOARD", (char *)"UTF8_STRING", (char *)"INCR", (char *)"QUILLET_PASTE"};
    Atom atoms[4];
    if (!XInternAtoms(x, names, 4, False, atoms)) {
        finish(XIRR_SELECTION_FAILED);
        return state;
    }
    selection = which == XIRR_SELECTION_PRIMARY ? XA_PRIMARY : atoms[0];
    utf8_atom = atoms[1];
    incr_atom = atoms[2];
    property = atoms[3];
    if (XGetSelectionOwner(x, selection) == None) {
        finish(XIRR_SELECTION_NO_TEXT);
        return state;
    }
    // An unmapped window of our own to receive the text in, watched for the property changes of a
    // transfer in pieces from the start.
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(x, window, PropertyChangeMask);
    deadline_ms = now_ms + XIRR_SELECTION_DEADLINE_MS;
    state = XIRR_SELECTION_WAITING;
    ask(utf8_atom);
    return state;
}

void xirr_selection_reader::ask(unsigned long target)
{
    asked = target;
    latin1 = target == XA_STRING;
    XConvertSelection(x, selection, target, property, window, CurrentTime);
    XFlush(x);
}

int xirr_selection_reader::read_property(unsigned long *type, size_t *count, int *more)
{
    const size_t room = sizeof bytes - size;
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is in 32-bit units: a whole unit more than the room, so a property that holds more than
    // the room says so in items. The server keeps the rest; delete only takes effect when all was read.
    const long units = (long)(room / 4 + 1);
    if (XGetWindowProperty(x, window, property, 0, units, True, AnyPropertyType, &actual, &format, &items, &after,
                           &data) != Success)
        return 0;
    *type = actual;
    int ok = actual != None && (format == 8 || actual == incr_atom);
    if (ok && format == 8) {
        size_t n = items < room ? items : room;
        if (n > 0) memcpy(bytes + size, data, n);
        size += n;
        *count = items;
        *more = items > room || after > 0;
    } else if (ok) {
        *count = 0;
        *more = 0;
    }
    if (data) XFree(data);
    return ok;
}

void xirr_selection_reader::take_answer(unsigned long target, unsigned long answered)
{
    if (target != asked) return;  // an answer to an earlier question
    unsigned long type = None;
    size_t count = 0;
    int more = 0;
    if (answered == None || !read_property(&type, &count, &more)) {
        // Refused (or answered with no text): a holder that has no UTF8_STRING may still have STRING.
        if (asked == utf8_atom)
            ask(XA_STRING);
        else
            finish(XIRR_SELECTION_NO_TEXT);
        return;
    }
    if (type == incr_atom) {
        // The text comes in pieces: the read deleted the INCR property, which asks for the first piece.
        in_pieces = 1;
        XFlush(x);
        return;
    }
    cut = more;
    finish(XIRR_SELECTION_TEXT);
}

void xirr_selection_reader::take_piece()
{
    unsigned long type = None;
    size_t count = 0;
    int more = 0;
    if (!read_property(&type, &count, &more)) {
        // No property: its piece was already taken with an earlier one (a holder that appended twice
        // before the read). Anything else is no text.
        if (type != None) finish(XIRR_SELECTION_NO_TEXT);
        return;
    }
    if (count == 0) {  // the empty piece ends the transfer
        finish(XIRR_SELECTION_TEXT);
        return;
    }
    if (more || size == sizeof bytes) {
        // Full: the rest is never asked for. (A text of exactly the cap counts as cut: whether more was
        // coming is only known from a next piece, which is not waited for.)
        cut = 1;
        finish(XIRR_SELECTION_TEXT);
        return;
    }
    XFlush(x);  // the read deleted the property: the holder sends the next piece
}

int32_t xirr_selection_reader::step(int64_t now_ms)
{
    while (state == XIRR_SELECTION_WAITING && XPending(x) > 0) {
        XEvent e;
        XNextEvent(x, &e);
        if (e.type == SelectionNotify && e.xselection.requestor == window && e.xselection.selection == selection &&
            !in_pieces)
            take_answer(e.xselection.target, e.xselection.property);
        else if (e.type == PropertyNotify && in_pieces && e.xproperty.window == window &&
                 e.xproperty.atom == property && e.xproperty.state == PropertyNewValue)
            take_piece();
    }
    if (state == XIRR_SELECTION_WAITING && now_ms >= deadline_ms) finish(XIRR_SELECTION_TIMED_OUT);
    return state;
}
