// font.h - xirr_font, a toolkit font carrying pre-rendered glyphs for the characters 32 to 126, and the
// three global fonts of the client.
//
// The toolkit's text renderer runs only when the glyphs are built: at construction and after every
// point-size change (95 renderings). Each glyph is kept twice: as the white-on-black xirr_bitmap the
// toolkit drew, and as a plain coverage table (its green channel) that text drawing and measuring read
// without any toolkit call; with them the font keeps each glyph's ink box. All glyphs of one font are
// equally tall.
//
// A rebuild renders the glyphs again in place: the table pointers stay the same, so whoever keeps
// anything drawn or derived from the glyphs compares build_count(), never the pointers, to learn that
// they changed.
//
// Main thread only. A font owns its glyphs and cannot be copied.
#pragma once

#include <wx/font.h>

#include "pixel_view.h"

class xirr_bitmap;

class xirr_font : public wxFont {
public:
    // Creates the toolkit font with exactly these values and builds the glyphs.
    xirr_font(int point_size, wxFontFamily family, wxFontStyle style, wxFontWeight weight, bool underlined,
              const wxString &face_name, wxFontEncoding encoding);
    virtual ~xirr_font();
    xirr_font(const xirr_font &) = delete;
    xirr_font &operator=(const xirr_font &) = delete;

    // Renders the table again (old glyphs are deleted). Codes 0 to 31 and 127 never get a glyph.
    void build_glyphs();
    // The toolkit's setters, then build_glyphs, every time (also when the size is unchanged).
    void SetPointSize(int point_size) override;
    void SetFractionalPointSize(double point_size) override;
    // Takes over face name, style, underline and weight of font, then its point size (one rebuild).
    // The family and the encoding stay this font's own. When all five already equal font's, nothing
    // changes and nothing is rebuilt.
    void copy_attributes(const wxFont &font);

    // Glyph size of a code from 32 to 126, else 0 x 0. NULL outputs are not written.
    void get_glyph_size(int code, int *width, int *height) const;
    // Text size from the glyphs: NULL text leaves the outputs untouched, empty or glyph-less text is 0 x 0.
    void get_text_extent(const char *text, int *width, int *height) const;

    // The glyph bitmap of a code (NULL when none). Owned by the font; valid until the next rebuild.
    xirr_bitmap *glyph(int code) const { return (code >= 0 && code < XIRR_GLYPH_COUNT) ? glyphs[code] : nullptr; }
    // XIRR_GLYPH_COUNT coverage pointers (NULL where there is no glyph), for xirr_pv_draw_text and friends.
    // Owned by the font; the same array for the font's whole life, its entries valid until the next rebuild.
    const xirr_glyph_coverage *const *coverage_table() const { return coverage; }
    // The ink box of every glyph (xirr_glyph_ink_bounds of coverage_table()), made with the glyphs, for
    // xirr_pv_draw_text_run. Owned by the font; the same array for its whole life.
    const xirr_glyph_ink *ink_table() const { return ink; }
    // The height of the tallest glyph (how far a line's ink can reach down); 0 without glyphs.
    int32_t tallest_glyph() const { return tallest; }
    // How many times the glyphs were built: it changes exactly when the glyphs, the ink boxes and every
    // metric may have changed.
    int build_count() const { return builds; }

private:
    void free_glyphs();

    xirr_bitmap *glyphs[XIRR_GLYPH_COUNT];                  // owned (new), NULL where there is no glyph
    const xirr_glyph_coverage *coverage[XIRR_GLYPH_COUNT];  // into coverage_store, not owned
    xirr_glyph_coverage coverage_store[XIRR_GLYPH_COUNT];   // each coverage array owned (new[])
    xirr_glyph_ink ink[XIRR_GLYPH_COUNT];
    int32_t tallest = 0;
    int builds = 0;
    int size_change_depth = 0;  // SetPointSize reaches SetFractionalPointSize through the toolkit
};

// The three global fonts, NULL until xirr_create_global_fonts. Owned by this module.
extern xirr_font *main_font;
extern xirr_font *button_font;
extern xirr_font *label_font;

// Creates the global fonts: main_font in the modern family at main_point_size, button_font at 7 and
// label_font at 10 points in the teletype family; normal style and weight, not underlined, empty face
// name, default encoding. Needs the toolkit running. Fonts that already exist are replaced.
// Returns 1 when all three are usable, 0 (and logs at level 1) when the toolkit gave an invalid font.
int xirr_create_global_fonts(int main_point_size);
// Deletes the global fonts and sets them to NULL. Safe to call twice.
void xirr_destroy_global_fonts();
