// fuzz_glyphs.h - a glyph table and a pixel buffer for the panel targets, so their drawing runs over
// foreign names and figures as it does on screen: every code 0 to 127 has a small glyph of full ink
// (a few codes none, as in a real font), and the buffer is a plain pixel view of the size asked.
#pragma once

#include <cstdint>
#include <vector>

#include "pixel_view.h"

struct fuzz_glyph_table {
    uint8_t ink[5 * 8];
    xirr_glyph_coverage glyph[XIRR_GLYPH_COUNT];
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT];
    fuzz_glyph_table()
    {
        for (uint8_t &c : ink) c = 255;
        for (int i = 0; i < XIRR_GLYPH_COUNT; i++) {
            glyph[i] = {5, 8, ink};
            table[i] = (i % 17 == 3) ? nullptr : &glyph[i];
        }
    }
};

struct fuzz_canvas {
    std::vector<uint8_t> pixels;
    xirr_pixel_view view;
    fuzz_canvas(int32_t w, int32_t h) : pixels((size_t)(w > 0 ? w : 0) * (size_t)(h > 0 ? h : 0) * 4 + 4)
    {
        view = xirr_make_pixel_view(w > 0 && h > 0 ? pixels.data() : nullptr, w, h, (int64_t)w * 4, 2, 1, 0, 3);
    }
};
