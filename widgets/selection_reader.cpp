// selection_reader.cpp - the X selection transfer of a paste, as the requestor: ConvertSelection, the
// SelectionNotify that answers it, the property read with a cap, and the INCR transfer piece by piece.
//
// Every request here goes to the X server, which answers at once; nothing waits for the program holding
// the selection, whose answers are only looked for in step(). The reader speaks XCB, not Xlib: Xlib reads
// everything the server has sent before it returns an event or an answer, so a program flooding the
// reader's window (property changes, sent selection events) held a step for seconds and queued megabytes
// of events here. XCB reads the connection one buffer at a time, when asked: a step asks only when it has
// used up what was read, and asks for the property's answer without waiting for it.
#include "selection_reader.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply: an answer looked for without waiting
#include <xcb/xproto.h>

// Last: Xlib's macros (None, Status, Bool) would break headers included after them. Only for the name
// of the toolkit's display.
#include <X11/Xlib.h>

void xirr_selection_reader::end()
{
    if (!x) return;
    // Closing the connection destroys the window and its property: a holder still sending pieces finds
    // the window gone and stops. What a flood left unread goes with the connection.
    xcb_disconnect(x);
    x = nullptr;
    window = 0;
    reading = 0;
    read_again = 0;
}

int xirr_selection_reader::fd() const { return x && state == XIRR_SELECTION_WAITING ? xcb_get_file_descriptor(x) : -1; }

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
    last_step_taken = 0;
    int screen_number = 0;
    // A connection that failed is still an object to close (finish closes it).
    x = xcb_connect(same_server_as ? DisplayString(same_server_as) : nullptr, &screen_number);
    if (xcb_connection_has_error(x)) {
        finish(XIRR_SELECTION_FAILED);
        return state;
    }
    // The window does not exist yet, so nothing but these answers can come: waiting for them is safe.
    static const char *const names[] = {"CLIPBOARD", "UTF8_STRING", "INCR", "QUILLET_PASTE"};
    xcb_intern_atom_cookie_t asking[4];
    for (int i = 0; i < 4; i++) asking[i] = xcb_intern_atom(x, 0, (uint16_t)strlen(names[i]), names[i]);
    uint32_t atoms[4] = {0, 0, 0, 0};
    int named = 1;
    for (int i = 0; i < 4; i++) {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(x, asking[i], nullptr);
        if (r)
            atoms[i] = r->atom;
        else
            named = 0;
        free(r);
    }
    if (!named) {
        finish(XIRR_SELECTION_FAILED);
        return state;
    }
    selection = which == XIRR_SELECTION_PRIMARY ? (uint32_t)XCB_ATOM_PRIMARY : atoms[0];
    utf8_atom = atoms[1];
    incr_atom = atoms[2];
    property = atoms[3];
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, selection), nullptr);
    if (!owner) {
        finish(XIRR_SELECTION_FAILED);
        return state;
    }
    const uint32_t holder = owner->owner;
    free(owner);
    if (holder == XCB_NONE) {
        finish(XIRR_SELECTION_NO_TEXT);
        return state;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screen_number && screens.rem > 0; i++) xcb_screen_next(&screens);
    if (screens.rem <= 0) {
        finish(XIRR_SELECTION_FAILED);
        return state;
    }
    // An unmapped window of our own to receive the text in, watched for the property changes of a
    // transfer in pieces from the start.
    window = xcb_generate_id(x);
    const uint32_t watch[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screens.data->root_visual, XCB_CW_EVENT_MASK, watch);
    deadline_ms = now_ms + XIRR_SELECTION_DEADLINE_MS;
    state = XIRR_SELECTION_WAITING;
    ask(utf8_atom);
    return state;
}

void xirr_selection_reader::ask(uint32_t target)
{
    asked = target;
    latin1 = target == XCB_ATOM_STRING;
    xcb_convert_selection(x, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(x);
}

void xirr_selection_reader::read_property()
{
    if (reading) {
        read_again = 1;
        return;
    }
    // The length is in 32-bit units: a whole unit more than the room, so a property that holds more than
    // the room says so in its length. The server keeps the rest; delete only takes effect when all was
    // read.
    const size_t room = sizeof bytes - size;
    const uint32_t units = (uint32_t)(room / 4 + 1);
    reading = xcb_get_property(x, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units).sequence;
    xcb_flush(x);
}

void xirr_selection_reader::take_event(const void *event)
{
    const xcb_generic_event_t *e = (const xcb_generic_event_t *)event;
    // The high bit marks an event another program sent (a holder sends its answer so); errors of our own
    // requests and anything else are dropped.
    switch (e->response_type & 0x7f) {
    case XCB_SELECTION_NOTIFY: {
        const xcb_selection_notify_event_t *n = (const xcb_selection_notify_event_t *)e;
        // One answer is read at a time; an answer to an earlier question, or one while the text comes in
        // pieces, is no answer.
        if (n->requestor != window || n->selection != selection || in_pieces || reading || n->target != asked)
            return;
        if (n->property == XCB_NONE) {
            // Refused: a holder that has no UTF8_STRING may still have STRING.
            if (asked == utf8_atom)
                ask(XCB_ATOM_STRING);
            else
                finish(XIRR_SELECTION_NO_TEXT);
            return;
        }
        read_property();
        return;
    }
    case XCB_PROPERTY_NOTIFY: {
        const xcb_property_notify_event_t *p = (const xcb_property_notify_event_t *)e;
        if (in_pieces && p->window == window && p->atom == property && p->state == XCB_PROPERTY_NEW_VALUE)
            read_property();
        return;
    }
    default:
        return;
    }
}

void xirr_selection_reader::take_property(const void *reply)
{
    const xcb_get_property_reply_t *r = (const xcb_get_property_reply_t *)reply;
    const int again = read_again;
    read_again = 0;
    const int text = r && r->type != XCB_NONE && (r->format == 8 || r->type == incr_atom);
    size_t count = 0;
    int more = 0;
    if (text && r->format == 8) {
        const size_t room = sizeof bytes - size;
        const size_t got = (size_t)xcb_get_property_value_length(r);
        size_t n = r->value_len < room ? r->value_len : room;
        if (n > got) n = got;
        if (n > 0) memcpy(bytes + size, xcb_get_property_value(r), n);
        size += n;
        count = r->value_len;
        more = r->value_len > room || r->bytes_after > 0;
    }
    if (!in_pieces) {
        if (!text) {
            // Answered with no text: as a refusal.
            if (asked == utf8_atom)
                ask(XCB_ATOM_STRING);
            else
                finish(XIRR_SELECTION_NO_TEXT);
            return;
        }
        if (r->type == incr_atom) {
            // The text comes in pieces: the read deleted the INCR property, which asks for the first piece.
            in_pieces = 1;
            return;
        }
        cut = more;
        finish(XIRR_SELECTION_TEXT);
        return;
    }
    if (!text) {
        // No property: its piece was already taken with an earlier one (a holder that appended twice
        // before the read), or a new value was announced that nobody wrote. Anything else is no text.
        if (r && r->type != XCB_NONE)
            finish(XIRR_SELECTION_NO_TEXT);
        else if (again)
            read_property();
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
    // The read deleted the property: the holder sends the next piece.
    if (again) read_property();
}

int32_t xirr_selection_reader::step(int64_t now_ms)
{
    last_step_taken = 0;
    while (state == XIRR_SELECTION_WAITING && last_step_taken < XIRR_SELECTION_STEP_MAX) {
        // What was read from the connection first; only when it is used up is the connection read again,
        // one buffer, for the property's answer (when a read is under way) or for more events.
        xcb_generic_event_t *e = xcb_poll_for_queued_event(x);
        if (!e && reading) {
            void *reply = nullptr;
            xcb_generic_error_t *error = nullptr;
            if (xcb_poll_for_reply(x, reading, &reply, &error)) {
                last_step_taken++;
                reading = 0;
                free(error);
                take_property(reply);  // may finish, which closes the connection
                free(reply);
                continue;
            }
            e = xcb_poll_for_queued_event(x);
        } else if (!e) {
            e = xcb_poll_for_event(x);
        }
        if (!e) break;
        last_step_taken++;
        take_event(e);
        free(e);
    }
    if (state == XIRR_SELECTION_WAITING && xcb_connection_has_error(x)) finish(XIRR_SELECTION_FAILED);
    if (state == XIRR_SELECTION_WAITING && now_ms >= deadline_ms) finish(XIRR_SELECTION_TIMED_OUT);
    return state;
}
