// pixel_view.cpp - the drawing primitives on a plain 32-bit pixel view (see pixel_view.h).
//
// Index:
//   [views]      view and coverage constructors, pixel helpers
//   [clears]     clears and single pixels
//   [glyphs]     glyph blends, text, text extent
//   [blits]      bitmap copies
//   [shapes]     circles, rectangles, gradient rectangles
//   [lines]      Bresenham lines and gradient lines, clipped to the view
//   [polygon]    scan-line polygon fill
//
// Performance: everything here runs per pixel in the widgets' repaints. Loops work on rows and
// precomputed channel bytes; nothing allocates.
#include "pixel_view.h"

#include <cmath>

#include "debug_log.h"

// ---- [views] ------------------------------------------------------------------------------------

xirr_pixel_view xirr_make_pixel_view(uint8_t *data, int32_t width, int32_t height, int64_t stride,
                                     int red_offset, int green_offset, int blue_offset, int alpha_offset)
{
    xirr_pixel_view v;
    v.data = data;
    v.width = width > 0 ? width : 0;
    v.height = height > 0 ? height : 0;
    v.stride = stride;
    v.red_offset = (uint8_t)(red_offset & 3);
    v.green_offset = (uint8_t)(green_offset & 3);
    v.blue_offset = (uint8_t)(blue_offset & 3);
    v.alpha_offset = (uint8_t)(alpha_offset & 3);
    return v;
}

xirr_coverage_view xirr_coverage_of_glyph(const xirr_glyph_coverage *glyph)
{
    xirr_coverage_view c;
    c.data = glyph ? glyph->coverage : nullptr;
    c.width = (glyph && c.data) ? glyph->width : 0;
    c.height = (glyph && c.data) ? glyph->height : 0;
    c.stride = c.width;
    c.step = 1;
    return c;
}

xirr_coverage_view xirr_coverage_of_view(const xirr_pixel_view *view)
{
    xirr_coverage_view c;
    c.data = (view && view->data) ? view->data + view->green_offset : nullptr;
    c.width = c.data ? view->width : 0;
    c.height = c.data ? view->height : 0;
    c.stride = c.data ? view->stride : 0;
    c.step = 4;
    return c;
}

static inline bool view_empty(const xirr_pixel_view *v)
{
    return !v || !v->data || v->width <= 0 || v->height <= 0;
}

static inline uint8_t *pixel_at(const xirr_pixel_view *v, int64_t x, int64_t y)
{
    return v->data + y * v->stride + x * 4;
}

static inline void put_rgb(const xirr_pixel_view *v, uint8_t *p, uint8_t r, uint8_t g, uint8_t b)
{
    p[v->red_offset] = r;
    p[v->green_offset] = g;
    p[v->blue_offset] = b;
}

static inline int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }
static inline int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }
static inline int64_t abs64(int64_t a) { return a < 0 ? -a : a; }
static inline int64_t sign64(int64_t a) { return (a > 0) - (a < 0); }

// Fills columns x0..x1 (already clipped, x0 <= x1) of row y, keeping alpha: one 32-bit
// read-modify-write per pixel (rectangles, circles, polygons and gradients all end here).
static void fill_span(const xirr_pixel_view *v, int64_t y, int64_t x0, int64_t x1, uint8_t r, uint8_t g, uint8_t b)
{
    uint8_t bytes[4] = {0, 0, 0, 0}, mask[4] = {0, 0, 0, 0};
    bytes[v->red_offset] = r;
    bytes[v->green_offset] = g;
    bytes[v->blue_offset] = b;
    mask[v->alpha_offset] = 255;
    uint32_t colour, keep;
    __builtin_memcpy(&colour, bytes, 4);
    __builtin_memcpy(&keep, mask, 4);
    uint8_t *p = pixel_at(v, x0, y);
    for (int64_t x = x0; x <= x1; x++, p += 4) {
        uint32_t old;
        __builtin_memcpy(&old, p, 4);
        old = (old & keep) | colour;
        __builtin_memcpy(p, &old, 4);
    }
}

// ---- [clears] -----------------------------------------------------------------------------------

void xirr_pv_clear_alpha(const xirr_pixel_view *v)
{
    if (view_empty(v)) return;
    for (int64_t y = 0; y < v->height; y++) {
        uint8_t *p = pixel_at(v, 0, y) + v->alpha_offset;
        for (int32_t x = 0; x < v->width; x++, p += 4) *p = 255;
    }
}

void xirr_pv_clear(const xirr_pixel_view *v, const xirr_rgb *colour)
{
    if (view_empty(v) || !colour) return;
    // Whole pixels at a time: one 32-bit pattern in the view's channel order.
    uint8_t pattern[4];
    pattern[v->red_offset] = (uint8_t)colour->red;
    pattern[v->green_offset] = (uint8_t)colour->green;
    pattern[v->blue_offset] = (uint8_t)colour->blue;
    pattern[v->alpha_offset] = 255;
    uint32_t word;
    __builtin_memcpy(&word, pattern, 4);
    // The first row pixel by pixel, the others copied from it (a wide copy costs a fraction per pixel).
    uint8_t *first = pixel_at(v, 0, 0);
    for (int32_t x = 0; x < v->width; x++) __builtin_memcpy(first + (int64_t)x * 4, &word, 4);
    for (int64_t y = 1; y < v->height; y++) __builtin_memcpy(pixel_at(v, 0, y), first, (size_t)v->width * 4);
}

void xirr_pv_set_pixel(const xirr_pixel_view *v, int64_t x, int64_t y, const xirr_rgb *colour)
{
    if (view_empty(v) || !colour) return;
    if (x < 0 || y < 0 || x >= v->width || y >= v->height) return;
    put_rgb(v, pixel_at(v, x, y), (uint8_t)colour->red, (uint8_t)colour->green, (uint8_t)colour->blue);
}

void xirr_pv_set_pixel_rgb(const xirr_pixel_view *v, int64_t x, int64_t y, int red, int green, int blue)
{
    if (view_empty(v)) return;
    if (x < 0 || y < 0 || x >= v->width || y >= v->height) return;
    put_rgb(v, pixel_at(v, x, y), (uint8_t)red, (uint8_t)green, (uint8_t)blue);
}

// ---- [glyphs] -----------------------------------------------------------------------------------

// The placement rectangle of a w x h source at (x, y) clipped to the view: destination columns
// [c0, c1) and rows [r0, r1). False when nothing is left.
static bool clip_placement(const xirr_pixel_view *v, int64_t x, int64_t y, int64_t w, int64_t h, int64_t *c0,
                           int64_t *c1, int64_t *r0, int64_t *r1)
{
    *c0 = max64(x, 0);
    *c1 = min64(x + w, v->width);
    *r0 = max64(y, 0);
    *r1 = min64(y + h, v->height);
    return *c0 < *c1 && *r0 < *r1;
}

// Opaque glyph pixels depend only on the coverage, so a text call computes the 256 possible results once
// (as whole pixels with the alpha byte zero) and each glyph pixel is one table load and one
// read-modify-write that keeps the alpha. This is the inner loop of every text repaint.
typedef xirr_glyph_blend glyph_lut;

static void build_glyph_lut(const xirr_pixel_view *v, const xirr_rgb *fg, const xirr_rgb *bg, glyph_lut *lut)
{
    const uint32_t fr = fg->red & 255, fgr = fg->green & 255, fb = fg->blue & 255;
    const uint32_t br = bg->red & 255, bgr = bg->green & 255, bb = bg->blue & 255;
    for (uint32_t a = 0; a < 256; a++) {
        uint8_t bytes[4] = {0, 0, 0, 0};
        if (a == 0) {
            bytes[v->red_offset] = (uint8_t)br;
            bytes[v->green_offset] = (uint8_t)bgr;
            bytes[v->blue_offset] = (uint8_t)bb;
        } else {
            const uint32_t na = 255 - a;
            bytes[v->red_offset] = (uint8_t)((fr * a + br * na) >> 8);
            bytes[v->green_offset] = (uint8_t)((fgr * a + bgr * na) >> 8);
            bytes[v->blue_offset] = (uint8_t)((fb * a + bb * na) >> 8);
        }
        bytes[v->alpha_offset] = 0;
        __builtin_memcpy(&lut->pixel[a], bytes, 4);
    }
    uint8_t mask[4] = {0, 0, 0, 0};
    mask[v->alpha_offset] = 255;
    __builtin_memcpy(&lut->alpha_mask, mask, 4);
}

static void draw_glyph_lut(const xirr_pixel_view *v, const xirr_coverage_view *glyph, int64_t x, int64_t y,
                           const glyph_lut *lut)
{
    int64_t c0, c1, r0, r1;
    if (!clip_placement(v, x, y, glyph->width, glyph->height, &c0, &c1, &r0, &r1)) return;
    const uint32_t keep = lut->alpha_mask;
    const int32_t step = glyph->step;
    for (int64_t row = r0; row < r1; row++) {
        const uint8_t *s = glyph->data + (row - y) * glyph->stride + (c0 - x) * step;
        uint8_t *p = pixel_at(v, c0, row);
        for (int64_t col = c0; col < c1; col++, p += 4, s += step) {
            uint32_t old;
            __builtin_memcpy(&old, p, 4);
            const uint32_t out = (old & keep) | lut->pixel[*s];
            __builtin_memcpy(p, &out, 4);
        }
    }
}

void xirr_pv_draw_glyph(const xirr_pixel_view *v, const xirr_coverage_view *glyph, int32_t x, int32_t y,
                        const xirr_rgb *fg, const xirr_rgb *bg)
{
    if (view_empty(v) || !glyph || !glyph->data || !fg || !bg) return;
    glyph_lut lut;
    build_glyph_lut(v, fg, bg, &lut);
    draw_glyph_lut(v, glyph, x, y, &lut);
}

// Transparent glyphs blend with what is there; the channel offsets are held in locals because the
// byte stores could otherwise alias the view and force reloads on every pixel.
static void draw_glyph_transparent_fast(const xirr_pixel_view *v, const xirr_coverage_view *glyph, int64_t x,
                                        int64_t y, uint32_t cr, uint32_t cg, uint32_t cb)
{
    int64_t c0, c1, r0, r1;
    if (!clip_placement(v, x, y, glyph->width, glyph->height, &c0, &c1, &r0, &r1)) return;
    const int ro = v->red_offset, go = v->green_offset, bo = v->blue_offset;
    const int32_t step = glyph->step;
    for (int64_t row = r0; row < r1; row++) {
        const uint8_t *s = glyph->data + (row - y) * glyph->stride + (c0 - x) * step;
        uint8_t *p = pixel_at(v, c0, row);
        for (int64_t col = c0; col < c1; col++, p += 4, s += step) {
            const uint32_t a = *s;
            if (a == 0) continue;
            const uint32_t na = 255 - a;
            const uint8_t r = (uint8_t)((cr * a + p[ro] * na) >> 8);
            const uint8_t g = (uint8_t)((cg * a + p[go] * na) >> 8);
            const uint8_t b = (uint8_t)((cb * a + p[bo] * na) >> 8);
            p[ro] = r;
            p[go] = g;
            p[bo] = b;
        }
    }
}

void xirr_pv_draw_glyph_transparent(const xirr_pixel_view *v, const xirr_coverage_view *glyph, int32_t x,
                                    int32_t y, const xirr_rgb *colour)
{
    if (view_empty(v) || !glyph || !glyph->data || !colour) return;
    draw_glyph_transparent_fast(v, glyph, x, y, colour->red & 255, colour->green & 255, colour->blue & 255);
}

static void draw_text_common(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs, const char *text,
                             int32_t x, int32_t y, const xirr_rgb *fg, const xirr_rgb *bg)
{
    if (!text || !glyphs || view_empty(v)) return;
    if (x > v->width || y > v->height) return;
    glyph_lut lut;
    if (bg) build_glyph_lut(v, fg, bg, &lut);
    int64_t pen = x;
    for (const unsigned char *t = (const unsigned char *)text; *t; t++) {
        const xirr_glyph_coverage *g = glyphs[*t & 127];
        if (!g) continue;
        if (pen >= v->width) break;  // every later glyph lies to the right of the view
        if (pen + g->width > 0 && g->coverage) {
            xirr_coverage_view c = xirr_coverage_of_glyph(g);
            if (bg) draw_glyph_lut(v, &c, pen, y, &lut);
            else draw_glyph_transparent_fast(v, &c, pen, y, fg->red & 255, fg->green & 255, fg->blue & 255);
        }
        pen += g->width;
    }
}

void xirr_pv_draw_text(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs, const char *text,
                       int32_t x, int32_t y, const xirr_rgb *fg, const xirr_rgb *bg)
{
    if (!fg || !bg) return;
    draw_text_common(v, glyphs, text, x, y, fg, bg);
}

void xirr_pv_draw_text_transparent(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                                   const char *text, int32_t x, int32_t y, const xirr_rgb *colour)
{
    if (!colour) return;
    draw_text_common(v, glyphs, text, x, y, colour, nullptr);
}

void xirr_glyph_ink_bounds(const xirr_glyph_coverage *const *glyphs, xirr_glyph_ink *ink)
{
    for (int i = 0; i < XIRR_GLYPH_COUNT; i++) {
        xirr_glyph_ink box = {0, 0, 0, 0};
        const xirr_glyph_coverage *g = glyphs ? glyphs[i] : nullptr;
        if (g && g->coverage && g->width > 0 && g->height > 0) {
            int32_t top = g->height, bottom = 0, left = g->width, right = 0;
            for (int32_t row = 0; row < g->height; row++) {
                const uint8_t *s = g->coverage + (int64_t)row * g->width;
                for (int32_t col = 0; col < g->width; col++) {
                    if (!s[col]) continue;
                    if (row < top) top = row;
                    bottom = row + 1;
                    if (col < left) left = col;
                    if (col + 1 > right) right = col + 1;
                }
            }
            if (bottom > top) box = xirr_glyph_ink{top, bottom, left, right};
        }
        ink[i] = box;
    }
}

// A transparent glyph over a known background: inside its ink box only, and where the pixel is still
// the background, one table look-up (lut holds the blends of the ink over it, alpha bytes zero).
// Elsewhere (ink of a neighbour that reaches over, a selection) the plain blend.
static void draw_glyph_ink_over(const xirr_pixel_view *v, const xirr_glyph_coverage *g, const xirr_glyph_ink *box,
                                int64_t x, int64_t y, const glyph_lut *lut, uint32_t under_word, uint32_t cr,
                                uint32_t cg, uint32_t cb)
{
    int64_t c0, c1, r0, r1;
    if (!clip_placement(v, x + box->left, y + box->top, box->right - box->left, box->bottom - box->top, &c0, &c1,
                        &r0, &r1))
        return;
    const uint32_t keep = lut->alpha_mask;
    const int ro = v->red_offset, go = v->green_offset, bo = v->blue_offset;
    for (int64_t row = r0; row < r1; row++) {
        const uint8_t *s = g->coverage + (row - y) * g->width + (c0 - x);
        uint8_t *p = pixel_at(v, c0, row);
        for (int64_t col = c0; col < c1; col++, p += 4, s++) {
            const uint32_t a = *s;
            if (a == 0) continue;
            uint32_t old;
            __builtin_memcpy(&old, p, 4);
            if ((old & ~keep) == under_word) {
                const uint32_t out = (old & keep) | lut->pixel[a];
                __builtin_memcpy(p, &out, 4);
                continue;
            }
            const uint32_t na = 255 - a;
            const uint8_t r = (uint8_t)((cr * a + p[ro] * na) >> 8);
            const uint8_t gg = (uint8_t)((cg * a + p[go] * na) >> 8);
            const uint8_t b = (uint8_t)((cb * a + p[bo] * na) >> 8);
            p[ro] = r;
            p[go] = gg;
            p[bo] = b;
        }
    }
}

// The blend table of fg over bg in v's channel order, from the cache when it holds it (a text view
// has a handful of colours, and a table costs a thousand instructions to build).
static const glyph_lut *cached_lut(xirr_text_blend_cache *cache, const xirr_pixel_view *v, const xirr_rgb *fg,
                                   const xirr_rgb *bg, glyph_lut *scratch)
{
    if (!cache) {
        build_glyph_lut(v, fg, bg, scratch);
        return scratch;
    }
    const uint32_t key[7] = {fg->red & 255, fg->green & 255, fg->blue & 255, bg->red & 255, bg->green & 255,
                             bg->blue & 255,
                             (uint32_t)v->red_offset | (uint32_t)v->green_offset << 2 | (uint32_t)v->blue_offset << 4 |
                                 (uint32_t)v->alpha_offset << 6};
    for (int i = 0; i < cache->used; i++)
        if (__builtin_memcmp(cache->entry[i].key, key, sizeof(key)) == 0)
            return &cache->entry[i].table;
    int slot = cache->used < XIRR_TEXT_BLEND_CACHE ? cache->used++ : cache->next++ % XIRR_TEXT_BLEND_CACHE;
    __builtin_memcpy(cache->entry[slot].key, key, sizeof(key));
    glyph_lut *lut = &cache->entry[slot].table;
    build_glyph_lut(v, fg, bg, lut);
    return lut;
}

void xirr_pv_draw_text_run(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                           const xirr_glyph_ink *ink, const char *text, int32_t len, int32_t x, int32_t y,
                           const xirr_rgb *fg, const xirr_rgb *bg, const xirr_rgb *under,
                           xirr_text_blend_cache *cache)
{
    if (!text || !glyphs || !ink || !fg || len <= 0 || view_empty(v)) return;
    if (x > v->width || y > v->height) return;
    glyph_lut scratch;
    const glyph_lut *table;
    uint32_t under_word = 0;
    if (bg) {
        table = cached_lut(cache, v, fg, bg, &scratch);
    } else {
        // With no known background the look-up never matches: the key has a nonzero alpha byte.
        const xirr_rgb none = {0, 0, 0};
        table = cached_lut(cache, v, fg, under ? under : &none, &scratch);
        under_word = under ? table->pixel[0] : table->alpha_mask;
    }
    const uint32_t cr = fg->red & 255, cg = fg->green & 255, cb = fg->blue & 255;
    int64_t pen = x;
    const unsigned char *t = (const unsigned char *)text, *end = t + len;
    for (; t < end && *t; t++) {
        const int code = *t & 127;
        const xirr_glyph_coverage *g = glyphs[code];
        if (!g) continue;
        if (pen >= v->width) break;  // every later glyph lies to the right of the view
        if (pen + g->width > 0 && g->coverage) {
            if (bg) {
                xirr_coverage_view c = xirr_coverage_of_glyph(g);
                draw_glyph_lut(v, &c, pen, y, table);
            } else if (ink[code].bottom > ink[code].top) {
                draw_glyph_ink_over(v, g, &ink[code], pen, y, table, under_word, cr, cg, cb);
            }
        }
        pen += g->width;
    }
}

void xirr_glyph_text_extent(const xirr_glyph_coverage *const *glyphs, const char *text, int32_t *width,
                            int32_t *height)
{
    if (!text) return;
    int64_t w = 0;
    int32_t h = 0;
    if (glyphs) {
        for (const unsigned char *t = (const unsigned char *)text; *t; t++) {
            const xirr_glyph_coverage *g = glyphs[*t & 127];
            if (!g) continue;
            w += g->width;
            h = g->height;
        }
    }
    if (w > INT32_MAX) w = INT32_MAX;
    if (width) *width = (int32_t)w;
    if (height) *height = h;
}

// ---- [blits] ------------------------------------------------------------------------------------

// The copy both blits share: all four channels, or with opaque the colours and every written alpha 255
// (in the same pass: each row is copied whole, then its alpha bytes set while it is still in the cache).
static void blit_copy(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y, bool opaque)
{
    if (view_empty(dst) || view_empty(src)) return;
    int64_t c0, c1, r0, r1;
    if (!clip_placement(dst, x, y, src->width, src->height, &c0, &c1, &r0, &r1)) return;
    const bool same_order = dst->red_offset == src->red_offset && dst->green_offset == src->green_offset &&
                            dst->blue_offset == src->blue_offset && dst->alpha_offset == src->alpha_offset;
    uint8_t mask_bytes[4] = {0, 0, 0, 0};
    mask_bytes[dst->alpha_offset] = 255;
    uint32_t alpha_bits;
    __builtin_memcpy(&alpha_bits, mask_bytes, 4);
    for (int64_t row = r0; row < r1; row++) {
        const uint8_t *s = pixel_at(src, c0 - x, row - y);
        uint8_t *p = pixel_at(dst, c0, row);
        if (same_order) {
            __builtin_memmove(p, s, (size_t)(c1 - c0) * 4);
            if (!opaque) continue;
            for (int64_t col = c0; col < c1; col++, p += 4) {
                uint32_t word;
                __builtin_memcpy(&word, p, 4);
                word |= alpha_bits;
                __builtin_memcpy(p, &word, 4);
            }
            continue;
        }
        for (int64_t col = c0; col < c1; col++, p += 4, s += 4) {
            p[dst->red_offset] = s[src->red_offset];
            p[dst->green_offset] = s[src->green_offset];
            p[dst->blue_offset] = s[src->blue_offset];
            p[dst->alpha_offset] = opaque ? 255 : s[src->alpha_offset];
        }
    }
}

void xirr_pv_blit_ignore_alpha(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y)
{
    blit_copy(dst, src, x, y, false);
}

void xirr_pv_blit_opaque(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y)
{
    blit_copy(dst, src, x, y, true);
}

void xirr_pv_blit_use_alpha(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y)
{
    if (view_empty(dst) || view_empty(src)) return;
    int64_t c0, c1, r0, r1;
    if (!clip_placement(dst, x, y, src->width, src->height, &c0, &c1, &r0, &r1)) return;
    // Offsets in locals: the byte stores could alias the views and force reloads per pixel.
    const int sr = src->red_offset, sg = src->green_offset, sb = src->blue_offset, sa = src->alpha_offset;
    const int dr = dst->red_offset, dg = dst->green_offset, db = dst->blue_offset;
    for (int64_t row = r0; row < r1; row++) {
        const uint8_t *s = pixel_at(src, c0 - x, row - y);
        uint8_t *p = pixel_at(dst, c0, row);
        for (int64_t col = c0; col < c1; col++, p += 4, s += 4) {
            const uint32_t a = s[sa];
            const uint8_t r = (uint8_t)((s[sr] * a) >> 8), g = (uint8_t)((s[sg] * a) >> 8), b = (uint8_t)((s[sb] * a) >> 8);
            p[dr] = r;
            p[dg] = g;
            p[db] = b;
        }
    }
}

// ---- [shapes] -----------------------------------------------------------------------------------

void xirr_pv_fill_circle(const xirr_pixel_view *v, int32_t cx, int32_t cy, int32_t r, const xirr_rgb *colour)
{
    if (view_empty(v) || !colour) return;
    const int64_t rr = r > 0 ? r : 0;
    if ((int64_t)cy - rr >= v->height || (int64_t)cy + rr < 0) return;
    const int64_t y0 = max64((int64_t)cy - rr, 0), y1 = min64((int64_t)cy + rr, v->height - 1);
    const uint8_t cr = (uint8_t)colour->red, cg = (uint8_t)colour->green, cb = (uint8_t)colour->blue;
    // r * (r + 1) rather than r * r: the rounder look of the original artwork, and radius 1 is a 3 x 3 square.
    const int64_t r2 = rr * (rr + 1);
    for (int64_t y = y0; y <= y1; y++) {
        const int64_t dy = y - cy;
        const int64_t d = r2 - dy * dy;
        const int64_t h = (int64_t)std::sqrt((double)(float)d);
        const int64_t left = (int64_t)cx - h, right = (int64_t)cx + h;
        if (left >= v->width || right < 0) continue;
        fill_span(v, y, max64(left, 0), min64(right, v->width - 1), cr, cg, cb);
    }
}

// Normalises the corners and clips them; false when nothing is visible.
static bool clip_rect(const xirr_pixel_view *v, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t *left,
                      int64_t *top, int64_t *right, int64_t *bottom)
{
    const int64_t lx = min64(x1, x2), hx = max64(x1, x2), ly = min64(y1, y2), hy = max64(y1, y2);
    if (hx < 0 || hy < 0 || lx >= v->width || ly >= v->height) return false;
    *left = max64(lx, 0);
    *right = min64(hx, v->width - 1);
    *top = max64(ly, 0);
    *bottom = min64(hy, v->height - 1);
    return true;
}

void xirr_pv_fill_rect(const xirr_pixel_view *v, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const xirr_rgb *colour)
{
    if (view_empty(v) || !colour) return;
    int64_t l, t, r, b;
    if (!clip_rect(v, x1, y1, x2, y2, &l, &t, &r, &b)) return;
    for (int64_t y = t; y <= b; y++)
        fill_span(v, y, l, r, (uint8_t)colour->red, (uint8_t)colour->green, (uint8_t)colour->blue);
}

// 8.8 fixed-point step from start to end over count + 1 parts; a 64-bit divisor cannot overflow.
static int64_t gradient_step(uint32_t start, uint32_t end, int64_t divisor)
{
    return ((int64_t)end * 256 - (int64_t)start * 256) / divisor;
}

void xirr_pv_x_gradient_rect(const xirr_pixel_view *v, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             const xirr_rgb *start, const xirr_rgb *end)
{
    if (view_empty(v) || !start || !end) return;
    int64_t l, t, r, b;
    if (!clip_rect(v, x1, y1, x2, y2, &l, &t, &r, &b)) return;
    const int64_t divisor = max64(x1, x2) - min64(x1, x2) + 2;
    const int64_t sr = gradient_step(start->red, end->red, divisor);
    const int64_t sg = gradient_step(start->green, end->green, divisor);
    const int64_t sb = gradient_step(start->blue, end->blue, divisor);
    for (int64_t y = t; y <= b; y++) {
        // The gradient starts at the first visible column: clipped columns do not advance it.
        int64_t vr = (int64_t)start->red * 256, vg = (int64_t)start->green * 256, vb = (int64_t)start->blue * 256;
        uint8_t *p = pixel_at(v, l, y);
        for (int64_t x = l; x <= r; x++, p += 4) {
            vr += sr;
            vg += sg;
            vb += sb;
            put_rgb(v, p, (uint8_t)(vr >> 8), (uint8_t)(vg >> 8), (uint8_t)(vb >> 8));
        }
    }
}

void xirr_pv_y_gradient_rect(const xirr_pixel_view *v, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             const xirr_rgb *start, const xirr_rgb *end)
{
    if (view_empty(v) || !start || !end) return;
    int64_t l, t, r, b;
    if (!clip_rect(v, x1, y1, x2, y2, &l, &t, &r, &b)) return;
    const int64_t divisor = max64(y1, y2) - min64(y1, y2) + 2;
    const int64_t sr = gradient_step(start->red, end->red, divisor);
    const int64_t sg = gradient_step(start->green, end->green, divisor);
    const int64_t sb = gradient_step(start->blue, end->blue, divisor);
    int64_t vr = (int64_t)start->red * 256, vg = (int64_t)start->green * 256, vb = (int64_t)start->blue * 256;
    for (int64_t y = t; y <= b; y++) {
        vr += sr;
        vg += sg;
        vb += sb;
        fill_span(v, y, l, r, (uint8_t)(vr >> 8), (uint8_t)(vg >> 8), (uint8_t)(vb >> 8));
    }
}

// ---- [lines] ------------------------------------------------------------------------------------
//
// Both line walks are the classic integer loops; to clip them the walk starts at the first step whose
// major coordinate lies inside the view, with the minor coordinate and error term computed in closed
// form (128-bit products), and stops at the last such step. The pixels are exactly those of the
// unclipped walk, and a line from -2^31 to 2^31 costs no more than one across the view.

typedef __int128 i128;

// Index range [k0, k1] of steps 0..count whose major coordinate start + dir * k lies in [0, limit).
static bool clip_steps(int64_t start, int64_t dir, int64_t count, int64_t limit, int64_t *k0, int64_t *k1)
{
    int64_t lo, hi;
    if (dir > 0) {
        lo = -start;
        hi = limit - 1 - start;
    } else if (dir < 0) {
        lo = start - (limit - 1);
        hi = start;
    } else {
        if (start < 0 || start >= limit) return false;
        lo = 0;
        hi = 0;
    }
    *k0 = max64(lo, 0);
    *k1 = min64(hi, count);
    return *k0 <= *k1;
}

void xirr_pv_draw_line(const xirr_pixel_view *v, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                       const xirr_rgb *colour)
{
    if (view_empty(v) || !colour) return;
    if (x1 == x2 && y1 == y2) {
        xirr_pv_set_pixel(v, x1, y1, colour);
        return;
    }
    const uint8_t cr = (uint8_t)colour->red, cg = (uint8_t)colour->green, cb = (uint8_t)colour->blue;
    const int64_t dx = abs64(x1 - x2), dy = abs64(y1 - y2);
    // Steep (or 45 degrees): the major axis is y, walked upward from the end point with the smaller y.
    // Shallow: the same with the axes exchanged. Written once with (major, minor) names.
    const bool steep = dx <= dy;
    const int64_t dmaj = steep ? dy : dx, dmin = steep ? dx : dy;
    int64_t maj0, min0, min_other;
    if (steep) {
        maj0 = min64(y1, y2);
        min0 = y1 > y2 ? x2 : x1;
        min_other = y1 > y2 ? x1 : x2;
    } else {
        maj0 = min64(x1, x2);
        min0 = x1 > x2 ? y2 : y1;
        min_other = x1 > x2 ? y1 : y2;
    }
    const int64_t smin = sign64(min_other - min0);
    const int64_t e0 = dmaj / 2;
    int64_t k0, k1;
    if (!clip_steps(maj0, 1, dmaj, steep ? v->height : v->width, &k0, &k1)) return;
    // The error stays in [0, dmaj): after k steps e = e0 - k * dmin + m * dmaj with m the moves made.
    const i128 need = (i128)k0 * dmin - e0;
    const i128 m = need > 0 ? (need + dmaj - 1) / dmaj : 0;
    int64_t e = (int64_t)((i128)e0 - (i128)k0 * dmin + m * dmaj);
    int64_t minor = (int64_t)(min0 + smin * m);
    const int64_t minor_limit = steep ? v->width : v->height;
    for (int64_t k = k0; k <= k1; k++) {
        if (minor >= 0 && minor < minor_limit) {
            const int64_t major = maj0 + k;
            uint8_t *p = steep ? pixel_at(v, minor, major) : pixel_at(v, major, minor);
            put_rgb(v, p, cr, cg, cb);
        }
        e -= dmin;
        if (e < 0) {
            e += dmaj;
            minor += smin;
        }
    }
}

void xirr_pv_draw_gradient_line(const xirr_pixel_view *v, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                                const xirr_rgb *start, const xirr_rgb *end)
{
    if (view_empty(v) || !start || !end) return;
    const int64_t dx = abs64(x2 - x1), dy = abs64(y2 - y1);
    const bool steep = dx <= dy;
    const int64_t dmaj = steep ? dy : dx, dmin = steep ? dx : dy;
    const int64_t maj0 = steep ? y1 : x1, min0 = steep ? x1 : y1;
    const int64_t smaj = steep ? sign64(y2 - y1) : sign64(x2 - x1);
    const int64_t smin = steep ? sign64(x2 - x1) : sign64(y2 - y1);
    const int64_t n = dmaj + 1;
    const int64_t sr = gradient_step(start->red, end->red, n);
    const int64_t sg = gradient_step(start->green, end->green, n);
    const int64_t sb = gradient_step(start->blue, end->blue, n);
    const int64_t e0 = -(dmaj / 2);
    int64_t k0, k1;
    if (!clip_steps(maj0, smaj, dmaj, steep ? v->height : v->width, &k0, &k1)) return;
    // Here the minor coordinate moves when e + dmin >= 0. With f = e0 + k * dmin, the moves after k steps
    // are min(k, T(f)), T(f) = f / dmaj + 1 for f >= 0 and 0 below (T grows by at most 1 per step).
    i128 m = 0;
    if (k0 > 0) {
        const i128 f = (i128)e0 + (i128)k0 * dmin;
        const i128 t = f >= 0 ? (dmaj > 0 ? f / dmaj + 1 : 1) : 0;
        m = t < k0 ? t : k0;
    }
    int64_t e = (int64_t)((i128)e0 + (i128)k0 * dmin - m * dmaj);
    int64_t minor = (int64_t)(min0 + smin * m);
    int64_t vr = (int64_t)start->red * 256 + k0 * sr;
    int64_t vg = (int64_t)start->green * 256 + k0 * sg;
    int64_t vb = (int64_t)start->blue * 256 + k0 * sb;
    const int64_t minor_limit = steep ? v->width : v->height;
    for (int64_t k = k0; k <= k1; k++) {
        if (minor >= 0 && minor < minor_limit) {
            const int64_t major = maj0 + smaj * k;
            uint8_t *p = steep ? pixel_at(v, minor, major) : pixel_at(v, major, minor);
            put_rgb(v, p, (uint8_t)(vr >> 8), (uint8_t)(vg >> 8), (uint8_t)(vb >> 8));
        }
        if (e + dmin >= 0) {
            minor += smin;
            e += dmin - dmaj;
        } else {
            e += dmin;
        }
        vr += sr;
        vg += sg;
        vb += sb;
    }
}

// ---- [polygon] ----------------------------------------------------------------------------------

struct polygon_edge {
    int64_t ymin;
    int64_t ymax;
    double x;
    double slope;
    int32_t seen;
};

// Stable by x: adjacent edges change places only when the first has the strictly greater x. Insertion
// sort gives the same order as that exchange sort and is linear on the nearly sorted table of each line.
static void sort_edges(polygon_edge *edges, int n)
{
    for (int i = 1; i < n; i++) {
        polygon_edge e = edges[i];
        int j = i - 1;
        while (j >= 0 && edges[j].x > e.x) {
            edges[j + 1] = edges[j];
            j--;
        }
        edges[j + 1] = e;
    }
}

// Removes edges with ymax <= y, keeping the order; advances the rest that have begun.
static int update_edges(polygon_edge *edges, int n, int64_t y)
{
    int kept = 0;
    for (int i = 0; i < n; i++) {
        if (edges[i].ymax <= y) continue;
        polygon_edge e = edges[i];
        if (e.ymin <= y) {
            e.ymin = y + 1;
            e.x += e.slope;
        }
        edges[kept++] = e;
    }
    return kept;
}

// x truncated toward zero and clamped to a range where the conversion is defined.
static int64_t edge_column(double x)
{
    if (!(x > -1e15)) return (int64_t)-1e15;  // also catches NaN
    if (x > 1e15) return (int64_t)1e15;
    return (int64_t)x;
}

void xirr_pv_draw_polygon(const xirr_pixel_view *v, int count, const xirr_point *points, int64_t ox, int64_t oy,
                          const xirr_rgb *outline, const xirr_rgb *fill)
{
    if (count < 3) {
        XIRR_LOG(1, "Error in xirr_bitmap::DrawPolygon(), only got %d points, need a minimum of 3.\n", count);
        return;
    }
    if (count > XIRR_POLYGON_MAX_POINTS) {
        XIRR_LOG(1, "Error in xirr_bitmap::DrawPolygon(), got %d points, max is %d.\n", count, XIRR_POLYGON_MAX_POINTS);
        return;
    }
    if (!points || view_empty(v) || !outline || !fill) return;

    polygon_edge edges[XIRR_POLYGON_MAX_POINTS];
    int n = 0;
    int64_t ylow = INT64_MAX, yhigh = INT64_MIN;
    for (int i = 0; i < count; i++) {
        const xirr_point &p = points[i == 0 ? count - 1 : i - 1];
        const xirr_point &q = points[i];
        const int64_t py = p.y + oy, qy = q.y + oy, px = p.x + ox, qx = q.x + ox;
        if (py == qy) continue;
        polygon_edge &e = edges[n++];
        const bool p_low = py < qy;
        e.ymin = p_low ? py : qy;
        e.ymax = p_low ? qy : py;
        e.x = (double)(p_low ? px : qx);
        e.slope = (double)((p_low ? qx : px) - (p_low ? px : qx)) / (double)(e.ymax - e.ymin);
        e.seen = 0;
        ylow = min64(ylow, e.ymin);
        yhigh = max64(yhigh, e.ymax);
    }
    sort_edges(edges, n);

    int64_t y = ylow;
    if (n > 0 && ylow < 0) {
        // Lines above the view draw nothing but still age the edges. Walk them when that is cheap, so
        // the x sums are the same as for an unclipped polygon; jump in closed form when it is not.
        const int64_t skipped = min64(-ylow, yhigh - ylow + 1);
        if (skipped * n <= (int64_t)1 << 22) {
            for (; y < 0 && y <= yhigh; y++) {
                for (int i = 0; i < n; i++)
                    if (edges[i].ymin <= y) edges[i].seen = 1;
                n = update_edges(edges, n, y);
                sort_edges(edges, n);
            }
        } else {
            const int64_t last = -1;
            int kept = 0;
            for (int i = 0; i < n; i++) {
                if (edges[i].ymax <= last) continue;
                polygon_edge e = edges[i];
                if (e.ymin <= last) {
                    e.seen = 1;
                    e.x += e.slope * (double)(last - e.ymin + 1);
                    e.ymin = last + 1;
                }
                edges[kept++] = e;
            }
            n = kept;
            sort_edges(edges, n);
            y = 0;
        }
    }
    const int64_t ystop = min64(yhigh, v->height - 1);
    const uint8_t fr = (uint8_t)fill->red, fg = (uint8_t)fill->green, fb = (uint8_t)fill->blue;
    for (; y <= ystop && n > 0; y++) {
        int i = 0;
        for (;;) {
            // Pair the edges: an edge is skipped on its own first scan line (ymin excluded, ymax included).
            int left = -1, right = -1;
            for (; i < n; i++) {
                if (edges[i].ymin > y) continue;
                if (!edges[i].seen) {
                    edges[i].seen = 1;
                    continue;
                }
                left = i++;
                break;
            }
            if (left < 0) break;
            for (; i < n; i++) {
                if (edges[i].ymin > y) continue;
                if (!edges[i].seen) {
                    edges[i].seen = 1;
                    continue;
                }
                right = i++;
                break;
            }
            if (right < 0) break;
            const int64_t a = edge_column(edges[left].x), b = edge_column(edges[right].x);
            const int64_t lo = max64(min64(a, b), 0), hi = min64(max64(a, b), v->width - 1);
            if (y >= 0 && lo <= hi) fill_span(v, y, lo, hi, fr, fg, fb);
        }
        n = update_edges(edges, n, y);
        sort_edges(edges, n);
    }

    for (int i = 0; i < count; i++) {
        const xirr_point &p = points[i];
        const xirr_point &q = points[i == 0 ? count - 1 : i - 1];
        xirr_pv_draw_line(v, p.x + ox, p.y + oy, q.x + ox, q.y + oy, outline);
    }
}
