// run_command.cpp - a tool run with its arguments, its output captured, bounded by its progress.
#include "run_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "progress_wait.h"

extern char **environ;

namespace qtest {

int run_command(const std::vector<std::string> &args, int quiet_ms, std::string *output)
{
    int fds[2];
    // The pipe is close-on-exec so the child does not inherit the read end; the dup2 onto
    // descriptor 1 gives the child a copy without that flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back((char *)a.c_str());
    argv.push_back(nullptr);
    pid_t pid;
    int r = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent drops its write end, so read returns 0 once the child and whatever it started
    // close their standard output.
    close(fds[1]);
    if (r != 0) {
        close(fds[0]);
        return -1;
    }
    std::string out;
    qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
    bool stalled = false;
    char buf[65536];
    for (;;) {
        // The captured size counts as progress, so a tool that keeps printing is never stalled.
        if (!wait.go_on((int64_t)out.size())) {
            stalled = true;
            break;
        }
        struct pollfd p = {fds[0], POLLIN, 0};
        // Polling for at most 200 ms keeps asking go_on while the tool prints nothing.
        if (poll(&p, 1, 200) <= 0)
            continue;
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0)
            out.append(buf, (size_t)n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    // After its output ends the tool may still run; the same wait bounds its exit, and a stalled
    // read kills it at once.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (stalled || !wait.go_on((int64_t)out.size())) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        usleep(20000);
    }
    if (output)
        *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}


}  // namespace qtest
