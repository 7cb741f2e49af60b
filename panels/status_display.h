// status_display.h - the status display (health, mana, movement, experience and enemy bars) and
// xirr_status_display_base, the self-drawing base it shares with the status bar: display mode, edge
// mask, the edge blink and the bar routine.
//
// Layout, drawing and tooltips are plain functions over xirr_status_figures and a pixel view, so they
// are tested and benchmarked without a display; the toolkit classes only keep the figures, hand them
// the bitmap's pixels once per repaint, and set tooltips.
//
// Every product of a figure and a pixel width is computed in 64 bits, and the 100-point ticks are
// skipped when they would stand closer than a pixel apart, so hostile maxima (2e9) cost nothing extra.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "embedded_window.h"
#include "fixed_string.h"
#include "panel_interfaces.h"
#include "pixel_view.h"

class xirr_panel_services;
class wxFocusEvent;
class wxMouseEvent;
struct xirr_group_style;

// ---- [pure side] --------------------------------------------------------------------------------

// What the status display shows. Defaults are those after construction and reset.
struct xirr_status_figures {
    int32_t health = -1, health_max = 1;
    int32_t mana = -1, mana_max = 1;
    int32_t movement = -1, movement_max = 1;
    int32_t health_shown = 0;      // hpbar_enable
    int32_t experience_shown = 0;  // exp_display
    int32_t enemy_shown = 0;       // enemy_hpbar_enable
    int32_t xp[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // descending; tenths of a percent, 1000 full
    xirr_fixed_string enemy_name{"(no enemy)"};
    int32_t enemy_percent = -1;
};

// Where everything goes; computed by xirr_status_layout_compute.
struct xirr_status_layout {
    int32_t index = 0;  // label set 0 (long) to 3 (no labels)
    int32_t row1_text_y = 0;
    int32_t x1 = 0, x2 = 0, x3 = 0;
    int32_t bar_height = 0, bar_width = 0;
    int32_t row1_bar_y = 0;
    int32_t experience_x = 0;
    int32_t row2_bar_y = 0;
    int32_t row2_text_y = 0;
};

// Tooltips of the status display, by what the pointer is over.
enum xirr_status_tip {
    XIRR_STATUS_TIP_NONE = 0,
    XIRR_STATUS_TIP_HEALTH,
    XIRR_STATUS_TIP_MANA,
    XIRR_STATUS_TIP_MOVEMENT,
    XIRR_STATUS_TIP_ENEMY,
    XIRR_STATUS_TIP_EXPERIENCE,
};
// The tooltip text of a tip ("" for none).
const char *xirr_status_tip_text(int tip);

// Label widths come from the glyph table (NULL measures every text as 0 x 0). w and h are the panel's
// inner size. Cannot fail.
void xirr_status_layout_compute(const xirr_status_figures *f, int32_t w, int32_t h,
                                const xirr_glyph_coverage *const *glyphs, xirr_status_layout *out);
// Sorts descending (each position against every later one, swapping when the later is larger).
void xirr_status_sort_xp(int32_t xp[8]);
// current * width / max(maximum, 1) in 64 bits, limited to 0..width.
int32_t xirr_status_fill(int32_t current, int32_t maximum, int32_t width);

// The label of bar k (0 health, 1 mana, 2 movement) in label set index 0 to 2.
void xirr_status_health_label(char *out, size_t size, int k, int32_t index, int32_t current, int32_t maximum);
// The experience label from the first (largest) value: " exp: 99%" or " xp: FULL" style.
void xirr_status_experience_label(char *out, size_t size, int32_t index, int32_t first_value);

// One bar: (x, y) the frame's top-left, w x h the inside, fill filled columns (0..w). White sides and
// middle line, dark fill with bright first and last rows, a black notch at the fill's end.
void xirr_status_draw_bar(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill,
                          const xirr_rgb *dark, const xirr_rgb *bright);
// The outline-only bar routine (no panel draws it).
void xirr_status_draw_bar_outline(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t w, int32_t h);
// The panel's edges: the mask, plus the top edge in white (odd) or black (even) while a blink runs.
void xirr_status_draw_edges(const xirr_pixel_view *v, int32_t w, int32_t h, int32_t edge_mask,
                            int32_t blink_remaining);
// The whole status display, w x h. display_mode 1 or 2 draws the single "Health" row with that
// placement, framed in frame_colour; mode 0 the bars, labels and ticks.
void xirr_status_render(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                        const xirr_status_figures *f, const xirr_status_layout *l, int32_t w, int32_t h,
                        int32_t display_mode, int32_t edge_mask, int32_t blink_remaining,
                        const xirr_rgb *frame_colour, const xirr_group_style &style);
// The tooltip at (x, y).
int xirr_status_tip_at(const xirr_status_figures *f, const xirr_status_layout *l, int32_t x, int32_t y);

// ---- [toolkit side] -----------------------------------------------------------------------------

class xirr_status_display_base : public xirr_embedded_window {
public:
    // 20 x 20, no border, default position; mode 0, edge mask 0. services is not owned.
    xirr_status_display_base(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);

    // The edge blink's tick: 16 half-periods of 200 ms, a repaint at every change.
    int animation_callback(int ms) override;
    virtual void change_theme() { refresh(); }
    virtual void change_button_font();
    // Starts the edge blink.
    virtual void flash();
    void draw_edges(const xirr_pixel_view *v, int32_t w, int32_t h) const;

    void focus_handler(wxFocusEvent &event);

    int32_t display_mode = 0;
    int32_t edge_mask = 0;  // XIRR_EDGE_* flags

protected:
    xirr_panel_services *services;  // not owned
    wxDECLARE_EVENT_TABLE();
};

class xirr_status_display : public xirr_status_display_base, public xirr_status_display_api {
public:
    // Figures as after reset, flags 0, layout 0, hidden.
    xirr_status_display(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);

    // ---- [xirr_status_display_api] --------------------------------------------------------------
    void set_geometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void set_visible(int visible) override { Show(visible != 0); }
    void repaint() override { refresh(); }
    void change_theme() override { refresh(); }
    // Figures back to their defaults, then hidden; flags and layout stay.
    void reset() override;
    void set_bar_flags(int hpbar, int exp, int enemy) override;
    void set_edge_mask(int mask) override { edge_mask = mask; }
    int set_health(const int32_t figures[6], int count) override;
    int set_enemy(int32_t percent, const char *name) override;
    int set_xp_values(const int32_t values[8]) override;
    void change_button_font() override { xirr_status_display_base::change_button_font(); }
    void flash() override { xirr_status_display_base::flash(); }

    void set_display_mode(int32_t mode) { display_mode = mode; }
    void resized(int size_changed) override;
    void repaint_internal(xirr_bitmap *bitmap) override;
    void mouse_handler(wxMouseEvent &event);

    xirr_status_figures figures;
    xirr_status_layout layout;

private:
    int tip = XIRR_STATUS_TIP_NONE;
    wxDECLARE_EVENT_TABLE();
};
