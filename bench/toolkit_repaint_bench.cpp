// toolkit_repaint_bench.cpp - repaints of a 1600x1000 scrollback view through the toolkit, on a shown
// frame: the widget draws, the pixels reach the window and the X server has finished with them (goal: a
// full repaint under 4 ms). Also what one tick that adds a line costs on screen, display frame included.
//
// Needs a display at least 1700 x 1100: xvfb-run -a -s "-screen 0 1920x1200x24" ./toolkit_repaint_bench
//
// Each iteration asks for the repaint and calls the toolkit's Update(), which first waits for the X
// server to finish everything sent before (so the previous iteration's blit is paid for in full), then
// paints what is invalid. The counters say how many paint events each widget got per iteration.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

#include <cstdio>
#include <string>

#include "ansi_display.h"
#include "font.h"

#include "bench_toolkit.h"

namespace {

bool toolkit_ready() { return xirr_bench_toolkit_ready("toolkit_repaint_bench", true); }

// A shown frame holding a display whose text view is exactly 1600 x 1000, filled with coloured text.
struct shown_display {
    wxFrame *frame = nullptr;
    xirr_ansi_display *display = nullptr;
    xirr_textctrl *text = nullptr;
    int64_t text_paints = 0, display_paints = 0, frame_paints = 0;

    int open()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1700, 1100));
        display = new xirr_ansi_display(frame, wxID_ANY, "output");
        display->set_position_and_size(0, 0, 1600 + display->get_scrollbar_width() + 4, 1004);
        text = display->get_textctrl();
        text->Bind(wxEVT_PAINT, [this](wxPaintEvent &e) {
            text_paints++;
            e.Skip();
        });
        display->Bind(wxEVT_PAINT, [this](wxPaintEvent &e) {
            display_paints++;
            e.Skip();
        });
        frame->Bind(wxEVT_PAINT, [this](wxPaintEvent &e) {
            frame_paints++;
            e.Skip();
        });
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
        frame->Show();
        // Wait (bounded) until the text view has been painted on the screen once.
        for (int i = 0; i < 300 && (text_paints == 0 || !text->IsShownOnScreen()); i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(10);
        }
        for (int i = 0; i < 20; i++) wxTheApp->Yield(true);
        return text_paints > 0;
    }
    void close()
    {
        if (frame) frame->Destroy();
        for (int i = 0; i < 20; i++) wxTheApp->Yield(true);
    }
};

}  // namespace

// Opens the shown display, or skips the benchmark (no display, or the view never painted); 1 when open.
static int open_or_skip(benchmark::State &state, shown_display &s)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return 0;
    }
    if (!s.open()) {
        state.SkipWithError("the text view was never painted");
        s.close();
        return 0;
    }
    return 1;
}

// A full repaint of the text view: a repaint request (which makes the text control draw everything
// again), then the toolkit paints it and the server takes the pixels. With refresh_only, the window is
// only invalidated: a text control that knows nothing changed draws nothing and the paint is the blit.
static void repaint_text_view(benchmark::State &state, bool refresh_only)
{
    shown_display s;
    if (!open_or_skip(state, s)) return;
    s.text->Update();
    const int64_t text0 = s.text_paints, display0 = s.display_paints, frame0 = s.frame_paints;
    for (auto _ : state) {
        if (refresh_only)
            s.text->refresh();
        else
            s.text->request_repaint();
        s.text->Update();
    }
    s.text->Update();
    state.counters["width"] = s.text->view_width;
    state.counters["height"] = s.text->view_height;
    state.counters["text_paints/iter"] = (double)(s.text_paints - text0) / (double)state.iterations();
    state.counters["display_paints/iter"] = (double)(s.display_paints - display0) / (double)state.iterations();
    state.counters["frame_paints/iter"] = (double)(s.frame_paints - frame0) / (double)state.iterations();
    s.close();
}
static void BM_ToolkitRepaintTextView(benchmark::State &state) { repaint_text_view(state, false); }
BENCHMARK(BM_ToolkitRepaintTextView)->Unit(benchmark::kMillisecond)->MinTime(2.0);
static void BM_ToolkitRefreshUnchangedTextView(benchmark::State &state) { repaint_text_view(state, true); }
BENCHMARK(BM_ToolkitRefreshUnchangedTextView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One tick that brings a line of coloured text: the display is told, then the frame paints whatever the
// line invalidated (the text view, and the display around it when it asks to be painted).
static void BM_ToolkitTickOneLine(benchmark::State &state)
{
    shown_display s;
    if (!open_or_skip(state, s)) return;
    s.frame->Update();
    static const char line[] = "\x1b[1m\x1b[32mA new line of text arrives with \x1b[0mcolour in it.\r\n";
    const int64_t text0 = s.text_paints, display0 = s.display_paints, frame0 = s.frame_paints;
    for (auto _ : state) {
        // What the frame's tick does with a chunk of text: parse it, then refresh the display once.
        s.display->process_ansi_text(line, (int32_t)sizeof(line) - 1);
        s.display->refresh_display();
        s.frame->Update();
    }
    s.frame->Update();
    state.counters["text_paints/iter"] = (double)(s.text_paints - text0) / (double)state.iterations();
    state.counters["display_paints/iter"] = (double)(s.display_paints - display0) / (double)state.iterations();
    state.counters["frame_paints/iter"] = (double)(s.frame_paints - frame0) / (double)state.iterations();
    s.close();
}
BENCHMARK(BM_ToolkitTickOneLine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
