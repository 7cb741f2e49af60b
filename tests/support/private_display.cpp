// private_display.cpp - Xvfb started for one test process (private_display.h): what end-to-end tests
// give each client, and what toolkit tests that read the screen's pixels run on, so windows of tests
// running at once never overlap.
#include "private_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "progress_wait.h"

extern char **environ;

namespace {
pid_t private_xvfb_pid = -1;

void stop_private_display()
{
    if (private_xvfb_pid > 0) {
        kill(private_xvfb_pid, SIGTERM);
        waitpid(private_xvfb_pid, nullptr, 0);
        private_xvfb_pid = -1;
    }
}
}  // namespace

bool qtest::use_private_display()
{
    if (private_xvfb_pid > 0) return true;
    int fds[2];
    if (pipe(fds) != 0) return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string fd_text = std::to_string(fds[1]);
    const char *argv[] = {"Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1600x1200x24",
                          "-nolisten", "tcp", "-noreset", nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int r = posix_spawnp(&pid, "Xvfb", &fa, nullptr, (char *const *)argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (r != 0) {
        close(fds[0]);
        return false;
    }
    // Xvfb prints its display number once it listens. On a loaded machine its start (keymaps compiled by
    // a child process, fonts read) takes many seconds, all of them spent working or waiting for a CPU.
    std::string number;
    qtest::helper_wait wait{std::chrono::seconds(20)};
    char c;
    while (wait.go_on((int64_t)number.size())) {
        struct pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        ssize_t n = read(fds[0], &c, 1);
        if (n != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    private_xvfb_pid = pid;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("XAUTHORITY");
    atexit(stop_private_display);
    return true;
}
