// native_view.h - xirr_native_view: a self-drawing widget's own window in the X server, drawn straight
// into: rows handed over with XPutImage, the picture already on the screen moved with XCopyArea.
//
// A text view at the live end shows the same picture moved up by a few rows and a few new rows below.
// Through the toolkit every paint hands the X server the whole view (GTK double-buffers the frame in a
// pixmap of the damaged area's extents, and cairo copies each image through shared memory first): at
// 3840 x 2160 that is some 30 MB a line, in the client and in the X server. A window of its own lets
// the X server move what is already there and take only the new rows: the cost follows the new text,
// not the window. No picture of the view is kept on our side: the rows pass through one small ring of
// shared memory (native_view.cpp), the same at every window size.
//
// The toolkit cannot say what a native child window's paint must mend: it hands every such paint the
// whole window as its region. So the view keeps its own account of what is bare: the X server's Expose
// events (a window that covered part of it went away, it was mapped) and its GraphicsExpose reports
// (what a move could not copy: a part another window covers or that lies off the screen). Each is kept
// at the place its rows have reached by then, after however many later moves, until the next paint takes
// it (take_exposed), so the picture is always made whole again. Main thread only, on the toolkit's own
// display connection.
//
// Where there is no X11 display, or its visual is not 24-bit true colour in cairo's RGB24 layout, or
// the screen is scaled, attach() says no and the widget paints through the toolkit as every other one.
#pragma once

#include <cstdint>

#include "pixel_view.h"

class wxWindow;
class wxRegion;

// What the view handed the X server since it was made (tests and benchmarks read them).
struct xirr_native_counts {
    int64_t puts;        // images put (XShmPutImage or XPutImage requests)
    int64_t bytes_put;   // pixel bytes in them
    int64_t puts_shared; // of them, those that went through the shared-memory ring
    int64_t fills;       // XFillRectangle requests (background beside the text)
    int64_t moves;       // XCopyArea moves
    int64_t rows_moved;  // rows the moves carried
    int64_t exposed;     // bare rectangles the X server reported (Expose, GraphicsExpose)
    int64_t lost_track;  // times too many moves were unanswered and the whole window was repainted
};

// A rectangle of the window, in window coordinates.
struct xirr_native_rect {
    int32_t x, y, width, height;
};

// The most bare rectangles kept between two paints; more make the whole window bare.
#define XIRR_NATIVE_EXPOSED_MAX 32
// The largest put that goes through shared memory (one slot of the ring, native_view.cpp); a larger
// one goes over the connection. A view draws in strips of at most this.
#define XIRR_NATIVE_SLOT_BYTES (256 * 1024)

// Gives window's drawing area an X window of its own when its parent's is a child window of its own
// (a text view's, attached above): the toolkit then paints it only when it changes, not whenever the
// parent paints. 1 when it was given one, 0 when not (the parent's is not its own, not X11).
int xirr_native_if_on_native(wxWindow *window);

class xirr_native_view {
public:
    xirr_native_view();
    // Removes the event filter and frees the drawing context; the X window goes with the toolkit's.
    ~xirr_native_view();
    xirr_native_view(const xirr_native_view &) = delete;
    xirr_native_view &operator=(const xirr_native_view &) = delete;

    // Gives window's drawing area an X window of its own and readies the drawing below; call once the
    // toolkit has realised the window (its GdkWindow exists). 1 when the view draws straight to it from
    // now on; 0 when it cannot (not X11, another visual, a scaled screen, not realised; logged at level
    // 2), and every call below then does nothing and returns 0. A second call returns the first's answer,
    // unless the toolkit has made the window a new drawing window since (realised it again): then the
    // view follows the new one.
    int attach(wxWindow *window);
    int ready() const { return state != nullptr; }
    // 1 when the view draws into window's present drawing window (attach() made it so and the toolkit
    // has not replaced or destroyed it since).
    int follows(wxWindow *window) const;
    // Lets go of the window (its event filter and drawing context); ready() is 0 until the next attach().
    void detach();
    // The byte offsets of red, green, blue and the unused fourth byte in the 32-bit pixels put() takes
    // (the X server's own layout, which is cairo's RGB24 here). Meaningless before attach() said 1.
    void pixel_layout(uint8_t *red, uint8_t *green, uint8_t *blue, uint8_t *unused) const;
    // The part of the window the view draws in, in window coordinates; every put and move is clipped to
    // it (so child windows lying over the view keep their pixels). NULL: the whole window.
    void set_clip(const wxRegion *area);
    // Hands the X server the pixels of strip with its top-left corner at (x, y) of the window. 1 when the
    // request was made; 0 when not ready or the strip is empty.
    int put(const xirr_pixel_view *strip, int32_t x, int32_t y);
    // Fills width x height at (x, y) of the window with colour (clipped as put is). 1 when the request
    // was made; 0 when not ready or the rectangle is empty.
    int fill(int32_t x, int32_t y, int32_t width, int32_t height, const xirr_rgb *colour);
    // Moves the picture of the window's top-left width x height by dy rows inside the X server: dy > 0
    // moves rows [dy, height) up to [0, height - dy); dy < 0 moves rows [0, height + dy) down by -dy.
    // The rows it leaves behind are the caller's to draw. 1 when the request was made; 0 when not ready,
    // when |dy| >= height, or when too many earlier moves are still unanswered (the caller then draws the
    // whole window instead).
    int move_rows(int32_t width, int32_t height, int32_t dy);

    // Takes what the X server reported bare since the last call, where those rows are now: up to max
    // rectangles into out and their count, or -1 when the whole window is bare (more than
    // XIRR_NATIVE_EXPOSED_MAX rectangles came, or a move could not be followed). 0 when nothing is.
    int take_exposed(xirr_native_rect *out, int max);

    xirr_native_counts counts = {};

    struct native_state;

private:
    native_state *state = nullptr;  // owned; NULL until attach() said 1
    int32_t attach_answer = -1;     // -1: attach() not called yet
};
