// x_keyboard.h - keys for the real client in end-to-end tests: xdotool (tests/support/xdotool.h) to focus
// the client's frame and press keys, on the test's own X server (sim_harness.h), where no other test's
// window takes the focus; and the status lines the sim received.
#pragma once

#include "sim_harness.h"
#include "xdotool.h"

namespace e2e {

using qtest::type_line;
using qtest::xdotool;

// The client's frame, focused, so keys reach it (waiting while the client starts: see progress_wait.h).
inline bool focus_client()
{
    std::string out;
    for (qtest::helper_wait wait{std::chrono::seconds(30)}; wait.go_on(); usleep(200000)) {
        if (!xdotool({"search", "--name", "^Morvane"}, &out) || out.empty())
            continue;
        std::string window = out.substr(0, out.find('\n'));
        if (xdotool({"windowfocus", "--sync", window}))
            return true;
    }
    return false;
}

// The "qxlstatus" lines the sim received, in order.
inline std::vector<std::string> status_lines(const sim_process &sim)
{
    std::vector<std::string> lines;
    const std::string key = "game 1 recv qxlstatus ";
    for (size_t at = sim.out.find(key); at != std::string::npos; at = sim.out.find(key, at + 1)) {
        size_t from = at + key.size();
        lines.push_back(sim.out.substr(from, sim.out.find('\n', from) - from));
    }
    return lines;
}

// Pumps the sim's output until more than count status lines arrived or quiet_ms passed without progress.
inline std::vector<std::string> wait_status_lines(sim_process &sim, size_t count, int quiet_ms)
{
    qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
    while (status_lines(sim).size() <= count && wait.go_on((int64_t)sim.out.size()))
        sim.pump(200);
    return status_lines(sim);
}

}  // namespace e2e
