// progress_wait_test.cpp - the harness's wait for a helper process (tests/support/progress_wait.h): it goes
// on past its quiet time while a helper works or writes, gives up after its quiet time when nothing
// moves, and ends at its cap however busy the helper is. Each case forks its own helper.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "progress_wait.h"

namespace {

using std::chrono::milliseconds;

// CPU seconds this process has used.
double cpu_seconds()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

// A helper that runs for cpu_s seconds of CPU time (forever when negative), then ends.
pid_t start_busy(double cpu_s)
{
    pid_t pid = fork();
    if (pid == 0) {
        volatile unsigned long n = 0;
        while (cpu_s < 0 || cpu_seconds() < cpu_s) n = n + 1;
        _exit(0);
    }
    return pid;
}

// A helper that writes one byte to fd every 100 ms, count times, asleep in between, then ends.
pid_t start_trickle(int fd, int count)
{
    pid_t pid = fork();
    if (pid == 0) {
        for (int i = 0; i < count; i++) {
            usleep(100 * 1000);
            if (write(fd, "x", 1) != 1) _exit(1);
        }
        _exit(0);
    }
    return pid;
}

void end(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

TEST(HelperWait, GoesOnPastItsQuietTimeWhileAHelperUsesACpu)
{
    // A second of CPU is more than three quiet times of wall time, on any machine.
    pid_t pid = start_busy(1.0);
    ASSERT_GT(pid, 0);
    qtest::helper_wait wait{milliseconds(300)};
    int status = 0;
    bool gave_up = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (!wait.go_on()) {
            gave_up = true;
            break;
        }
        usleep(20 * 1000);
    }
    if (gave_up) end(pid);
    EXPECT_FALSE(gave_up) << "gave up after " << wait.waited_ms() << " ms while the helper ran";
}

TEST(HelperWait, GoesOnWhileWhatItWatchesGrowsThoughNoHelperRuns)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Twenty bytes a tenth of a second apart: two seconds, against a quiet time of 400 ms.
    pid_t pid = start_trickle(fds[1], 20);
    ASSERT_GT(pid, 0);
    close(fds[1]);
    qtest::helper_wait wait{milliseconds(400)};
    int64_t got = 0;
    char c;
    bool gave_up = false;
    while (got < 20) {
        if (!wait.go_on(got)) {
            gave_up = true;
            break;
        }
        if (read(fds[0], &c, 1) == 1) got++;
    }
    close(fds[0]);
    end(pid);
    EXPECT_FALSE(gave_up) << "gave up after " << got << " bytes";
}

TEST(HelperWait, GivesUpAfterItsQuietTimeWhenNothingMoves)
{
    // A helper asleep for good: no CPU, no wait for one, nothing written. Were the quiet time not kept,
    // this wait would run to its cap of an hour and the test would fail on its own timeout.
    pid_t pid = fork();
    if (pid == 0) {
        pause();
        _exit(0);
    }
    ASSERT_GT(pid, 0);
    qtest::helper_wait wait{milliseconds(500), std::chrono::hours(1)};
    while (wait.go_on()) usleep(20 * 1000);
    end(pid);
    EXPECT_GE(wait.waited_ms(), 500);
}

TEST(HelperWait, EndsAtItsCapThoughTheHelperNeverStops)
{
    pid_t pid = start_busy(-1);
    ASSERT_GT(pid, 0);
    qtest::helper_wait wait{std::chrono::hours(1), milliseconds(1500)};
    while (wait.go_on()) usleep(20 * 1000);
    end(pid);
    EXPECT_GE(wait.waited_ms(), 1500);
}

}  // namespace
