// font.cpp - xirr_font: glyph rendering through a toolkit memory context, glyph metrics and text
// extents from the coverage tables, and the three global fonts.
#include "font.h"

#include <wx/dcmemory.h>

#include <cstring>

#include "bitmap.h"
#include "debug_log.h"

// The global fonts, owned here: made by xirr_create_global_fonts, deleted by xirr_destroy_global_fonts.
xirr_font *main_font = nullptr;
xirr_font *button_font = nullptr;
xirr_font *label_font = nullptr;

xirr_font::xirr_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight, bool underlined,
                     const wxString &face_name, wxFontEncoding encoding)
    : wxFont(point_size, family, style, weight, underlined, face_name, encoding)
{
    for (int c = 0; c < XIRR_GLYPH_COUNT; c++) {
        glyphs[c] = nullptr;
        coverage[c] = nullptr;
        coverage_store[c] = xirr_glyph_coverage{0, 0, nullptr};
        ink[c] = xirr_glyph_ink{0, 0, 0, 0};
    }
    build_glyphs();
}

xirr_font::~xirr_font() { free_glyphs(); }

void xirr_font::free_glyphs()
{
    for (int c = 0; c < XIRR_GLYPH_COUNT; c++) {
        delete glyphs[c];
        glyphs[c] = nullptr;
        delete[] coverage_store[c].coverage;
        coverage_store[c] = xirr_glyph_coverage{0, 0, nullptr};
        coverage[c] = nullptr;
        ink[c] = xirr_glyph_ink{0, 0, 0, 0};
    }
    tallest = 0;
}

void xirr_font::build_glyphs()
{
    builds++;
    free_glyphs();
    if (!IsOk()) return;

    // The scratch context serves only for measuring: the toolkit measures every single character at
    // the font's full line height, so all glyphs come out equally tall.
    xirr_bitmap scratch(16, 16);
    wxMemoryDC measure(scratch);
    measure.SetFont(*this);
    static const xirr_rgb black = {0, 0, 0};
    for (int c = 32; c <= 126; c++) {
        const wxString one((wxChar)c);
        wxCoord w = 0, h = 0;
        measure.GetTextExtent(one, &w, &h);
        if (w < 0) w = 0;
        if (h < 0) h = 0;
        xirr_glyph_coverage &cov = coverage_store[c];
        cov.width = (int32_t)w;
        cov.height = (int32_t)h;
        cov.coverage = nullptr;
        coverage[c] = &cov;
        if (w == 0 || h == 0) {
            // Keeps its metrics (it still moves the pen) but has no ink; the toolkit has no empty bitmap.
            glyphs[c] = new xirr_bitmap(1, 1);
            glyphs[c]->Clear(&black);
            continue;
        }
        xirr_bitmap *g = new xirr_bitmap((int)w, (int)h);
        g->Clear(&black);
        {
            wxMemoryDC dc(*g);
            dc.SetFont(*this);
            dc.SetTextForeground(*wxWHITE);
            dc.SetTextBackground(*wxBLACK);
            dc.DrawText(one, 0, 0);
        }
        glyphs[c] = g;
        // The coverage copy: one byte per pixel, read by text drawing without the toolkit.
        xirr_bitmap_pixels px(*g);
        if (!px.ok() || px.view.width != w || px.view.height != h) continue;
        cov.coverage = new uint8_t[(size_t)w * (size_t)h];
        for (int32_t y = 0; y < h; y++) {
            const uint8_t *s = px.view.data + y * px.view.stride + px.view.green_offset;
            uint8_t *d = cov.coverage + (size_t)y * (size_t)w;
            for (int32_t x = 0; x < w; x++, s += 4) d[x] = *s;
        }
    }
    // Made here, with the glyphs, so that nothing can draw the new glyphs through the old boxes.
    xirr_glyph_ink_bounds(coverage, ink);
    for (int c = 0; c < XIRR_GLYPH_COUNT; c++)
        if (coverage[c] && coverage[c]->height > tallest) tallest = coverage[c]->height;
}

void xirr_font::SetPointSize(int point_size)
{
    size_change_depth++;
    wxFont::SetPointSize(point_size);
    size_change_depth--;
    build_glyphs();
}

void xirr_font::SetFractionalPointSize(double point_size)
{
    wxFont::SetFractionalPointSize(point_size);
    if (size_change_depth == 0) build_glyphs();
}

void xirr_font::copy_attributes(const wxFont &font)
{
    if (!font.IsOk()) return;
    // Fonts are applied again on every login; an unchanged font keeps its glyphs (95 renderings saved).
    if (IsOk() && GetFaceName() == font.GetFaceName() && GetStyle() == font.GetStyle() &&
        GetUnderlined() == font.GetUnderlined() && GetWeight() == font.GetWeight() &&
        GetPointSize() == font.GetPointSize())
        return;
    SetFaceName(font.GetFaceName());
    SetStyle(font.GetStyle());
    SetUnderlined(font.GetUnderlined());
    SetWeight(font.GetWeight());
    SetPointSize(font.GetPointSize());
}

void xirr_font::get_glyph_size(int code, int *width, int *height) const
{
    int w = 0, h = 0;
    if (code >= 32 && code <= 126 && coverage[code]) {
        w = coverage[code]->width;
        h = coverage[code]->height;
    }
    if (width) *width = w;
    if (height) *height = h;
}

void xirr_font::get_text_extent(const char *text, int *width, int *height) const
{
    if (!text) return;
    int32_t w = 0, h = 0;
    xirr_glyph_text_extent(coverage, text, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

int xirr_create_global_fonts(int main_point_size)
{
    xirr_destroy_global_fonts();
    main_font = new xirr_font(main_point_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                              wxEmptyString, wxFONTENCODING_DEFAULT);
    button_font = new xirr_font(7, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                wxEmptyString, wxFONTENCODING_DEFAULT);
    label_font = new xirr_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                               wxEmptyString, wxFONTENCODING_DEFAULT);
    if (main_font->IsOk() && button_font->IsOk() && label_font->IsOk()) return 1;
    XIRR_LOG(1, "Error in xirr_create_global_fonts(), the toolkit gave no usable font.\n");
    return 0;
}

void xirr_destroy_global_fonts()
{
    delete main_font;
    delete button_font;
    delete label_font;
    main_font = nullptr;
    button_font = nullptr;
    label_font = nullptr;
}
