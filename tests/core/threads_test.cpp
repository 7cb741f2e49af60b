// threads_test.cpp - sleeping, the thread blocker, detached threads, the clock, lock files and the
// single lock file hold (lock contention comes from a forked child: a real second process).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "lock_file.h"
#include "test_env.h"
#include "threads.h"

using steady = std::chrono::steady_clock;

static double seconds_since(steady::time_point t0)
{
    // Elapsed time since t0 in seconds, as a double.
    return std::chrono::duration<double>(steady::now() - t0).count();
}

// Polls cond every millisecond for at most limit_ms; true when it became true.
template <class F> static bool wait_for(F cond, int limit_ms = 5000)
{
    for (int i = 0; i < limit_ms; i++) {
        if (cond()) return true;
        usleep(1000);
    }
    // One last check after the loop lets a condition that turns true during the final sleep still
    // count.
    return cond();
}

// ---- [sleeping and clock] -----------------------------------------------------------------------

TEST(Sleep, RequestSplitsMillisecondsTable)
{
    struct row {
        int32_t ms;
        long sec, nsec;
    } rows[] = {{1500, 1, 500000000}, {0, 0, 0}, {999, 0, 999000000}, {1000, 1, 0}, {2147483647, 2147483, 647000000}};
    for (const row &r : rows) {
        struct timespec ts = xirr_ms_to_timespec(r.ms);
        EXPECT_EQ((long)ts.tv_sec, r.sec) << r.ms;
        EXPECT_EQ(ts.tv_nsec, r.nsec) << r.ms;
    }
}

TEST(Sleep, SleepsAtLeastTheTimeAndRefusesNegative)
{
    auto t0 = steady::now();
    EXPECT_EQ(xirr_sleep_ms(30), 0);
    // The 29 ms bound allows for clock granularity on a 30 ms sleep.
    EXPECT_GE(seconds_since(t0), 0.029);
    EXPECT_EQ(xirr_sleep_ms(0), 0);
    errno = 0;
    t0 = steady::now();
    // A negative delay does not sleep; it returns -1 with errno set to EINVAL.
    EXPECT_EQ(xirr_sleep_ms(-5), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(Clock, MicrosecondsArithmeticAndLiveClock)
{
    struct timeval tv = {12, 345};
    // 12 s and 345 us give 12 * 1000000 + 345 = 12000345.
    EXPECT_EQ(xirr_timeval_to_useconds(tv), 12000345);
    struct timeval late = {4102444800, 999999};  // 2100: past 32-bit seconds * 1e6
    // 4102444800 * 1000000 + 999999 only fits in 64-bit arithmetic.
    EXPECT_EQ(xirr_timeval_to_useconds(late), 4102444800999999LL);

    int64_t s = xirr_gettimeofday_seconds();
    int64_t us = xirr_gettimeofday_useconds();
    // The two clock reads are separate calls, so the microsecond reading may be a few seconds
    // later than the seconds reading; 5 s is allowed.
    EXPECT_GT(s, 1600000000);
    EXPECT_GE(us / 1000000, s);
    EXPECT_LE(us / 1000000, s + 5);
}

// ---- [thread blocker] ---------------------------------------------------------------------------

TEST(ThreadBlocker, UnblocksBeforeBlockAreCountedAndThirdBlockWaits)
{
    // The blocker counts unblocks. Two unblocks made before any block let two blocks pass, and
    // each block consumes one.
    xirr_thread_blocker b;
    b.unblock();
    b.unblock();
    std::atomic<int> passed{0};
    std::thread t([&] {
        for (int i = 0; i < 3; i++) {
            b.block();
            passed++;
        }
    });
    EXPECT_TRUE(wait_for([&] { return passed.load() == 2; }));
    usleep(100 * 1000);
    EXPECT_EQ(passed.load(), 2);  // the third block waits for a third unblock
    b.unblock();
    EXPECT_TRUE(wait_for([&] { return passed.load() == 3; }));
    t.join();
}

TEST(ThreadBlocker, ManyThreadsLoseNoWakeUp)
{
    xirr_thread_blocker b;
    std::atomic<int> consumed{0};
    // Four consumers each block 500 times and four producers each unblock 500 times. All 2000
    // blocks return only if no unblock is lost between threads.
    std::thread consumers[4];
    for (auto &c : consumers)
        c = std::thread([&] {
            for (int i = 0; i < 500; i++) {
                b.block();
                consumed++;
            }
        });
    std::thread producers[4];
    for (auto &p : producers)
        p = std::thread([&] {
            for (int i = 0; i < 500; i++) b.unblock();
        });
    for (auto &p : producers) p.join();
    EXPECT_TRUE(wait_for([&] { return consumed.load() == 2000; }));
    for (auto &c : consumers) c.join();
}

TEST(ThreadBlocker, DestroyWithPendingUnblockIsReported)
{
    // Clearing the log first keeps earlier tests' messages from matching.
    qtest::clear_log();
    {
        xirr_thread_blocker b;
        b.unblock();
        // A balanced unblock and block leaves the counter at zero, so the destructor logs nothing.
        b.block();
    }
    EXPECT_FALSE(qtest::log_has("unblock counter was nonzero"));
    {
        xirr_thread_blocker b;
        b.unblock();
    }
    EXPECT_TRUE(qtest::log_has("Error in ~xirr_thread_blocker(), unblock counter was nonzero on destruct?"));
}

// ---- [detached threads] -------------------------------------------------------------------------

static void run_and_unblock(void *p)
{
    auto *b = static_cast<xirr_thread_blocker *>(p);
    b->unblock();
}

TEST(Threads, CreateRunsFunctionWithArgumentDetached)
{
    xirr_thread_blocker *b = new xirr_thread_blocker();
    std::atomic<int> ran{0};
    struct ctx {
        xirr_thread_blocker *b;
        std::atomic<int> *ran;
    } c{b, &ran};
    ASSERT_EQ(xirr_thread_create("test", [](void *p) {
                  auto *x = static_cast<ctx *>(p);
                  x->ran->store(1);
                  x->b->unblock();
              }, &c), 1);
    b->block();
    EXPECT_EQ(ran.load(), 1);
    // Many short threads: every start record is freed by its thread (LeakSanitizer checks at exit).
    for (int i = 0; i < 50; i++) ASSERT_EQ(xirr_thread_create("many", run_and_unblock, b), 1);
    for (int i = 0; i < 50; i++) b->block();
    usleep(50 * 1000);  // let the detached threads finish freeing their records
    delete b;
}

TEST(Threads, NullFunctionFailsWithMessage)
{
    // A null function creates no thread, returns 0 and logs an error.
    EXPECT_EQ(xirr_thread_create("none", nullptr, nullptr), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_thread_create(), thread create failed?"));
}

// ---- [lock files] -------------------------------------------------------------------------------

// A forked child that takes the lock at path, reports through a pipe and holds it until told to go.
struct lock_holding_child {
    // A pid of -1 means no child is running, and stop does nothing.
    pid_t pid = -1;
    int to_child = -1, from_child = -1;

    bool start(const std::string &path)
    {
        // The down pipe carries the "go" byte to the child, and the up pipe carries its 'L' or 'F'
        // answer to the parent.
        int down[2], up[2];
        if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid == 0) {
            // The child reports whether it got the lock, then keeps it until the parent writes or
            // the 10 s poll runs out.
            int fd = xirr_lock_file_acquire(path.c_str());
            char c = fd >= 0 ? 'L' : 'F';
            (void)!write(up[1], &c, 1);
            struct pollfd p = {down[0], POLLIN, 0};
            poll(&p, 1, 10000);  // bounded: the child goes away even if the parent never says so
            _exit(0);
        }
        // The parent keeps only its own ends: it writes to down and reads from up.
        close(down[0]);
        close(up[1]);
        to_child = down[1];
        from_child = up[0];
        struct pollfd p = {from_child, POLLIN, 0};
        char c = 0;
        // start succeeds only if the child answered 'L' within 5 s. On 'F' the child is still
        // running, so stop must still be called to reap it.
        if (poll(&p, 1, 5000) != 1 || read(from_child, &c, 1) != 1) return false;
        return c == 'L';
    }
    void stop()
    {
        if (pid <= 0) return;
        (void)!write(to_child, "x", 1);
        close(to_child);
        close(from_child);
        int status;
        for (int i = 0; i < 5000 && waitpid(pid, &status, WNOHANG) == 0; i++) usleep(1000);
        pid = -1;
    }
    ~lock_holding_child() { stop(); }
};

TEST(LockFile, LockHeldByChildProcessMakesAcquireFail)
{
    std::string path = qtest::path("download.lck");
    lock_holding_child child;
    ASSERT_TRUE(child.start(path));
    // Another process holds the lock, so acquire returns -1. Once the child has exited, the lock
    // is free again.
    EXPECT_EQ(xirr_lock_file_acquire(path.c_str()), -1);
    child.stop();
    int fd = xirr_lock_file_acquire(path.c_str());
    EXPECT_GE(fd, 0);
    EXPECT_EQ(xirr_lock_file_release(fd), 1);
}

TEST(LockFile, SecondAcquireInSameProcessFailsAndOtherCloseKeepsLock)
{
    std::string path = qtest::path("x.lck");
    int fd = xirr_lock_file_acquire(path.c_str());
    ASSERT_GE(fd, 0);
    // A second acquire in the same process also fails, so the lock is tied to the descriptor
    // rather than the process.
    EXPECT_EQ(xirr_lock_file_acquire(path.c_str()), -1);
    // Another descriptor of the same file opened and closed: a process-wide lock would be gone now.
    int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    close(other);
    EXPECT_EQ(xirr_lock_file_acquire(path.c_str()), -1);
    // The lock descriptor is close-on-exec, and the file is created with mode 0600.
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A child sees the lock too.
    lock_holding_child child;
    EXPECT_FALSE(child.start(path));
    child.stop();
    EXPECT_EQ(xirr_lock_file_release(fd), 1);
    int again = xirr_lock_file_acquire(path.c_str());
    EXPECT_GE(again, 0);
    EXPECT_EQ(xirr_lock_file_release(again), 1);
}

TEST(LockFile, FailuresTable)
{
    // Releasing -1 returns 0. A null path, a missing directory and a symlink path all fail with
    // -1.
    EXPECT_EQ(xirr_lock_file_release(-1), 0);
    EXPECT_EQ(xirr_lock_file_acquire(nullptr), -1);
    EXPECT_EQ(xirr_lock_file_acquire(qtest::path("missing-dir/x.lck").c_str()), -1);
    std::string target = qtest::path("target"), link = qtest::path("link.lck");
    ASSERT_TRUE(qtest::write_file(target, "keep"));
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(xirr_lock_file_acquire(link.c_str()), -1);
    // A refused symlink leaves its target's contents unchanged.
    EXPECT_EQ(qtest::read_file(target), "keep");
}

// ---- [the single lock file hold] ----------------------------------------------------------------

TEST(SingleLockFile, ReleaseWithoutHoldTouchesNothing)
{
    int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // Release with nothing held returns 1 and closes no other descriptor, so the probe stays open.
    EXPECT_EQ(xirr_release_single_lock_file(), 1);
    EXPECT_NE(fcntl(probe, F_GETFD), -1);
    close(probe);
}

TEST(SingleLockFile, HoldTwiceRefusesAndKeepsFirstHold)
{
    std::string a = qtest::path("a.lck"), b = qtest::path("b.lck");
    // Only one lock can be held at a time. A second hold is refused, logged, and leaves the first
    // in place.
    ASSERT_EQ(xirr_hold_single_lock_file(a.c_str()), 1);
    EXPECT_EQ(xirr_hold_single_lock_file(b.c_str()), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_hold_single_lock_file(), a lock file is already held."));
    EXPECT_EQ(xirr_lock_file_acquire(a.c_str()), -1);  // the first lock is still held
    int fb = xirr_lock_file_acquire(b.c_str());        // the refused one was never taken
    EXPECT_GE(fb, 0);
    xirr_lock_file_release(fb);
    EXPECT_EQ(xirr_release_single_lock_file(), 1);
    int fa = xirr_lock_file_acquire(a.c_str());
    EXPECT_GE(fa, 0);
    xirr_lock_file_release(fa);
    // A release with nothing held still returns 1.
    EXPECT_EQ(xirr_release_single_lock_file(), 1);  // nothing held any more
}

TEST(SingleLockFile, FailedHoldLeavesNothingHeld)
{
    std::string path = qtest::path("busy.lck");
    lock_holding_child child;
    ASSERT_TRUE(child.start(path));
    // A hold blocked by the child leaves nothing held. Once the child is gone, a new hold
    // succeeds.
    EXPECT_EQ(xirr_hold_single_lock_file(path.c_str()), 0);
    EXPECT_EQ(xirr_release_single_lock_file(), 1);
    child.stop();
    EXPECT_EQ(xirr_hold_single_lock_file(path.c_str()), 1);
    EXPECT_EQ(xirr_release_single_lock_file(), 1);
}
