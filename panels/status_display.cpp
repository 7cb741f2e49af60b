// status_display.cpp - layout, drawing and tooltips of the status display, the base it shares with the
// status bar, and the two toolkit classes.
//
// Index:
//   [layout]    label sets, bar widths and rows
//   [drawing]   bars, ticks, experience layers, edges
//   [base]      xirr_status_display_base: blink, fonts, focus
//   [display]   xirr_status_display: the figures the records write, the toolkit shell
#include "status_display.h"

#include <wx/event.h>

#include <cstdio>
#include <cstring>

#include "debug_log.h"
#include "font.h"
#include "group_display.h"
#include "panel_services.h"
#include "themes.h"

static void text_size(const xirr_glyph_coverage *const *glyphs, const char *text, int32_t *w, int32_t *h)
{
    *w = 0;
    *h = 0;
    // Without a glyph table every text measures 0 by 0, so layout and labels work without a font.
    if (glyphs) xirr_glyph_text_extent(glyphs, text, w, h);
}

static int32_t text_width(const xirr_glyph_coverage *const *glyphs, const char *text)
{
    int32_t w, h;
    text_size(glyphs, text, &w, &h);
    return w;
}

const char *xirr_status_tip_text(int tip)
{
    switch (tip) {
    case XIRR_STATUS_TIP_HEALTH: return "Your current health.";
    case XIRR_STATUS_TIP_MANA: return "Your current mana.";
    case XIRR_STATUS_TIP_MOVEMENT: return "Your current movement.";
    case XIRR_STATUS_TIP_ENEMY: return "Your current enemy's health.";
    case XIRR_STATUS_TIP_EXPERIENCE: return "Your accumulated experience towards your next level.";
    default: return "";
    }
}

// ---- [layout] -----------------------------------------------------------------------------------

// Sample labels by index: health, mana, movement, experience (four bars only). Index 3 has none.
static const char *const sample_labels[3][4] = {
    {" hp:0000/0000   ", " mana:0000/0000   ", " move:0000/0000   ", " exp: FULL "},
    {" hp:0000/0000 ", " mn:0000/0000 ", " mv:0000/0000 ", " xp: FULL"},
    {" hp:0000  ", " mn:0000  ", " mv:0000  ", " xp: FULL"},
};

// Picks the longest label set whose bars still come out wider than a threshold, then places
// columns left to right and one or two rows.
void xirr_status_layout_compute(const xirr_status_figures *f, int32_t w, int32_t h,
                                const xirr_glyph_coverage *const *glyphs, xirr_status_layout *out)
{
    xirr_status_layout l;
    const int hp = f->health_shown != 0, xp = f->experience_shown != 0, enemy = f->enemy_shown != 0;
    // Experience alone: every column sits at x = 10 and the bar takes two thirds of the width; w =
    // 300 gives 200.
    if (!enemy && !hp && xp) {
        l.index = 0;
        l.x1 = l.x2 = l.x3 = l.experience_x = 10;
        l.bar_width = (int32_t)((int64_t)2 * w / 3);
    } else {
        // Four columns only for health plus experience without an enemy; other cases use three,
        // with experience sharing the third column.
        const int four = !enemy && hp && xp;
        const int64_t n = four ? 4 : 3;
        const int64_t threshold = four ? w / 10 : w / 7;
        int32_t widths[4] = {0, 0, 0, 0};
        int64_t bw = 0;
        int index = 0;
        for (; index < 3; index++) {
            int64_t sum = 0;
            for (int k = 0; k < n; k++) {
                widths[k] = text_width(glyphs, sample_labels[index][k]);
                sum += widths[k];
            }
            // Each label set is tried in order; the bar width is what remains after 20 pixels of
            // margin and the first n labels, shared among n. With w = 700, four columns (threshold
            // 70) and labels summing to 400, bw = 70 is not enough and the next set is tried;
            // labels summing to 300 give 95 and index 0.
            bw = ((int64_t)w - 20 - sum) / n;
            if (bw > threshold) break;
        }
        l.index = index;
        if (index < 3) {
            l.x1 = 10;
            // Labels are drawn right of their bars, so each column starts after the previous bar
            // and its label.
            l.x2 = (int32_t)(l.x1 + bw + widths[0]);
            l.x3 = (int32_t)(l.x2 + bw + widths[1]);
            l.experience_x = four ? (int32_t)(l.x3 + bw + widths[2]) : l.x3;
        } else {
            // No set fits (index 3): no labels are drawn and bars are spaced 10 pixels apart; bars
            // never go below 15 pixels.
            bw = ((int64_t)w - 50) < 15 * n ? 15 : ((int64_t)w - 50) / n;
            l.x1 = 10;
            l.x2 = (int32_t)(20 + bw);
            l.x3 = (int32_t)(30 + 2 * bw);
            l.experience_x = four ? (int32_t)(40 + 3 * bw) : l.x3;
        }
        l.bar_width = (int32_t)bw;
    }

    int32_t tw, th;
    text_size(glyphs, sample_labels[0][0], &tw, &th);
    // Health and enemy together need two rows: enemy and experience in the top half, health in the
    // bottom. With h = 40 bars are 10 high at y = 5 and y = 25.
    if (enemy && hp) {
        l.bar_height = h / 4;
        l.row2_bar_y = h / 8;
        l.row2_text_y = (h / 2 - th) / 2;
        l.row1_bar_y = h / 2 + h / 8;
        l.row1_text_y = (h / 2 - th) / 2 + h / 2;
    } else {
        // One row: bars half the height, centred; with h = 40 they are 20 high at y = 10.
        l.bar_height = h / 2;
        l.row1_bar_y = l.row2_bar_y = h / 4;
        l.row1_text_y = l.row2_text_y = (h - th) / 2;
    }
    *out = l;
}

// Sorts the eight values largest first, keeping duplicates, so xp[0] is the largest and
// draw_experience paints larger layers under smaller ones.
void xirr_status_sort_xp(int32_t xp[8])
{
    for (int i = 0; i < 7; i++)
        for (int j = i + 1; j < 8; j++)
            if (xp[j] > xp[i]) {
                int32_t t = xp[i];
                xp[i] = xp[j];
                xp[j] = t;
            }
}

int32_t xirr_status_fill(int32_t current, int32_t maximum, int32_t width)
{
    // A maximum below 2 divides by 1; the 64-bit product avoids overflow. 50 of 200 across 100
    // pixels gives 25; 5 of 0 gives 500, clamped to 100.
    int64_t f = (int64_t)current * width / (maximum > 1 ? maximum : 1);
    if (f < 0) f = 0;
    if (f > width) f = width;
    return (int32_t)f;
}

int xirr_status_tip_at(const xirr_status_figures *f, const xirr_status_layout *l, int32_t x, int32_t y)
{
    struct rect {
        int on;
        int32_t x, y;
        int tip;
    } rects[] = {
        {f->health_shown, l->x1, l->row1_bar_y, XIRR_STATUS_TIP_HEALTH},
        {f->health_shown, l->x2, l->row1_bar_y, XIRR_STATUS_TIP_MANA},
        {f->health_shown, l->x3, l->row1_bar_y, XIRR_STATUS_TIP_MOVEMENT},
        {f->enemy_shown, l->x1, l->row2_bar_y, XIRR_STATUS_TIP_ENEMY},
        {f->experience_shown, l->experience_x, l->row2_bar_y, XIRR_STATUS_TIP_EXPERIENCE},
    };
    // The first rectangle that matches wins; a hit box runs inclusively from its corner by
    // bar_width and bar_height, summed in 64 bits.
    for (const rect &r : rects) {
        if (!r.on) continue;
        if (x >= r.x && (int64_t)x <= (int64_t)r.x + l->bar_width && y >= r.y &&
            (int64_t)y <= (int64_t)r.y + l->bar_height)
            return r.tip;
    }
    return XIRR_STATUS_TIP_NONE;
}

// ---- [drawing] ----------------------------------------------------------------------------------

static const xirr_rgb white = {255, 255, 255};
static const xirr_rgb black = {0, 0, 0};

void xirr_status_draw_bar(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill,
                          const xirr_rgb *dark, const xirr_rgb *bright)
{
    const int64_t X = x, Y = y;
    // The side lines and the midline are drawn before the fill, so the white midline shows only
    // over the empty part.
    xirr_pv_draw_line(v, X, Y, X, Y + h + 1, &white);
    xirr_pv_draw_line(v, X + w + 1, Y, X + w + 1, Y + h + 1, &white);
    xirr_pv_draw_line(v, X, Y + h / 2 + 1, X + w, Y + h / 2 + 1, &white);
    if (fill > 0) {
        // The fill's top and bottom rows get the bright colour; a black pixel at both ends marks
        // where a partial fill stops.
        xirr_pv_fill_rect(v, x + 1, y + 1, x + fill, y + h, dark);
        xirr_pv_draw_line(v, X + 1, Y + 1, X + fill, Y + 1, bright);
        xirr_pv_draw_line(v, X + 1, Y + h, X + fill, Y + h, bright);
        if (fill < w) {
            xirr_pv_set_pixel(v, X + fill, Y + 1, &black);
            xirr_pv_set_pixel(v, X + fill, Y + h, &black);
        }
    }
}

void xirr_status_draw_bar_outline(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t w, int32_t h)
{
    const int64_t X = x, Y = y;
    xirr_pv_draw_line(v, X, Y, X, Y + h + 1, &white);
    xirr_pv_draw_line(v, X + w + 1, Y, X + w + 1, Y + h + 1, &white);
}

void xirr_status_draw_edges(const xirr_pixel_view *v, int32_t w, int32_t h, int32_t edge_mask, int32_t blink_remaining)
{
    // While blinking, the top edge is added and its colour alternates: white on odd counts, black
    // on even; otherwise the colour passed is nullptr.
    if (blink_remaining > 0)
        xirr_pv_draw_widget_edges(v, w, h, edge_mask | XIRR_EDGE_TOP, (blink_remaining & 1) ? &white : &black);
    else
        xirr_pv_draw_widget_edges(v, w, h, edge_mask, nullptr);
}

// The 100-point ticks of one health, mana or movement bar. Skipped when they would stand closer than a
// pixel: then there are at most bar-width of them, whatever the maximum.
static void draw_ticks(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t current,
                       int32_t maximum, const xirr_rgb *dark, const xirr_rgb *bright)
{
    // No ticks when the maximum is 100 or less, or when 100 points span under one pixel. With w =
    // 100 and maximum 350, ticks fall at x + 28, x + 57 and x + 85.
    if (maximum <= 100 || (int64_t)w * 100 < maximum) return;
    for (int64_t value = 100; value < maximum; value += 100) {
        const int64_t column = x + (int64_t)w * value / maximum;
        // A tick above the current value is a short white mark at the bar's middle; one at or
        // below it marks a bright pixel above the bar and a dark one below.
        if (value > current) {
            xirr_pv_draw_line(v, column, y + h / 2 - 1, column, y + h / 2 + 1, &white);
        } else {
            xirr_pv_set_pixel(v, column, (int64_t)y - 1, bright);
            xirr_pv_set_pixel(v, column, (int64_t)y + h + 1, dark);
        }
    }
}

static void draw_experience(const xirr_pixel_view *v, const int32_t xp[8], int32_t X, int32_t Y, int32_t B, int32_t H)
{
    xirr_pv_draw_line(v, (int64_t)X - 1, (int64_t)Y - 1, (int64_t)X - 1, (int64_t)Y + H, &white);
    xirr_pv_draw_line(v, (int64_t)X + B, (int64_t)Y - 1, (int64_t)X + B, (int64_t)Y + H, &white);
    xirr_pv_draw_line(v, (int64_t)X - 1, (int64_t)Y + H / 2, (int64_t)X + B - 1, (int64_t)Y + H / 2, &white);
    for (int i = 0; i < 8; i++) {
        // Values are sorted largest first, so the first zero ends the layers.
        if (xp[i] == 0) break;
        // 1000 is a full bar; 500 across 120 pixels gives 60.
        int64_t length = (int64_t)xp[i] * B / 1000;
        if (length < 0) length = 0;
        if (length > B) length = B;
        // Each later layer is drawn brighter: g is 48, 80, 112 for the first three, and the rim
        // adds 96, giving 144 for the first.
        uint32_t g = (uint32_t)(48 + 32 * i) & 0xF0;
        if (g > 192) g = 192;
        const uint32_t c = g + 96 > 255 ? 255 : ((g + 96) & 0xF0);
        // Layers shorter than a pixel are skipped.
        if (length >= 1) {
            const xirr_rgb layer = {g, 0, g}, rim = {c, 0, c};
            xirr_pv_fill_rect(v, X, Y, (int32_t)(X + length - 1), Y + H - 1, &layer);
            xirr_pv_draw_line(v, X, Y, X + length - 1, Y, &rim);
            xirr_pv_draw_line(v, X, (int64_t)Y + H - 1, X + length - 1, (int64_t)Y + H - 1, &rim);
        }
    }
}

void xirr_status_health_label(char *out, size_t size, int k, int32_t index, int32_t current, int32_t maximum)
{
    static const char *const words[3][3] = {{"hp", "mana", "move"}, {"hp", "mn", "mv"}, {"hp", "mn", "mv"}};
    // Index 0 and 1 show current/maximum with the current padded to four columns, as " hp:
    // 45/120"; index 2 shows only the current value. Callers pass index below 3.
    if (index < 2)
        snprintf(out, size, " %s:%4d/%d", words[index][k], (int)current, (int)maximum);
    else
        snprintf(out, size, " %s:%4d", words[index][k], (int)current);
}

void xirr_status_experience_label(char *out, size_t size, int32_t index, int32_t first_value)
{
    const char *word = index == 0 ? "exp" : "xp";
    // The value is in tenths of a per cent of the layer: 456 reads 45%, 1000 or more reads FULL,
    // and negatives read 0%.
    int64_t percent = (int64_t)first_value * 100 / 1000;
    if (percent < 0) percent = 0;
    if (percent < 100)
        snprintf(out, size, " %s: %d%%", word, (int)percent);
    else
        snprintf(out, size, " %s: FULL", word);
}

void xirr_status_render(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                        const xirr_status_figures *f, const xirr_status_layout *l, int32_t w, int32_t h,
                        int32_t display_mode, int32_t edge_mask, int32_t blink_remaining,
                        const xirr_rgb *frame_colour, const xirr_group_style &style)
{
    xirr_pv_clear(v, &black);
    // Modes 1 and 2 draw one group row named "Health" with a frame instead of the bars, and skip
    // the layout entirely.
    if (display_mode == 1 || display_mode == 2) {
        struct group_member row;
        row.name.append("Health");
        row.health = f->health;
        row.health_max = f->health_max;
        row.mana = f->mana;
        row.mana_max = f->mana_max;
        row.movement = f->movement;
        row.movement_max = f->movement_max;
        row.draw(v, glyphs, 1, 1, w - 2, h - 2, display_mode, style);
        xirr_pv_draw_widget_frame(v, frame_colour, w, h);
        return;
    }
    if (edge_mask) xirr_status_draw_edges(v, w, h, edge_mask, blink_remaining);

    const int32_t bw = l->bar_width, bh = l->bar_height;
    const int32_t hp_fill = xirr_status_fill(f->health, f->health_max, bw);
    const int32_t mana_fill = xirr_status_fill(f->mana, f->mana_max, bw);
    const int32_t mv_fill = xirr_status_fill(f->movement, f->movement_max, bw);

    char label[96];
    // Labels need a label set that fit and a font.
    if (l->index < 3 && glyphs) {
        if (f->health_shown) {
            const int32_t xs[3] = {l->x1, l->x2, l->x3};
            const int32_t cur[3] = {f->health, f->mana, f->movement};
            const int32_t max[3] = {f->health_max, f->mana_max, f->movement_max};
            for (int k = 0; k < 3; k++) {
                xirr_status_health_label(label, sizeof label, k, l->index, cur[k], max[k]);
                xirr_pv_draw_text_transparent(v, glyphs, label, xs[k] + bw + 1, l->row1_text_y, &white);
            }
        }
        if (f->experience_shown) {
            xirr_status_experience_label(label, sizeof label, l->index, f->xp[0]);
            // The experience label moves to the top row when the enemy bar is shown.
            xirr_pv_draw_text_transparent(v, glyphs, label, l->experience_x + bw + 1,
                                          f->enemy_shown ? l->row2_text_y : l->row1_text_y, &white);
        }
    }
    if (f->enemy_shown && glyphs) {
        // The enemy's name starts one space right of the enemy bar, whatever label set was chosen.
        int32_t space = text_width(glyphs, " ");
        xirr_pv_draw_text_transparent(v, glyphs, f->enemy_name.text, l->x1 + bw + 1 + space, l->row2_text_y, &white);
    }

    if (f->health_shown) {
        static const xirr_rgb hp_dark = {128, 0, 0}, hp_bright = {255, 32, 32};
        static const xirr_rgb mana_dark = {0, 64, 160}, mana_bright = {64, 96, 255};
        static const xirr_rgb mv_dark = {160, 160, 0}, mv_bright = {255, 255, 64};
        const int32_t y = l->row1_bar_y;
        // Bars are drawn one pixel up and left, so their frame surrounds the area the layout and
        // tooltips use.
        xirr_status_draw_bar(v, l->x1 - 1, y - 1, bw, bh, hp_fill, &hp_dark, &hp_bright);
        xirr_status_draw_bar(v, l->x2 - 1, y - 1, bw, bh, mana_fill, &mana_dark, &mana_bright);
        xirr_status_draw_bar(v, l->x3 - 1, y - 1, bw, bh, mv_fill, &mv_dark, &mv_bright);
        draw_ticks(v, l->x1, y, bw, bh, f->health, f->health_max, &hp_dark, &hp_bright);
        draw_ticks(v, l->x2, y, bw, bh, f->mana, f->mana_max, &mana_dark, &mana_bright);
        draw_ticks(v, l->x3, y, bw, bh, f->movement, f->movement_max, &mv_dark, &mv_bright);
    }
    if (f->enemy_shown) {
        static const xirr_rgb enemy_dark = {128, 64, 32}, enemy_bright = {255, 128, 64};
        // The enemy figure is a per cent; 40 across 120 pixels gives 48, clamped to the bar.
        int64_t fill = (int64_t)f->enemy_percent * bw / 100;
        if (fill < 0) fill = 0;
        if (fill > bw) fill = bw;
        xirr_status_draw_bar(v, l->x1 - 1, l->row2_bar_y - 1, bw, bh, (int32_t)fill, &enemy_dark, &enemy_bright);
    }
    if (f->experience_shown) draw_experience(v, f->xp, l->experience_x, l->row2_bar_y, bw, bh);
}

// ---- [base] -------------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_status_display_base, xirr_embedded_window)
    EVT_SET_FOCUS(xirr_status_display_base::focus_handler)
wxEND_EVENT_TABLE()

xirr_status_display_base::xirr_status_display_base(wxWindow *parent, wxWindowID id, const wxString &name,
                                                   xirr_panel_services *services)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE), services(services)
{
}

int xirr_status_display_base::animation_callback(int ms) { return flash_tick(ms); }

void xirr_status_display_base::change_button_font()
{
    // Label widths depend on the font, so the layout is redone.
    force_relayout();
    refresh();
}

void xirr_status_display_base::flash() { flash_start(); }

void xirr_status_display_base::draw_edges(const xirr_pixel_view *v, int32_t w, int32_t h) const
{
    xirr_status_draw_edges(v, w, h, edge_mask, flash_remaining);
}

void xirr_status_display_base::focus_handler(wxFocusEvent &event)
{
    // If the main window takes the focus the event stops here; otherwise it goes on to default
    // handling.
    if (!services || !services->transfer_focus_main(this)) event.Skip();
}

// ---- [display] ----------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_status_display, xirr_status_display_base)
    EVT_MOUSE_EVENTS(xirr_status_display::mouse_handler)
wxEND_EVENT_TABLE()

xirr_status_display::xirr_status_display(wxWindow *parent, wxWindowID id, const wxString &name,
                                         xirr_panel_services *services)
    : xirr_status_display_base(parent, id, name, services)
{
    // The display starts hidden.
    Hide();
}

void xirr_status_display::set_geometry(int32_t x, int32_t y, int32_t width, int32_t height)
{
    set_position_and_size(x, y, width, height);
}

void xirr_status_display::reset()
{
    // The three shown flags survive a reset; every figure returns to its default.
    const int32_t hp = figures.health_shown, xp = figures.experience_shown, enemy = figures.enemy_shown;
    figures = xirr_status_figures();
    figures.health_shown = hp;
    figures.experience_shown = xp;
    figures.enemy_shown = enemy;
    Hide();
}

void xirr_status_display::set_bar_flags(int hpbar, int exp, int enemy)
{
    const int32_t hp = hpbar != 0, xp = exp != 0, en = enemy != 0;
    // Flags are reduced to 0 or 1 first, so repeated calls with the same choice do no relayout.
    if (hp == figures.health_shown && xp == figures.experience_shown && en == figures.enemy_shown) return;
    figures.health_shown = hp;
    figures.experience_shown = xp;
    figures.enemy_shown = en;
    // The layout is recomputed here.
    resized(1);  // the arrangement depends on which bars are shown
    refresh();
}

int xirr_status_display::set_health(const int32_t values[6], int count)
{
    int32_t *fields[6] = {&figures.health, &figures.health_max, &figures.mana,
                          &figures.mana_max, &figures.movement, &figures.movement_max};
    int changed = 0;
    // Only the first count values are taken; the rest keep their old figures. The return says
    // whether anything changed; no repaint is done here.
    for (int i = 0; i < count && i < 6; i++) {
        if (*fields[i] != values[i]) changed = 1;
        *fields[i] = values[i];
    }
    return changed;
}

int xirr_status_display::set_enemy(int32_t percent, const char *name)
{
    int changed = percent != figures.enemy_percent;
    figures.enemy_percent = percent;
    // A NULL name keeps the current one.
    if (name && strcmp(name, figures.enemy_name.text) != 0) {
        figures.enemy_name.clear();
        figures.enemy_name.append(name);
        changed = 1;
    }
    return changed;
}

int xirr_status_display::set_xp_values(const int32_t values[8])
{
    int32_t sorted[8];
    for (int i = 0; i < 8; i++) sorted[i] = values[i];
    // A sorted copy is compared, so input that differs only in order does not count as a change.
    xirr_status_sort_xp(sorted);
    int changed = 0;
    for (int i = 0; i < 8; i++) {
        if (sorted[i] != figures.xp[i]) changed = 1;
        figures.xp[i] = sorted[i];
    }
    return changed;
}

void xirr_status_display::resized(int size_changed)
{
    // Outside mode 0 the layout is not recomputed and no repaint is requested, since those modes
    // draw without it.
    if (display_mode != 0) return;
    xirr_status_layout_compute(&figures, bitmap->GetWidth(), bitmap->GetHeight(),
                               label_font ? label_font->coverage_table() : nullptr, &layout);
    refresh();
}

void xirr_status_display::repaint_internal(xirr_bitmap *bmp)
{
    // Frame colour used when there is no active button theme.
    static const xirr_rgb fallback = {128, 128, 128};
    xirr_group_style style;
    if (services) {
        style.display = services->setting("group_status_display");
        style.inverted = services->setting("group_status_inverted_bars");
    }
    xirr_bitmap_pixels px(*bmp);
    if (!px.ok()) return;
    xirr_status_render(&px.view, label_font ? label_font->coverage_table() : nullptr, &figures, &layout,
                       bmp->GetWidth(), bmp->GetHeight(), display_mode, edge_mask, flash_remaining,
                       active_button_theme ? &active_button_theme->colours[1] : &fallback, style);
}

void xirr_status_display::mouse_handler(wxMouseEvent &event)
{
    const int now = xirr_status_tip_at(&figures, &layout, event.GetX(), event.GetY());
    // The tooltip is set only when the bar under the mouse changes.
    if (now != tip) {
        tip = now;
        if (now == XIRR_STATUS_TIP_NONE)
            UnsetToolTip();
        else
            SetToolTip(xirr_status_tip_text(now));
    }
    event.Skip();
}
