// http_downloader_test.cpp - the file downloader against the loopback web host: bodies by length, zero
// length, chunks and the close; refused statuses; truncation by close and by reset; a keep-alive server;
// a stalled server; and the progress calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "http_downloader.h"
#include "test_env.h"
#include "web_host.h"

namespace {

bool file_exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

struct progress_log {
    std::vector<std::pair<int64_t, int64_t>> calls;
};

void record_progress(void *user, int64_t received, int64_t expected)
{
    ((progress_log *)user)->calls.emplace_back(received, expected);
}

// One file-mode download of target from the host into dest; returns the result.
int fetch(qtest::web_host &host, const std::string &target, const std::string &dest, int stall_ms = 60000,
          progress_log *progress = nullptr)
{
    xirr_http_downloader d;
    d.stall_limit_ms = stall_ms;
    if (progress) {
        d.progress_callback = record_progress;
        d.callback_user = progress;
    }
    EXPECT_EQ(1, d.set_connection("127.0.0.1", host.port(), 0));
    return d.download(host.host_port().c_str(), target.c_str(), dest.c_str());
}

std::string big_body(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++) s.push_back((char)('a' + (i * 7) % 26));
    return s;
}

}  // namespace

TEST(HttpDownloader, CompleteBodiesAreKept)
{
    qtest::web_host host;
    struct row {
        const char *name;
        qtest::web_reply::body_mode mode;
        std::string body;
        size_t chunk;
        qtest::web_reply::end_action end;
    } rows[] = {
        {"length", qtest::web_reply::LENGTH, big_body(100000), 0, qtest::web_reply::CLOSE},
        {"zero_length", qtest::web_reply::LENGTH, "", 0, qtest::web_reply::CLOSE},
        {"until_close", qtest::web_reply::UNTIL_CLOSE, big_body(30000), 0, qtest::web_reply::CLOSE},
        {"chunked", qtest::web_reply::CHUNKED, big_body(50000), 4000, qtest::web_reply::CLOSE},
        {"chunked_keep_alive", qtest::web_reply::CHUNKED, big_body(9000), 1000, qtest::web_reply::KEEP_OPEN},
        {"length_keep_alive", qtest::web_reply::LENGTH, big_body(20000), 0, qtest::web_reply::KEEP_OPEN},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        qtest::web_reply reply;
        reply.mode = r.mode;
        reply.body = r.body;
        reply.chunk_size = r.chunk;
        reply.end = r.end;
        host.set_reply(std::string("/") + r.name, reply);
        std::string dest = qtest::path(std::string("dl_") + r.name);
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(1, fetch(host, std::string("/") + r.name, dest));
        // A server that keeps the connection open does not hold the transfer once the message is done.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
        EXPECT_TRUE(file_exists(dest));
        EXPECT_TRUE(qtest::read_file(dest) == r.body) << "size " << qtest::read_file(dest).size();
    }
    // The request the downloader sent is exactly the one line set of a GET.
    std::vector<std::string> heads = host.requests();
    ASSERT_FALSE(heads.empty());
    EXPECT_EQ("GET /length HTTP/1.1\r\nHost: " + host.host_port() +
                  "\r\nContent-Length: 0\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n",
              heads[0]);
}

TEST(HttpDownloader, RefusedStatusesCreateNoFile)
{
    qtest::web_host host;
    qtest::web_reply moved;
    moved.status = 301;
    moved.reason = "Moved Permanently";
    moved.extra_headers = "Location: /elsewhere\r\n";
    host.set_reply("/moved", moved);
    qtest::web_reply elsewhere;
    elsewhere.body = "should not be fetched";
    host.set_reply("/elsewhere", elsewhere);

    std::string dest = qtest::path("refused");
    EXPECT_EQ(0, fetch(host, "/missing", dest));
    EXPECT_FALSE(file_exists(dest));
    EXPECT_TRUE(qtest::log_has("Warning in xirr_http_downloader::callback_message_received(), download failed for "
                               "file '" + dest + "'.  Aborting download."));
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_downloader::download(), http data fetch failed."));

    // An existing file is neither truncated nor replaced by a refused reply.
    ASSERT_TRUE(qtest::write_file(dest, "old"));
    EXPECT_EQ(0, fetch(host, "/moved", dest));
    EXPECT_EQ("old", qtest::read_file(dest));
    EXPECT_EQ(2, host.request_count());  // no redirect was followed
}

TEST(HttpDownloader, TruncatedBodiesFailAndLeaveNoFile)
{
    qtest::web_host host;
    struct row {
        const char *name;
        qtest::web_reply::body_mode mode;
        qtest::web_reply::end_action end;
    } rows[] = {
        {"length_close", qtest::web_reply::LENGTH, qtest::web_reply::CLOSE},
        {"length_reset", qtest::web_reply::LENGTH, qtest::web_reply::RESET},
        {"chunked_close", qtest::web_reply::CHUNKED, qtest::web_reply::CLOSE},
        {"until_close_reset", qtest::web_reply::UNTIL_CLOSE, qtest::web_reply::RESET},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        qtest::web_reply reply;
        reply.mode = r.mode;
        reply.body = big_body(20000);
        reply.chunk_size = 3000;
        reply.send_limit = 9000;
        reply.end = r.end;
        host.set_reply(std::string("/") + r.name, reply);
        std::string dest = qtest::path(std::string("cut_") + r.name);
        EXPECT_EQ(0, fetch(host, std::string("/") + r.name, dest));
        EXPECT_FALSE(file_exists(dest));
    }
}

TEST(HttpDownloader, StalledServerIsBounded)
{
    qtest::web_host host;
    qtest::web_reply reply;
    reply.body = big_body(5000);
    reply.send_limit = 1000;
    reply.end = qtest::web_reply::STALL;
    host.set_reply("/stall", reply);
    std::string dest = qtest::path("stalled");
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(0, fetch(host, "/stall", dest, 300));
    auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_GE(took, std::chrono::milliseconds(250));
    EXPECT_FALSE(file_exists(dest));
    EXPECT_TRUE(qtest::log_has("no data for 300 ms"));
}

TEST(HttpDownloader, SlowTrickleWithinTheBoundSucceeds)
{
    qtest::web_host host;
    qtest::web_reply reply;
    reply.body = big_body(40);
    reply.trickle_piece = 4;
    reply.trickle_ms = 30;
    host.set_reply("/slow", reply);
    std::string dest = qtest::path("slow");
    // Each pause is far below the bound, though the whole transfer is longer than it.
    EXPECT_EQ(1, fetch(host, "/slow", dest, 200));
    EXPECT_EQ(reply.body, qtest::read_file(dest));
}

TEST(HttpDownloader, ProgressCalls)
{
    qtest::web_host host;
    qtest::web_reply reply;
    reply.body = big_body(12);
    reply.trickle_piece = 5;
    reply.trickle_ms = 20;
    host.set_reply("/p", reply);
    progress_log log;
    ASSERT_EQ(1, fetch(host, "/p", qtest::path("p"), 60000, &log));
    ASSERT_GE(log.calls.size(), 2u);
    EXPECT_EQ(std::make_pair((int64_t)0, (int64_t)12), log.calls.front());
    EXPECT_EQ(std::make_pair((int64_t)12, (int64_t)12), log.calls.back());
    for (size_t i = 1; i < log.calls.size(); i++) {
        EXPECT_GT(log.calls[i].first, log.calls[i - 1].first);
        EXPECT_EQ(12, log.calls[i].second);
    }

    // Without a length the expected size is -1.
    reply.mode = qtest::web_reply::UNTIL_CLOSE;
    host.set_reply("/n", reply);
    progress_log none;
    ASSERT_EQ(1, fetch(host, "/n", qtest::path("n"), 60000, &none));
    ASSERT_FALSE(none.calls.empty());
    EXPECT_EQ(std::make_pair((int64_t)0, (int64_t)-1), none.calls.front());
    EXPECT_EQ(std::make_pair((int64_t)12, (int64_t)-1), none.calls.back());
}

TEST(HttpDownloader, BodyLargerThanAllowedFails)
{
    qtest::web_host host;
    qtest::web_reply reply;
    reply.body = big_body(5000);
    host.set_reply("/announced", reply);
    reply.mode = qtest::web_reply::UNTIL_CLOSE;
    host.set_reply("/unannounced", reply);
    qtest::web_reply endless_head;  // headers that never end
    endless_head.raw = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 20000; i++) endless_head.raw += "X-Pad: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    host.set_reply("/endless-head", endless_head);
    for (const char *target : {"/announced", "/unannounced", "/endless-head"}) {
        SCOPED_TRACE(target);
        xirr_http_downloader d;
        d.max_body_bytes = 4096;
        ASSERT_EQ(1, d.set_connection("127.0.0.1", host.port(), 0));
        std::string dest = qtest::path("capped");
        EXPECT_EQ(0, d.download("h", target, dest.c_str()));
        EXPECT_FALSE(file_exists(dest));
    }
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_downloader::download(), reply larger than expected, giving up."));
}

TEST(HttpDownloader, MisuseAndConnectFailures)
{
    xirr_http_downloader d;
    EXPECT_EQ(0, d.set_connection(nullptr, 80, 0));
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_downloader::set_connection(), NULL host name."));
    EXPECT_EQ(0, d.download(nullptr, "/", "x"));
    EXPECT_EQ(0, d.download("h", nullptr, "x"));
    EXPECT_EQ(0, d.download("h", "/", nullptr));
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_downloader::download(), NULL destination file name."));
    EXPECT_EQ(0, d.download("h", "/"));
    EXPECT_TRUE(qtest::log_has(
        "Error in xirr_http_downloader::download(), NULL destination file name and NULL download data callback."));
    d.data_callback = [](void *, const char *, int) { return 1; };
    EXPECT_EQ(0, d.download("h", "/", "x"));
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_downloader::download(), attempt to do file based download after "
                               "setting data callback."));
    d.data_callback = nullptr;

    // Nothing listens on port 9 of loopback.
    ASSERT_EQ(1, d.set_connection("127.0.0.1", 9, 0));
    EXPECT_EQ(0, d.download("h", "/", qtest::path("never").c_str()));
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_downloader::download(), connect failed."));
    EXPECT_FALSE(file_exists(qtest::path("never")));
}

TEST(HttpDownloader, DataCallbackModeAndItsRefusal)
{
    qtest::web_host host;
    qtest::web_reply reply;
    reply.body = big_body(30000);
    reply.mode = qtest::web_reply::CHUNKED;
    reply.chunk_size = 7000;
    host.set_reply("/d", reply);
    std::string got;
    xirr_http_downloader d;
    d.callback_user = &got;
    d.data_callback = [](void *u, const char *data, int n) {
        ((std::string *)u)->append(data, (size_t)n);
        return 1;
    };
    ASSERT_EQ(1, d.set_connection("127.0.0.1", host.port(), 0));
    EXPECT_EQ(1, d.download("h", "/d"));
    EXPECT_TRUE(got == reply.body);

    d.data_callback = [](void *, const char *, int) { return 0; };
    EXPECT_EQ(0, d.download("h", "/d"));
    EXPECT_EQ(0, d.download("h", "/nothing-here"));
    EXPECT_TRUE(qtest::log_has(
        "Warning in xirr_http_downloader::callback_message_received(), download failed in callback mode."));
}

// The deadline grows with the body: a reply that keeps up with the slowest rate allowed arrives though
// it takes longer than the grace, and one that trickles a byte at a time is stopped, though no pause is
// long enough for the stall bound.
TEST(HttpDownloader, DeadlineStopsATrickleButNotASlowLink)
{
    qtest::web_host host;
    const struct {
        const char *target;
        size_t body;
        size_t piece;
        int pause_ms;
        int rate;  // slowest bytes per second allowed
        int expected;
    } rows[] = {
        {"/keeps-up", 40, 4, 30, 10, 1},       // takes 300 ms; allowed 200 ms + 40 bytes at 10/s = 4.2 s
        {"/trickles", 2000, 1, 20, 100000, 0}, // would take 40 s; allowed 200 ms + 20 ms
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.target);
        qtest::web_reply reply;
        reply.body = big_body(r.body);
        reply.trickle_piece = r.piece;
        reply.trickle_ms = r.pause_ms;
        host.set_reply(r.target, reply);
        xirr_http_downloader d;
        d.deadline_grace_ms = 200;
        d.min_bytes_per_second = r.rate;
        ASSERT_EQ(1, d.set_connection("127.0.0.1", host.port(), 0));
        std::string dest = qtest::path(r.target + 1);
        EXPECT_EQ(r.expected, d.download(host.host_port().c_str(), r.target, dest.c_str()));
        EXPECT_EQ(r.expected == 1, file_exists(dest));
    }
    EXPECT_TRUE(qtest::log_has("xirr_http_downloader::download(), still not done after"));
}

// The destination is never written through a link: as a path the download fails, and in a folder given
// by descriptor the link itself is replaced by the new file. The link's target is untouched either way.
TEST(HttpDownloader, LinkAtTheDestinationIsNeverFollowed)
{
    qtest::web_host host;
    qtest::web_reply reply;
    reply.body = "fresh body";
    host.set_reply("/f", reply);
    std::string target = qtest::path("precious.txt");
    ASSERT_TRUE(qtest::write_file(target, "precious"));
    std::string folder = qtest::path("dl");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0700));
    ASSERT_EQ(0, symlink(target.c_str(), (folder + "/by-path").c_str()));
    ASSERT_EQ(0, symlink(target.c_str(), (folder + "/by-folder").c_str()));

    EXPECT_EQ(0, fetch(host, "/f", folder + "/by-path"));
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    xirr_http_downloader d;
    d.destination_folder_fd = fd;
    ASSERT_EQ(1, d.set_connection("127.0.0.1", host.port(), 0));
    EXPECT_EQ(1, d.download(host.host_port().c_str(), "/f", "by-folder"));
    close(fd);
    EXPECT_EQ("precious", qtest::read_file(target));
    EXPECT_EQ("fresh body", qtest::read_file(folder + "/by-folder"));
    struct stat st;
    ASSERT_EQ(0, lstat((folder + "/by-folder").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
}
