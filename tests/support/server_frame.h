// server_frame.h - the fixture of a toolkit test whose real frame plays against a stand-in server
// (morvane-sim's e2e::sim_process, or anything with pump(ms) that reads what the server printed): the
// frame ticked by the test, and the waits that read the server's output between ticks.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display_text.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "main_window.h"

namespace qtest {

template <class Server> class server_frame_test : public testing::Test {
protected:
    Server sim;
    xirr_mw *frame = nullptr;  // the derived fixture opens it (open_frame) and closes it (close_frame)

    void tick() { tick_frame(frame); }
    // Ticks the frame while reading the server's output, until done() or ten seconds without progress.
    bool run_until(const std::function<bool()> &done)
    {
        return tick_frame_until(frame, done, [&] { sim.pump(5); }, 10000);
    }
    // Ticks for ms milliseconds (what arrives meanwhile is read).
    void run_for(int ms) { tick_frame_for(frame, [&] { sim.pump(5); }, ms); }
    // The main window's text as the player reads it.
    std::string shown() { return display_text(frame->main_window); }
};

}  // namespace qtest
