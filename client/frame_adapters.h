// frame_adapters.h - the main window as a text sink, written once for every adapter that prints for the
// frame (the command processor's host, the help host, the save messages). The adapters themselves live
// in frame_adapters.cpp; frame files that need a text sink of their own take this one.
#pragma once

#include <cstdint>

#include "client_commands.h"
#include "main_frame.h"
#include "main_window.h"

// Host is an interface derived from xirr_text_sink: print, colour pair and reset go to frame's main
// window (never to a popup or channel display); without a main window they do nothing. frame is not
// owned and outlives the adapter.
template <class Host> class xirr_main_text : public Host {
public:
    explicit xirr_main_text(xirr_mw *frame) : f(frame) {}
    void print(const char *text) override { f->print(text); }
    void apply_ansi_pair(int32_t a, int32_t b) override
    {
        if (f->main_window) f->main_window->apply_ansi_pair(a, b);
    }
    void reset_colors() override
    {
        if (f->main_window) f->main_window->reset_colors();
    }

protected:
    xirr_mw *f;
};
