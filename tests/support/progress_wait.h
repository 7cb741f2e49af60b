// progress_wait.h - a test's wait for something that must come, bounded by time without progress.
//
// A loaded machine makes a test slow, never wrong: so a wait ends in failure only after a long time in
// which what it watches did not move, however long the whole wait takes while it moves.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qtest {

// Calls step() until done() holds: true. false once progress() has kept one value for no_progress
// (a progress() that never changes makes no_progress a bound on the whole wait).
bool wait_with_progress(const std::function<bool()> &done, const std::function<int64_t()> &progress,
                        const std::function<void()> &step,
                        std::chrono::milliseconds no_progress = std::chrono::seconds(20));

}  // namespace qtest
