// download_queue_test.cpp - the download queue thread against the loopback web host (order, percentages,
// failures), and the web host seam.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "config_dir.h"
#include "debug_log.h"
#include "download_queue.h"
#include "http_web_host.h"
#include "test_env.h"
#include "web_host.h"

namespace {

// This record is shared between the download callbacks, which run on the queue's thread, and the
// test thread. The mutex guards both vectors, but only a completion (not a percentage) signals the
// condition variable.
struct outcome_log {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<std::string, int>> done;
    std::vector<int> percents;

    // Blocks until at least n completions have been recorded, or 20 seconds have passed. It
    // returns false on timeout, so a stuck queue fails the ASSERT instead of hanging the run.
    bool wait_for(size_t n)
    {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::seconds(20), [&] { return done.size() >= n; });
    }
};

// This has to be a global because the callbacks are plain functions. Their only user pointer
// carries a tag, not the log.
outcome_log outcomes;

// A tag is passed as the user pointer so each completion can be matched to its download by name.
// The tags are locals that stay alive until wait_for returns.
struct tag {
    const char *name;
};

// Records the tag's name with the result. The test expects 0 for a finished download and 1 for a
// failed one. It notifies while holding the lock, so a waiter cannot miss the update.
void on_done(void *user, int result)
{
    std::lock_guard<std::mutex> g(outcomes.m);
    outcomes.done.emplace_back(((tag *)user)->name, result);
    outcomes.cv.notify_all();
}

// The user pointer is ignored, so percentages from all downloads land in one vector. That is why
// the test can check that only the first download reported any.
void on_percent(void *, int percent)
{
    std::lock_guard<std::mutex> g(outcomes.m);
    outcomes.percents.push_back(percent);
}

}  // namespace

// The test raises the log level to 3 so that the informational messages checked at the end are
// written. It also sets up the config directory, because relative destination names are resolved
// under it.
TEST(DownloadQueue, ServesInQueueOrderWithPercentagesOnce)
{
    qtest::set_log_level(3);
    ASSERT_EQ(1, xirr_client_set_up_config_directory("Morvane"));
    std::string config = xirr_client_get_config_directory();
    qtest::web_host host;
    // Points requests at the loopback host; host.targets() later confirms each request arrived
    // there.
    host.export_env();
    qtest::web_reply slow;
    slow.body = std::string(1000, 's');
    // For example, after 3 bytes the percentage is 0, after 6 it is still 0, and it only moves to
    // 1 at byte 12. A strictly rising list therefore proves that repeats are suppressed.
    slow.trickle_piece = 3;  // 1000 bytes in pieces of 3: most pieces leave the percentage unchanged
    slow.trickle_ms = 0;
    host.set_reply("/first.bin", slow);
    qtest::web_reply quick;
    quick.body = "quick";
    quick.mode = qtest::web_reply::UNTIL_CLOSE;  // no length: no percentages
    host.set_reply("/second.bin", quick);

    tag first{"first"}, second{"second"}, third{"third"};
    xirr_download *q = xirr_download::get_instance();
    // Both calls return the same pointer, so the queue is a single shared instance.
    ASSERT_EQ(q, xirr_download::get_instance());
    ASSERT_EQ(1, q->queue_download("first.bin", on_done, on_percent, &first, "dl/one.bin"));
    // The name has no leading slash, yet targets() shows "/first.bin", so a slash is added. The
    // destination is null, so the file is named after the URL without the slash and lands in the
    // config directory. The third download has no percentage callback and no reply, so it must
    // finish with result 1.
    ASSERT_EQ(1, q->queue_download("/second.bin", on_done, on_percent, &second, nullptr));
    ASSERT_EQ(1, q->queue_download("missing.bin", on_done, nullptr, &third, "dl/none.bin"));
    ASSERT_TRUE(outcomes.wait_for(3));

    // The lock is held for the rest of the test so the vectors cannot change while they are read.
    std::lock_guard<std::mutex> g(outcomes.m);
    ASSERT_EQ(3u, outcomes.done.size());
    EXPECT_EQ(std::make_pair(std::string("first"), 0), outcomes.done[0]);
    EXPECT_EQ(std::make_pair(std::string("second"), 0), outcomes.done[1]);
    EXPECT_EQ(std::make_pair(std::string("third"), 1), outcomes.done[2]);
    // The targets arrive in queue order, which shows the downloads are served one at a time.
    EXPECT_EQ((std::vector<std::string>{"/first.bin", "/second.bin", "/missing.bin"}), host.targets());
    EXPECT_EQ(slow.body, qtest::read_file(config + "/dl/one.bin"));
    EXPECT_EQ("quick", qtest::read_file(config + "/second.bin"));

    // Every percentage once, rising, ending at 100; only the first download reported any.
    ASSERT_FALSE(outcomes.percents.empty());
    for (size_t i = 1; i < outcomes.percents.size(); i++) EXPECT_GT(outcomes.percents[i], outcomes.percents[i - 1]);
    EXPECT_EQ(100, outcomes.percents.back());
    // At most 101 distinct values (0 to 100) can rise strictly.
    EXPECT_LE(outcomes.percents.size(), 101u);

    EXPECT_TRUE(qtest::log_has("xirr_download::queue_download() - adding 'first.bin', dest filename 'dl/one.bin'."));
    EXPECT_TRUE(qtest::log_has("xirr_download::http_download_single() - opened destination file 'second.bin' for "
                               "download 'second.bin'."));
    EXPECT_TRUE(qtest::log_has("Downloader got     1000/1000     bytes, (100%)"));
    // The failure message gives the full path: the config directory joined with the relative
    // destination.
    EXPECT_TRUE(qtest::log_has("xirr_download::http_download_single() - download failed for url '/missing.bin', file '" +
                               config + "/dl/none.bin'."));
}

TEST(DownloadQueue, OverlongTextsAreRefused)
{
    std::string long_name(1000, 'n');
    xirr_download *q = xirr_download::get_instance();
    // A name or destination of 1000 characters is refused with 0. dequeue_next() returning null
    // shows that neither was queued.
    EXPECT_EQ(0, q->queue_download(long_name.c_str(), nullptr, nullptr, nullptr, "x"));
    EXPECT_EQ(0, q->queue_download("x", nullptr, nullptr, nullptr, long_name.c_str()));
    EXPECT_EQ(nullptr, q->dequeue_next());
}

// Each row parses a host text with 80 as the default port. Brackets around an IPv6 address are
// stripped from the name but kept in the header, and a bare "::1" is taken whole as a name rather
// than split at a colon. A port of 0, a port above 65535, an empty port, a non-numeric port and an
// empty name are all rejected.
TEST(WebHostSeam, ParsesHostAndPort)
{
    struct {
        const char *text;
        int ok;
        const char *name;
        int port;
        const char *header;
    } rows[] = {
        {"example.org", 1, "example.org", 80, "example.org"},
        {"127.0.0.1:8123", 1, "127.0.0.1", 8123, "127.0.0.1:8123"},
        {"[::1]:8000", 1, "::1", 8000, "[::1]:8000"},
        {"::1", 1, "::1", 80, "::1"},
        {"host:0", 0, "", 0, ""},
        {"host:65536", 0, "", 0, ""},
        {"host:", 0, "", 0, ""},
        {"host:12a", 0, "", 0, ""},
        {":80", 0, "", 0, ""},
        {"", 0, "", 0, ""},
    };
    for (const auto &r : rows) {
        xirr_web_host w{};
        EXPECT_EQ(r.ok, xirr_parse_web_host(r.text, 80, &w)) << r.text;
        if (!r.ok) continue;
        EXPECT_STREQ(r.name, w.name) << r.text;
        EXPECT_EQ(r.port, w.port) << r.text;
        EXPECT_STREQ(r.header, w.header) << r.text;
    }
    // QUILLET_WEB_HOST overrides the host. An unparsable value, or no value at all, falls back to
    // XIRR_WEB_HOST_BUILTIN on port 80. Unsetting it at the end keeps later tests on the builtin
    // host.
    setenv("QUILLET_WEB_HOST", "127.0.0.1:4567", 1);
    xirr_web_host w;
    xirr_get_web_host(&w);
    EXPECT_STREQ("127.0.0.1", w.name);
    EXPECT_EQ(4567, w.port);
    setenv("QUILLET_WEB_HOST", "bad:port", 1);
    xirr_get_web_host(&w);
    EXPECT_STREQ(XIRR_WEB_HOST_BUILTIN, w.name);
    EXPECT_EQ(80, w.port);
    unsetenv("QUILLET_WEB_HOST");
    xirr_get_web_host(&w);
    EXPECT_STREQ(XIRR_WEB_HOST_BUILTIN, w.name);
}
