// background.h - the main frame's own background: a pattern in one of six styles painted once into an
// off-screen bitmap, and the logo with the web host's name and the two-pixel edge drawn over it on
// every paint.
//
// Everything here that decides or draws is plain code over pixel views (pixel_view.h): the painters,
// the bitmap's size rule, where the logo goes for each layout, the logo's hit test and the composition
// of one paint. The frame's thin toolkit side (build_background, repaint_handler, mouse_handler) is in
// background.cpp too, below its section marker.
//
// The patterns come from a generator of the painters' own, rewound to its built-in seed and mixed with
// one number before every row or band, so the same style, shades and coordinates always give the same
// pixels, whatever the bitmap's size and however often it is rebuilt.
#pragma once

#include <cstdint>

#include "pixel_view.h"

// Values of the theme_bg_setting setting.
#define XIRR_BG_STYLE_NONE 0     // black
#define XIRR_BG_STYLE_SOLID 1    // the dark shade
#define XIRR_BG_STYLE_MAZE1 2    // maze walk in the middle shade
#define XIRR_BG_STYLE_MAZE2 3    // maze walk in the light and middle shades (also any unknown value)
#define XIRR_BG_STYLE_BUBBLES 4  // four layers of rings
#define XIRR_BG_STYLE_MAZE3 5    // diagonal maze

// The built-in logo's size.
#define XIRR_LOGO_WIDTH 192
#define XIRR_LOGO_HEIGHT 43

// A rectangle in frame client coordinates.
struct xirr_rect32 {
    int32_t x, y, width, height;
};

// Paints style over the whole view from the three shades of a background theme (0 light, 1 middle,
// 2 dark). Takes the view's pixels directly: no allocation, one pass per layer. NULL or empty view or
// NULL shades: nothing.
void xirr_paint_background_style(const xirr_pixel_view *view, int32_t style, const xirr_rgb shades[3]);

// One side of a new background bitmap for a client side n: the next multiple of 256 above n (a multiple
// of 256 itself gains 256), and never smaller than the side the bitmap had (old; -1 before the first).
int32_t xirr_background_side(int32_t n, int32_t old);

// Where one paint puts the logo and its caption.
struct xirr_logo_placement {
    int32_t logo_x, logo_y;        // top-left corner of the logo image
    int32_t caption_x, caption_y;  // top-left corner of the caption text
    xirr_rect32 rect;              // logo and caption together (what a click hits)
};

// The placement for a layout (2 Left Bottom: top left; 1 Left Top: bottom left; 0 Embedded and any
// other: bottom right) in a w x h client area, with a caption tw x th and a logo lw x lh. Cannot fail.
xirr_logo_placement xirr_place_logo(int32_t layout, int32_t w, int32_t h, int32_t tw, int32_t th, int32_t lw,
                                    int32_t lh);

// 1 when (x, y) lies strictly inside r (a point on its border is outside), else 0.
int xirr_point_in_rect(const xirr_rect32 *r, int32_t x, int32_t y);

// Copies src over dst with src's top-left corner at (x, y), blending by src's alpha over what dst holds
// (dst's alpha untouched). Clipped to both views.
void xirr_pv_blend_over(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y);

// What one paint of the frame shows, composed into out (the client area, w x h = out's size):
// the background (clipped; black where it does not reach), the logo blended over it, the caption in
// white on black, and the edge along the left, right and bottom sides (inner line edge_inner, outer
// line edge_outer). logo and glyphs may be NULL (then that part is left out). Returns the placement.
struct xirr_background_paint {
    const xirr_pixel_view *background;            // the painted pattern (may be NULL)
    const xirr_pixel_view *logo;                  // the logo image with alpha (may be NULL)
    const xirr_glyph_coverage *const *glyphs;     // the caption font's glyph table (may be NULL)
    const char *caption;                          // the web host's name
    int32_t layout;                               // current_layout
    xirr_rgb edge_inner, edge_outer;              // button-theme colours 3 and 0
};
xirr_logo_placement xirr_compose_background(const xirr_pixel_view *out, const xirr_background_paint *paint);
// The same for one part of a client area of client_w x client_h: out holds the part whose top-left corner
// is (left, top), and gets exactly the pixels the whole composition has there. The frame composes only
// the parts its panels leave free, so a paint costs what shows, not the client area.
xirr_logo_placement xirr_compose_background_part(const xirr_pixel_view *out, const xirr_background_paint *paint,
                                                 int32_t client_w, int32_t client_h, int32_t left, int32_t top);

// The style (theme_bg_setting) and background theme (current_background_theme) the frame's bitmap was
// last painted with; -1 before the first build.
extern int32_t last_background_style;
extern int32_t last_background_theme;
