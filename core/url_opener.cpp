// url_opener.cpp - the URL check, the opener start and the judgement of its end (see url_opener.h).
#include "url_opener.h"

#include <pthread.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "child_process.h"
#include "debug_log.h"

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

pthread_mutex_t failure_mutex = PTHREAD_MUTEX_INITIALIZER;
// Never destroyed: the reaper's thread may still judge an opener while the process runs its exit.
xirr_fixed_string &failed_url = *new xirr_fixed_string;  // guarded by failure_mutex
int failure_waiting = 0;                                 // guarded by failure_mutex

// Told by the reaper (on its thread) when an opener ended; url is the caller's URL, on the heap, and
// freed here. Reaped elsewhere (status -1), or ended after its first second: it did run.
void opener_ended(void *context, pid_t, int status, int64_t lived_ms)
{
    xirr_fixed_string *url = static_cast<xirr_fixed_string *>(context);
    if (status != -1 && lived_ms < XIRR_URL_OPENER_FAILURE_WINDOW_MS) {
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
            failed_url.append(url->text);
            failure_waiting = 1;
            pthread_mutex_unlock(&failure_mutex);
        }
    }
    delete url;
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
    // Without this copy the opener is still reaped, only its failure to run goes unreported.
    xirr_fixed_string *reported = new (std::nothrow) xirr_fixed_string(url);
    char *argv[3] = {const_cast<char *>(opener), target.text, nullptr};
    int rc = xirr_spawn_detached(opener, argv, 1, nullptr, reported ? opener_ended : nullptr, reported);
    if (rc != 0) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL, "xirr_http_fork() failed with errno %d.", rc);
        delete reported;
        return 0;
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
