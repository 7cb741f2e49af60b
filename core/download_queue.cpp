// download_queue.cpp - the download queue and its thread.
#include "download_queue.h"

#include "config_dir.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "http_downloader.h"
#include "http_web_host.h"
#include "words.h"

xirr_download *xirr_download::get_instance()
{
    // A function-local static is made exactly once even when threads race to the first call.
    static xirr_download *instance = new xirr_download;
    return instance;
}

// head is set and the mutex made before the thread starts, because the new thread may call
// dequeue_next at once.
xirr_download::xirr_download()
{
    head = nullptr;
    pthread_mutex_init(&mutex, nullptr);
    if (!xirr_thread_create("xirr_download thread", thread_loop, this)) {
        XIRR_LOG(1, "Error in xirr_download::xirr_download(), unable to create new thread?\n");
    }
}

int xirr_download::queue_download(const char *url, xirr_download_completion_fn completion,
                                  xirr_download_progress_fn progress, void *user, const char *destination)
{
    if (!url) return 0;
    // Only one leading slash is dropped: "//a" stays "/a", and the remote path then becomes "//a".
    if (*url == '/') url++;
    // The default destination is the url after its slash was dropped, so "/a/b.txt" is stored as
    // "a/b.txt" below the configuration directory.
    if (!destination) destination = url;
    xirr_download_request *r = new xirr_download_request;
    // A cut name would fetch or write another file than the one asked for: refuse instead.
    if (!safe_strcpy(r->url, url, (int)sizeof r->url) ||
        !safe_strcpy(r->destination, destination, (int)sizeof r->destination)) {
        delete r;
        XIRR_LOG(1, "Error in xirr_download::queue_download(), url or file name too long.\n");
        return 0;
    }
    r->next = nullptr;
    r->completion_callback = completion;
    r->progress_callback = progress;
    r->user = user;
    // -1 never equals a computed percentage, so the first report, even 0%, reaches the progress
    // callback.
    r->last_percent = -1;
    XIRR_LOG(2, "xirr_download::queue_download() - adding '%s', dest filename '%s'.\n", r->url, r->destination);
    pthread_mutex_lock(&mutex);
    // Pushing at the head keeps the list newest first; dequeue_next walks to the tail for the
    // oldest.
    r->next = head;
    head = r;
    pthread_mutex_unlock(&mutex);
    blocker.unblock();
    return 1;
}

xirr_download_request *xirr_download::dequeue_next()
{
    XIRR_LOG(3, "xirr_download::dequeue_next()\n");
    pthread_mutex_lock(&mutex);
    // Walks links to the last node: for head C->B->A it stops at B's next, returns A and sets B's
    // next to NULL; a lone node empties head.
    xirr_download_request **link = &head;
    while (*link && (*link)->next) link = &(*link)->next;
    xirr_download_request *oldest = *link;
    if (oldest) *link = nullptr;
    pthread_mutex_unlock(&mutex);
    return oldest;
}

void xirr_download::thread_loop(void *self)
{
    xirr_download *d = (xirr_download *)self;
    for (;;) {
        d->blocker.block();
        xirr_download_request *r = d->dequeue_next();
        // A wake with an empty queue just waits again.
        if (!r) continue;
        int result = d->http_download_single(r);
        // The completion runs on the download thread, before r is deleted, so the callback must
        // not keep r.
        if (r->completion_callback) r->completion_callback(r->user, result);
        delete r;
    }
}

static void percent_relay(void *user, int64_t received, int64_t expected)
{
    xirr_download::report_progress((xirr_download_request *)user, received, expected);
}

void xirr_download::report_progress(xirr_download_request *r, int64_t received, int64_t expected)
{
    if (received == 0) {
        XIRR_LOG(2, "xirr_download::http_download_single() - opened destination file '%s' for download '%s'.\n",
                 r->destination, r->url);
        XIRR_LOG(3, "xirr_download::http_download_single() - estimated download size %d bytes.\n", (int)expected);
    }
    // An expected size below 1 gives no percentage, only the log lines above.
    if (expected < 1) return;
    // The product is taken in double, so received * 100 cannot overflow: 512 of 2048 bytes gives
    // 25.
    int percent = (int)((double)received * 100.0 / (double)expected);
    // Only a change of the whole percentage is reported, so many small chunks inside one percent
    // make one call.
    if (percent == r->last_percent) return;
    XIRR_LOG(3, "Downloader got %8d/%-8d bytes, (%d%%)\n", (int)received, (int)expected, percent);
    r->last_percent = percent;
    if (r->progress_callback) r->progress_callback(r->user, percent);
}

int xirr_download::http_download_single(xirr_download_request *r)
{
    xirr_fixed_string remote, local;
    // The web host expects an absolute path, so "a/b" is requested as "/a/b".
    remote.append("/");
    remote.append(r->url);
    const char *config = xirr_client_get_config_directory();
    if (config) {
        local.append(config);
        local.append("/");
    }
    local.append(r->destination);
    // A missing configuration directory or a path cut to fit the fixed string is refused, rather
    // than writing elsewhere.
    if (!config || local.is_full() || !xirr_recursive_mkdir(local.c_str(), 0700, nullptr)) {
        XIRR_LOG(1, "xirr_download::http_download_single() - bad path for  %s, aborting.\n", local.c_str());
        return 1;
    }
    xirr_web_host web;
    xirr_get_web_host(&web);
    xirr_http_downloader downloader;
    downloader.progress_callback = percent_relay;
    // percent_relay casts this back to the request so report_progress can update last_percent.
    downloader.callback_user = r;
    if (!downloader.set_connection(web.name, web.port, 0)) {
        XIRR_LOG(1, "xirr_download::http_download_single() - unable to look up connection to '%s'.\n", web.name);
        return 1;
    }
    if (!downloader.download(web.header, remote.c_str(), local.c_str())) {
        XIRR_LOG(1, "xirr_download::http_download_single() - download failed for url '%s', file '%s'.\n",
                 remote.c_str(), local.c_str());
        return 1;
    }
    return 0;
}
