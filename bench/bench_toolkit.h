// bench_toolkit.h - starts the toolkit once for a benchmark that needs real windows (run it under
// xvfb-run -a). Returns false, with a line on stderr, when there is no display or the start fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/init.h>
#include <wx/window.h>

#include <cstdint>
#include <vector>

#include "font.h"
#include "threads.h"

class xirr_bench_app : public wxApp {
public:
    bool OnInit() override { return true; }
};

// `name` is the benchmark's program name; `with_fonts` also makes the global fonts at size 10.
inline bool xirr_bench_toolkit_ready(const char *name, bool with_fonts)
{
    static int state = -1;
    if (state >= 0) return state == 1;
    state = 0;
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "%s needs a display: run it under xvfb-run -a\n", name);
        return false;
    }
    wxApp::SetInstance(new xirr_bench_app);
    static int argc = 1;
    static char program[64];
    snprintf(program, sizeof program, "%s", name);
    static char *argv[] = {program, nullptr};
    if (!wxEntryStart(argc, argv)) return false;
    if (with_fonts && !xirr_create_global_fonts(10)) return false;
    state = 1;
    return true;
}

// A 400x300 black window that notes the wall-clock time of each of its paints: how the connect
// benchmarks see when the window's thread was free to paint.
class xirr_bench_paint_window : public wxWindow {
public:
    std::vector<int64_t> paints;  // microseconds
    explicit xirr_bench_paint_window(wxWindow *parent)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(400, 300))
    {
        Bind(wxEVT_PAINT, [this](wxPaintEvent &) {
            wxPaintDC dc(this);
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.DrawRectangle(0, 0, 400, 300);
            paints.push_back(xirr_gettimeofday_useconds());
        });
    }
};
