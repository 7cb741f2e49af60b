// child_process.h - starting other programs without a shell, and the one reaper that collects them.
//
// Every program is started with posix_spawn: no code of ours runs between fork and exec, the child gets
// no descriptor beyond 0-2, default signal handling, an empty signal mask and a session of its own.
//
// Every child started here is handed to one reaper thread, made with the first child and kept for the
// life of the process. It sleeps in poll() on a pidfd per running child (and a wake-up descriptor for
// new ones), so a child that runs for hours costs it nothing, and it reaps each child the moment it
// ends. Why a thread and not the window's tick: the tick stalls (a modal dialog, a long save), and an
// opener's end has to be seen when it happens to tell "could not run" from "ran and ended"; a process
// without a window (the tests, a tool) would reap nothing. Why one and not one per child: a browser
// left open in the foreground kept a thread and its stack for as long as it ran, tens of them after a
// few dozen clicks. It waits for its own children by pid, never for "any child", so children that other
// code starts and waits for stay that code's.
// Cost: one descriptor per running child. A child whose pidfd cannot be had (the descriptor limit) is
// checked with a non-blocking wait every XIRR_REAPER_FALLBACK_MS instead, until it ends.
#pragma once

#include <sys/types.h>

#include <cstdint>

// Children running at once: a fixed table. Past it a start is refused (EAGAIN) rather than leaving a
// child that nothing reaps.
#define XIRR_REAPER_MAX_CHILDREN 256
// How often a child without a pidfd is looked at.
#define XIRR_REAPER_FALLBACK_MS 100

// Told on the reaper thread, once, after pid was reaped, with the reaper's lock released (it may start
// children itself). status: the wait status, or -1 when someone else reaped the child first (how it
// ended is unknown). lived_ms: from its start to its reaping. context is the caller's.
typedef void (*xirr_child_end_function)(void *context, pid_t pid, int status, int64_t lived_ms);

// Starts file with argv (NULL-terminated; argv[0] is the name the child sees) and hands it to the reaper.
// search_path: look file up in PATH (posix_spawnp) instead of taking it as a path. on_end (may be NULL)
// is told when the child ended, with context. 0 with the child's pid in *pid (pid may be NULL) when
// started; otherwise the error number, and on_end is never called: the program was missing or not
// executable, no process could be made, or the reaper could not take it (EAGAIN: the table is full or
// its thread could not start; logged).
int xirr_spawn_detached(const char *file, char *const argv[], int search_path, pid_t *pid,
                        xirr_child_end_function on_end = nullptr, void *context = nullptr);
