// shell_more.cpp - shells started through the toolkit, GLib, execveat, a system call, macros and
// wordexp, beside calls of the same kinds that run a program with its arguments and a shell named and
// not run.
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "probe_base.h"

#define PROBE_RUN execl
#define PROBE_START(...) posix_spawnp(__VA_ARGS__)
#define PROBE_SHELL "/bin/sh"

void probe_shell_more(const char *line, char **argv, char **env, int dir, struct probe_tools &tools)
{
    wxShell(line);
    ::wxExecute(argv);
    execveat(dir, "/bin/bash", argv, env, 0);
    syscall(SYS_execve, "/bin/sh", argv, env);
    syscall(__NR_execveat, dir, "dash", argv, env, 0);
    PROBE_RUN("/bin/sh", "sh", "-c", line, (char *)nullptr);
    pid_t pid;
    PROBE_START(&pid, "zsh", nullptr, nullptr, argv, env);
    execl(PROBE_SHELL, "probe", line, (char *)nullptr);
    syscall(SYS_pidfd_open, 1, 0);
    syscall(SYS_execve, "/usr/bin/printf", argv, env);
    PROBE_RUN("/usr/bin/printf", "printf", line, (char *)nullptr);
    tools.wxExecute(line);
    const char *shell = PROBE_SHELL;
    (void)shell;
    wordexp(line, nullptr, 0);
    (execl)("/bin/sh", "sh", line, (char *)nullptr);
    const char *strict[] = {"/bin/sh", "-ec", line, nullptr};
    (void)strict;
    g_spawn_command_line_async(line, nullptr);
    g_spawn_async("/tmp", argv, env, 0, nullptr, nullptr, nullptr, nullptr);
    g_spawn_async("/tmp", (char **)strict, env, 0, nullptr, nullptr, nullptr, nullptr);
}
