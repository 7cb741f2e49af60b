// config_dir_test.cpp - the configuration directory search with a fake HOME and working directory,
// directory creation, the write probe and refusal of candidates that are not this user's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "config_dir.h"
#include "test_env.h"

// Uses lstat, so a symbolic link reports false here even when it points at a directory.
static bool is_dir(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
// True for any kind of entry, because lstat does not follow links; a dangling link still counts as
// existing.
static bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// A fake HOME and working directory inside the test's private HOME; restores both afterwards. The base
// name is unique to the process so the /tmp candidate never meets another run's folder.
class ConfigDir : public ::testing::Test {
protected:
    // saved_home and saved_cwd are what TearDown puts back; name is the base name handed to the
    // setup call, and tmp_candidate is the absolute /tmp path built from that same name.
    std::string saved_home, saved_cwd, fake_home, work, name, tmp_candidate;
    // The two folders are made before the chdir, and HOME is replaced only after the checks
    // confirm fake_home is neither empty nor the root, so a bad path never becomes HOME.
    void SetUp() override
    {
        qtest::set_log_level(3);
        saved_home = getenv("HOME");
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        saved_cwd = buf;
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Named after the running test, so each test gets folders of its own; because mkdir must
        // return 0, a leftover of the same name fails the test at once.
        fake_home = qtest::path("fakehome-" + test);
        work = qtest::path("work-" + test);
        ASSERT_EQ(mkdir(fake_home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(work.c_str(), 0700), 0);
        ASSERT_EQ(chdir(work.c_str()), 0);
        ASSERT_NE(fake_home, "");
        ASSERT_NE(fake_home, "/");
        setenv("HOME", fake_home.c_str(), 1);
        // For example, pid 1234 in FirstCandidateIsHomeLibrary gives
        // "qcfg1234FirstCandidateIsHomeLibrary", and tmp_candidate becomes
        // "/tmp/qcfg1234FirstCandidateIsHomeLibrary".
        name = "qcfg" + std::to_string(getpid()) + test;
        tmp_candidate = "/tmp/" + name;
    }
    // HOME and the working directory come back first, then the /tmp candidate is removed in
    // whatever form the test left it: a folder with a probe in it, an empty folder, or a plain
    // file from block().
    void TearDown() override
    {
        setenv("HOME", saved_home.c_str(), 1);
        (void)!chdir(saved_cwd.c_str());
        // The /tmp candidate is the only thing outside the private HOME.
        unlink((tmp_candidate + "/xx-rw-test.qqq").c_str());
        // rmdir succeeds only on an empty folder, which is why the probe is unlinked first; the
        // unlink after it covers the case where block() left a plain file there.
        rmdir(tmp_candidate.c_str());
        unlink(tmp_candidate.c_str());
    }
    // Makes each candidate fail by putting a plain file where its directory (or a parent) would be.
    void block(const std::string &p) { ASSERT_TRUE(qtest::write_file(p, "x")); }
};

// With nothing blocked, the first candidate wins: HOME/Library/<name> is made with mode 0700, the
// probe file is gone again, and the search stops without making any later candidate.
TEST_F(ConfigDir, FirstCandidateIsHomeLibrary)
{
    ASSERT_EQ(xirr_client_set_up_config_directory(name.c_str()), 1);
    std::string expect = fake_home + "/Library/" + name;
    ASSERT_NE(xirr_client_get_config_directory(), nullptr);
    EXPECT_EQ(std::string(xirr_client_get_config_directory()), expect);
    EXPECT_TRUE(is_dir(expect));
    struct stat st;
    ASSERT_EQ(stat(expect.c_str(), &st), 0);
    // Only the permission bits are compared, so the file-type bits of st_mode do not matter.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(exists(expect + "/xx-rw-test.qqq"));  // the probe never stays behind
    EXPECT_TRUE(qtest::log_has("Checking config directory: " + expect + "\n"));
    EXPECT_TRUE(qtest::log_has("xirr_client_set_up_config_directory() - got final config directory '" + expect + "'"));
    EXPECT_FALSE(exists(work + "/." + name));
}

// Each block() turns one more candidate into a plain file, and the next setup call falls through
// to the following one: HOME/Library/<name>, then ./.<name>, then /tmp/<name>, then ./<name>.
TEST_F(ConfigDir, CandidateOrderWhenEarlierOnesFail)
{
    // HOME/Library unusable: the hidden folder in the working directory comes next.
    block(fake_home + "/Library");
    ASSERT_EQ(xirr_client_set_up_config_directory(name.c_str()), 1);
    // A candidate in the working directory is stored as given, relative, not turned into an
    // absolute path.
    EXPECT_EQ(std::string(xirr_client_get_config_directory()), "." + name);
    EXPECT_TRUE(is_dir(work + "/." + name));
    // Changing into the config directory moves the whole process, so the test changes back to work
    // right after; without that, the later relative candidates would resolve inside the config
    // folder.
    ASSERT_EQ(xirr_client_cd_to_config_directory(), 1);
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), work + "/." + name);
    ASSERT_EQ(chdir(work.c_str()), 0);

    // Then /tmp/<name>.
    ASSERT_EQ(rmdir((work + "/." + name).c_str()), 0);
    block(work + "/." + name);
    ASSERT_EQ(xirr_client_set_up_config_directory(name.c_str()), 1);
    EXPECT_EQ(std::string(xirr_client_get_config_directory()), tmp_candidate);
    // A second successful setup that picks a different path logs the change-after-configuration
    // error with the old path and the new base name, yet still returns 1 and reports the new path.
    EXPECT_TRUE(qtest::log_has("Error in xirr_client_set_up_config_directory(), attempt to change config directory "
                               "path after initial configuration."));
    EXPECT_TRUE(qtest::log_has("Old path '." + name + "', new base name '" + name + "'"));

    // Then the bare name in the working directory.
    ASSERT_EQ(rmdir(tmp_candidate.c_str()), 0);
    block(tmp_candidate);
    ASSERT_EQ(xirr_client_set_up_config_directory(name.c_str()), 1);
    EXPECT_EQ(std::string(xirr_client_get_config_directory()), name);
    EXPECT_TRUE(is_dir(work + "/" + name));

    // The log shows the candidates in order, failures marked.
    std::string log = qtest::log_text();
    // Failed candidates carry " [FAIL]", while the winner's line ends in a newline right after its
    // path; comparing the found positions checks the order, not just that each line is present.
    size_t a = log.find("Checking config directory: " + fake_home + "/Library/" + name + " [FAIL]");
    size_t b = log.find("Checking config directory: ." + name + " [FAIL]");
    size_t c = log.find("Checking config directory: " + tmp_candidate + " [FAIL]");
    size_t d = log.find("Checking config directory: " + name + "\n");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    ASSERT_NE(d, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
}

// All four candidates are files, so setup returns 0 and the stored directory pointer is the very
// same one as before, not just equal text.
TEST_F(ConfigDir, NoCandidateGivesUp)
{
    const char *old = xirr_client_get_config_directory();
    block(fake_home + "/Library");
    block(work + "/." + name);
    block(tmp_candidate);
    block(work + "/" + name);
    EXPECT_EQ(xirr_client_set_up_config_directory(name.c_str()), 0);
    EXPECT_EQ(xirr_client_get_config_directory(), old);
    EXPECT_TRUE(qtest::log_has("xirr_client_set_up_config_directory() - Giving up.  Cannot create config directory."));
    // A null base name is also refused with 0.
    EXPECT_EQ(xirr_client_set_up_config_directory(nullptr), 0);
}

// With HOME unset, setup fails before trying any candidate, so nothing is created in /tmp or in
// the working directory.
TEST_F(ConfigDir, HomeUnsetFailsAtOnce)
{
    const char *before = xirr_client_get_config_directory();  // NULL in a fresh process
    unsetenv("HOME");
    EXPECT_EQ(xirr_client_set_up_config_directory(name.c_str()), 0);
    EXPECT_EQ(xirr_client_get_config_directory(), before);
    EXPECT_TRUE(qtest::log_has("Error in xirr_client_set_up_config_directory(), unable to fetch home directory - please "
                               "set HOME environment variable and restart."));
    // Not one candidate was tried, /tmp included.
    EXPECT_FALSE(qtest::log_has("Checking config directory:"));
    EXPECT_FALSE(exists(tmp_candidate));
    EXPECT_FALSE(exists(work + "/." + name));
    // The cd check only runs when no directory was ever set; otherwise an earlier directory could
    // make it succeed.
    if (!before) {
        EXPECT_EQ(xirr_client_cd_to_config_directory(), 0);
    }
}

// The /tmp candidate is a real 0700 folder but belongs to another user; it is refused before any
// probe is written, and the bare name in the working directory is used instead.
TEST_F(ConfigDir, TmpCandidateOfAnotherUserIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
    block(fake_home + "/Library");
    block(work + "/." + name);
    ASSERT_EQ(mkdir(tmp_candidate.c_str(), 0700), 0);
    ASSERT_EQ(chown(tmp_candidate.c_str(), 4242, 4242), 0);
    ASSERT_EQ(xirr_client_set_up_config_directory(name.c_str()), 1);
    EXPECT_EQ(std::string(xirr_client_get_config_directory()), name);  // the next candidate, not /tmp
    EXPECT_FALSE(exists(tmp_candidate + "/xx-rw-test.qqq"));
    EXPECT_TRUE(qtest::log_has("Checking config directory: " + tmp_candidate + " [FAIL]"));
    EXPECT_TRUE(qtest::log_has("Config directory candidate '" + tmp_candidate + "' is not a private directory"));
}

// Two candidates that exist but must be refused: a link to a folder of ours, and a folder of ours
// that is writable by everyone. Both fall through to the bare name, and the probe never reaches
// the link's target.
TEST_F(ConfigDir, LinkedOrSharedCandidatesAreRefused)
{
    block(fake_home + "/Library");
    // A link to a perfectly good directory of ours is still a link.
    std::string target = qtest::path("elsewhere");
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(symlink(target.c_str(), (work + "/." + name).c_str()), 0);
    // A folder of ours that others may write into.
    ASSERT_EQ(mkdir(tmp_candidate.c_str(), 0700), 0);
    // chmod runs after mkdir because the umask may strip the group and other write bits from the
    // mode that mkdir was given.
    ASSERT_EQ(chmod(tmp_candidate.c_str(), 0777), 0);
    ASSERT_EQ(xirr_client_set_up_config_directory(name.c_str()), 1);
    EXPECT_EQ(std::string(xirr_client_get_config_directory()), name);
    EXPECT_FALSE(exists(target + "/xx-rw-test.qqq"));
}

// After a good setup, the directory itself is replaced twice: once removed, once turned into a
// plain file. Each failure logs its own reason, and the stored path stays the same throughout.
TEST_F(ConfigDir, CdFailuresAreNamed)
{
    ASSERT_EQ(xirr_client_set_up_config_directory(name.c_str()), 1);
    std::string dir = xirr_client_get_config_directory();
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    EXPECT_EQ(xirr_client_cd_to_config_directory(), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_client_cd_to_config_directory(), target path does not exist."));
    block(dir);
    EXPECT_EQ(xirr_client_cd_to_config_directory(), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_client_cd_to_config_directory(), target path is not a directory."));
}

// ---- [directory helpers] ------------------------------------------------------------------------

TEST(RecursiveMkdir, MakesDirectoriesBeforeTheLastSeparatorTable)
{
    // base does not exist yet; it is made as the first component of the first row's path.
    std::string base = qtest::path("mk");
    // made lists up to two folders that must exist afterwards, ending at the first null; not_made
    // is the last component, which is taken as a file name and never created.
    struct row {
        const char *path;
        const char *made[3];
        const char *not_made;
    } rows[] = {
        {"a//b/c", {"a", "a/b", nullptr}, "a/b/c"},
        {"d/e/", {"d", "d/e", nullptr}, nullptr},
        {"f\\g/h", {"f", "f/g", nullptr}, "f/g/h"},
        {"file-only", {nullptr}, "file-only"},
    };
    // Worked rows: "a//b/c" makes a and a/b, and the doubled slash causes no error; "d/e/" makes
    // d/e because of its trailing slash; "f\\g/h" treats the backslash as a separator too;
    // "file-only" makes nothing below base.
    for (const row &r : rows) {
        std::string full = base + "/" + r.path;
        xirr_fixed_string err;
        EXPECT_EQ(xirr_recursive_mkdir(full.c_str(), 0700, &err), 1) << r.path;
        // On success, the error string is left empty.
        EXPECT_STREQ(err.text, "");
        for (const char *m : r.made) {
            if (!m) break;
            EXPECT_TRUE(is_dir(base + "/" + m)) << r.path << " " << m;
        }
        if (r.not_made) {
            EXPECT_FALSE(exists(base + "/" + r.not_made)) << r.path;
        }
    }
    // An absolute path: the first component after "/" is made relative to the root.
    std::string abs = base + "/abs/x";
    // A null error string is accepted.
    EXPECT_EQ(xirr_recursive_mkdir(abs.c_str(), 0700, nullptr), 1);
    EXPECT_TRUE(is_dir(base + "/abs"));
    EXPECT_FALSE(exists(abs));
}

// base/file is a plain file, so base/file/sub is the first folder that cannot be made, and that is
// the path the error names.
TEST(RecursiveMkdir, FailureNamesThePathThatFailed)
{
    std::string base = qtest::path("mkf");
    ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
    ASSERT_TRUE(qtest::write_file(base + "/file", "x"));
    xirr_fixed_string err("prefix: ");
    EXPECT_EQ(xirr_recursive_mkdir((base + "/file/sub/x").c_str(), 0700, &err), 0);
    // The failing path is appended after the text err already held, not written over it.
    EXPECT_EQ(std::string(err.text), "prefix: " + base + "/file/sub");
    // A null path returns 0 and logs its own error line.
    EXPECT_EQ(xirr_recursive_mkdir(nullptr, 0700, nullptr), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_recursive_mkdir(), NULL path."));
}

// Unlike xirr_recursive_mkdir, this call makes the last component too: "w/x/y" ends up as a
// folder. The probe file is removed after the write check.
TEST(WriteableDirectory, CreatesProbesAndCleansUp)
{
    std::string dir = qtest::path("w/x/y");
    xirr_fixed_string err;
    EXPECT_EQ(xirr_create_and_check_writeable_directory(dir.c_str(), 0700, &err), 1);
    EXPECT_TRUE(is_dir(dir));
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));

    // A probe left behind by an interrupted run does not make the folder unusable, and a link planted
    // as the probe is removed, never written through.
    ASSERT_TRUE(qtest::write_file(dir + "/xx-rw-test.qqq", "stale"));
    EXPECT_EQ(xirr_create_and_check_writeable_directory(dir.c_str(), 0700, nullptr), 1);
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));
    std::string victim = qtest::path("victim");
    ASSERT_TRUE(qtest::write_file(victim, "keep"));
    // A link planted at the probe path must be removed without the victim being opened through it,
    // so the victim still reads "keep".
    ASSERT_EQ(symlink(victim.c_str(), (dir + "/xx-rw-test.qqq").c_str()), 0);
    EXPECT_EQ(xirr_create_and_check_writeable_directory(dir.c_str(), 0700, nullptr), 1);
    EXPECT_EQ(qtest::read_file(victim), "keep");
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));
}

// For a plain file, the error names the probe path that could not be created; for a path under a
// file, it names the folder that could not be made. err.clear() between the two keeps each check
// to its own text.
TEST(WriteableDirectory, FailuresTable)
{
    std::string file = qtest::path("plain");
    ASSERT_TRUE(qtest::write_file(file, "x"));
    xirr_fixed_string err;
    EXPECT_EQ(xirr_create_and_check_writeable_directory(file.c_str(), 0700, &err), 0);  // not a directory
    EXPECT_EQ(std::string(err.text), file + "/xx-rw-test.qqq");
    err.clear();
    EXPECT_EQ(xirr_create_and_check_writeable_directory((file + "/sub").c_str(), 0700, &err), 0);
    EXPECT_EQ(std::string(err.text), file + "/sub");
    EXPECT_EQ(xirr_create_and_check_writeable_directory(nullptr, 0700, nullptr), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_create_and_check_writeable_directory(), NULL path."));
    if (geteuid() != 0) {
        // Without root a read-only folder fails the probe (root writes anyway).
        std::string ro = qtest::path("ro");
        // Mode 0500 gives the owner read and search but no write, so the probe cannot be created.
        ASSERT_EQ(mkdir(ro.c_str(), 0500), 0);
        EXPECT_EQ(xirr_create_and_check_writeable_directory(ro.c_str(), 0700, nullptr), 0);
    }
}

// An empty path means the working directory. The test also checks the xirr_ wrappers: chdir
// returns 0, getcwd gives back the folder's path, and unlink returns 0 once and then -1.
TEST(WriteableDirectory, EmptyPathProbesWorkingDirectory)
{
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    std::string dir = qtest::path("cwdprobe");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(xirr_chdir(dir.c_str()), 0);
    EXPECT_EQ(xirr_create_and_check_writeable_directory("", 0700, nullptr), 1);
    EXPECT_FALSE(exists(dir + "/xx-rw-test.qqq"));
    char here[PATH_MAX];
    ASSERT_NE(xirr_getcwd(here, sizeof here), nullptr);
    EXPECT_EQ(std::string(here), dir);
    // The test returns to the original directory before its file work, so later tests start where
    // they expect.
    ASSERT_EQ(chdir(buf), 0);
    ASSERT_TRUE(qtest::write_file(dir + "/f", "x"));
    EXPECT_EQ(xirr_unlink((dir + "/f").c_str()), 0);
    EXPECT_EQ(xirr_unlink((dir + "/f").c_str()), -1);
}
