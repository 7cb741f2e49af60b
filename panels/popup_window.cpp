// popup_window.cpp - the popup window's frame: sizes from cells, the two-line edge, and the close box
// that only hides.
#include "popup_window.h"

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/region.h>

#include "ansi_display.h"
#include "bitmap.h"
#include "debug_log.h"
#include "font.h"
#include "panel_services.h"
#include "themes.h"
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

void xirr_popup_draw_edges(xirr_bitmap *bitmap, int32_t w, int32_t h)
{
    static const xirr_rgb fallback_inner = {128, 128, 128}, fallback_outer = {255, 255, 255};
    const xirr_rgb *inner = active_button_theme ? &active_button_theme->colours[XIRR_BTN_LIT_FACE] : &fallback_inner;
    const xirr_rgb *outer = active_button_theme ? &active_button_theme->colours[XIRR_BTN_FRAME_EDGE] : &fallback_outer;
    bitmap->DrawLine(1, 0, 1, h, inner);
    bitmap->DrawLine(w - 2, 0, w - 2, h, inner);
    bitmap->DrawLine(0, h - 2, w, h - 2, inner);
    bitmap->DrawLine(0, 0, 0, h, outer);
    bitmap->DrawLine(w - 1, 0, w - 1, h, outer);
    bitmap->DrawLine(0, h - 1, w, h - 1, outer);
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

xirr_popup_window::xirr_popup_window(wxWindow *parent, wxWindowID id, const wxString &title,
                                     xirr_panel_services *services)
    : xirr_frame(parent, id, title, wxDefaultPosition, wxDefaultSize, POPUP_FRAME_STYLE), services(services)
{
    command[0] = 0;
    SetName("popup window " + title);
    display = new xirr_ansi_display(this, id, "popup window " + title + " display");
    if (main_font) display->set_font(main_font);
}

xirr_popup_window::~xirr_popup_window() { release(); }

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
    if (services) services->process_input_line(command, 0, XIRR_PANEL_INPUT_FROM_SERVER);
}

void xirr_popup_window::set_size_in_cells(int32_t columns, int32_t rows)
{
    int32_t cw = 0, lh = 0;
    display->get_textctrl()->get_max_char_size(&cw, &lh);
    int32_t w, h;
    xirr_popup_client_size(columns, rows, cw, lh, &w, &h);
    SetClientSize(w, h);
}

bool xirr_popup_window::Show(bool show)
{
    if (show && IsIconized()) Iconize(false);
    return xirr_frame::Show(show);
}

void xirr_popup_window::size_handler(wxSizeEvent &)
{
    wxSize client = GetClientSize();
    int32_t x, y, w, h;
    xirr_popup_display_rect(client.x, client.y, &x, &y, &w, &h);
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
    wxPaintDC dc(this);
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
    // Drawn into a bitmap and copied in one blit, like every self-drawing widget.
    xirr_bitmap edges(client.x, client.y, XIRR_BITMAP_SCREEN);
    static const xirr_rgb black = {0, 0, 0};
    edges.Clear(&black);
    xirr_popup_draw_edges(&edges, client.x, client.y);
    edges.blit_to_paint_dc(dc, covered ? &area : nullptr);
}

void xirr_popup_window::erase_handler(wxEraseEvent &) { XIRR_LOG(2, "xirr_popup_window::discard_erase_event()\n"); }
