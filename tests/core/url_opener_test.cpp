// url_opener_test.cpp - links reach the opener as one unchanged argument with no shell in between,
// refused links never start it, start failures are failures, an opener that cannot run is reported
// later, and neither the opener nor a browser it keeps open is ever waited for.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "progress_wait.h"
#include "test_env.h"
#include "url_opener.h"

static bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Polls for path for at most 5 s.
static bool wait_for_file(const std::string &p)
{
    for (int i = 0; i < 5000; i++) {
        if (exists(p)) return true;
        usleep(1000);
    }
    return false;
}

// A recorder standing in for xdg-open: writes its argument count, its first argument byte for byte,
// its pid and the descriptors it holds; the count goes last (by rename) as the "done" mark.
class UrlOpener : public ::testing::Test {
protected:
    std::string dir, script, count, arg, fds, pidfile, pwned;
    void SetUp() override
    {
        qtest::set_log_level(3);
        dir = qtest::path(std::string("opener-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        script = dir + "/recorder.sh";
        count = dir + "/count";
        arg = dir + "/arg";
        fds = dir + "/fds";
        pidfile = dir + "/pid";
        pwned = dir + "/pwned";
        write_script("");
    }
    void write_script(const std::string &tail)
    {
        std::string body = "#!/bin/sh\n"
                           "printf '%s' \"$$\" > " + pidfile + "\n"
                           "printf '%s' \"$1\" > " + arg + "\n"
                           "ls -l /proc/$$/fd > " + fds + "\n"
                           "printf '%s' \"$#\" > " + count + ".tmp\n"
                           "mv " + count + ".tmp " + count + "\n" + tail;
        ASSERT_TRUE(qtest::write_file(script, body));
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        setenv("QUILLET_URL_OPENER", script.c_str(), 1);
    }
    void forget()
    {
        unlink(count.c_str());
        unlink(arg.c_str());
        unlink(fds.c_str());
        unlink(pidfile.c_str());
    }
};

TEST_F(UrlOpener, ShellCharactersReachTheOpenerAsOneUnchangedArgument)
{
    std::string p = pwned;
    std::string urls[] = {
        "http://x.test/a$(touch " + p + ")b",
        "http://x.test/`touch " + p + "`",
        "http://x.test/a;touch " + p,
        "http://x.test/a|touch " + p,
        "http://x.test/?a=1&touch " + p + "&b=2",
        "https://x.test/q 'quoted' \"double\" \\back $HOME *",
        "ftp://x.test/file",
        "http://x.test/" + std::string(3000, 'a'),  // no 1024-byte cut
    };
    for (const std::string &u : urls) {
        forget();
        EXPECT_EQ(xirr_http_fork(u.c_str()), 1) << u;
        ASSERT_TRUE(wait_for_file(count)) << u;
        EXPECT_EQ(qtest::read_file(count), "1") << u;
        EXPECT_EQ(qtest::read_file(arg), u);
        EXPECT_FALSE(exists(pwned)) << u;
    }
    // A bare www. link gets http:// in front and nothing else changes.
    forget();
    EXPECT_EQ(xirr_http_fork("www.x.test/a$(id)"), 1);
    ASSERT_TRUE(wait_for_file(count));
    EXPECT_EQ(qtest::read_file(arg), "http://www.x.test/a$(id)");
}

static std::string link_target(const std::string &p)
{
    char buf[4096];
    ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : "";
}

TEST_F(UrlOpener, ChildInheritsNoDescriptorBeyondStandardOnes)
{
    // A descriptor some library opened without close-on-exec, on a file nothing else refers to.
    std::string marker = dir + "/leak-marker";
    int leaky = open(marker.c_str(), O_RDONLY | O_CREAT, 0600);
    ASSERT_GE(leaky, 0);
    ASSERT_EQ(dup2(leaky, 77), 77);
    forget();
    EXPECT_EQ(xirr_http_fork("http://x.test/"), 1);
    ASSERT_TRUE(wait_for_file(count));
    std::string listing = qtest::read_file(fds);
    EXPECT_EQ(listing.find(marker), std::string::npos) << listing;
    // Beyond 0-2 the shell may hold only its own script and its saved copies of our 0-2 (it keeps
    // one while it redirects the listing).
    std::string allowed[] = {script, link_target("/proc/self/fd/0"), link_target("/proc/self/fd/1"),
                             link_target("/proc/self/fd/2")};
    std::istringstream lines(listing);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;
        size_t start = line.rfind(' ', arrow - 1) + 1;
        int fd = atoi(line.substr(start, arrow - start).c_str());
        std::string target = line.substr(arrow + 4);
        seen++;
        if (fd <= 2) continue;
        bool ok = false;
        for (const std::string &a : allowed) ok = ok || target == a;
        EXPECT_TRUE(ok) << line << "\n" << listing;
    }
    EXPECT_GE(seen, 3);
    close(77);
    close(leaky);
}

TEST_F(UrlOpener, RefusedLinksNeverStartTheOpener)
{
    const char *refused[] = {"-x", "--help", "javascript:alert(1)", "file:///etc/passwd", "mailto:a@b.test",
                             "", "justaword", "x.test:80x", "/etc/passwd", "http:/x"};
    for (const char *u : refused) {
        forget();
        EXPECT_EQ(xirr_http_fork(u), 0) << u;
    }
    EXPECT_EQ(xirr_http_fork(nullptr), 0);
    usleep(100 * 1000);
    EXPECT_FALSE(exists(pidfile));
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_fork(), refused a link that is not http, https or ftp."));
}

TEST(UrlForOpener, AcceptedFormsTable)
{
    struct row {
        const char *url, *expect;
    } rows[] = {
        {"http://a.test/x", "http://a.test/x"},     {"HTTPS://a.test", "HTTPS://a.test"},
        {"ftp://a.test/f", "ftp://a.test/f"},       {"www.a.test", "http://www.a.test"},
        {"a.test/p?q#f", "http://a.test/p?q#f"},    {"localhost:8080/x", "http://localhost:8080/x"},
        {"a.test:81", "http://a.test:81"},          {"-http://a.test", nullptr},
        {"file:///x", nullptr},                     {"data:text/html,x", nullptr},
        {"a.test:", nullptr},                       {".a.test", nullptr},
    };
    for (const row &r : rows) {
        xirr_fixed_string out;
        EXPECT_EQ(xirr_url_for_opener(r.url, &out), r.expect ? 1 : 0) << r.url;
        if (r.expect) {
            EXPECT_STREQ(out.text, r.expect);
        }
    }
    std::string huge = "http://a.test/" + std::string(7000, 'a');
    xirr_fixed_string out;
    EXPECT_EQ(xirr_url_for_opener(huge.c_str(), &out), 0);  // refused, never cut
}

// The late failure of a started opener, polled as the window's tick does, for at most 5 s.
static bool wait_for_failure(xirr_fixed_string *url)
{
    for (int i = 0; i < 500; i++) {
        if (xirr_url_opener_take_failure(url)) return true;
        usleep(10 * 1000);
    }
    return false;
}

// Polls for at most 10 s until pid has been reaped (a zombie still answers kill(pid, 0)).
static bool reaped(pid_t pid)
{
    for (int i = 0; i < 1000; i++) {
        if (kill(pid, 0) != 0 && errno == ESRCH) return true;
        usleep(10 * 1000);
    }
    return false;
}

TEST_F(UrlOpener, StartFailuresAreFailures)
{
    setenv("QUILLET_URL_OPENER", (dir + "/no-such-opener").c_str(), 1);
    EXPECT_EQ(xirr_http_fork("http://x.test/"), 0);
    EXPECT_TRUE(qtest::log_has("xirr_http_fork() failed with errno 2."));
    std::string not_executable = dir + "/not-executable";
    ASSERT_TRUE(qtest::write_file(not_executable, "#!/bin/sh\n"));
    ASSERT_EQ(chmod(not_executable.c_str(), 0600), 0);
    setenv("QUILLET_URL_OPENER", not_executable.c_str(), 1);
    EXPECT_EQ(xirr_http_fork("http://x.test/"), 0);
    EXPECT_TRUE(qtest::log_has("xirr_http_fork() failed with errno 13."));
    xirr_fixed_string url;
    EXPECT_EQ(xirr_url_opener_take_failure(&url), 0) << "a start failure is the caller's result, not a late one";
}

// An opener that started but could not run after all is only known once it ends; the call has long
// returned by then, so the failure comes through the poll, with the URL the caller gave.
TEST_F(UrlOpener, AStartedOpenerThatCannotRunIsReportedLater)
{
    struct row {
        const char *tail, *log;
    } rows[] = {
        {"exit 127\n", "the URL opener could not run (exit status 127)"},
        {"exit 126\n", "the URL opener could not run (exit status 126)"},
        {"kill -9 $$\n", "the URL opener was ended by signal 9"},
    };
    int n = 0;
    for (const row &r : rows) {
        write_script(r.tail);
        std::string u = "www.x.test/" + std::to_string(n++);
        EXPECT_EQ(xirr_http_fork(u.c_str()), 1) << r.tail;
        xirr_fixed_string url;
        ASSERT_TRUE(wait_for_failure(&url)) << r.tail;
        EXPECT_EQ(std::string(url.text), u);
        EXPECT_TRUE(qtest::log_has(r.log)) << r.log;
    }
    // Any other status means the opener ran; what it then did with the page is its own affair. It ends
    // (and is judged) before the failing one below starts, which must be the one reported.
    write_script("exit 3\n");
    forget();
    EXPECT_EQ(xirr_http_fork("http://x.test/ran"), 1);
    ASSERT_TRUE(wait_for_file(count));
    ASSERT_TRUE(reaped(atoi(qtest::read_file(pidfile).c_str())));
    write_script("exit 127\n");
    EXPECT_EQ(xirr_http_fork("http://x.test/failed"), 1);
    xirr_fixed_string url;
    ASSERT_TRUE(wait_for_failure(&url));
    EXPECT_STREQ(url.text, "http://x.test/failed");
    EXPECT_EQ(xirr_url_opener_take_failure(&url), 0) << "taken once";
}

// The caller is back before the opener even decides how to end: the opener below waits for a file that
// the test makes only after the call returned, then fails. A call that waited for it would come back
// only after the opener gave up waiting (3 s), too late for the failure to count.
TEST_F(UrlOpener, TheCallerNeverWaitsForTheOpener)
{
    std::string go = dir + "/go";
    write_script("i=0\nwhile [ ! -e " + go + " ] && [ $i -lt 300 ]; do sleep 0.01; i=$((i+1)); done\nexit 127\n");
    forget();
    EXPECT_EQ(xirr_http_fork("http://x.test/slow"), 1);
    ASSERT_TRUE(qtest::write_file(go, ""));
    xirr_fixed_string url;
    ASSERT_TRUE(wait_for_failure(&url));
    EXPECT_STREQ(url.text, "http://x.test/slow");
}

TEST_F(UrlOpener, ABrowserInTheForegroundIsNotWaitedForButIsReaped)
{
    write_script("exec sleep 4\n");
    forget();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(xirr_http_fork("http://x.test/"), 1);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(secs, 3.5);  // came back well before the "browser" ended
    ASSERT_TRUE(wait_for_file(count));
    pid_t pid = atoi(qtest::read_file(pidfile).c_str());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(reaped(pid));
    xirr_fixed_string url;
    EXPECT_EQ(xirr_url_opener_take_failure(&url), 0) << "a browser that ran for seconds did run";
}

// The threads this process has now.
static int thread_count()
{
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    int n = 0;
    while (struct dirent *e = readdir(tasks))
        if (e->d_name[0] != '.') n++;
    closedir(tasks);
    return n;
}

// The pids in path, one a line; a line still being written is not counted.
static std::vector<pid_t> pids_in(const std::string &path)
{
    std::vector<pid_t> pids;
    std::string text = qtest::read_file(path);
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        pids.push_back((pid_t)atoi(text.substr(at, nl - at).c_str()));
    return pids;
}

// Waits until path holds n pids; gives up only after 20 s in which no new one came.
static bool wait_for_pids(const std::string &path, size_t n)
{
    return qtest::wait_with_progress([&] { return pids_in(path).size() >= n; },
                                     [&] { return (int64_t)pids_in(path).size(); }, [] { usleep(2000); });
}

// A browser left open costs no thread: openers that never end (as xdg-open does while it runs the
// browser in the foreground) leave the thread count where the first one put it, and each is reaped
// the moment it ends. Children that other code starts and waits for stay that code's.
TEST_F(UrlOpener, OpenersThatNeverEndCostNoThreadAndAreReapedWhenTheyEnd)
{
    std::string pids = dir + "/pids";
    ASSERT_TRUE(qtest::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$$\" >> " + pids + "\nexec sleep 600\n"));
    // Whatever happens below, no "browser" outlives the test.
    struct end_all {
        std::string file;
        ~end_all()
        {
            for (pid_t pid : pids_in(file))
                if (pid > 0) kill(pid, SIGKILL);
        }
    } guard{pids};

    const size_t openers = 80;
    ASSERT_EQ(xirr_http_fork("http://x.test/0"), 1);
    ASSERT_TRUE(wait_for_pids(pids, 1));
    const int threads = thread_count();
    ASSERT_GT(threads, 0);
    for (size_t i = 1; i < openers; i++) ASSERT_EQ(xirr_http_fork(("http://x.test/" + std::to_string(i)).c_str()), 1);
    ASSERT_TRUE(wait_for_pids(pids, openers));
    EXPECT_EQ(thread_count(), threads) << openers << " openers running";

    pid_t own = fork();
    ASSERT_GE(own, 0);
    if (own == 0) _exit(7);
    int status = 0;
    EXPECT_EQ(waitpid(own, &status, 0), own) << "a child of someone else's was reaped for them";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7);

    std::vector<pid_t> started = pids_in(pids);
    ASSERT_EQ(started.size(), openers);
    for (pid_t pid : started) ASSERT_EQ(kill(pid, SIGKILL), 0) << pid;
    for (pid_t pid : started) EXPECT_TRUE(reaped(pid)) << pid << " left a zombie";
    EXPECT_EQ(thread_count(), threads);
}
