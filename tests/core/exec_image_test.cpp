// exec_image_test.cpp - the image size check and starting images, with a temporary copy of /bin/true
// and scripts of the test's own (never a system binary in place).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "exec_image.h"
#include "test_env.h"

// Polls up to 5000 times, 1 ms apart (about 5 seconds), because the forked image runs on its own
// and the caller does not wait for it.
static bool wait_for_file(const std::string &p)
{
    struct stat st;
    for (int i = 0; i < 5000; i++) {
        if (lstat(p.c_str(), &st) == 0) return true;
        usleep(1000);
    }
    return false;
}

// Returns only the permission bits, or 0 when stat fails, so a missing file can never match 0700.
static unsigned mode_of(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (unsigned)(st.st_mode & 0777) : 0u;
}

// A copy of /bin/true with the given mode.
static std::string copy_of_true(const std::string &name, mode_t mode)
{
    std::string dst = qtest::path(name);
    std::string data = qtest::read_file("/bin/true");
    // Returns an empty string when /bin/true cannot be read or copied, which callers reject with
    // ASSERT_NE. The chmod result is not checked here; the mode is read back later instead.
    if (data.empty() || !qtest::write_file(dst, data)) return "";
    chmod(dst.c_str(), mode);
    return dst;
}

// A 99-byte file is rejected and a 100-byte one accepted, so 100 bytes is the smallest valid size.
// A missing file is also bad, but it logs a different message.
TEST(BootFile, SizeTable)
{
    qtest::set_log_level(3);
    std::string small = qtest::path("small"), ok = qtest::path("ok");
    ASSERT_TRUE(qtest::write_file(small, std::string(99, 'x')));
    ASSERT_TRUE(qtest::write_file(ok, std::string(100, 'x')));
    EXPECT_EQ(xirr_is_boot_file_bad(ok.c_str()), 0);
    EXPECT_EQ(xirr_is_boot_file_bad(small.c_str()), 1);
    EXPECT_TRUE(qtest::log_has("xirr_is_boot_file_bad() - image '" + small + "' is too small to be valid."));
    std::string missing = qtest::path("missing");
    EXPECT_EQ(xirr_is_boot_file_bad(missing.c_str()), 1);
    EXPECT_TRUE(qtest::log_has("xirr_is_boot_file_bad() - cannot open image file '" + missing + "'."));
}

TEST(ForkExec, StartsImageMadeExecutableWithArgumentsAndNoExtraDescriptors)
{
    // The copy starts at 0644. It can only start because xirr_fork_exec sets the mode, which is
    // then read back as 0700.
    std::string t = copy_of_true("true-copy", 0644);
    ASSERT_NE(t, "");
    char *argv_true[] = {(char *)"true-copy", nullptr};
    EXPECT_EQ(xirr_fork_exec(t.c_str(), argv_true), 1);
    EXPECT_EQ(mode_of(t), 0700u);

    std::string out = qtest::path("forked.out");
    std::string script = qtest::path("image.sh");
    // The script writes its arguments joined with '|' and then lists its own open descriptors,
    // into a temporary file. It renames that file at the end, so wait_for_file never sees half a
    // file. The line of 100 '#' characters keeps the script above the 100 bytes that SizeTable
    // accepts.
    ASSERT_TRUE(qtest::write_file(script, "#!/bin/sh\n"
                                          "{ printf '%s|' \"$@\"; echo; ls /proc/$$/fd; } > " + out + ".tmp\n"
                                          "mv " + out + ".tmp " + out + "\n" + std::string(100, '#') + "\n"));
    // Descriptor 77 is open in the test without close-on-exec. Its absence from the script's
    // descriptor listing shows that xirr_fork_exec does not pass it on.
    int leaky = open("/dev/null", O_RDONLY);
    ASSERT_EQ(dup2(leaky, 77), 77);
    // "$@" leaves out argv[0]. The space and the "$(x)" must come through verbatim, which shows
    // the arguments are not re-split or expanded by a shell.
    char *argv[] = {(char *)"image", (char *)"-n", (char *)"two words", (char *)"$(x)", nullptr};
    EXPECT_EQ(xirr_fork_exec(script.c_str(), argv), 1);
    ASSERT_TRUE(wait_for_file(out));
    std::string text = qtest::read_file(out);
    EXPECT_EQ(text.substr(0, text.find('\n')), "-n|two words|$(x)|");
    EXPECT_EQ(text.find("\n77\n"), std::string::npos) << text;
    close(77);
    close(leaky);
}

TEST(ForkExec, FailuresAreReportedAsFailures)
{
    char *argv[] = {(char *)"x", nullptr};
    std::string missing = qtest::path("missing");
    // The missing file fails at chmod with error 2 (ENOENT). The text file fails at exec with
    // error 8 (ENOEXEC). Both return 0 to the caller.
    EXPECT_EQ(xirr_fork_exec(missing.c_str(), argv), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_fork_exec(), chmod failed.  Return code -1, error code 2. Filename: " +
                               missing));
    // Not an image at all: the start fails, and the caller hears of it.
    std::string text = qtest::path("text");
    ASSERT_TRUE(qtest::write_file(text, std::string(200, 'z')));
    EXPECT_EQ(xirr_fork_exec(text.c_str(), argv), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_fork_exec(), exec failed.  Return code 0, error code 8. Filename: " +
                               text));
}

TEST(ForkExec, ImageOfAnotherUserKeepsItsMode)
{
    // Only root can give the copy to uid 4242. Its mode must stay 0644, and the start must fail
    // with error 13 (EACCES).
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    std::string t = copy_of_true("foreign-true", 0644);
    ASSERT_NE(t, "");
    ASSERT_EQ(chown(t.c_str(), 4242, 4242), 0);
    char *argv[] = {(char *)"foreign-true", nullptr};
    EXPECT_EQ(xirr_fork_exec(t.c_str(), argv), 0);  // not executable, and not ours to make so
    EXPECT_EQ(mode_of(t), 0644u);
    EXPECT_TRUE(qtest::log_has("Error in xirr_fork_exec(), exec failed.  Return code 0, error code 13."));
}

TEST(BootExec, ReplacesTheProcessOrReturnsAfterLogging)
{
    std::string t = copy_of_true("boot-true", 0600);
    ASSERT_NE(t, "");
    char *argv[] = {(char *)"boot-true", nullptr};
    // xirr_boot_exec runs in a forked child because on success it replaces the calling process. A
    // child exit status of 0 from true, rather than 42, proves the image took over. The mode 0600
    // must also become 0700.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        xirr_boot_exec(t.c_str(), argv);
        _exit(42);  // only reached when the image did not take over
    }
    int status = -1;
    pid_t r = 0;
    // Polls without blocking for up to about 5 seconds, so a hung child fails the test instead of
    // hanging it.
    for (int i = 0; i < 5000 && (r = waitpid(pid, &status, WNOHANG)) == 0; i++) usleep(1000);
    ASSERT_EQ(r, pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(mode_of(t), 0700u);

    std::string missing = qtest::path("missing");
    // The failing calls return after logging, so they are made in the test process itself. The
    // errors match xirr_fork_exec's, but the exec return code is logged as -1 instead of 0.
    xirr_boot_exec(missing.c_str(), argv);
    EXPECT_TRUE(qtest::log_has("Error in xirr_boot_exec(), chmod failed.  Return code -1, error code 2. Filename: " +
                               missing));
    std::string text = qtest::path("text");
    ASSERT_TRUE(qtest::write_file(text, std::string(200, 'z')));
    xirr_boot_exec(text.c_str(), argv);
    EXPECT_TRUE(qtest::log_has("Error in xirr_boot_exec(), exec failed.  Return code -1, error code 8. Filename: " +
                               text));
}
