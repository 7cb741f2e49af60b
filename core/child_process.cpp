// child_process.cpp - posix_spawn with a clean descriptor table and signal state, and the one reaper
// thread (see child_process.h).
#include "child_process.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "debug_log.h"
#include "threads.h"

extern char **environ;

namespace {

// A slot of the reaper's table. pid 0: free (nothing else in it is read); SLOT_STARTING: taken by a
// start still under way (the reaper leaves it alone); above 0: a running child.
#define SLOT_STARTING -1

struct watched_child {
    pid_t pid;
    int pidfd;  // -1: none, looked at every XIRR_REAPER_FALLBACK_MS
    int64_t started_ms;
    xirr_child_end_function on_end;
    void *context;
};

pthread_mutex_t reaper_mutex = PTHREAD_MUTEX_INITIALIZER;
watched_child children[XIRR_REAPER_MAX_CHILDREN];  // guarded by reaper_mutex
int wake_fd = -1;                                   // set once under reaper_mutex, then only read

// The C library's own wrapper is declared without C linkage in this Debian's headers, so C++ cannot
// link it; the system call is the same. -1 (errno set) where the kernel has none.
int open_pidfd(pid_t pid)
{
    return (int)syscall(SYS_pidfd_open, pid, 0);
}

int64_t monotonic_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void wake_reaper()
{
    uint64_t one = 1;
    // Cannot block (the descriptor is non-blocking); a counter that is already set wakes it all the same.
    ssize_t ignored = write(wake_fd, &one, sizeof one);
    (void)ignored;
}

// A child that ended, taken out of the table to be told outside the lock.
struct ended_child {
    pid_t pid;
    int status;
    int64_t lived_ms;
    xirr_child_end_function on_end;
    void *context;
};

// Reaps slot i when its child has ended (the lock is held). 1 with the end in *out and the slot freed;
// 0 while it runs. lost_pidfd: its pidfd said "ended" but the wait found it running, so the pidfd is
// dropped and the child looked at on the fallback beat (poll would report it again at once, for ever).
int reap_slot(int i, int lost_pidfd, ended_child *out)
{
    watched_child &c = children[i];
    int status = 0;
    pid_t r;
    while ((r = waitpid(c.pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (r == 0) {
        if (lost_pidfd && c.pidfd >= 0) {
            close(c.pidfd);
            c.pidfd = -1;
        }
        return 0;
    }
    // r < 0 (ECHILD): reaped by someone else; how it ended is not ours to know.
    *out = {c.pid, r == c.pid ? status : -1, monotonic_ms() - c.started_ms, c.on_end, c.context};
    if (c.pidfd >= 0) close(c.pidfd);
    c = watched_child{};
    return 1;
}

void reaper_thread(void *)
{
    // Entry 0 is the wake-up descriptor; entry k > 0 watches table slot slot_of[k].
    static struct pollfd fds[XIRR_REAPER_MAX_CHILDREN + 1];
    static int slot_of[XIRR_REAPER_MAX_CHILDREN + 1];
    static ended_child ended[XIRR_REAPER_MAX_CHILDREN];
    for (;;) {
        int n = 1, polled = 0;
        fds[0] = {wake_fd, POLLIN, 0};
        pthread_mutex_lock(&reaper_mutex);
        for (int i = 0; i < XIRR_REAPER_MAX_CHILDREN; i++) {
            if (children[i].pid <= 0) continue;
            if (children[i].pidfd < 0) {
                polled = 1;
                continue;
            }
            fds[n] = {children[i].pidfd, POLLIN, 0};
            slot_of[n++] = i;
        }
        pthread_mutex_unlock(&reaper_mutex);
        int ready = poll(fds, (nfds_t)n, polled ? XIRR_REAPER_FALLBACK_MS : -1);
        if (ready < 0 && errno != EINTR) {
            // Nothing here can make poll fail for good; should it, the beat keeps it from spinning.
            xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_THREAD, "Error in the child reaper, poll failed (errno %d).",
                          errno);
            xirr_sleep_ms(XIRR_REAPER_FALLBACK_MS);
            continue;
        }
        if (fds[0].revents) {
            uint64_t count;
            ssize_t ignored = read(wake_fd, &count, sizeof count);
            (void)ignored;
        }
        // Only this thread frees a slot, so a slot seen above still holds the same child.
        int count = 0;
        pthread_mutex_lock(&reaper_mutex);
        for (int k = 1; k < n; k++)
            if (fds[k].revents && reap_slot(slot_of[k], 1, &ended[count])) count++;
        if (polled)
            for (int i = 0; i < XIRR_REAPER_MAX_CHILDREN; i++)
                if (children[i].pid > 0 && children[i].pidfd < 0 && reap_slot(i, 0, &ended[count])) count++;
        pthread_mutex_unlock(&reaper_mutex);
        for (int e = 0; e < count; e++)
            if (ended[e].on_end) ended[e].on_end(ended[e].context, ended[e].pid, ended[e].status, ended[e].lived_ms);
    }
}

// Takes a free slot for a child about to start, making the reaper first when there is none yet.
// The slot's index, or -1 (logged) when the table is full or the reaper cannot be made.
int reserve_slot()
{
    pthread_mutex_lock(&reaper_mutex);
    if (wake_fd < 0) {
        int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) {
            pthread_mutex_unlock(&reaper_mutex);
            xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_THREAD,
                          "Error in xirr_spawn_detached(), no wake-up descriptor for the child reaper (errno %d).",
                          errno);
            return -1;
        }
        wake_fd = fd;
        if (!xirr_thread_create("child reaper", reaper_thread, nullptr)) {
            close(fd);
            wake_fd = -1;
            pthread_mutex_unlock(&reaper_mutex);
            return -1;  // logged by xirr_thread_create
        }
    }
    int slot = -1;
    for (int i = 0; i < XIRR_REAPER_MAX_CHILDREN && slot < 0; i++)
        if (children[i].pid == 0) slot = i;
    if (slot >= 0) children[slot].pid = SLOT_STARTING;
    pthread_mutex_unlock(&reaper_mutex);
    if (slot < 0)
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_THREAD,
                      "Error in xirr_spawn_detached(), %d children still running, refusing to start another.",
                      XIRR_REAPER_MAX_CHILDREN);
    return slot;
}

}  // namespace

int xirr_spawn_detached(const char *file, char *const argv[], int search_path, pid_t *pid,
                        xirr_child_end_function on_end, void *context)
{
    int slot = reserve_slot();
    if (slot < 0) return EAGAIN;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int rc = ENOMEM;
    pid_t child = -1;
    if (posix_spawn_file_actions_init(&actions) == 0) {
        if (posix_spawnattr_init(&attr) == 0) {
            // Descriptors of libraries that forgot close-on-exec must not reach the child either.
            posix_spawn_file_actions_addclosefrom_np(&actions, 3);
            sigset_t none, all;
            sigemptyset(&none);
            sigfillset(&all);
            posix_spawnattr_setsigmask(&attr, &none);
            posix_spawnattr_setsigdefault(&attr, &all);
            posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
            rc = search_path ? posix_spawnp(&child, file, &actions, &attr, argv, environ)
                             : posix_spawn(&child, file, &actions, &attr, argv, environ);
            posix_spawnattr_destroy(&attr);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    const int64_t started = monotonic_ms();
    // The child is ours and unreaped, so its pid cannot have been reused yet; a pidfd of a child that
    // already ended reports the end at once.
    const int pidfd = rc == 0 ? open_pidfd(child) : -1;
    pthread_mutex_lock(&reaper_mutex);
    if (rc == 0) {
        children[slot] = {child, pidfd, started, on_end, context};
    } else {
        children[slot] = watched_child{};
    }
    pthread_mutex_unlock(&reaper_mutex);
    if (rc != 0) return rc;
    wake_reaper();
    if (pid) *pid = child;
    return 0;
}
