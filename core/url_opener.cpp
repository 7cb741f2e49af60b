// url_opener.cpp - the URL check, the opener start and its watcher thread (see url_opener.h).
#include "url_opener.h"

#include <pthread.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "child_process.h"
#include "debug_log.h"
#include "threads.h"

static int has_prefix_nocase(const char *text, const char *prefix)
{
    return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// host or host:port, letters, digits, "." and "-", starting with a letter or digit, at least one "."
// or exactly "localhost"; followed by the end, "/", "?" or "#".
static int starts_with_bare_host(const char *url)
{
    const char *p = url;
    int dots = 0;
    if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))) return 0;
    while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '.' ||
           *p == '-') {
        if (*p == '.') dots++;
        p++;
    }
    size_t host_length = (size_t)(p - url);
    if (!dots && !(host_length == 9 && strncasecmp(url, "localhost", 9) == 0)) return 0;
    if (*p == ':') {
        p++;
        if (!(*p >= '0' && *p <= '9')) return 0;
        while (*p >= '0' && *p <= '9') p++;
    }
    return *p == 0 || *p == '/' || *p == '?' || *p == '#';
}

int xirr_url_for_opener(const char *url, xirr_fixed_string *out)
{
    out->clear();
    if (!url || !url[0] || url[0] == '-') return 0;
    if (has_prefix_nocase(url, "http://") || has_prefix_nocase(url, "https://") || has_prefix_nocase(url, "ftp://")) {
        out->append(url);
    } else if (starts_with_bare_host(url)) {
        out->append("http://");
        out->append(url);
    } else {
        return 0;
    }
    // A link cut at the capacity would be some other page.
    return !out->is_full();
}

namespace {

// A started opener, owned by its watcher thread.
struct opener_watch {
    pid_t pid;
    int64_t started_ms;
    xirr_fixed_string url;
};

pthread_mutex_t failure_mutex = PTHREAD_MUTEX_INITIALIZER;
xirr_fixed_string failed_url;  // guarded by failure_mutex
int failure_waiting = 0;       // guarded by failure_mutex

int64_t monotonic_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Waits for the opener (on its own thread, never the window's) and judges how it ended.
void watch_opener(void *argument)
{
    opener_watch *w = static_cast<opener_watch *>(argument);
    int status = 0;
    pid_t r;
    while ((r = waitpid(w->pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // Reaped elsewhere (r < 0, ECHILD), or ended after its first second: it did run.
    if (r == w->pid && monotonic_ms() - w->started_ms < XIRR_URL_OPENER_FAILURE_WINDOW_MS) {
        int failed = 0;
        if (WIFSIGNALED(status)) {
            xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL,
                          "Error in xirr_http_fork(), the URL opener was ended by signal %d.", WTERMSIG(status));
            failed = 1;
        } else if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
            xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL,
                          "Error in xirr_http_fork(), the URL opener could not run (exit status %d).",
                          WEXITSTATUS(status));
            failed = 1;
        }
        if (failed) {
            pthread_mutex_lock(&failure_mutex);
            failed_url.clear();
            failed_url.append(w->url.text);
            failure_waiting = 1;
            pthread_mutex_unlock(&failure_mutex);
        }
    }
    delete w;
}

}  // namespace

int xirr_http_fork(const char *url)
{
    xirr_fixed_string target;
    if (!xirr_url_for_opener(url, &target)) {
        xirr_warning("Error in xirr_http_fork(), refused a link that is not http, https or ftp.", XIRR_WARN_MISUSE,
                     XIRR_SUB_GENERAL);
        return 0;
    }
    const char *opener = getenv("QUILLET_URL_OPENER");
    if (!opener || !opener[0]) opener = "xdg-open";
    // Made before the start: without it the child could not be watched, only reaped.
    opener_watch *w = new (std::nothrow) opener_watch;
    char *argv[3] = {const_cast<char *>(opener), target.text, nullptr};
    pid_t pid = -1;
    int rc = xirr_spawn_detached(opener, argv, 1, &pid);
    if (rc != 0) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL, "xirr_http_fork() failed with errno %d.", rc);
        delete w;
        return 0;
    }
    if (!w) {
        xirr_reap_child_later(pid);
        return 1;
    }
    w->pid = pid;
    w->started_ms = monotonic_ms();
    w->url.clear();
    w->url.append(url);
    if (!xirr_thread_create("URL opener watch", watch_opener, w)) {
        delete w;
        xirr_reap_child_later(pid);
    }
    return 1;
}

int xirr_url_opener_take_failure(xirr_fixed_string *url)
{
    pthread_mutex_lock(&failure_mutex);
    int taken = failure_waiting;
    if (taken && url) {
        url->clear();
        url->append(failed_url.text);
    }
    failure_waiting = 0;
    pthread_mutex_unlock(&failure_mutex);
    return taken;
}
