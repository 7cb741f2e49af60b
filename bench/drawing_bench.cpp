// drawing_bench.cpp - the drawing hot paths: glyph text into a 1600 x 1000 surface (glyphs per second)
// and a full-surface blit, on plain memory and, when a display is available, through xirr_bitmap (which
// adds the toolkit's raw pixel request per call) with a real font, and the paint's blit to a context;
// and shapes reaching far outside a small view, which cost what the view holds.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/init.h>

#include <cstdlib>
#include <vector>

#include "bitmap.h"
#include "font.h"
#include "pixel_view.h"

namespace {

const int kW = 1600, kH = 1000;

struct surface {
    std::vector<uint8_t> mem;
    xirr_pixel_view v;
    surface() : mem((size_t)kW * kH * 4, 0) { v = xirr_make_pixel_view(mem.data(), kW, kH, kW * 4, 0, 1, 2, 3); }
};

// 95 synthetic 8 x 16 glyphs with a mix of empty, partial and full coverage, like anti-aliased text.
struct synthetic_font {
    std::vector<uint8_t> ink;
    xirr_glyph_coverage glyphs[XIRR_GLYPH_COUNT];
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT] = {};
    synthetic_font() : ink((size_t)8 * 16 * XIRR_GLYPH_COUNT)
    {
        for (size_t i = 0; i < ink.size(); i++) ink[i] = (i * 37 % 5 == 0) ? 0 : (uint8_t)(i * 91 % 256);
        for (int c = 32; c < 127; c++) {
            glyphs[c] = xirr_glyph_coverage{8, 16, ink.data() + (size_t)c * 8 * 16};
            table[c] = &glyphs[c];
        }
    }
};

// One 200-character line of mixed text.
const char *line_text()
{
    static char line[201];
    if (!line[0]) {
        for (int i = 0; i < 200; i++) line[i] = (char)(32 + (i * 7) % 95);
        line[200] = 0;
    }
    return line;
}

void BM_GlyphTextPlain(benchmark::State &state)
{
    surface s;
    synthetic_font f;
    const xirr_rgb fg = {200, 200, 200}, bg = {0, 0, 40};
    const char *text = line_text();
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (int row = 0; row < kH / 16; row++) xirr_pv_draw_text(&s.v, f.table, text, 0, row * 16, &fg, &bg);
        glyphs += (int64_t)200 * (kH / 16);
        benchmark::DoNotOptimize(s.mem.data());
    }
    state.counters["glyphs/s"] = benchmark::Counter((double)glyphs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphTextPlain)->Unit(benchmark::kMillisecond);

void BM_GlyphTextTransparentPlain(benchmark::State &state)
{
    surface s;
    synthetic_font f;
    const xirr_rgb fg = {200, 200, 200};
    const char *text = line_text();
    int64_t glyphs = 0;
    for (auto _ : state) {
        for (int row = 0; row < kH / 16; row++) xirr_pv_draw_text_transparent(&s.v, f.table, text, 0, row * 16, &fg);
        glyphs += (int64_t)200 * (kH / 16);
        benchmark::DoNotOptimize(s.mem.data());
    }
    state.counters["glyphs/s"] = benchmark::Counter((double)glyphs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphTextTransparentPlain)->Unit(benchmark::kMillisecond);

void BM_FullBlitPlain(benchmark::State &state)
{
    surface a, b;
    const bool use_alpha = state.range(0) != 0;
    for (auto _ : state) {
        if (use_alpha) xirr_pv_blit_use_alpha(&a.v, &b.v, 0, 0);
        else xirr_pv_blit_ignore_alpha(&a.v, &b.v, 0, 0);
        benchmark::DoNotOptimize(a.mem.data());
    }
    state.counters["pixels/s"] = benchmark::Counter((double)kW * kH * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullBlitPlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Shapes that reach far outside a small view cost what the view holds, whatever their coordinates
// (pixel_view.h: iteration is clipped): two circles of INT32_MAX radius, lines two billion pixels long
// across and past the view, a gradient line over four billion steps and a polygon two billion lines
// tall, all into a 32 x 24 view. A walk that did not skip to the view would take seconds a call.
void BM_FarAwayShapesPlain(benchmark::State &state)
{
    std::vector<uint8_t> mem((size_t)32 * 24 * 4, 0);
    xirr_pixel_view v = xirr_make_pixel_view(mem.data(), 32, 24, 32 * 4, 0, 1, 2, 3);
    const xirr_rgb white = {255, 255, 255}, red = {255, 0, 0}, from = {40, 80, 120};
    xirr_point big[3] = {{-2000000000, 2000000000}, {8, -2000000000}, {2000000000, 2000000000}};
    for (auto _ : state) {
        xirr_pv_fill_circle(&v, 2, 2, INT32_MAX, &white);
        xirr_pv_fill_circle(&v, INT32_MIN, INT32_MIN, INT32_MAX, &red);
        xirr_pv_draw_line(&v, -2000000000LL, 5, 2000000000LL, 5, &white);
        xirr_pv_draw_line(&v, -1000000000LL, -1000000000LL, 1000000000LL, 1000000000LL, &red);
        xirr_pv_draw_line(&v, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN, &red);
        xirr_pv_draw_gradient_line(&v, 20, -2000000000LL, 20, 2000000000LL, &from, &white);
        xirr_pv_draw_polygon(&v, 3, big, 0, 0, &white, &red);
        benchmark::DoNotOptimize(mem.data());
    }
}
BENCHMARK(BM_FarAwayShapesPlain)->Unit(benchmark::kMicrosecond);

// Through the toolkit: needs a display; started once.
bool toolkit_ready()
{
    static int state = -1;
    if (state < 0) {
        state = 0;
        if (getenv("DISPLAY")) {
            static int argc = 1;
            static char name[] = "drawing_bench";
            static char *argv[] = {name, nullptr};
            wxApp::SetInstance(new wxApp());
            if (wxEntryStart(argc, argv) && xirr_create_global_fonts(10)) state = 1;
        }
    }
    return state == 1;
}

void BM_GlyphTextBitmap(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    xirr_bitmap b(kW, kH);
    const xirr_rgb fg = {200, 200, 200}, bg = {0, 0, 40};
    const char *text = line_text();
    int th = 0;
    main_font->get_text_extent("M", nullptr, &th);
    const int rows = kH / (th > 0 ? th : 16);
    int64_t glyphs = 0;
    for (auto _ : state) {
        // One pixel request for the whole pass, as a repaint does.
        xirr_bitmap_pixels px(b);
        for (int row = 0; row < rows; row++) xirr_pv_draw_text(&px.view, main_font->coverage_table(), text, 0, row * th, &fg, &bg);
        glyphs += (int64_t)200 * rows;
    }
    state.counters["glyphs/s"] = benchmark::Counter((double)glyphs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphTextBitmap)->Unit(benchmark::kMillisecond);

void BM_DrawTextCallsBitmap(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    xirr_bitmap b(kW, kH);
    const xirr_rgb fg = {200, 200, 200}, bg = {0, 0, 40};
    const char *text = line_text();
    int th = 0;
    main_font->get_text_extent("M", nullptr, &th);
    const int rows = kH / (th > 0 ? th : 16);
    int64_t glyphs = 0;
    for (auto _ : state) {
        // One xirr_bitmap::DrawText per line: one pixel request per line.
        for (int row = 0; row < rows; row++) b.DrawText(main_font, text, 0, row * th, &fg, &bg);
        glyphs += (int64_t)200 * rows;
    }
    state.counters["glyphs/s"] = benchmark::Counter((double)glyphs, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawTextCallsBitmap)->Unit(benchmark::kMillisecond);

void BM_FullBlitBitmap(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    xirr_bitmap a(kW, kH), b(kW, kH);
    const xirr_rgb c = {1, 2, 3};
    b.Clear(&c);
    for (auto _ : state) a.DrawBitmapIgnoreAlpha(&b, 0, 0);
    state.counters["pixels/s"] = benchmark::Counter((double)kW * kH * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullBlitBitmap)->Unit(benchmark::kMillisecond);

// What a paint adds after drawing: the pixels go back to the toolkit and are blitted to a context in one
// call (here a memory context standing in for the window's paint context).
void BM_PaintBlitToolkit(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    xirr_bitmap b(kW, kH);
    wxBitmap screen(kW, kH, 24);
    wxMemoryDC dc(screen);
    const xirr_rgb c = {9, 9, 9};
    const bool touch = state.range(0) != 0;
    for (auto _ : state) {
        if (touch) {
            xirr_bitmap_pixels px(b);  // a repaint's one pixel request
            xirr_pv_set_pixel(&px.view, 0, 0, &c);
        }
        dc.DrawBitmap(b, 0, 0, false);
    }
    state.counters["pixels/s"] = benchmark::Counter((double)kW * kH * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintBlitToolkit)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);  // 0: blit alone

}  // namespace
