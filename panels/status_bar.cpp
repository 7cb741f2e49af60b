// status_bar.cpp - the status bar: "skystate" and "icons" records, the ping average, layout, drawing,
// tooltips and the padlock's unlock click.
//
// Index:
//   [records]   parsers and the ping ring
//   [layout]    where the icons, sky bar, time, ping and padlock go
//   [drawing]   the bar in one pass over its pixels
//   [widget]    xirr_status_bar
#include "status_bar.h"

#include <wx/event.h>

#include <cstdio>

#include "debug_log.h"
#include "font.h"
#include "panel_services.h"
#include "words.h"

// ---- [records] ----------------------------------------------------------------------------------

int xirr_status_parse_sky(const char *payload, xirr_sky_record *out)
{
    // With an empty payload all three flags become 0 and the terrain check fails, so NULL or ""
    // returns 0.
    if (!payload) payload = "";
    // A flag character that is neither '0' nor '1' is not passed, so the next flag reads it again.
    const char *p = payload;
    // The flags are the leading characters in this order with no separator; "101" gives in_open 1,
    // visible 0, overcast 1.
    int32_t *flags[3] = {&out->in_open, &out->visible, &out->overcast};
    for (int32_t *flag : flags) {
        if (*p == '0' || *p == '1') {
            *flag = *p == '1';
            p++;
        } else {
            *flag = 0;
        }
    }
    // Terrain comes from next_arg on the start of the payload, not on p.
    const char *terrain = *payload ? next_arg(payload) : nullptr;
    if (!terrain || !is_number(terrain, &out->terrain)) {
        XIRR_LOG(2, "xirr_status_bar::update_sky_display() - bad value for terrain field.\n");
        // Flags already written stay in *out; update_sky_display drops the whole record on 0.
        return 0;
    }
    const char *minute = next_arg(terrain);
    if (!minute || !is_number(minute, &out->minute)) {
        XIRR_LOG(2, "xirr_status_bar::update_sky_display() - bad value for current_minute.\n");
        return 0;
    }
    // The time text is cleared only once both numbers are good.
    out->time_text.clear();
    const char *text = next_arg(minute);
    if (text) {
        const char *end = text;
        while (*end && *end != '\n') end++;
        // The text runs to the newline or the end of the string, capped at 5999 bytes; "9:15
        // am\nmore" keeps 7 bytes.
        out->time_text.append_bytes(text, (int)(end - text > 5999 ? 5999 : end - text));
    }
    return 1;
}

void xirr_status_parse_icons(const char *payload, int32_t flags[XIRR_STATUS_ICONS])
{
    // Once the terminator is met no further character is read, so a short payload leaves the rest
    // off; "10" gives 1, 0, 0, 0, 0.
    int ended = payload == nullptr;
    for (int k = 0; k < XIRR_STATUS_ICONS; k++) {
        if (!ended && payload[k] == 0) ended = 1;
        flags[k] = !ended && payload[k] == '1';
    }
}

void xirr_ping_add(xirr_ping_ring *ring, int64_t milliseconds)
{
    // Clamping keeps every sample within five digits, which the "%5d ms" text relies on.
    if (milliseconds < 0) milliseconds = 0;
    if (milliseconds > 99999) milliseconds = 99999;
    ring->samples[ring->next] = (int32_t)milliseconds;
    if (ring->count < 4) ring->count++;
    // next wraps 3 to 0 through the mask, overwriting the oldest sample.
    ring->next = (ring->next + 1) & 3;
    int64_t sum = 0;
    // Slots fill 0, 1, 2, 3 in order before any wrap, so the first count slots are exactly the
    // stored samples. After 10, 20, 30, 40, 50, slot 0 holds 50 and the average is 140 / 4 = 35.
    for (int i = 0; i < ring->count; i++) sum += ring->samples[i];
    ring->average = (int32_t)(sum / ring->count);
}

// ---- [layout] -----------------------------------------------------------------------------------

static void text_size(const xirr_glyph_coverage *const *glyphs, const char *text, int32_t *w, int32_t *h)
{
    *w = 0;
    *h = 0;
    // Without a glyph table every text measures 0 by 0, so layout still runs.
    if (glyphs) xirr_glyph_text_extent(glyphs, text, w, h);
}

// Fields are placed from the right edge leftwards: padlock, 10-pixel gap, ping, gap, time, gap,
// sky bar. With w = 400, a lock 21 wide and both sample texts 64 wide: lock_x 379, ping 305..369,
// time 231..295, sky_right 221.
void xirr_status_bar_layout_compute(int32_t w, int32_t h, int32_t lock_width, const xirr_glyph_coverage *const *glyphs,
                                    xirr_status_bar_layout *out)
{
    xirr_status_bar_layout l;
    l.width = w;
    l.lock_x = w - lock_width;
    int32_t pw, th, tw, tth;
    text_size(glyphs, "00000 ms", &pw, &th);
    // Text is centred vertically by the ping sample's height; both texts use this row.
    l.text_y = (h - th) / 2;
    l.ping_right = l.lock_x - 10;
    l.ping_x = l.ping_right - pw;
    text_size(glyphs, "00:00 pm", &tw, &tth);
    l.time_right = l.ping_x - 10;
    l.time_left = l.time_right - tw;
    // The time field never starts left of 131. With w = 200 in the example above, time_left is 31,
    // so everything shifts 100 right and width becomes 300; the sky bar is then 21 pixels wide.
    if (l.time_left < 131) {
        // Too narrow: everything right of the sky bar moves right and runs past the edge.
        const int32_t shift = 131 - l.time_left;
        l.time_left += shift;
        l.time_right += shift;
        l.ping_x += shift;
        l.ping_right += shift;
        l.lock_x += shift;
        // width shifts too, so the padlock's click and tooltip range follows it.
        l.width += shift;
        l.sky_right = 121;
    } else {
        l.sky_right = l.time_left - 10;
    }
    *out = l;
}

int xirr_status_bar_tip_at(const xirr_status_bar_layout *l, const int32_t icons[XIRR_STATUS_ICONS], int32_t locked,
                           int32_t x)
{
    // Icon k covers x = 2 + 18k to 19 + 18k inclusive, matching where it is drawn; a hidden icon's
    // slot returns no tip instead of falling through to the other ranges.
    for (int k = 0; k < XIRR_STATUS_ICONS; k++)
        if (x >= 2 + 18 * k && x <= 19 + 18 * k) return icons[k] ? XIRR_BAR_TIP_ICON1 + k : XIRR_BAR_TIP_NONE;
    if (x >= l->ping_x && x <= l->ping_right) return XIRR_BAR_TIP_PING;
    if (x >= l->time_left && x <= l->time_right) return XIRR_BAR_TIP_TIME;
    // The padlock's range counts only while locked.
    if (locked && x >= l->lock_x && x <= l->width) return XIRR_BAR_TIP_LOCK;
    return XIRR_BAR_TIP_NONE;
}

const char *xirr_status_bar_tip_text(int tip)
{
    static const char *const icon_tips[XIRR_STATUS_ICONS] = {
        "You are not wielding anything.", "You are asleep.", "Spell 'burning hands'", "Spell 'shocking grasp'",
        "Spell 'sickening touch'"};
    // Icon tips are picked by offset from XIRR_BAR_TIP_ICON1; XIRR_BAR_TIP_NONE and unknown values
    // give "".
    if (tip >= XIRR_BAR_TIP_ICON1 && tip < XIRR_BAR_TIP_ICON1 + XIRR_STATUS_ICONS) return icon_tips[tip - XIRR_BAR_TIP_ICON1];
    switch (tip) {
    case XIRR_BAR_TIP_PING: return "This is the round trip server ping time.\nValues above 500 ms indicate network lag.";
    case XIRR_BAR_TIP_TIME: return "This is the in-game time of day.";
    case XIRR_BAR_TIP_LOCK: return "Scrolling is locked (click to unlock).";
    default: return "";
    }
}

// ---- [drawing] ----------------------------------------------------------------------------------

void xirr_status_bar_render(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                            const xirr_status_bar_view *s, const xirr_status_bar_layout *l, int32_t w, int32_t h)
{
    static const xirr_rgb black = {0, 0, 0}, green = {0, 255, 0};
    xirr_pv_clear(v, &black);
    // The ping figure appears only after the first sample; "%5d ms" has the same character count
    // as the "00000 ms" sample the layout measured.
    if (glyphs && s->ping->count != 0) {
        char text[32];
        snprintf(text, sizeof text, "%5d ms", (int)s->ping->average);
        xirr_pv_draw_text(v, glyphs, text, l->ping_x, l->text_y, &green, &black);
    }
    if (glyphs && s->time_text && *s->time_text) {
        int32_t tw, th;
        text_size(glyphs, s->time_text, &tw, &th);
        // The time text is measured and drawn so it ends at time_right, right-aligned over a
        // transparent background.
        xirr_pv_draw_text_transparent(v, glyphs, s->time_text, l->time_right - tw, l->text_y, &s->time_colour);
    }
    // The padlock is drawn only while locked, and each picture only if its pixels were taken.
    if (s->locked && s->lock_image) xirr_pv_blit_use_alpha(v, s->lock_image, l->lock_x, 0);
    for (int k = 0; k < XIRR_STATUS_ICONS; k++)
        if (s->icons[k] && s->icon_images[k]) xirr_pv_blit_use_alpha(v, s->icon_images[k], 2 + 18 * k, 2);
    // Edges come last so they lie over everything else.
    if (s->edge_mask) xirr_status_draw_edges(v, w, h, s->edge_mask, s->blink_remaining);
}

// ---- [widget] -----------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_status_bar, xirr_status_display_base)
    EVT_MOUSE_EVENTS(xirr_status_bar::mouse_handler)
wxEND_EVENT_TABLE()

xirr_status_bar::xirr_status_bar(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services)
    : xirr_status_display_base(parent, id, name, services)
{
    // The sky bar must exist before reset, which calls set_sky_bar_visible on it.
    sky_bar = new xirr_sky_bar(this, id, name);
    // A click on the sky gives it the focus, which it hands back to the input line as the bar does.
    sky_bar->Bind(wxEVT_SET_FOCUS, &xirr_status_display_base::focus_handler,
                  static_cast<xirr_status_display_base *>(this));
    // All four edges are drawn.
    edge_mask = XIRR_EDGE_TOP | XIRR_EDGE_RIGHT | XIRR_EDGE_BOTTOM | XIRR_EDGE_LEFT;
    reset();
}

xirr_status_bar::~xirr_status_bar()
{
    // The sky bar is a child window: the toolkit destroys it with the bar.
    time_text.clear();
    time_text.append("dead");
}

void xirr_status_bar::set_images(xirr_bitmap *lock, xirr_bitmap *const images[XIRR_STATUS_ICONS])
{
    lock_image = lock;
    // A NULL array clears all five icon pictures.
    for (int k = 0; k < XIRR_STATUS_ICONS; k++) icon_images[k] = images ? images[k] : nullptr;
    // Relayout is forced because resized reads the padlock's width.
    force_relayout();
}

void xirr_status_bar::set_geometry(int32_t x, int32_t y, int32_t width, int32_t height)
{
    set_position_and_size(x, y, width, height);
}

void xirr_status_bar::reset()
{
    // A fresh ring has count 0, so no ping figure is drawn until add_ping_sample.
    ping = xirr_ping_ring();
    time_text.clear();
    time_colour = {191, 191, 191};
    for (int32_t &icon : icons) icon = 0;
    // The bar starts hidden until set_visible shows it.
    Hide();
    // Without services the sky bar is shown.
    set_sky_bar_visible(services ? services->setting("sky_bar") : 1);
}

void xirr_status_bar::set_sky_bar_visible(int visible) { sky_bar->Show(visible != 0); }

void xirr_status_bar::update_sky_display(const char *data)
{
    xirr_sky_record record;
    // A bad record changes nothing here, the sky bar included.
    if (!xirr_status_parse_sky(data, &record)) return;
    time_text = record.time_text;
    sky_bar->update(record.in_open, record.visible, record.overcast, record.terrain, record.minute);
    time_colour = {192, 192, 192};
    refresh();
}

void xirr_status_bar::update_icons(const char *data)
{
    xirr_status_parse_icons(data, icons);
    refresh();
}

// Without services the bar is never locked, so no padlock is drawn and the unlock click in
// mouse_handler is never reached.
int xirr_status_bar::locked() const { return services && !services->is_scroll_unlocked(); }

void xirr_status_bar::resized(int size_changed)
{
    const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // 21 stands in for the padlock's width when there is no image.
    xirr_status_bar_layout_compute(w, h, lock_image ? lock_image->GetWidth() : 21,
                                   label_font ? label_font->coverage_table() : nullptr, &layout);
    // The sky bar starts at x = 100 and keeps one row clear at top and bottom for the edges.
    sky_bar->set_position_and_size(100, 1, layout.sky_right - 100, h - 2);
    refresh();
}

void xirr_status_bar::repaint_internal(xirr_bitmap *bmp)
{
    xirr_status_bar_view s;
    s.ping = &ping;
    s.time_text = time_text.text;
    s.time_colour = time_colour;
    s.icons = icons;
    s.locked = locked();
    s.edge_mask = edge_mask;
    s.blink_remaining = flash_remaining;
    // Each picture's pixels are taken once for this pass (each bitmap has at most one view at a time).
    std::optional<xirr_bitmap_pixels> lock_px, icon_px[XIRR_STATUS_ICONS];
    s.lock_image = nullptr;
    // Pixels are taken only for pictures that will be drawn.
    if (s.locked && lock_image) {
        lock_px.emplace(*lock_image);
        if (lock_px->ok()) s.lock_image = &lock_px->view;
    }
    for (int k = 0; k < XIRR_STATUS_ICONS; k++) {
        s.icon_images[k] = nullptr;
        if (icons[k] && icon_images[k]) {
            icon_px[k].emplace(*icon_images[k]);
            if (icon_px[k]->ok()) s.icon_images[k] = &icon_px[k]->view;
        }
    }
    // The bar's own pixels are taken after the pictures'; on failure nothing is drawn.
    xirr_bitmap_pixels px(*bmp);
    if (!px.ok()) return;
    xirr_status_bar_render(&px.view, label_font ? label_font->coverage_table() : nullptr, &s, &layout,
                           bmp->GetWidth(), bmp->GetHeight());
}

void xirr_status_bar::mouse_handler(wxMouseEvent &event)
{
    const int32_t x = event.GetX();
    const int is_locked = locked();
    // A left click on the padlock unlocks and returns without Skip, so the event stops here and
    // the tooltip is left as it was.
    if (is_locked && event.LeftDown() && x >= layout.lock_x && x <= layout.width) {
        services->unlock_scroll();
        refresh();
        return;
    }
    const int now = xirr_status_bar_tip_at(&layout, icons, is_locked, x);
    // The tooltip is set only when the range under the mouse changes, not on every move.
    if (now != tip) {
        tip = now;
        if (now == XIRR_BAR_TIP_NONE)
            UnsetToolTip();
        else
            SetToolTip(xirr_status_bar_tip_text(now));
    }
    // Skip lets the base classes see the mouse event too.
    event.Skip();
}
