// client_start_e2e.cpp - the quillet process's own start-up failure: without HOME there is no
// configuration directory, and the client ends with status 1 before showing a window.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "progress_wait.h"
#include "test_env.h"

extern char **environ;

namespace {

TEST(ClientStart, WithoutHomeStartUpEndsWithStatusOne)
{
    std::string binary = std::string(QUILLET_BINARY_DIR) + "/quillet";
    if (access(binary.c_str(), X_OK) != 0) GTEST_SKIP() << binary << " is not built in this tree";
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";

    std::string log = qtest::path("start.log");
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string v = *e;
        if (v.rfind("HOME=", 0) == 0 || v.rfind("QUILLET_DEBUG_LOG=", 0) == 0) continue;
        env.push_back(v);
    }
    env.push_back("QUILLET_DEBUG_LOG=" + log);
    std::vector<char *> envp;
    for (auto &v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    char *argv[] = {binary.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    int status = 0;
    pid_t done = 0;
    // While it makes progress (see progress_wait.h): on a loaded machine its start alone takes seconds.
    for (qtest::helper_wait wait{std::chrono::seconds(30)}; done == 0 && wait.go_on();) {
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0) usleep(100000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the client did not end (30 seconds without progress)";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(qtest::read_file(log).find("Boot failed, unable to get at system config directory.\n"), std::string::npos)
        << qtest::read_file(log);
}

}  // namespace
