// regular_file_test.cpp - opens that never wait and keep only regular files: a FIFO planted where a
// configuration file or the debug log belongs is refused at once, in either direction, and so are
// devices and directories. Every case runs under an alarm, so a hang kills the test instead of the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "regular_file.h"
#include "test_env.h"

namespace {

struct open_case {
    const char *name;
    std::string path;
    int flags;
    xirr_regular_open_result expected;
};

TEST(RegularFile, OnlyRegularFilesAreKeptAndNothingWaits)
{
    std::string file = qtest::path("plain.cfg");
    std::string fifo = qtest::path("planted.cfg");
    std::string dir = qtest::path("a_directory");
    ASSERT_TRUE(qtest::write_file(file, "<x>1</x>\n"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const open_case cases[] = {
        {"regular file for reading", file, O_RDONLY, XIRR_REGULAR_OK},
        {"regular file for appending", file, O_WRONLY | O_APPEND | O_CREAT, XIRR_REGULAR_OK},
        {"new file is created", qtest::path("new.log"), O_WRONLY | O_APPEND | O_CREAT, XIRR_REGULAR_OK},
        {"FIFO for reading", fifo, O_RDONLY, XIRR_REGULAR_NOT_REGULAR},
        {"FIFO for writing with no reader", fifo, O_WRONLY | O_APPEND | O_CREAT, XIRR_REGULAR_NOT_REGULAR},
        {"character device", "/dev/null", O_RDONLY, XIRR_REGULAR_NOT_REGULAR},
        {"directory", dir, O_RDONLY, XIRR_REGULAR_NOT_REGULAR},
        {"missing file", qtest::path("missing.cfg"), O_RDONLY, XIRR_REGULAR_OPEN_FAILED},
    };
    for (const open_case &c : cases) {
        alarm(10);
        xirr_regular_open_result why = XIRR_REGULAR_OPEN_FAILED;
        errno = 0;
        int fd = xirr_open_regular_file(c.path.c_str(), c.flags, 0600, &why);
        alarm(0);
        EXPECT_EQ(why, c.expected) << c.name;
        EXPECT_EQ(fd >= 0, c.expected == XIRR_REGULAR_OK) << c.name;
        if (c.expected == XIRR_REGULAR_OPEN_FAILED) {
            EXPECT_EQ(errno, ENOENT) << c.name;
        }
        if (fd < 0) continue;
        // Kept descriptors are blocking again and close-on-exec.
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.name;
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.name;
        close(fd);
    }
}

TEST(RegularFile, ReadingAPlantedFifoIsRefusedWithALogLine)
{
    qtest::set_log_level(1);
    std::string fifo = qtest::path("morvane.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    alarm(10);
    FILE *f = xirr_fopen_regular_read(fifo.c_str());
    alarm(0);
    EXPECT_EQ(f, nullptr);
    if (f) fclose(f);
    EXPECT_TRUE(qtest::log_has("Refused to read '" + fifo + "': not a regular file.")) << qtest::log_text();

    // A regular file reads as before; a missing one is the caller's to report.
    std::string plain = qtest::path("plain.cfg");
    ASSERT_TRUE(qtest::write_file(plain, "abc"));
    f = xirr_fopen_regular_read(plain.c_str());
    ASSERT_NE(f, nullptr);
    char buf[8] = {};
    EXPECT_EQ(fread(buf, 1, sizeof buf, f), 3u);
    EXPECT_STREQ(buf, "abc");
    fclose(f);
    qtest::clear_log();
    EXPECT_EQ(xirr_fopen_regular_read(qtest::path("missing.cfg").c_str()), nullptr);
    EXPECT_EQ(qtest::log_text(), "");
}

}  // namespace
