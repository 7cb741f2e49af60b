// sky_bar.cpp - the star field, the sky's colours by minute, and the sky bar widget.
#include "sky_bar.h"

#include "random.h"

// Each star gets a position from random_float and a brightness b of 192 plus random_range(64); the
// colour channels are then stepped down from b, so a star's strongest channel is always b.
void xirr_sky_make_stars(xirr_sky_stars *stars)
{
    for (int i = 0; i < XIRR_SKY_STARS; i++) {
        stars->x[i] = random_float();
        stars->y[i] = random_float();
        const int32_t b = 192 + random_range(64);
        if ((random_u32() & 3) == 0) {  // one star in four is reddish
            stars->red[i] = b;
            // Green mixes three parts of random_range(b) with one part of b, and blue repeats the
            // step from green, so a reddish star can fade steeply towards blue.
            stars->green[i] = (3 * random_range(b) + b) / 4;
            stars->blue[i] = (3 * random_range(stars->green[i]) + stars->green[i]) / 4;
        } else {
            stars->blue[i] = b;
            // Here the random draw gets one part and the bound three, so green and red stay near b
            // and the star stays close to white with a blue lean.
            stars->green[i] = (random_range(b) + 3 * b) / 4;
            stars->red[i] = (random_range(stars->green[i]) + 3 * stars->green[i]) / 4;
        }
    }
}

int32_t xirr_sky_minute(int64_t minute)
{
    int64_t m = minute % 1440;
    // The % operator keeps the sign of the dividend, so -1 % 1440 is -1; adding 1440 turns it into
    // 1439, the last minute of the day.
    if (m < 0) m += 1440;
    return (int32_t)m;
}

int32_t xirr_sky_daylight(int32_t m, int32_t dim)
{
    const int32_t peak = dim ? 208 : 255;
    // Night until minute 360, then a 75-minute linear rise; for example minute 400 with peak 255
    // gives 40 * 255 / 75 = 136.
    if (m < 360) return 0;
    if (m < 435) return (m - 360) * peak / 75;
    if (m < 1125) return peak;
    // The fall mirrors the rise; minute 1150 gives 50 * 255 / 75 = 170, and 1200 onwards is night
    // again.
    if (m < 1200) return (1200 - m) * peak / 75;
    return 0;
}

const char *xirr_sky_tooltip(const xirr_sky_state *s)
{
    // Visibility is checked first, so an unseen sky never reports overcast; in_open only picks the
    // wording.
    if (!s->visible) return "You can't see the sky from here.";
    if (s->overcast) return s->in_open ? "It is cloudy and overcast." : "You can see the overcast sky from here.";
    return s->in_open ? "The sky is clear." : "You can see the clear sky from here.";
}

// Raises value to floor before the unsigned cast; used so that no glow or star channel is ever
// darker than the sky's own channel under it.
static uint32_t at_least(int64_t value, int64_t floor) { return (uint32_t)(value > floor ? value : floor); }

// A band position that ran past the band's end comes round to its start.
static int64_t wrap(int64_t p, int64_t band) { return p > band ? p - band : p; }

void xirr_sky_render(const xirr_pixel_view *v, const xirr_sky_state *s, const xirr_sky_stars *stars, int32_t w,
                     int32_t h)
{
    static const xirr_rgb black = {0, 0, 0}, grey = {160, 160, 160}, white = {255, 255, 255};
    // A hidden sky is plain black with grey side lines: no daylight, glow, stars, sun or moon.
    if (!s->visible) {
        xirr_pv_clear(v, &black);
        xirr_pv_draw_line(v, 0, 0, 0, h, &grey);
        xirr_pv_draw_line(v, (int64_t)w - 1, 0, (int64_t)w - 1, h, &grey);
        return;
    }
    const int32_t m = xirr_sky_minute(s->minute);
    const int dim = s->overcast || !s->in_open;
    // The same peak that xirr_sky_daylight uses; stars are scaled against it below.
    const int32_t peak = dim ? 208 : 255;
    const int32_t L = xirr_sky_daylight(m, dim);
    // The sky is a blue tint of L; at L = 255 it is {85, 170, 255}.
    const xirr_rgb sky = {(uint32_t)(L / 3), (uint32_t)(2 * L / 3), (uint32_t)L};
    xirr_pv_clear(v, &sky);

    // Dawn glow over the left eighth. g rises as t / 150 until t reaches 38400, then falls as 510
    // - t / 150; minute 400 gives t = 35700 and g = 238, minute 479 gives g = 4.
    if (m >= 330 && m <= 479) {
        const int32_t t = (m - 330) * 510;
        const int32_t g = t < 38400 ? t / 150 : 510 - t / 150;
        const xirr_rgb glow = {at_least(g, L / 3), at_least(g / 2, 2 * L / 3), at_least(g / 3, L)};
        xirr_pv_x_gradient_rect(v, 0, 0, w / 8, h, &glow, &sky);
    }
    // Dusk glow over the right eighth, counted back from minute 1230; minute 1140 gives t = 45900
    // and g = 255, minute 1050 gives g = 0.
    if (m >= 1050 && m <= 1229) {
        const int32_t t = (1230 - m) * 510;
        const int32_t g = t < 46080 ? t / 180 : 510 - t / 180;
        const xirr_rgb glow = {at_least(g, L / 3), at_least(g / 2, 2 * L / 3), at_least(g / 3, L)};
        xirr_pv_x_gradient_rect(v, w - w / 8, 0, w - 1, h, &sky, &glow);
    }

    // Stars, sun and moon sit on a band twice the view's width that slides one full band per day;
    // with w = 100 and minute 720 the offset is 100.
    const int64_t band = 2 * (int64_t)w;
    const int64_t offset = (int64_t)m * band / 1440;
    // Star brightness is full at night and falls to 0 at full daylight; dim skies halve it.
    int64_t s_level = peak - L;
    if (dim) s_level /= 2;
    for (int i = 0; i < XIRR_SKY_STARS; i++) {
        const int64_t x = wrap((int64_t)((double)stars->x[i] * w * 2) + offset, band);
        // Only the half of the band that lands in 0..w-1 is drawn.
        if (x >= w) continue;
        // y also spans twice the height, so only stars with y below 0.5 map to rows 0..h-1.
        const int64_t y = (int64_t)((double)stars->y[i] * h * 2);
        const xirr_rgb c = {at_least(stars->red[i] * s_level / peak, L / 3),
                            at_least(stars->green[i] * s_level / peak, 2 * L / 3),
                            at_least(stars->blue[i] * s_level / peak, L)};
        xirr_pv_set_pixel(v, x, y, &c);
    }

    const int32_t cy = h / 2, r = h / 5;
    // The sun and moon are w apart on the 2w band, so when one is in view the other is not. With w
    // = 100 at minute 720 the sun is at 142 + 100 = 242, wrapped to 42, and the moon at 42 + 100 =
    // 142, right of the view.
    const int64_t sun_x = wrap((int64_t)w * 2052 / 1440 + offset, band);
    const int64_t moon_x = wrap((int64_t)w * 612 / 1440 + offset, band);
    static const xirr_rgb sun_rim_dim = {208, 208, 208}, sun_core_dim = {224, 224, 224};
    static const xirr_rgb sun_rim = {255, 255, 0}, sun_core = {255, 255, 255};
    static const xirr_rgb moon_rim_dim = {128, 128, 128}, moon_core_dim = {192, 192, 192};
    static const xirr_rgb moon_rim = {192, 192, 192}, moon_core = {255, 255, 255};
    // Bodies wholly right of the view draw nothing; the clip keeps the 32-bit centre in range.
    if (sun_x < (int64_t)w + r + 2) {
        // The rim circle is one pixel larger and the core is drawn over it, leaving a one-pixel
        // ring.
        xirr_pv_fill_circle(v, (int32_t)sun_x, cy, r + 1, dim ? &sun_rim_dim : &sun_rim);
        xirr_pv_fill_circle(v, (int32_t)sun_x, cy, r, dim ? &sun_core_dim : &sun_core);
    }
    if (moon_x < (int64_t)w + r + 2) {
        xirr_pv_fill_circle(v, (int32_t)moon_x, cy, r + 1, dim ? &moon_rim_dim : &moon_rim);
        xirr_pv_fill_circle(v, (int32_t)moon_x, cy, r, dim ? &moon_core_dim : &moon_core);
    }
    // The side lines are drawn last so they stay on top of stars and bodies.
    xirr_pv_draw_line(v, 0, 0, 0, h, &white);
    xirr_pv_draw_line(v, (int64_t)w - 1, 0, (int64_t)w - 1, h, &white);
}

xirr_sky_bar::xirr_sky_bar(wxWindow *parent, wxWindowID id, const wxString &name)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE)
{
    // The stars are made once per widget, so the field stays the same between repaints.
    xirr_sky_make_stars(&stars);
    SetToolTip("The current view of the sky is displayed here.");
}

void xirr_sky_bar::update(int32_t in_open, int32_t visible, int32_t overcast, int32_t terrain, int32_t minute)
{
    state.in_open = in_open;
    state.visible = visible;
    state.overcast = overcast;
    state.terrain = terrain;
    // Normalised here and again in xirr_sky_render, so any stored minute is safe to draw.
    state.minute = xirr_sky_minute(minute);
    SetToolTip(xirr_sky_tooltip(&state));
    refresh();
}

void xirr_sky_bar::repaint_internal(xirr_bitmap *bitmap)
{
    xirr_bitmap_pixels px(*bitmap);
    // When the bitmap's pixels can't be taken, nothing is drawn in this pass.
    if (!px.ok()) return;
    xirr_sky_render(&px.view, &state, &stars, bitmap->GetWidth(), bitmap->GetHeight());
}
