// threads.cpp - detached threads, the thread blocker, sleeping, the wall clock and the single
// lock file hold.
#include "threads.h"

#include <cerrno>
#include <cstdlib>

#include "debug_log.h"
#include "lock_file.h"

// 2500 ms gives 2 s and 500,000,000 ns. A negative input would give negative fields (-1500 gives
// -1 s and -500,000,000 ns); xirr_sleep_ms rejects negatives before calling this.
struct timespec xirr_ms_to_timespec(int32_t ms)
{
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = (long)(ms % 1000) * 1000000L;
    return ts;
}

// Returns nanosleep's result: 0, or -1 with errno set. With no remainder pointer, a sleep cut
// short by a signal is not resumed.
int xirr_sleep_ms(int32_t ms)
{
    if (ms < 0) {
        errno = EINVAL;
        return -1;
    }
    struct timespec ts = xirr_ms_to_timespec(ms);
    return nanosleep(&ts, nullptr);
}

// ---- [xirr_thread_blocker] ----------------------------------------------------------------------

xirr_thread_blocker::xirr_thread_blocker() : counter(0)
{
    pthread_mutex_init(&mutex, nullptr);
    pthread_cond_init(&condition, nullptr);
}

// With a nonzero counter the destructor returns early and leaves the mutex and condition
// undestroyed.
xirr_thread_blocker::~xirr_thread_blocker()
{
    if (counter != 0) {
        xirr_warning("Error in ~xirr_thread_blocker(), unblock counter was nonzero on destruct?", XIRR_WARN_RUNTIME,
                     XIRR_SUB_THREAD);
        return;
    }
    pthread_cond_destroy(&condition);
    pthread_mutex_destroy(&mutex);
}

// The counter keeps unblocks not yet consumed, so an unblock before the matching block is not
// lost: after two unblocks, three blocks let two through and the third waits.
void xirr_thread_blocker::unblock()
{
    pthread_mutex_lock(&mutex);
    pthread_cond_signal(&condition);
    counter++;
    pthread_mutex_unlock(&mutex);
}

// The while loop re-checks the counter after every wake-up, so a spurious wake-up or one taken by
// another blocker waits again.
void xirr_thread_blocker::block()
{
    pthread_mutex_lock(&mutex);
    while (counter < 1) pthread_cond_wait(&condition, &mutex);
    counter--;
    pthread_mutex_unlock(&mutex);
}

// ---- [threads] ----------------------------------------------------------------------------------

struct thread_start_record {
    xirr_thread_function function;
    void *argument;
};

// The start record sits on the heap so it outlives xirr_thread_create's frame; it is freed only
// after the function returns.
static void *thread_trampoline(void *p)
{
    thread_start_record *record = (thread_start_record *)p;
    record->function(record->argument);
    free(record);
    return nullptr;
}

// The name is not used. The thread is detached, so nobody joins it and its resources go when it
// ends; if creation fails, the record is freed here because the trampoline never runs.
int xirr_thread_create(const char *name, xirr_thread_function function, void *argument)
{
    (void)name;
    thread_start_record *record = (thread_start_record *)malloc(sizeof(thread_start_record));
    if (!record || !function) {
        free(record);
        xirr_warning("Error in xirr_thread_create(), thread create failed?", XIRR_WARN_RESOURCE, XIRR_SUB_THREAD);
        return 0;
    }
    record->function = function;
    record->argument = argument;
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc == 0) {
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        rc = pthread_create(&thread, &attr, thread_trampoline, record);
        pthread_attr_destroy(&attr);
    }
    if (rc != 0) {
        free(record);
        xirr_warning("Error in xirr_thread_create(), thread create failed?", XIRR_WARN_RESOURCE, XIRR_SUB_THREAD);
        return 0;
    }
    return 1;
}

// ---- [the single lock file hold] ----------------------------------------------------------------

static int held_lock_descriptor = -1;
// A separate flag, so "nothing held" does not depend on the descriptor's value.
static int nothing_held = 1;

int xirr_hold_single_lock_file(const char *path)
{
    if (!nothing_held) {
        // Taking a second lock would lose the first descriptor and its lock with it.
        xirr_warning("Error in xirr_hold_single_lock_file(), a lock file is already held.", XIRR_WARN_MISUSE,
                     XIRR_SUB_THREAD);
        return 0;
    }
    held_lock_descriptor = xirr_lock_file_acquire(path);
    if (held_lock_descriptor < 0) {
        nothing_held = 1;
        return 0;
    }
    nothing_held = 0;
    return 1;
}

// Releasing when nothing is held reports 1; otherwise the descriptor is forgotten whatever
// xirr_lock_file_release returns.
int xirr_release_single_lock_file()
{
    if (nothing_held) return 1;
    int result = xirr_lock_file_release(held_lock_descriptor);
    held_lock_descriptor = -1;
    nothing_held = 1;
    return result;
}

// ---- [clock] ------------------------------------------------------------------------------------

int64_t xirr_timeval_to_useconds(const struct timeval &tv)
{
    // 3 s and 250 µs give 3,000,000 + 250 = 3,000,250.
    return (int64_t)tv.tv_sec * 1000000 + (int64_t)tv.tv_usec;
}

// On failure 0 is returned after the warning, the same value as the epoch itself.
int64_t xirr_gettimeofday_seconds()
{
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        xirr_warning("Error in xirr_gettimeofday_seconds(), syscall failed.", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return 0;
    }
    return (int64_t)tv.tv_sec;
}

int64_t xirr_gettimeofday_useconds()
{
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) {
        xirr_warning("Error in xirr_gettimeofday_useconds(), syscall failed.", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return 0;
    }
    return xirr_timeval_to_useconds(tv);
}
