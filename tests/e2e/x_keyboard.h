// x_keyboard.h - keys for the real client in end-to-end tests: an X server of the test's own, where no
// other test's window can take the focus, and xdotool to focus the client's frame and press keys.
#pragma once

#include "sim_harness.h"

namespace e2e {

// An Xvfb of this test only; DISPLAY points at it while it runs.
struct private_display {
    pid_t pid = -1;

    bool start()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        std::string fd_text = std::to_string(fds[1]);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The display number comes back on this descriptor, which must stay open in the child.
        posix_spawn_file_actions_adddup2(&fa, fds[1], 3);
        const char *argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr};
        int r = posix_spawnp(&pid, "Xvfb", &fa, nullptr, (char **)argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(fds[1]);
        if (r != 0) {
            pid = -1;
            close(fds[0]);
            return false;
        }
        std::string number;
        long long deadline = now_ms() + 20000;
        char c;
        while (now_ms() < deadline) {
            struct pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty())
            return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    ~private_display()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGTERM);
        long long deadline = now_ms() + 5000;
        while (waitpid(pid, nullptr, WNOHANG) == 0) {
            if (now_ms() >= deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                break;
            }
            usleep(20000);
        }
    }
};

inline bool xdotool(const std::vector<std::string> &args, std::string *out = nullptr)
{
    std::vector<std::string> cmd = {"xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return run_command(cmd, 10000, out) == 0;
}

// The client's frame, focused, so keys reach it.
inline bool focus_client()
{
    std::string out;
    for (long long deadline = now_ms() + 30000; now_ms() < deadline; usleep(200000)) {
        if (!xdotool({"search", "--name", "^Morvane"}, &out) || out.empty())
            continue;
        std::string window = out.substr(0, out.find('\n'));
        if (xdotool({"windowfocus", "--sync", window}))
            return true;
    }
    return false;
}

// The "qxlstatus" lines the sim received, in order.
inline std::vector<std::string> status_lines(const sim_process &sim)
{
    std::vector<std::string> lines;
    const std::string key = "game 1 recv qxlstatus ";
    for (size_t at = sim.out.find(key); at != std::string::npos; at = sim.out.find(key, at + 1)) {
        size_t from = at + key.size();
        lines.push_back(sim.out.substr(from, sim.out.find('\n', from) - from));
    }
    return lines;
}

// Pumps the sim's output until more than count status lines arrived or timeout_ms passed.
inline std::vector<std::string> wait_status_lines(sim_process &sim, size_t count, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    while (status_lines(sim).size() <= count && now_ms() < deadline)
        sim.pump(200);
    return status_lines(sim);
}

}  // namespace e2e
