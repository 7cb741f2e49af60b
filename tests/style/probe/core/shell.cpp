// shell.cpp - a shell run through exec or spawn, beside programs run with their arguments and a shell
// named but not run.
#include <spawn.h>
#include <unistd.h>

#include "probe_base.h"

void probe_shell(const char *line, char **env)
{
    execl("/bin/sh", "sh", "-c", line, (char *)nullptr);
    const char *argv[] = {"bash", "-c", line, nullptr};
    pid_t pid;
    posix_spawnp(&pid, "dash", nullptr, nullptr, (char **)argv, env);
    xirr_spawn_detached("/usr/bin/zsh", (char **)argv, 0, &pid, nullptr, nullptr);
    char *args[] = {(char *)"sh", (char *)"-c", (char *)line, nullptr};  // style: shell (a test's script)
    execv("/usr/bin/printf", args);
    const char *name = "sh";
    posix_spawnp(&pid, "xdg-open", nullptr, nullptr, args, env);
    execlp("shred", "shred", "-c", line, (char *)nullptr);
}
