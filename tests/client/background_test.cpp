// background_test.cpp - the frame background without a display: the six painters over plain pixel
// buffers (colours, structure, determinism, independence of the bitmap's size, parts painted alone),
// the tiles the frame keeps the pattern in, the bitmap's size rule,
// where the logo goes in each layout, the logo's hit test and one composed paint probed pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "background.h"

namespace {

const xirr_rgb shades[3] = {{200, 180, 160}, {120, 100, 80}, {40, 30, 20}};  // light, middle, dark
const xirr_rgb black = {0, 0, 0};

struct buffer {
    int w, h;
    std::vector<uint8_t> px;
    xirr_pixel_view view;
    buffer(int w_, int h_, uint8_t fill = 0x55) : w(w_), h(h_), px((size_t)w_ * h_ * 4, fill)
    {
        view = xirr_make_pixel_view(px.data(), w, h, (int64_t)w * 4, 0, 1, 2, 3);
    }
    uint32_t rgb(int x, int y) const
    {
        const uint8_t *p = &px[((size_t)y * w + x) * 4];
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    std::set<uint32_t> colours() const
    {
        std::set<uint32_t> s;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) s.insert(rgb(x, y));
        return s;
    }
};

uint32_t packed(const xirr_rgb &c) { return c.red << 16 | c.green << 8 | c.blue; }

buffer painted(int style, int w, int h)
{
    buffer b(w, h);
    xirr_paint_background_style(&b.view, style, shades);
    return b;
}

TEST(BackgroundPainters, EachStyleUsesExactlyItsColours)
{
    uint32_t k = packed(black), l = packed(shades[0]), m = packed(shades[1]), d = packed(shades[2]);
    struct row {
        int style;
        std::set<uint32_t> expected;
    } rows[] = {
        {XIRR_BG_STYLE_NONE, {k}},
        {XIRR_BG_STYLE_SOLID, {d}},
        {XIRR_BG_STYLE_MAZE1, {k, m}},
        {XIRR_BG_STYLE_MAZE2, {k, l, m}},
        {XIRR_BG_STYLE_BUBBLES, {k, l, m, d}},
        {XIRR_BG_STYLE_MAZE3, {k, l, m}},
    };
    for (const row &r : rows) EXPECT_EQ(painted(r.style, 256, 256).colours(), r.expected) << "style " << r.style;
}

TEST(BackgroundPainters, UnknownStylesPaintAsMaze2)
{
    buffer maze2 = painted(XIRR_BG_STYLE_MAZE2, 200, 120);
    for (int style : {6, 99, -1}) EXPECT_EQ(painted(style, 200, 120).px, maze2.px) << "style " << style;
}

TEST(BackgroundPainters, MazeLinesLieOnTheirGrid)
{
    // The walks draw only along the 5-pixel grid; the diagonal maze only on each cell's diagonals.
    for (int style : {XIRR_BG_STYLE_MAZE1, XIRR_BG_STYLE_MAZE2}) {
        buffer b = painted(style, 256, 256);
        int lit = 0;
        for (int y = 0; y < b.h; y++)
            for (int x = 0; x < b.w; x++)
                if (b.rgb(x, y) != packed(black)) {
                    lit++;
                    EXPECT_TRUE(x % 5 == 0 || y % 5 == 0) << "style " << style << " at " << x << "," << y;
                }
        EXPECT_GT(lit, 256 * 256 / 10) << "style " << style;
    }
    buffer d = painted(XIRR_BG_STYLE_MAZE3, 256, 256);
    for (int y = 0; y < d.h; y++)
        for (int x = 0; x < d.w; x++)
            if (d.rgb(x, y) != packed(black)) {
                int cx = x % 5, cy = y % 5;
                EXPECT_TRUE(cx == cy || cx + cy == 5 || cx + cy == 0) << "at " << x << "," << y;
            }
}

TEST(BackgroundPainters, SamePictureEveryTimeAndIndependentOfTheBitmapSize)
{
    for (int style = 0; style <= 5; style++) {
        buffer small = painted(style, 300, 200);
        // Another style in between must not disturb the generator the painters share.
        painted((style + 3) % 6, 123, 77);
        buffer again = painted(style, 300, 200);
        EXPECT_EQ(small.px, again.px) << "style " << style;

        // A larger bitmap shows the same picture at the same points, away from the small one's right and
        // bottom edges (where cells beyond them still draw into the larger one).
        buffer large = painted(style, 1024, 768);
        int differ = 0;
        for (int y = 0; y < 200 - 16; y++)
            for (int x = 0; x < 300 - 16; x++)
                if (small.rgb(x, y) != large.rgb(x, y)) differ++;
        EXPECT_EQ(differ, 0) << "style " << style;
    }
}

// A part of the pattern's plane painted alone holds what a whole paint large enough to reach past it
// holds there: at the origin, across cell and band borders, far out (where the skipped draws add up), as
// thin as a pixel, for every style.
TEST(BackgroundPainters, APartPaintedAloneHoldsTheWholePicturesPixels)
{
    const struct {
        int left, top, w, h;
    } parts[] = {{0, 0, 256, 256}, {0, 0, 7, 3}, {3, 1, 40, 33}, {253, 251, 9, 14}, {256, 512, 256, 256},
                 {517, 333, 1, 90}, {600, 700, 120, 1}, {1021, 19, 64, 64}};
    for (int style = 0; style <= 6; style++) {
        buffer whole = painted(style, 1200, 900);
        for (const auto &c : parts) {
            buffer part(c.w, c.h, 0x99);
            xirr_paint_background_part(&part.view, style, shades, c.left, c.top);
            int differ = 0;
            for (int y = 0; y < c.h; y++)
                for (int x = 0; x < c.w; x++) differ += part.rgb(x, y) != whole.rgb(c.left + x, c.top + y);
            EXPECT_EQ(differ, 0) << "style " << style << ", part at " << c.left << "," << c.top << " " << c.w << " x "
                                 << c.h;
        }
    }
}

// The frame's tiles: nothing is painted until a paint asks for an area, then only the tiles it reaches;
// whatever the tiles hold composes to the whole picture's pixels, after growths of the grid too, and a
// new pattern makes every tile due again.
TEST(BackgroundTiles, TilesArePaintedWhenShownAndComposeToTheWholePicture)
{
    const int style = XIRR_BG_STYLE_BUBBLES;
    buffer whole = painted(style, 1400, 1100);
    auto matches_whole = [&](const xirr_background_tiles &t, int left, int top, int w, int h) {
        buffer out(w, h, 0x99);
        t.blit_to(&out.view, left, top);
        int differ = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) differ += out.rgb(x, y) != whole.rgb(left + x, top + y);
        return differ;
    };

    // Tiles a rectangle reaches on a grid from (0, 0).
    constexpr int T = XIRR_BG_TILE;
    auto reach = [](int x, int y, int w, int h) { return ((x + w + T - 1) / T - x / T) * ((y + h + T - 1) / T - y / T); };

    xirr_background_tiles tiles(0, 1, 2, 3);
    ASSERT_EQ(tiles.cover(984, 700), 1);
    EXPECT_EQ(tiles.columns(), (984 + T - 1) / T);
    EXPECT_EQ(tiles.rows(), (700 + T - 1) / T);
    tiles.set_pattern(style, shades, 0);
    EXPECT_LT(tiles.bytes(), (int64_t)T * T * 4) << "no tile holds pixels before a paint asks";

    // A strip along the right edge and the logo's corner: only the tiles they reach.
    EXPECT_EQ(tiles.paint_area(980, 0, 4, 700), reach(980, 0, 4, 700));
    const int corner = tiles.paint_area(0, 650, 192, 50);
    EXPECT_EQ(corner, reach(0, 650, 192, 50));
    EXPECT_EQ(tiles.paint_area(0, 650, 192, 50), 0) << "painted once";
    EXPECT_EQ(tiles.painted(980 / T, 300 / T), 1);
    EXPECT_EQ(tiles.painted(500 / T, 300 / T), 0);
    EXPECT_EQ(matches_whole(tiles, 980, 0, 4, 700), 0);
    EXPECT_EQ(matches_whole(tiles, 0, 650, 192, 50), 0);
    const int64_t held = tiles.bytes();

    // A growth keeps every painted tile and paints only the newly shown ones.
    ASSERT_EQ(tiles.cover(1280, 1024), 1);
    EXPECT_EQ(tiles.columns(), 1280 / T);
    EXPECT_EQ(tiles.painted(980 / T, 300 / T), 1);
    EXPECT_GE(tiles.bytes(), held);
    EXPECT_EQ(tiles.paint_area(1276, 0, 4, 1024), reach(1276, 0, 4, 1024));
    const int before_all = reach(980, 0, 4, 700) + corner + reach(1276, 0, 4, 1024);
    EXPECT_EQ(tiles.paint_area(0, 0, 1280, 1024), reach(0, 0, 1280, 1024) - before_all);
    EXPECT_EQ(matches_whole(tiles, 0, 0, 1280, 1024), 0);
    EXPECT_EQ(matches_whole(tiles, 333, 71, 600, 500), 0);
    ASSERT_EQ(tiles.cover(600, 400), 1);
    EXPECT_EQ(tiles.columns(), 1280 / T) << "the grid never shrinks";

    // Beyond the grid, or where no tile is painted, composes black.
    xirr_background_tiles fresh(0, 1, 2, 3);
    fresh.cover(512, 512);
    fresh.set_pattern(XIRR_BG_STYLE_SOLID, shades, 0);
    fresh.paint_area(0, 0, 10, 10);
    ASSERT_LT(T, 300);
    buffer out(600, 300, 0x99);
    fresh.blit_to(&out.view, 0, 0);
    EXPECT_EQ(out.rgb(5, 5), packed(shades[2]));
    EXPECT_EQ(out.rgb(300, 5), packed(black)) << "an unpainted tile";
    EXPECT_EQ(out.rgb(550, 5), packed(black)) << "past the grid";
    for (int i = 0; i < 600 * 300; i++) ASSERT_EQ(out.px[(size_t)i * 4 + 3], 255) << "opaque at " << i;

    // A new pattern: every tile due again, painted with the new colours into the buffer it has.
    const int64_t fresh_held = fresh.bytes();
    const xirr_rgb other[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    fresh.set_pattern(XIRR_BG_STYLE_SOLID, other, 0);
    EXPECT_EQ(fresh.painted(0, 0), 0);
    EXPECT_EQ(fresh.paint_area(0, 0, 10, 10), 1);
    fresh.blit_to(&out.view, 0, 0);
    EXPECT_EQ(out.rgb(5, 5), packed(other[2]));
    EXPECT_EQ(fresh.bytes(), fresh_held);
    fresh.set_pattern(XIRR_BG_STYLE_SOLID, other, 0);
    EXPECT_EQ(fresh.painted(0, 0), 1) << "the same pattern keeps the tiles";
    fresh.set_pattern(XIRR_BG_STYLE_SOLID, other, 1);
    EXPECT_EQ(fresh.painted(0, 0), 0) << "unless forced";
}

// keep_only gives back the tiles beyond a smaller area and the grid past it; the tiles kept compose as
// before, and asking for an area the grid already fits gives back nothing.
TEST(BackgroundTiles, KeepOnlyGivesBackTheTilesBeyondASmallerArea)
{
    constexpr int T = XIRR_BG_TILE;
    const int style = XIRR_BG_STYLE_MAZE2;
    buffer whole = painted(style, 1024, 1024);
    xirr_background_tiles tiles(0, 1, 2, 3);
    ASSERT_EQ(tiles.cover(1024, 1024), 1);
    tiles.set_pattern(style, shades, 0);
    tiles.paint_area(0, 0, 1024, 1024);
    const int64_t all = tiles.bytes();
    EXPECT_EQ(tiles.keep_only(2000, 2000), 0) << "nothing lies outside";
    EXPECT_EQ(tiles.keep_only(1024, 1024), 0);

    const int64_t given = tiles.keep_only(300, 200);  // 5 x 4 tiles
    EXPECT_EQ(tiles.columns(), (300 + T - 1) / T);
    EXPECT_EQ(tiles.rows(), (200 + T - 1) / T);
    EXPECT_EQ(given, all - tiles.bytes());
    EXPECT_LE(tiles.bytes(), (int64_t)tiles.columns() * tiles.rows() * (T * T * 4 + 64));
    EXPECT_EQ(tiles.painted(1, 1), 1) << "the tiles inside stay painted";
    buffer out(300, 200, 0x99);
    tiles.blit_to(&out.view, 0, 0);
    int differ = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 300; x++) differ += out.rgb(x, y) != whole.rgb(x, y);
    EXPECT_EQ(differ, 0);
    // Growing again makes room, and tiles are painted anew where shown.
    ASSERT_EQ(tiles.cover(1024, 1024), 1);
    EXPECT_EQ(tiles.painted(10, 10), 0);
    EXPECT_EQ(tiles.paint_area(640, 640, 1, 1), 1);
    const int64_t before_none = tiles.bytes();
    EXPECT_EQ(tiles.keep_only(0, 0), before_none);
    EXPECT_EQ(tiles.columns(), 0);
    EXPECT_EQ(tiles.bytes(), 0);
}

TEST(BackgroundPainters, EmptyOrMissingInputsPaintNothing)
{
    buffer b(8, 8, 0x33);
    std::vector<uint8_t> before = b.px;
    xirr_paint_background_style(&b.view, XIRR_BG_STYLE_SOLID, nullptr);
    xirr_paint_background_style(nullptr, XIRR_BG_STYLE_SOLID, shades);
    EXPECT_EQ(b.px, before);
}

TEST(BackgroundSize, SidesRoundUpToTheNextMultipleOf256AndNeverShrink)
{
    struct row {
        int32_t n, old, expected;
    } rows[] = {
        {984, -1, 1024}, {700, -1, 768}, {1024, -1, 1280}, {0, -1, 256}, {255, -1, 256}, {256, -1, 512},
        {300, 1024, 1024},   // a window that fits keeps the bitmap's side
        {1100, 1024, 1280},  // grows past it
        {2800, -1, 2816}, {1536, -1, 1792},
    };
    for (const row &r : rows) EXPECT_EQ(xirr_background_side(r.n, r.old), r.expected) << r.n << " old " << r.old;
}

TEST(LogoPlacement, EachLayoutPutsLogoAndCaptionInItsCorner)
{
    // Client 984 x 700, caption 120 x 14, logo 192 x 43: the area is 192 x 52, half 96.
    struct row {
        int32_t layout;
        xirr_logo_placement expected;
    } rows[] = {
        {2, {0, 0, 36, 38, {0, 0, 192, 52}}},          // Left Bottom: top left
        {1, {0, 653, 36, 686, {0, 648, 192, 52}}},     // Left Top: bottom left
        {0, {792, 653, 828, 686, {792, 648, 192, 52}}},  // Embedded: bottom right
        {7, {792, 653, 828, 686, {792, 648, 192, 52}}},  // anything else as Embedded
    };
    for (const row &r : rows) {
        xirr_logo_placement p = xirr_place_logo(r.layout, 984, 700, 120, 14, 192, 43);
        EXPECT_EQ(std::tie(p.logo_x, p.logo_y, p.caption_x, p.caption_y),
                  std::tie(r.expected.logo_x, r.expected.logo_y, r.expected.caption_x, r.expected.caption_y))
            << "layout " << r.layout;
        EXPECT_EQ(std::tie(p.rect.x, p.rect.y, p.rect.width, p.rect.height),
                  std::tie(r.expected.rect.x, r.expected.rect.y, r.expected.rect.width, r.expected.rect.height))
            << "layout " << r.layout;
    }
    // A caption wider than the logo sets the width; the logo is centred over it.
    xirr_logo_placement wide = xirr_place_logo(2, 984, 700, 251, 14, 192, 43);
    EXPECT_EQ(wide.rect.width, 251);
    EXPECT_EQ(wide.logo_x, 125 - 96);
    EXPECT_EQ(wide.caption_x, 125 - 125);
}

TEST(LogoPlacement, OnlyPointsStrictlyInsideTheRectangleHit)
{
    xirr_rect32 r = {792, 648, 192, 52};
    struct row {
        int32_t x, y;
        int hit;
    } rows[] = {
        {793, 649, 1}, {900, 670, 1}, {983, 699, 1},                     // inside
        {792, 670, 0}, {984, 670, 0}, {900, 648, 0}, {900, 700, 0},      // on each border
        {791, 670, 0}, {0, 0, 0},                                       // outside
    };
    for (const row &c : rows) EXPECT_EQ(xirr_point_in_rect(&r, c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(xirr_point_in_rect(nullptr, 1, 1), 0);
    xirr_rect32 none = {0, 0, 0, 0};  // before the first paint nothing hits
    EXPECT_EQ(xirr_point_in_rect(&none, 0, 0), 0);
}

TEST(BackgroundCompose, PaintShowsPatternLogoCaptionAndEdgeWithoutTopLine)
{
    const int W = 320, H = 200;
    buffer pattern(512, 256);
    xirr_paint_background_style(&pattern.view, XIRR_BG_STYLE_SOLID, shades);

    // A 4 x 2 logo: opaque red, except a transparent pixel at (1, 0) and a half-transparent one at (2, 0).
    buffer logo(4, 2);
    for (int i = 0; i < 8; i++) {
        uint8_t *p = &logo.px[(size_t)i * 4];
        p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
    }
    logo.px[1 * 4 + 3] = 0;
    logo.px[2 * 4 + 3] = 128;

    // One glyph for 'x', 2 x 3, full ink.
    uint8_t ink[6] = {255, 255, 255, 255, 255, 255};
    xirr_glyph_coverage x_glyph = {2, 3, ink};
    const xirr_glyph_coverage *glyphs[XIRR_GLYPH_COUNT] = {};
    glyphs[(unsigned char)'x'] = &x_glyph;

    buffer out(W, H);
    xirr_background_paint paint = {};
    paint.background = &pattern.view;
    paint.logo = &logo.view;
    paint.glyphs = glyphs;
    paint.caption = "xx";
    paint.layout = 2;  // top left: logo at (0, 0), caption 4 x 3 below it at (0, 2 - 5)
    paint.edge_inner = {10, 20, 30};
    paint.edge_outer = {40, 50, 60};
    xirr_logo_placement p = xirr_compose_background(&out.view, &paint);

    EXPECT_EQ(std::tie(p.rect.x, p.rect.y, p.rect.width, p.rect.height), std::make_tuple(0, 0, 4, 0));
    uint32_t inner = 0x0a141e, outer = 0x28323c, dark = packed(shades[2]);
    EXPECT_EQ(out.rgb(150, 0), dark) << "no line along the top";
    EXPECT_EQ(out.rgb(150, 100), dark);
    for (int y : {0, 50, H - 3}) {
        EXPECT_EQ(out.rgb(0, y), outer);
        EXPECT_EQ(out.rgb(1, y), inner);
        EXPECT_EQ(out.rgb(W - 1, y), outer);
        EXPECT_EQ(out.rgb(W - 2, y), inner);
    }
    for (int x : {5, 150, W - 3}) {
        EXPECT_EQ(out.rgb(x, H - 1), outer);
        EXPECT_EQ(out.rgb(x, H - 2), inner);
    }
    // The logo over the pattern: opaque red stays red, a transparent pixel shows the pattern, half
    // transparency mixes the two. (Column 0 and 1 are under the edge lines.)
    EXPECT_EQ(out.rgb(3, 1), 0xff0000u);
    EXPECT_EQ(out.rgb(150, 150), dark);
    uint32_t mixed = out.rgb(2, 0);
    EXPECT_GT(mixed >> 16, 120u);
    EXPECT_LT(mixed >> 16, 160u);
    EXPECT_GT(mixed & 0xff, 5u);
    // The screen copy is opaque whatever alpha the pattern carried.
    for (int i = 0; i < W * H; i++) ASSERT_EQ(out.px[(size_t)i * 4 + 3], 255) << i;
}

// A paint composes only the rectangles the panels leave free: any part holds exactly the whole
// composition's pixels there, with every layout, over the logo, the caption, the edges and where the
// pattern stops (a pattern smaller than the client area leaves black).
TEST(BackgroundCompose, EveryPartHoldsWhatTheWholeHoldsThere)
{
    const int W = 330, H = 210;
    uint8_t ink[6] = {255, 255, 255, 255, 255, 255};
    xirr_glyph_coverage x_glyph = {2, 3, ink};
    const xirr_glyph_coverage *glyphs[XIRR_GLYPH_COUNT] = {};
    glyphs[(unsigned char)'x'] = &x_glyph;
    buffer logo(30, 12);
    for (int i = 0; i < 30 * 12; i++) logo.px[(size_t)i * 4 + 3] = (uint8_t)(i * 7);
    const struct {
        int layout, pattern_w, pattern_h;
    } cases[] = {{0, 512, 256}, {1, 512, 256}, {2, 512, 256}, {2, 300, 200}};
    for (const auto &c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", pattern " + std::to_string(c.pattern_w));
        buffer pattern(c.pattern_w, c.pattern_h);
        xirr_paint_background_style(&pattern.view, XIRR_BG_STYLE_MAZE2, shades);
        xirr_background_paint paint = {};
        paint.background = &pattern.view;
        paint.logo = &logo.view;
        paint.glyphs = glyphs;
        paint.caption = "xxxx";
        paint.layout = c.layout;
        paint.edge_inner = {10, 20, 30};
        paint.edge_outer = {40, 50, 60};
        buffer whole(W, H);
        const xirr_logo_placement all = xirr_compose_background(&whole.view, &paint);
        // Parts of uneven sizes across the client area, strips as thin as the edges included.
        const int xs[] = {0, 2, 101, 190, W - 2, W}, ys[] = {0, 1, 77, H - 45, H - 2, H};
        for (int i = 0; i + 1 < 6; i++)
            for (int j = 0; j + 1 < 6; j++) {
                const int left = xs[i], top = ys[j], w = xs[i + 1] - left, h = ys[j + 1] - top;
                buffer part(w, h, 0x99);
                const xirr_logo_placement p = xirr_compose_background_part(&part.view, &paint, W, H, left, top);
                EXPECT_EQ(std::tie(p.rect.x, p.rect.y, p.rect.width, p.rect.height),
                          std::tie(all.rect.x, all.rect.y, all.rect.width, all.rect.height));
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++)
                        ASSERT_EQ(part.rgb(x, y), whole.rgb(left + x, top + y)) << "at " << left + x << ", " << top + y;
            }
    }
}

TEST(BackgroundCompose, CaptionIsWhiteOnBlackInTheEmbeddedCorner)
{
    const int W = 300, H = 100;
    buffer pattern(512, 256);
    xirr_paint_background_style(&pattern.view, XIRR_BG_STYLE_SOLID, shades);
    uint8_t ink[6] = {255, 255, 255, 255, 255, 255};
    xirr_glyph_coverage x_glyph = {2, 3, ink};
    const xirr_glyph_coverage *glyphs[XIRR_GLYPH_COUNT] = {};
    glyphs[(unsigned char)'x'] = &x_glyph;
    buffer out(W, H);
    xirr_background_paint paint = {};
    paint.background = &pattern.view;
    paint.glyphs = glyphs;
    paint.caption = "xxx";
    paint.layout = 0;
    xirr_logo_placement p = xirr_compose_background(&out.view, &paint);
    // No logo image: the built-in size is reserved. Caption 6 x 3 at (300 - 96 - 3, 97).
    EXPECT_EQ(std::tie(p.caption_x, p.caption_y), std::make_tuple(201, 97));
    EXPECT_EQ(std::tie(p.rect.x, p.rect.y, p.rect.width, p.rect.height),
              std::make_tuple(W - 192, H - (3 + 43 - 5), 192, 41));
    for (int x = 201; x < 207; x++) EXPECT_EQ(out.rgb(x, 97), 0xfefefeu) << x;  // full ink on black
    EXPECT_EQ(out.rgb(200, 97), packed(shades[2]));
}

}  // namespace
