// sky_bar.h - the small picture of the sky inside the status bar: daylight, the sunrise and sunset glow,
// stars, and the sun and moon crossing the view as the in-game minute moves on.
//
// The stars are made once (from the client's random generator) and kept for the run. The drawing is a
// plain function over a pixel view (xirr_sky_render), so it is tested without a display; xirr_sky_bar
// only stores the "skystate" values and calls it. Main thread only.
#pragma once

#include <cstdint>

#include "embedded_window.h"
#include "pixel_view.h"

#define XIRR_SKY_STARS 200

// Star field: positions in a band twice the bar's width, each 0 to below 1; full colours 0 to 255.
struct xirr_sky_stars {
    float x[XIRR_SKY_STARS];
    float y[XIRR_SKY_STARS];
    int32_t red[XIRR_SKY_STARS], green[XIRR_SKY_STARS], blue[XIRR_SKY_STARS];
};

// What the last "skystate" said. All 0 until the first one.
struct xirr_sky_state {
    int32_t in_open = 0;
    int32_t visible = 0;
    int32_t overcast = 0;
    int32_t terrain = 0;  // kept; not drawn
    int32_t minute = 0;   // 0 to 1439
};

// Fills the star field from the client's random generator (random_float, random_u32, random_range).
void xirr_sky_make_stars(xirr_sky_stars *stars);
// The minute of the day, 0 to 1439, for any minute (negative ones count back from midnight).
int32_t xirr_sky_minute(int64_t minute);
// The daylight level L at a minute (0 at night, the peak by day: 255, or 208 when dim).
int32_t xirr_sky_daylight(int32_t minute, int32_t dim);
// The tooltip text for a state.
const char *xirr_sky_tooltip(const xirr_sky_state *s);
// Draws the whole sky, w x h.
void xirr_sky_render(const xirr_pixel_view *v, const xirr_sky_state *s, const xirr_sky_stars *stars, int32_t w,
                     int32_t h);

class xirr_sky_bar : public xirr_embedded_window {
public:
    // 20 x 20, no border, default position; makes the stars and sets the first tooltip.
    xirr_sky_bar(wxWindow *parent, wxWindowID id, const wxString &name);

    // Stores the state (the minute taken modulo 1440), sets the tooltip and repaints.
    void update(int32_t in_open, int32_t visible, int32_t overcast, int32_t terrain, int32_t minute);

    void resized(int size_changed) override { refresh(); }
    void repaint_internal(xirr_bitmap *bitmap) override;
    int animation_callback(int ms) override
    {
        refresh();
        return 1;
    }

    xirr_sky_state state;
    xirr_sky_stars stars;
};
