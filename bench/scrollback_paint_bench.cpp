// scrollback_paint_bench.cpp - a full repaint of a 1600x1000 scrollback view: the text control filled
// with coloured text, drawn into its bitmap from the font's glyphs (goal: under 4 ms); and what the paint
// of one tick that brought a line costs when only what changed is drawn. Needs a display: run it under
// xvfb-run -a.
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

bool toolkit_ready() { return xirr_bench_toolkit_ready("scrollback_paint_bench", true); }

}  // namespace

static const char *const colours[] = {"\x1b[0m", "\x1b[1m\x1b[31m", "\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[36m"};

// A line of 24 coloured words, different for every i.
static void coloured_line(int i, std::string *line)
{
    line->clear();
    for (int w = 0; w < 24; w++) {
        *line += colours[(i + w) % 5];
        *line += "word";
        *line += std::to_string(w);
        *line += ' ';
    }
    *line += "\r\n";
}

// A 1600x1000 ANSI display in a frame of its own (destroy its parent when done) holding FILLED_LINES
// coloured lines; null (the benchmark skipped) without a display.
const int FILLED_LINES = 2000;
static xirr_ansi_display *filled_display(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return nullptr;
    }
    wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1700, 1100));
    xirr_ansi_display *display = new xirr_ansi_display(frame, wxID_ANY, "output");
    display->set_size(1600 + display->get_scrollbar_width() + 4, 1004);
    std::string line;
    for (int i = 0; i < FILLED_LINES; i++) {
        coloured_line(i, &line);
        display->process_ansi_text(line.data(), (int32_t)line.size());
    }
    return display;
}

static void BM_RepaintFullView(benchmark::State &state)
{
    xirr_ansi_display *display = filled_display(state);
    if (!display) return;
    wxWindow *frame = display->GetParent();
    xirr_textctrl *text = display->get_textctrl();
    for (auto _ : state) {
        text->repaint_internal(text->bitmap);
        benchmark::ClobberMemory();
    }
    state.counters["width"] = text->view_width;
    state.counters["height"] = text->view_height;
    state.counters["rows"] = text->get_visible_line_count();
    frame->Destroy();
}
BENCHMARK(BM_RepaintFullView)->Unit(benchmark::kMillisecond);

// The paint of a tick that brought one line while the view follows: the rows already drawn move up by
// one line and the new line's rows are drawn (xirr_textctrl::update_bitmap, as a paint event calls it).
static void BM_PaintOneNewLine(benchmark::State &state)
{
    xirr_ansi_display *display = filled_display(state);
    if (!display) return;
    wxWindow *frame = display->GetParent();
    xirr_textctrl *text = display->get_textctrl();
    std::string line;
    int i = FILLED_LINES;
    text->update_bitmap(text->bitmap);
    const auto before = text->paints;
    for (auto _ : state) {
        state.PauseTiming();
        coloured_line(i++, &line);
        display->process_ansi_text(line.data(), (int32_t)line.size());
        state.ResumeTiming();
        text->update_bitmap(text->bitmap);
        benchmark::ClobberMemory();
    }
    const double n = (double)state.iterations();
    state.counters["partial/iter"] = (double)(text->paints.partial - before.partial) / n;
    state.counters["rows_drawn/iter"] = (double)(text->paints.rows_drawn - before.rows_drawn) / n;
    state.counters["rows_moved/iter"] = (double)(text->paints.rows_moved - before.rows_moved) / n;
    frame->Destroy();
}
BENCHMARK(BM_PaintOneNewLine)->Unit(benchmark::kMillisecond);
