// url_opener.cpp - the URL check and the opener start.
#include "url_opener.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "child_process.h"
#include "debug_log.h"

// How long the caller may wait for the opener itself; a browser that it runs in the foreground is
// reaped later instead.
#define OPENER_WAIT_MS 1000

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
    char *argv[3] = {const_cast<char *>(opener), target.text, nullptr};
    pid_t pid = -1;
    int rc = xirr_spawn_detached(opener, argv, 1, &pid);
    if (rc != 0) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL, "xirr_http_fork() failed with errno %d.", rc);
        return 0;
    }
    int status = 0;
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0 && errno != EINTR) return 1;  // reaped elsewhere: it did start
        clock_gettime(CLOCK_MONOTONIC, &now);
        long waited_ms = (long)(now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited_ms >= OPENER_WAIT_MS) {
            xirr_reap_child_later(pid);
            return 1;
        }
        usleep(10 * 1000);
    }
    if (WIFSIGNALED(status)) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL,
                      "Error in xirr_http_fork(), the URL opener was ended by signal %d.",
                      WTERMSIG(status));
        return 0;
    }
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL,
                      "Error in xirr_http_fork(), the URL opener could not run (exit status %d).",
                      WEXITSTATUS(status));
        return 0;
    }
    return 1;
}
