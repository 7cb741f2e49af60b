// colorflash_bench.cpp - what a burst of "colorflash" records costs one scrollback: the records handed to
// the text model one after another (each arms the animation and shows its first frame), then the
// animation ticks that follow. A hostile server can send any number of flashes, so the cost of one record
// must not grow with the flashes already running. Measure in a Release build without sanitizers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "text_model.h"

namespace {

std::unique_ptr<xirr_text_model> make_model()
{
    auto m = std::make_unique<xirr_text_model>();
    int32_t w[256];
    for (int i = 0; i < 256; i++) w[i] = (i >= 32 && i < 127) ? 8 : 0;
    m->set_metrics(w, 16);
    m->set_view_size(800, 600);
    return m;
}

// range(0) flashes in one burst, as one batch of records. Each lasts a million frames (about six hours
// of ticks), so none ends during the burst: the worst case a server can send.
void BM_ColorflashBurst(benchmark::State &state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        auto m = make_model();
        for (int64_t i = 0; i < count; i++) m->parse_colorflash("ff0000 0000ff 1000000 00ff00 1000000");
        benchmark::DoNotOptimize(m->background[0]);
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["records"] = (double)count;
}
BENCHMARK(BM_ColorflashBurst)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One 20 ms animation tick after a burst of range(0) flashes that never end while it is measured.
void BM_ColorflashTickAfterBurst(benchmark::State &state)
{
    auto m = make_model();
    for (int64_t i = 0; i < state.range(0); i++) m->parse_colorflash("ff0000 0000ff 2147483647");
    for (auto _ : state) benchmark::DoNotOptimize(m->animation_tick(20));
    state.counters["records"] = (double)state.range(0);
}
BENCHMARK(BM_ColorflashTickAfterBurst)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
