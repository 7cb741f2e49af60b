// scrollback_paint_bench.cpp - a full repaint of a 1600x1000 scrollback view: the text control filled
// with coloured text, drawn into its bitmap from the font's glyphs (goal: under 4 ms). Needs a display:
// run it under xvfb-run -a.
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

static void BM_RepaintFullView(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1700, 1100));
    xirr_ansi_display *display = new xirr_ansi_display(frame, wxID_ANY, "output");
    display->set_size(1600 + display->get_scrollbar_width() + 4, 1004);
    xirr_textctrl *text = display->get_textctrl();
    static const char *const colours[] = {"\x1b[0m", "\x1b[1m\x1b[31m", "\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[36m"};
    std::string line;
    for (int i = 0; i < 2000; i++) {
        line.clear();
        for (int w = 0; w < 24; w++) {
            line += colours[(i + w) % 5];
            line += "word";
            line += std::to_string(w);
            line += ' ';
        }
        line += "\r\n";
        display->process_ansi_text(line.data(), (int32_t)line.size());
    }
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
