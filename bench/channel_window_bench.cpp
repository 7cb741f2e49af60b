// channel_window_bench.cpp - what one more channel costs the tabbed channel window, with N channels there
// already (each of them holding some text): the time from the "chdiv" of a channel not seen before to its
// first line in its tab and in "(all)", and the part of it that the channels already there cost, the
// window's layout with N channels (it runs for every new channel). A new channel should cost what the
// first did. Needs a display: run it under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cstring>
#include <string>

#include "channel_window.h"
#include "font.h"
#include "themes.h"

#include "bench_toolkit.h"

namespace {

bool toolkit_ready()
{
    static bool themes = false;
    if (!xirr_bench_toolkit_ready("channel_window_bench", true)) return false;
    if (!themes) build_themes();
    themes = true;
    return true;
}

// A window of existing channels in a frame of its own (destroy the frame and the window when done).
xirr_channel_window *window_with(int existing, wxFrame **frame)
{
    std::string talk;
    for (int i = 0; i < 200; i++) talk += "Vell says: the rats are back in the cellar, bring a lantern " + std::to_string(i) + "\r\n";
    *frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 400));
    xirr_channel_window *w = new xirr_channel_window(*frame);
    w->set_geometry(0, 0, 980, 200);
    w->set_visible(1);
    for (int i = 0; i < existing; i++) {
        std::string name = "chan" + std::to_string(i);
        w->set_divert_channel(name.c_str());
        w->display_socket_data(talk.data(), (int32_t)talk.size());
        w->clear_divert_channel();
    }
    wxTheApp->ProcessPendingEvents();
    return w;
}

void done_with(xirr_channel_window *w, wxFrame *frame)
{
    delete w;
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
}

void say(xirr_channel_window *w, const std::string &channel, const std::string &text)
{
    w->set_divert_channel(channel.c_str());
    w->display_socket_data(text.data(), (int32_t)text.size());
    w->clear_divert_channel();
}

}  // namespace

static void BM_NewChannel(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    const int existing = (int)state.range(0);
    const std::string first_line = "Kestrel says: hello, new channel\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        wxFrame *frame = nullptr;
        xirr_channel_window *w = window_with(existing, &frame);
        state.ResumeTiming();

        say(w, "newcomers", first_line);

        state.PauseTiming();
        done_with(w, frame);
        state.ResumeTiming();
    }
    state.counters["channels_before"] = existing;
}
BENCHMARK(BM_NewChannel)->Arg(1)->Arg(8)->Arg(16)->Arg(24)->Arg(31)->Unit(benchmark::kMicrosecond);

// The layout a new channel runs, over the channels already there (its own display is laid out once,
// whatever N).
static void BM_ChannelLayout(benchmark::State &state)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    const int existing = (int)state.range(0);
    wxFrame *frame = nullptr;
    xirr_channel_window *w = window_with(existing, &frame);
    for (auto _ : state) w->layout();
    state.counters["channels"] = existing;
    done_with(w, frame);
}
BENCHMARK(BM_ChannelLayout)->Arg(1)->Arg(8)->Arg(16)->Arg(24)->Arg(31)->Unit(benchmark::kMicrosecond);
