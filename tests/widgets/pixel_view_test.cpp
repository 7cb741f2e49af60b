// pixel_view_test.cpp - the drawing primitives on plain memory, without a display: pixel tables of the
// shapes, blends and copies, clipping against line walks written the plain unclipped way, far-away
// coordinates, and the polygon's point-count messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "debug_log.h"
#include "pixel_view.h"
#include "test_env.h"

namespace {

// kBlack is also the colour every canvas starts with, so mask(kBlack) marks the pixels no call has
// written.
const xirr_rgb kBlack = {0, 0, 0};
const xirr_rgb kWhite = {255, 255, 255};
const xirr_rgb kRed = {255, 0, 0};
const xirr_rgb kBlue = {0, 0, 255};

// A w x h surface in blue-green-red-alpha order with padding at the end of each row and guard bytes
// around it, so a write outside the view shows up.
struct canvas {
    // kGuard bytes of kFill sit before and after the pixel area, and kFill also fills each row's
    // padding, so any stray write changes a byte that outside_untouched() checks.
    static constexpr int kGuard = 64;
    static constexpr uint8_t kFill = 0xA5;
    int w, h;
    int64_t stride;
    std::vector<uint8_t> mem;
    xirr_pixel_view v;

    // Each row carries 12 bytes of padding beyond its pixels, for example width 5 gives a 32-byte
    // stride with 20 bytes of pixels.
    canvas(int width, int height) : w(width), h(height), stride(width * 4 + 12)
    {
        // The buffer holds guard, then stride * height bytes, then guard; the view starts kGuard
        // bytes in, so the pixel area is surrounded on both sides.
        mem.assign((size_t)(kGuard * 2 + stride * height), kFill);
        // The four indices give the byte of red (2), green (1), blue (0) and alpha (3), matching
        // the offsets that set() and rgb() use.
        v = xirr_make_pixel_view(mem.data() + kGuard, w, h, stride, 2, 1, 0, 3);
        // Every pixel starts black with alpha 0, so a test can tell whether a drawing call wrote
        // alpha.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) set(x, y, 0, 0, 0, 0);
    }
    // Not bounds-checked: callers must keep x in 0..w-1 and y in 0..h-1.
    uint8_t *px(int x, int y) { return v.data + y * stride + x * 4; }
    void set(int x, int y, int r, int g, int b, int a)
    {
        uint8_t *p = px(x, y);
        p[2] = (uint8_t)r;
        p[1] = (uint8_t)g;
        p[0] = (uint8_t)b;
        p[3] = (uint8_t)a;
    }
    // Alpha is not read here, so is() and mask() compare colour only.
    xirr_rgb rgb(int x, int y) { return xirr_rgb{px(x, y)[2], px(x, y)[1], px(x, y)[0]}; }
    int alpha(int x, int y) { return px(x, y)[3]; }
    bool is(int x, int y, const xirr_rgb &c)
    {
        xirr_rgb p = rgb(x, y);
        return p.red == c.red && p.green == c.green && p.blue == c.blue;
    }
    // Rows of '#' where the pixel has colour c and '.' elsewhere.
    std::vector<std::string> mask(const xirr_rgb &c)
    {
        std::vector<std::string> rows;
        for (int y = 0; y < h; y++) {
            std::string row;
            for (int x = 0; x < w; x++) row += is(x, y, c) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // Guard bytes and row padding never change.
    bool outside_untouched()
    {
        // Checks the leading guard from its first byte and the trailing guard from the buffer's
        // last byte inward.
        for (int i = 0; i < kGuard; i++)
            if (mem[(size_t)i] != kFill || mem[mem.size() - 1 - (size_t)i] != kFill) return false;
        // Then checks the padding bytes from w * 4 up to the stride on every row.
        for (int y = 0; y < h; y++)
            for (int64_t i = w * 4; i < stride; i++)
                if (v.data[y * stride + i] != kFill) return false;
        return true;
    }
    bool same_pixels(canvas &o)
    {
        // Only the w * 4 pixel bytes of each row are compared, so padding is ignored; both
        // canvases must have the same w and h.
        for (int y = 0; y < h; y++)
            if (memcmp(v.data + y * stride, o.v.data + y * o.stride, (size_t)w * 4) != 0) return false;
        return true;
    }
};

// The line walks exactly as they read without clipping: every pixel through a bounds-checked set.
void reference_line(canvas &c, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const xirr_rgb &col)
{
    // Out-of-range pixels are dropped one by one, so the result is the unbounded walk cut to the
    // view. It is the standard the clipped drawing calls are compared with.
    auto set = [&](int64_t x, int64_t y) {
        if (x >= 0 && y >= 0 && x < c.w && y < c.h) c.set((int)x, (int)y, col.red, col.green, col.blue, 0);
    };
    if (x1 == x2 && y1 == y2) return set(x1, y1);
    // When dy >= dx the walk sets one pixel per row from the smaller y, and x steps toward the
    // other end each time the error, starting at dy / 2, goes negative. For example, (1,0)-(2,4)
    // gives dx 1, dy 4, e 2; rows 0, 1 and 2 stay at x 1 (e goes 1, 0, -1), then x moves to 2 for
    // rows 3 and 4.
    int64_t dx = std::llabs(x1 - x2), dy = std::llabs(y1 - y2);
    if (dx <= dy) {
        // Starting from the end with the smaller y makes the pixels the same whichever end is
        // given first.
        int64_t x = y1 > y2 ? x2 : x1, xo = y1 > y2 ? x1 : x2, e = dy / 2;
        for (int64_t y = std::min(y1, y2); y <= std::max(y1, y2); y++) {
            set(x, y);
            e -= dx;
            if (e < 0) {
                e += dy;
                // Steps x one pixel toward xo and stops once it gets there.
                x += xo > x ? 1 : (xo < x ? -1 : 0);
            }
        }
    } else {
        // When dx > dy the roles swap: one pixel per column from the smaller x, with y stepping on
        // the error.
        int64_t y = x1 > x2 ? y2 : y1, yo = x1 > x2 ? y1 : y2, e = dx / 2;
        for (int64_t x = std::min(x1, x2); x <= std::max(x1, x2); x++) {
            set(x, y);
            e -= dy;
            if (e < 0) {
                e += dx;
                y += yo > y ? 1 : (yo < y ? -1 : 0);
            }
        }
    }
}

// Unlike reference_line, this walk always starts at (x1, y1), so reversing the ends reverses the
// colours. Colours are carried in 8.8 fixed point and written shifted right by 8.
void reference_gradient_line(canvas &c, int64_t x1, int64_t y1, int64_t x2, int64_t y2, const xirr_rgb &s,
                             const xirr_rgb &en)
{
    auto set = [&](int64_t x, int64_t y, int64_t r, int64_t g, int64_t b) {
        if (x >= 0 && y >= 0 && x < c.w && y < c.h) c.set((int)x, (int)y, (int)(r >> 8), (int)(g >> 8), (int)(b >> 8), 0);
    };
    int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
    int64_t r = s.red * 256, g = s.green * 256, b = s.blue * 256;
    // The step is (end - start) * 256 divided by the pixel count n, truncated toward zero. For
    // black to white over 4 pixels it is 65280 / 4 = 16320, giving 0, 63, 127, 191, so the last
    // pixel never reaches the end colour.
    auto step = [](uint32_t a, uint32_t z, int64_t n) { return ((int64_t)z * 256 - (int64_t)a * 256) / n; };
    int64_t x = x1, y = y1;
    if (dx <= dy) {
        int64_t n = dy + 1, sr = step(s.red, en.red, n), sg = step(s.green, en.green, n), sb = step(s.blue, en.blue, n);
        // The error starts at -(dy / 2). When e + dx >= 0, x moves toward x2 and e gains dx - dy;
        // otherwise e gains dx.
        int64_t e = -(dy / 2), sy = y2 >= y1 ? 1 : -1;
        for (int64_t i = 0; i < n; i++, y += sy) {
            set(x, y, r, g, b);
            if (e + dx >= 0) {
                x += x2 > x ? 1 : (x2 < x ? -1 : 0);
                e += dx - dy;
            } else {
                e += dx;
            }
            r += sr, g += sg, b += sb;
        }
    } else {
        int64_t n = dx + 1, sr = step(s.red, en.red, n), sg = step(s.green, en.green, n), sb = step(s.blue, en.blue, n);
        // Same stepping with x and y swapped, for lines wider than they are tall.
        int64_t e = -(dx / 2), sx = x2 >= x1 ? 1 : -1;
        for (int64_t i = 0; i < n; i++, x += sx) {
            set(x, y, r, g, b);
            if (e + dy >= 0) {
                y += y2 > y ? 1 : (y2 < y ? -1 : 0);
                e += dy - dx;
            } else {
                e += dy;
            }
            r += sr, g += sg, b += sb;
        }
    }
}

}  // namespace

TEST(PixelView, ClearSetsColourAndOpaqueAlphaAndClearAlphaOnlyAlpha)
{
    canvas c(5, 3);
    c.set(1, 1, 9, 8, 7, 0);
    // clear_alpha sets only alpha to 255; the colour 9, 8, 7 written just before must stay.
    xirr_pv_clear_alpha(&c.v);
    EXPECT_EQ(c.alpha(1, 1), 255);
    EXPECT_TRUE(c.is(1, 1, xirr_rgb{9, 8, 7}));
    const xirr_rgb col = {0x112, 0x34, 0x56};  // only the low 8 bits reach a pixel
    xirr_pv_clear(&c.v, &col);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) {
            EXPECT_TRUE(c.is(x, y, xirr_rgb{0x12, 0x34, 0x56}));
            EXPECT_EQ(c.alpha(x, y), 255);
        }
    EXPECT_TRUE(c.outside_untouched());
}

TEST(PixelView, SetPixelWritesOnlyInsideAndKeepsAlpha)
{
    canvas c(4, 4);
    // Each point lies outside the 4 x 4 view in at least one coordinate, including the extreme
    // int32 values, and none may write anything.
    const int cases[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {INT32_MIN, INT32_MAX}};
    for (auto &p : cases) xirr_pv_set_pixel(&c.v, p[0], p[1], &kWhite);
    xirr_pv_set_pixel_rgb(&c.v, 3, 3, 1, 2, 3);
    xirr_pv_set_pixel(&c.v, 0, 0, &kRed);
    EXPECT_TRUE(c.is(0, 0, kRed));
    EXPECT_TRUE(c.is(3, 3, xirr_rgb{1, 2, 3}));
    // set_pixel_rgb leaves alpha at the canvas's 0, so the pixel setters write colour only.
    EXPECT_EQ(c.alpha(3, 3), 0);
    EXPECT_EQ(c.mask(kWhite), (std::vector<std::string>{"....", "....", "....", "...."}));
    EXPECT_TRUE(c.outside_untouched());
}

TEST(PixelView, RectangleCornersInAnyOrderAndClipping)
{
    struct {
        const char *name;
        int x1, y1, x2, y2;
        std::vector<std::string> want;
    } cases[] = {
        {"corners in order", 2, 2, 5, 5, {"......", "......", "..####", "..####", "..####", "..####"}},
        {"corners reversed", 5, 5, 2, 2, {"......", "......", "..####", "..####", "..####", "..####"}},
        {"mixed corners", 5, 2, 2, 5, {"......", "......", "..####", "..####", "..####", "..####"}},
        {"one corner at x -3", -3, 1, 1, 1, {"......", "##....", "......", "......", "......", "......"}},
        {"both x below 0", -3, 0, -1, 5, {"......", "......", "......", "......", "......", "......"}},
        {"wholly below", 0, 6, 5, 9, {"......", "......", "......", "......", "......", "......"}},
        {"single pixel", 3, 3, 3, 3, {"......", "......", "......", "...#..", "......", "......"}},
        {"far outside on every side", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX,
         {"######", "######", "######", "######", "######", "######"}},
    };
    // Corners are inclusive, so (2,2)-(5,5) fills a 4 x 4 block. Alpha at (0,0) stays 0 even in
    // the far-outside case that covers it, so fill_rect writes colour only.
    for (auto &k : cases) {
        canvas c(6, 6);
        xirr_pv_fill_rect(&c.v, k.x1, k.y1, k.x2, k.y2, &kWhite);
        EXPECT_EQ(c.mask(kWhite), k.want) << k.name;
        EXPECT_EQ(c.alpha(0, 0), 0) << k.name << ": alpha unchanged";
        EXPECT_TRUE(c.outside_untouched()) << k.name;
    }
}

TEST(PixelView, FilledCircleRowsForSmallRadii)
{
    struct {
        const char *name;
        int r;
        std::vector<std::string> want;
    } cases[] = {
        {"radius 0 is the centre", 0, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
        {"negative radius is 0", -4, {".......", ".......", ".......", "...#...", ".......", ".......", "......."}},
        {"radius 1 is 3x3", 1, {".......", ".......", "..###..", "..###..", "..###..", ".......", "......."}},
        {"radius 2 is 3,5,5,5,3", 2, {".......", "..###..", ".#####.", ".#####.", ".#####.", "..###..", "......."}},
    };
    for (auto &k : cases) {
        canvas c(7, 7);
        // The 3,5,5,5,3 rows of radius 2 are the same shape the corner and huge-radius cases below
        // are cut from.
        xirr_pv_fill_circle(&c.v, 3, 3, k.r, &kWhite);
        EXPECT_EQ(c.mask(kWhite), k.want) << k.name;
        EXPECT_TRUE(c.outside_untouched()) << k.name;
    }
}

// What such far-reaching shapes cost is measured in bench/drawing_bench.cpp (BM_FarAwayShapesPlain).
TEST(PixelView, CircleClipsAtEdgesAndAHugeRadiusFillsTheView)
{
    canvas c(5, 4);
    // Centred on the corner, only the bottom-right quarter of the radius-2 shape is visible: rows
    // 0 and 1 keep 3 pixels (x 0..2), row 2 keeps 2.
    xirr_pv_fill_circle(&c.v, 0, 0, 2, &kWhite);
    EXPECT_EQ(c.mask(kWhite), (std::vector<std::string>{"###..", "###..", "##...", "....."}));
    xirr_pv_fill_circle(&c.v, -100, 2, 2, &kRed);  // wholly outside: nothing
    xirr_pv_fill_circle(&c.v, 2, 100, 2, &kRed);
    EXPECT_EQ(c.mask(kRed), (std::vector<std::string>{".....", ".....", ".....", "....."}));
    xirr_pv_fill_circle(&c.v, 2, 2, INT32_MAX, &kBlue);
    // The second circle's centre is more than INT32_MAX from every pixel of the view, so it must
    // add no red and leave all of the blue.
    xirr_pv_fill_circle(&c.v, INT32_MIN, INT32_MIN, INT32_MAX, &kRed);
    EXPECT_EQ(c.mask(kBlue), (std::vector<std::string>{"#####", "#####", "#####", "#####"}));
    EXPECT_TRUE(c.outside_untouched());
}

TEST(PixelView, LineTablesBothDirections)
{
    struct {
        const char *name;
        int x1, y1, x2, y2;
        std::vector<std::string> want;
    } cases[] = {
        {"45 degrees", 0, 0, 3, 3, {"#.....", ".#....", "..#...", "...#..", "......"}},
        {"shallow", 0, 0, 5, 2, {"##....", "..##..", "....##", "......", "......"}},
        {"steep", 1, 0, 2, 4, {".#....", ".#....", ".#....", "..#...", "..#..."}},
        {"single point", 4, 1, 4, 1, {"......", "....#.", "......", "......", "......"}},
        {"rising", 0, 4, 5, 1, {"......", ".....#", "...##.", ".##...", "#....."}},
        {"clipped at both ends", -2, 2, 8, 2, {"......", "......", "######", "......", "......"}},
    };
    // Each table is drawn with the ends in both orders on separate canvases, and both must give
    // the same pixels.
    for (auto &k : cases) {
        canvas fwd(6, 5), back(6, 5);
        xirr_pv_draw_line(&fwd.v, k.x1, k.y1, k.x2, k.y2, &kWhite);
        xirr_pv_draw_line(&back.v, k.x2, k.y2, k.x1, k.y1, &kWhite);
        EXPECT_EQ(fwd.mask(kWhite), k.want) << k.name;
        EXPECT_EQ(back.mask(kWhite), k.want) << k.name << " (end points reversed)";
        EXPECT_TRUE(fwd.outside_untouched() && back.outside_untouched()) << k.name;
    }
}

TEST(PixelView, ClippedLinesMatchTheUnclippedWalk)
{
    // A fixed seed keeps the 4000 cases repeatable. Coordinates from -60 to 90 around a 32 x 24
    // view put ends outside on every side, and some lines miss the view entirely.
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(-60, 90);
    for (int i = 0; i < 4000; i++) {
        int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        canvas got(32, 24), want(32, 24);
        xirr_pv_draw_line(&got.v, x1, y1, x2, y2, &kWhite);
        // Comparing every pixel byte against the unclipped walk checks that clipping drops exactly
        // the hidden part and lands the visible part on the same pixels.
        reference_line(want, x1, y1, x2, y2, kWhite);
        ASSERT_TRUE(got.same_pixels(want)) << "line " << x1 << "," << y1 << " - " << x2 << "," << y2;
        canvas ggot(32, 24), gwant(32, 24);
        const xirr_rgb s = {10, 200, 30}, e = {250, 0, 128};
        xirr_pv_draw_gradient_line(&ggot.v, x1, y1, x2, y2, &s, &e);
        reference_gradient_line(gwant, x1, y1, x2, y2, s, e);
        ASSERT_TRUE(ggot.same_pixels(gwant)) << "gradient line " << x1 << "," << y1 << " - " << x2 << "," << y2;
        ASSERT_TRUE(got.outside_untouched() && ggot.outside_untouched());
    }
}

TEST(PixelView, FarAwayLinesLandWhereTheWalkPutsThem)
{
    canvas c(32, 24);
    xirr_pv_draw_line(&c.v, -2000000000LL, 5, 2000000000LL, 5, &kWhite);
    // At 45 degrees the red line passes through (i, i) for every visible i.
    xirr_pv_draw_line(&c.v, -1000000000LL, -1000000000LL, 1000000000LL, 1000000000LL, &kRed);
    // dx 2e9, dy 2: at x = 0 the walk has made one step, so row 1 runs across the whole view.
    xirr_pv_draw_line(&c.v, -1000000000LL, 0, 1000000000LL, 2, &kBlue);
    xirr_pv_draw_line(&c.v, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, &kBlue);  // wholly above
    // Over 4e9 steps the 8.8 step truncates to 0: the start colour all along, and no overflow.
    const xirr_rgb s = {40, 80, 120}, e = {255, 255, 255};
    // A vertical gradient through x 20, running far above and below the view.
    xirr_pv_draw_gradient_line(&c.v, 20, -2000000000LL, 20, 2000000000LL, &s, &e);
    for (int x = 0; x < 32; x++) {
        // The exceptions are the pixels where other lines cross rows 5 and 1.
        EXPECT_TRUE(x == 5 || x == 20 || c.is(x, 5, kWhite)) << x;
        EXPECT_TRUE(x == 1 || x == 20 || c.is(x, 1, kBlue)) << x;
    }
    for (int i = 0; i < 24; i++)
        if (i != 1 && i != 5 && i != 20) {
            EXPECT_TRUE(c.is(i, i, kRed)) << i;
        }
    // The whole visible column must be the start colour s.
    for (int y = 0; y < 24; y++) EXPECT_TRUE(c.is(20, y, s)) << y;
    EXPECT_TRUE(c.outside_untouched());
}

TEST(PixelView, GradientLineValuesAndDirection)
{
    canvas c(6, 3);
    xirr_pv_draw_gradient_line(&c.v, 0, 0, 3, 0, &kBlack, &kWhite);
    // Row 1 uses the same step as row 0, so the values appear mirrored: 0 at x 3 and 191 at x 0.
    xirr_pv_draw_gradient_line(&c.v, 3, 1, 0, 1, &kBlack, &kWhite);  // walks from its first point
    xirr_pv_draw_gradient_line(&c.v, 5, 2, 5, 2, &kRed, &kWhite);   // zero length: start colour
    // From the 16320 step of the 4-pixel black-to-white line: 0, 16320, 32640 and 48960, each
    // shifted right by 8.
    const unsigned want[4] = {0, 63, 127, 191};
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(c.is(i, 0, xirr_rgb{want[i], want[i], want[i]})) << i;
        EXPECT_TRUE(c.is(3 - i, 1, xirr_rgb{want[i], want[i], want[i]})) << i;
    }
    EXPECT_TRUE(c.is(5, 2, kRed));
}

TEST(PixelView, GradientRectangles)
{
    canvas c(8, 8);
    // The first column already carries one step: 3 columns divide by 4, giving 63, 127, 191.
    // Column 3 lies beyond x2 and stays black.
    xirr_pv_x_gradient_rect(&c.v, 0, 0, 2, 1, &kBlack, &kWhite);
    xirr_pv_y_gradient_rect(&c.v, 5, 2, 5, 0, &kBlack, &kWhite);  // corners in any order
    const unsigned want[3] = {63, 127, 191};
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(c.is(i, 0, xirr_rgb{want[i], want[i], want[i]})) << i;
        EXPECT_TRUE(c.is(i, 1, xirr_rgb{want[i], want[i], want[i]})) << i;
        EXPECT_TRUE(c.is(5, i, xirr_rgb{want[i], want[i], want[i]})) << i;
    }
    EXPECT_TRUE(c.is(3, 0, kBlack));
    // Clipped columns do not advance the gradient: 5 columns (divisor 6), two
    // of them left of the view; the first visible column still gets exactly one step.
    canvas d(4, 1);
    xirr_pv_x_gradient_rect(&d.v, -2, 0, 2, 0, &kBlack, &kWhite);
    // 65280 / 6 = 10880, so x 0, 1 and 2 get 42, 85 and 127.
    const int64_t step = (255 * 256) / 6;
    for (int x = 0; x < 3; x++) EXPECT_EQ(d.rgb(x, 0).red, (unsigned)(((x + 1) * step) >> 8)) << x;
    EXPECT_TRUE(d.is(3, 0, kBlack));
    canvas e(3, 4);
    // Rows -1..1 divide by 4, a step of -16320. The clipped row -1 does not advance, so row 0 gets
    // 65280 - 16320 = 48960, which is 191.
    xirr_pv_y_gradient_rect(&e.v, 0, -1, 0, 1, &kWhite, &kBlack);
    EXPECT_EQ(e.rgb(0, 0).red, (unsigned)((255 * 256 + (-255 * 256) / 4) >> 8));
    EXPECT_TRUE(c.outside_untouched() && d.outside_untouched() && e.outside_untouched());
}

TEST(PixelView, GlyphBlendsOpaqueAndTransparent)
{
    // One glyph row of coverages 0, 1, 128, 254, 255.
    uint8_t cov[5] = {0, 1, 128, 254, 255};
    xirr_glyph_coverage g = {5, 1, cov};
    xirr_coverage_view gv = xirr_coverage_of_glyph(&g);
    const xirr_rgb bg = {10, 20, 30};
    canvas c(5, 2);
    for (int x = 0; x < 5; x++) c.set(x, 1, 100, 100, 100, 7);
    // The opaque call writes bg where coverage is 0; the transparent call leaves those pixels as
    // they were and blends with whatever is already there.
    xirr_pv_draw_glyph(&c.v, &gv, 0, 0, &kWhite, &bg);
    xirr_pv_draw_glyph_transparent(&c.v, &gv, 0, 1, &kWhite);
    // Blends divide by 256. For example, coverage 128 of white over red 10 gives (32640 + 1270) >>
    // 8 = 132.
    auto blend = [](unsigned ink, unsigned other, unsigned a) { return (ink * a + other * (255 - a)) >> 8; };
    for (int x = 0; x < 5; x++) {
        unsigned a = cov[x];
        xirr_rgb opaque = a == 0 ? bg : xirr_rgb{blend(255, 10, a), blend(255, 20, a), blend(255, 30, a)};
        xirr_rgb clear = a == 0 ? xirr_rgb{100, 100, 100} : xirr_rgb{blend(255, 100, a), blend(255, 100, a), blend(255, 100, a)};
        EXPECT_TRUE(c.is(x, 0, opaque)) << "opaque, coverage " << a;
        EXPECT_TRUE(c.is(x, 1, clear)) << "transparent, coverage " << a;
        // The transparent glyph never writes alpha, so the 7 set beforehand survives every
        // coverage.
        EXPECT_EQ(c.alpha(x, 1), 7);
    }
    // Full coverage of white gives 254 (a division by 256), whatever the background.
    EXPECT_TRUE(c.is(4, 0, xirr_rgb{254, 254, 254}));
    EXPECT_TRUE(c.is(4, 1, xirr_rgb{254, 254, 254}));
    EXPECT_TRUE(c.outside_untouched());
}

TEST(PixelView, TextSkipsCharactersWithoutGlyphsAndFoldsHighBytes)
{
    // Glyph 'A' is 2 x 2 full ink, 'B' 1 x 2 full ink, and a zero-width glyph for '!' that still counts.
    uint8_t ink[4] = {255, 255, 255, 255};
    xirr_glyph_coverage a = {2, 2, ink}, b = {1, 2, ink}, bang = {0, 2, nullptr};
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT] = {};
    table[(unsigned char)'A'] = &a;
    table[(unsigned char)'B'] = &b;
    table[(unsigned char)'!'] = &bang;
    canvas c(8, 3);
    // "\x01" and 127 have no glyph and do not move the pen; 0xC1 is 'A' + 128.
    xirr_pv_draw_text(&c.v, table, "A\x01" "B\x7f!\xc1", 1, 1, &kWhite, &kBlack);
    const xirr_rgb ink254 = {254, 254, 254};
    EXPECT_EQ(c.mask(ink254), (std::vector<std::string>{"........", ".#####..", ".#####.."}));
    int w = -1, h = -1;
    // Width is the sum of the advances (2 + 1 + 0 + 2 = 5) and height the tallest glyph. An empty
    // string gives 0, 0; a null string leaves both outputs unchanged; a string of only glyphless
    // bytes gives 0, 0.
    xirr_glyph_text_extent(table, "A\x01" "B!\xc1", &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 2);
    xirr_glyph_text_extent(table, "", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    w = h = 77;
    xirr_glyph_text_extent(table, nullptr, &w, &h);
    EXPECT_EQ(w, 77);
    EXPECT_EQ(h, 77);
    xirr_glyph_text_extent(table, "\x01\x02\x1f\x7f", &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // Off to the right or below: nothing; negative positions clip.
    canvas d(4, 2);
    // kRed as background would show if either call drew anything, since opaque text paints its
    // background.
    xirr_pv_draw_text(&d.v, table, "AB", 5, 0, &kWhite, &kRed);
    xirr_pv_draw_text(&d.v, table, "AB", 0, 3, &kWhite, &kRed);
    EXPECT_EQ(d.mask(kRed), (std::vector<std::string>{"....", "...."}));
    // From (-1,-1), 'A' shows only its bottom-right pixel at (0,0) and 'B' its bottom pixel at
    // (1,0).
    xirr_pv_draw_text_transparent(&d.v, table, "AB", -1, -1, &kWhite);
    EXPECT_EQ(d.mask(ink254), (std::vector<std::string>{"##..", "...."}));
    EXPECT_TRUE(c.outside_untouched() && d.outside_untouched());
}

TEST(PixelView, BlitOffsetsAndAlphaRules)
{
    canvas src(10, 10);
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 10; x++) src.set(x, y, x * 10, y * 10, 200, 128);
    struct {
        const char *name;
        int x, y;
    } places[] = {{"top-left corner from the bottom-right quarter", -5, -5}, {"inside", 3, 4},
                  {"off the right", 15, 0}, {"bottom-right", 12, 12}, {"far away", INT32_MIN, INT32_MAX}};
    for (auto &p : places) {
        canvas dst(16, 16);
        xirr_pv_blit_ignore_alpha(&dst.v, &src.v, p.x, p.y);
        canvas dst2(16, 16);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) dst2.set(x, y, 1, 2, 3, 44);
        // dst2 starts at colour 1, 2, 3 with alpha 44 to show what the alpha blit keeps and what
        // it replaces.
        xirr_pv_blit_use_alpha(&dst2.v, &src.v, p.x, p.y);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                // In 64 bits: the far-away place is at INT32_MIN, INT32_MAX.
                const int64_t sx = (int64_t)x - p.x, sy = (int64_t)y - p.y;
                const bool covered = sx >= 0 && sy >= 0 && sx < 10 && sy < 10;
                if (covered) {
                    ASSERT_TRUE(dst.is(x, y, xirr_rgb{(unsigned)sx * 10, (unsigned)sy * 10, 200})) << p.name;
                    ASSERT_EQ(dst.alpha(x, y), 128) << p.name;
                    // Covered pixels are expected at the source colour times 128 >> 8, for example
                    // blue 200 * 128 >> 8 = 100, with the destination's 1, 2, 3 not showing.
                    ASSERT_TRUE(dst2.is(x, y, xirr_rgb{(unsigned)(sx * 10 * 128) >> 8, (unsigned)(sy * 10 * 128) >> 8, 100}))
                        << p.name;
                    ASSERT_EQ(dst2.alpha(x, y), 44) << p.name << ": alpha is not written";
                } else {
                    ASSERT_TRUE(dst.is(x, y, kBlack) && dst.alpha(x, y) == 0) << p.name << " " << x << "," << y;
                    ASSERT_TRUE(dst2.is(x, y, xirr_rgb{1, 2, 3})) << p.name;
                }
            }
        EXPECT_TRUE(dst.outside_untouched() && dst2.outside_untouched()) << p.name;
    }
    // A view in another channel order is copied channel by channel.
    std::vector<uint8_t> rgba(4 * 2, 0);
    // A 2 x 1 view in red, green, blue, alpha order with an 8-byte stride. At offset (-3,-4) its
    // pixel (0,0) takes source pixel (3,4): red 30, green 40, blue 200, alpha 128.
    xirr_pixel_view other = xirr_make_pixel_view(rgba.data(), 2, 1, 8, 0, 1, 2, 3);
    xirr_pv_blit_ignore_alpha(&other, &src.v, -3, -4);
    EXPECT_EQ(rgba[0], 30);
    EXPECT_EQ(rgba[1], 40);
    EXPECT_EQ(rgba[2], 200);
    EXPECT_EQ(rgba[3], 128);
}

TEST(PixelView, PolygonPointCountMessages)
{
    qtest::set_log_level(1);
    xirr_point pts[1001];
    // Points stay within x 0..6 and y 0..4, so any polygon drawn from them lands inside the 8 x 8
    // canvas.
    for (int i = 0; i < 1001; i++) pts[i] = xirr_point{i % 7, (i * 3) % 5};
    canvas c(8, 8);
    qtest::clear_log();
    xirr_pv_draw_polygon(&c.v, 2, pts, 0, 0, &kWhite, &kRed);
    EXPECT_TRUE(qtest::log_has("Error in xirr_bitmap::DrawPolygon(), only got 2 points, need a minimum of 3.\n"));
    xirr_pv_draw_polygon(&c.v, 1001, pts, 0, 0, &kWhite, &kRed);
    EXPECT_TRUE(qtest::log_has("Error in xirr_bitmap::DrawPolygon(), got 1001 points, max is 1000.\n"));
    // Both rejected calls drew nothing: every pixel is still the starting black.
    EXPECT_EQ(c.mask(kBlack), std::vector<std::string>(8, "########"));
    // 1000 points draw, and say nothing.
    qtest::clear_log();
    xirr_pv_draw_polygon(&c.v, 1000, pts, 0, 0, &kWhite, &kRed);
    EXPECT_EQ(qtest::log_text(), "");
    // Point 0 is (0,0), and the outline colour is white.
    EXPECT_TRUE(c.is(0, 0, kWhite));
    // Below level 1 the messages are not written.
    qtest::set_log_level(0);
    xirr_pv_draw_polygon(&c.v, 1, pts, 0, 0, &kWhite, &kRed);
    EXPECT_EQ(qtest::log_text(), "");
    EXPECT_TRUE(c.outside_untouched());
}

TEST(PixelView, PolygonFillTables)
{
    struct {
        const char *name;
        std::vector<xirr_point> pts;
        int ox, oy;
        std::vector<std::string> fill, outline;
    } cases[] = {
        {"square: fill rows after the top, outline all round",
         {{1, 1}, {5, 1}, {5, 4}, {1, 4}}, 0, 0,
         {"......", "......", ".#####", ".#####", ".#####"},  // the outline then covers the border
         {"......", ".#####", ".#...#", ".#...#", ".#####"}},
        {"all points on one line: only the outline",
         {{0, 2}, {3, 2}, {5, 2}}, 0, 0,
         {"......", "......", "......", "......", "......"},
         {"......", "......", "######", "......", "......"}},
        {"offsets move every point",
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 3, 2,
         {"......", "......", "......", "...###", "...###"},
         {"......", "......", "...###", "...#.#", "...###"}},
        {"triangle",
         {{0, 0}, {4, 4}, {0, 4}}, 0, 0,
         {"......", "##....", "###...", "####..", "#####."},
         {"#.....", "##....", "#.#...", "#..#..", "#####."}},
    };
    for (auto &k : cases) {
        const xirr_rgb outline = {0, 255, 0};
        canvas c(6, 5);
        // The outline is drawn over the fill, so the fill table is only checked where the outline
        // table has '.'.
        xirr_pv_draw_polygon(&c.v, (int)k.pts.size(), k.pts.data(), k.ox, k.oy, &outline, &kRed);
        std::vector<std::string> got_outline = c.mask(outline), got_fill = c.mask(kRed);
        EXPECT_EQ(got_outline, k.outline) << k.name;
        // Fill pixels the outline does not cover agree with the fill table.
        for (int y = 0; y < 5; y++)
            for (int x = 0; x < 6; x++)
                if (k.outline[y][x] == '.') {
                    EXPECT_EQ(got_fill[y][x], k.fill[y][x]) << k.name << " " << x << "," << y;
                }
        EXPECT_TRUE(c.outside_untouched()) << k.name;
    }
}

TEST(PixelView, PolygonAboveTheViewFillsAsIfUnclipped)
{
    // The same star drawn into a tall view and, shifted up, into a short one: the short view must show
    // exactly the matching rows of the tall one, whether the lines above are walked or jumped.
    std::vector<xirr_point> star;
    for (int i = 0; i < 10; i++) {
        // Ten points alternating between radius 40 and radius 17 around (48,45) give a star with
        // concave corners.
        const double a = i * 3.14159265358979 / 5, r = (i % 2) ? 17 : 40;
        star.push_back(xirr_point{(int)(48 + r * std::sin(a)), (int)(45 + r * std::cos(a))});
    }
    const int shift = 30;
    canvas tall(96, 90 + 10), shortv(96, 60);
    const xirr_rgb outline = {0, 255, 0};
    xirr_pv_draw_polygon(&tall.v, (int)star.size(), star.data(), 0, 0, &outline, &kRed);
    // Offset -30 moves the star up, so short row y must equal tall row y + 30 for all 60 rows.
    xirr_pv_draw_polygon(&shortv.v, (int)star.size(), star.data(), 0, -shift, &outline, &kRed);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 96; x++)
            ASSERT_TRUE(shortv.is(x, y, tall.rgb(x, y + shift))) << x << "," << y;
    // A polygon reaching two billion lines up and down is cut to the view.
    canvas c(16, 12);
    // The view lies deep inside this triangle, so interior and bottom corners take the fill. The
    // edges, more than two billion pixels away, do not reach it.
    xirr_point big[3] = {{-2000000000, 2000000000}, {8, -2000000000}, {2000000000, 2000000000}};
    xirr_pv_draw_polygon(&c.v, 3, big, 0, 0, &kWhite, &kRed);
    EXPECT_TRUE(c.is(8, 6, kRed));
    EXPECT_TRUE(c.is(0, 11, kRed));
    EXPECT_TRUE(c.is(15, 11, kRed));
    EXPECT_TRUE(tall.outside_untouched() && shortv.outside_untouched() && c.outside_untouched());
}

// The run drawing of the text view must leave exactly the pixels of the plain text calls: glyphs with
// blank rows and columns and wholly blank ones, every kind of clipping, a background that matches the
// one named as under the text only in places (neighbouring ink, a selection), a NUL inside the bytes,
// high bytes, and a run shorter than its string.
TEST(PixelView, TextRunsDrawTheSamePixelsAsPlainText)
{
    // A fixed seed makes the glyph coverages and the backgrounds repeatable.
    std::mt19937 random(7);
    // Glyphs 5 x 7 with ink in a box that differs per glyph; ' ' is blank, '|' full, '\x01' has none.
    std::vector<std::vector<uint8_t>> store(XIRR_GLYPH_COUNT);
    std::vector<xirr_glyph_coverage> glyphs(XIRR_GLYPH_COUNT);
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT] = {};
    for (int code = 32; code < 127; code++) {
        // Widths run from 3 to 6. The ink box shrinks by code % 3 rows on top, code % 2 at the
        // bottom, code % 2 on the left and (code / 2) % 2 on the right; about a quarter of the box
        // is left at 0. Codes outside 32..126 have no glyph.
        const int w = 3 + code % 4, h = 7;
        store[code].assign((size_t)(w * h), 0);
        if (code != ' ') {
            const int top = code % 3, bottom = h - code % 2, left = code % 2, right = w - (code / 2) % 2;
            for (int y = top; y < bottom; y++)
                for (int x = left; x < right; x++)
                    store[code][(size_t)(y * w + x)] = code == '|' ? 255 : (uint8_t)(random() % 4 == 0 ? 0 : random() % 256);
        }
        glyphs[code] = xirr_glyph_coverage{w, h, store[code].data()};
        table[code] = &glyphs[code];
    }
    xirr_glyph_ink ink[XIRR_GLYPH_COUNT];
    // Each entry holds the ink box of one glyph. A blank glyph or a missing one gives top ==
    // bottom.
    xirr_glyph_ink_bounds(table, ink);
    EXPECT_EQ(ink[(unsigned char)' '].top, ink[(unsigned char)' '].bottom);
    EXPECT_EQ(ink[1].top, ink[1].bottom);
    // For '|' (124): width 3, top 1, bottom 7, left 0, right 3.
    EXPECT_EQ((std::vector<int>{ink[(unsigned char)'|'].top, ink[(unsigned char)'|'].bottom, ink[(unsigned char)'|'].left, ink[(unsigned char)'|'].right}),
              (std::vector<int>{'|' % 3, 7 - '|' % 2, '|' % 2, 3 + '|' % 4 - ('|' / 2) % 2}));

    const xirr_rgb bg = {12, 34, 56}, fg = {200, 150, 100}, sel = {64, 64, 64};
    // One cache across every case, so tables come from it as well as being built.
    static xirr_text_blend_cache blends = {};
    struct run_case {
        const char *name;
        std::string text;
        int len;        // -1: the whole string
        int x, y;
        bool opaque;
    };
    const run_case cases[] = {
        {"plain words", "Hello, world | gjpqy", -1, 1, 2, false},
        {"opaque (selected)", "Sel ected |", -1, 3, 1, true},
        {"clipped left and top", "clipped |||", -1, -7, -3, false},
        {"clipped right and bottom", "right edge ||| and beyond", -1, 30, 8, false},
        {"only blanks", "      ", -1, 0, 0, false},
        {"a NUL ends the run", std::string("ab\0cd", 5), 5, 2, 2, false},
        {"high bytes fold, no-glyph bytes skip", "\xc1\x01\xe2z", -1, 0, 4, false},
        {"shorter than the string", "abcdefgh", 3, 5, 5, false},
        {"opaque and clipped", "|x|", -1, -4, 9, true},
        {"wholly outside", "far", -1, 90, 0, false},
    };
    for (const run_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int variant = 0; variant < 3; variant++) {
            // 0: all background; 1: noise in places; 2: a selection-coloured block under the text.
            canvas want(48, 14), got(48, 14);
            for (int y = 0; y < 14; y++)
                for (int x = 0; x < 48; x++) {
                    xirr_rgb p = bg;
                    if (variant == 1 && random() % 3 == 0) p = xirr_rgb{(uint32_t)(random() % 256), (uint32_t)(random() % 256), (uint32_t)(random() % 256)};
                    if (variant == 2 && x >= 10 && x < 25) p = sel;
                    // Both canvases get the same random alpha, so a run that wrote alpha would no
                    // longer match the plain call.
                    const int a = (int)(random() % 256);
                    want.set(x, y, (int)p.red, (int)p.green, (int)p.blue, a);
                    got.set(x, y, (int)p.red, (int)p.green, (int)p.blue, a);
                }
            const int len = c.len < 0 ? (int)c.text.size() : c.len;
            // The plain calls take a NUL-terminated string, so for "ab\0cd" they stop at the NUL,
            // and the run given length 5 must stop there too.
            const std::string prefix = c.text.substr(0, (size_t)len);   // what the plain calls see
            if (c.opaque)
                xirr_pv_draw_text(&want.v, table, prefix.c_str(), c.x, c.y, &fg, &sel);
            else
                xirr_pv_draw_text_transparent(&want.v, table, prefix.c_str(), c.x, c.y, &fg);
            // The run gets the ink boxes, an explicit length, sel as background only when opaque,
            // and bg as the assumed background. Variants 1 and 2 put other colours under the text,
            // and the pixels must still match the plain call.
            xirr_pv_draw_text_run(&got.v, table, ink, c.text.data(), len, c.x, c.y, &fg, c.opaque ? &sel : nullptr,
                                  &bg, variant == 2 ? &blends : nullptr);
            EXPECT_TRUE(got.same_pixels(want)) << "background variant " << variant;
            EXPECT_TRUE(got.outside_untouched());
        }
    }
    // Without a background named the blend is the plain one everywhere.
    canvas want(20, 8), got(20, 8);
    xirr_pv_draw_text_transparent(&want.v, table, "ab|", 0, 0, &fg);
    // A null background with the cache still given must match the plain transparent call.
    xirr_pv_draw_text_run(&got.v, table, ink, "ab|", 3, 0, 0, &fg, nullptr, nullptr, &blends);
    EXPECT_TRUE(got.same_pixels(want));
}
