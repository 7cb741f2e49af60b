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
// Draws the model's runs with the font's glyph coverage, into a band of rows of the bitmap: view is the
// band, top the band's first row in the whole view.
struct glyph_painter : xirr_text_painter {
    const xirr_pixel_view *view;
    const xirr_glyph_coverage *const *glyphs;
    const xirr_glyph_ink *ink;
    int32_t top;
    xirr_rgb background;
    xirr_text_blend_cache *blends;
    void draw_run(const char *text, int32_t len, int32_t x, int32_t y, const uint32_t rgb[3], int32_t selected) override
    {
        if (len > XIRR_TEXT_APPEND_MAX) len = XIRR_TEXT_APPEND_MAX;
        xirr_rgb fg = {rgb[0], rgb[1], rgb[2]};
        static const xirr_rgb selection = {64, 64, 64};
        xirr_pv_draw_text_run(view, glyphs, ink, text, len, x, y - top, &fg, selected ? &selection : nullptr,
                              &background, blends);
    }
};
}  // namespace

void xirr_textctrl::paint_band(const xirr_pixel_view *view, int32_t top, int32_t bottom)
{
    if (top < 0) top = 0;
    if (bottom > view->height) bottom = view->height;
    if (top >= bottom) return;
    xirr_pixel_view band = *view;
    band.data = view->data + (int64_t)top * view->stride;
    band.height = bottom - top;
    xirr_rgb bg = {background[0], background[1], background[2]};
    xirr_pv_clear(&band, &bg);
    paints.rows_drawn += bottom - top;
    if (!font) return;
    // Glyphs and ink boxes come from the font at every band: a size change rebuilds them in place.
    glyph_painter painter;
    painter.view = &band;
    painter.glyphs = font->coverage_table();
    painter.ink = font->ink_table();
    painter.top = top;
    painter.background = bg;
    painter.blends = &blends;
    paint_rows(&painter, top, bottom, font->tallest_glyph());
}

void xirr_textctrl::take_shown_state(const xirr_bitmap *bmp, shown_state *s)
{
    *s = shown_state{};
    s->bitmap = bmp;
    s->pixels_generation = bmp->pixels_generation();
    s->width = bmp->GetWidth();
    s->height = bmp->GetHeight();
    s->view_width = view_width;
    s->view_height = view_height;
    s->line_height = line_height;
    s->glyphs = font ? font->coverage_table() : nullptr;
    s->glyph_builds = font ? font->build_count() : 0;
    for (int i = 0; i < 3; i++) s->background[i] = background[i];
    s->relayout_count = relayout_count;
    s->lines_dropped = lines_dropped;
    s->top_down = top_down;
    s->view_line = view_line;
    s->current_line = current_line;
    s->selection_present = selection_present;
    if (selection_present) {
        s->sel_start = sel_start;
        s->sel_end = sel_end;
    }
    xirr_textctrl_line *line = line_record(current_line);
    for (xirr_textctrl_chunk *p = line ? line->first : nullptr; p; p = p->next) {
        s->current_pieces++;
        s->current_bytes += p->length;
        s->current_width += p->width;
        s->current_last = p;
    }
}

void xirr_textctrl::repaint_internal(xirr_bitmap *bmp)
{
    xirr_bitmap_pixels pixels(*bmp);
    if (!pixels.ok()) return;
    if (!font) {
        xirr_rgb bg = {background[0], background[1], background[2]};
        xirr_pv_clear(&pixels.view, &bg);
        paint(nullptr);   // logs the missing font height
        return;
    }
    pthread_mutex_lock(&text_mutex);
    paint_band(&pixels.view, 0, pixels.view.height);
    if (bmp == bitmap) {
        take_shown_state(bmp, &shown);
        shown_valid = 1;
    }
    paints.whole++;
    pthread_mutex_unlock(&text_mutex);
}

// 1 when the bitmap was brought up to date from what it showed, 0 when it must be drawn whole.
int xirr_textctrl::paint_changes(xirr_bitmap *bmp, const shown_state &now)
{
    const shown_state &was = shown;
    if (now.bitmap != was.bitmap || now.pixels_generation != was.pixels_generation || now.width != was.width ||
        now.height != was.height ||
        now.view_width != was.view_width || now.view_height != was.view_height || now.width != now.view_width ||
        now.height != now.view_height || now.line_height != was.line_height || now.line_height < 1 ||
        now.glyphs != was.glyphs || now.glyph_builds != was.glyph_builds || !now.glyphs ||
        memcmp(now.background, was.background, sizeof(now.background)) ||
        now.relayout_count != was.relayout_count || now.lines_dropped != was.lines_dropped ||
        now.top_down != was.top_down || now.selection_present != was.selection_present ||
        now.current_line < was.current_line || now.view_line < 0 || was.view_line < 0)
        return 0;
    if (now.selection_present &&
        (now.sel_start.line != was.sel_start.line || now.sel_start.offset != was.sel_start.offset ||
         now.sel_end.line != was.sel_end.line || now.sel_end.offset != was.sel_end.offset))
        return 0;
    const int changed = now.current_line != was.current_line || now.current_pieces != was.current_pieces ||
                        now.current_bytes != was.current_bytes || now.current_width != was.current_width ||
                        now.current_last != was.current_last;
    // Only a view that follows the text moves without a repaint request, and only downward.
    const int64_t moved_lines = (int64_t)now.view_line - was.view_line;
    if (moved_lines < 0 || (moved_lines > 0 && (!changed || now.top_down))) return 0;
    const int64_t shift = moved_lines * now.line_height;
    const int32_t h = now.view_height;
    if (shift >= h) return 0;
    if (!changed) {
        paints.idle++;
        return 1;
    }
    // Rows from the top of the line that was last when the bitmap was drawn (it may have grown) down to
    // the bottom are drawn again; everything above it comes from lines that appends leave alone.
    int64_t first = line_top(was.current_line);
    if (first < 0) first = 0;
    if (first > h - shift) first = h - shift;
    if (first >= h) {
        paints.idle++;
        return 1;
    }
    xirr_bitmap_pixels pixels(*bmp);
    if (!pixels.ok()) return 0;
    const xirr_pixel_view *v = &pixels.view;
    if (shift > 0) {
        // Only the view's own bytes of each row move: a buffer with room prepared for a growth has rows far
        // wider than the view (5264 bytes a row for room of 1316 pixels, 2632 of them a 658-pixel view's).
        const int64_t row_bytes = (int64_t)v->width * 4;
        if (row_bytes == v->stride) {
            memmove(v->data, v->data + shift * v->stride, (size_t)((h - shift) * v->stride));
        } else {
            for (int64_t y = 0; y + shift < h; y++)
                memmove(v->data + y * v->stride, v->data + (y + shift) * v->stride, (size_t)row_bytes);
        }
        paints.rows_moved += h - shift;
        // A glyph taller than a line reaches into the row below; the full paint leaves out a line that
        // sits wholly above the view, so the top rows that line's ink reached before the move are drawn
        // again.
        const int32_t reach = font->tallest_glyph();
        if (reach > now.line_height) paint_band(v, 0, reach - now.line_height);
    }
    paint_band(v, (int32_t)first, h);
    paints.partial++;
    return 1;
}

void xirr_textctrl::update_bitmap(xirr_bitmap *bmp)
{
    if (bmp != bitmap || !font) {
        repaint_internal(bmp);
        return;
    }
    pthread_mutex_lock(&text_mutex);
    shown_state now;
    take_shown_state(bmp, &now);
    if (shown_valid && paint_changes(bmp, now))
        shown = now;
    else
        repaint_internal(bmp);
    pthread_mutex_unlock(&text_mutex);
}

int xirr_textctrl::animation_callback(int ms)
{
    return animation_tick(ms);
}

void xirr_textctrl::request_repaint()
{
    shown_valid = 0;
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
        hooks->copy_to_clipboard(hooks->context, text, len);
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
