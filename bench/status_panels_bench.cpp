// status_panels_bench.cpp - one repaint of every status panel in a 1600 x 1000 frame, on plain memory:
// the status display (1600 x 42, both rows), the status bar (1600 x 21) with its sky bar, and a group
// display of 40 members in the left column. Figures are hostile (maxima of 2e9, negative and huge
// experience, a 5999-character enemy name); the goal for all panels together is under 1 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "group_display.h"
#include "sky_bar.h"
#include "status_bar.h"
#include "status_display.h"

namespace {

struct surface {
    std::vector<uint8_t> mem;
    xirr_pixel_view v;
    int32_t w, h;
    surface(int32_t width, int32_t height) : mem((size_t)width * height * 4, 0), w(width), h(height)
    {
        v = xirr_make_pixel_view(mem.data(), width, height, (int64_t)width * 4, 0, 1, 2, 3);
    }
};

// 7 x 13 glyphs with partial coverage, like the label font.
struct label_glyphs {
    std::vector<uint8_t> ink;
    xirr_glyph_coverage glyphs[XIRR_GLYPH_COUNT];
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT] = {};
    label_glyphs() : ink((size_t)7 * 13)
    {
        for (size_t i = 0; i < ink.size(); i++) ink[i] = (uint8_t)(i * 91 % 256);
        for (int c = 33; c < 127; c++) {
            glyphs[c] = xirr_glyph_coverage{7, 13, ink.data()};
            table[c] = &glyphs[c];
        }
        glyphs[' '] = xirr_glyph_coverage{7, 13, nullptr};
        table[' '] = &glyphs[' '];
    }
};

const label_glyphs font;
const xirr_rgb frame_colour = {90, 90, 160};

struct all_panels {
    surface display{1600, 42}, bar{1600, 21}, sky{1400, 19}, group{160, 1000};
    xirr_status_figures figures;
    xirr_status_layout layout;
    xirr_status_bar_layout bar_layout;
    xirr_ping_ring ping;
    int32_t icons[5] = {1, 1, 1, 1, 1};
    xirr_sky_stars stars;
    xirr_sky_state sky_state;
    struct group_member *members = nullptr;
    int32_t tick_max;

    explicit all_panels(int32_t health_max)
    {
        figures.health_shown = figures.experience_shown = figures.enemy_shown = 1;
        figures.health = health_max / 2;
        figures.health_max = health_max;
        figures.mana = -2000000000;
        figures.mana_max = health_max;
        figures.movement = 2000000000;
        figures.movement_max = health_max;
        const int32_t xp[8] = {2000000000, 999, 900, 500, 400, 300, 200, -1000};
        for (int i = 0; i < 8; i++) figures.xp[i] = xp[i];
        figures.enemy_name.clear();
        figures.enemy_name.append(std::string(6000, 'Z').c_str());
        figures.enemy_percent = 2000000000;
        xirr_status_layout_compute(&figures, display.w, display.h, font.table, &layout);
        xirr_status_bar_layout_compute(bar.w, bar.h, 21, font.table, &bar_layout);
        xirr_ping_add(&ping, 99999);
        xirr_sky_make_stars(&stars);
        sky_state.visible = sky_state.in_open = 1;
        sky_state.minute = 1100;  // sunset glow, stars and both bodies in view
        std::string payload;
        for (int i = 0; i < 40; i++)
            payload += "2000000000 2000000000 -5 2000000000 1 -2000000000 " + std::string(i % 3 ? "Member" : "-Pet") + "\n";
        members = xirr_group_parse_payload(payload.c_str(), nullptr);
    }
    ~all_panels() { xirr_group_free(members); }

    void repaint_display()
    {
        xirr_status_render(&display.v, font.table, &figures, &layout, display.w, display.h, 0, 15, 3, &frame_colour,
                           xirr_group_style());
    }
    void repaint_bar()
    {
        xirr_status_bar_view s = {};
        s.ping = &ping;
        s.time_text = "12:00 pm";
        s.time_colour = {192, 192, 192};
        s.icons = icons;
        s.edge_mask = 15;
        xirr_status_bar_render(&bar.v, font.table, &s, &bar_layout, bar.w, bar.h);
        xirr_sky_render(&sky.v, &sky_state, &stars, sky.w, sky.h);
    }
    void repaint_group()
    {
        xirr_group_style style;
        style.display = 2;
        style.inverted = 1;
        xirr_group_render(&group.v, font.table, members, group.w, group.h, 24, 13, 1, style, &frame_colour);
    }
};

void BM_status_display_hostile(benchmark::State &state)
{
    all_panels p(2000000000);
    for (auto _ : state) p.repaint_display();
}
BENCHMARK(BM_status_display_hostile)->Unit(benchmark::kMicrosecond);

// The densest ticks still drawn: one per pixel of every bar.
void BM_status_display_densest_ticks(benchmark::State &state)
{
    all_panels p(1);
    p.figures.health_max = p.figures.mana_max = p.figures.movement_max = p.layout.bar_width * 100;
    p.figures.health = p.figures.health_max / 2;
    for (auto _ : state) p.repaint_display();
}
BENCHMARK(BM_status_display_densest_ticks)->Unit(benchmark::kMicrosecond);

void BM_status_bar_and_sky(benchmark::State &state)
{
    all_panels p(2000000000);
    for (auto _ : state) p.repaint_bar();
}
BENCHMARK(BM_status_bar_and_sky)->Unit(benchmark::kMicrosecond);

void BM_group_display_40_members(benchmark::State &state)
{
    all_panels p(2000000000);
    for (auto _ : state) p.repaint_group();
}
BENCHMARK(BM_group_display_40_members)->Unit(benchmark::kMicrosecond);

// The goal: every panel once, together, under 1 ms.
void BM_all_status_panels_hostile(benchmark::State &state)
{
    all_panels p(2000000000);
    for (auto _ : state) {
        p.repaint_display();
        p.repaint_bar();
        p.repaint_group();
    }
}
BENCHMARK(BM_all_status_panels_hostile)->Unit(benchmark::kMicrosecond);

}  // namespace
