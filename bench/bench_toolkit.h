// bench_toolkit.h - starts the toolkit once for a benchmark that needs real windows (run it under
// xvfb-run -a). Returns false, with a line on stderr, when there is no display or the start fails.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>

#include "font.h"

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
