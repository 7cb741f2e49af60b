// background_golden_test.cpp - each background style pinned by a golden: a 256 x 256 paint hashed
// (64-bit FNV-1a over its red, green and blue bytes, row by row) and compared with the hash of the
// picture that was looked at and judged right. Any change to a painter, however small, changes its hash.
//
// To look at the pictures again (after a deliberate change to a painter), run this test with
// QTEST_GOLDEN_OUT set to a folder: each paint is written there as background-<style>.ppm, with its new
// hash printed, and the folder's images can be converted and viewed before the table below is updated.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "background.h"

namespace {

// The shades of a background theme (0 light, 1 middle, 2 dark), far enough apart to tell in a picture.
const xirr_rgb shades[3] = {{200, 180, 160}, {120, 100, 80}, {40, 30, 20}};

struct golden {
    int32_t style;
    const char *name;
    uint64_t hash;
};

// The pictures behind these hashes: None is black; Solid is the dark shade; Maze1 is a maze of
// 5-pixel steps in the middle shade on black; Maze2 the same walk with about one step in eight light;
// Maze3 short diagonals, light and middle, on black; Bubbles four layers of one-pixel rings, 16 pixels
// apart, dark under middle under light.
const golden goldens[] = {
    {XIRR_BG_STYLE_NONE, "None", 0x1a0564b2e8de2325ull},
    {XIRR_BG_STYLE_SOLID, "Solid", 0xabdb42f5ac022325ull},
    {XIRR_BG_STYLE_MAZE1, "Maze1", 0x24594223c87510a5ull},
    {XIRR_BG_STYLE_MAZE2, "Maze2", 0x63f001b9845afd45ull},
    {XIRR_BG_STYLE_MAZE3, "Maze3", 0x0a3c5c397a5cbbb1ull},
    {XIRR_BG_STYLE_BUBBLES, "Bubbles", 0x81eb8760a22bac4full},
};

const int side = 256;

uint64_t fnv1a_rgb(const std::vector<uint8_t> &px)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < px.size(); i += 4)
        for (size_t c = 0; c < 3; c++) {
            h ^= px[i + c];
            h *= 1099511628211ull;
        }
    return h;
}

void write_ppm(const std::string &path, const std::vector<uint8_t> &px)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fprintf(f, "P6\n%d %d\n255\n", side, side);
    for (size_t i = 0; i < px.size(); i += 4) fwrite(&px[i], 1, 3, f);
    ASSERT_EQ(fclose(f), 0);
}

TEST(BackgroundGoldens, EachStylePaintsItsPinnedPicture)
{
    const char *out = getenv("QTEST_GOLDEN_OUT");
    for (const golden &g : goldens) {
        // A buffer that starts as neither black nor any shade, so a pixel the painter skips shows.
        std::vector<uint8_t> px((size_t)side * side * 4, 0x55);
        xirr_pixel_view view = xirr_make_pixel_view(px.data(), side, side, (int64_t)side * 4, 0, 1, 2, 3);
        xirr_paint_background_style(&view, g.style, shades);
        uint64_t h = fnv1a_rgb(px);
        if (out) {
            write_ppm(std::string(out) + "/background-" + g.name + ".ppm", px);
            printf("%s 0x%016" PRIx64 "\n", g.name, h);
        }
        EXPECT_EQ(h, g.hash) << g.name << " now paints 0x" << std::hex << h;
    }
}

}  // namespace
