// child_process.cpp - posix_spawn with a clean descriptor table and signal state, and a reaper thread.
#include "child_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>

#include "debug_log.h"
#include "threads.h"

extern char **environ;

int xirr_spawn_detached(const char *file, char *const argv[], int search_path, pid_t *pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    // Descriptors of libraries that forgot close-on-exec must not reach the child either.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t child = -1;
    int rc = search_path ? posix_spawnp(&child, file, &actions, &attr, argv, environ)
                         : posix_spawn(&child, file, &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0 && pid) *pid = child;
    return rc;
}

static void reap_thread(void *argument)
{
    pid_t pid = (pid_t)(intptr_t)argument;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void xirr_reap_child_later(pid_t pid)
{
    if (pid <= 0) return;
    if (!xirr_thread_create("child reaper", reap_thread, (void *)(intptr_t)pid)) {
        // No thread: one last look, then the child stays a zombie until the process ends.
        int status;
        waitpid(pid, &status, WNOHANG);
    }
}
