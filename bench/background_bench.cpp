// background_bench.cpp - rebuilding the frame background: each style painted over a 2816 x 1536
// bitmap (a 2560 x 1440 window rounded up), and the composition of one 1600 x 1000 paint (pattern
// copy, logo, caption, edge). The goal: a rebuild well under 200 ms. Plain memory: the painters take
// the bitmap's pixels once per pass, so this is their whole cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "background.h"

namespace {

const xirr_rgb shades[3] = {{200, 180, 160}, {120, 100, 80}, {40, 30, 20}};

struct surface {
    std::vector<uint8_t> mem;
    xirr_pixel_view v;
    surface(int w, int h) : mem((size_t)w * h * 4, 0) { v = xirr_make_pixel_view(mem.data(), w, h, (int64_t)w * 4, 0, 1, 2, 3); }
};

void BM_PaintStyle(benchmark::State &state)
{
    surface s(2816, 1536);
    int style = (int)state.range(0);
    for (auto _ : state) {
        xirr_paint_background_style(&s.v, style, shades);
        benchmark::DoNotOptimize(s.mem.data());
    }
}
BENCHMARK(BM_PaintStyle)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_ComposePaint(benchmark::State &state)
{
    surface pattern(1792, 1024), out(1600, 1000), logo(192, 43);
    xirr_paint_background_style(&pattern.v, 3, shades);
    for (size_t i = 3; i < logo.mem.size(); i += 4) logo.mem[i] = (uint8_t)(i % 256);
    xirr_background_paint paint = {};
    paint.background = &pattern.v;
    paint.logo = &logo.v;
    paint.layout = 0;
    for (auto _ : state) {
        xirr_logo_placement p = xirr_compose_background(&out.v, &paint);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ComposePaint)->Unit(benchmark::kMillisecond);

}  // namespace
