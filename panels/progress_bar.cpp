// progress_bar.cpp - the progress bar's fill, drawing and widget.
#include "progress_bar.h"

#include <cmath>

int32_t xirr_progress_fill(double value, int32_t w)
{
    if (w <= 0 || std::isnan(value) || value <= 0.0) return 0;  // NaN draws as an empty bar
    const double f = (double)w * value / 100.0;
    if (f >= (double)w) return w;  // also +infinity
    return (int32_t)f;
}

void xirr_progress_render(const xirr_pixel_view *v, double value, int32_t w, int32_t h, const xirr_rgb *fill,
                          const xirr_rgb *empty)
{
    const int32_t f = xirr_progress_fill(value, w);
    if (f > 0) xirr_pv_fill_rect(v, 0, 0, f - 1, h - 1, fill);
    if (f < w) xirr_pv_fill_rect(v, f, 0, w - 1, h - 1, empty);
}

xirr_progress_bar::xirr_progress_bar(wxWindow *parent, wxWindowID id, const wxString &name)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE)
{
}

void xirr_progress_bar::set_value(double percent)
{
    value = percent;
    repaint_if_changed();
}

void xirr_progress_bar::repaint_if_changed()
{
    // A NaN never equals itself: compare as the bar would draw it so a NaN does not repaint forever.
    const int same = value == shown_value || (std::isnan(value) && std::isnan(shown_value));
    if (!same) refresh();
}

void xirr_progress_bar::repaint_internal(xirr_bitmap *bitmap)
{
    xirr_bitmap_pixels px(*bitmap);
    if (px.ok())
        xirr_progress_render(&px.view, value, bitmap->GetWidth(), bitmap->GetHeight(), &fill_colour, &empty_colour);
    shown_value = value;
}
