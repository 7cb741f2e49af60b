// threads.h - background threads, a counting semaphore, sleeping, the wall clock and the one
// process-wide lock file hold.
//
// Threads started here are detached and never joined: the updater and download threads loop until
// the process ends. Nothing here throws; failures are a result value plus a debug log line.
#pragma once

#include <pthread.h>
#include <sys/time.h>
#include <time.h>

#include <cstdint>

// Sleeps ms milliseconds with nanosleep; returns its result (0 when slept the whole time, -1 when
// interrupted). A negative ms returns -1 at once (errno EINVAL).
int xirr_sleep_ms(int32_t ms);
// The nanosleep request for ms: ms / 1000 seconds and (ms mod 1000) * 1000000 nanoseconds.
struct timespec xirr_ms_to_timespec(int32_t ms);

// Counting semaphore: each block() consumes one unblock(), so a wake-up is never lost even when
// unblock() comes first. Any thread may unblock.
class xirr_thread_blocker {
public:
    xirr_thread_blocker();
    // Destroying with unblocks still pending is reported and leaves mutex and condition in place.
    ~xirr_thread_blocker();
    xirr_thread_blocker(const xirr_thread_blocker &) = delete;
    xirr_thread_blocker &operator=(const xirr_thread_blocker &) = delete;

    void unblock();
    // Waits until an unblock is available, then consumes it.
    void block();

private:
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    int32_t counter;
};

typedef void (*xirr_thread_function)(void *argument);

// Starts a detached thread that runs function(argument). 1 when started, 0 otherwise (logged).
// name is for the caller's records only. argument stays the caller's.
int xirr_thread_create(const char *name, xirr_thread_function function, void *argument);

// Takes the lock file at path (xirr_lock_file_acquire) and keeps its descriptor process-wide.
// 1 when held; 0 when not. Called while a lock is already held it refuses (0, logged) and the
// existing hold stays. Meant for one thread.
int xirr_hold_single_lock_file(const char *path);
// Releases the held lock; 1 without doing anything when nothing is held, else the release result.
int xirr_release_single_lock_file();

// Seconds of gettimeofday; 0 (logged) when the call fails.
int64_t xirr_gettimeofday_seconds();
// Seconds * 1000000 + microseconds of gettimeofday; 0 (logged) when the call fails.
int64_t xirr_gettimeofday_useconds();
// The same arithmetic for a given time value (in 64 bits, so it never wraps).
int64_t xirr_timeval_to_useconds(const struct timeval &tv);
