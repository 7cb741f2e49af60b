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

// What a formatted line is cut to.
const int LOG_CUT_LENGTH = 10239;

// level is the log level and mask the masked category bits; quiet switches every warning off;
// category holds the bits passed with the warning; logged is the expected outcome.
struct filter_case {
    const char *name;
    int level;
    uint32_t mask;
    int quiet;
    uint32_t category;
    bool logged;
};

// Read from the table: 0x104 is hidden at level 1 even though 0x004 alone is shown, so the detail
// bit holds the whole warning back until the mask removes it, as 0x102 under mask 0x100 shows.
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
        // The log is cleared for each case, so the comparison sees only that case's line.
        qtest::clear_log();
        qtest::set_log_level(c.level);
        xirr_set_warning_mask(c.mask);
        if (c.quiet) xirr_warnings_disable(); else xirr_warnings_enable();
        xirr_warning("filtered-line", c.category, 1);
        EXPECT_EQ(qtest::log_text() == "filtered-line\n", c.logged) << c.name << ": " << qtest::log_text();
    }
    // The mask and the quiet switch are global, so both are reset for later tests.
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
    // A subsystem id out of range is never muted.
    EXPECT_EQ(xirr_warning_wanted(XIRR_WARN_RUNTIME, 500), 1);  // out of range: never muted
    int written = -1;
    // If these calls were formatted, %n would write the character count into written; written
    // staying -1 proves that filtered calls never reach formatting.
    xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP, "skipped%n", &written);
    xirr_warningf(XIRR_WARN_DETAIL, XIRR_SUB_SOCKET, "detail%n", &written);  // level 1: detail dropped
    EXPECT_EQ(written, -1);
    xirr_mute_warning_subsystem(XIRR_SUB_HTTP, 0);
    xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP, "code %d, '%s'", 7, "x");
    EXPECT_EQ(qtest::log_text(), "other subsystem\ncode 7, 'x'\n");
    // Cut as a fixed string would cut it.
    qtest::clear_log();
    // 7000 characters are more than a fixed string holds; the line is cut to
    // XIRR_FIXED_STRING_SIZE - 1 characters, and the newline still follows.
    std::string long_text(7000, 'a');
    xirr_warningf(XIRR_WARN_RUNTIME, 1, "%s", long_text.c_str());
    EXPECT_EQ(qtest::log_text(), std::string(XIRR_FIXED_STRING_SIZE - 1, 'a') + "\n");
}

TEST(DebugLog, QuietWarningsLeavePrintfWorking)
{
    // Disabling warnings does not stop plain printf lines.
    xirr_warnings_disable();
    xirr_client_debug_printf("plain %d\n", 7);
    xirr_warnings_enable();
    EXPECT_EQ(qtest::log_text(), "plain 7\n");
}

TEST(DebugLog, ForeignTextIsNeverAFormat)
{
    // Warning text is written as given; a lone % or %n in it is never read as a format.
    xirr_warning("100% %s %n done", 0x002, 1);
    EXPECT_EQ(qtest::log_text(), "100% %s %n done\n");
}

TEST(DebugLog, LongLineIsCutTo10239Characters)
{
    std::string big(20000, 'x');
    // printf adds no newline, and the output is cut at LOG_CUT_LENGTH, 10239 characters.
    xirr_client_debug_printf("%s", big.c_str());
    EXPECT_EQ(qtest::log_text(), std::string(10239, 'x'));
}

TEST(DebugLog, DumpShowsPrintableBytesAtLevel2Only)
{
    // At level 2, printable bytes and newlines are kept and every other byte becomes '.': 0x07,
    // 0xC3 and 0x7F give "...". Below level 2, nothing is written.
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
        // The return value is the number of characters written, without the terminator; 16 bytes
        // hold the 11 characters of INT32_MIN plus the NUL.
        int n = xirr_int_to_text(buf, c.v);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(n, (int)strlen(c.text));
    }
}

// The first printf opens the log, so both name setters then return 0 and the name stays the one
// the test environment set.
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
    // With nothing open, close returns 0; the error line that reports this is what opens the log.
    EXPECT_EQ(xirr_client_debug_logfile_close(), 0);
    // The refusal itself opened the log and reached it.
    EXPECT_TRUE(qtest::log_has("Error in xirr_client_debug_logfile_close(), no logfile open."));
}

// The pid in the name keeps separate runs from sharing one /tmp file.
static std::string unique_tmp_name(const char *tag)
{
    return std::string("quillet-logtest-") + tag + "-" + std::to_string(getpid()) + ".txt";
}

// A bare auto-open name is placed in /tmp and created with mode 0600. After a close and the same
// name set again, new lines are appended to the old ones.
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

// With a null name, lines go to descriptor 1, here pointed at a file. The fflush keeps earlier
// buffered output out of that file, and descriptor 1 is restored before the checks.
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

// The /tmp name is a link to a file of ours; the log is not opened through it, the target keeps
// its text, and the open is recorded as failed.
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

// A /tmp file that belongs to another user is refused and left untouched.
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

// With the file size limit at 0, every write fails with EFBIG, and SIGXFSZ is ignored so the
// process is not killed. The first failure sets the flag and gives between 1 and 26 reports;
// further failing writes add none. Once a switch succeeds with the limit restored, the flag
// clears.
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
    // f is kept across the switch, so it is the same object that shows the cleared flag.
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

// The switch keeps the descriptor number and sends new lines to the new file, while the earlier
// lines stay in the first file, which log_text reads.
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

// Each line is 31 characters: the tag, '-', five digits, '-', and the 23-character payload. Any
// interleaving inside a line would break the length or the suffix check.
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


// What reaches the file for a sequence of log calls: whole lines equal to the one before are counted,
// and the count goes out before the next different line.
TEST(DebugLog, RepeatedLinesAreCountedNotRepeated)
{
    const std::string cut(LOG_CUT_LENGTH, 'x');
    const struct {
        const char *name;
        std::vector<std::string> calls;  // each one xirr_client_debug_printf("%s", call); "<end>" ends repeats
        std::string expected;
    } cases[] = {
        {"three in a row, then another", {"same\n", "same\n", "same\n", "other\n"},
         "same\n(last line repeated 2 more times)\nother\n"},
        {"no repeat, no count", {"a\n", "b\n", "a\n"}, "a\nb\na\n"},
        {"a pending count goes out when asked", {"x\n", "x\n", "<end>", "x\n"},
         "x\n(last line repeated 1 more times)\nx\n"},
        {"pieces of a line are not lines", {"ab", "c\n", "c\n", "c\n"}, "abc\nc\n(last line repeated 1 more times)\n"},
        {"a partial piece after a line ends the run", {"p\n", "p\n", "p", "\n"},
         "p\n(last line repeated 1 more times)\np\n"},
        {"lines cut at the buffer are never counted", {cut + cut, cut + cut},
         std::string(10239, 'x') + std::string(10239, 'x')},
    };
    for (const auto &c : cases) {
        qtest::clear_log();
        for (const std::string &call : c.calls) {
            if (call == "<end>") xirr_client_debug_log_end_repeats();
            else xirr_client_debug_printf("%s", call.c_str());
        }
        // Flushes any count still pending, so the comparison sees the full output.
        xirr_client_debug_log_end_repeats();
        EXPECT_EQ(qtest::log_text(), c.expected) << c.name;
    }
    // A dump is bytes: blank lines in it are written, not counted.
    qtest::set_log_level(2);
    qtest::clear_log();
    // Four newlines from a dump come out as four newlines, never as one line and a count.
    const unsigned char blank_lines[] = {'\n', '\n', '\n', '\n'};
    xirr_debug_dump(blank_lines, sizeof blank_lines);
    xirr_client_debug_log_end_repeats();
    EXPECT_EQ(qtest::log_text(), "\n\n\n\n");
}

// Two threads log the same line and lines of their own, interleaved as the scheduler likes: every copy
// of the shared line is either written or counted, and no line is broken.
TEST(DebugLog, RepeatsAreCountedAcrossThreads)
{
    const int copies = 20000;
    std::thread a([] {
        for (int i = 0; i < copies; i++) xirr_client_debug_printf("sound not found\n");
    });
    std::thread b([] {
        for (int i = 0; i < copies; i++) xirr_client_debug_printf("%s\n", i % 100 ? "sound not found" : "tick");
    });
    a.join();
    b.join();
    xirr_client_debug_log_end_repeats();
    std::string log = qtest::log_text();
    long long shared = 0, ticks = 0;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t nl = log.find('\n', pos);
        ASSERT_NE(nl, std::string::npos);
        std::string line = log.substr(pos, nl - pos);
        long long n = 0;
        if (line == "sound not found") shared++;
        else if (line == "tick") ticks++;
        else if (sscanf(line.c_str(), "(last line repeated %lld more times)", &n) == 1) shared += n;
        else ADD_FAILURE() << "broken line: " << line;
        pos = nl + 1;
    }
    EXPECT_EQ(ticks, copies / 100);
    EXPECT_EQ(shared, 2LL * copies - copies / 100);
    // Written out one by one, 39800 copies of the 16-byte line would take 636800 bytes; staying
    // under 100000 shows that most were counted.
    EXPECT_LT(log.size(), 100000u) << "repeats were written out";
}

// Past its limit the file rolls over once: the full file becomes "<name>.old" and a new one starts, so
// at most twice the limit is on disk and every line stays whole in one of the two files. Where no
// ".old" can be made, the file starts over instead.
TEST(DebugLog, FileRollsOverOnceAtItsLimit)
{
    // Each flood line is 38 bytes, so 1000 lines, about 38000 bytes, roll over the 4096-byte limit
    // many times.
    const int64_t limit = 4096;
    const struct {
        const char *name;
        bool old_blocked;  // a folder stands where "<name>.old" goes
    } cases[] = {{"rolls over to .old", false}, {"starts over when .old cannot be made", true}};
    for (const auto &c : cases) {
        std::string path = qtest::path(std::string("roll-") + (c.old_blocked ? "b" : "a") + ".log");
        std::string old_path = path + ".old";
        if (c.old_blocked) {
            // A folder where "<name>.old" belongs makes that file impossible to create, so the log
            // starts over in place.
            ASSERT_EQ(mkdir(old_path.c_str(), 0700), 0);
        }
        ASSERT_EQ(xirr_client_switch_debug_logfile(path.c_str()), 1);
        int fd = xirr_client_get_debug_logfile()->descriptor();
        xirr_client_set_debug_logfile_limit(limit);
        for (int i = 0; i < 1000; i++) xirr_client_debug_printf("line %04d of the flood, all different\n", i);
        // A limit of 0 brings back the default, XIRR_DEBUG_LOG_MAX_BYTES, as the getter shows.
        xirr_client_set_debug_logfile_limit(0);
        EXPECT_EQ(xirr_client_get_debug_logfile_limit(), XIRR_DEBUG_LOG_MAX_BYTES);
        std::string now = qtest::read_file(path);
        std::string old = c.old_blocked ? "" : qtest::read_file(old_path);
        EXPECT_LE((int64_t)now.size(), limit + 64) << c.name;
        EXPECT_LE((int64_t)old.size(), limit + 64) << c.name;
        EXPECT_NE(now.find("line 0999 of the flood"), std::string::npos) << c.name;
        if (!c.old_blocked) {
            EXPECT_GT(old.size(), (size_t)limit) << c.name;
            // The two files join into consecutive whole lines.
            std::string both = old + now;
            size_t first = both.find("line ");
            // The first line in .old is wherever the last rollover began, so the check starts from
            // that number and must reach 1000.
            int expect = atoi(both.c_str() + first + 5);
            for (size_t pos = first; pos < both.size(); expect++) {
                char want[64];
                snprintf(want, sizeof want, "line %04d of the flood, all different\n", expect);
                ASSERT_EQ(both.compare(pos, strlen(want), want), 0) << c.name << " at " << pos;
                pos += strlen(want);
            }
            EXPECT_EQ(expect, 1000) << c.name;
        }
        // A rollover, or a start over, keeps the same descriptor number.
        EXPECT_EQ(xirr_client_get_debug_logfile()->descriptor(), fd) << c.name;
    }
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
    // Each case sets its own name, so a log left open by the case before is closed first; the
    // setters refuse while a log is open.
    for (auto &c : cases) {
        if (xirr_client_debug_logfile_is_open()) {
            ASSERT_EQ(xirr_client_debug_logfile_close(), 1);
        }
        int named = c.auto_open ? xirr_client_set_autoopen_debug_logfile_name(c.path.c_str())
                                : xirr_client_set_debug_logfile_name(c.path.c_str());
        ASSERT_EQ(named, 1) << c.name;
        // Stderr is captured to check the single refusal line.
        testing::internal::CaptureStderr();
        // If open() blocked on the FIFO, SIGALRM with its default action would end the process
        // after 10 s instead of letting the test hang.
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
        // For the /tmp case the switch gets the full FIFO path, since it takes a path rather than
        // an auto-open name.
        EXPECT_EQ(xirr_client_switch_debug_logfile(c.auto_open ? tmp_fifo.c_str() : c.path.c_str()), 0) << c.name;
        alarm(0);
        EXPECT_STREQ(xirr_client_get_debug_logfile_name(), qtest::path("debug.log").c_str()) << c.name;
    }
    unlink(tmp_fifo.c_str());
}
