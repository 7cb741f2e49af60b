// background.cpp - the frame background: the painters and the composition of a paint (plain pixel code),
// then the frame's side: building the bitmap, the paint handler and the logo click.
//
// Index:
//   [painters]   the six styles over a pixel view, whole or a part of the pattern's plane
//   [tiles]      the pattern kept in tiles, each painted when first shown
//   [placement]  bitmap size, logo placement, hit test
//   [compose]    one paint: background, logo, caption, edge
//   [frame]      xirr_mw::build_background, compose_background, repaint_handler, mouse_handler
#include "background.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/region.h>

#include "bitmap.h"
#include "builtin_images.h"
#include "debug_log.h"
#include "embedded_window.h"
#include "font.h"
#include "http_web_host.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "random.h"
#include "themes.h"
#include "web_links.h"

// ---- [painters] ---------------------------------------------------------------------------------

// The painters' own generator: built-in seed, never seeded otherwise, main thread only.
static xirr_random background_random;

static const xirr_rgb black = {0, 0, 0};

// Rewinds the generator to its seed and mixes in the row's number: the draws that follow depend only on it.
static void reset_for_row(uint32_t value)
{
    background_random.restore_seed();
    background_random.mix_seed(value);
}

// The first of origin, origin + step, origin + 2 step, ... at or above n (origin itself when n is below it).
static int64_t first_step_from(int64_t n, int64_t origin, int64_t step)
{
    if (n <= origin) return origin;
    return origin + (n - origin + step - 1) / step * step;
}

// Where a painter draws: the pixel (left, top) of the pattern is the view's top-left pixel, and the
// cells drawn are those from the first one that reaches the view to the last before (x_end, y_end).
// A whole paint is (0, 0) with the view's own size as the end, so cells beyond the view draw nothing
// into it; a part of the pattern's plane ends a cell's reach beyond the view, so the part holds what
// the pattern has there whatever lies around it.
struct paint_window {
    int64_t left, top, x_end, y_end;
};

// Maze1, Maze2: a step of 5 pixels in one of four directions from each cell corner (a cell reaches 5
// pixels each way). A part skips the draws of the cells left of it, so each cell keeps its number.
static void paint_maze_walk(const xirr_pixel_view *v, const xirr_rgb shades[3], int two_colours, const paint_window &at)
{
    const int64_t x_first = first_step_from(at.left - 5, 0, 5);
    for (int64_t y = first_step_from(at.top - 5, 0, 5); y < at.y_end; y += 5) {
        reset_for_row((uint32_t)y);
        for (int64_t skip = 0; skip < x_first; skip += 5) background_random.next_u32();
        const int64_t py = y - at.top;
        for (int64_t x = x_first; x < at.x_end; x += 5) {
            uint32_t r = background_random.next_u32();
            const xirr_rgb *c = (two_colours && (r & 0x1C) == 0) ? &shades[0] : &shades[1];
            const int64_t px = x - at.left;
            switch (r & 3) {
            case 0: xirr_pv_draw_line(v, px, py, px + 5, py, c); break;
            case 1: xirr_pv_draw_line(v, px, py, px, py + 5, c); break;
            case 2: xirr_pv_draw_line(v, px, py, px - 5, py, c); break;
            default: xirr_pv_draw_line(v, px, py, px, py - 5, c); break;
            }
        }
    }
}

// Maze3: one diagonal per cell (within 5 pixels right of and below its corner).
static void paint_diagonal_maze(const xirr_pixel_view *v, const xirr_rgb shades[3], const paint_window &at)
{
    const int64_t x_first = first_step_from(at.left - 5, 0, 5);
    for (int64_t y = first_step_from(at.top - 5, 0, 5); y < at.y_end; y += 5) {
        reset_for_row((uint32_t)y);
        for (int64_t skip = 0; skip < x_first; skip += 5) background_random.next_u32();
        const int64_t py = y - at.top;
        for (int64_t x = x_first; x < at.x_end; x += 5) {
            uint32_t r = background_random.next_u32();
            const xirr_rgb *c = (r & 2) ? &shades[1] : &shades[0];
            const int64_t px = x - at.left;
            if (r & 1)
                xirr_pv_draw_line(v, px, py, px + 5, py + 5, c);
            else
                xirr_pv_draw_line(v, px + 5, py, px, py + 5, c);
        }
    }
}

// Bubbles: four layers of one-pixel rings, dark, dark, middle, light. A ring's centre lies up to 15
// pixels right of and below its cell's corner and its radius is at most 5: a cell reaches from 5 pixels
// before its corner to 20 after it. Three draws a cell.
static void paint_bubbles(const xirr_pixel_view *v, const xirr_rgb shades[3], const paint_window &at)
{
    const xirr_rgb *layer_colour[4] = {&shades[2], &shades[2], &shades[1], &shades[0]};
    const int64_t x_first = first_step_from(at.left - 20, -16, 16);
    for (uint32_t layer = 0; layer < 4; layer++) {
        for (int64_t y0 = first_step_from(at.top - 20, 0, 16); y0 < at.y_end; y0 += 16) {
            reset_for_row(((uint32_t)y0 + 137u) * (layer + 1234567u));
            for (int64_t skip = -16; skip < x_first; skip += 16)
                for (int k = 0; k < 3; k++) background_random.next_u32();
            for (int64_t x0 = x_first; x0 < at.x_end; x0 += 16) {
                int32_t a = (int32_t)(background_random.next_u32() & 15);
                int32_t b = (int32_t)(background_random.next_u32() & 15);
                int32_t c = (int32_t)((background_random.next_u32() >> 2) & 3);
                const int32_t cx = (int32_t)(x0 - at.left) + a, cy = (int32_t)(y0 - at.top) + b;
                xirr_pv_fill_circle(v, cx, cy, c + 2, layer_colour[layer]);
                xirr_pv_fill_circle(v, cx, cy, c + 1, &black);
            }
        }
    }
}

static void paint_style(const xirr_pixel_view *view, int32_t style, const xirr_rgb shades[3], const paint_window &at)
{
    switch (style) {
    case XIRR_BG_STYLE_NONE:
        xirr_pv_clear(view, &black);
        break;
    case XIRR_BG_STYLE_SOLID:
        xirr_pv_clear(view, &shades[2]);
        break;
    case XIRR_BG_STYLE_MAZE1:
        xirr_pv_clear(view, &black);
        paint_maze_walk(view, shades, 0, at);
        break;
    case XIRR_BG_STYLE_BUBBLES:
        xirr_pv_clear(view, &black);
        paint_bubbles(view, shades, at);
        break;
    case XIRR_BG_STYLE_MAZE3:
        xirr_pv_clear(view, &black);
        paint_diagonal_maze(view, shades, at);
        break;
    case XIRR_BG_STYLE_MAZE2:
    default:
        xirr_pv_clear(view, &black);
        paint_maze_walk(view, shades, 1, at);
        break;
    }
}

void xirr_paint_background_style(const xirr_pixel_view *view, int32_t style, const xirr_rgb shades[3])
{
    if (!view || !view->data || !shades) return;
    paint_style(view, style, shades, paint_window{0, 0, view->width, view->height});
}

void xirr_paint_background_part(const xirr_pixel_view *view, int32_t style, const xirr_rgb shades[3], int32_t left,
                                int32_t top)
{
    if (!view || !view->data || !shades || left < 0 || top < 0) return;
    // The farthest any cell reaches before its corner is 5 pixels (a maze step, a ring's edge).
    paint_style(view, style, shades,
                paint_window{left, top, (int64_t)left + view->width + 5, (int64_t)top + view->height + 5});
}

// ---- [tiles] ------------------------------------------------------------------------------------

xirr_background_tiles::xirr_background_tiles(int red, int green, int blue, int alpha)
{
    offsets[0] = (uint8_t)red;
    offsets[1] = (uint8_t)green;
    offsets[2] = (uint8_t)blue;
    offsets[3] = (uint8_t)alpha;
}

xirr_background_tiles::~xirr_background_tiles()
{
    for (int64_t i = 0; i < (int64_t)grid_columns * grid_rows; i++) free(tiles[i].pixels);
    free(tiles);
}

int xirr_background_tiles::cover(int32_t width, int32_t height)
{
    int64_t columns = ((int64_t)(width > 0 ? width : 0) + XIRR_BG_TILE - 1) / XIRR_BG_TILE;
    int64_t rows = ((int64_t)(height > 0 ? height : 0) + XIRR_BG_TILE - 1) / XIRR_BG_TILE;
    if (columns > XIRR_BG_TILES_SIDE_MAX) columns = XIRR_BG_TILES_SIDE_MAX;
    if (rows > XIRR_BG_TILES_SIDE_MAX) rows = XIRR_BG_TILES_SIDE_MAX;
    if (columns < grid_columns) columns = grid_columns;
    if (rows < grid_rows) rows = grid_rows;
    if (columns == grid_columns && rows == grid_rows) return 1;
    tile *grown = (tile *)calloc((size_t)(columns * rows), sizeof(tile));
    if (!grown) {
        XIRR_LOG(2, "xirr_background_tiles::cover() - no memory for %d x %d tiles.\n", (int)columns, (int)rows);
        return 0;
    }
    // The painted tiles keep their place on the plane, so nothing is painted again.
    for (int32_t r = 0; r < grid_rows; r++)
        for (int32_t c = 0; c < grid_columns; c++)
            grown[(int64_t)r * columns + c] = tiles[(int64_t)r * grid_columns + c];
    free(tiles);
    tiles = grown;
    grid_columns = (int32_t)columns;
    grid_rows = (int32_t)rows;
    return 1;
}

int64_t xirr_background_tiles::keep_only(int32_t width, int32_t height)
{
    int64_t columns = ((int64_t)(width > 0 ? width : 0) + XIRR_BG_TILE - 1) / XIRR_BG_TILE;
    int64_t rows = ((int64_t)(height > 0 ? height : 0) + XIRR_BG_TILE - 1) / XIRR_BG_TILE;
    if (columns > grid_columns) columns = grid_columns;
    if (rows > grid_rows) rows = grid_rows;
    if (columns == grid_columns && rows == grid_rows) return 0;
    tile *kept = columns * rows > 0 ? (tile *)calloc((size_t)(columns * rows), sizeof(tile)) : nullptr;
    if (columns * rows > 0 && !kept) {
        XIRR_LOG(2, "xirr_background_tiles::keep_only() - no memory for %d x %d tiles.\n", (int)columns, (int)rows);
        return -1;
    }
    int64_t freed = ((int64_t)grid_columns * grid_rows - columns * rows) * (int64_t)sizeof(tile);
    for (int32_t r = 0; r < grid_rows; r++)
        for (int32_t c = 0; c < grid_columns; c++) {
            tile &t = tiles[(int64_t)r * grid_columns + c];
            if (r < rows && c < columns) {
                kept[r * columns + c] = t;
            } else if (t.pixels) {
                free(t.pixels);
                freed += (int64_t)XIRR_BG_TILE * XIRR_BG_TILE * 4;
            }
        }
    free(tiles);
    tiles = kept;
    grid_columns = (int32_t)columns;
    grid_rows = (int32_t)rows;
    return freed;
}

void xirr_background_tiles::set_pattern(int32_t new_style, const xirr_rgb new_shades[3], int force)
{
    int same = new_style == style;
    for (int i = 0; i < 3 && same; i++)
        same = new_shades[i].red == shades[i].red && new_shades[i].green == shades[i].green &&
               new_shades[i].blue == shades[i].blue;
    if (same && !force) return;
    style = new_style;
    for (int i = 0; i < 3; i++) shades[i] = new_shades[i];
    // Painted again when next shown, into the buffers they have.
    for (int64_t i = 0; i < (int64_t)grid_columns * grid_rows; i++) tiles[i].painted = 0;
}

xirr_pixel_view xirr_background_tiles::tile_view(const tile &t) const
{
    return xirr_make_pixel_view(t.pixels, XIRR_BG_TILE, XIRR_BG_TILE, (int64_t)XIRR_BG_TILE * 4, offsets[0],
                                offsets[1], offsets[2], offsets[3]);
}

int32_t xirr_background_tiles::paint_area(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0 || style < 0) return 0;
    int32_t c0, c1, r0, r1;
    if (!tiles_in(x, y, w, h, &c0, &c1, &r0, &r1)) return 0;
    int32_t painted = 0;
    for (int32_t r = r0; r < r1; r++)
        for (int32_t c = c0; c < c1; c++) {
            tile &t = tiles[(int64_t)r * grid_columns + c];
            if (t.painted) continue;
            if (!t.pixels) t.pixels = (uint8_t *)malloc((size_t)XIRR_BG_TILE * XIRR_BG_TILE * 4);
            if (!t.pixels) {
                XIRR_LOG(2, "xirr_background_tiles::paint_area() - no memory for a tile.\n");
                continue;
            }
            const xirr_pixel_view v = tile_view(t);
            xirr_paint_background_part(&v, style, shades, c * XIRR_BG_TILE, r * XIRR_BG_TILE);
            t.painted = 1;
            painted++;
        }
    return painted;
}

int xirr_background_tiles::tiles_in(int32_t x, int32_t y, int32_t w, int32_t h, int32_t *c0, int32_t *c1, int32_t *r0,
                                    int32_t *r1) const
{
    const int64_t right = (int64_t)x + w, bottom = (int64_t)y + h;
    const int64_t first_c = x > 0 ? x / XIRR_BG_TILE : 0, first_r = y > 0 ? y / XIRR_BG_TILE : 0;
    int64_t end_c = (right + XIRR_BG_TILE - 1) / XIRR_BG_TILE, end_r = (bottom + XIRR_BG_TILE - 1) / XIRR_BG_TILE;
    if (end_c > grid_columns) end_c = grid_columns;
    if (end_r > grid_rows) end_r = grid_rows;
    if (right <= 0 || bottom <= 0 || first_c >= end_c || first_r >= end_r) return 0;
    *c0 = (int32_t)first_c;
    *c1 = (int32_t)end_c;
    *r0 = (int32_t)first_r;
    *r1 = (int32_t)end_r;
    return 1;
}

void xirr_background_tiles::blit_to(const xirr_pixel_view *out, int32_t left, int32_t top) const
{
    if (!out || !out->data) return;
    int32_t c0, c1, r0, r1;
    // What no painted tile covers is black.
    const int64_t covered_w = (int64_t)grid_columns * XIRR_BG_TILE, covered_h = (int64_t)grid_rows * XIRR_BG_TILE;
    int whole = left >= 0 && top >= 0 && (int64_t)left + out->width <= covered_w &&
                (int64_t)top + out->height <= covered_h;
    const int any = tiles_in(left, top, out->width, out->height, &c0, &c1, &r0, &r1);
    for (int32_t r = r0; any && whole && r < r1; r++)
        for (int32_t c = c0; c < c1; c++)
            if (!tiles[(int64_t)r * grid_columns + c].painted) whole = 0;
    if (!whole) xirr_pv_clear(out, &black);
    if (!any) return;
    for (int32_t r = r0; r < r1; r++)
        for (int32_t c = c0; c < c1; c++) {
            const tile &t = tiles[(int64_t)r * grid_columns + c];
            if (!t.painted) continue;
            const xirr_pixel_view v = tile_view(t);
            xirr_pv_blit_opaque(out, &v, (int32_t)((int64_t)c * XIRR_BG_TILE - left),
                                (int32_t)((int64_t)r * XIRR_BG_TILE - top));
        }
}

int64_t xirr_background_tiles::bytes() const
{
    int64_t n = (int64_t)grid_columns * grid_rows * (int64_t)sizeof(tile);
    for (int64_t i = 0; i < (int64_t)grid_columns * grid_rows; i++)
        if (tiles[i].pixels) n += (int64_t)XIRR_BG_TILE * XIRR_BG_TILE * 4;
    return n;
}

int xirr_background_tiles::painted(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= grid_columns || row >= grid_rows) return 0;
    return tiles[(int64_t)row * grid_columns + column].painted;
}

// ---- [placement] --------------------------------------------------------------------------------

int32_t xirr_background_side(int32_t n, int32_t old)
{
    if (n < 0) n = 0;
    int64_t side = ((int64_t)n + 256) & ~(int64_t)255;
    if (side > INT32_MAX) side = (int64_t)INT32_MAX & ~(int64_t)255;
    return (int32_t)(side > old ? side : old);
}

xirr_logo_placement xirr_place_logo(int32_t layout, int32_t w, int32_t h, int32_t tw, int32_t th, int32_t lw,
                                    int32_t lh)
{
    xirr_logo_placement p;
    int32_t rw = tw > lw ? tw : lw;
    int32_t rh = th + lh - 5;
    int32_t half = rw / 2;
    p.rect.width = rw;
    p.rect.height = rh;
    switch (layout) {
    case 2:  // Left Bottom: the panels are below, the logo goes top left
        p.logo_x = half - lw / 2;
        p.logo_y = 0;
        p.caption_x = half - tw / 2;
        p.caption_y = lh - 5;
        p.rect.x = 0;
        p.rect.y = 0;
        break;
    case 1:  // Left Top: bottom left
        p.logo_x = half - lw / 2;
        p.logo_y = h - th - lh + 10;
        p.caption_x = half - tw / 2;
        p.caption_y = h - th;
        p.rect.x = 0;
        p.rect.y = h - rh;
        break;
    default:  // Embedded: bottom right
        p.logo_x = w - half - lw / 2;
        p.logo_y = h - th - lh + 10;
        p.caption_x = w - half - tw / 2;
        p.caption_y = h - th;
        p.rect.x = w - rw;
        p.rect.y = h - rh;
        break;
    }
    return p;
}

int xirr_point_in_rect(const xirr_rect32 *r, int32_t x, int32_t y)
{
    if (!r) return 0;
    return x > r->x && (int64_t)x < (int64_t)r->x + r->width && y > r->y && (int64_t)y < (int64_t)r->y + r->height;
}

void xirr_pv_blend_over(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y)
{
    if (!dst || !src || !dst->data || !src->data) return;
    int32_t sx0 = x < 0 ? -x : 0, sy0 = y < 0 ? -y : 0;
    int64_t sx1 = src->width, sy1 = src->height;
    if ((int64_t)x + sx1 > dst->width) sx1 = (int64_t)dst->width - x;
    if ((int64_t)y + sy1 > dst->height) sy1 = (int64_t)dst->height - y;
    for (int64_t sy = sy0; sy < sy1; sy++) {
        const uint8_t *s = src->data + sy * src->stride + (int64_t)sx0 * 4;
        uint8_t *d = dst->data + (sy + y) * dst->stride + ((int64_t)sx0 + x) * 4;
        for (int64_t sx = sx0; sx < sx1; sx++, s += 4, d += 4) {
            uint32_t a = s[src->alpha_offset];
            if (a == 0) continue;
            uint32_t na = 255 - a;
            d[dst->red_offset] = (uint8_t)((s[src->red_offset] * a + d[dst->red_offset] * na) / 255);
            d[dst->green_offset] = (uint8_t)((s[src->green_offset] * a + d[dst->green_offset] * na) / 255);
            d[dst->blue_offset] = (uint8_t)((s[src->blue_offset] * a + d[dst->blue_offset] * na) / 255);
        }
    }
}

// ---- [compose] ----------------------------------------------------------------------------------

xirr_logo_placement xirr_compose_background(const xirr_pixel_view *out, const xirr_background_paint *paint)
{
    if (!out) return xirr_logo_placement{};
    return xirr_compose_background_part(out, paint, out->width, out->height, 0, 0);
}

xirr_logo_placement xirr_compose_background_part(const xirr_pixel_view *out, const xirr_background_paint *paint,
                                                 int32_t client_w, int32_t client_h, int32_t left, int32_t top)
{
    xirr_logo_placement none = {};
    if (!out || !out->data || !paint) return none;
    const int32_t w = client_w, h = client_h;
    const int64_t l = left, t = top;

    // The pattern is built at least as large as the client area (xirr_background_side), so it usually
    // covers every pixel: the black clear is only for what it leaves. The screen copy is opaque whatever
    // alpha the pattern carries, set in the copy's own pass.
    if (paint->tiles) {
        paint->tiles->blit_to(out, left, top);
    } else {
        const xirr_pixel_view *bg = paint->background && paint->background->data ? paint->background : nullptr;
        if (!bg || bg->width < l + out->width || bg->height < t + out->height) xirr_pv_clear(out, &black);
        if (bg) xirr_pv_blit_opaque(out, bg, (int32_t)-l, (int32_t)-t);
    }

    int32_t tw = 0, th = 0;
    if (paint->glyphs && paint->caption) xirr_glyph_text_extent(paint->glyphs, paint->caption, &tw, &th);
    int32_t lw = XIRR_LOGO_WIDTH, lh = XIRR_LOGO_HEIGHT;
    if (paint->logo && paint->logo->data) {
        lw = paint->logo->width;
        lh = paint->logo->height;
    }
    xirr_logo_placement p = xirr_place_logo(paint->layout, w, h, tw, th, lw, lh);

    if (paint->logo && paint->logo->data)
        xirr_pv_blend_over(out, paint->logo, (int32_t)(p.logo_x - l), (int32_t)(p.logo_y - t));
    if (paint->glyphs && paint->caption) {
        static const xirr_rgb white = {255, 255, 255};
        xirr_pv_draw_text(out, paint->glyphs, paint->caption, (int32_t)(p.caption_x - l), (int32_t)(p.caption_y - t),
                          &white, &black);
    }

    // No line along the top: the menu bar is there.
    xirr_pv_draw_two_line_edge(out, w, h, l, t, &paint->edge_inner, &paint->edge_outer);
    return p;
}

// ---- [frame] ------------------------------------------------------------------------------------

int32_t last_background_style = -1;
int32_t last_background_theme = -1;

// Made on the first paint, kept for the run.
static xirr_font *logo_font;

static void background_shades(xirr_rgb shades[3])
{
    static const xirr_rgb fallback[3] = {{160, 160, 160}, {96, 96, 96}, {32, 32, 32}};
    for (int i = 0; i < 3; i++)
        shades[i] = active_background_theme ? active_background_theme->colours[i] : fallback[i];
}

// The byte offsets of a screen bitmap's channels, which the tiles are painted in and composed into.
static xirr_background_tiles *new_background_tiles()
{
    xirr_bitmap probe(1, 1, XIRR_BITMAP_SCREEN);
    xirr_bitmap_pixels px(probe);
    const xirr_pixel_view &v = px.view;
    return new xirr_background_tiles(v.red_offset, v.green_offset, v.blue_offset, v.alpha_offset);
}

void xirr_mw::build_background(int force)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    QConfig *c = QConfig::get();
    int32_t style = c->get_theme_bg_setting();
    int32_t theme = c->get_current_background_theme();
    if (!force && background_tiles && w <= background_width && h <= background_height &&
        style == last_background_style && theme == last_background_theme)
        return;

    // Nothing is painted here: the tiles a paint shows are painted then (compose_background), so the
    // frame's first layout paints no pattern before the window shows, and a growth paints only the
    // tiles of the background it newly shows (a few, 0.1-0.3 ms each), never the whole pattern again.
    // The grid follows the client area by the bitmap's rule (xirr_background_side), not the screen's.
    int32_t new_w = xirr_background_side(w, background_width);
    int32_t new_h = xirr_background_side(h, background_height);
    if (!background_tiles) background_tiles = new_background_tiles();
    if (!background_tiles->cover(new_w, new_h)) return;  // logged; the old grid stays
    background_width = new_w;
    background_height = new_h;

    xirr_rgb shades[3];
    background_shades(shades);
    background_tiles->set_pattern(style, shades, force);
    last_background_style = style;
    last_background_theme = theme;
}

// What the frame held for a larger client area goes back: the tiles beyond the present one and the part
// bitmap's buffer (made again at the next paint's size), then the allocator's free pages. Run from the
// tick a while after the frame last got smaller (MW_GIVE_BACK_US), so a frame dragged back and forth
// keeps its tiles while it moves. The trim walks the allocator's free lists once: some milliseconds.
void xirr_mw::give_back_memory()
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (background_tiles && w > 0 && h > 0) {
        const int32_t bw = xirr_background_side(w, -1), bh = xirr_background_side(h, -1);
        if ((bw < background_width || bh < background_height) &&
            background_tiles->keep_only(bw < background_width ? bw : background_width,
                                        bh < background_height ? bh : background_height) >= 0) {
            if (bw < background_width) background_width = bw;
            if (bh < background_height) background_height = bh;
        }
    }
    if (background_paint_bitmap) background_paint_bitmap->release_pixels();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void xirr_mw::compose_background(xirr_bitmap *out, int32_t left, int32_t top)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (!out || !background_tiles || w <= 0 || h <= 0) return;
    if (!logo_font)
        logo_font = new xirr_font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true, wxEmptyString,
                                  wxFONTENCODING_DEFAULT);
    background_tiles->paint_area(left, top, out->GetWidth(), out->GetHeight());
    xirr_web_host host;
    xirr_get_web_host(&host);
    xirr_background_paint paint = {};
    paint.tiles = background_tiles;
    paint.glyphs = logo_font->coverage_table();
    paint.caption = host.name;
    paint.layout = QConfig::get()->get_current_layout();
    if (active_button_theme) {
        paint.edge_inner = active_button_theme->colours[XIRR_BTN_LIT_FACE];
        paint.edge_outer = active_button_theme->colours[XIRR_BTN_FRAME_EDGE];
    }
    std::optional<xirr_bitmap_pixels> logo;
    if (logo_image) logo.emplace(*logo_image);
    paint.logo = (logo && logo->ok()) ? &logo->view : nullptr;
    xirr_bitmap_pixels px(*out);
    if (!px.ok()) return;  // logged by the bitmap
    // Where the logo is does not depend on the part: a click finds it after any paint.
    logo_rect = xirr_compose_background_part(&px.view, &paint, w, h, left, top).rect;
}

void xirr_mw::repaint_handler(wxPaintEvent &)
{
    if (!background_tiles) {
        XIRR_LOG(2, "Error in xirr_mw::repaint_handler() - no background image?\n");
        return;
    }
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (w <= 0 || h <= 0) return;
    // The toolkit sends the frame a paint whenever it repaints a panel on it (the text view on every tick
    // with text): only damage that reaches the background between the panels is composed and shown, one
    // rectangle at a time into one small bitmap (resized within its buffer): the strips between panels
    // and the logo cost what they show, and no bitmap of the whole client area is ever made.
    wxRegion area;
    const int covered = xirr_window_own_area(this, &area);
    if (covered) {
        area.Intersect(GetUpdateRegion());
        if (area.IsEmpty()) return;
    } else {
        area = wxRegion(0, 0, w, h);
    }
    // Made only when there is something to show (GTK validated the damage before the paint).
    wxPaintDC dc(this);
    if (!background_paint_bitmap) background_paint_bitmap = new xirr_bitmap(1, 1, XIRR_BITMAP_SCREEN);
    for (wxRegionIterator r(area); r; ++r) {
        const wxRect rect = r.GetRect();
        background_paint_bitmap->resize(rect.width, rect.height);
        compose_background(background_paint_bitmap, rect.x, rect.y);
        const wxRegion only(rect);
        background_paint_bitmap->blit_to_paint_dc(dc, &only, rect.x, rect.y);
    }
}

void xirr_mw::mouse_handler(wxMouseEvent &event)
{
    if (!event.ButtonDown() && !event.ButtonDClick()) {
        event.Skip();
        return;
    }
    // A press on the frame's own area (the background, the logo, the empty parts of the panels and button
    // rows) leaves the keyboard in the input line, and is not passed on: the toolkit would focus the frame
    // for it, and the frame hands the focus on to the next window in tab order (the input window's border,
    // or the main text), where the lines typed next went nowhere.
    transfer_focus_main(this, this);
    // Once per press: a drag that stays on the logo must not open the page again for every movement.
    if (event.LeftDown() && xirr_point_in_rect(&logo_rect, event.GetX(), event.GetY())) open_web_page();
}
