// popup_window.cpp - the popup window's frame: sizes from cells, the two-line edge, and the close box
// that only hides.
#include "popup_window.h"

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/region.h>

#include "ansi_display.h"
#include "bitmap.h"
#include "debug_log.h"
#include "embedded_window.h"
#include "font.h"
#include "panel_services.h"
#include "themes.h"
#include "window_placement.h"
#include "words.h"

// ---- [sizes and edges] --------------------------------------------------------------------------

static int32_t clamp_cells(int32_t n)
{
    if (n < 1) return 1;
    if (n > XIRR_POPUP_MAX_CELLS) return XIRR_POPUP_MAX_CELLS;
    return n;
}

static int32_t clamp_int32(int64_t v)
{
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

void xirr_popup_client_size(int32_t columns, int32_t rows, int32_t cw, int32_t lh, int32_t *width, int32_t *height)
{
    int64_t c = clamp_cells(columns), r = clamp_cells(rows);
    *width = clamp_int32(c * cw + 4);
    *height = clamp_int32(r * lh + lh / 2 + 2);
}

void xirr_popup_display_rect(int32_t width, int32_t height, int32_t *x, int32_t *y, int32_t *dw, int32_t *dh)
{
    *x = 2;
    *y = 0;
    *dw = width - 4 < 1 ? 1 : width - 4;
    *dh = height < 24 ? 22 : height - 2;
}

void xirr_popup_draw_edges(xirr_bitmap *bitmap, int32_t w, int32_t h) { xirr_popup_draw_edges_part(bitmap, w, h, 0, 0); }

void xirr_popup_draw_edges_part(xirr_bitmap *bitmap, int32_t w, int32_t h, int32_t left, int32_t top)
{
    static const xirr_rgb fallback_inner = {128, 128, 128}, fallback_outer = {255, 255, 255};
    const xirr_rgb *inner = active_button_theme ? &active_button_theme->colours[XIRR_BTN_LIT_FACE] : &fallback_inner;
    const xirr_rgb *outer = active_button_theme ? &active_button_theme->colours[XIRR_BTN_FRAME_EDGE] : &fallback_outer;
    xirr_bitmap_pixels px(*bitmap);
    xirr_pv_draw_two_line_edge(&px.view, w, h, left, top, inner, outer);
}

void xirr_popup_bound_client_size(int32_t *width, int32_t *height, int32_t area_w, int32_t area_h)
{
    if (area_w > 0 && *width > area_w) *width = area_w;
    if (area_h > 0 && *height > area_h) *height = area_h;
}

// ---- [frame] ------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_popup_window, xirr_frame)
    EVT_SIZE(xirr_popup_window::size_handler)
    EVT_CLOSE(xirr_popup_window::close_handler)
    EVT_ICONIZE(xirr_popup_window::iconize_handler)
    EVT_PAINT(xirr_popup_window::paint_handler)
    EVT_ERASE_BACKGROUND(xirr_popup_window::erase_handler)
wxEND_EVENT_TABLE()

// A frame that floats above the main frame (a transient of it), with the ordinary caption, system menu,
// resize border and the three boxes. No tool-window hint: window managers drop the minimise and
// maximise boxes of utility windows.
#define POPUP_FRAME_STYLE (wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN)
// The most pixels of one piece of the edges (256 KB): a strip 2 pixels wide is one piece however tall.
#define POPUP_EDGE_PIECE_PIXELS 65536

xirr_popup_window::xirr_popup_window(wxWindow *parent, wxWindowID id, const wxString &title,
                                     xirr_panel_services *services)
    : xirr_frame(parent, id, title, wxDefaultPosition, wxDefaultSize, POPUP_FRAME_STYLE), services(services),
      keys(services)
{
    command[0] = 0;
    SetName("popup window " + title);
    paint_without_erase();
    display = new xirr_ansi_display(this, id, "popup window " + title + " display");
    if (main_font) display->set_font(main_font);
    // The display or its text holds the keyboard after a click in the window (the scroll bar never
    // takes it).
    keys.watch_keys(this);
    keys.watch_characters(display);
    keys.watch_characters(display->get_textctrl());
}

xirr_popup_window::~xirr_popup_window()
{
    release();
    delete edge_piece;
}

void xirr_popup_window::release()
{
    if (released) return;
    released = 1;
    if (controller) controller->unlink_window(this);
    controller = nullptr;
    if (services) services->display_closing(display);
}

void xirr_popup_window::change_font(xirr_font *font) { display->change_font(font); }

void xirr_popup_window::set_command(const char *text) { safe_strcpy(command, text ? text : "", (int)sizeof(command)); }

void xirr_popup_window::send_open_command()
{
    if (services) services->process_input_line(command, 0, XIRR_INPUT_FROM_SERVER);
}

// The work area of the screen that shows the window; a hidden one is not on any screen yet, and its
// parent's is where it will appear.
static xirr_place_rect popup_work_area(xirr_popup_window *window)
{
    return xirr_work_area_of(window->IsShown() || !window->GetParent() ? (wxWindow *)window : window->GetParent());
}

void xirr_popup_window::hold_to_work_area() { hold_to(popup_work_area(this)); }

void xirr_popup_window::hold_to(const xirr_place_rect &area)
{
    if (area.w < 1 || area.h < 1) return;
    // Told to the window manager as the largest size, so a player's drag stops there; the size handler
    // holds the window to it whatever size comes.
    const wxSize most(area.w, area.h);
    if (GetMaxClientSize() != most) SetMaxClientSize(most);
    // A view grown to the area holds the area's pixels, not a quarter more.
    display->bitmap->limit_room(area.w, area.h);
    display->get_textctrl()->bitmap->limit_room(area.w, area.h);
}

void xirr_popup_window::set_size_in_cells(int32_t columns, int32_t rows)
{
    int32_t cw = 0, lh = 0;
    display->get_textctrl()->get_max_char_size(&cw, &lh);
    int32_t w, h;
    xirr_popup_client_size(columns, rows, cw, lh, &w, &h);
    // Bounded before the toolkit sees the size: a hidden window sized by a hostile record is then never
    // larger than the screen, however many cells it asks for.
    const xirr_place_rect area = popup_work_area(this);
    xirr_popup_bound_client_size(&w, &h, area.w, area.h);
    hold_to(area);
    SetClientSize(w, h);
}

void xirr_popup_window::set_outer_size(int32_t width, int32_t height)
{
    const xirr_place_rect area = popup_work_area(this);
    xirr_popup_bound_client_size(&width, &height, area.w, area.h);
    hold_to(area);
    SetSize(width, height);
}

bool xirr_popup_window::Show(bool show)
{
    if (show && IsIconized()) Iconize(false);
    const bool changed = xirr_frame::Show(show);
    if (show) hold_to_work_area();
    if (!show) {
        display->bitmap->release_pixels();
        display->get_textctrl()->bitmap->release_pixels();
        if (edge_piece) edge_piece->release_pixels();
    }
    return changed;
}

void xirr_popup_window::size_handler(wxSizeEvent &)
{
    // A size made from outside (the window manager, the player's drag, anything but the sizes above) is
    // held to the work area too: the display and its bitmaps never take more than a screen's pixels (one
    // made 4000 x 4000, 8000 x 8000 and 6000 x 7000 from outside held 766 MB of them), and the frame is sized
    // back. Its edges are painted in bands meanwhile (paint_handler), so the moment it is larger costs no
    // pixels of its size either. The bound is the one told to the toolkit when the window was sized or
    // shown (hold_to_work_area): asking for the work area costs some six round trips to the X server, too
    // many for every step of a drag.
    const wxSize client = GetClientSize();
    int32_t cw = client.x, ch = client.y;
    const wxSize most = GetMaxClientSize();
    xirr_popup_bound_client_size(&cw, &ch, most.x > 0 ? most.x : 0, most.y > 0 ? most.y : 0);
    if (cw != client.x || ch != client.y) {
        XIRR_LOG(2, "xirr_popup_window::size_handler() - %d x %d held to the work area: %d x %d.\n", client.x,
                 client.y, (int)cw, (int)ch);
        SetClientSize(cw, ch);
    }
    int32_t x, y, w, h;
    xirr_popup_display_rect(cw, ch, &x, &y, &w, &h);
    display->set_position_and_size(x, y, w, h);
    Refresh(false);
}

void xirr_popup_window::close_handler(wxCloseEvent &)
{
    // Never passed on: the frame is only hidden, and the button that owns it destroys it later.
    if (controller) {
        controller->close_window();
        return;
    }
    XIRR_LOG(2, "Error in xirr_popup_window::close_handler(), no controller?\n");
    Hide();
}

void xirr_popup_window::iconize_handler(wxIconizeEvent &event) { event.Skip(); }

void xirr_popup_window::paint_handler(wxPaintEvent &)
{
    wxSize client = GetClientSize();
    if (client.x < 1 || client.y < 1) return;
    // The toolkit also sends this paint whenever it repaints the display inside: only damage that reaches
    // the edges around it is drawn.
    wxRegion area;
    const int covered = xirr_window_own_area(this, &area);
    if (covered) {
        area.Intersect(GetUpdateRegion());
        if (area.IsEmpty()) return;
    }
    // Each rectangle of what is shown of the edges is drawn into the one small piece bitmap and copied in
    // one blit: the strips beside and below the display are all the frame itself shows.
    if (!covered) area = wxRegion(0, 0, client.x, client.y);
    // Made only when there is something to show (GTK validated the damage before the paint).
    wxPaintDC dc(this);
    if (!edge_piece) edge_piece = new xirr_bitmap(1, 1, XIRR_BITMAP_SCREEN);
    static const xirr_rgb black = {0, 0, 0};
    for (wxRegionIterator r(area); r; ++r) {
        const wxRect rect = r.GetRect();
        // In bands of at most POPUP_EDGE_PIECE_PIXELS: the strips are one band each, and a frame made larger
        // than the work area from outside, before it is sized back, never asks for a piece of its size.
        int band_rows = POPUP_EDGE_PIECE_PIXELS / (rect.width > 0 ? rect.width : 1);
        if (band_rows < 1) band_rows = 1;
        for (int top = rect.y; top < rect.y + rect.height; top += band_rows) {
            const int rows = rect.y + rect.height - top < band_rows ? rect.y + rect.height - top : band_rows;
            const wxRect band(rect.x, top, rect.width, rows);
            edge_piece->resize(band.width, band.height);
            edge_piece->Clear(&black);
            xirr_popup_draw_edges_part(edge_piece, client.x, client.y, band.x, band.y);
            const wxRegion only(band);
            edge_piece->blit_to_paint_dc(dc, &only, band.x, band.y);
        }
    }
}

void xirr_popup_window::erase_handler(wxEraseEvent &) { XIRR_LOG(2, "xirr_popup_window::discard_erase_event()\n"); }
