// resolver_test.cpp - lookups that never block the caller: what is answered at start without a thread,
// a lookup whose name server is slow (polls go on answering "running"), a caller that lets go while the
// lookup still runs, and a process that ends while a lookup hangs.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gated_lookup.h"
#include "resolver.h"
#include "socket.h"
#include "threads.h"

namespace {

class resolver : public testing::Test {
protected:
    void SetUp() override { qtest::gated_lookup_install(); }
    void TearDown() override { EXPECT_TRUE(qtest::gated_lookup_uninstall()); }
};

std::string dotted(const struct sockaddr_in &a)
{
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

}  // namespace

// A dotted quad is converted at start and a host that cannot be a name fails at start: no thread, no
// lookup, and the first poll has the answer.
TEST_F(resolver, answers_without_a_lookup_what_needs_none)
{
    struct row {
        const char *name;
        std::string host;
        bool null_host;
        int expected;
        const char *address;
    };
    const row rows[] = {
        {"dotted quad", "10.0.0.1", false, XIRR_LOOKUP_DONE, "10.0.0.1"},
        {"leading zeros", "127.000.000.001", false, XIRR_LOOKUP_DONE, "127.0.0.1"},
        {"empty host", "", false, XIRR_LOOKUP_FAILED, nullptr},
        {"NULL host", "", true, XIRR_LOOKUP_FAILED, nullptr},
        {"host over 255 bytes (never truncated)", std::string(256, 'a'), false, XIRR_LOOKUP_FAILED, nullptr},
    };
    for (const row &r : rows) {
        xirr_host_lookup *lookup = xirr_host_lookup_start(r.null_host ? nullptr : r.host.c_str());
        ASSERT_NE(lookup, nullptr) << r.name;
        struct sockaddr_in a;
        memset(&a, 0, sizeof a);
        a.sin_port = htons(4321);
        EXPECT_EQ(xirr_host_lookup_poll(lookup, &a), r.expected) << r.name;
        if (r.address) {
            EXPECT_EQ(a.sin_family, AF_INET) << r.name;
            EXPECT_EQ(dotted(a), r.address) << r.name;
        } else {
            EXPECT_EQ(a.sin_family, 0) << r.name;  // untouched
        }
        EXPECT_EQ(ntohs(a.sin_port), 4321) << r.name;
        xirr_host_lookup_release(lookup);
        EXPECT_EQ(xirr_host_lookup_live_count(), 0) << r.name;
    }
    EXPECT_EQ(qtest::gated_lookup_started(), 0);
    EXPECT_EQ(xirr_host_lookup_poll(nullptr, nullptr), XIRR_LOOKUP_FAILED);
}

// While the name server has not answered, every poll says so at once; its answer, found or not, is
// what the next poll gives.
TEST_F(resolver, polls_never_wait_for_a_slow_name_server)
{
    for (bool found : {true, false}) {
        qtest::gated_lookup_install();
        qtest::gated_lookup_set_found(found);
        xirr_host_lookup *lookup = xirr_host_lookup_start("localhost");
        ASSERT_NE(lookup, nullptr);
        struct sockaddr_in a;
        memset(&a, 0, sizeof a);
        for (int i = 0; i < 20; i++) {
            ASSERT_EQ(xirr_host_lookup_poll(lookup, &a), XIRR_LOOKUP_RUNNING) << found;
            xirr_sleep_ms(5);
        }
        EXPECT_TRUE(qtest::gated_lookup_wait_started(1, 10000)) << found;
        EXPECT_EQ(qtest::gated_lookup_ended(), 0) << found;
        qtest::gated_lookup_open();
        ASSERT_TRUE(qtest::gated_lookup_wait_ended(1, 10000));
        int result = XIRR_LOOKUP_RUNNING;
        for (int i = 0; i < 1000 && result == XIRR_LOOKUP_RUNNING; i++) {
            result = xirr_host_lookup_poll(lookup, &a);
            if (result == XIRR_LOOKUP_RUNNING) xirr_sleep_ms(5);
        }
        if (found) {
            EXPECT_EQ(result, XIRR_LOOKUP_DONE);
            EXPECT_EQ(dotted(a), "127.0.0.1");
        } else {
            EXPECT_EQ(result, XIRR_LOOKUP_FAILED);
            EXPECT_EQ(a.sin_family, 0);
        }
        xirr_host_lookup_release(lookup);
        EXPECT_TRUE(qtest::gated_lookup_wait_freed(10000)) << found;
    }
}

// The caller lets go while the lookup waits: the release returns at once, and the worker frees the
// lookup when the name server finally answers. Two lookups of different names at once each keep their own
// answer.
TEST_F(resolver, a_lookup_let_go_while_running_is_freed_by_its_worker)
{
    xirr_host_lookup *dropped = xirr_host_lookup_start("dropped.example");
    xirr_host_lookup *kept = xirr_host_lookup_start("localhost");
    ASSERT_NE(dropped, nullptr);
    ASSERT_NE(kept, nullptr);
    xirr_host_lookup_release(dropped);
    EXPECT_EQ(xirr_host_lookup_live_count(), 2);
    qtest::gated_lookup_open();
    ASSERT_TRUE(qtest::gated_lookup_wait_ended(2, 10000));
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    int result = XIRR_LOOKUP_RUNNING;
    for (int i = 0; i < 1000 && result == XIRR_LOOKUP_RUNNING; i++) {
        result = xirr_host_lookup_poll(kept, &a);
        if (result == XIRR_LOOKUP_RUNNING) xirr_sleep_ms(5);
    }
    EXPECT_EQ(result, XIRR_LOOKUP_DONE);
    EXPECT_EQ(dotted(a), "127.0.0.1");
    // Only the kept lookup is left once the dropped one's worker has ended.
    for (int i = 0; i < 2000 && xirr_host_lookup_live_count() > 1; i++) xirr_sleep_ms(5);
    EXPECT_EQ(xirr_host_lookup_live_count(), 1);
    // The kept lookup's worker may still hold its reference for a moment after its answer was stored: the
    // record goes once both have let go, whichever is last.
    xirr_host_lookup_release(kept);
    EXPECT_TRUE(qtest::gated_lookup_wait_freed(10000)) << xirr_host_lookup_live_count() << " left";
}

// A process that ends while its lookup hangs ends at once: the worker is never waited for.
TEST_F(resolver, the_process_ends_while_a_lookup_hangs)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The gate stays shut: this lookup would wait 20 s.
        xirr_host_lookup *lookup = xirr_host_lookup_start("localhost");
        qtest::gated_lookup_wait_started(1, 5000);
        xirr_host_lookup_release(lookup);
        exit(lookup ? 7 : 1);
    }
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 1000 && done == 0; i++) {  // at most 10 s
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) xirr_sleep_ms(10);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_EQ(done, child) << "the process did not end while its lookup hung";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

// A name server that hangs: lookups of the same name started meanwhile (a player reconnecting again and
// again) wait for the one worker that runs instead of each starting a thread, and all get its answer
// once it comes.
TEST_F(resolver, lookups_of_a_name_already_being_looked_up_share_its_worker)
{
    xirr_host_lookup *lookups[6];
    for (xirr_host_lookup *&l : lookups) {
        l = xirr_host_lookup_start("localhost", 0);
        ASSERT_NE(l, nullptr);
    }
    // Counted when each lookup started, on this thread: no worker can have changed them yet.
    EXPECT_EQ(xirr_host_lookup_worker_count(), 1);
    EXPECT_EQ(xirr_host_lookup_live_count(), 1);
    ASSERT_TRUE(qtest::gated_lookup_wait_started(1, 10000));
    struct sockaddr_in a;
    for (xirr_host_lookup *l : lookups) EXPECT_EQ(xirr_host_lookup_poll(l, &a), XIRR_LOOKUP_RUNNING);
    // Letting go of some while it hangs leaves the others waiting for the same answer.
    xirr_host_lookup_release(lookups[0]);
    xirr_host_lookup_release(lookups[1]);
    qtest::gated_lookup_open();
    ASSERT_TRUE(qtest::gated_lookup_wait_ended(1, 10000));
    for (int i = 2; i < 6; i++) {
        int result = XIRR_LOOKUP_RUNNING;
        memset(&a, 0, sizeof a);
        for (int t = 0; t < 1000 && result == XIRR_LOOKUP_RUNNING; t++) {
            result = xirr_host_lookup_poll(lookups[i], &a);
            if (result == XIRR_LOOKUP_RUNNING) xirr_sleep_ms(5);
        }
        EXPECT_EQ(result, XIRR_LOOKUP_DONE) << i;
        EXPECT_EQ(dotted(a), "127.0.0.1") << i;
        xirr_host_lookup_release(lookups[i]);
    }
    EXPECT_EQ(qtest::gated_lookup_started(), 1);
    EXPECT_TRUE(qtest::gated_lookup_wait_freed(10000));
    // Once that worker has ended, a new lookup of the name asks the name server again.
    for (int i = 0; i < 2000 && xirr_host_lookup_worker_count() > 0; i++) xirr_sleep_ms(5);
    xirr_host_lookup *again = xirr_host_lookup_start("localhost", 0);
    ASSERT_TRUE(qtest::gated_lookup_wait_started(2, 10000));
    xirr_host_lookup_release(again);
}

// A lookup's time limit: once it passes the handle says so and keeps saying so, even after the answer
// comes; a handle that joined later, with its own limit, still gets the answer. A limit of 0 waits.
TEST_F(resolver, a_lookup_past_its_time_limit_times_out_and_stays_so)
{
    int64_t start = xirr_gettimeofday_useconds();
    xirr_host_lookup *limited = xirr_host_lookup_start("localhost", 150);
    ASSERT_NE(limited, nullptr);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    int result = XIRR_LOOKUP_RUNNING;
    for (int i = 0; i < 1000 && result == XIRR_LOOKUP_RUNNING; i++) {
        result = xirr_host_lookup_poll(limited, &a);
        if (result == XIRR_LOOKUP_RUNNING) xirr_sleep_ms(5);
    }
    int64_t took_ms = (xirr_gettimeofday_useconds() - start) / 1000;
    EXPECT_EQ(result, XIRR_LOOKUP_TIMED_OUT);
    EXPECT_GE(took_ms, 150);
    EXPECT_LT(took_ms, 5000);

    xirr_host_lookup *patient = xirr_host_lookup_start("localhost", 0);
    EXPECT_EQ(xirr_host_lookup_worker_count(), 1);
    qtest::gated_lookup_open();
    ASSERT_TRUE(qtest::gated_lookup_wait_ended(1, 10000));
    result = XIRR_LOOKUP_RUNNING;
    for (int i = 0; i < 1000 && result == XIRR_LOOKUP_RUNNING; i++) {
        result = xirr_host_lookup_poll(patient, &a);
        if (result == XIRR_LOOKUP_RUNNING) xirr_sleep_ms(5);
    }
    EXPECT_EQ(result, XIRR_LOOKUP_DONE);
    EXPECT_EQ(xirr_host_lookup_poll(limited, &a), XIRR_LOOKUP_TIMED_OUT);
    xirr_host_lookup_release(limited);
    xirr_host_lookup_release(patient);
    EXPECT_EQ(qtest::gated_lookup_started(), 1);
}

// Names that all hang cost at most XIRR_LOOKUP_MAX_WORKERS threads: one more name fails at once, while a
// name already being looked up still joins its worker.
TEST_F(resolver, hung_lookups_of_many_names_are_capped)
{
    qtest::gated_lookup_set_found(false);
    std::vector<xirr_host_lookup *> hung;
    for (int i = 0; i < XIRR_LOOKUP_MAX_WORKERS; i++) {
        hung.push_back(xirr_host_lookup_start(("name" + std::to_string(i) + ".example").c_str(), 0));
        ASSERT_NE(hung.back(), nullptr);
    }
    EXPECT_EQ(xirr_host_lookup_worker_count(), XIRR_LOOKUP_MAX_WORKERS);
    struct sockaddr_in a;
    xirr_host_lookup *one_more = xirr_host_lookup_start("one-more.example", 0);
    ASSERT_NE(one_more, nullptr);
    EXPECT_EQ(xirr_host_lookup_poll(one_more, &a), XIRR_LOOKUP_FAILED);
    xirr_host_lookup *joined = xirr_host_lookup_start("name0.example", 0);
    EXPECT_EQ(xirr_host_lookup_poll(joined, &a), XIRR_LOOKUP_RUNNING);
    EXPECT_EQ(xirr_host_lookup_worker_count(), XIRR_LOOKUP_MAX_WORKERS);
    xirr_host_lookup_release(one_more);
    xirr_host_lookup_release(joined);
    for (xirr_host_lookup *l : hung) xirr_host_lookup_release(l);
    qtest::gated_lookup_open();
    EXPECT_TRUE(qtest::gated_lookup_wait_freed(10000));
}
