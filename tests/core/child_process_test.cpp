// child_process_test.cpp - the one reaper: every child it was handed is reaped and told once, with how
// it ended, also when no pidfd can be had for it; a full table refuses a start instead of leaving a
// child that nothing reaps.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "child_process.h"
#include "progress_wait.h"
#include "test_env.h"

namespace {

struct told {
    pid_t pid;
    int status;
    int64_t lived_ms;
    void *context;
};

std::mutex told_mutex;
std::vector<told> ends;  // guarded by told_mutex

void record_end(void *context, pid_t pid, int status, int64_t lived_ms)
{
    std::lock_guard<std::mutex> lock(told_mutex);
    ends.push_back({pid, status, lived_ms, context});
}

std::vector<told> ends_so_far()
{
    std::lock_guard<std::mutex> lock(told_mutex);
    return ends;
}

// Waits until n ends were told; gives up only after 20 s in which none came.
bool wait_for_ends(size_t n)
{
    return qtest::wait_with_progress([&] { return ends_so_far().size() >= n; },
                                     [] { return (int64_t)ends_so_far().size(); }, [] { usleep(2000); });
}

// Starts /bin/sh -c script, with the recorder told and tag as its context.
pid_t start_shell(const char *script, void *tag)
{
    char *argv[] = {(char *)"sh", (char *)"-c", (char *)script, nullptr};  // style: shell (the test's own child)
    pid_t pid = -1;
    int rc = xirr_spawn_detached("/bin/sh", argv, 0, &pid, record_end, tag);  // style: shell (the test's own child)
    return rc == 0 ? pid : -rc;
}

// 1 once pid is gone from the process table (a zombie still answers kill(pid, 0)).
bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class ChildReaper : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::lock_guard<std::mutex> lock(told_mutex);
        ends.clear();
    }
};

TEST_F(ChildReaper, EachChildIsToldOnceWithHowItEnded)
{
    struct row {
        const char *script;
        bool exited;
        int code;  // exit status, or the signal
    } rows[] = {
        {"exit 0", true, 0},
        {"exit 3", true, 3},
        {"kill -TERM $$", false, SIGTERM},
        {"sleep 0.2; exit 9", true, 9},
    };
    std::vector<pid_t> pids;
    for (row &r : rows) {
        pid_t pid = start_shell(r.script, &r);
        ASSERT_GT(pid, 0) << r.script;
        pids.push_back(pid);
    }
    ASSERT_TRUE(wait_for_ends(4));
    std::vector<told> got = ends_so_far();
    ASSERT_EQ(got.size(), 4u) << "each child told once";
    for (size_t i = 0; i < 4; i++) {
        const row &r = rows[i];
        SCOPED_TRACE(r.script);
        int found = 0;
        for (const told &t : got) {
            if (t.context != &r) continue;
            found++;
            EXPECT_EQ(t.pid, pids[i]);
            EXPECT_GE(t.lived_ms, 0);
            if (r.exited) {
                EXPECT_TRUE(WIFEXITED(t.status) && WEXITSTATUS(t.status) == r.code) << t.status;
            } else {
                EXPECT_TRUE(WIFSIGNALED(t.status) && WTERMSIG(t.status) == r.code) << t.status;
            }
        }
        EXPECT_EQ(found, 1);
        EXPECT_TRUE(gone(pids[i])) << "told before it was reaped";
    }
}

// With the descriptor limit reached no pidfd can be had: the child is looked at on the fallback beat
// instead, and still reaped and told.
TEST_F(ChildReaper, AChildWithoutAPidfdIsReapedAllTheSame)
{
    ASSERT_GT(start_shell("exit 0", nullptr), 0);  // the reaper and its wake-up descriptor exist now
    ASSERT_TRUE(wait_for_ends(1));
    int lowest_free = dup(0);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit tight = saved;
    tight.rlim_cur = (rlim_t)lowest_free;  // no new descriptor: the next one would be lowest_free
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    int spare = dup(0);
    int tag = 0;
    char *argv[] = {(char *)"true", nullptr};
    pid_t pid = -1;
    int rc = xirr_spawn_detached("/bin/true", argv, 0, &pid, record_end, &tag);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    if (spare >= 0) close(spare);
    ASSERT_EQ(spare, -1) << "the limit left a descriptor to spare";
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(wait_for_ends(2));
    told t = ends_so_far().back();
    EXPECT_EQ(t.context, &tag);
    EXPECT_EQ(t.pid, pid);
    EXPECT_TRUE(WIFEXITED(t.status) && WEXITSTATUS(t.status) == 0) << t.status;
    EXPECT_TRUE(gone(pid));
}

// Past the table a start is refused before any child exists; once one ends there is room again.
TEST_F(ChildReaper, AFullTableRefusesTheStartAndSaysSo)
{
    qtest::set_log_level(2);
    std::vector<pid_t> running;
    struct end_all {
        std::vector<pid_t> &pids;
        ~end_all()
        {
            for (pid_t pid : pids) kill(pid, SIGKILL);
        }
    } guard{running};
    char *argv[] = {(char *)"sleep", (char *)"600", nullptr};
    for (int i = 0; i < XIRR_REAPER_MAX_CHILDREN; i++) {
        pid_t pid = -1;
        ASSERT_EQ(xirr_spawn_detached("/bin/sleep", argv, 0, &pid, record_end, nullptr), 0) << i;
        running.push_back(pid);
    }
    pid_t extra = -1;
    EXPECT_EQ(xirr_spawn_detached("/bin/sleep", argv, 0, &extra, record_end, nullptr), EAGAIN);
    EXPECT_EQ(extra, -1);
    EXPECT_TRUE(qtest::log_has("Error in xirr_spawn_detached(), " + std::to_string(XIRR_REAPER_MAX_CHILDREN) +
                               " children still running, refusing to start another."))
        << qtest::log_text();
    ASSERT_EQ(kill(running.back(), SIGKILL), 0);
    ASSERT_TRUE(wait_for_ends(1));
    running.pop_back();
    pid_t again = -1;
    EXPECT_EQ(xirr_spawn_detached("/bin/sleep", argv, 0, &again, record_end, nullptr), 0);
    if (again > 0) running.push_back(again);
    for (pid_t pid : running) kill(pid, SIGKILL);
    EXPECT_TRUE(wait_for_ends((size_t)XIRR_REAPER_MAX_CHILDREN + 1)) << "every one reaped";
    for (pid_t pid : running) EXPECT_TRUE(gone(pid)) << pid;
    running.clear();
}

}  // namespace
