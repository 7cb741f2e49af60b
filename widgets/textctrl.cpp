// textctrl.cpp - the toolkit side of the scrollback text control: font metrics, painting, events.
#include "textctrl.h"

#include <wx/event.h>
#include <wx/string.h>

#include <cstring>

#include "bitmap.h"
#include "clipboard.h"
#include "debug_log.h"
#include "font.h"
#include "text_hooks.h"

xirr_textctrl::xirr_textctrl(wxWindow *parent, wxWindowID id, const wxString &name, const wxPoint &pos,
                             const wxSize &size, long style)
    : xirr_embedded_window(parent, id, name, pos, size, style)
{
    Bind(wxEVT_LEFT_DOWN, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_LEFT_UP, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_LEFT_DCLICK, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_MIDDLE_UP, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_MIDDLE_DCLICK, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_RIGHT_DOWN, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_RIGHT_UP, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_MOTION, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_ENTER_WINDOW, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_MOUSEWHEEL, &xirr_textctrl::process_mouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &xirr_textctrl::mouse_event_handler, this);
    Bind(wxEVT_SET_FOCUS, &xirr_textctrl::focus_handler, this);
    refresh();
    set_font(main_font);
}

xirr_textctrl::~xirr_textctrl()
{
    if (HasCapture()) ReleaseMouse();
}

void xirr_textctrl::rebuild_width_table()
{
    if (!font) return;
    int32_t widths[256];
    for (int c = 0; c < 256; c++) {
        int w = 0;
        font->get_glyph_size(c, &w, nullptr);
        widths[c] = w;
    }
    int h = 0;
    font->get_glyph_size('f', nullptr, &h);
    if (xirr_text_hook_compact_mode()) h--;
    for (int c = 0; c < 256; c++) width_table[c] = widths[c];
    line_height = h;
    widths_changed();
}

// A font applied again with the same metrics (every login does it) keeps the layout: wrapping depends
// only on the widths and the line height, and painting reads the font's glyphs anyway. Laying out a full
// scrollback again costs hundreds of milliseconds.
void xirr_textctrl::set_font(xirr_font *f)
{
    if (f) font = f;
    if (!font) return;
    int32_t old_widths[256];
    memcpy(old_widths, width_table, sizeof(old_widths));
    int32_t old_height = line_height;
    rebuild_width_table();
    if (relayout_count > 0 && old_height == line_height && memcmp(old_widths, width_table, sizeof(old_widths)) == 0) {
        request_repaint();
        return;
    }
    relayout();
}

void xirr_textctrl::resized(int size_changed)
{
    wxSize client = GetClientSize();
    set_view_size(client.x, client.y);
    refresh();
}

namespace {
// Draws the model's runs with the font's glyph coverage, in one pixel pass over the bitmap.
struct glyph_painter : xirr_text_painter {
    const xirr_pixel_view *view;
    const xirr_glyph_coverage *const *glyphs;
    void draw_run(const char *text, int32_t len, int32_t x, int32_t y, const uint32_t rgb[3], int32_t selected) override
    {
        char buffer[XIRR_TEXT_APPEND_MAX + 1];
        if (len > XIRR_TEXT_APPEND_MAX) len = XIRR_TEXT_APPEND_MAX;
        memcpy(buffer, text, (size_t)len);
        buffer[len] = 0;
        xirr_rgb fg = {rgb[0], rgb[1], rgb[2]};
        if (selected) {
            static const xirr_rgb selection = {64, 64, 64};
            xirr_pv_draw_text(view, glyphs, buffer, x, y, &fg, &selection);
        } else {
            xirr_pv_draw_text_transparent(view, glyphs, buffer, x, y, &fg);
        }
    }
};
}  // namespace

void xirr_textctrl::repaint_internal(xirr_bitmap *bmp)
{
    xirr_bitmap_pixels pixels(*bmp);
    if (!pixels.ok()) return;
    xirr_rgb bg = {background[0], background[1], background[2]};
    xirr_pv_clear(&pixels.view, &bg);
    if (!font) {
        paint(nullptr);   // logs the missing font height
        return;
    }
    glyph_painter painter;
    painter.view = &pixels.view;
    painter.glyphs = font->coverage_table();
    paint(&painter);
}

int xirr_textctrl::animation_callback(int ms)
{
    return animation_tick(ms);
}

void xirr_textctrl::request_repaint()
{
    refresh();
}

void xirr_textctrl::join_animation_list()
{
    start_animation();
}

// A window that is not on the screen (its frame hidden) has nothing to capture the pointer with.
void xirr_textctrl::capture_mouse()
{
    if (!HasCapture() && IsShownOnScreen()) CaptureMouse();
}

void xirr_textctrl::release_mouse()
{
    if (HasCapture()) ReleaseMouse();
}

int xirr_textctrl::has_mouse_capture()
{
    return HasCapture() ? 1 : 0;
}

void xirr_textctrl::set_clipboard(const char *text, int32_t len)
{
    const xirr_text_hooks *hooks = xirr_get_text_hooks();
    if (hooks->copy_to_clipboard)
        hooks->copy_to_clipboard(text, len);
    else
        set_clipboard_data(wxString(text, wxConvISO8859_1, (size_t)len));
}

void xirr_textctrl::process_mouse(wxMouseEvent &event)
{
    xirr_text_mouse m = {};
    m.x = event.GetX();
    m.y = event.GetY();
    m.left_is_down = event.LeftIsDown();
    m.middle_is_down = event.MiddleIsDown();
    m.right_is_down = event.RightIsDown();
    m.left_pressed = event.LeftDown() || event.LeftDClick();
    m.left_released = event.LeftUp();
    // A press also counts as the left button being down, whatever the state says.
    if (m.left_pressed) m.left_is_down = 1;
    if (event.RightDown()) m.right_is_down = 1;
    if (event.MiddleDown()) m.middle_is_down = 1;
    m.moving = event.GetEventType() == wxEVT_MOTION;
    m.wheel_rotation = event.GetEventType() == wxEVT_MOUSEWHEEL ? event.GetWheelRotation() : 0;
    xirr_text_model::process_mouse(m);
}

void xirr_textctrl::mouse_event_handler(wxMouseCaptureLostEvent &event)
{
    mouse_capture_lost();
}

void xirr_textctrl::focus_handler(wxFocusEvent &event)
{
    if (!xirr_text_hook_transfer_focus_main(this)) event.Skip();
}
