// embedded_window.cpp - the self-drawing window base: bitmap ownership, paint by one blit of the area
// its child windows leave free, sizes, the standard flash, and the frame and edge helpers.
#include "embedded_window.h"

#include <wx/dcclient.h>
#include <wx/region.h>

#include "animation.h"
#include "debug_log.h"
#include "native_view.h"

wxBEGIN_EVENT_TABLE(xirr_embedded_window, wxWindow)
    EVT_PAINT(xirr_embedded_window::paint_handler)
    EVT_ERASE_BACKGROUND(xirr_embedded_window::erase_handler)
    EVT_SIZE(xirr_embedded_window::size_handler)
wxEND_EVENT_TABLE()

xirr_embedded_window::xirr_embedded_window(wxWindow *parent, wxWindowID id, const wxString &name, const wxPoint &position,
                                           const wxSize &size, long style)
    : wxWindow(), bitmap(nullptr), next_animating(nullptr), flash_shown(0), flash_remaining(0), flash_elapsed_ms(0),
      flash_period_ms(200)
{
    // The paint background style must be set before the window exists: GTK3 then leaves the
    // background to the paint handler, which always covers the whole window.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, position, size, style, name);
    bitmap = new xirr_bitmap(size.x > 1 ? size.x : 1, size.y > 1 ? size.y : 1, XIRR_BITMAP_SCREEN);
}

xirr_embedded_window::~xirr_embedded_window()
{
    xirr_animation_remove(this);
    delete bitmap;
    bitmap = nullptr;
}

int xirr_embedded_window::animation_callback(int ms)
{
    XIRR_LOG(1, "Error in xirr_embedded_window::animation_callback(), this handler should never be called.\n");
    return 0;
}

// Clamps the size to at least 1x1 and gives the bitmap that size when the window's differs; 1 when it
// did. The bitmap keeps its buffer where the size fits (bitmap.h): a resize allocates nothing.
int xirr_embedded_window::remake_bitmap(int *width, int *height)
{
    if (*width < 1) *width = 1;
    if (*height < 1) *height = 1;
    const wxSize current = GetSize();
    if (*width == current.x && *height == current.y) return 0;
    bitmap->resize(*width, *height);
    return 1;
}

void xirr_embedded_window::set_position_and_size(int x, int y, int width, int height)
{
    const int changed = remake_bitmap(&width, &height);
    SetSize(x, y, width, height, wxSIZE_ALLOW_MINUS_ONE);
    resized(changed);
}

void xirr_embedded_window::set_size(int width, int height)
{
    const int changed = remake_bitmap(&width, &height);
    SetSize(wxSize(width, height));
    resized(changed);
}

void xirr_embedded_window::force_relayout() { resized(1); }

void xirr_embedded_window::Refresh(bool erase_background, const wxRect *rect) { wxWindow::Refresh(erase_background, rect); }

bool xirr_embedded_window::SendIdleEvents(wxIdleEvent &event)
{
    // Idle events go only to windows that ask (the frame), and none of ours updates itself from idle time
    // (main_frame.cpp): what is left of the toolkit's visit is these two flags.
    if (m_showOnIdle || m_dirtyTabOrder || !GetChildren().empty() || HasExtraStyle(wxWS_EX_PROCESS_IDLE))
        return wxWindow::SendIdleEvents(event);
    return false;
}

void xirr_embedded_window::GTKHandleRealized()
{
    wxWindow::GTKHandleRealized();
    xirr_native_if_on_native(this);
}

int xirr_window_own_area(wxWindow *window, wxRegion *area)
{
    int w = 0, h = 0;
    window->GetClientSize(&w, &h);
    *area = wxRegion(0, 0, w > 0 ? w : 0, h > 0 ? h : 0);
    int covered = 0;
    for (wxWindow *child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown()) continue;
        area->Subtract(child->GetRect());
        covered = 1;
    }
    return covered;
}

// A widget with child windows on it asks only for the part they leave free: the toolkit would otherwise
// paint every child again with it (a display's frame would repaint its whole text view).
void xirr_embedded_window::refresh()
{
    if (refresh_straight()) return;
    wxRegion area;
    if (!xirr_window_own_area(this, &area)) {
        Refresh(false);
        return;
    }
    for (wxRegionIterator r(area); r; ++r) {
        const wxRect rect = r.GetRect();
        Refresh(false, &rect);
    }
}

void xirr_embedded_window::start_animation() { xirr_animation_add(this); }

void xirr_embedded_window::stop_animation() { xirr_animation_remove(this); }

void xirr_embedded_window::flash_start()
{
    flash_shown = 0;
    flash_remaining = 16;
    flash_elapsed_ms = 0;
    flash_period_ms = 200;
    start_animation();
    if (flash_shown != flash_remaining) {
        flash_shown = flash_remaining;
        refresh();
    }
}

int xirr_embedded_window::flash_tick(int ms)
{
    flash_elapsed_ms += ms;
    if (flash_elapsed_ms >= flash_period_ms) {
        flash_elapsed_ms = flash_period_ms > ms ? flash_elapsed_ms - flash_period_ms : 0;
        flash_remaining -= 1;
    }
    if (flash_shown != flash_remaining) {
        flash_shown = flash_remaining;
        refresh();
    }
    return flash_remaining > 0;
}

// GTK has validated the damage before it sends the paint, so a paint that draws nothing through the
// toolkit makes no drawing context (each one asks the window for its font and colours).
void xirr_embedded_window::paint_handler(wxPaintEvent &event)
{
    if (!IsShown() || !bitmap) return;
    if (paint_straight(GetUpdateRegion())) return;
    // Children paint their own rectangles; drawing or blitting under them would be paid for and never
    // seen. The toolkit also sends a paint to the parents of every child it repaints: when the damage
    // lies wholly under children, there is nothing of this widget's own to show.
    wxRegion area;
    const int covered = xirr_window_own_area(this, &area);
    if (covered) {
        area.Intersect(GetUpdateRegion());
        if (area.IsEmpty()) return;
    }
    wxPaintDC dc(this);
    if (covered && draws_parts()) {
        paint_parts(dc, area);
        return;
    }
    update_bitmap(bitmap);
    bitmap->blit_to_paint_dc(dc, covered ? &area : nullptr);
}

// One bitmap for the parts of every widget that draws in parts (main thread only): resized to each part,
// it holds the largest strip drawn lately, a few kilobytes.
static xirr_bitmap *part_bitmap;

void xirr_embedded_window::paint_parts(wxDC &dc, const wxRegion &area)
{
    if (!part_bitmap) part_bitmap = new xirr_bitmap(1, 1, XIRR_BITMAP_SCREEN);
    for (wxRegionIterator r(area); r; ++r) {
        const wxRect rect = r.GetRect();
        part_bitmap->resize(rect.width, rect.height);
        {
            xirr_bitmap_pixels px(*part_bitmap);
            if (!px.ok()) return;  // logged by the bitmap
            paint_part(&px.view, rect.x, rect.y);
        }
        const wxRegion only(rect);
        part_bitmap->blit_to_paint_dc(dc, &only, rect.x, rect.y);
    }
}

void xirr_embedded_window::erase_handler(wxEraseEvent &event) {}

void xirr_embedded_window::size_handler(wxSizeEvent &event) {}

// ---- [frame and edge helpers] -------------------------------------------------------------------
// One pixel-data request for all their lines.

void draw_widget_frame(xirr_bitmap *bitmap, const xirr_rgb *colour, int width, int height)
{
    if (!bitmap || !colour) return;
    xirr_bitmap_pixels px(*bitmap);
    xirr_pv_draw_widget_frame(&px.view, colour, width, height);
}

void xirr_pv_draw_widget_frame(const xirr_pixel_view *v, const xirr_rgb *colour, int width, int height)
{
    if (!v || !colour) return;
    const int64_t w = width, h = height;
    xirr_pv_draw_line(v, 0, 1, 0, h - 1, colour);
    xirr_pv_draw_line(v, 1, 0, w - 1, 0, colour);
    xirr_pv_draw_line(v, w - 1, 1, w - 1, h - 1, colour);
    xirr_pv_draw_line(v, 1, h - 1, w - 1, h - 1, colour);
    static const xirr_rgb black = {0, 0, 0};
    xirr_pv_set_pixel(v, 0, 0, &black);
    xirr_pv_set_pixel(v, w - 1, 0, &black);
    xirr_pv_set_pixel(v, 0, h - 1, &black);
    xirr_pv_set_pixel(v, w - 1, h - 1, &black);
}

void xirr_pv_draw_two_line_edge(const xirr_pixel_view *v, int64_t w, int64_t h, int64_t l, int64_t t,
                                const xirr_rgb *inner, const xirr_rgb *outer)
{
    // The far ends (x = w, y = h) lie outside the area, so each line spans its whole side.
    xirr_pv_draw_line(v, 1 - l, 0 - t, 1 - l, h - t, inner);
    xirr_pv_draw_line(v, w - 2 - l, 0 - t, w - 2 - l, h - t, inner);
    xirr_pv_draw_line(v, 0 - l, h - 2 - t, w - l, h - 2 - t, inner);
    xirr_pv_draw_line(v, 0 - l, 0 - t, 0 - l, h - t, outer);
    xirr_pv_draw_line(v, w - 1 - l, 0 - t, w - 1 - l, h - t, outer);
    xirr_pv_draw_line(v, 0 - l, h - 1 - t, w - l, h - 1 - t, outer);
}

void draw_widget_edges(xirr_bitmap *bitmap, int width, int height, int flags, const xirr_rgb *colour)
{
    if (!bitmap) return;
    xirr_bitmap_pixels px(*bitmap);
    xirr_pv_draw_widget_edges(&px.view, width, height, flags, colour);
}

void xirr_pv_draw_widget_edges(const xirr_pixel_view *v, int width, int height, int flags, const xirr_rgb *colour)
{
    if (!v) return;
    static const xirr_rgb white = {255, 255, 255};
    static const xirr_rgb grey = {128, 128, 128};
    const xirr_rgb *c = colour ? colour : &white;
    const int64_t w = width, h = height;
    // The far ends (x = w, y = h) lie outside the bitmap, so each line spans the whole edge.
    if (flags & XIRR_EDGE_LEFT) {
        xirr_pv_draw_line(v, 0, 0, 0, h, c);
        xirr_pv_draw_line(v, 1, 0, 1, h, colour ? colour : &grey);
    }
    if (flags & XIRR_EDGE_RIGHT) {
        xirr_pv_draw_line(v, w - 1, 0, w - 1, h, c);
        xirr_pv_draw_line(v, w - 2, 0, w - 2, h, c);
    }
    if (flags & XIRR_EDGE_TOP) xirr_pv_draw_line(v, 0, 0, w, 0, c);
    if (flags & XIRR_EDGE_BOTTOM) xirr_pv_draw_line(v, 0, h - 1, w, h - 1, c);
}
