// textctrl.cpp - the toolkit side of the scrollback text control: font metrics, painting, events.
//
// Index:
//   [font]                        the width table and line height from the font
//   [into the bitmap]             a paint into the view's bitmap: whole, or moved rows and a band
//   [straight into the window]    a paint into the view's own X window: moves and the changed rows
//   [model hooks and events]      repaint requests, the animation list, the mouse and the clipboard
#include "textctrl.h"

#include <wx/event.h>
#include <wx/string.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "bitmap.h"
#include "clipboard.h"
#include "debug_log.h"
#include "font.h"
#include "text_hooks.h"

// ---- [font] -------------------------------------------------------------------------------------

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

// ---- [into the bitmap] --------------------------------------------------------------------------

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
    // The width table, and where the right end of the runs drawn (x plus their advances) is kept.
    const int32_t *widths = nullptr;
    int64_t *right = nullptr;
    void draw_run(const char *text, int32_t len, int32_t x, int32_t y, const uint32_t rgb[3], int32_t selected) override
    {
        if (len > XIRR_TEXT_APPEND_MAX) len = XIRR_TEXT_APPEND_MAX;
        xirr_rgb fg = {rgb[0], rgb[1], rgb[2]};
        static const xirr_rgb selection = {64, 64, 64};
        xirr_pv_draw_text_run(view, glyphs, ink, text, len, x, y - top, &fg, selected ? &selection : nullptr,
                              &background, blends);
        if (!right) return;
        int64_t end = x;
        for (int32_t i = 0; i < len && text[i]; i++) end += widths[(uint8_t)text[i]];
        if (end > *right) *right = end;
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
    draw_rows(&band, top);
}

int64_t xirr_textctrl::draw_rows(const xirr_pixel_view *band, int32_t top)
{
    xirr_rgb bg = {background[0], background[1], background[2]};
    xirr_pv_clear(band, &bg);
    paints.rows_drawn += band->height;
    if (!font) return 0;
    // Glyphs and ink boxes come from the font at every band: a size change rebuilds them in place.
    int64_t right = 0;
    glyph_painter painter;
    painter.view = band;
    painter.glyphs = font->coverage_table();
    painter.ink = font->ink_table();
    painter.top = top;
    painter.background = bg;
    painter.blends = &blends;
    painter.widths = width_table;
    painter.right = &right;
    paint_rows(&painter, top, top + band->height, font->tallest_glyph());
    return right;
}

void xirr_textctrl::take_shown_state(const xirr_bitmap *bmp, shown_state *s)
{
    *s = shown_state{};
    // Without a bitmap (a paint straight into the window) the view's own size stands for the bitmap's.
    s->bitmap = bmp;
    s->pixels_generation = bmp ? bmp->pixels_generation() : 0;
    s->width = bmp ? bmp->GetWidth() : view_width;
    s->height = bmp ? bmp->GetHeight() : view_height;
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

int xirr_textctrl::same_frame(const shown_state &was, const shown_state &now)
{
    return !(now.width != was.width || now.height != was.height || now.view_width != was.view_width ||
             now.view_height != was.view_height || now.width != now.view_width || now.height != now.view_height ||
             now.line_height != was.line_height || now.line_height < 1 || now.glyphs != was.glyphs ||
             now.glyph_builds != was.glyph_builds || !now.glyphs ||
             memcmp(now.background, was.background, sizeof(now.background)) ||
             now.relayout_count != was.relayout_count || now.lines_dropped != was.lines_dropped ||
             now.top_down != was.top_down || now.current_line < was.current_line || now.view_line < 0 ||
             was.view_line < 0);
}

// 1 when the bitmap was brought up to date from what it showed, 0 when it must be drawn whole.
int xirr_textctrl::paint_changes(xirr_bitmap *bmp, const shown_state &now)
{
    const shown_state &was = shown;
    if (now.bitmap != was.bitmap || now.pixels_generation != was.pixels_generation || !same_frame(was, now) ||
        now.selection_present != was.selection_present)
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
        // Only the view's own bytes of each row move: a buffer kept from a larger size, or made with a
        // quarter more room for a growth (bitmap.h), has rows wider than the view.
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

// ---- [straight into the window] -----------------------------------------------------------------

namespace {
// The rows a straight paint draws: a few intervals of [top, bottom) inside [0, height), merged as they
// come; more than fit make it the whole view.
struct row_set {
    int32_t height;
    int32_t count = 0;
    int32_t top[16], bottom[16];
    explicit row_set(int32_t h) : height(h) {}
    void add(int64_t from, int64_t to)
    {
        if (from < 0) from = 0;
        if (to > height) to = height;
        if (from >= to) return;
        int32_t a = (int32_t)from, b = (int32_t)to;
        // Merge every interval that meets [a, b) into it.
        int32_t kept = 0;
        for (int32_t i = 0; i < count; i++) {
            if (bottom[i] < a || top[i] > b) {
                top[kept] = top[i];
                bottom[kept] = bottom[i];
                kept++;
                continue;
            }
            if (top[i] < a) a = top[i];
            if (bottom[i] > b) b = bottom[i];
        }
        count = kept;
        if (count == 16) {
            count = 1;
            top[0] = 0;
            bottom[0] = height;
            return;
        }
        top[count] = a;
        bottom[count] = b;
        count++;
    }
    void all() { count = 0, add(0, height); }
};

// A buffer for the strips every view draws in turn (main thread only): rows of the view's width, at
// most STRIP_BYTES of them (at least one row), so what a paint holds is the same at every window size.
#define STRIP_BYTES XIRR_NATIVE_SLOT_BYTES
uint8_t *strip_pixels;        // malloc'd, kept for the program's life
int64_t strip_capacity;

uint8_t *strip_buffer(int64_t bytes)
{
    if (bytes <= strip_capacity) return strip_pixels;
    uint8_t *grown = (uint8_t *)realloc(strip_pixels, (size_t)bytes);
    if (!grown) {
        XIRR_LOG(2, "Error in xirr_textctrl::put_rows(), no memory for a strip of %lld bytes.\n", (long long)bytes);
        return nullptr;
    }
    strip_pixels = grown;
    strip_capacity = bytes;
    return strip_pixels;
}
}  // namespace

void xirr_textctrl::GTKHandleRealized()
{
    xirr_embedded_window::GTKHandleRealized();
    if (!native.attach(this)) return;
    // The bitmap is not drawn from now on: whatever it held goes back.
    if (bitmap) bitmap->release_pixels();
    on_screen_valid = 0;
}

int xirr_textctrl::refresh_straight()
{
    if (!native.ready()) return 0;
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    // Any rectangle will do: the paint works out for itself what changed.
    const wxRect one(0, h > 0 ? h - 1 : 0, 1, 1);
    Refresh(false, &one);
    return 1;
}

void xirr_textctrl::put_rows(int32_t top, int32_t bottom)
{
    const int64_t row_bytes = (int64_t)view_width * 4;
    if (row_bytes <= 0 || top >= bottom) return;
    int64_t rows_per_strip = STRIP_BYTES / row_bytes;
    if (rows_per_strip < 1) rows_per_strip = 1;
    uint8_t *pixels = strip_buffer(rows_per_strip * row_bytes);
    if (!pixels) return;
    xirr_pixel_view strip = {};
    strip.data = pixels;
    strip.width = view_width;
    strip.stride = row_bytes;
    native.pixel_layout(&strip.red_offset, &strip.green_offset, &strip.blue_offset, &strip.alpha_offset);
    const xirr_rgb bg = {background[0], background[1], background[2]};
    // Ink may stand out past a glyph's advance by up to a glyph's width (a slanted face).
    int32_t overhang = 0;
    for (int c = 0; c < 256; c++)
        if (width_table[c] > overhang) overhang = width_table[c];
    for (int32_t y = top; y < bottom; y += (int32_t)rows_per_strip) {
        const int32_t rows = (int32_t)(bottom - y < rows_per_strip ? bottom - y : rows_per_strip);
        strip.height = rows;
        const int64_t right = draw_rows(&strip, y);
        // Only the part with text goes as pixels; the rest of the rows is a fill of the background, a
        // request of a few bytes (game text rarely reaches past the first thousand pixels of a wide view).
        int64_t used = right > 0 ? right + overhang : 0;
        if (used > view_width) used = view_width;
        if (used > text_reach) text_reach = (int32_t)used;
        if (used > 0) {
            xirr_pixel_view part = strip;
            part.width = (int32_t)used;
            native.put(&part, 0, y);
        }
        if (used < view_width) native.fill((int32_t)used, y, view_width - (int32_t)used, rows, &bg);
    }
}

// The toolkit hands a native child window's paint the whole window as its region, so damage says
// nothing here: what is bare comes from the X server's reports (native.take_exposed), what changed from
// the model's state against what the window shows, and what a child window uncovered from its old place.
int xirr_textctrl::paint_straight(const wxRegion &damage)
{
    (void)damage;
    if (!native.ready()) return 0;
    if (!native.follows(this)) {
        // Realised anew without our hearing of it: follow the new drawing window, drawn whole.
        on_screen_valid = 0;
        if (!native.attach(this)) return 0;
    }
    if (!font) return 0;  // nothing to measure rows with yet: the bitmap's paint logs why
    pthread_mutex_lock(&text_mutex);
    shown_state now;
    take_shown_state(nullptr, &now);
    const int32_t h = view_height, lh = line_height;
    // Child windows over the view (the docked map, the group display) keep their pixels: every put
    // and move is clipped to the rest, and what a move brings out from under them is drawn again.
    wxRegion own;
    const int covered = xirr_window_own_area(this, &own);
    native.set_clip(covered ? &own : nullptr);
    xirr_native_rect children_now[XIRR_TEXT_CHILDREN_MAX];
    int32_t child_count = 0;
    for (wxWindow *child : GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown() || child_count == XIRR_TEXT_CHILDREN_MAX) continue;
        const wxRect r = child->GetRect();
        children_now[child_count++] = xirr_native_rect{r.x, r.y, r.width, r.height};
    }
    row_set rows(h);
    int whole = !on_screen_valid || !same_frame(on_screen, now);
    int64_t shift = 0;  // rows the picture moves up (down when negative)
    if (!whole) {
        const shown_state &was = on_screen;
        const int changed = now.current_line != was.current_line || now.current_pieces != was.current_pieces ||
                            now.current_bytes != was.current_bytes || now.current_width != was.current_width ||
                            now.current_last != was.current_last;
        const int64_t moved_lines = (int64_t)now.view_line - was.view_line;
        if (moved_lines != 0 && changed && (moved_lines < 0 || now.top_down))
            whole = 1;  // only a view that follows the text moves while lines come
        shift = moved_lines * lh;  // a later view line puts every line higher, in either mode
        if (shift >= h || -shift >= h) whole = 1;
        if (!whole && changed) {
            // From the top of the line that was last (it may have grown) down: lines above it are left
            // alone by appends.
            rows.add(line_top(was.current_line), h);
        }
        if (!whole && (now.selection_present != was.selection_present ||
                       (now.selection_present &&
                        (now.sel_start.line != was.sel_start.line || now.sel_start.offset != was.sel_start.offset ||
                         now.sel_end.line != was.sel_end.line || now.sel_end.offset != was.sel_end.offset)))) {
            // The lines whose selected part may differ, where they are now.
            // A line's highlight and ink reach as far down as its tallest glyph, into the line below
            // when that is taller than the line (a compact font).
            const int32_t tallest = font->tallest_glyph() > lh ? font->tallest_glyph() : lh;
            auto add_lines = [&](int32_t a, int32_t b) {
                if (a > b) std::swap(a, b);
                rows.add(line_top(a), line_top(b) + tallest);
            };
            if (now.selection_present && was.selection_present) {
                add_lines(was.sel_start.line, now.sel_start.line);
                add_lines(was.sel_end.line, now.sel_end.line);
            } else if (now.selection_present) {
                add_lines(now.sel_start.line, now.sel_end.line);
            } else {
                add_lines(was.sel_start.line, was.sel_end.line);
            }
        }
        // A child window that moved, changed size or went away left its old place to the view.
        for (int32_t i = 0; i < children_shown; i++) {
            int kept = 0;
            for (int32_t j = 0; j < child_count && !kept; j++)
                kept = memcmp(&children_seen[i], &children_now[j], sizeof(xirr_native_rect)) == 0;
            if (!kept) rows.add(children_seen[i].y, (int64_t)children_seen[i].y + children_seen[i].height);
        }
    }
    // What the X server reported bare, where it is before this paint's move.
    xirr_native_rect bare[XIRR_NATIVE_EXPOSED_MAX];
    const int bare_count = native.take_exposed(bare, XIRR_NATIVE_EXPOSED_MAX);
    if (bare_count < 0) whole = 1;
    if (!whole && shift != 0) {
        // Right of every text shown the window holds only background, before the move and after: the
        // move need not carry it (on a wide window most of each row).
        if (native.move_rows(text_reach > 0 ? text_reach : 1, h, (int32_t)shift)) {
            paints.rows_moved += h - (shift > 0 ? shift : -shift);
            // The rows the move left behind, and next to them the rows a glyph taller than a line reached
            // into from a line that was outside the view before.
            const int32_t reach = font->tallest_glyph() - lh;
            if (shift > 0) {
                rows.add(h - shift, h);
                if (reach > 0) rows.add(0, reach);
            } else {
                rows.add(0, -shift);
                if (reach > 0) rows.add(-shift, -shift + reach);
            }
            // A view filled from the bottom keeps one pixel row under its last line that belongs to no
            // line (only the last line's ink reaches into it): a move by whole lines takes it onto a
            // line's top row, or a line's top row into it. Both are drawn again.
            if (!now.top_down) {
                if (shift > 0) rows.add(h - 1 - shift, h - shift);
                rows.add(h - 1, h);
            }
            // What the move carried out from under child windows.
            for (int32_t i = 0; i < child_count; i++)
                rows.add((int64_t)children_now[i].y - shift, (int64_t)children_now[i].y + children_now[i].height - shift);
        } else {
            whole = 1;
        }
    }
    if (whole) {
        rows.all();
        text_reach = 0;  // found again as the rows are drawn
    } else {
        // Bare rows, and where this paint's move took them.
        for (int i = 0; i < bare_count; i++) {
            rows.add(bare[i].y, (int64_t)bare[i].y + bare[i].height);
            if (shift != 0) rows.add((int64_t)bare[i].y - shift, (int64_t)bare[i].y + bare[i].height - shift);
        }
    }
    for (int32_t i = 0; i < rows.count; i++) put_rows(rows.top[i], rows.bottom[i]);
    if (whole)
        paints.whole++;
    else if (rows.count > 0 || shift != 0)
        paints.partial++;
    else
        paints.idle++;
    on_screen = now;
    on_screen_valid = 1;
    for (int32_t i = 0; i < child_count; i++) children_seen[i] = children_now[i];
    children_shown = child_count;
    pthread_mutex_unlock(&text_mutex);
    return 1;
}

// ---- [model hooks and events] -------------------------------------------------------------------

int xirr_textctrl::animation_callback(int ms)
{
    return animation_tick(ms);
}

void xirr_textctrl::request_repaint()
{
    shown_valid = 0;
    on_screen_valid = 0;
    refresh();
}

void xirr_textctrl::request_view_repaint()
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
