// download_queue.h - xirr_download: a process-wide queue of file downloads from the game's web host,
// served one at a time, oldest first, by a thread of its own.
//
// A caller queues a path on the web host with a destination below the configuration directory, a
// completion callback and an optional percentage callback; both run on the download thread. The
// instance is made, and its thread started, on first use (safely from any thread); it lives until the
// process ends. Nothing in the client queues a download today.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "threads.h"

#define XIRR_DOWNLOAD_TEXT_SIZE 1000

// result: 0 downloaded, 1 failed.
typedef void (*xirr_download_completion_fn)(void *user, int result);
typedef void (*xirr_download_progress_fn)(void *user, int percent);

struct xirr_download_request {
    char url[XIRR_DOWNLOAD_TEXT_SIZE];          // path on the web host, without its leading slash
    char destination[XIRR_DOWNLOAD_TEXT_SIZE];  // file name below the configuration directory
    xirr_download_request *next;                // the list is newest first
    xirr_download_completion_fn completion_callback;
    xirr_download_progress_fn progress_callback;  // optional
    void *user;                                  // first argument of both callbacks; not owned
    int32_t last_percent;                        // -1 until a percentage was reported
};

class xirr_download {
public:
    // The instance, made (and its thread started) on the first call. Never NULL.
    static xirr_download *get_instance();

    // Queues url (a path on the web host; a leading "/" is dropped) into destination (url when NULL).
    // 1 when queued; 0 when a text does not fit in 999 characters (nothing is queued then).
    int queue_download(const char *url, xirr_download_completion_fn completion, xirr_download_progress_fn progress,
                       void *user, const char *destination);
    // The oldest request, unlinked (the caller owns it), or NULL.
    xirr_download_request *dequeue_next();
    // 0 downloaded, 1 failed.
    int http_download_single(xirr_download_request *request);

    // Percentage reporting for one request (public for the plain downloader callback).
    static void report_progress(xirr_download_request *request, int64_t received, int64_t expected);

private:
    xirr_download();
    ~xirr_download() = delete;
    static void thread_loop(void *self);

    xirr_download_request *head;  // owned list, newest first; guarded by mutex
    pthread_mutex_t mutex;
    xirr_thread_blocker blocker;
};
