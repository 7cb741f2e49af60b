// pixel_view.h - the RGB triple, a plain view of 32-bit pixels, and every drawing primitive on it.
//
// xirr_bitmap (bitmap.h) takes the toolkit's raw pixel data once per primitive or per drawing pass and
// hands it here as an xirr_pixel_view: a pointer to the first row, the size, the row stride and the
// byte offset of each channel inside a 4-byte pixel. Everything below works on that view alone, so it
// runs without a display and never goes back to the toolkit per pixel.
//
// Every primitive clips to the view: nothing is written outside it, a shape wholly outside draws
// nothing, and coordinates far outside cost nothing (iteration is clipped, products are 64-bit).
// Unless a function says otherwise, drawing sets red, green and blue and leaves alpha unchanged.
// Only the low 8 bits of each colour channel reach a pixel.
#pragma once

#include <cstddef>
#include <cstdint>

// A colour: red, green, blue, each 0 to 255. Passed by address everywhere.
struct xirr_rgb {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

// 32 bits per pixel, four 8-bit channels at the given byte offsets. Not owned: the view is valid only
// while whoever produced it (xirr_bitmap_pixels, a test buffer) keeps the memory.
struct xirr_pixel_view {
    uint8_t *data;      // first row, or NULL for an empty view (which every primitive ignores)
    int32_t width;
    int32_t height;
    int64_t stride;     // bytes from one row to the next
    uint8_t red_offset, green_offset, blue_offset, alpha_offset;
};

// Glyph coverage: one byte per pixel, 0 (background) to 255 (full ink), row after row without padding.
// This is what text drawing reads; fonts keep one per character code (font.h).
struct xirr_glyph_coverage {
    int32_t width;
    int32_t height;
    uint8_t *coverage;  // width * height bytes, owned by the font; NULL when width or height is 0
};

// A table of XIRR_GLYPH_COUNT glyph pointers indexed by character code; NULL entries have no glyph.
#define XIRR_GLYPH_COUNT 128

// A grey-level source for the glyph blends: coverage of (x, y) is data[y * stride + x * step].
struct xirr_coverage_view {
    const uint8_t *data;
    int32_t width;
    int32_t height;
    int64_t stride;
    int32_t step;
};

// Polygons hold at most this many points; the edge table is fixed storage of as many edges.
#define XIRR_POLYGON_MAX_POINTS 1000

// A point of DrawPolygon's point list.
struct xirr_point {
    int32_t x;
    int32_t y;
};

// Views and coverage.
xirr_pixel_view xirr_make_pixel_view(uint8_t *data, int32_t width, int32_t height, int64_t stride,
                                     int red_offset, int green_offset, int blue_offset, int alpha_offset);
// The coverage of a glyph table entry, or of a white-on-black pixel view (its green channel).
xirr_coverage_view xirr_coverage_of_glyph(const xirr_glyph_coverage *glyph);
xirr_coverage_view xirr_coverage_of_view(const xirr_pixel_view *view);

// Clears. Alpha 255 in both; xirr_pv_clear also sets every pixel to the colour.
void xirr_pv_clear_alpha(const xirr_pixel_view *v);
void xirr_pv_clear(const xirr_pixel_view *v, const xirr_rgb *colour);

// Coordinates are 32-bit as the callers give them, except the lines': those take the 64-bit sums the
// polygon makes of a point and its offset (any value below 2^40 in magnitude is exact).

// One pixel; outside the view nothing happens.
void xirr_pv_set_pixel(const xirr_pixel_view *v, int64_t x, int64_t y, const xirr_rgb *colour);
void xirr_pv_set_pixel_rgb(const xirr_pixel_view *v, int64_t x, int64_t y, int red, int green, int blue);

// Glyph blends with the top-left corner at (x, y). Coverage a = 0 gives bg exactly (opaque) or leaves the
// pixel (transparent); otherwise channel = (ink * a + other * (255 - a)) >> 8, so full white gives 254.
void xirr_pv_draw_glyph(const xirr_pixel_view *v, const xirr_coverage_view *glyph, int32_t x, int32_t y,
                        const xirr_rgb *fg, const xirr_rgb *bg);
void xirr_pv_draw_glyph_transparent(const xirr_pixel_view *v, const xirr_coverage_view *glyph, int32_t x,
                                    int32_t y, const xirr_rgb *colour);

// Text from a glyph table of XIRR_GLYPH_COUNT entries (NULL entries have no glyph). Each byte is masked
// with 127; bytes without a glyph are skipped and do not move the pen. NULL text, x > width or
// y > height draw nothing.
void xirr_pv_draw_text(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs, const char *text,
                       int32_t x, int32_t y, const xirr_rgb *fg, const xirr_rgb *bg);
void xirr_pv_draw_text_transparent(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                                   const char *text, int32_t x, int32_t y, const xirr_rgb *colour);
// Where a glyph has ink: rows [top, bottom) and columns [left, right) of its coverage hold every
// nonzero byte; top == bottom when it has none (a space). Text drawing that knows these skips blank
// glyphs, rows and columns, which are most of a text view.
struct xirr_glyph_ink {
    int32_t top, bottom, left, right;
};
// Fills ink[XIRR_GLYPH_COUNT] from the glyph table (entries without a glyph get an empty box). Scans
// every coverage byte once: call it when the table changes, not per paint. Cannot fail.
void xirr_glyph_ink_bounds(const xirr_glyph_coverage *const *glyphs, xirr_glyph_ink *ink);

// Blend tables of recent colour pairs for xirr_pv_draw_text_run. Owned by the caller, zero-initialised
// ({}), used with one view's channel order at a time or any (the order is part of the key).
// One table: the 256 blends as whole pixels with the alpha byte zero, and the alpha byte's mask.
struct xirr_glyph_blend {
    uint32_t pixel[256];
    uint32_t alpha_mask;
};
#define XIRR_TEXT_BLEND_CACHE 8
struct xirr_text_blend_cache {
    struct {
        uint32_t key[7];
        xirr_glyph_blend table;
    } entry[XIRR_TEXT_BLEND_CACHE];
    int32_t used;
    int32_t next;
};

// len bytes of text (a NUL ends it early) with the same pixels as xirr_pv_draw_text (bg given) or
// xirr_pv_draw_text_transparent (bg NULL) of that text, faster: transparent glyphs touch only their
// ink box, and where the pixel under them is `under` (the view's background, say) the blend is a table
// look-up. under may be NULL (every pixel blended). ink holds xirr_glyph_ink_bounds of glyphs. cache
// may be NULL (the blend table is then built for this call).
void xirr_pv_draw_text_run(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                           const xirr_glyph_ink *ink, const char *text, int32_t len, int32_t x, int32_t y,
                           const xirr_rgb *fg, const xirr_rgb *bg, const xirr_rgb *under,
                           xirr_text_blend_cache *cache);

// Text size from the glyph table: NULL text leaves the outputs untouched (each may be NULL); empty
// text or text without glyphs gives 0 x 0; else the sum of the widths and the last glyph's height.
void xirr_glyph_text_extent(const xirr_glyph_coverage *const *glyphs, const char *text, int32_t *width,
                            int32_t *height);

// Copies of src with its top-left corner at (x, y). ignore_alpha copies all four channels;
// use_alpha writes channel * alpha >> 8 of the source (over black) and leaves the alpha unchanged.
void xirr_pv_blit_ignore_alpha(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y);
void xirr_pv_blit_use_alpha(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y);
// The colours of src with every written alpha 255, in one pass (a copy and a clear_alpha, each a pass
// over every pixel, would touch each twice).
void xirr_pv_blit_opaque(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y);

// Filled shapes. Rectangle corners come in any order and both are inside. A negative radius is 0.
void xirr_pv_fill_circle(const xirr_pixel_view *v, int32_t cx, int32_t cy, int32_t r, const xirr_rgb *colour);
void xirr_pv_fill_rect(const xirr_pixel_view *v, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const xirr_rgb *colour);
// Gradients in 8.8 fixed point; the step is added before the first visible column (row), and the
// divisor is the count plus one, so the end colour itself is never reached.
void xirr_pv_x_gradient_rect(const xirr_pixel_view *v, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             const xirr_rgb *start, const xirr_rgb *end);
void xirr_pv_y_gradient_rect(const xirr_pixel_view *v, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             const xirr_rgb *start, const xirr_rgb *end);

// Bresenham line; the same pixels whichever end comes first.
void xirr_pv_draw_line(const xirr_pixel_view *v, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                       const xirr_rgb *colour);
// Gradient line walked from (x1, y1) to (x2, y2); the last pixel is one step short of the end colour.
void xirr_pv_draw_gradient_line(const xirr_pixel_view *v, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                                const xirr_rgb *start, const xirr_rgb *end);
// Scan-line fill of the closed outline, then the outline. Every point is used as (x + ox, y + oy).
// A count outside 3 to XIRR_POLYGON_MAX_POINTS is logged at debug level 1 and draws nothing.
// Allocates nothing (the edge table is on the stack).
void xirr_pv_draw_polygon(const xirr_pixel_view *v, int count, const xirr_point *points, int64_t ox, int64_t oy,
                          const xirr_rgb *outline, const xirr_rgb *fill);
