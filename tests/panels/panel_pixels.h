// panel_pixels.h - a plain pixel buffer and a block-glyph font for drawing tests without a display.
//
// Every printable character of the block font is a solid 6 x 10 box (the space is empty), so a label's
// width is 6 per character and text shows up as solid ink a probe can find.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixel_view.h"

namespace qtest {

struct pixels {
    int32_t w, h;
    std::vector<uint8_t> data;
    xirr_pixel_view view;
    pixels(int32_t width, int32_t height) : w(width), h(height), data((size_t)width * height * 4, 0)
    {
        view = xirr_make_pixel_view(data.data(), width, height, (int64_t)width * 4, 0, 1, 2, 3);
    }
    xirr_rgb at(int32_t x, int32_t y) const
    {
        const uint8_t *p = &data[((size_t)y * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    std::string hex(int32_t x, int32_t y) const
    {
        xirr_rgb c = at(x, y);
        char buf[16];
        snprintf(buf, sizeof buf, "%02x%02x%02x", c.red, c.green, c.blue);
        return buf;
    }
};

struct block_font {
    static const int W = 6, H = 10;
    xirr_glyph_coverage glyph[XIRR_GLYPH_COUNT];
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT];
    std::vector<uint8_t> ink, blank;
    block_font() : ink(W * H, 255), blank(W * H, 0)
    {
        for (int c = 0; c < XIRR_GLYPH_COUNT; c++) {
            table[c] = nullptr;
            if (c < 32 || c > 126) continue;
            glyph[c] = {W, H, c == ' ' ? blank.data() : ink.data()};
            table[c] = &glyph[c];
        }
    }
};

// Pixels of the w x h rectangle at (ax, ay) in a whose red, green or blue differ from the pixel at the
// same place in the rectangle at (bx, by) in b. Places outside either picture are not compared.
inline int rgb_differences(const pixels &a, int ax, int ay, const pixels &b, int bx, int by, int w, int h)
{
    int n = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int x1 = ax + x, y1 = ay + y, x2 = bx + x, y2 = by + y;
            if (x1 < 0 || y1 < 0 || x1 >= a.w || y1 >= a.h || x2 < 0 || y2 < 0 || x2 >= b.w || y2 >= b.h) continue;
            const uint8_t *p = &a.data[((size_t)y1 * a.w + x1) * 4], *q = &b.data[((size_t)y2 * b.w + x2) * 4];
            n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    return n;
}

inline std::string hex(uint32_t r, uint32_t g, uint32_t b)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%02x%02x%02x", r, g, b);
    return buf;
}

}  // namespace qtest
