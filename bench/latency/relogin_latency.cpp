// relogin_latency.cpp - the real client, started as the quillet program starts, with a watch on its event
// loop that times a re-login over a full scrollback: bench/latency/relogin.sh has morvane-sim log a
// character in, fill the main display with a million lines, then log it off and in again (the same
// character, so the same font) between two trickles of one line per tick.
//
// The window of the figure runs from the tick that first shows a line of the trickle ("relogin trickle
// ...") to the tick that shows "relogin end marker": within it the main display has a new line to paint
// on every tick, so the longest gap between its paints is the longest the window went without painting.
// The longest gap between ticks is given beside it.
//
// Prints one line and exits:
//   relogin lines=N longest_paint_gap_ms=G p99_paint_gap_ms=P paints=N longest_tick_gap_ms=K ticks=T
//           fill_seconds=F seconds=S relogins=R
// (lines: the main display's lines when the fill ended; relogins: the ticks within the window that found
// the character logged in again after the logoff, 1 when the scenario played as meant). Also printed, in
// ms after the window began: where the longest paint and tick gaps began (paint_gap_at_ms,
// tick_gap_at_ms) and the ticks that saw the logoff and the login (logoff_seen_at_ms, login_seen_at_ms),
// to tell a gap the re-login caused from one the machine did. A measuring tool, never a test: the figures
// depend on the machine and its load.
#include <wx/app.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "app.h"
#include "main_frame.h"
#include "main_window.h"
#include "text_model.h"
#include "threads.h"

namespace {

// Longest and q-th gap between the times within [from, to], counting from `from` and up to `to`.
// *longest_at: when the longest gap began, in ms after from.
double gap_percentile(const std::vector<int64_t> &times, int64_t from, int64_t to, double q, double *longest,
                      double *longest_at)
{
    std::vector<double> gaps;
    int64_t last = from;
    *longest_at = 0;
    double most = -1;
    for (int64_t t : times) {
        if (t < from || t > to) continue;
        gaps.push_back((double)(t - last) / 1000.0);
        if (gaps.back() > most) {
            most = gaps.back();
            *longest_at = (double)(last - from) / 1000.0;
        }
        last = t;
    }
    gaps.push_back((double)(to - last) / 1000.0);
    if (gaps.back() > most) *longest_at = (double)(last - from) / 1000.0;
    std::sort(gaps.begin(), gaps.end());
    *longest = gaps.back();
    return gaps[(size_t)((double)(gaps.size() - 1) * q)];
}

bool inside(wxWindow *win, wxWindow *root)
{
    for (; win; win = win->GetParent())
        if (win == root) return true;
    return false;
}

class relogin_app : public xirr_gui_app {
public:
    bool OnInit() override
    {
        for (int i = 1; i + 1 < argc; i++)
            if (wxString(argv[i]) == "--max-seconds") max_seconds = atoi(wxString(argv[i + 1]).utf8_str());
        argc = 1;  // the client's own command line stays empty
        if (!xirr_gui_app::OnInit()) return false;
        frame = main_frame;
        started_us = xirr_gettimeofday_useconds();
        return true;
    }

    int FilterEvent(wxEvent &event) override
    {
        if (!frame) return -1;
        wxEventType type = event.GetEventType();
        int64_t t = xirr_gettimeofday_useconds();
        if (type == wxEVT_PAINT) {
            wxWindow *win = wxDynamicCast(event.GetEventObject(), wxWindow);
            if (inside(win, (wxWindow *)frame->main_window)) paints.push_back(t);
        } else if (type == wxEVT_TIMER) {
            ticks.push_back(t);
            on_tick(t);
        }
        return -1;
    }

private:
    // 1 when one of the main display's last few lines holds needle.
    bool shown(const char *needle)
    {
        xirr_text_model *text = frame->main_window ? frame->main_window->text : nullptr;
        if (!text) return false;
        xirr_fixed_string line;
        for (int32_t i = text->current_line; i >= 0 && i >= text->current_line - 4; i--)
            if (text->line_text(i, &line) && strstr(line.text, needle)) return true;
        return false;
    }

    void on_tick(int64_t t)
    {
        if (!fill_from_us && frame->connection.was_connected) fill_from_us = t;
        if (!fill_done_us && shown("fill end marker")) {
            fill_done_us = t;
            lines = frame->main_window->text->current_line;
        }
        if (fill_done_us && !from_us && shown("relogin trickle")) from_us = t;
        if (from_us) {
            if (frame->login_state == XIRR_LOGIN_LOGGED_OFF && last_login_state != XIRR_LOGIN_LOGGED_OFF) logoff_us = t;
            if (frame->login_state == XIRR_LOGIN_PLAYING && last_login_state == XIRR_LOGIN_LOGGED_OFF) {
                relogins++;
                login_us = t;
            }
            last_login_state = frame->login_state;
        }
        bool done = from_us && shown("relogin end marker");
        bool timed_out = max_seconds > 0 && t - started_us > (int64_t)max_seconds * 1000000;
        if (done || timed_out) {
            report(done ? t : 0);
            _exit(0);  // what the frame's own exit ends with; nothing is saved in a measuring run
        }
    }

    void report(int64_t to_us)
    {
        if (!to_us) {
            printf("relogin no result (fill %s, trickle %s)\n", fill_done_us ? "seen" : "not seen",
                   from_us ? "seen" : "not seen");
            fflush(stdout);
            return;
        }
        double longest_paint = 0, longest_tick = 0, paint_gap_at = 0, tick_gap_at = 0;
        double p99 = gap_percentile(paints, from_us, to_us, 0.99, &longest_paint, &paint_gap_at);
        gap_percentile(ticks, from_us, to_us, 0.99, &longest_tick, &tick_gap_at);
        size_t n = 0;
        for (int64_t p : paints) n += p >= from_us && p <= to_us;
        printf("relogin lines=%d longest_paint_gap_ms=%.1f p99_paint_gap_ms=%.1f paints=%zu "
               "longest_tick_gap_ms=%.1f ticks=%zu fill_seconds=%.2f seconds=%.2f relogins=%d paint_gap_at_ms=%.0f "
               "tick_gap_at_ms=%.0f logoff_seen_at_ms=%.0f login_seen_at_ms=%.0f\n",
               (int)lines, longest_paint, p99, n, longest_tick, ticks.size(),
               (double)(fill_done_us - fill_from_us) / 1e6, (double)(to_us - from_us) / 1e6, relogins,
               paint_gap_at, tick_gap_at, logoff_us ? (double)(logoff_us - from_us) / 1000.0 : -1.0,
               login_us ? (double)(login_us - from_us) / 1000.0 : -1.0);
        fflush(stdout);
    }

    xirr_mw *frame = nullptr;
    std::vector<int64_t> paints, ticks;
    int64_t started_us = 0, fill_from_us = 0, fill_done_us = 0, from_us = 0;
    int32_t lines = 0;
    int32_t last_login_state = -1, relogins = 0;
    int64_t logoff_us = 0, login_us = 0;  // the ticks that first saw the logoff and the login again
    int max_seconds = 300;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(relogin_app);

int main(int argc, char **argv) { return wxEntry(argc, argv); }
