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
// pixels, whatever the bitmap's size and however often it is rebuilt. That lets the frame keep its
// pattern in tiles (xirr_background_tiles), each painted alone when a paint first shows part of it:
// what the frame holds and paints follows what it shows, never the screen's size.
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

// Paints into view the part of the pattern's plane (from (0, 0), unbounded to the right and below) whose
// top-left pixel is (left, top): exactly what xirr_paint_background_style gives there on a view large
// enough to reach a few pixels past the part (cells right of and below the part that reach into it are
// drawn too). The same for every size and place of the part, so parts painted alone make one picture.
// NULL or empty view, NULL shades, or a negative left or top: nothing.
void xirr_paint_background_part(const xirr_pixel_view *view, int32_t style, const xirr_rgb shades[3], int32_t left,
                                int32_t top);

// The side of a background tile, and the most tiles on a side (a 32,768-pixel square: the largest
// window the X server makes). Small tiles: the background shows in strips between the panels, and a
// strip four pixels wide costs the tiles it crosses (16 KB each here), not a band of 256-pixel ones.
#define XIRR_BG_TILE 64
#define XIRR_BG_TILES_SIDE_MAX 512

// The frame's pattern, kept in tiles of XIRR_BG_TILE x XIRR_BG_TILE pixels over the area it covers
// (a grid that grows, and shrinks only when asked: keep_only). A tile takes its pixels (16 KB) and is painted only when
// paint_area asks for part of it, so a frame holds pattern only where its paints showed background, and
// a growth paints only the tiles newly shown. A painted tile keeps its pixels through every growth;
// a new style or shades makes every tile due again (painted anew, into its buffer, when next shown).
// Plain memory and pixel views, main thread only.
class xirr_background_tiles {
public:
    // Tiles in this channel order (the byte offsets of the views that will be composed from them).
    xirr_background_tiles(int red_offset, int green_offset, int blue_offset, int alpha_offset);
    ~xirr_background_tiles();
    xirr_background_tiles(const xirr_background_tiles &) = delete;
    xirr_background_tiles &operator=(const xirr_background_tiles &) = delete;

    // The grid covers at least width x height pixels from now on (never less than before, at most
    // XIRR_BG_TILES_SIDE_MAX tiles a side); painted tiles are kept, none is painted. 1, or 0 when memory
    // for the grid was refused (logged at level 2; the old grid stays).
    int cover(int32_t width, int32_t height);
    // The style and shades (0 light, 1 middle, 2 dark) of the tiles from now on. A change, or force,
    // makes every tile due again; otherwise nothing happens.
    void set_pattern(int32_t style, const xirr_rgb shades[3], int force);
    // Gives back every tile that lies wholly outside [0, width) x [0, height), and the grid beyond it
    // (the grid then covers just that much). For a frame that was larger than it is now. The bytes given
    // back; 0 when nothing lay outside; -1 when memory for the smaller grid was refused (logged at level
    // 2; nothing changes).
    int64_t keep_only(int32_t width, int32_t height);
    // Paints every tile of the grid that the rectangle reaches and that is not painted yet; the number
    // painted. Nothing before set_pattern. A tile whose memory is refused stays unpainted (logged).
    int32_t paint_area(int32_t x, int32_t y, int32_t w, int32_t h);
    // Copies the painted tiles into out, whose top-left pixel is (left, top) of the plane; what no
    // painted tile covers is black. Opaque whatever the tiles' alpha.
    void blit_to(const xirr_pixel_view *out, int32_t left, int32_t top) const;
    // 1 when tile (column, row) is painted with the current pattern.
    int painted(int32_t column, int32_t row) const;
    int32_t columns() const { return grid_columns; }
    int32_t rows() const { return grid_rows; }
    // Bytes held: the tiles' pixels and the grid.
    int64_t bytes() const;

private:
    struct tile {
        uint8_t *pixels;  // XIRR_BG_TILE rows of XIRR_BG_TILE pixels (malloc'd, owned), NULL until first painted
        int32_t painted;  // 1: holds the current pattern
    };
    xirr_pixel_view tile_view(const tile &t) const;
    // The grid's columns [c0, c1) and rows [r0, r1) the rectangle reaches; 0 when none.
    int tiles_in(int32_t x, int32_t y, int32_t w, int32_t h, int32_t *c0, int32_t *c1, int32_t *r0, int32_t *r1) const;

    tile *tiles = nullptr;  // grid_rows rows of grid_columns (calloc'd, owned)
    int32_t grid_columns = 0, grid_rows = 0;
    int32_t style = -1;     // -1 before set_pattern
    xirr_rgb shades[3] = {};
    uint8_t offsets[4];     // red, green, blue, alpha
};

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
// the background (clipped; black where it, or a painted tile of it, does not reach), the logo blended
// over it, the caption in white on black, and the edge along the left, right and bottom sides (inner
// line edge_inner, outer line edge_outer). logo and glyphs may be NULL (then that part is left out).
// Returns the placement.
struct xirr_background_paint {
    const xirr_pixel_view *background;            // the painted pattern (may be NULL)
    const xirr_background_tiles *tiles;           // or the pattern in tiles: used in its place when not NULL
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
