// embedded_window.h - xirr_embedded_window, the base of every self-drawing panel, and the two border
// helpers many panels share.
//
// The widget owns an off-screen xirr_bitmap of its own size, kept in the screen store (bitmap.h) so the
// blit needs no conversion; its pixels are only taken when first drawn, and a resize keeps them where
// the new size fits, so a widget that is never painted (a hidden popup, a display wholly under its
// children) holds none and a window resized back and forth allocates nothing. On every paint the subclass brings it up to date (update_bitmap: by default
// the whole widget drawn again by repaint_internal) and the base copies it to the screen in one blit,
// leaving out the rectangles of shown child windows (they paint themselves; a paint whose damage lies
// wholly under them draws nothing at all). A widget that draws straight into an X window of its own
// (the text view: textctrl.h, native_view.h) takes the paint itself (paint_straight) and keeps no
// picture. Every state change ends with refresh(). The background is never erased (paint background
// style, erase events consumed), so repaints do not flicker.
//
// The animation list and the standard 16-step flash live in animation.h. Main thread only.
#pragma once

#include <wx/window.h>

class wxRegion;

#include "bitmap.h"

class xirr_embedded_window : public wxWindow {
public:
    // Creates the toolkit child window with these values and a bitmap of max(width, 1) x max(height, 1),
    // so the toolkit's default size gives 1 x 1. Starts outside the animation list, flash counters 0,
    // flash_period_ms 200.
    xirr_embedded_window(wxWindow *parent, wxWindowID id, const wxString &name, const wxPoint &position = wxDefaultPosition,
                         const wxSize &size = wxDefaultSize, long style = 0);
    // Leaves the animation list (a destroyed widget is never ticked), deletes the bitmap, then the window.
    virtual ~xirr_embedded_window();
    xirr_embedded_window(const xirr_embedded_window &) = delete;
    xirr_embedded_window &operator=(const xirr_embedded_window &) = delete;

    // Slot 1: re-lay out the contents; called after every position or size change, 1 when the size changed.
    virtual void resized(int size_changed) = 0;
    // Slot 2: draw the whole widget into bitmap (the widget's own, at its current size).
    virtual void repaint_internal(xirr_bitmap *bitmap) = 0;
    // What a paint event draws into the widget's own bitmap before the blit. The base draws it whole
    // (repaint_internal); a widget that knows what changed since its last paint may draw only that, as
    // long as the bitmap ends up as repaint_internal would leave it.
    virtual void update_bitmap(xirr_bitmap *bitmap) { repaint_internal(bitmap); }
    // A widget whose own picture is a thin border around child windows may answer 1 here and draw its
    // picture part by part: paint_part(view, left, top) fills view (every pixel of it) with the part whose
    // top-left corner is (left, top). A paint then draws each rectangle of what the children leave free
    // into a small shared bitmap and never takes pixels for the widget's whole size (a full-screen
    // display's border is some 45 KB of pixels; its whole bitmap 7.7 MB). The default answers 0.
    virtual int draws_parts() const { return 0; }
    virtual void paint_part(const xirr_pixel_view *view, int left, int top)
    {
        (void)view;
        (void)left;
        (void)top;
    }
    // A widget that draws straight into a window of its own (a text view on an X display) paints here
    // and answers 1; damage is the region the toolkit asked to repaint, in window coordinates. The
    // default answers 0: the bitmap is brought up to date and blitted.
    virtual int paint_straight(const wxRegion &damage)
    {
        (void)damage;
        return 0;
    }
    // refresh() asks here first: a widget that answers 1 has asked for its own paint. Default 0.
    virtual int refresh_straight() { return 0; }
    // Slot 3: one animation tick of ms milliseconds; nonzero keeps the widget in the list. The base is
    // never meant to be reached: it logs at level 1 and returns 0.
    virtual int animation_callback(int ms);
    // Slot 4: sizes below 1 become 1; the bitmap is resized only when the size really changes; then the
    // window is moved and sized, and resized(1 when the size changed, else 0).
    virtual void set_position_and_size(int x, int y, int width, int height);
    // Slot 5: the same, keeping the position.
    virtual void set_size(int width, int height);
    // Slot 6: resized(1).
    virtual void force_relayout();

    // Passed on unchanged to the toolkit.
    void Refresh(bool erase_background = true, const wxRect *rect = nullptr) override;
    // The toolkit's visit at every pass of its loop (fifty a second with the frame's tick), made only where
    // it has something to do: a show the toolkit put off (a window moved to another parent), a tab order to
    // make again, or child windows of the widget's own. Most of the client's hundred windows are leaves of
    // this kind with nothing for idle time, and the visits were a fifth of the client's idle CPU.
    bool SendIdleEvents(wxIdleEvent &event) override;
    // The toolkit realised the window. One that lies on a view drawn straight into an X window of its
    // own (the docked map and the group display on the main text view) gets an X window of its own too:
    // GTK draws every child of such a window whole whenever that window paints, and the view paints with
    // every line (native_view.h).
    void GTKHandleRealized() override;
    // Asks for a repaint of the whole widget without erasing the background: of all of it when no child
    // window is shown on it, else of the part the shown children leave free (a child repaints on its own
    // refresh; asking for the whole area would repaint every child too).
    void refresh();

    // Adds the widget to the front of xirr_animation_list unless it is already in it.
    void start_animation();
    // Removes the widget from the list if present and clears its link.
    void stop_animation();

    // The standard flash: 16 steps of flash_period_ms. flash_start restarts it at 16 and joins the
    // list; flash_tick advances it by ms and returns nonzero while steps remain. Subclasses that blink
    // call these from their own start command and animation_callback.
    void flash_start();
    int flash_tick(int ms);

    xirr_bitmap *bitmap;                   // owned; always at least 1 x 1
    xirr_embedded_window *next_animating;  // link in xirr_animation_list; NULL when not in it or last
    int32_t flash_shown;                   // the step count that the last repaint showed
    int32_t flash_remaining;               // steps left (16 at the start of a flash, 0 when idle)
    int32_t flash_elapsed_ms;              // milliseconds gathered toward the next step
    int32_t flash_period_ms;               // length of one step, 200

    void paint_handler(wxPaintEvent &event);
    void erase_handler(wxEraseEvent &event);
    void size_handler(wxSizeEvent &event);

private:
    int remake_bitmap(int *width, int *height);
    // Paints area (window coordinates, inside the client area) part by part through paint_part.
    void paint_parts(wxDC &dc, const wxRegion &area);
    wxDECLARE_EVENT_TABLE();
};

// The part of window's client area that no shown child window covers (top-level children do not count),
// into area. 1 when some shown child was taken out, 0 when the area is the whole client area.
int xirr_window_own_area(wxWindow *window, wxRegion *area);

// A 1-pixel outline in colour with its four corner pixels black. Takes the pixel data once.
void draw_widget_frame(xirr_bitmap *bitmap, const xirr_rgb *colour, int width, int height);
// The same on a pixel view, for renderers that hold the pixels for a whole pass (or draw without a display).
void xirr_pv_draw_widget_frame(const xirr_pixel_view *v, const xirr_rgb *colour, int width, int height);

// The two-line edge along the left, right and bottom sides of a width x height area (none along the top):
// inner lines x = 1, x = width - 2 and y = height - 2, outer lines x = 0, x = width - 1 and
// y = height - 1, into v, which holds the part of the area whose top-left corner is (left, top). The
// frame's background and the popup windows draw it around what they hold.
void xirr_pv_draw_two_line_edge(const xirr_pixel_view *v, int64_t width, int64_t height, int64_t left, int64_t top,
                                const xirr_rgb *inner, const xirr_rgb *outer);

// Edge flags of draw_widget_edges.
#define XIRR_EDGE_TOP    1
#define XIRR_EDGE_RIGHT  2
#define XIRR_EDGE_BOTTOM 4
#define XIRR_EDGE_LEFT   8

// Chosen panel edges in colour (white when colour is NULL), drawn left, right, top, bottom: the left edge
// has an inner line in the colour or grey (128, 128, 128) when none is given; the right edge is doubled.
void draw_widget_edges(xirr_bitmap *bitmap, int width, int height, int flags, const xirr_rgb *colour);
void xirr_pv_draw_widget_edges(const xirr_pixel_view *v, int width, int height, int flags, const xirr_rgb *colour);
