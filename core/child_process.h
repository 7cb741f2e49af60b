// child_process.h - starting other programs without a shell, and reaping them without waiting.
//
// Every program is started with posix_spawn: no code of ours runs between fork and exec, the child gets
// no descriptor beyond 0-2, default signal handling, an empty signal mask and a session of its own.
#pragma once

#include <sys/types.h>

// Starts file with argv (NULL-terminated; argv[0] is the name the child sees). search_path: look file up
// in PATH (posix_spawnp) instead of taking it as a path. 0 with the child's pid in *pid when started;
// otherwise the error number (the program was missing, not executable, or no process could be made).
int xirr_spawn_detached(const char *file, char *const argv[], int search_path, pid_t *pid);
// Reaps pid on a background thread, so a long-lived child never becomes a zombie and nobody waits on it.
void xirr_reap_child_later(pid_t pid);
