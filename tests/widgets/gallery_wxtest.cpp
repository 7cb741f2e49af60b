// gallery_wxtest.cpp - draws every drawing primitive and every theme's button colours into one picture,
// build/gallery.png, for a person to look at; checks that the picture was written whole.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <cmath>
#include <string>

#include "bitmap.h"
#include "embedded_window.h"
#include "font.h"
#include "themes.h"

namespace {

// The dark background of the whole picture and of the two small panels, so that white edges and
// coloured frames stand out against it.
const xirr_rgb kWhite = {255, 255, 255};
const xirr_rgb kBlack = {0, 0, 0};
const xirr_rgb kPanel = {24, 24, 28};

// Uses label_font, so the global fonts must exist before any caption is drawn, which the test sees
// to before drawing.
void caption(xirr_bitmap &b, const char *text, int x, int y)
{
    b.DrawTextTransparent(label_font, text, x, y, &kWhite);
}

// One sample button: face, optional hover frame, centred label.
void button(xirr_bitmap &b, int x, int y, int w, int h, const xirr_rgb *face, const xirr_rgb *frame,
            const xirr_rgb *label, const char *text)
{
    // Corners are inclusive, so a button 84 wide at x covers x through x + 83; the four frame
    // lines below trace that same outline.
    b.DrawFilledRectangle(x, y, x + w - 1, y + h - 1, face);
    if (frame) {
        b.DrawLine(x, y, x + w - 1, y, frame);
        b.DrawLine(x, y + h - 1, x + w - 1, y + h - 1, frame);
        b.DrawLine(x, y, x, y + h - 1, frame);
        b.DrawLine(x + w - 1, y, x + w - 1, y + h - 1, frame);
    }
    // The label is centred by halving the spare space: with w 84 and a text 40 wide it starts 22
    // pixels in, and an odd remainder is floored.
    int tw = 0, th = 0;
    b.GetTextExtent(button_font, text, &tw, &th);
    b.DrawTextTransparent(button_font, text, x + (w - tw) / 2, y + (h - th) / 2, label);
}

void draw_primitives(xirr_bitmap &b, int top)
{
    caption(b, "primitives", 8, top);
    const int y = top + 22;
    // Rectangles with corners in both orders, and circles of growing radius.
    const xirr_rgb orange = {240, 140, 20}, teal = {20, 180, 170}, rose = {220, 60, 120}, sky = {80, 140, 255};
    b.DrawFilledRectangle(8, y, 58, y + 40, &orange);
    b.DrawFilledRectangle(100, y + 40, 66, y + 10, &teal);
    // Radii 0, 3, 6, 9 and 12 with centres at x 120, 129, 138, 147 and 156, so the zero radius is
    // drawn too.
    for (int r = 0; r <= 12; r += 3) b.DrawFilledCircle(120 + r * 3, y + 20, r, &rose);
    // Gradients.
    const xirr_rgb g0 = {10, 10, 60}, g1 = {250, 220, 40};
    b.DrawXGradientRectangle(190, y, 290, y + 40, &g0, &g1);
    b.DrawYGradientRectangle(300, y, 340, y + 40, &g1, &g0);
    // A fan of lines and one of gradient lines.
    for (int i = 0; i <= 8; i++) {
        // Nine angles from 0 to a quarter turn in steps of pi/16; y is subtracted because bitmap
        // rows grow downward, so the fan opens upward.
        const double a = i * 3.14159265 / 16;
        b.DrawLine(360, y + 40, 360 + (int)(40 * std::cos(a)), y + 40 - (int)(40 * std::sin(a)), &sky);
        b.DrawGradientLine(410, y + 40, 410 + (int)(40 * std::cos(a)), y + 40 - (int)(40 * std::sin(a)), &kWhite, &rose);
    }
    // A filled star with its outline.
    xirr_point star[10];
    for (int i = 0; i < 10; i++) {
        // Ten points a fifth of pi apart, alternating radius 22 for tips and 9 for notches; i = 0
        // gives (0, -22), the top tip.
        const double a = i * 3.14159265 / 5, r = (i % 2) ? 9 : 22;
        star[i] = xirr_point{(int)(r * std::sin(a)), (int)(-r * std::cos(a))};
    }
    b.DrawPolygon(10, star, 490, y + 22, &kWhite, &orange);
    // Text, opaque and transparent.
    b.DrawText(main_font, "Quillet 0123 ABC xyz", 530, y, &kWhite, &kBlack);
    b.DrawTextTransparent(main_font, "transparent text", 530, y + 22, &g1);
    // Blits: an alpha ramp over black, and a copy of the gradient.
    xirr_bitmap ramp(60, 20);
    ramp.Clear(&sky);
    {
        xirr_bitmap_pixels px(ramp);
        // Alpha rises linearly from 0 at column 0 to 255 at column 59, column 30 giving 129; the
        // enclosing block ends the pixel view before ramp is drawn from.
        for (int yy = 0; yy < 20; yy++)
            for (int xx = 0; xx < 60; xx++) px.view.data[yy * px.view.stride + xx * 4 + px.view.alpha_offset] = (uint8_t)(xx * 255 / 59);
    }
    b.DrawFilledRectangle(690, y, 760, y + 44, &kBlack);
    b.DrawBitmapUseAlpha(&ramp, 695, y + 2);
    b.DrawBitmapIgnoreAlpha(&ramp, 695, y + 24);
    // Widget frame and edges.
    xirr_bitmap panel(40, 40);
    panel.Clear(&kPanel);
    draw_widget_edges(&panel, 40, 40, 15, nullptr);
    b.DrawBitmapIgnoreAlpha(&panel, 770, y);
    panel.Clear(&kPanel);
    draw_widget_frame(&panel, &orange, 40, 40);
    b.DrawBitmapIgnoreAlpha(&panel, 815, y);
}

void draw_themes(xirr_bitmap &b, int top)
{
    caption(b, "themes: colours 0-25, background shades, buttons", 8, top);
    const int column = 96;
    for (int t = 0; t < XIRR_THEME_COUNT; t++) {
        const xirr_button_theme *bt = xirr_button_theme_table(t);
        const xirr_background_theme *bg = xirr_background_theme_table(t);
        const xirr_rgb *c = bt->colours;
        const int x = 8 + t * column, y = top + 22;
        caption(b, xirr_theme_name(t), x, y);
        for (int i = 0; i < XIRR_BUTTON_THEME_COLOURS; i++) {
            // Six 12-pixel swatches to a row with a 2-pixel gap, filling 84 of the 96-pixel
            // column; index 25, for example, lands in row 4, column 1.
            const int sx = x + (i % 6) * 14, sy = y + 18 + (i / 6) * 14;
            b.DrawFilledRectangle(sx, sy, sx + 11, sy + 11, &c[i]);
        }
        for (int i = 0; i < 3; i++) b.DrawFilledRectangle(x + i * 28, y + 92, x + i * 28 + 25, y + 105, &bg->colours[i]);
        // Each look names colour indices for face, hover frame and label; a frame of -1 becomes a
        // null pointer, so button draws no outline.
        const struct {
            int face, frame, label;
            const char *text;
        } looks[] = {{3, -1, 4, "lit"},         {6, 5, 7, "lit hover"},     {9, -1, 10, "unlit"},
                     {12, 11, 13, "unlit hov"}, {15, 14, 16, "held"},       {18, -1, 19, "pressed"},
                     {21, 20, 22, "press hov"}, {24, -1, 25, "disabled"}};
        // Eight buttons 21 pixels apart; with top 90 the last one ends at row 388, inside the
        // 400-pixel picture.
        int by = y + 112;
        for (auto &l : looks) {
            button(b, x, by, 84, 18, &c[l.face], l.frame >= 0 ? &c[l.frame] : nullptr, &c[l.label], l.text);
            by += 21;
        }
    }
}

}  // namespace

TEST(Gallery, EveryPrimitiveAndEveryThemeInOnePicture)
{
    ASSERT_EQ(xirr_create_global_fonts(10), 1);
    build_themes();
    const int w = 8 + XIRR_THEME_COUNT * 96, h = 400;
    xirr_bitmap b(w, h);
    b.Clear(&kPanel);
    draw_primitives(b, 6);
    draw_themes(b, 90);
    // Saving and loading the file back checks that the whole picture was written, not only that
    // the save call returned true.
    const std::string path = std::string(QUILLET_BINARY_DIR) + "/gallery.png";
    wxImage img = b.ConvertToImage();
    ASSERT_TRUE(img.SaveFile(path, wxBITMAP_TYPE_PNG));
    wxImage back;
    ASSERT_TRUE(back.LoadFile(path, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(back.GetWidth(), w);
    EXPECT_EQ(back.GetHeight(), h);
    // The Red theme's first swatch and the orange rectangle landed where they were drawn.
    EXPECT_EQ(back.GetRed(8 + 1, 90 + 22 + 18 + 1), 192);
    // Point (20, 33) lies inside the orange rectangle, which spans x 8 to 58 and y 28 to 68 when
    // top is 6.
    EXPECT_EQ(back.GetGreen(20, 6 + 22 + 5), 140);
    xirr_destroy_global_fonts();
}
