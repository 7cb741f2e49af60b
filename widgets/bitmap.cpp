// bitmap.cpp - xirr_bitmap: construction and copying in either store, the blit to a paint context, and
// the drawing primitives as thin wrappers that take the raw pixel data once and draw through
// pixel_view.cpp.
//
// Index:
//   [raw pixel access]          the pixel data of either store, taken once per primitive
//   [the screen store]          a cairo surface over its own buffer: made when drawn, kept by a resize that fits
//   [construction and copying]  the constructors, copies and sizes of both stores
//   [the blit to the screen]    the one copy to a paint context, through cairo or the toolkit
//   [primitives]                clear, pixels, text, glyphs, bitmaps, shapes, gradients, lines, polygons
#include "bitmap.h"

#include <cairo.h>
#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/region.h>

#include <cstring>

#include "debug_log.h"
#include "font.h"
#include "free_and_null.h"

// ---- [raw pixel access] -------------------------------------------------------------------------

// Cairo keeps a 32-bit pixel as one native-endian word, alpha (unused in RGB24) in the top byte, then
// red, green and blue; the byte offset of each follows from the machine's byte order.
static int surface_channel_offset(int shift)
{
    const uint32_t word = (uint32_t)3 << 24 | (uint32_t)2 << 16 | (uint32_t)1 << 8 | 0u;
    uint8_t bytes[4];
    memcpy(bytes, &word, 4);
    for (int i = 0; i < 4; i++)
        if (bytes[i] == shift / 8) return i;
    return 0;
}

xirr_bitmap_pixels::xirr_bitmap_pixels(wxBitmap &bitmap)
{
    view = xirr_make_pixel_view(nullptr, 0, 0, 0, 0, 1, 2, 3);
    xirr_bitmap *own = dynamic_cast<xirr_bitmap *>(&bitmap);
    if (own && own->screen) {
        if (!own->ensure_surface()) return;
        surface = own->surface;
        cairo_surface_flush(surface);
        static const int red = surface_channel_offset(16), green = surface_channel_offset(8),
                         blue = surface_channel_offset(0), alpha = surface_channel_offset(24);
        view = xirr_make_pixel_view(cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                                    cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface),
                                    red, green, blue, alpha);
        if (!view.data) surface = nullptr;
        return;
    }
    if (!bitmap.IsOk()) return;
    data.emplace(bitmap);
    if (!*data) {
        data.reset();
        return;
    }
    wxAlphaPixelData::Iterator origin(*data);
    view = xirr_make_pixel_view((uint8_t *)origin.m_ptr, data->GetWidth(), data->GetHeight(), data->GetRowStride(),
                                wxAlphaPixelFormat::RED, wxAlphaPixelFormat::GREEN, wxAlphaPixelFormat::BLUE,
                                wxAlphaPixelFormat::ALPHA);
    if (!view.data) data.reset();
}

// A surface's pixels were (possibly) written: cairo drops whatever it derived from the old ones.
xirr_bitmap_pixels::~xirr_bitmap_pixels()
{
    if (surface) cairo_surface_mark_dirty(surface);
}

// Logs a failed pixel-data request at debug level 2 ("pixel data failed?" lines end with a newline).
static void log_pixel_failure(const char *operation, const char *which)
{
    XIRR_LOG(2, "Error in xirr_bitmap::%s(), pixel data %sfailed?\n", operation, which);
}

// ---- [the screen store] -------------------------------------------------------------------------

// Cairo's largest image side; a larger screen bitmap is made in the toolkit store.
#define SCREEN_SIDE_MAX 32767
// The most bytes of pixels one copy to the screen hands cairo (blit_to_paint_dc): just under 1 MiB, so
// cairo's pool for them is always the one it makes for 1 MiB images (16 MiB).
#define BLIT_BAND_BYTES (1000 * 1024)

// Buffer rows of capacity_width pixels in the stride cairo wants for them (RGB24: 4 bytes a pixel).
static int32_t screen_stride(int32_t capacity_width)
{
    return (int32_t)cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, capacity_width);
}

void xirr_bitmap::drop_surface() const
{
    if (!surface) return;
    cairo_surface_finish(surface);  // the buffer is ours: cairo only lets go of it
    cairo_surface_destroy(surface);
    surface = nullptr;
}

int xirr_bitmap::ensure_surface() const
{
    if (!screen) return 0;
    if (surface) return 1;
    if (!pixels) {
        // A new buffer is black, as a new window's picture should be before it is drawn; a large one
        // comes as fresh pages the kernel zeroes as they are first touched, so nothing here touches them:
        // they fault in as they are drawn. (A resize within the buffer keeps whatever it held: widgets
        // draw their whole picture.)
        int64_t w = screen_width, h = screen_height;
        // The side that outgrew the old buffer gets a quarter more room; the other is as asked (a bitmap
        // that takes turns between a tall and a wide shape never holds the square of the two).
        if (grow_room & 1) w += w / 4;
        if (grow_room & 2) h += h / 4;
        if (room_limit_width > 0 && w > room_limit_width)
            w = screen_width > room_limit_width ? screen_width : room_limit_width;
        if (room_limit_height > 0 && h > room_limit_height)
            h = screen_height > room_limit_height ? screen_height : room_limit_height;
        if (w > SCREEN_SIDE_MAX) w = SCREEN_SIDE_MAX;
        if (h > SCREEN_SIDE_MAX) h = SCREEN_SIDE_MAX;
        const int32_t s = screen_stride((int32_t)w);
        pixels = s > 0 ? (uint8_t *)calloc((size_t)h, (size_t)s) : nullptr;
        if (!pixels) {
            XIRR_LOG(2, "xirr_bitmap: no memory for a %d x %d screen bitmap.\n", (int)w, (int)h);
            capacity_width = capacity_height = stride = 0;
            return 0;
        }
        capacity_width = (int32_t)w;
        capacity_height = (int32_t)h;
        stride = s;
        grow_room = 0;
        generation++;
    }
    cairo_surface_t *s =
        cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, screen_width, screen_height, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        XIRR_LOG(2, "xirr_bitmap: no %d x %d screen surface (%s).\n", (int)screen_width, (int)screen_height,
                 cairo_status_to_string(cairo_surface_status(s)));
        cairo_surface_destroy(s);
        return 0;
    }
    surface = s;
    return 1;
}

cairo_surface_t *xirr_bitmap::screen_surface() const { return ensure_surface() ? surface : nullptr; }

int64_t xirr_bitmap::screen_bytes() const { return pixels ? (int64_t)stride * capacity_height : 0; }

void xirr_bitmap::release_pixels()
{
    if (!screen) return;
    drop_surface();
    xirr_free_and_null(&pixels);
    capacity_width = capacity_height = stride = 0;
    grow_room = 0;
    generation++;
}

void xirr_bitmap::limit_room(int width, int height)
{
    if (!screen) return;
    room_limit_width = width < 0 ? 0 : width;
    room_limit_height = height < 0 ? 0 : height;
}

int xirr_bitmap::resize(int width, int height)
{
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (width == GetWidth() && height == GetHeight()) return 0;
    if (!screen || width > SCREEN_SIDE_MAX || height > SCREEN_SIDE_MAX) {
        *this = xirr_bitmap(width, height, screen ? XIRR_BITMAP_SCREEN : XIRR_BITMAP_TOOLKIT);
        return 1;
    }
    drop_surface();
    screen_width = width;
    screen_height = height;
    generation++;
    if (!pixels) return 1;
    const int fits = width <= capacity_width && height <= capacity_height;
    // A buffer four times the size it now serves goes back (a popup made smaller keeps no large one).
    const int oversized = (int64_t)width * height * 4 < (int64_t)capacity_width * capacity_height;
    if (fits && !oversized) return 1;
    const int outgrown = (width > capacity_width ? 1 : 0) | (height > capacity_height ? 2 : 0);
    release_pixels();
    grow_room = outgrown;
    return 1;
}

// ---- [construction and copying] -----------------------------------------------------------------

xirr_bitmap::xirr_bitmap() : wxBitmap(16, 16, 32) { ClearAlpha(); }

xirr_bitmap::xirr_bitmap(int width, int height) : wxBitmap(width > 0 ? width : 1, height > 0 ? height : 1, 32)
{
    ClearAlpha();
}

// The raw 32-bit access the primitives use exists only for bitmaps with alpha, so an image without an
// alpha channel gets an opaque one; an image that has alpha keeps it untouched.
static wxImage with_alpha(const wxImage &image)
{
    if (!image.IsOk() || image.HasAlpha()) return image;
    wxImage copy = image.Copy();
    copy.InitAlpha();
    return copy;
}

// An invalid image gives an invalid bitmap (whose primitives log and draw nothing), not a toolkit assertion.
static wxBitmap bitmap_from_image(const wxImage &image)
{
    if (!image.IsOk()) return wxBitmap();
    return wxBitmap(with_alpha(image), -1, 1.0);
}

xirr_bitmap::xirr_bitmap(const wxImage &image) : wxBitmap(bitmap_from_image(image)) {}

// The toolkit shares bitmap data by reference; a sub-bitmap of the whole area is a real copy.
static wxBitmap independent_copy(const wxBitmap &source)
{
    if (!source.IsOk()) return wxBitmap();
    return source.GetSubBitmap(wxRect(0, 0, source.GetWidth(), source.GetHeight()));
}

xirr_bitmap::xirr_bitmap(int width, int height, xirr_bitmap_store store)
{
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    if (store == XIRR_BITMAP_SCREEN && width <= SCREEN_SIDE_MAX && height <= SCREEN_SIDE_MAX) {
        screen = 1;
        screen_width = width;
        screen_height = height;
        return;
    }
    if (store == XIRR_BITMAP_SCREEN)
        XIRR_LOG(2, "xirr_bitmap: no %d x %d screen surface (a side over %d), using a toolkit bitmap.\n", width,
                 height, SCREEN_SIDE_MAX);
    wxBitmap::operator=(wxBitmap(width, height, 32));
    ClearAlpha();
}

// A copy of a screen bitmap is a screen bitmap of the same size holding the same pixels (a buffer of
// just its size); when the source's pixels cannot be had, the copy's are undefined.
xirr_bitmap::xirr_bitmap(const xirr_bitmap &other) : wxBitmap(other.screen ? wxBitmap() : independent_copy(other))
{
    if (!other.screen) return;
    screen = 1;
    screen_width = other.screen_width;
    screen_height = other.screen_height;
    if (!other.pixels || !other.ensure_surface() || !ensure_surface()) return;
    cairo_surface_flush(other.surface);
    for (int32_t y = 0; y < screen_height; y++)
        memcpy(pixels + (int64_t)y * stride, other.pixels + (int64_t)y * other.stride, (size_t)screen_width * 4);
    cairo_surface_mark_dirty(surface);
}

xirr_bitmap &xirr_bitmap::operator=(const xirr_bitmap &other)
{
    if (this == &other) return *this;
    xirr_bitmap copy(other);
    std::swap(screen, copy.screen);
    std::swap(screen_width, copy.screen_width);
    std::swap(screen_height, copy.screen_height);
    std::swap(pixels, copy.pixels);
    std::swap(capacity_width, copy.capacity_width);
    std::swap(capacity_height, copy.capacity_height);
    std::swap(stride, copy.stride);
    std::swap(grow_room, copy.grow_room);
    std::swap(surface, copy.surface);
    generation = copy.generation + generation + 1;  // never the value before
    wxBitmap::operator=(static_cast<const wxBitmap &>(copy));
    return *this;
}

xirr_bitmap::~xirr_bitmap()
{
    drop_surface();
    free(pixels);
}

int xirr_bitmap::GetWidth() const { return screen ? screen_width : wxBitmap::GetWidth(); }

int xirr_bitmap::GetHeight() const { return screen ? screen_height : wxBitmap::GetHeight(); }

int xirr_bitmap::GetDepth() const { return screen ? 32 : wxBitmap::GetDepth(); }

// ---- [the blit to the screen] -------------------------------------------------------------------

// The paint context's cairo context, or NULL when the toolkit does not paint through cairo.
static cairo_t *cairo_of(wxDC &dc)
{
    wxGraphicsContext *gc = dc.GetGraphicsContext();
    if (!gc || gc->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer()) return nullptr;
    return static_cast<cairo_t *>(gc->GetNativeContext());
}

wxImage xirr_bitmap::ConvertToImage() const
{
    if (!screen) return wxBitmap::ConvertToImage();
    const int w = GetWidth(), h = GetHeight();
    wxImage image(w, h, false);
    if (!image.IsOk()) return wxImage();
    xirr_bitmap_pixels px(const_cast<xirr_bitmap &>(*this));
    if (!px.ok()) return wxImage();
    unsigned char *rgb = image.GetData();
    for (int y = 0; y < h; y++) {
        const uint8_t *p = px.view.data + (int64_t)y * px.view.stride;
        for (int x = 0; x < w; x++, p += 4, rgb += 3) {
            rgb[0] = p[px.view.red_offset];
            rgb[1] = p[px.view.green_offset];
            rgb[2] = p[px.view.blue_offset];
        }
    }
    image.InitAlpha();
    return image;
}

// The toolkit's way, for a toolkit bitmap or a context without cairo: a screen bitmap is first turned
// into a toolkit bitmap (a conversion per blit, which the screen store exists to avoid).
static int blit_through_toolkit(wxDC &dc, xirr_bitmap *bitmap, const wxRegion *area, int x, int y)
{
    wxBitmap converted;
    const wxBitmap *source = bitmap;
    if (bitmap->store() == XIRR_BITMAP_SCREEN) {
        wxImage image = bitmap->ConvertToImage();
        if (!image.IsOk()) return 0;
        converted = wxBitmap(image);
        source = &converted;
    }
    if (!source->IsOk()) return 0;
    if (area) dc.SetDeviceClippingRegion(*area);
    dc.DrawBitmap(*source, x, y, false);
    if (area) dc.DestroyClippingRegion();
    return 1;
}

int xirr_bitmap::blit_to_paint_dc(wxDC &dc, const wxRegion *area, int x, int y)
{
    cairo_t *cr = screen && ensure_surface() ? cairo_of(dc) : nullptr;
    if (!cr) {
        if (blit_through_toolkit(dc, this, area, x, y)) return 1;
        XIRR_LOG(2, "Error in xirr_bitmap::blit_to_paint_dc(), nothing to draw.\n");
        return 0;
    }
    // The surface is opaque (RGB24): the source operator is a plain copy, row by row. Each rectangle of
    // the area is its own copy: clipped to an area of several rectangles, cairo works over the area's
    // whole extent, and the extent of the strips between child windows is the whole window (one copy
    // clipped to the area kept some 2-3 MB more resident in the latency bench's resize and popup cases,
    // at the same speed).
    // Each copy goes in bands of at most BLIT_BAND_BYTES: cairo hands an image to the X server through
    // shared memory it keeps in pools sized for the largest image it has sent (eight times its size,
    // rounded up to a power of two), and a larger image takes a new pool, whose pages the kernel then
    // supplies while the image is written into it. Bands keep every image, and so the pool, the same
    // size whatever the window's: the first growth of the frame to 1500 x 960 took a 32 MB pool in the
    // middle of the text view's paint (its 3 MB image, some 20 ms of page faults where a fresh page costs
    // 30 us). Smaller bands made it worse: pools that fill before the X server has read them are made
    // and dropped again and again (256 KB bands doubled the client's CPU time over a round of resizes).
    const wxRect whole(x, y, screen_width, screen_height);
    cairo_surface_flush(surface);
    auto copy = [&](const wxRect &rect) {
        const int64_t row_bytes = (int64_t)rect.width * 4;
        const int band_rows = (int)(row_bytes > 0 && row_bytes < BLIT_BAND_BYTES ? BLIT_BAND_BYTES / row_bytes : 1);
        for (int top = rect.y; top < rect.y + rect.height; top += band_rows) {
            const int rows = band_rows < rect.y + rect.height - top ? band_rows : rect.y + rect.height - top;
            // The band as an image of its own over the same pixels, so cairo takes just these.
            uint8_t *first = pixels + (int64_t)(top - y) * stride + (int64_t)(rect.x - x) * 4;
            cairo_surface_t *band =
                cairo_image_surface_create_for_data(first, CAIRO_FORMAT_RGB24, rect.width, rows, stride);
            if (cairo_surface_status(band) == CAIRO_STATUS_SUCCESS) {
                cairo_save(cr);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_surface(cr, band, rect.x, top);
                cairo_rectangle(cr, rect.x, top, rect.width, rows);
                cairo_fill(cr);
                cairo_restore(cr);
            }
            cairo_surface_destroy(band);
        }
    };
    if (!area) {
        copy(whole);
    } else {
        for (wxRegionIterator r(*area); r; ++r) {
            const wxRect rect = r.GetRect().Intersect(whole);
            if (!rect.IsEmpty()) copy(rect);
        }
    }
    // The toolkit draws a window without a buffer of its own, into cairo's surface of the X window; a
    // copy that covers the whole window cairo may keep in shared memory of its own and hand the X server
    // only when that surface is next flushed, which nothing else does (a self-drawing window with an X
    // window of its own, the group display over the text, showed nothing until it went away).
    cairo_surface_flush(cairo_get_target(cr));
    return 1;
}

// ---- [primitives] -------------------------------------------------------------------------------

void xirr_bitmap::ClearAlpha()
{
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("ClearAlpha", "");
    xirr_pv_clear_alpha(&px.view);
}

void xirr_bitmap::Clear(const xirr_rgb *colour)
{
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("Clear", "");
    xirr_pv_clear(&px.view, colour);
}

void xirr_bitmap::SetPixel(int x, int y, const xirr_rgb *colour)
{
    if ((!screen && !IsOk()) || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    xirr_bitmap_pixels px(*this);
    xirr_pv_set_pixel(&px.view, x, y, colour);
}

void xirr_bitmap::SetPixelRGB(int x, int y, int red, int green, int blue)
{
    if ((!screen && !IsOk()) || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    xirr_bitmap_pixels px(*this);
    xirr_pv_set_pixel_rgb(&px.view, x, y, red, green, blue);
}

void xirr_bitmap::GetTextExtent(const xirr_font *font, const char *text, int *width, int *height) const
{
    if (!text) return;
    if (!font) {
        if (width) *width = 0;
        if (height) *height = 0;
        return;
    }
    font->get_text_extent(text, width, height);
}

void xirr_bitmap::DrawText(const xirr_font *font, const char *text, int x, int y, const xirr_rgb *fg,
                           const xirr_rgb *bg)
{
    if (!text || !font) return;
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("DrawTextGlyph", "dest ");
    xirr_pv_draw_text(&px.view, font->coverage_table(), text, x, y, fg, bg);
}

void xirr_bitmap::DrawTextTransparent(const xirr_font *font, const char *text, int x, int y, const xirr_rgb *colour)
{
    if (!text || !font) return;
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("DrawTextGlyphTransparent", "dest ");
    xirr_pv_draw_text_transparent(&px.view, font->coverage_table(), text, x, y, colour);
}

void xirr_bitmap::DrawTextGlyph(xirr_bitmap *glyph, int x, int y, const xirr_rgb *fg, const xirr_rgb *bg)
{
    xirr_bitmap_pixels dst(*this);
    if (!dst.ok()) return log_pixel_failure("DrawTextGlyph", "dest ");
    if (!glyph) return log_pixel_failure("DrawTextGlyph", "src ");
    xirr_bitmap_pixels src(*glyph);
    if (!src.ok()) return log_pixel_failure("DrawTextGlyph", "src ");
    xirr_coverage_view c = xirr_coverage_of_view(&src.view);
    xirr_pv_draw_glyph(&dst.view, &c, x, y, fg, bg);
}

void xirr_bitmap::DrawTextGlyphTransparent(xirr_bitmap *glyph, int x, int y, const xirr_rgb *colour)
{
    xirr_bitmap_pixels dst(*this);
    if (!dst.ok()) return log_pixel_failure("DrawTextGlyphTransparent", "dest ");
    if (!glyph) return log_pixel_failure("DrawTextGlyphTransparent", "src ");
    xirr_bitmap_pixels src(*glyph);
    if (!src.ok()) return log_pixel_failure("DrawTextGlyphTransparent", "src ");
    xirr_coverage_view c = xirr_coverage_of_view(&src.view);
    xirr_pv_draw_glyph_transparent(&dst.view, &c, x, y, colour);
}

// A bitmap drawn into itself: copy the source first so the two pixel requests never overlap.
void xirr_bitmap::DrawBitmapIgnoreAlpha(xirr_bitmap *source, int x, int y)
{
    xirr_bitmap_pixels dst(*this);
    if (!dst.ok()) return log_pixel_failure("DrawBitmapIgnoreAlpha", "dest ");
    if (!source) return log_pixel_failure("DrawBitmapIgnoreAlpha", "src ");
    if (source == this) {
        xirr_bitmap copy(*source);
        xirr_bitmap_pixels src(copy);
        if (!src.ok()) return log_pixel_failure("DrawBitmapIgnoreAlpha", "src ");
        return xirr_pv_blit_ignore_alpha(&dst.view, &src.view, x, y);
    }
    xirr_bitmap_pixels src(*source);
    if (!src.ok()) return log_pixel_failure("DrawBitmapIgnoreAlpha", "src ");
    xirr_pv_blit_ignore_alpha(&dst.view, &src.view, x, y);
}

void xirr_bitmap::DrawBitmapUseAlpha(xirr_bitmap *source, int x, int y)
{
    xirr_bitmap_pixels dst(*this);
    if (!dst.ok()) return log_pixel_failure("DrawBitmapUseAlpha", "dest ");
    if (!source) return log_pixel_failure("DrawBitmapUseAlpha", "src ");
    if (source == this) {
        xirr_bitmap copy(*source);
        xirr_bitmap_pixels src(copy);
        if (!src.ok()) return log_pixel_failure("DrawBitmapUseAlpha", "src ");
        return xirr_pv_blit_use_alpha(&dst.view, &src.view, x, y);
    }
    xirr_bitmap_pixels src(*source);
    if (!src.ok()) return log_pixel_failure("DrawBitmapUseAlpha", "src ");
    xirr_pv_blit_use_alpha(&dst.view, &src.view, x, y);
}

void xirr_bitmap::DrawFilledCircle(int cx, int cy, int radius, const xirr_rgb *colour)
{
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("DrawFilledCircle", "");
    xirr_pv_fill_circle(&px.view, cx, cy, radius, colour);
}

void xirr_bitmap::DrawFilledRectangle(int x1, int y1, int x2, int y2, const xirr_rgb *colour)
{
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("DrawFilledRectangle", "");
    xirr_pv_fill_rect(&px.view, x1, y1, x2, y2, colour);
}

void xirr_bitmap::DrawXGradientRectangle(int x1, int y1, int x2, int y2, const xirr_rgb *start, const xirr_rgb *end)
{
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("DrawXGradientRectangle", "");
    xirr_pv_x_gradient_rect(&px.view, x1, y1, x2, y2, start, end);
}

void xirr_bitmap::DrawYGradientRectangle(int x1, int y1, int x2, int y2, const xirr_rgb *start, const xirr_rgb *end)
{
    xirr_bitmap_pixels px(*this);
    if (!px.ok()) return log_pixel_failure("DrawYGradientRectangle", "");
    xirr_pv_y_gradient_rect(&px.view, x1, y1, x2, y2, start, end);
}

// Lines take the pixel data once per line, not once per pixel; without it they draw nothing, silently.
void xirr_bitmap::DrawLine(int x1, int y1, int x2, int y2, const xirr_rgb *colour)
{
    xirr_bitmap_pixels px(*this);
    xirr_pv_draw_line(&px.view, x1, y1, x2, y2, colour);
}

void xirr_bitmap::DrawGradientLine(int x1, int y1, int x2, int y2, const xirr_rgb *start, const xirr_rgb *end)
{
    xirr_bitmap_pixels px(*this);
    xirr_pv_draw_gradient_line(&px.view, x1, y1, x2, y2, start, end);
}

void xirr_bitmap::DrawPolygon(int count, const xirr_point *points, int ox, int oy, const xirr_rgb *outline,
                              const xirr_rgb *fill)
{
    if (count < 3 || count > XIRR_POLYGON_MAX_POINTS) {
        xirr_pv_draw_polygon(nullptr, count, points, ox, oy, outline, fill);  // logs the count
        return;
    }
    xirr_bitmap_pixels px(*this);
    xirr_pv_draw_polygon(&px.view, count, points, ox, oy, outline, fill);
}
