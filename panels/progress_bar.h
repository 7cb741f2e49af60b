// progress_bar.h - a plain horizontal progress bar: the filled part on the left, the empty part on the
// right. Offered to the panels; nothing in the client makes one today.
//
// The fill is decided by xirr_progress_fill (a NaN counts as 0, infinities and out-of-range values
// clamp) and drawn by xirr_progress_render, both without a display. Main thread only.
#pragma once

#include <cstdint>

#include "embedded_window.h"
#include "pixel_view.h"

// Filled columns of a bar w wide at percentage value: w * value / 100 truncated, limited to 0..w.
int32_t xirr_progress_fill(double value, int32_t w);
// The bar, w x h.
void xirr_progress_render(const xirr_pixel_view *v, double value, int32_t w, int32_t h, const xirr_rgb *fill,
                          const xirr_rgb *empty);

class xirr_progress_bar : public xirr_embedded_window {
public:
    // 20 x 20, no border, default position; value 0, shown value -1, green on black.
    xirr_progress_bar(wxWindow *parent, wxWindowID id, const wxString &name);

    // Neither repaints.
    void set_fill_colour(uint32_t red, uint32_t green, uint32_t blue) { fill_colour = {red, green, blue}; }
    void set_empty_colour(uint32_t red, uint32_t green, uint32_t blue) { empty_colour = {red, green, blue}; }
    // Stores the value and repaints when it differs from the value drawn last.
    void set_value(double percent);
    void set_value_no_repaint(double percent) { value = percent; }
    void repaint_if_changed();

    void resized(int size_changed) override { refresh(); }
    void repaint_internal(xirr_bitmap *bitmap) override;

    double shown_value = -1.0;
    double value = 0.0;
    xirr_rgb fill_colour = {0, 255, 0};
    xirr_rgb empty_colour = {0, 0, 0};
};
