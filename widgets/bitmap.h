// bitmap.h - xirr_bitmap, the 32-bit drawing surface of every self-drawing widget and panel renderer.
//
// A bitmap with alpha plus pixel-level primitives. Each primitive takes the bitmap's raw pixel data
// once (xirr_bitmap_pixels), draws through the plain pixel view of pixel_view.h and releases it.
// A drawing pass that calls many primitives can take the view once itself and call the xirr_pv_*
// functions directly. Widgets never draw through a toolkit drawing context.
//
// Two places the pixels can live, chosen at construction and never changed:
// - the toolkit's own bitmap (the default): what images, glyphs and buttons use, and anything handed to
//   the toolkit as a wxBitmap;
// - a screen surface (XIRR_BITMAP_SCREEN): a cairo image surface in the window system's own pixel
//   format, which a paint context blits as it is (blit_to_paint_dc). Self-drawing windows keep their
//   bitmap here, because the toolkit converts its own bitmaps pixel by pixel on every blit after raw
//   access (several milliseconds for a full-screen view). Its wxBitmap base is empty: GetWidth,
//   GetHeight and GetDepth report the bitmap's size, IsOk() is 0, and it must never be handed to the
//   toolkit as a wxBitmap. Its channel order differs from the toolkit's, which the pixel view's offsets
//   carry; its fourth byte is not alpha (the window system ignores it).
//   Its pixels live in a buffer of our own, made when they are first needed (a drawing, a blit, a copy)
//   and kept when the bitmap is resized within it: a window that is never painted holds none, and a
//   window resized back and forth allocates, faults in and clears nothing after its largest size (a
//   1500 x 960 buffer is 5.5 MB of pages the kernel zeroes on first touch, some milliseconds each time).
//   A buffer four times larger than its size needs goes back at the next resize.
//
// None of the drawing operations fail visibly: when the pixel data cannot be had, the primitive draws
// nothing and logs why at debug level 2. Nothing is ever written outside the bitmap.
#pragma once

#include <wx/bitmap.h>
#include <wx/rawbmp.h>

#include <optional>

#include "pixel_view.h"

class wxDC;
class wxImage;
class wxRegion;
class xirr_font;
typedef struct _cairo_surface cairo_surface_t;

// Where a bitmap's pixels live (see above).
enum xirr_bitmap_store { XIRR_BITMAP_TOOLKIT = 0, XIRR_BITMAP_SCREEN = 1 };

class xirr_bitmap : public wxBitmap {
public:
    // 16 x 16, depth 32, alpha 255; colour channels undefined (callers clear before drawing).
    xirr_bitmap();
    // width x height (each at least 1), depth 32, alpha 255; colour channels undefined.
    xirr_bitmap(int width, int height);
    // The same in the given store. A screen bitmap's pixels are black (all four bytes 0: cairo ignores the
    // fourth) when first needed, and no memory is taken for them until then. A side over cairo's limit (32767) makes a toolkit
    // bitmap instead, logged at level 2; when the buffer cannot be had later, the drawing that needed it
    // draws nothing (logged at level 2, as any failed pixel request).
    xirr_bitmap(int width, int height, xirr_bitmap_store store);
    // Converts an image (depth from the image, scale 1.0); alpha is not touched. An image without
    // alpha gets an opaque alpha channel, so the primitives can read it.
    explicit xirr_bitmap(const wxImage &image);
    // Independent copies of the whole source, in the source's store; drawing into one never changes the
    // other. A copy has no room limit; an assignment keeps the target's limit.
    xirr_bitmap(const xirr_bitmap &other);
    xirr_bitmap &operator=(const xirr_bitmap &other);
    virtual ~xirr_bitmap();

    // The bitmap's size for a screen bitmap, the toolkit's otherwise.
    int GetWidth() const override;
    int GetHeight() const override;
    int GetDepth() const override;
    xirr_bitmap_store store() const { return screen ? XIRR_BITMAP_SCREEN : XIRR_BITMAP_TOOLKIT; }
    // The cairo surface of a screen bitmap (owned by the bitmap; made, with the buffer, when asked for),
    // NULL for a toolkit bitmap or when the buffer cannot be had. Valid until the next resize.
    cairo_surface_t *screen_surface() const;

    // Makes the bitmap width x height (each at least 1); its pixels are then undefined (those of a new
    // buffer black). A screen bitmap keeps its buffer while the new size fits in it and the buffer is
    // not four times larger than needed: nothing is allocated or cleared. Otherwise the buffer goes and
    // a new one is made when the pixels are next needed, with a quarter more room than asked on the side
    // that outgrew the old one (a window dragged larger reallocates a few times, not at every step), up to
    // the room limit (limit_room).
    // A toolkit bitmap is made anew. 1 when the size changed, 0 when it was already this size.
    int resize(int width, int height);
    // A screen bitmap gives its buffer back (the size stays; the pixels become undefined and a buffer is
    // made again when next needed). Nothing for a toolkit bitmap.
    void release_pixels();
    // The most room a screen bitmap's buffer made from now on gets on each side beyond the bitmap's own
    // size: the quarter more room of a growth stops there (a popup grown to the screen's work area holds
    // the area's pixels, not a quarter more). 0 x 0: no limit. Nothing for a toolkit bitmap.
    void limit_room(int width, int height);
    // Bytes of the screen buffer held now (0 before the pixels were first needed, and for a toolkit
    // bitmap): what tests and benchmarks read to see what a window holds.
    int64_t screen_bytes() const;
    // Changes whenever the pixels may no longer be the ones last drawn (a resize, a new buffer, a buffer
    // given back): a widget that redraws only what changed since its last paint compares it.
    uint32_t pixels_generation() const { return generation; }

    // The pixels as a toolkit image: the toolkit's conversion for a toolkit bitmap; for a screen bitmap an
    // image with red, green and blue from the surface and every alpha 255. An invalid image when the
    // pixels cannot be had. (The toolkit's version is virtual: the toolkit's own conversions of this bitmap
    // come here too.)
    wxImage ConvertToImage() const override;

    // Copies the bitmap to a paint context with its top-left corner at (x, y) (window coordinates) in one
    // blit, inside the paint's damaged region and inside `area` (window coordinates) when it is given. A
    // screen bitmap goes to the window system as it is; a toolkit bitmap, or a context that is not
    // cairo's, goes through the toolkit's own conversion. Only the bitmap's own rectangle is meant to be
    // painted: a bitmap placed away from (0, 0) comes with an area inside that rectangle. 1 when
    // something was drawn, 0 when nothing could be (logged at level 2).
    int blit_to_paint_dc(wxDC &dc, const wxRegion *area, int x = 0, int y = 0);

    void ClearAlpha();
    void Clear(const xirr_rgb *colour);
    // One pixel (channels from the low 8 bits); outside the bitmap, or without pixel data, nothing.
    void SetPixel(int x, int y, const xirr_rgb *colour);
    void SetPixelRGB(int x, int y, int red, int green, int blue);

    // Measures text from the font's glyphs (the bitmap is not used). NULL text leaves the outputs
    // untouched; empty text gives 0 x 0. Either output may be NULL.
    void GetTextExtent(const xirr_font *font, const char *text, int *width, int *height) const;
    void DrawText(const xirr_font *font, const char *text, int x, int y, const xirr_rgb *fg, const xirr_rgb *bg);
    void DrawTextTransparent(const xirr_font *font, const char *text, int x, int y, const xirr_rgb *colour);
    // A glyph bitmap (white on black; its green channel is the coverage) at (x, y).
    void DrawTextGlyph(xirr_bitmap *glyph, int x, int y, const xirr_rgb *fg, const xirr_rgb *bg);
    void DrawTextGlyphTransparent(xirr_bitmap *glyph, int x, int y, const xirr_rgb *colour);

    void DrawBitmapIgnoreAlpha(xirr_bitmap *source, int x, int y);
    void DrawBitmapUseAlpha(xirr_bitmap *source, int x, int y);

    void DrawFilledCircle(int cx, int cy, int radius, const xirr_rgb *colour);
    void DrawFilledRectangle(int x1, int y1, int x2, int y2, const xirr_rgb *colour);
    void DrawXGradientRectangle(int x1, int y1, int x2, int y2, const xirr_rgb *start, const xirr_rgb *end);
    void DrawYGradientRectangle(int x1, int y1, int x2, int y2, const xirr_rgb *start, const xirr_rgb *end);
    void DrawLine(int x1, int y1, int x2, int y2, const xirr_rgb *colour);
    void DrawGradientLine(int x1, int y1, int x2, int y2, const xirr_rgb *start, const xirr_rgb *end);
    // count points (3 to 1000, else logged and nothing drawn), each used as (x + ox, y + oy).
    void DrawPolygon(int count, const xirr_point *points, int ox, int oy, const xirr_rgb *outline,
                     const xirr_rgb *fill);

private:
    // Makes the buffer (when there is none) and the surface over it (when there is none). 1 when the
    // surface is there; 0 when memory or cairo refused (logged at level 2).
    int ensure_surface() const;
    void drop_surface() const;

    int32_t screen = 0;                          // 1: the screen store (the fields below); 0: the toolkit's
    int32_t screen_width = 0, screen_height = 0; // the bitmap's size
    // The buffer (malloc'd, owned; NULL until needed) and its room: capacity_height rows of stride bytes,
    // each holding capacity_width pixels. The surface is cairo's view of its top-left corner at the
    // bitmap's size (owned; made when needed, dropped at a resize; the buffer stays ours).
    mutable uint8_t *pixels = nullptr;
    mutable int32_t capacity_width = 0, capacity_height = 0, stride = 0;
    mutable int32_t grow_room = 0;               // the next buffer's extra room: 1 wider, 2 taller
    int32_t room_limit_width = 0, room_limit_height = 0;  // the most growth room (limit_room); 0: none
    mutable cairo_surface_t *surface = nullptr;
    mutable uint32_t generation = 0;
    friend class xirr_bitmap_pixels;
};

// The raw pixels of one bitmap for the length of a primitive or a drawing pass. Construction takes the
// pixel data (the toolkit's, or a screen bitmap's surface); destruction gives it back (for a surface:
// tells cairo the pixels changed). ok() is 1 when `view` is usable, 0 when the toolkit refused (then
// view.data is NULL and every xirr_pv_* call on it does nothing). Do not let it outlive the bitmap, and
// do not hold two on the same bitmap at once.
class xirr_bitmap_pixels {
public:
    explicit xirr_bitmap_pixels(wxBitmap &bitmap);
    ~xirr_bitmap_pixels();
    xirr_bitmap_pixels(const xirr_bitmap_pixels &) = delete;
    xirr_bitmap_pixels &operator=(const xirr_bitmap_pixels &) = delete;
    int ok() const { return view.data != nullptr; }

    xirr_pixel_view view;

private:
    std::optional<wxAlphaPixelData> data;
    cairo_surface_t *surface = nullptr;  // the screen bitmap's surface while it is held; not owned
};
