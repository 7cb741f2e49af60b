// relogin_font_bench.cpp - what a login costs the scrollback when it applies the fonts again: with a
// million lines kept, the unchanged font (glyphs kept, no layout) against a font of another size (glyphs
// built, every line laid out again). Needs a display: run it under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <string>

#include "ansi_display.h"
#include "font.h"

#include "bench_toolkit.h"

namespace {

bool toolkit_ready() { return xirr_bench_toolkit_ready("relogin_font_bench", true); }

// A 1600x1000 display holding a million coloured lines of about 80 characters.
xirr_ansi_display *million_lines(wxFrame **frame_out)
{
    wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1700, 1100));
    xirr_ansi_display *display = new xirr_ansi_display(frame, wxID_ANY, "output");
    display->set_size(1600 + display->get_scrollbar_width() + 4, 1004);
    std::string batch;
    for (int i = 0; i < 1000000; i++) {
        batch += (i % 3) ? "\x1b[32m" : "\x1b[0m";
        batch += "The goblin swings at you with a rusty blade and misses narrowly; line ";
        batch += std::to_string(i);
        batch += "\r\n";
        if (batch.size() > 60000) {
            display->process_ansi_text(batch.data(), (int32_t)batch.size());
            batch.clear();
        }
    }
    display->process_ansi_text(batch.data(), (int32_t)batch.size());
    *frame_out = frame;
    return display;
}

}  // namespace

// What a login does to the main font and the display with the character's unchanged font.
static void BM_ReloginSameFont1MLines(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    wxFrame *frame;
    xirr_ansi_display *display = million_lines(&frame);
    wxFont same(*main_font);
    for (auto _ : state) {
        main_font->copy_attributes(same);
        display->change_font(main_font);
    }
    state.counters["lines"] = display->get_textctrl()->current_line;
    state.counters["glyph_builds"] = main_font->build_count();
    frame->Destroy();
}
BENCHMARK(BM_ReloginSameFont1MLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same with a font one point bigger each time (the glyphs and the whole layout are built again).
static void BM_ReloginOtherFont1MLines(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    wxFrame *frame;
    xirr_ansi_display *display = million_lines(&frame);
    int flip = 0;
    for (auto _ : state) {
        wxFont other(*main_font);
        other.SetPointSize(flip ? 10 : 11);
        flip = !flip;
        main_font->copy_attributes(other);
        display->change_font(main_font);
    }
    state.counters["lines"] = display->get_textctrl()->current_line;
    frame->Destroy();
}
BENCHMARK(BM_ReloginOtherFont1MLines)->Unit(benchmark::kMillisecond)->Iterations(4);
