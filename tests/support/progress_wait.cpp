// progress_wait.cpp - the progress-bounded wait (see progress_wait.h).
#include "progress_wait.h"

namespace qtest {

bool wait_with_progress(const std::function<bool()> &done, const std::function<int64_t()> &progress,
                        const std::function<void()> &step, std::chrono::milliseconds no_progress)
{
    int64_t seen = progress();
    auto last_change = std::chrono::steady_clock::now();
    while (!done()) {
        step();
        int64_t now = progress();
        if (now != seen) {
            seen = now;
            last_change = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - last_change > no_progress) {
            return done();
        }
    }
    return true;
}

}  // namespace qtest
