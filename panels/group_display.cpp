// group_display.cpp - the "group" record's parser, the member rows and their bars, and the panel that
// shows them.
//
// Index:
//   [parse]   member lines and payloads
//   [rows]    group_member::draw and draw_bar, the panel's rendering and hit test
//   [panel]   xirr_group_display, the toolkit shell
#include "group_display.h"

#include <wx/event.h>
#include <wx/strconv.h>

#include <cstring>

#include "debug_log.h"
#include "font.h"
#include "panel_services.h"
#include "themes.h"
#include "words.h"

// ---- [parse] ------------------------------------------------------------------------------------

struct group_member *xirr_group_parse_line(const char *line)
{
    // Null, empty and blank lines give no member before any word is read, which is also how a
    // payload's empty line ends the list.
    if (!line || !*line || *line == '\n') return nullptr;
    int32_t values[6];
    const char *word = line;
    // The six numbers are, in order, health, its maximum, mana, its maximum, movement and its
    // maximum; the first is read at the line's start and each later one through next_arg_eol.
    for (int i = 0; i < 6; i++) {
        // next_arg_eol stops at the line's end, so a short line fails here instead of reading the
        // numbers of the next member.
        if (i > 0) word = word ? next_arg_eol(word) : nullptr;
        if (!word || !is_number(word, &values[i])) {
            // The offset is the index, 0 to 5, of the first word that is missing or not a number.
            XIRR_LOG(2, "xirr_group_display::parse_update_line() - bad value at offset %d.\n", i);
            return nullptr;
        }
    }
    // The new member belongs to the caller, who frees it with the rest of its list through
    // xirr_group_free.
    struct group_member *m = new struct group_member;
    m->health = values[0];
    m->health_max = values[1];
    m->mana = values[2];
    m->mana_max = values[3];
    m->movement = values[4];
    m->movement_max = values[5];

    // The name is the rest of the line after the sixth number; without it the member keeps an
    // empty name and the normal mode.
    const char *name = next_arg_eol(word);
    if (!name) return m;  // six numbers and no name
    // A leading mark picks the mode and is not part of the name: ".Fido." gives a compact row
    // named Fido, "-Fido" a separated row named Fido, and "-" alone a separated row named "-".
    // Only a marked name also stops at a CR.
    if (*name == '-' || *name == '.') {
        m->mode = *name == '-' ? XIRR_GROUP_ROW_SEPARATED : XIRR_GROUP_ROW_COMPACT;
        const char *start = name + 1;
        const char *end = start;
        while (*end && *end != '\n' && *end != '\r') end++;
        // A closing mark is left out ("-Fido-" is Fido), but never the only character: a name word
        // of just "-" or "." keeps its mark as the name.
        if (end - start >= 2 && (end[-1] == '-' || end[-1] == '.')) end--;
        if (end == start) {
            start = name;
            end = name + 1;
        }
        // The name is copied by length, so its end is set by the scan above, not by a terminator
        // in the record.
        m->name.append_bytes(start, (int)(end - start));
    } else {
        // An unmarked name is everything up to the LF or the end, spaces included.
        const char *end = name;
        while (*end && *end != '\n') end++;
        m->name.append_bytes(name, (int)(end - name));
    }
    return m;
}

struct group_member *xirr_group_parse_payload(const char *data, int32_t *count)
{
    struct group_member *head = nullptr, *tail = nullptr;
    int32_t n = 0;
    const char *line = data;
    // Each pass parses one line; a NUL or an LF where a line should start ends the payload.
    while (line && *line && *line != '\n') {
        struct group_member *m = xirr_group_parse_line(line);
        // A bad line ends the list but keeps the members before it, so the head is NULL only when
        // the first line fails.
        if (!m) break;
        if (tail)
            tail->next = m;
        else
            head = m;
        tail = m;
        n++;
        // A last line without an LF makes line NULL, which ends the loop.
        line = strchr(line, '\n');
        if (line) line++;
    }
    // The count is written even when it is zero.
    if (count) *count = n;
    return head;
}

void xirr_group_free(struct group_member *list)
{
    while (list) {
        // The next link is read before the member is deleted.
        struct group_member *next = list->next;
        delete list;
        list = next;
    }
}

int32_t xirr_group_required_height(const struct group_member *list, int32_t large_height, int32_t small_height)
{
    // Every row that is not normal, compact or separated, counts as compact here.
    int64_t normal = 0, compact = 0;
    for (const struct group_member *m = list; m; m = m->next) {
        if (m->mode == XIRR_GROUP_ROW_NORMAL)
            normal++;
        else
            compact++;
    }
    // Worked in 64 bits and clamped, so huge counts cannot overflow: two normal rows and one
    // compact row with heights 24 and 13 give 2 + 1 + 48 + 13 + 7 = 71.
    int64_t h = normal + compact + normal * large_height + compact * small_height + (compact > 0 ? 7 : 1);
    return h > INT32_MAX ? INT32_MAX : (int32_t)h;
}

// ---- [rows] -------------------------------------------------------------------------------------

static void text_size(const xirr_glyph_coverage *const *glyphs, const char *text, int32_t *w, int32_t *h)
{
    *w = 0;
    *h = 0;
    // Without a glyph table the name measures 0 x 0, and the placement below uses that size.
    if (glyphs) xirr_glyph_text_extent(glyphs, text, w, h);
}

static int32_t max32(int32_t a, int32_t b) { return a > b ? a : b; }

void group_member::draw_bar(const xirr_pixel_view *v, const xirr_rgb *dark, const xirr_rgb *bright, int32_t current,
                            int32_t maximum, int32_t x, int32_t y, int32_t w, int32_t h, int32_t placement,
                            int32_t inverted, int32_t middle)
{
    // A 0/0 bar is skipped whole, but a 0/10 bar still draws its frame with an empty fill.
    if (current < 1 && maximum < 1) return;
    // A maximum of 0 or 1 divides by 1; for example, current 30, maximum 120 and w 40 fill 10
    // columns, a negative current fills none and a current above the maximum fills all w.
    int64_t f = (int64_t)current * w / (maximum > 1 ? maximum : 1);
    if (f < 0) f = 0;
    if (f > w) f = w;
    const int32_t fill = (int32_t)f;
    static const xirr_rgb mid_grey = {128, 128, 128}, dim_grey = {64, 64, 64}, black = {0, 0, 0};
    // Bars with a middle line get a lighter frame than the stacked bars.
    const xirr_rgb *G = middle ? &mid_grey : &dim_grey;
    // The middle line is drawn first, so the fill painted below covers it where the bar is filled.
    if (middle) xirr_pv_draw_line(v, x + 1, y + h / 2 - 1, x + w - 2, y + h / 2 - 1, &mid_grey);

    // The frame first, so a bar filled to the frame column shows its fill there.
    const int left = placement == 1;
    // Without a middle line the frame is one vertical line plus a bottom line, and the vertical
    // sits on the side the fill grows from: left for placement 1 unless inverted, right otherwise.
    if (middle) {
        const int32_t a = left ? x - 1 : x, b = left ? x + w - 1 : x + w;
        xirr_pv_draw_line(v, a, y - 1, a, y + h - 1, G);
        xirr_pv_draw_line(v, b, y - 1, b, y + h - 1, G);
    } else if (left && !inverted) {
        xirr_pv_draw_line(v, x - 1, y - 1, x - 1, y + h - 1, G);
        xirr_pv_draw_line(v, x, y + h - 1, x + w - 2, y + h - 1, G);
    } else if (left) {
        xirr_pv_draw_line(v, x + w - 1, y, x + w - 1, y + h - 1, G);
        xirr_pv_draw_line(v, x, y + h - 1, x + w - 2, y + h - 1, G);
    } else if (!inverted) {
        xirr_pv_draw_line(v, x + w, y - 1, x + w, y + h - 1, G);
        xirr_pv_draw_line(v, x + 1, y + h - 1, x + w - 1, y + h - 1, G);
    } else {
        xirr_pv_draw_line(v, x - 1, y, x - 1, y + h - 1, G);
        xirr_pv_draw_line(v, x, y + h - 1, x + w - 1, y + h - 1, G);
    }

    // c1..c2 is the span to paint: the part left, or with inverted the part lost. For placement 1,
    // w 40 and fill 10, that is x..x+9, or inverted x+9..x+39.
    int32_t c1, c2, black_col, second_col;
    int draw = 1;
    if (left && !inverted) {
        c1 = x;
        c2 = x + fill - 1;
        black_col = second_col = x + fill - 1;
    } else if (left) {
        c1 = x + fill - 1;
        c2 = x + w - 1;
        black_col = x + fill - 1;
        second_col = x + w - 1;
        // A full bar drawn inverted has nothing lost to paint, so only its frame shows.
        draw = fill < w;
    } else if (!inverted) {
        c1 = x + w - fill;
        c2 = x + w - 1;
        black_col = second_col = x + w - fill;
    } else {
        c1 = x;
        c2 = x + w - fill;
        black_col = x + w - fill;
        second_col = x;
        draw = fill < w;
    }
    if (!draw) return;
    // Rectangles take their corners in either order: an empty fill paints its two edge columns.
    xirr_pv_fill_rect(v, c1, y + 1, c2, y + h - 2, dark);
    xirr_pv_draw_line(v, c1, y, c2, y, bright);
    // A black pixel on the top row marks the boundary column; bars with a middle line get a second
    // one near the bottom.
    xirr_pv_set_pixel(v, black_col, y, &black);
    if (middle) xirr_pv_set_pixel(v, second_col, y + h - 2, &black);
}

void group_member::draw(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs, int32_t x, int32_t y,
                        int32_t w, int32_t h, int32_t placement, const xirr_group_style &style) const
{
    static const xirr_rgb white = {255, 255, 255}, black = {0, 0, 0};
    static const xirr_rgb hp_dark = {160, 0, 0}, hp_bright = {255, 64, 128};
    static const xirr_rgb mana_dark = {0, 64, 160}, mana_bright = {64, 128, 255};
    static const xirr_rgb mv_dark = {192, 192, 0}, mv_bright = {255, 255, 128};
    const int32_t S = style.display, I = style.inverted;
    const int compact = mode != XIRR_GROUP_ROW_NORMAL;

    // Bar length comes from the width left after the 3-pixel inset: with w 100 the vertical style
    // gives B = 97 * 7 / 16 = 42 and L = 39, any other style B = 32 and L = 29.
    const int32_t B = S == 1 ? (int32_t)((int64_t)(w - 3) * 7 / 16) : (w - 3) / 3;
    const int32_t L = max32(1, B - 3);

    int32_t tw, th;
    text_size(glyphs, name.text, &tw, &th);
    int32_t tx, ty;
    // When the bars sit beside the name (compact rows or the vertical style), the name starts at L
    // + 6 and is centred in the row, no higher than y 1; full horizontal rows put it at the top,
    // flush left at 3 for placement 1 and flush right otherwise.
    if (placement == 1) {
        if (compact) {
            tx = L + 6;
            ty = max32(y + (h - th) / 2, 1);
        } else if (S == 1) {
            tx = L + 6;
            ty = max32(y + (h - th) / 2 + 1, 1);
        } else {
            tx = 3;
            ty = y;
        }
    } else if (S == 1) {
        tx = L + 6;
        ty = max32(y + (h - th) / 2 + 1, 1);
    } else if (compact) {
        // Flush right, but never over the bars.
        tx = max32(w - tw, L + 6);
        ty = max32(y + (h - th) / 2, 1);
    } else {
        tx = w - tw;
        ty = y;
    }
    // The name is drawn only with a glyph table, in white on black.
    if (glyphs) xirr_pv_draw_text(v, glyphs, name.text, tx, ty, &white, &black);

    const int32_t bx = x + 3;
    // Compact rows show health and movement only, as two stacked half-height bars: with h 13 each
    // is 5 high, at y + 1 and y + 7.
    if (compact) {
        const int32_t hh = max32((h - 3) / 2, 1);
        const int32_t top = max32(y + 1, 1);
        draw_bar(v, &hp_dark, &hp_bright, health, health_max, bx, top, L, hh, placement, I, 0);
        draw_bar(v, &mv_dark, &mv_bright, movement, movement_max, bx, top + hh + 1, L, hh, placement, I, 0);
    } else if (S != 1) {
        const int32_t q = max32(h / 4, 1);
        const int32_t top = max32(y + h - 3 * q / 2, 1);
        draw_bar(v, &hp_dark, &hp_bright, health, health_max, bx, top, L, q, placement, I, 1);
        draw_bar(v, &mana_dark, &mana_bright, mana, mana_max, bx + L + 3, top, L, q, placement, I, 1);
        draw_bar(v, &mv_dark, &mv_bright, movement, movement_max, bx + 2 * (L + 3), top, L, q, placement, I, 1);
    } else {
        // The vertical style stacks the three bars a pixel apart: with h 24 each is 6 high, at y +
        // 2, y + 9 and y + 16.
        const int32_t q = max32((h - 4) / 3, 1);
        const int32_t top = max32(y + 2, 1);
        draw_bar(v, &hp_dark, &hp_bright, health, health_max, bx, top, L, q, placement, I, 0);
        draw_bar(v, &mana_dark, &mana_bright, mana, mana_max, bx, top + q + 1, L, q, placement, I, 0);
        draw_bar(v, &mv_dark, &mv_bright, movement, movement_max, bx, top + 2 * (q + 1), L, q, placement, I, 0);
    }
}

void xirr_group_render(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs, const struct group_member *list,
                       int32_t w, int32_t h, int32_t large_height, int32_t small_height, int32_t placement,
                       const xirr_group_style &style, const xirr_rgb *frame_colour)
{
    static const xirr_rgb black = {0, 0, 0};
    // The whole bitmap is cleared first, so rows left over from a longer list disappear.
    xirr_pv_clear(v, &black);
    // Rows start below the one-pixel frame.
    int32_t y = 1;
    int separated = 0, rows_above = 0;
    for (const struct group_member *m = list; m; m = m->next) {
        if (y > h) break;  // rows below the panel cost nothing
        // Only the first separated row gets the gap; the line goes in only when rows are above it.
        // After one normal row of 24, y is 26, the line goes at 27 and the row at 30.
        if (m->mode == XIRR_GROUP_ROW_SEPARATED && !separated) {
            separated = 1;
            if (rows_above) {
                y += 1;
                xirr_pv_draw_line(v, 2, y, w - 3, y, frame_colour);
            }
            y += 3;
        }
        const int32_t rh = m->mode == XIRR_GROUP_ROW_NORMAL ? large_height : small_height;
        // Rows are drawn one pixel in from each side, inside the frame.
        m->draw(v, glyphs, 1, y, w - 2, rh, placement, style);
        y += rh + 1;
        rows_above = 1;
    }
    // The frame goes last so no row paints over it.
    xirr_pv_draw_widget_frame(v, frame_colour, w, h);
}

const struct group_member *xirr_group_hit(const struct group_member *list, int32_t y, int32_t large_height, int32_t small_height)
{
    // Each row takes one gap pixel and then its height. With two normal rows of 24, y 2 to 25 hits
    // the first, 26 is a gap and 27 to 50 hit the second.
    if (!list || y < 1) return nullptr;
    // The remaining distance is kept in 64 bits so the subtractions cannot overflow.
    int64_t left = y;
    int separated = 0;
    for (const struct group_member *m = list; m; m = m->next) {
        left -= 1;
        if (m->mode == XIRR_GROUP_ROW_SEPARATED && !separated) {
            separated = 1;
            left -= 3;
        }
        // A pointer in a gap or before the first row gives NULL rather than a neighbour.
        if (left < 1) return nullptr;
        const int32_t rh = m->mode == XIRR_GROUP_ROW_NORMAL ? large_height : small_height;
        if (left <= rh) return m;
        left -= rh;
    }
    // Below the last row there is no member.
    return nullptr;
}

// ---- [panel] ------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_group_display, xirr_embedded_window)
    EVT_SET_FOCUS(xirr_group_display::focus_handler)
    EVT_MOUSE_EVENTS(xirr_group_display::mouse_handler)
wxEND_EVENT_TABLE()

xirr_group_display::xirr_group_display(wxWindow *parent, wxWindowID id, const wxString &name,
                                       xirr_panel_services *services)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE), services(services)
{
    // The panel stays hidden until an update brings members; the height is fitted to the empty
    // list.
    Hide();
    measure_rows();
    fit_height();
    refresh();
}

xirr_group_display::~xirr_group_display()
{
    // The panel owns the list, so it is freed with the panel.
    xirr_group_free(list);
    list = nullptr;
}

void xirr_group_display::set_geometry(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Unlike place_overlay, this does not repaint.
    set_position_and_size(x, y, width, height);
}

void xirr_group_display::place_overlay(int32_t x, int32_t y, int32_t width, int32_t height)
{
    const wxSize before = GetSize();
    set_position_and_size(x, y, width, height);
    // Only a new size repaints, since rows are drawn to the width; a move alone does not.
    if (GetSize() != before) refresh();
}

void xirr_group_display::set_visible(int visible) { Show(visible != 0); }

void xirr_group_display::reset()
{
    // The tooltip's member is cleared with the list, so the mouse handler never compares against a
    // freed member.
    Hide();
    xirr_group_free(list);
    list = nullptr;
    count = 0;
    tip_member = nullptr;
    UnsetToolTip();
}

int32_t xirr_group_display::get_required_height() { return xirr_group_required_height(list, large_height, small_height); }

void xirr_group_display::reparent(wxWindow *parent)
{
    // A NULL parent or the current parent leaves the panel where it is.
    if (parent && GetParent() != parent) Reparent(parent);
}

void xirr_group_display::measure_rows()
{
    // Without a label font the row heights keep their current values.
    if (!label_font) return;
    int th = 0;
    // A text height of 15 gives rows of 24 and 13.
    label_font->get_text_extent("Abcdefg", nullptr, &th);
    large_height = 2 * th - 6;
    small_height = th - 2;
}

void xirr_group_display::change_button_font()
{
    measure_rows();
    fit_height();
    refresh();
}

xirr_group_style xirr_group_display::style() const
{
    xirr_group_style s;
    // Settings are read on each call, so a changed setting shows at the next paint; without
    // services the style is vertical and not inverted.
    s.display = services ? services->setting("group_status_display") : 1;
    s.inverted = services ? services->setting("group_status_inverted_bars") : 0;
    return s;
}

int xirr_group_display::fit_height()
{
    const int32_t want = get_required_height();
    const wxPoint at = GetPosition();
    const wxSize size = GetSize();
    // Already at the right height: nothing moves and the result is 0.
    if (size.y == want) return 0;
    int32_t y = at.y;
    // Under layout 2 the bottom edge stays put: at y 300 with height 100 and 80 wanted, the panel
    // moves to y 320.
    if (services && services->setting("current_layout") == 2) y = at.y + size.y - want;  // grows upwards
    set_position_and_size(at.x, y, size.x, want);
    return 1;
}

int xirr_group_display::update(const char *data)
{
    // The old list is freed and the tooltip's member cleared before parsing, so neither outlives
    // the list.
    xirr_group_free(list);
    tip_member = nullptr;
    list = xirr_group_parse_payload(data, &count);
    // A payload whose first line fails hides the panel and empties it.
    if (!list) {
        count = 0;
        Hide();
        return 0;
    }
    const int changed = fit_height();
    // The panel shows only while the display setting is not 0; the result is whether the height
    // changed.
    Show(style().display != 0);
    refresh();
    return changed;
}

void xirr_group_display::repaint_internal(xirr_bitmap *bitmap)
{
    static const xirr_rgb fallback = {128, 128, 128};
    // The frame uses the theme's second colour, or grey without a theme.
    const xirr_rgb *frame = active_button_theme ? &active_button_theme->colours[1] : &fallback;
    xirr_bitmap_pixels px(*bitmap);
    // When the pixels cannot be had, the bitmap is left as it was.
    if (!px.ok()) return;
    xirr_group_render(&px.view, label_font ? label_font->coverage_table() : nullptr, list, bitmap->GetWidth(),
                      bitmap->GetHeight(), large_height, small_height, placement, style(), frame);
}

void xirr_group_display::focus_handler(wxFocusEvent &event)
{
    // The focus goes back to the main window; the event is passed on only when that transfer did
    // not happen.
    if (!services || !services->transfer_focus_main(this)) event.Skip();
}

void xirr_group_display::mouse_handler(wxMouseEvent &event)
{
    // Every mouse event is hit-tested by y alone, but the tooltip changes only when the member
    // under the pointer does.
    const struct group_member *hit = xirr_group_hit(list, event.GetY(), large_height, small_height);
    if (hit != tip_member) {
        tip_member = hit;
        if (hit)
            // Names are 8-bit game text: shown as ISO-8859-1, never decoded as UTF-8.
            SetToolTip(wxString("Status for group member '") + wxString(hit->name.text, wxConvISO8859_1) +
                       wxString("'."));
        else
            UnsetToolTip();
    }
    // The event goes on so the base window still sees every mouse event.
    event.Skip();
}
