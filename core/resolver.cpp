// resolver.cpp - host-name lookups on a worker thread each, polled by the caller; the lookup record is
// shared by the caller and its worker and freed by whichever lets go last.
#include "resolver.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "debug_log.h"
#include "socket.h"
#include "threads.h"

struct xirr_host_lookup {
    pthread_mutex_t mutex;       // guards refs, state and address
    int32_t refs;                // the caller's and, while it runs, the worker's
    int32_t state;               // XIRR_LOOKUP_RUNNING, _DONE or _FAILED
    struct sockaddr_in address;  // valid once DONE
    xirr_host_lookup_function function;  // fixed at start; the worker's only outside call
    char host[256];
};

static std::atomic<int32_t> live_lookups{0};
static std::atomic<xirr_host_lookup_function> lookup_function{nullptr};

int32_t xirr_host_lookup_live_count() { return live_lookups.load(); }

void xirr_host_lookup_set_function(xirr_host_lookup_function function) { lookup_function.store(function); }

// Drops one reference; the last one frees the lookup.
static void drop_reference(xirr_host_lookup *lookup)
{
    pthread_mutex_lock(&lookup->mutex);
    int32_t left = --lookup->refs;
    pthread_mutex_unlock(&lookup->mutex);
    if (left > 0) return;
    pthread_mutex_destroy(&lookup->mutex);
    free(lookup);
    live_lookups.fetch_sub(1);
}

// Runs the lookup and stores its answer. The host and function were set before the thread started and
// are only read here, so they need no lock; the answer is written under it.
static void run_lookup(xirr_host_lookup *lookup)
{
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    int ok = lookup->function(lookup->host, &address);
    pthread_mutex_lock(&lookup->mutex);
    if (ok) lookup->address = address;
    lookup->state = ok ? XIRR_LOOKUP_DONE : XIRR_LOOKUP_FAILED;
    pthread_mutex_unlock(&lookup->mutex);
}

static void lookup_worker(void *argument)
{
    xirr_host_lookup *lookup = (xirr_host_lookup *)argument;
    run_lookup(lookup);
    drop_reference(lookup);
}

xirr_host_lookup *xirr_host_lookup_start(const char *host)
{
    xirr_host_lookup *lookup = (xirr_host_lookup *)calloc(1, sizeof(xirr_host_lookup));
    if (!lookup) {
        XIRR_LOG(1, "xirr_host_lookup_start() - out of memory.\n");
        return nullptr;
    }
    pthread_mutex_init(&lookup->mutex, nullptr);
    live_lookups.fetch_add(1);
    lookup->refs = 1;
    lookup->state = XIRR_LOOKUP_FAILED;
    size_t length = host ? strlen(host) : 0;
    if (length == 0 || length >= sizeof lookup->host) return lookup;  // refused, never truncated
    memcpy(lookup->host, host, length + 1);

    // A dotted quad is converted, not looked up: no thread for it.
    if (xirr_is_ipv4_dotted_quad(host)) {
        lookup->state = xirr_resolve_host_address(host, &lookup->address) ? XIRR_LOOKUP_DONE : XIRR_LOOKUP_FAILED;
        return lookup;
    }
    xirr_host_lookup_function function = lookup_function.load();
    lookup->function = function ? function : xirr_resolve_host_address;
    lookup->state = XIRR_LOOKUP_RUNNING;
    lookup->refs = 2;
    if (!xirr_thread_create("host lookup", lookup_worker, lookup)) {
        // No thread: the answer is still needed, so it is fetched here at the cost of a wait.
        XIRR_LOG(1, "xirr_host_lookup_start() - no thread for the lookup of '%s', looking it up here.\n", host);
        lookup->refs = 1;
        run_lookup(lookup);
    }
    return lookup;
}

int xirr_host_lookup_poll(xirr_host_lookup *lookup, struct sockaddr_in *address)
{
    if (!lookup || !address) return XIRR_LOOKUP_FAILED;
    pthread_mutex_lock(&lookup->mutex);
    int32_t state = lookup->state;
    if (state == XIRR_LOOKUP_DONE) {
        address->sin_family = lookup->address.sin_family;
        address->sin_addr = lookup->address.sin_addr;
    }
    pthread_mutex_unlock(&lookup->mutex);
    return state;
}

void xirr_host_lookup_release(xirr_host_lookup *lookup)
{
    if (lookup) drop_reference(lookup);
}
