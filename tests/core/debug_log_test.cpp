// debug_log_test.cpp - the warning filter, line formatting, the log file's safe open and file switching.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debug_log.h"
#include "fixed_string.h"
#include "test_env.h"

namespace {

struct filter_case {
    const char *name;
    int level;
    uint32_t mask;
    int quiet;
    uint32_t category;
    bool logged;
};

TEST(DebugLog, WarningFilterTable)
{
    const filter_case cases[] = {
        {"detail hidden at level 1", 1, 0, 0, 0x100, false},
        {"detail with other bits hidden at level 1", 1, 0, 0, 0x104, false},
        {"misuse shown at level 1", 1, 0, 0, 0x004, true},
        {"detail shown at level 3", 3, 0, 0, 0x100, true},
        {"masked category dropped", 1, 0x004, 0, 0x004, false},
        {"one unmasked bit is enough", 1, 0x004, 0, 0x006, true},
        {"category 0 never logged", 3, 0, 0, 0, false},
        {"quiet drops everything", 3, 0, 1, 0x002, false},
        {"masking the detail bit leaves the rest at level 1", 1, 0x100, 0, 0x102, true},
    };
    for (const filter_case &c : cases) {
        qtest::clear_log();
        qtest::set_log_level(c.level);
        xirr_set_warning_mask(c.mask);
        if (c.quiet) xirr_warnings_disable(); else xirr_warnings_enable();
        xirr_warning("filtered-line", c.category, 1);
        EXPECT_EQ(qtest::log_text() == "filtered-line\n", c.logged) << c.name << ": " << qtest::log_text();
    }
    xirr_warnings_enable();
    xirr_set_warning_mask(0);
}

// The subsystem id filters for real, and the formatted form is checked before it formats: an argument
// whose conversion would be noticed (%n writes through its pointer) is never reached when filtered.
TEST(DebugLog, SubsystemMuteAndFormattedWarnings)
{
    qtest::set_log_level(1);
    xirr_mute_warning_subsystem(XIRR_SUB_HTTP, 1);
    xirr_warning("muted", XIRR_WARN_RUNTIME, XIRR_SUB_HTTP);
    xirr_warning("other subsystem", XIRR_WARN_RUNTIME, XIRR_SUB_SOCKET);
    EXPECT_EQ(xirr_warning_wanted(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP), 0);
    EXPECT_EQ(xirr_warning_wanted(XIRR_WARN_RUNTIME, 500), 1);  // out of range: never muted
    int written = -1;
    xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP, "skipped%n", &written);
    xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_SOCKET, "detail%n", &written);  // level 1: detail dropped
    EXPECT_EQ(written, -1);
    xirr_mute_warning_subsystem(XIRR_SUB_HTTP, 0);
    xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP, "code %d, '%s'", 7, "x");
    EXPECT_EQ(qtest::log_text(), "other subsystem\ncode 7, 'x'\n");
    // Cut as a fixed string would cut it.
    qtest::clear_log();
    std::string long_text(7000, 'a');
    xirr_warningf(XIRR_WARN_RUNTIME, 1, "%s", long_text.c_str());
    EXPECT_EQ(qtest::log_text(), std::string(XIRR_FIXED_STRING_SIZE - 1, 'a') + "\n");
}

TEST(DebugLog, QuietWarningsLeavePrintfWorking)
{
    xirr_warnings_disable();
    xirr_client_debug_printf("plain %d\n", 7);
    xirr_warnings_enable();
    EXPECT_EQ(qtest::log_text(), "plain 7\n");
}

TEST(DebugLog, ForeignTextIsNeverAFormat)
{
    xirr_warning("100% %s %n done", 0x002, 1);
    EXPECT_EQ(qtest::log_text(), "100% %s %n done\n");
}

TEST(DebugLog, LongLineIsCutTo10239Characters)
{
    std::string big(20000, 'x');
    xirr_client_debug_printf("%s", big.c_str());
    EXPECT_EQ(qtest::log_text(), std::string(10239, 'x'));
}

TEST(DebugLog, DumpShowsPrintableBytesAtLevel2Only)
{
    const unsigned char bytes[] = {'A', '\n', 0x07, 0xC3, 0x7F, '~'};
    qtest::set_log_level(1);
    xirr_debug_dump(bytes, sizeof bytes);
    EXPECT_EQ(qtest::log_text(), "");
    qtest::set_log_level(2);
    xirr_debug_dump(bytes, sizeof bytes);
    EXPECT_EQ(qtest::log_text(), "A\n...~");
}

TEST(DebugLog, IntToTextTable)
{
    const struct { int32_t v; const char *text; } cases[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {1234567890, "1234567890"},
        {INT32_MAX, "2147483647"}, {INT32_MIN, "-2147483648"},
    };
    for (auto &c : cases) {
        char buf[16];
        int n = xirr_int_to_text(buf, c.v);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(n, (int)strlen(c.text));
    }
}

TEST(DebugLog, NameSettersAreRefusedWhileOpen)
{
    xirr_client_debug_printf("first\n");
    ASSERT_TRUE(xirr_client_debug_logfile_is_open());
    EXPECT_EQ(xirr_client_set_debug_logfile_name("/tmp/elsewhere.txt"), 0);
    EXPECT_EQ(xirr_client_set_autoopen_debug_logfile_name("elsewhere.txt"), 0);
    std::string log = qtest::log_text();
    EXPECT_NE(log.find("Error in xirr_client_set_debug_logfile_name(), logfile already open."), std::string::npos);
    EXPECT_NE(log.find("Error in xirr_client_set_autoopen_debug_logfile_name(), logfile already open."),
              std::string::npos);
    EXPECT_STREQ(xirr_client_get_debug_logfile_name(), qtest::path("debug.log").c_str());
}

TEST(DebugLog, CloseWithoutOpenLogIsRefused)
{
    // Fresh process: nothing written yet, so nothing is open.
    ASSERT_FALSE(xirr_client_debug_logfile_is_open());
    EXPECT_EQ(xirr_client_debug_logfile_close(), 0);
    // The refusal itself opened the log and reached it.
    EXPECT_TRUE(qtest::log_has("Error in xirr_client_debug_logfile_close(), no logfile open."));
}

static std::string unique_tmp_name(const char *tag)
{
    return std::string("quillet-logtest-") + tag + "-" + std::to_string(getpid()) + ".txt";
}

TEST(DebugLog, AutoOpenNameCreatesPrivateFileInTmpAndAppends)
{
    std::string name = unique_tmp_name("auto");
    std::string full = "/tmp/" + name;
    unlink(full.c_str());
    ASSERT_EQ(xirr_client_set_autoopen_debug_logfile_name(name.c_str()), 1);
    xirr_client_debug_printf("one\n");
    xirr_client_debug_printf("two\n");
    EXPECT_STREQ(xirr_client_get_debug_logfile_name(), full.c_str());
    struct stat st;
    ASSERT_EQ(stat(full.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(qtest::read_file(full), "one\ntwo\n");
    // A later run appends.
    ASSERT_EQ(xirr_client_debug_logfile_close(), 1);
    ASSERT_EQ(xirr_client_set_autoopen_debug_logfile_name(name.c_str()), 1);
    xirr_client_debug_printf("three\n");
    EXPECT_EQ(qtest::read_file(full), "one\ntwo\nthree\n");
    unlink(full.c_str());
}

TEST(DebugLog, WithNoNameLinesGoToStandardOutput)
{
    std::string out = qtest::path("stdout.txt");
    fflush(stdout);
    int saved = dup(1);
    int f = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(f, 0);
    dup2(f, 1);
    close(f);
    ASSERT_EQ(xirr_client_set_debug_logfile_name(nullptr), 1);
    xirr_client_debug_printf("to stdout\n");
    dup2(saved, 1);
    close(saved);
    EXPECT_TRUE(xirr_client_debug_logfile_is_open());
    EXPECT_EQ(xirr_client_get_debug_logfile_name(), nullptr);
    EXPECT_EQ(qtest::read_file(out), "to stdout\n");
}

TEST(DebugLog, PlantedSymlinkInTmpIsNotFollowed)
{
    std::string name = unique_tmp_name("link");
    std::string full = "/tmp/" + name;
    std::string target = qtest::path("victim.txt");
    ASSERT_TRUE(qtest::write_file(target, "precious\n"));
    unlink(full.c_str());
    ASSERT_EQ(symlink(target.c_str(), full.c_str()), 0);
    ASSERT_EQ(xirr_client_set_autoopen_debug_logfile_name(name.c_str()), 1);
    xirr_client_debug_printf("should not land\n");
    EXPECT_EQ(qtest::read_file(target), "precious\n");
    EXPECT_EQ(xirr_client_debug_logfile_open_failed(), 1);
    EXPECT_FALSE(xirr_client_debug_logfile_is_open());
    unlink(full.c_str());
}

TEST(DebugLog, TmpFileOfAnotherUserIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    std::string name = unique_tmp_name("other");
    std::string full = "/tmp/" + name;
    ASSERT_TRUE(qtest::write_file(full, ""));
    ASSERT_EQ(chown(full.c_str(), 4242, 4242), 0);
    ASSERT_EQ(xirr_client_set_autoopen_debug_logfile_name(name.c_str()), 1);
    xirr_client_debug_printf("nope\n");
    EXPECT_EQ(qtest::read_file(full), "");
    EXPECT_EQ(xirr_client_debug_logfile_open_failed(), 1);
    unlink(full.c_str());
}

TEST(DebugLog, FailedWritesAreReportedOncePerRun)
{
    // Every write to a regular file fails once the file size limit is 0 (EFBIG, the signal ignored).
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved_limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
    struct rlimit zero = saved_limit;
    zero.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &zero), 0);
    ASSERT_EQ(xirr_client_set_debug_logfile_name(qtest::path("full.log").c_str()), 1);
    xirr_client_debug_printf("lost\n");
    xirr_signal_safe_logfile *f = xirr_client_get_debug_logfile();
    ASSERT_TRUE(xirr_client_debug_logfile_is_open());
    EXPECT_EQ(f->write_failed_flag(), 1);
    int reports = f->failure_report_count();
    EXPECT_GE(reports, 1);
    EXPECT_LE(reports, 26);  // the recursion limiter stops the cascade
    xirr_client_debug_printf("lost again\n");
    xirr_client_debug_printf("and again\n");
    EXPECT_EQ(f->failure_report_count(), reports);  // same run of failures: no new report
    // Writes work again: the flag clears.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved_limit), 0);
    ASSERT_EQ(xirr_client_switch_debug_logfile(qtest::path("after.log").c_str()), 1);
    xirr_client_debug_printf("works\n");
    EXPECT_EQ(f->write_failed_flag(), 0);
    EXPECT_EQ(qtest::read_file(qtest::path("after.log")), "works\n");
}

TEST(DebugLog, SwitchKeepsDescriptorNumberAndMovesLines)
{
    xirr_client_debug_printf("in first\n");
    int fd = xirr_client_get_debug_logfile()->descriptor();
    ASSERT_GE(fd, 0);
    std::string second = qtest::path("second.log");
    ASSERT_EQ(xirr_client_switch_debug_logfile(second.c_str()), 1);
    EXPECT_EQ(xirr_client_get_debug_logfile()->descriptor(), fd);
    xirr_client_debug_printf("in second\n");
    EXPECT_EQ(qtest::log_text(), "in first\n");
    EXPECT_EQ(qtest::read_file(second), "in second\n");
    EXPECT_STREQ(xirr_client_get_debug_logfile_name(), second.c_str());
    // A file that cannot be opened leaves the current log in use.
    EXPECT_EQ(xirr_client_switch_debug_logfile(qtest::path("no/such/dir.log").c_str()), 0);
    xirr_client_debug_printf("still second\n");
    EXPECT_EQ(qtest::read_file(second), "in second\nstill second\n");
}

TEST(DebugLog, TwoThreadsLeaveEveryLineIntact)
{
    const int lines = 10000;
    auto writer = [](char tag) {
        for (int i = 0; i < lines; i++) xirr_client_debug_printf("%c-%05d-%s\n", tag, i, "payload-payload-payload");
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string log = qtest::log_text();
    int seen[2] = {0, 0};
    size_t pos = 0;
    while (pos < log.size()) {
        size_t nl = log.find('\n', pos);
        ASSERT_NE(nl, std::string::npos);
        std::string line = log.substr(pos, nl - pos);
        ASSERT_EQ(line.size(), 31u) << line;
        ASSERT_TRUE(line[0] == 'a' || line[0] == 'b') << line;
        ASSERT_EQ(line.substr(7), "-payload-payload-payload") << line;
        seen[line[0] - 'a']++;
        pos = nl + 1;
    }
    EXPECT_EQ(seen[0], lines);
    EXPECT_EQ(seen[1], lines);
}

}  // namespace

// A FIFO or a device where the log belongs (planted in /tmp, or named by QUILLET_DEBUG_LOG) is refused
// with one line on stderr; the first log line must not wait in open() for a reader.
TEST(DebugLog, FifoOrDeviceAtLogPathIsRefusedWithoutWaiting)
{
    std::string tmp_name = unique_tmp_name("fifo");
    std::string tmp_fifo = "/tmp/" + tmp_name;
    std::string home_fifo = qtest::path("log.fifo");
    unlink(tmp_fifo.c_str());
    ASSERT_EQ(mkfifo(tmp_fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(home_fifo.c_str(), 0600), 0);
    const struct {
        const char *name;
        std::string path;
        bool auto_open;
    } cases[] = {
        {"FIFO at the shared auto-open path", tmp_name, true},
        {"FIFO named as the log", home_fifo, false},
        {"device named as the log", "/dev/null", false},
    };
    for (auto &c : cases) {
        if (xirr_client_debug_logfile_is_open()) {
            ASSERT_EQ(xirr_client_debug_logfile_close(), 1);
        }
        int named = c.auto_open ? xirr_client_set_autoopen_debug_logfile_name(c.path.c_str())
                                : xirr_client_set_debug_logfile_name(c.path.c_str());
        ASSERT_EQ(named, 1) << c.name;
        testing::internal::CaptureStderr();
        alarm(10);
        xirr_client_debug_printf("never written\n");
        alarm(0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(xirr_client_debug_logfile_is_open()) << c.name;
        EXPECT_EQ(xirr_client_debug_logfile_open_failed(), 1) << c.name;
        EXPECT_NE(err.find("is not a regular file; not used."), std::string::npos) << c.name << ": " << err;
        // The player's log switch refuses it the same way and keeps the log it has.
        ASSERT_EQ(xirr_client_set_debug_logfile_name(qtest::path("debug.log").c_str()), 1);
        xirr_client_debug_printf("kept\n");
        alarm(10);
        EXPECT_EQ(xirr_client_switch_debug_logfile(c.auto_open ? tmp_fifo.c_str() : c.path.c_str()), 0) << c.name;
        alarm(0);
        EXPECT_STREQ(xirr_client_get_debug_logfile_name(), qtest::path("debug.log").c_str()) << c.name;
    }
    unlink(tmp_fifo.c_str());
}
