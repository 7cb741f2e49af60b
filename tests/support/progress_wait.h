// progress_wait.h - a test's wait for something that must come, bounded by time without progress.
//
// A loaded machine makes a test slow, never wrong: so a wait ends in failure only after a long time in
// which what it watches did not move, however long the whole wait takes while it moves, and never
// after more than a cap of minutes in all.
//
// Waits for a helper process (an X server, a window manager, the sim, the client, a command such as
// xdotool) take as progress whatever the processes this test started do: CPU time used, or time spent
// ready to run but waiting for a CPU (a process starved by a busy machine is slow, not stuck), besides
// what the caller watches (bytes read, lines seen). Such a wait fails after its quiet time with none of
// that moving, or at the cap: a helper that keeps busy without ever bringing what is waited for (a client
// whose tick runs while it never sends the line) fails the test at the cap.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace qtest {

// The longest a wait goes on in all, however much it progresses: many times the slowest start of a
// helper seen on a loaded machine (Xvfb printed its display number after about a second on two cores
// shared with four busy loops; the sanitizer client took its 100 MB test line in 12 s at load 9), and
// short enough that a test whose helper keeps busy without ever bringing what it waits for still fails
// within its own bound (tests/CMakeLists.txt gives an end-to-end test 15 minutes).
constexpr std::chrono::milliseconds wait_cap = std::chrono::minutes(3);

// Calls step() until done() holds: true. false once progress() has kept one value for no_progress, or
// once cap has passed (a progress() that never changes makes no_progress a bound on the whole wait).
bool wait_with_progress(const std::function<bool()> &done, const std::function<int64_t()> &progress,
                        const std::function<void()> &step,
                        std::chrono::milliseconds no_progress = std::chrono::seconds(20),
                        std::chrono::milliseconds cap = wait_cap);

// What the processes started by this one (its children and theirs, as long as they run) have done, in
// units of 10 ms: the CPU time each used (with that of the children it reaped) and the time its main
// thread waited for a CPU; with own_wait 1, also the time this process's own threads waited for a CPU
// (for a wait in which this process does the work itself). It only grows while those processes keep one
// set (a process that ends takes its share away); any change is progress.
int64_t helpers_activity(int own_wait = 0);

// The clock of one wait for a helper process. go_on() is asked at each step: 1 while the wait may go on,
// 0 once quiet passed in which neither helpers_activity(own_wait) nor the caller's own measure (watched:
// bytes read, lines seen; 0 when there is none) changed, or once cap passed since the wait began. The
// processes are looked at four times per quiet time (at most every 500 ms), however often the caller
// asks, so a caller may ask at every read.
class helper_wait {
public:
    explicit helper_wait(std::chrono::milliseconds quiet, std::chrono::milliseconds cap = wait_cap,
                         int own_wait = 0);
    int go_on(int64_t watched = 0);
    // Milliseconds since the wait began.
    int64_t waited_ms() const;

private:
    std::chrono::steady_clock::time_point began, last_change, last_look;
    std::chrono::milliseconds quiet, cap;
    int own_wait;
    int64_t activity = 0, watched = 0;
};

}  // namespace qtest
