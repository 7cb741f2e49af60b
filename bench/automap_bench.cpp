// automap_bench.cpp - the automap's costs on plain memory: parsing one "map" record, a full redraw of
// the map at the default cell size (goal: under 5 ms) with every room known and every kind of wall,
// door, road and marker in view, one animation tick of a slide (step plus the view's repaint, which
// must fit easily in the 20 ms tick), and one whole record from arrival to rest at tick rate.
// At cell sizes whose map is too large to keep whole, a record costs its parse plus the first paint of
// the part on screen (rendering that part of the map and the slide's travel): BM_RecordOnScreen, for
// the view's top-left 1600 x 1000 pixels (a docked map on a 1600 x 1200 screen), with the bytes the map
// image then holds (goal: under 20 ms, a frame, at every size).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "automap_draw.h"
#include "automap_payload.h"
#include "automap_state.h"

namespace {

// A busy map: all 121 rooms known with every terrain, markers (roads, trails, stars, chevrons) spread
// over them, walls and doors on a share of the passages and open, door or closed diagonals.
std::string busy_record(char letter)
{
    std::string out(1, letter);
    const char passages[] = {'@', '@', 'D', 'B', 'C', '@'};
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 11; x++) out += passages[(x * 3 + y * 5) % 6];
        out += '\n';
    }
    for (int y = 0; y < 11; y++) {
        for (int x = 0; x < 12; x++) out += passages[(x * 5 + y * 3) % 6];
        out += '\n';
    }
    const char diagonals[] = {'@', 'D', 'B', 'C', 'D'};
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < 12; y++) {
            for (int x = 0; x < 12; x++) out += diagonals[(x + y * 2 + s) % 5];
            out += '\n';
        }
    const int markers[] = {2, 2, 4, 0, 1, 8, 16, 24, 6};
    for (int y = 0; y < 11; y++) {
        for (int x = 0; x < 11; x++) {
            int room = y * 11 + x;
            out += (char)(64 + room % 35);
            out += (char)(64 + markers[room % 9]);
            out += (char)(64 + 1 + room % 60);
            out += '@';
        }
        out += '\n';
    }
    return out;
}

int in_play(void *) { return 1; }
const xirr_automap_hooks hooks = {in_play, nullptr, nullptr};

// What the view drawing needs of s, in play, at rest (the map and offsets are the caller's).
xirr_automap_view_input view_input_of(const xirr_automap_state &s)
{
    xirr_automap_view_input in = {};
    in.in_play = 1;
    in.view_size = s.view_size;
    in.cell_size = s.cell_size;
    in.map_size = s.map_size;
    in.grid = &s.grid;
    return in;
}

void BM_ParseMapRecord(benchmark::State &state)
{
    std::string record = busy_record('B');
    xirr_automap_grid grid;
    xirr_automap_parse_result r;
    for (auto _ : state) {
        xirr_automap_parse(record.data(), (int32_t)record.size(), 11, &grid, &r);
        benchmark::DoNotOptimize(grid.cell[11][11][2]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)record.size());
}
BENCHMARK(BM_ParseMapRecord);

// The whole map rendered once, as after each record; the time per iteration is the redraw.
void BM_FullRedraw(benchmark::State &state)
{
    xirr_automap_state s((int32_t)state.range(0), hooks);
    std::string record = busy_record('@');
    xirr_automap_parse_result r;
    xirr_automap_parse(record.data(), (int32_t)record.size(), s.cell_size, &s.grid, &r);
    for (auto _ : state) {
        s.redraw_map();
        benchmark::DoNotOptimize(s.map_view()->data[0]);
    }
    state.counters["map_px"] = (double)s.map_view()->width;
}
BENCHMARK(BM_FullRedraw)->Arg(11)->Arg(5)->Arg(15)->Arg(31)->Arg(43)->Unit(benchmark::kMillisecond);

// One tick of a running slide: the animation step and the view's repaint (map copy and marker).
void BM_SlideTick(benchmark::State &state)
{
    xirr_automap_state s(11, hooks);
    std::string record = busy_record('B');
    std::vector<uint8_t> view_mem((size_t)s.view_size * s.view_size * 4);
    xirr_pixel_view view = xirr_make_pixel_view(view_mem.data(), s.view_size, s.view_size, (int64_t)s.view_size * 4,
                                                0, 1, 2, 3);
    xirr_automap_view_input in = view_input_of(s);
    in.map = s.map_view();
    in.mouse_inside = (int)state.range(0);  // with the compass over the map
    in.exits = 1 | 4 | 16 | 64;
    s.display_socket_data(record.data(), (int32_t)record.size());
    for (auto _ : state) {
        if (!s.is_animating()) {
            state.PauseTiming();
            s.display_socket_data(record.data(), (int32_t)record.size());
            state.ResumeTiming();
        }
        s.animation_step();
        in.scroll_x = s.scroll_x;
        in.scroll_y = s.scroll_y;
        xirr_automap_draw_view(&view, &in);
        benchmark::DoNotOptimize(view_mem[0]);
    }
}
BENCHMARK(BM_SlideTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A record from arrival to rest: parse, redraw, and every tick of its slide with a repaint.
void BM_RecordToRest(benchmark::State &state)
{
    xirr_automap_state s(11, hooks);
    std::string record = busy_record('F');
    std::vector<uint8_t> view_mem((size_t)s.view_size * s.view_size * 4);
    xirr_pixel_view view = xirr_make_pixel_view(view_mem.data(), s.view_size, s.view_size, (int64_t)s.view_size * 4,
                                                0, 1, 2, 3);
    xirr_automap_view_input in = view_input_of(s);
    in.map = s.map_view();
    int64_t ticks = 0;
    for (auto _ : state) {
        s.queue_socket_data(record.data(), (int32_t)record.size());
        while (s.animating) {
            s.animation_step();
            in.scroll_x = s.scroll_x;
            in.scroll_y = s.scroll_y;
            xirr_automap_draw_view(&view, &in);
            ticks++;
        }
    }
    state.counters["ticks_per_record"] = benchmark::Counter((double)ticks / (double)state.iterations());
}
BENCHMARK(BM_RecordToRest)->Unit(benchmark::kMillisecond);

// What the window's thread pays for one record at cell size c, the map shown in the part of the view
// at its top-left corner that fits 1600 x 1000: the parse, and the paint of the slide's first frame
// (which renders what that part shows of the map, and the slide's travel). Then the ticks of the slide
// until rest, each an animation step and a paint: the second figure is the slowest of them.
void BM_RecordOnScreen(benchmark::State &state)
{
    xirr_automap_state s((int32_t)state.range(0), hooks);
    const int32_t w = s.view_size < 1600 ? s.view_size : 1600, h = s.view_size < 1000 ? s.view_size : 1000;
    std::vector<uint8_t> part_mem((size_t)w * h * 4);
    xirr_pixel_view part = xirr_make_pixel_view(part_mem.data(), w, h, (int64_t)w * 4, 0, 1, 2, 3);
    xirr_automap_view_input in = view_input_of(s);
    const char letters[] = "ABCDEFGH";
    int64_t n = 0;
    double slowest_tick_ms = 0;
    for (auto _ : state) {
        std::string record = busy_record(letters[n++ % 8]);
        s.display_socket_data(record.data(), (int32_t)record.size());
        in.scroll_x = s.scroll_x;
        in.scroll_y = s.scroll_y;
        s.paint_view(&part, &in);
        benchmark::DoNotOptimize(part_mem[0]);
        state.PauseTiming();
        while (s.is_animating()) {
            auto t0 = std::chrono::steady_clock::now();
            s.animation_step();
            in.scroll_x = s.scroll_x;
            in.scroll_y = s.scroll_y;
            s.paint_view(&part, &in);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (ms > slowest_tick_ms) slowest_tick_ms = ms;
        }
        state.ResumeTiming();
    }
    state.counters["slowest_tick_ms"] = slowest_tick_ms;
    state.counters["map_image_MB"] = (double)s.map_image_bytes() / (1 << 20);
    state.counters["part_px"] = (double)w * h;
}
BENCHMARK(BM_RecordOnScreen)->Arg(11)->Arg(43)->Arg(45)->Arg(89)->Arg(199)->Arg(399)->Unit(benchmark::kMillisecond);

}  // namespace
