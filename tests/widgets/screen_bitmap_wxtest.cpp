// screen_bitmap_wxtest.cpp - bitmaps whose pixels live in a screen surface: every primitive draws the
// same colours there as in a toolkit bitmap, copies stay independent, the image conversion and the blit
// to a paint context carry the pixels unchanged, and the blit keeps inside the area it is given.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/region.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "font.h"
#include "test_env.h"
#include "wx_env.h"

namespace {

const xirr_rgb kRed = {200, 10, 20}, kGreen = {5, 180, 40}, kBlue = {30, 60, 220}, kWhite = {255, 255, 255},
               kGrey = {90, 91, 92};

// Every pixel as "r,g,b" rows, read through the pixel view (whatever the channel order).
std::vector<std::string> rgb_rows(xirr_bitmap &b)
{
    xirr_bitmap_pixels px(b);
    std::vector<std::string> rows;
    if (!px.ok()) return rows;
    for (int y = 0; y < px.view.height; y++) {
        std::string row;
        for (int x = 0; x < px.view.width; x++) {
            const uint8_t *p = px.view.data + (int64_t)y * px.view.stride + (int64_t)x * 4;
            row += std::to_string(p[px.view.red_offset]) + "," + std::to_string(p[px.view.green_offset]) + "," +
                   std::to_string(p[px.view.blue_offset]) + " ";
        }
        rows.push_back(row);
    }
    return rows;
}

std::string image_pixel(const wxImage &img, int x, int y)
{
    return std::to_string(img.GetRed(x, y)) + "," + std::to_string(img.GetGreen(x, y)) + "," +
           std::to_string(img.GetBlue(x, y));
}

struct fonts_fixture : ::testing::Test {
    void SetUp() override { ASSERT_EQ(xirr_create_global_fonts(10), 1); }
    void TearDown() override { xirr_destroy_global_fonts(); }
};

using ScreenBitmap = fonts_fixture;

}  // namespace

TEST_F(ScreenBitmap, EveryPrimitiveDrawsTheSameColoursAsInAToolkitBitmap)
{
    // A toolkit source (the toolkit's channel order) for the two copies, so they also cross orders.
    xirr_bitmap source(7, 5);
    source.Clear(&kGreen);
    source.SetPixel(3, 2, &kRed);
    const xirr_point triangle[] = {{2, 2}, {30, 6}, {12, 25}};
    const struct {
        const char *name;
        std::function<void(xirr_bitmap &)> draw;
    } cases[] = {
        {"clear", [](xirr_bitmap &b) { b.Clear(&kBlue); }},
        {"pixels", [](xirr_bitmap &b) {
             b.SetPixel(1, 1, &kRed);
             b.SetPixelRGB(39, 29, 1, 2, 3);
             b.SetPixel(40, 0, &kRed);  // outside: nothing
         }},
        {"text", [](xirr_bitmap &b) { b.DrawText(main_font, "Wq7", 1, 2, &kWhite, &kGrey); }},
        {"text over", [](xirr_bitmap &b) { b.DrawTextTransparent(main_font, "Ag", -2, 10, &kRed); }},
        {"rectangle", [](xirr_bitmap &b) { b.DrawFilledRectangle(3, 4, 50, 12, &kGreen); }},
        {"circle", [](xirr_bitmap &b) { b.DrawFilledCircle(20, 15, 9, &kRed); }},
        {"gradients", [](xirr_bitmap &b) {
             b.DrawXGradientRectangle(0, 0, 39, 9, &kRed, &kBlue);
             b.DrawYGradientRectangle(0, 10, 39, 29, &kGreen, &kWhite);
         }},
        {"lines", [](xirr_bitmap &b) {
             b.DrawLine(0, 29, 39, 0, &kWhite);
             b.DrawGradientLine(0, 0, 39, 29, &kRed, &kGreen);
         }},
        {"polygon", [&](xirr_bitmap &b) { b.DrawPolygon(3, triangle, 1, -1, &kWhite, &kBlue); }},
        {"copies", [&](xirr_bitmap &b) {
             b.DrawBitmapIgnoreAlpha(&source, 35, -1);
             b.DrawBitmapUseAlpha(&source, 4, 20);
         }},
        {"into itself", [](xirr_bitmap &b) {
             b.DrawFilledRectangle(0, 0, 9, 9, &kRed);
             b.DrawBitmapIgnoreAlpha(&b, 5, 3);
         }},
    };
    for (const auto &c : cases) {
        xirr_bitmap toolkit(40, 30), screen(40, 30, XIRR_BITMAP_SCREEN);
        ASSERT_EQ(screen.store(), XIRR_BITMAP_SCREEN);
        ASSERT_EQ(toolkit.store(), XIRR_BITMAP_TOOLKIT);
        toolkit.Clear(&kGrey);
        screen.Clear(&kGrey);
        c.draw(toolkit);
        c.draw(screen);
        EXPECT_EQ(rgb_rows(screen), rgb_rows(toolkit)) << c.name;
    }
}

TEST_F(ScreenBitmap, SizesCopiesAndImagesKeepThePixels)
{
    xirr_bitmap b(0, -3, XIRR_BITMAP_SCREEN);  // sizes below 1 become 1
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);

    xirr_bitmap a(12, 9, XIRR_BITMAP_SCREEN);
    EXPECT_EQ(a.GetWidth(), 12);
    EXPECT_EQ(a.GetHeight(), 9);
    EXPECT_EQ(a.GetDepth(), 32);
    a.Clear(&kBlue);
    a.DrawText(main_font, "x", 2, 0, &kWhite, &kRed);

    xirr_bitmap copy(a);
    EXPECT_EQ(copy.store(), XIRR_BITMAP_SCREEN);
    EXPECT_EQ(rgb_rows(copy), rgb_rows(a));
    copy.Clear(&kGreen);
    EXPECT_NE(rgb_rows(copy), rgb_rows(a));  // drawing into the copy leaves the original

    xirr_bitmap assigned(3, 3);  // a toolkit bitmap takes the screen store with the pixels
    assigned = a;
    EXPECT_EQ(assigned.store(), XIRR_BITMAP_SCREEN);
    EXPECT_EQ(rgb_rows(assigned), rgb_rows(a));
    a.SetPixel(0, 0, &kGreen);
    EXPECT_EQ(image_pixel(assigned.ConvertToImage(), 0, 0), "30,60,220");

    const wxImage img = a.ConvertToImage();
    ASSERT_TRUE(img.IsOk());
    EXPECT_EQ(img.GetWidth(), 12);
    EXPECT_EQ(img.GetHeight(), 9);
    EXPECT_EQ(image_pixel(img, 0, 0), "5,180,40");
    EXPECT_EQ(image_pixel(img, 11, 8), "30,60,220");
    EXPECT_EQ(img.GetAlpha(11, 8), 255);
    // The image carries exactly what the pixel view holds, pixel for pixel.
    xirr_bitmap back(img);
    EXPECT_EQ(rgb_rows(back), rgb_rows(a));
}

// The buffer of a screen bitmap is taken at the first drawing, kept by every resize the size fits in (a
// window resized back and forth allocates nothing), made anew with a quarter more room when outgrown,
// and given back when four times too large or released. Whatever the buffer, a resized bitmap draws
// exactly what a new one of its size draws.
TEST_F(ScreenBitmap, ResizesKeepTheBufferWhereTheSizeFits)
{
    auto data_of = [](xirr_bitmap &b) {
        xirr_bitmap_pixels px(b);
        return (const void *)px.view.data;
    };
    xirr_bitmap b(1500, 960, XIRR_BITMAP_SCREEN);
    EXPECT_EQ(b.screen_bytes(), 0);
    b.Clear(&kBlue);
    const int64_t first = b.screen_bytes();
    EXPECT_GE(first, 1500LL * 960 * 4);
    const void *buffer = data_of(b);

    const struct {
        int w, h;
        const char *buffer;  // "kept", "grown" (bytes grow), "none" (given back)
    } steps[] = {
        {984, 728, "kept"},   {1500, 960, "kept"}, {1200, 900, "kept"}, {1500, 960, "kept"},
        {1600, 1000, "grown"}, {1700, 1100, "kept"}, {40, 30, "none"},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
        const int64_t before = b.screen_bytes();
        const uint32_t generation = b.pixels_generation();
        const int changed = b.resize(s.w, s.h);
        EXPECT_EQ(b.GetWidth(), s.w);
        EXPECT_EQ(b.GetHeight(), s.h);
        if (changed) EXPECT_NE(b.pixels_generation(), generation);
        if (std::string(s.buffer) == "none") {
            EXPECT_EQ(b.screen_bytes(), 0);
        } else if (std::string(s.buffer) == "kept") {
            EXPECT_EQ(b.screen_bytes(), before);
            EXPECT_EQ(data_of(b), buffer);
        } else {
            EXPECT_EQ(b.screen_bytes(), 0);  // the old buffer went; the next drawing makes the new one
            b.Clear(&kGrey);
            // A quarter more room each way it outgrew, so a window dragged larger reallocates seldom.
            EXPECT_GE(b.screen_bytes(), (int64_t)(s.w + s.w / 4) * 4 * (s.h + s.h / 4));
            EXPECT_LT(b.screen_bytes(), (int64_t)(s.w + s.w / 4 + 64) * 4 * (s.h + s.h / 4 + 1));
            buffer = data_of(b);
        }
        // Drawn after the resize, it holds what a new bitmap of its size holds.
        xirr_bitmap fresh(s.w, s.h, XIRR_BITMAP_SCREEN);
        for (xirr_bitmap *target : {&b, &fresh}) {
            target->Clear(&kGrey);
            target->DrawLine(0, 0, s.w - 1, s.h - 1, &kRed);
            target->DrawText(main_font, "Wq7", 3, 2, &kWhite, &kBlue);
        }
        EXPECT_EQ(rgb_rows(b), rgb_rows(fresh));
    }
    // A bitmap taking turns between a tall and a wide shape holds room for the one it has, not both.
    for (int turn = 0; turn < 4; turn++) {
        const int w = turn % 2 ? 1500 : 2, h = turn % 2 ? 2 : 960;
        b.resize(w, h);
        b.Clear(&kRed);
        EXPECT_LE(b.screen_bytes(), (int64_t)(w + w / 4 + 64) * 4 * (h + h / 4 + 1)) << "turn " << turn;
    }
    b.resize(40, 30);
    b.Clear(&kRed);
    EXPECT_EQ(b.resize(40, 30), 0);  // already that size
    EXPECT_GT(b.screen_bytes(), 0);
    b.release_pixels();
    EXPECT_EQ(b.screen_bytes(), 0);
    EXPECT_EQ(b.GetWidth(), 40);
}

// The room limit stops a growth's quarter more room at the limit, and a size beyond it gets its own
// size and no more.
TEST_F(ScreenBitmap, TheRoomLimitStopsAGrowthsExtraRoom)
{
    xirr_bitmap limited(100, 100, XIRR_BITMAP_SCREEN);
    limited.limit_room(1000, 800);
    limited.Clear(&kRed);
    limited.resize(900, 700);  // outgrown: a quarter more would be 1125 x 875
    limited.Clear(&kRed);
    EXPECT_GE(limited.screen_bytes(), 1000LL * 4 * 800);
    EXPECT_LT(limited.screen_bytes(), (1000LL * 4 + 64) * 800);
    limited.resize(1200, 900);  // larger than the limit: its own size, no more
    limited.Clear(&kRed);
    EXPECT_LT(limited.screen_bytes(), (1200LL * 4 + 64) * 900);
    EXPECT_EQ(limited.GetWidth(), 1200);
}

// A copy larger than one band of the blit goes in several: every pixel arrives, at an offset, inside an
// area of several rectangles, and nothing outside it.
TEST_F(ScreenBitmap, BlitOfALargeBitmapInBandsCarriesEveryPixel)
{
    const int w = 700, h = 500, x0 = 3, y0 = 5;
    xirr_bitmap screen(w, h, XIRR_BITMAP_SCREEN);
    {
        xirr_bitmap_pixels px(screen);
        ASSERT_TRUE(px.ok());
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t *p = px.view.data + (int64_t)y * px.view.stride + (int64_t)x * 4;
                p[px.view.red_offset] = (uint8_t)x;
                p[px.view.green_offset] = (uint8_t)y;
                p[px.view.blue_offset] = (uint8_t)(x / 256 + 4 * (y / 256));
            }
    }
    // The first rectangle alone is over a band (the blit's bands are just under 1 MiB).
    wxRegion area(0, 0, w + x0, 420);
    area.Union(wxRect(100, 420, 200, 85));
    wxBitmap target(w + x0, h + y0, 24);
    {
        wxMemoryDC dc(target);
        dc.SetBackground(*wxBLUE_BRUSH);
        dc.Clear();
        ASSERT_EQ(screen.blit_to_paint_dc(dc, &area, x0, y0), 1);
    }
    const wxImage img = target.ConvertToImage();
    int wrong = 0;
    for (int y = 0; y < h + y0; y++)
        for (int x = 0; x < w + x0; x++) {
            const bool inside = area.Contains(x, y) == wxInRegion && x >= x0 && y >= y0;
            const std::string want = inside ? std::to_string((x - x0) & 255) + "," + std::to_string((y - y0) & 255) + "," +
                                                  std::to_string((x - x0) / 256 + 4 * ((y - y0) / 256))
                                            : "0,0,255";
            wrong += image_pixel(img, x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ScreenBitmap, BlitToAPaintContextCopiesThePixelsOnlyInsideTheArea)
{
    xirr_bitmap screen(30, 20, XIRR_BITMAP_SCREEN);
    screen.Clear(&kRed);
    screen.SetPixel(6, 6, &kGreen);
    screen.SetPixel(29, 19, &kWhite);

    const struct {
        const char *name;
        const wxRegion *area;
        const char *inside, *green_spot, *far_corner;
    } cases[] = {
        {"whole", nullptr, "200,10,20", "5,180,40", "255,255,255"},
        {"area", new wxRegion(5, 5, 10, 10), "200,10,20", "5,180,40", "0,0,255"},
        {"empty area", new wxRegion(), "0,0,255", "0,0,255", "0,0,255"},
    };
    for (const auto &c : cases) {
        wxBitmap target(30, 20, 24);
        {
            wxMemoryDC dc(target);
            dc.SetBackground(*wxBLUE_BRUSH);
            dc.Clear();
            EXPECT_EQ(screen.blit_to_paint_dc(dc, c.area), 1) << c.name;
        }
        const wxImage img = target.ConvertToImage();
        EXPECT_EQ(image_pixel(img, 5, 5), c.inside) << c.name;
        EXPECT_EQ(image_pixel(img, 6, 6), c.green_spot) << c.name;
        EXPECT_EQ(image_pixel(img, 29, 19), c.far_corner) << c.name;
        EXPECT_EQ(image_pixel(img, 15, 15), c.area ? "0,0,255" : "200,10,20") << c.name;
        delete c.area;
    }
}
