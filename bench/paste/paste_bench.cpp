// paste_bench.cpp - a paste in the input line from a program holding the clipboard, by what that program
// does (goals: the line answers keys within a second whatever it does; a 50 MB clipboard costs the
// client less than 20 MB).
//
// The holder is the tests' clipboard owner (tests/support/x_clipboard_owner.h), on a thread of its own;
// the input line is the real one, in a hidden frame, pasting on a synthetic Control+V. The event loop is
// run a step at a time until the paste has ended. Needs a display: run it under xvfb-run -a. Counters:
// paste_ms and paste_max_ms (from Control+V to the end of the paste, mean and longest), longest_step_ms
// (the longest single step of the event loop meanwhile: what the player would see as a freeze), sent_kb
// (what the holder sent for one paste), peak_growth_kb (the process's peak resident size over its size
// before the first paste).
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "../bench_toolkit.h"
#include "input_hooks.h"
#include "line_edit.h"
#include "x_clipboard_owner.h"

namespace {

long status_kb(const char *field)
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, field, strlen(field)) == 0) value = atol(line + strlen(field));
    fclose(f);
    return value;
}

void reset_peak()
{
    FILE *f = fopen("/proc/self/clear_refs", "w");
    if (!f) return;
    fputs("5", f);
    fclose(f);
}

double ms_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

void paste(benchmark::State &state, const std::string &held, qtest::x_clipboard_answer answer, size_t piece)
{
    if (!xirr_bench_toolkit_ready("paste_bench", true)) {
        state.SkipWithError("no display");
        return;
    }
    wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "paste bench");
    xirr_line_edit *edit = new xirr_line_edit(frame, wxID_ANY, "main");
    qtest::x_clipboard_owner owner;
    qtest::x_clipboard_options options;
    options.answer = answer;
    options.piece = piece;
    if (!owner.start(held, qtest::X_CLIPBOARD_UTF8_STRING | qtest::X_CLIPBOARD_STRING, options)) {
        state.SkipWithError("the clipboard owner did not start");
        return;
    }
    const long rss_before = status_kb("VmRSS:");
    reset_peak();
    double paste_ms = 0, paste_max_ms = 0, longest_step_ms = 0;
    size_t sent = 0;
    for (auto _ : state) {
        edit->ChangeValue("");
        const size_t sent_before = owner.sent();
        const auto began = std::chrono::steady_clock::now();
        wxKeyEvent v(wxEVT_KEY_DOWN);
        v.m_keyCode = 'V';
        v.SetControlDown(true);
        edit->key_down_handler(v);
        wxKeyEvent release(wxEVT_KEY_UP);
        release.m_keyCode = 'V';
        edit->key_up_handler(release);  // a Control key still held does not repeat
        while (edit->paste_pending()) {
            const auto step = std::chrono::steady_clock::now();
            wxTheApp->Yield(true);
            longest_step_ms = std::max(longest_step_ms, ms_since(step));
            usleep(200);
        }
        paste_ms += ms_since(began);
        paste_max_ms = std::max(paste_max_ms, ms_since(began));
        sent = owner.sent() - sent_before;
        benchmark::DoNotOptimize(edit->GetLastPosition());
    }
    state.counters["paste_ms"] = state.iterations() ? paste_ms / (double)state.iterations() : 0;
    state.counters["paste_max_ms"] = paste_max_ms;
    state.counters["longest_step_ms"] = longest_step_ms;
    state.counters["sent_kb"] = (double)sent / 1024;
    state.counters["peak_growth_kb"] = (double)(status_kb("VmHWM:") - rss_before);
    owner.stop();
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
}

const std::string huge = "say huge " + std::string(50 * 1024 * 1024, 'h');

void BM_PasteText(benchmark::State &state) { paste(state, "say " + std::string(4000, 't'), qtest::X_CLIPBOARD_SENDS, 1 << 20); }
void BM_PasteFiftyMegabytesInPieces(benchmark::State &state) { paste(state, huge, qtest::X_CLIPBOARD_SENDS, 256 * 1024); }
void BM_PasteEmptyText(benchmark::State &state) { paste(state, "", qtest::X_CLIPBOARD_SENDS, 1 << 20); }
void BM_PasteRefused(benchmark::State &state) { paste(state, "say no", qtest::X_CLIPBOARD_REFUSES, 1 << 20); }
void BM_PasteNeverAnswered(benchmark::State &state) { paste(state, "say no", qtest::X_CLIPBOARD_SILENT, 1 << 20); }
void BM_PasteListedNeverSent(benchmark::State &state)
{
    paste(state, "say no", qtest::X_CLIPBOARD_WITHHOLDS, 1 << 20);
}

}  // namespace

BENCHMARK(BM_PasteText)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PasteFiftyMegabytesInPieces)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PasteEmptyText)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PasteRefused)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PasteNeverAnswered)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PasteListedNeverSent)->Unit(benchmark::kMillisecond)->Iterations(2);
