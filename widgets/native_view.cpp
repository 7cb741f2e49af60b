// native_view.cpp - a widget's own X window drawn straight into: the window made native, the rows put
// through a small ring of shared memory (XShmPutImage; XPutImage where the X server cannot share
// memory with us), the picture moved with XCopyArea, and the X server's reports of what it could not
// copy followed through later moves to repaint requests.
//
// Index:
//   [moves]    the moves the X server has not answered yet, and where a report's rows are now
//   [events]   the filter that reads GraphicsExpose, NoExpose and Expose of the window
//   [attach]   the native window, its visual and the drawing context
//   [shared]   the ring of shared memory the rows go through
//   [drawing]  clip, put and move
#include "native_view.h"

#include <wx/region.h>
#include <wx/window.h>

// The toolkit's own windowing headers come after wx's: Xlib defines macros (None, Bool, Status) that
// wx's headers must not see.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

#include "debug_log.h"

// The most moves the X server may leave unanswered: every move is answered by one NoExpose or a run of
// GraphicsExpose events as the server carries it out, and the toolkit reads them before its next frame,
// so a handful is the most seen. A server that falls this far behind gets the whole window repainted.
#define PENDING_MOVES_MAX 64

struct pending_move {
    unsigned long serial;  // the XCopyArea request's
    int32_t dy;
    int32_t width;         // the columns it moves, [0, width); those right of them stay where they are
};

struct xirr_native_view::native_state {
    xirr_native_view *owner;
    GdkWindow *window;  // the drawing window (the toolkit's; a reference is held)
    Display *display;
    Window xid;
    Visual *visual;
    GC gc;              // graphics exposures on; clipped by set_clip
    int32_t depth;
    pending_move moves[PENDING_MOVES_MAX];
    int32_t move_count;
    xirr_native_rect exposed[XIRR_NATIVE_EXPOSED_MAX];
    int32_t exposed_count;
    int32_t exposed_all;  // 1: more came than fit, the whole window is bare
};

// ---- [moves] ------------------------------------------------------------------------------------

// The move with request serial (and any before it) is answered in full: it leaves the queue.
static void move_answered(xirr_native_view::native_state *s, unsigned long serial)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < s->move_count; i++)
        if ((long)(s->moves[i].serial - serial) > 0) s->moves[kept++] = s->moves[i];
    s->move_count = kept;
}

// Notes the rectangle as bare, moved up by `up` rows, clipped to the window, and asks the toolkit for a
// paint (which takes it).
static void note_bare_at(xirr_native_view::native_state *s, int x, int y, int w, int h, int64_t up)
{
    const int64_t top = (int64_t)y - up;
    const int64_t window_h = gdk_window_get_height(s->window);
    int64_t bottom = top + h;
    int64_t from = top < 0 ? 0 : top;
    if (bottom > window_h) bottom = window_h;
    if (bottom <= from || w <= 0) return;
    s->owner->counts.exposed++;
    if (s->exposed_count < XIRR_NATIVE_EXPOSED_MAX)
        s->exposed[s->exposed_count++] = xirr_native_rect{x, (int32_t)from, w, (int32_t)(bottom - from)};
    else
        s->exposed_all = 1;
    GdkRectangle r = {x, (int)from, w, (int)(bottom - from)};
    gdk_window_invalidate_rect(s->window, &r, FALSE);
}

// Notes a rectangle the X server reported bare when request serial had been carried out, where the
// moves it carried out after that (content up by dy) have taken it by now. A move carries only its
// own columns: the part of the rectangle right of them stays where it was (text that reaches a few
// hundred pixels moves only those; the bare place of a window that lay beside it does not move).
static void note_bare(xirr_native_view::native_state *s, int x, int y, int w, int h, unsigned long serial)
{
    if (w <= 0 || h <= 0) return;
    // The rectangle cut at every later move's right edge inside it: each piece is moved by exactly the
    // moves that reach across it.
    int32_t cuts[PENDING_MOVES_MAX + 2];
    int32_t n = 0;
    cuts[n++] = x;
    cuts[n++] = x + w;
    for (int32_t i = 0; i < s->move_count; i++) {
        const pending_move &m = s->moves[i];
        if ((long)(m.serial - serial) > 0 && m.width > x && m.width < x + w) cuts[n++] = m.width;
    }
    // In order, each once (a few at most).
    for (int32_t i = 1; i < n; i++)
        for (int32_t j = i; j > 0 && cuts[j - 1] > cuts[j]; j--) {
            const int32_t t = cuts[j];
            cuts[j] = cuts[j - 1];
            cuts[j - 1] = t;
        }
    int32_t kept = 1;
    for (int32_t i = 1; i < n; i++)
        if (cuts[i] != cuts[kept - 1]) cuts[kept++] = cuts[i];
    n = kept;
    for (int32_t k = 0; k + 1 < n; k++) {
        const int32_t a = cuts[k], b = cuts[k + 1];
        int64_t up = 0;
        for (int32_t i = 0; i < s->move_count; i++)
            if ((long)(s->moves[i].serial - serial) > 0 && s->moves[i].width >= b) up += s->moves[i].dy;
        note_bare_at(s, a, y, b - a, h, up);
    }
}

// ---- [events] -----------------------------------------------------------------------------------

// Sees the window's events before the toolkit does. GraphicsExpose and NoExpose answer our moves, and
// the toolkit never sees them. The rectangles of GraphicsExpose and Expose are noted bare where later
// moves have taken their rows; an Expose goes on to the toolkit too (it paints the window's children).
static GdkFilterReturn native_filter(GdkXEvent *xevent, GdkEvent *event, gpointer data)
{
    XEvent *e = (XEvent *)xevent;
    auto *s = (xirr_native_view::native_state *)data;
    switch (e->type) {
    case GraphicsExpose: {
        const XGraphicsExposeEvent &g = e->xgraphicsexpose;
        note_bare(s, g.x, g.y, g.width, g.height, g.serial);
        if (g.count == 0) move_answered(s, g.serial);
        return GDK_FILTER_REMOVE;
    }
    case NoExpose:
        move_answered(s, e->xnoexpose.serial);
        return GDK_FILTER_REMOVE;
    case Expose: {
        const XExposeEvent &x = e->xexpose;
        note_bare(s, x.x, x.y, x.width, x.height, x.serial);
        return GDK_FILTER_CONTINUE;
    }
    default:
        return GDK_FILTER_CONTINUE;
    }
}

// ---- [attach] -----------------------------------------------------------------------------------

xirr_native_view::xirr_native_view() = default;

xirr_native_view::~xirr_native_view() { detach(); }

void xirr_native_view::detach()
{
    if (!state) return;
    gdk_window_remove_filter(state->window, native_filter, state);
    XFreeGC(state->display, state->gc);  // the display's, not the window's: it outlives the window
    g_object_unref(state->window);
    delete state;
    state = nullptr;
    attach_answer = -1;
}

int xirr_native_view::follows(wxWindow *window) const
{
    return state && window && window->GTKGetDrawingWindow() == state->window &&
           !gdk_window_is_destroyed(state->window);
}

int xirr_native_if_on_native(wxWindow *window)
{
    wxWindow *parent = window ? window->GetParent() : nullptr;
    GdkWindow *own = window ? window->GTKGetDrawingWindow() : nullptr;
    GdkWindow *under = parent ? parent->GTKGetDrawingWindow() : nullptr;
    if (!own || !under || !GDK_IS_X11_DISPLAY(gdk_window_get_display(own))) return 0;
    if (!gdk_window_has_native(under) || gdk_window_get_window_type(under) != GDK_WINDOW_CHILD) return 0;
    return gdk_window_ensure_native(own) ? 1 : 0;
}

// 1 when the display writes depth-24 pixels as 32-bit words (so a cairo RGB24 row is an X image row).
static int depth_24_in_32_bits(Display *display)
{
    int count = 0;
    XPixmapFormatValues *formats = XListPixmapFormats(display, &count);
    int found = 0;
    for (int i = 0; formats && i < count; i++)
        if (formats[i].depth == 24 && formats[i].bits_per_pixel == 32) found = 1;
    if (formats) XFree(formats);
    return found;
}

static int attach_refused(const char *why)
{
    XIRR_LOG(2, "xirr_native_view::attach() - drawing through the toolkit: %s.\n", why);
    return 0;
}

int xirr_native_view::attach(wxWindow *window)
{
    // Realised again (a new drawing window): the old one's filter and drawing context go first.
    if (state && !follows(window)) detach();
    if (attach_answer >= 0) return attach_answer;
    attach_answer = 0;
    GdkWindow *gw = window ? window->GTKGetDrawingWindow() : nullptr;
    if (!gw) return attach_refused("the window is not realised");
    if (!GDK_IS_X11_DISPLAY(gdk_window_get_display(gw))) return attach_refused("not an X11 display");
    if (gdk_window_get_scale_factor(gw) != 1) return attach_refused("a scaled screen");
    GdkVisual *gv = gdk_window_get_visual(gw);
    guint32 red = 0, green = 0, blue = 0;
    gdk_visual_get_red_pixel_details(gv, &red, nullptr, nullptr);
    gdk_visual_get_green_pixel_details(gv, &green, nullptr, nullptr);
    gdk_visual_get_blue_pixel_details(gv, &blue, nullptr, nullptr);
    if (gdk_visual_get_depth(gv) != 24 || gdk_visual_get_visual_type(gv) != GDK_VISUAL_TRUE_COLOR ||
        red != 0xff0000 || green != 0xff00 || blue != 0xff)
        return attach_refused("the visual is not 24-bit true colour");
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gw));
    if (!depth_24_in_32_bits(display)) return attach_refused("24-bit pixels are not 32-bit words");
    if (!gdk_window_ensure_native(gw)) return attach_refused("no native window");
    native_state *s = new native_state();
    s->owner = this;
    s->window = (GdkWindow *)g_object_ref(gw);
    s->display = display;
    s->xid = GDK_WINDOW_XID(gw);
    s->visual = gdk_x11_visual_get_xvisual(gv);
    s->depth = 24;
    XGCValues values;
    memset(&values, 0, sizeof(values));
    values.graphics_exposures = True;
    s->gc = XCreateGC(display, s->xid, GCGraphicsExposures, &values);
    gdk_window_add_filter(gw, native_filter, s);
    state = s;
    attach_answer = 1;
    return 1;
}

// The X server's 32-bit word is cairo's: blue in the low byte. In memory that is blue first on a
// little-endian machine; XPutImage is told the image's byte order, so a server of the other order
// gets its bytes swapped by Xlib.
void xirr_native_view::pixel_layout(uint8_t *red, uint8_t *green, uint8_t *blue, uint8_t *unused) const
{
    const uint32_t word = 0x03020100u;
    uint8_t bytes[4];
    memcpy(bytes, &word, 4);
    // bytes[i] is the significance (0 lowest) of the word's byte at offset i.
    for (uint8_t i = 0; i < 4; i++) {
        if (bytes[i] == 2) *red = i;
        if (bytes[i] == 1) *green = i;
        if (bytes[i] == 0) *blue = i;
        if (bytes[i] == 3) *unused = i;
    }
}

// ---- [shared] -----------------------------------------------------------------------------------

// The rows go to the X server through one segment of shared memory, cut into RING_SLOTS slots taken in
// turn, so the server copies them straight from our memory: over the connection it would read them
// from the socket first, and a client whose server is slow (a busy core) waits in the write. A slot is
// written again only once the server has carried out the put that used it; while the next one is still
// waiting for the server (a paint of more rows than the ring holds), the rows go over the connection
// instead of waiting for it, so our drawing of the next strip goes on beside the server's work.
// The segment is made at the first put, for every view on the display, and kept for the program's life:
// RING_SLOTS x XIRR_NATIVE_SLOT_BYTES at every window size.
#define RING_SLOTS 8

struct shared_ring {
    Display *display;        // the one display the ring serves; others put over the connection
    int32_t tried;           // 1 once making it was tried (it is not tried again)
    XShmSegmentInfo info;    // shmaddr: RING_SLOTS slots of XIRR_NATIVE_SLOT_BYTES
    unsigned long serial[RING_SLOTS];  // the request that last read each slot (0: none)
    int32_t next;
};
static shared_ring ring;  // main thread only

// The ring for display, made at the first call; NULL where the X server shares no memory with us (a
// server on another machine, no MIT-SHM) or the segment cannot be made (logged at level 2 once).
static shared_ring *ring_for(Display *display)
{
    if (ring.tried) return ring.info.shmaddr && ring.display == display ? &ring : nullptr;
    ring.tried = 1;
    ring.display = display;
    if (!XShmQueryExtension(display)) return nullptr;
    const size_t bytes = (size_t)RING_SLOTS * XIRR_NATIVE_SLOT_BYTES;
    ring.info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (ring.info.shmid < 0) {
        XIRR_LOG(2, "Error in ring_for(), no shared memory segment of %zu bytes; rows go over the connection.\n", bytes);
        return nullptr;
    }
    void *at = shmat(ring.info.shmid, nullptr, 0);
    if (at == (void *)-1) {
        shmctl(ring.info.shmid, IPC_RMID, nullptr);
        XIRR_LOG(2, "Error in ring_for(), the shared memory segment could not be attached; rows go over the connection.\n");
        return nullptr;
    }
    ring.info.shmaddr = (char *)at;
    ring.info.readOnly = True;
    // The server attaches it too, or answers with an error (another machine's server cannot): the error
    // is trapped and the synchronous round trip tells which.
    GdkDisplay *gd = gdk_x11_lookup_xdisplay(display);
    if (gd) gdk_x11_display_error_trap_push(gd);
    const Bool sent = XShmAttach(display, &ring.info);
    XSync(display, False);
    const int failed = gd ? gdk_x11_display_error_trap_pop(gd) : 0;
    // Marked for removal now: the segment goes when the last of us and the server lets go of it, also
    // when the program ends without saying so.
    shmctl(ring.info.shmid, IPC_RMID, nullptr);
    if (!sent || failed) {
        shmdt(ring.info.shmaddr);
        ring.info.shmaddr = nullptr;
        XIRR_LOG(2, "Error in ring_for(), the X server cannot share memory with us; rows go over the connection.\n");
        return nullptr;
    }
    return &ring;
}

// The next slot when the server has carried out the put that last read it, else NULL.
static char *ring_slot(shared_ring *r, int32_t *slot)
{
    const int32_t i = r->next;
    if (r->serial[i] && (long)(LastKnownRequestProcessed(r->display) - r->serial[i]) < 0) return nullptr;
    r->next = (i + 1) % RING_SLOTS;
    *slot = i;
    return r->info.shmaddr + (size_t)i * XIRR_NATIVE_SLOT_BYTES;
}

// ---- [drawing] ----------------------------------------------------------------------------------

void xirr_native_view::set_clip(const wxRegion *area)
{
    if (!state) return;
    if (!area) {
        XSetClipMask(state->display, state->gc, 0L);
        return;
    }
    // At most a few rectangles: the view less the child windows over it.
    XRectangle rects[32];
    int n = 0;
    for (wxRegionIterator r(*area); r && n < 32; ++r) {
        const wxRect rect = r.GetRect();
        rects[n].x = (short)rect.x;
        rects[n].y = (short)rect.y;
        rects[n].width = (unsigned short)rect.width;
        rects[n].height = (unsigned short)rect.height;
        n++;
    }
    XSetClipRectangles(state->display, state->gc, 0, 0, rects, n, Unsorted);
}

int xirr_native_view::put(const xirr_pixel_view *strip, int32_t x, int32_t y)
{
    if (!state || !strip || !strip->data || strip->width < 1 || strip->height < 1) return 0;
    XImage image;
    memset(&image, 0, sizeof(image));
    image.width = strip->width;
    image.height = strip->height;
    image.format = ZPixmap;
    image.data = (char *)strip->data;
    const uint16_t probe = 1;
    uint8_t first;
    memcpy(&first, &probe, 1);
    image.byte_order = first ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = 24;
    image.bytes_per_line = (int)strip->stride;
    image.bits_per_pixel = 32;
    image.red_mask = 0xff0000;
    image.green_mask = 0xff00;
    image.blue_mask = 0xff;
    if (!XInitImage(&image)) {
        XIRR_LOG(2, "Error in xirr_native_view::put(), the X library refused a %d x %d image.\n", strip->width,
                 strip->height);
        return 0;
    }
    const int64_t row_bytes = (int64_t)strip->width * 4;
    shared_ring *r = (int64_t)strip->height * row_bytes <= XIRR_NATIVE_SLOT_BYTES ? ring_for(state->display) : nullptr;
    int32_t slot = 0;
    char *to = r ? ring_slot(r, &slot) : nullptr;
    if (to) {
        // The rows packed into a slot (a strip's stride may be wider than its rows).
        for (int32_t row = 0; row < strip->height; row++)
            memcpy(to + row * row_bytes, strip->data + (int64_t)row * strip->stride, (size_t)row_bytes);
        image.data = to;
        image.bytes_per_line = (int)row_bytes;
        image.obdata = (char *)&r->info;
        r->serial[slot] = NextRequest(state->display);
        XShmPutImage(state->display, state->xid, state->gc, &image, 0, 0, x, y, (unsigned)strip->width,
                     (unsigned)strip->height, False);
        counts.puts_shared++;
    } else {
        // Xlib cuts a large image into requests the server takes; the bytes go over the connection.
        XPutImage(state->display, state->xid, state->gc, &image, 0, 0, x, y, (unsigned)strip->width,
                  (unsigned)strip->height);
    }
    counts.puts++;
    counts.bytes_put += (int64_t)strip->width * 4 * strip->height;
    return 1;
}

int xirr_native_view::fill(int32_t x, int32_t y, int32_t width, int32_t height, const xirr_rgb *colour)
{
    if (!state || !colour || width < 1 || height < 1) return 0;
    const unsigned long pixel =
        (unsigned long)(colour->red & 0xff) << 16 | (unsigned long)(colour->green & 0xff) << 8 | (colour->blue & 0xff);
    XSetForeground(state->display, state->gc, pixel);
    XFillRectangle(state->display, state->xid, state->gc, x, y, (unsigned)width, (unsigned)height);
    counts.fills++;
    return 1;
}

int xirr_native_view::take_exposed(xirr_native_rect *out, int max)
{
    if (!state) return 0;
    int n = state->exposed_all || state->exposed_count > max ? -1 : state->exposed_count;
    for (int i = 0; i < n; i++) out[i] = state->exposed[i];
    state->exposed_count = 0;
    state->exposed_all = 0;
    return n;
}

int xirr_native_view::move_rows(int32_t width, int32_t height, int32_t dy)
{
    if (!state || dy == 0 || width < 1 || height < 1) return 0;
    const int32_t rows = height - (dy > 0 ? dy : -dy);
    if (rows <= 0) return 0;
    if (state->move_count >= PENDING_MOVES_MAX) {
        counts.lost_track++;
        return 0;
    }
    state->moves[state->move_count].serial = NextRequest(state->display);
    state->moves[state->move_count].dy = dy;
    state->moves[state->move_count].width = width;
    state->move_count++;
    if (dy > 0)
        XCopyArea(state->display, state->xid, state->xid, state->gc, 0, dy, (unsigned)width, (unsigned)rows, 0, 0);
    else
        XCopyArea(state->display, state->xid, state->xid, state->gc, 0, 0, (unsigned)width, (unsigned)rows, 0, -dy);
    counts.moves++;
    counts.rows_moved += rows;
    return 1;
}
