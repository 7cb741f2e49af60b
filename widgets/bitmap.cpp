// bitmap.cpp - xirr_bitmap: construction and copying through the toolkit, and the drawing primitives as
// thin wrappers that take the raw pixel data once and draw through pixel_view.cpp.
#include "bitmap.h"

#include <wx/image.h>

#include "debug_log.h"
#include "font.h"

// ---------------------------------------------------------------------------------------------
// Raw pixel access
// ---------------------------------------------------------------------------------------------

xirr_bitmap_pixels::xirr_bitmap_pixels(wxBitmap &bitmap)
{
    view = xirr_make_pixel_view(nullptr, 0, 0, 0, 0, 1, 2, 3);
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

// Logs a failed pixel-data request at debug level 2 ("pixel data failed?" lines end with a newline).
static void log_pixel_failure(const char *operation, const char *which)
{
    XIRR_LOG(2, "Error in xirr_bitmap::%s(), pixel data %sfailed?\n", operation, which);
}

// ---------------------------------------------------------------------------------------------
// Construction and copying
// ---------------------------------------------------------------------------------------------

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

xirr_bitmap::xirr_bitmap(const xirr_bitmap &other) : wxBitmap(independent_copy(other)) {}

xirr_bitmap &xirr_bitmap::operator=(const xirr_bitmap &other)
{
    if (this != &other) wxBitmap::operator=(independent_copy(other));
    return *this;
}

xirr_bitmap::~xirr_bitmap() {}

// ---------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------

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
    if (!IsOk() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    xirr_bitmap_pixels px(*this);
    xirr_pv_set_pixel(&px.view, x, y, colour);
}

void xirr_bitmap::SetPixelRGB(int x, int y, int red, int green, int blue)
{
    if (!IsOk() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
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
