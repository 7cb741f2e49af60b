// bitmap_font_wxtest.cpp - xirr_bitmap over real toolkit bitmaps (channel order, copies, failures) and
// xirr_font's glyph cache (metrics, fixed-width relations, rebuilds, attribute copies, global fonts).
#include <gtest/gtest.h>
#include <wx/image.h>

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>

#include "bitmap.h"
#include "debug_log.h"
#include "font.h"
#include "test_env.h"

namespace {

// Pure black, white and red differ in at least one channel from each other, so a pixel left
// untouched or written with swapped channels fails the comparisons below.
const xirr_rgb kBlack = {0, 0, 0};
const xirr_rgb kWhite = {255, 255, 255};
const xirr_rgb kRed = {255, 0, 0};

// Reads one pixel through the toolkit's own conversion, not through our view, so a wrong channel
// order would show.
xirr_rgb toolkit_pixel(const wxBitmap &b, int x, int y)
{
    // Converts the whole bitmap for every sampled pixel; slow, but the bitmaps in these tests are
    // small and each read goes through the toolkit alone.
    wxImage img = b.ConvertToImage();
    return xirr_rgb{img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y)};
}

// Compares only the three colour channels; alpha is not part of xirr_rgb.
bool same(const xirr_rgb &a, const xirr_rgb &b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// Sum of the glyph's coverage: how much ink the toolkit put down.
long ink(const xirr_font &f, int code)
{
    // The coverage table is indexed by character code; a missing glyph or one without coverage
    // data counts as zero ink instead of being dereferenced.
    const xirr_glyph_coverage *g = f.coverage_table()[code];
    long sum = 0;
    if (g && g->coverage)
        for (int i = 0; i < g->width * g->height; i++) sum += g->coverage[i];
    return sum;
}

// The caller owns the returned font; every test here holds it in a std::unique_ptr.
xirr_font *teletype(int size)
{
    return new xirr_font(size, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                         wxFONTENCODING_DEFAULT);
}

}  // namespace

TEST(Bitmap, SizesAlphaAndChannelOrderAgreeWithTheToolkit)
{
    // A default-constructed bitmap is 16 by 16 pixels.
    xirr_bitmap def;
    EXPECT_EQ(def.GetWidth(), 16);
    EXPECT_EQ(def.GetHeight(), 16);
    xirr_bitmap b(7, 5);
    EXPECT_EQ(b.GetWidth(), 7);
    EXPECT_EQ(b.GetHeight(), 5);
    {
        // The pixel view lives in its own block, so it is gone before the drawing calls and
        // toolkit reads below.
        xirr_bitmap_pixels px(b);
        ASSERT_TRUE(px.ok());
        EXPECT_EQ(px.view.width, 7);
        EXPECT_EQ(px.view.height, 5);
        // Four bytes per pixel, rows stride bytes apart; a fresh bitmap must be fully opaque at
        // every one of the 35 pixels.
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 7; x++) EXPECT_EQ(px.view.data[y * px.view.stride + x * 4 + px.view.alpha_offset], 255);
    }
    const xirr_rgb c = {10, 120, 230};
    b.Clear(&kBlack);
    b.SetPixel(2, 3, &c);
    b.SetPixelRGB(6, 4, 1, 2, 3);
    // Width is 7, so x = 7 is one past the last column and the call must change nothing.
    b.SetPixel(7, 0, &kWhite);  // outside: nothing
    // Corners are inclusive: (0,0) to (1,0) fills x = 0 and x = 1 of row 0, which is why (1,0) is
    // red and (2,0) stays black.
    b.DrawFilledRectangle(0, 0, 1, 0, &kRed);
    EXPECT_TRUE(same(toolkit_pixel(b, 2, 3), c));
    EXPECT_TRUE(same(toolkit_pixel(b, 6, 4), xirr_rgb{1, 2, 3}));
    EXPECT_TRUE(same(toolkit_pixel(b, 1, 0), kRed));
    EXPECT_TRUE(same(toolkit_pixel(b, 2, 0), kBlack));
}

TEST(Bitmap, CopiesAreIndependent)
{
    xirr_bitmap src(6, 4);
    src.Clear(&kRed);
    xirr_bitmap assigned(2, 2);
    // Assigning a 6 by 4 bitmap into a 2 by 2 one takes the source's size as well as its pixels.
    assigned = src;
    xirr_bitmap constructed(src);
    // Clearing the source afterwards, and later clearing one copy, must not reach the other
    // copies; each keeps its own pixel data.
    src.Clear(&kWhite);
    EXPECT_EQ(assigned.GetWidth(), 6);
    EXPECT_TRUE(same(toolkit_pixel(assigned, 5, 3), kRed));
    EXPECT_TRUE(same(toolkit_pixel(constructed, 0, 0), kRed));
    constructed.Clear(&kBlack);
    EXPECT_TRUE(same(toolkit_pixel(assigned, 0, 0), kRed));
    EXPECT_TRUE(same(toolkit_pixel(src, 0, 0), kWhite));
}

TEST(Bitmap, BlitsBetweenToolkitBitmaps)
{
    xirr_bitmap src(10, 10);
    src.Clear(&kRed);
    src.DrawFilledRectangle(5, 5, 9, 9, &kWhite);
    xirr_bitmap dst(8, 8);
    dst.Clear(&kBlack);
    // At offset (-3,-3) each dst(x,y) reads src(x+3,y+3): dst(1,1) is src(4,4), red; dst(2,2) is
    // src(5,5), white; dst(6,6) is src(9,9), white; dst(7,7) would be src(10,10), outside, so it
    // stays black.
    dst.DrawBitmapIgnoreAlpha(&src, -3, -3);
    EXPECT_TRUE(same(toolkit_pixel(dst, 1, 1), kRed));
    EXPECT_TRUE(same(toolkit_pixel(dst, 2, 2), kWhite));
    EXPECT_TRUE(same(toolkit_pixel(dst, 6, 6), kWhite));
    EXPECT_TRUE(same(toolkit_pixel(dst, 7, 7), kBlack));
    // An image without alpha converted by the toolkit can still be a source.
    wxImage img(3, 2);
    // wxImage created this way has no alpha channel, so the bitmap built from it has none either.
    img.SetRGB(wxRect(0, 0, 3, 2), 0, 200, 0);
    xirr_bitmap from_image(img);
    ASSERT_TRUE(from_image.IsOk());
    // Level two is the level that shows pixel-data failures elsewhere in this file, so an empty
    // log here means the alpha-less source was read without error.
    qtest::set_log_level(2);
    qtest::clear_log();
    dst.DrawBitmapIgnoreAlpha(&from_image, 6, 6);
    EXPECT_EQ(qtest::log_text(), "");
    // The 3 by 2 image placed at (6,6) is clipped to dst's 8 by 8, and dst(7,7) takes image pixel
    // (1,1), green 200.
    EXPECT_TRUE(same(toolkit_pixel(dst, 7, 7), xirr_rgb{0, 200, 0}));
    // Drawing a bitmap into itself reads the old pixels: row 2 is red, red, white x 5, black.
    dst.DrawBitmapIgnoreAlpha(&dst, 2, 0);
    EXPECT_TRUE(same(toolkit_pixel(dst, 2, 2), kRed));
    EXPECT_TRUE(same(toolkit_pixel(dst, 3, 2), kRed));
    EXPECT_TRUE(same(toolkit_pixel(dst, 4, 2), kWhite));
    EXPECT_TRUE(same(toolkit_pixel(dst, 7, 2), kWhite));
}

TEST(Bitmap, MissingPixelDataIsLoggedAtLevelTwoAndDrawsNothing)
{
    // An empty wxImage gives a bitmap whose IsOk() is false, so every pixel-data request on it
    // fails.
    xirr_bitmap broken{wxImage()};
    ASSERT_FALSE(broken.IsOk());
    xirr_bitmap good(4, 4);
    // Each case pairs one failing call with the exact log line it must produce, covering both the
    // destination and the source side of two-bitmap calls.
    struct {
        const char *message;
        std::function<void()> call;
    } cases[] = {
        {"Error in xirr_bitmap::ClearAlpha(), pixel data failed?\n", [&] { broken.ClearAlpha(); }},
        {"Error in xirr_bitmap::Clear(), pixel data failed?\n", [&] { broken.Clear(&kRed); }},
        {"Error in xirr_bitmap::DrawFilledCircle(), pixel data failed?\n", [&] { broken.DrawFilledCircle(1, 1, 1, &kRed); }},
        {"Error in xirr_bitmap::DrawFilledRectangle(), pixel data failed?\n",
         [&] { broken.DrawFilledRectangle(0, 0, 1, 1, &kRed); }},
        {"Error in xirr_bitmap::DrawXGradientRectangle(), pixel data failed?\n",
         [&] { broken.DrawXGradientRectangle(0, 0, 1, 1, &kRed, &kWhite); }},
        {"Error in xirr_bitmap::DrawYGradientRectangle(), pixel data failed?\n",
         [&] { broken.DrawYGradientRectangle(0, 0, 1, 1, &kRed, &kWhite); }},
        {"Error in xirr_bitmap::DrawTextGlyph(), pixel data dest failed?\n",
         [&] { broken.DrawTextGlyph(&good, 0, 0, &kWhite, &kBlack); }},
        {"Error in xirr_bitmap::DrawTextGlyph(), pixel data src failed?\n",
         [&] { good.DrawTextGlyph(&broken, 0, 0, &kWhite, &kBlack); }},
        {"Error in xirr_bitmap::DrawTextGlyphTransparent(), pixel data dest failed?\n",
         [&] { broken.DrawTextGlyphTransparent(&good, 0, 0, &kWhite); }},
        {"Error in xirr_bitmap::DrawTextGlyphTransparent(), pixel data src failed?\n",
         [&] { good.DrawTextGlyphTransparent(&broken, 0, 0, &kWhite); }},
        {"Error in xirr_bitmap::DrawBitmapIgnoreAlpha(), pixel data dest failed?\n",
         [&] { broken.DrawBitmapIgnoreAlpha(&good, 0, 0); }},
        {"Error in xirr_bitmap::DrawBitmapIgnoreAlpha(), pixel data src failed?\n",
         [&] { good.DrawBitmapIgnoreAlpha(&broken, 0, 0); }},
        {"Error in xirr_bitmap::DrawBitmapUseAlpha(), pixel data dest failed?\n",
         [&] { broken.DrawBitmapUseAlpha(&good, 0, 0); }},
        {"Error in xirr_bitmap::DrawBitmapUseAlpha(), pixel data src failed?\n",
         [&] { good.DrawBitmapUseAlpha(&broken, 0, 0); }},
    };
    // Each call runs twice: at level two it logs exactly its message, at level one it logs nothing
    // at all.
    for (auto &k : cases) {
        qtest::set_log_level(2);
        qtest::clear_log();
        k.call();
        EXPECT_EQ(qtest::log_text(), k.message);
        qtest::set_log_level(1);
        qtest::clear_log();
        k.call();
        EXPECT_EQ(qtest::log_text(), "") << k.message;
    }
    // Single pixels and lines fail silently.
    qtest::set_log_level(3);
    qtest::clear_log();
    broken.SetPixel(0, 0, &kRed);
    broken.SetPixelRGB(0, 0, 1, 2, 3);
    broken.DrawLine(0, 0, 3, 3, &kRed);
    broken.DrawGradientLine(0, 0, 3, 3, &kRed, &kWhite);
    EXPECT_EQ(qtest::log_text(), "");
}

TEST(Font, GlyphSizesAndFixedWidthRelations)
{
    std::unique_ptr<xirr_font> f(teletype(12));
    int w = -1, h = -1;
    // Codes outside 32..126, including negatives, zero and DEL, have no glyph; w and h are reset
    // to -1 each round so the check proves 0 was written.
    for (int code : {31, 127, 200, -1, 0}) {
        w = h = -1;
        f->get_glyph_size(code, &w, &h);
        EXPECT_EQ(w, 0) << code;
        EXPECT_EQ(h, 0) << code;
    }
    // Null output pointers are allowed and skipped.
    f->get_glyph_size('A', nullptr, nullptr);  // writes nothing, does not fail
    int aw = 0, ah = 0;
    f->get_glyph_size('A', &aw, &ah);
    EXPECT_GT(aw, 0);
    EXPECT_GT(ah, 0);
    // Every glyph as tall as the line.
    for (int c = 32; c <= 126; c++) {
        f->get_glyph_size(c, &w, &h);
        EXPECT_EQ(h, ah) << c;
    }
    int tw = 0, th = 0;
    f->get_text_extent("A", &tw, &th);
    EXPECT_EQ(tw, aw);
    int abw = 0, abh = 0;
    f->get_text_extent("AB", &abw, &abh);
    // With a fixed-width face "AB" is exactly twice "A", and the height does not grow with length.
    EXPECT_EQ(abw, 2 * tw);
    EXPECT_EQ(abh, th);
    // Control characters and DEL measure as nothing, so a string of only those gives 0 by 0.
    f->get_text_extent("\x01\x02\x1b\x7f", &tw, &th);
    EXPECT_EQ(tw, 0);
    EXPECT_EQ(th, 0);
    // A null string writes neither output: the 5s set just before must survive.
    tw = th = 5;
    f->get_text_extent(nullptr, &tw, &th);
    EXPECT_EQ(tw, 5);
    EXPECT_EQ(th, 5);
    // The bitmap measures the same way.
    xirr_bitmap b(4, 4);
    b.GetTextExtent(f.get(), "AB", &tw, &th);
    EXPECT_EQ(tw, abw);
    EXPECT_EQ(th, abh);
    b.GetTextExtent(f.get(), "", &tw, &th);
    EXPECT_EQ(tw, 0);
    EXPECT_EQ(th, 0);
    // Copying is compiled out, so glyph caches cannot be shared or freed twice between font
    // objects.
    static_assert(!std::is_copy_constructible_v<xirr_font> && !std::is_copy_assignable_v<xirr_font>,
                  "a font owns its glyphs");
}

TEST(Font, EverySizeChangeRebuildsOnce)
{
    std::unique_ptr<xirr_font> f(teletype(10));
    // Construction counts as the first build.
    EXPECT_EQ(f->build_count(), 1);
    int h10 = 0;
    f->get_glyph_size('M', nullptr, &h10);
    // SetPointSize does not compare with the current size; every call rebuilds the glyphs.
    f->SetPointSize(10);  // the same size again still rebuilds
    EXPECT_EQ(f->build_count(), 2);
    f->SetPointSize(20);
    EXPECT_EQ(f->build_count(), 3);
    int h20 = 0;
    f->get_glyph_size('M', nullptr, &h20);
    EXPECT_GT(h20, h10);
    // A fractional size also rebuilds, and its 'M' height must fall strictly between the 10 and 20
    // point heights.
    f->SetFractionalPointSize(15.5);
    EXPECT_EQ(f->build_count(), 4);
    int h15 = 0;
    f->get_glyph_size('M', nullptr, &h15);
    EXPECT_GT(h15, h10);
    EXPECT_LT(h15, h20);
    EXPECT_GT(ink(*f, 'M'), 0);
}

// The ink boxes are the glyphs' own after every rebuild, shrinking too: each box lies inside its glyph,
// holds every inked coverage byte and is tight (its first and last rows and columns hold ink).
TEST(Font, InkBoxesFollowEveryRebuild)
{
    std::unique_ptr<xirr_font> f(teletype(10));
    // Sizes go up, down, then up, so boxes left over from a larger build would stick out of the
    // smaller glyphs at 6 points.
    for (int points : {20, 6, 15}) {
        SCOPED_TRACE(points);
        f->SetPointSize(points);
        const xirr_glyph_coverage *const *glyphs = f->coverage_table();
        const xirr_glyph_ink *boxes = f->ink_table();
        int inked = 0, tallest = 0;
        for (int c = 32; c <= 126; c++) {
            const xirr_glyph_coverage *g = glyphs[c];
            ASSERT_NE(g, nullptr);
            if (g->height > tallest) tallest = g->height;
            const xirr_glyph_ink &b = boxes[c];
            // Index 0 marks ink seen on the box's first row or column, index 1 ink on its last,
            // proving the box is tight.
            int rows_seen[2] = {0, 0}, cols_seen[2] = {0, 0};
            int outside = 0;
            for (int y = 0; g->coverage && y < g->height; y++)
                for (int x = 0; x < g->width; x++) {
                    if (!g->coverage[y * g->width + x]) continue;
                    // Boxes are half-open: top and left inclusive, bottom and right exclusive.
                    outside += y < b.top || y >= b.bottom || x < b.left || x >= b.right;
                    rows_seen[0] |= y == b.top;
                    rows_seen[1] |= y == b.bottom - 1;
                    cols_seen[0] |= x == b.left;
                    cols_seen[1] |= x == b.right - 1;
                }
            EXPECT_EQ(outside, 0) << (char)c;
            // An empty box has top equal to bottom; only the containment check applies to it.
            if (b.bottom == b.top) continue;  // no ink (a space)
            inked++;
            EXPECT_TRUE(b.top >= 0 && b.bottom <= g->height && b.left >= 0 && b.right <= g->width) << (char)c;
            EXPECT_TRUE(rows_seen[0] && rows_seen[1] && cols_seen[0] && cols_seen[1]) << (char)c;
        }
        // Nearly all of the 95 printable glyphs must carry ink; only blanks such as the space may
        // lack it.
        EXPECT_GT(inked, 90);
        // tallest_glyph() must follow the rebuild, not keep the height of an earlier size.
        EXPECT_EQ(f->tallest_glyph(), tallest);
    }
}

TEST(Font, CopyAttributesTakesFaceStyleWeightAndSize)
{
    std::unique_ptr<xirr_font> f(teletype(10));
    std::unique_ptr<xirr_font> normal14(teletype(14));
    wxFont bold(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, wxEmptyString);
    const int before = f->build_count();
    // A copy that changes both size and weight still costs exactly one rebuild.
    f->copy_attributes(bold);
    EXPECT_EQ(f->build_count(), before + 1);
    EXPECT_EQ(f->GetPointSize(), 14);
    EXPECT_EQ(f->GetWeight(), wxFONTWEIGHT_BOLD);
    // Rendered bold: more ink than the normal weight of the same face and size.
    EXPECT_GT(ink(*f, 'W'), ink(*normal14, 'W'));
}

TEST(Font, TextDrawsFromTheGlyphs)
{
    std::unique_ptr<xirr_font> f(teletype(12));
    int w = 0, h = 0;
    f->get_text_extent("Hi", &w, &h);
    xirr_bitmap b(w + 10, h + 4);
    b.Clear(&kBlack);
    // The \x01 between the letters measures as nothing and draws nothing, so the result matches
    // "Hi" and fits in w.
    b.DrawText(f.get(), "H\x01i", 0, 0, &kWhite, &kRed);
    // Background where the glyphs have no ink, white-ish ink, nothing past the text.
    int inked = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            xirr_rgb p = toolkit_pixel(b, x, y);
            // The red background has zero green and white ink raises it, so any pixel with green 0
            // inside the text box must be exactly the background.
            if (p.green > 0) inked++;
            if (p.green == 0) {
                EXPECT_TRUE(same(p, kRed)) << x << "," << y;
            }
        }
    EXPECT_GT(inked, 0);
    // The pixel just right of the text and the one just below it keep the black clear colour.
    EXPECT_TRUE(same(toolkit_pixel(b, w, 0), kBlack));
    EXPECT_TRUE(same(toolkit_pixel(b, 0, h), kBlack));
    // The glyph bitmap drawn directly gives the same pixels as the text.
    xirr_bitmap c(w + 10, h + 4);
    c.Clear(&kBlack);
    c.DrawTextGlyph(f->glyph('H'), 0, 0, &kWhite, &kRed);
    int hw = 0;
    f->get_glyph_size('H', &hw, nullptr);
    // 'i' goes right after 'H', at the width of 'H'; comparing raw RGB data, three bytes a pixel,
    // shows DrawText places glyphs the same way.
    c.DrawTextGlyph(f->glyph('i'), hw, 0, &kWhite, &kRed);
    wxImage bi = b.ConvertToImage(), ci = c.ConvertToImage();
    EXPECT_EQ(memcmp(bi.GetData(), ci.GetData(), (size_t)bi.GetWidth() * bi.GetHeight() * 3), 0);
}

TEST(Font, GlobalFontsAreCreatedAsConfigured)
{
    // A return of 1 means all three global fonts were made from the size 10 request.
    ASSERT_EQ(xirr_create_global_fonts(10), 1);
    ASSERT_TRUE(main_font && button_font && label_font);
    EXPECT_EQ(main_font->GetPointSize(), 10);
    // The button font comes out at 7 points while the other two take the requested 10.
    EXPECT_EQ(button_font->GetPointSize(), 7);
    EXPECT_EQ(label_font->GetPointSize(), 10);
    for (xirr_font *f : {main_font, button_font, label_font}) {
        EXPECT_EQ(f->GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_EQ(f->GetWeight(), wxFONTWEIGHT_NORMAL);
        EXPECT_FALSE(f->GetUnderlined());
        int w = 0;
        f->get_glyph_size('x', &w, nullptr);
        EXPECT_GT(w, 0);
    }
    // The teletype fonts are fixed width.
    for (xirr_font *f : {button_font, label_font}) {
        int iw = 0, ww = 0;
        f->get_text_extent("i", &iw, nullptr);
        f->get_text_extent("W", &ww, nullptr);
        EXPECT_EQ(iw, ww);
    }
    xirr_destroy_global_fonts();
    // Destroying resets the global pointers to null, and the second destroy with nulls must not
    // fail.
    EXPECT_EQ(main_font, nullptr);
    xirr_destroy_global_fonts();
}

TEST(Font, CopyingAnEqualFontRebuildsNothingAndEachDifferenceRebuildsOnce)
{
    // Each row changes at most one attribute of a 10 point teletype font and states how many
    // rebuilds that copy must cost.
    struct row {
        const char *what;
        int size;
        wxFontStyle style;
        wxFontWeight weight;
        bool underlined;
        int rebuilds;
    } rows[] = {
        {"the same font again", 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, 0},
        {"another size", 12, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, 1},
        {"bold", 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, 1},
        {"italic", 10, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false, 1},
        {"underlined", 10, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::unique_ptr<xirr_font> f(teletype(10));
        // other starts with the same attributes as f and then has only the row's values changed.
        wxFont other(*f);
        other.SetPointSize(r.size);
        other.SetStyle(r.style);
        other.SetWeight(r.weight);
        other.SetUnderlined(r.underlined);
        const int before = f->build_count();
        f->copy_attributes(other);
        EXPECT_EQ(f->build_count() - before, r.rebuilds);
        EXPECT_EQ(f->GetPointSize(), r.size);
        // and copying the same font once more is free
        f->copy_attributes(other);
        EXPECT_EQ(f->build_count() - before, r.rebuilds);
    }
}
