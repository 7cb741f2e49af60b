// resolver.cpp - host-name lookups on worker threads, polled by their callers through handles of their own;
// a lookup record is shared by its callers and its worker and freed by whichever lets go last, and the
// records whose worker still runs are listed so that a second lookup of the same name joins the first.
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

// The shared record: the name, its answer and who still holds it.
struct lookup_record {
    pthread_mutex_t mutex;       // guards refs, state and address
    int32_t refs;                // one per caller's handle and, while it runs, the worker's
    int32_t state;               // XIRR_LOOKUP_RUNNING, _DONE or _FAILED
    struct sockaddr_in address;  // valid once DONE
    xirr_host_lookup_function function;  // fixed at start; the worker's only outside call
    lookup_record *next_running;  // in the running list while the worker runs (guarded by running_mutex)
    char host[256];
};

// A caller's handle: the shared record and this caller's own time limit.
struct xirr_host_lookup {
    lookup_record *record;  // one reference to it, owned: dropped once, and the last frees the record
    int64_t deadline_us;  // 0: none
    int32_t timed_out;    // the limit passed before the answer: the answer is no longer looked at
};

static std::atomic<int32_t> live_records{0};
static std::atomic<xirr_host_lookup_function> lookup_function{nullptr};

// The records whose worker runs. Constant-initialised and never destroyed: a hung worker may still take
// the lock while the process ends.
static pthread_mutex_t running_mutex = PTHREAD_MUTEX_INITIALIZER;
static lookup_record *running_records;
static int32_t running_count;

int32_t xirr_host_lookup_live_count() { return live_records.load(); }

int32_t xirr_host_lookup_worker_count()
{
    pthread_mutex_lock(&running_mutex);
    int32_t n = running_count;
    pthread_mutex_unlock(&running_mutex);
    return n;
}

void xirr_host_lookup_set_function(xirr_host_lookup_function function) { lookup_function.store(function); }

// Drops one reference; the last one frees the record.
static void drop_reference(lookup_record *record)
{
    pthread_mutex_lock(&record->mutex);
    int32_t left = --record->refs;
    pthread_mutex_unlock(&record->mutex);
    if (left > 0) return;
    pthread_mutex_destroy(&record->mutex);
    free(record);
    live_records.fetch_sub(1);
}

// Runs the lookup and stores its answer. The host and function were set before the thread started and
// are only read here, so they need no lock; the answer is written under it.
static void run_lookup(lookup_record *record)
{
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    int ok = record->function(record->host, &address);
    pthread_mutex_lock(&record->mutex);
    if (ok) record->address = address;
    record->state = ok ? XIRR_LOOKUP_DONE : XIRR_LOOKUP_FAILED;
    pthread_mutex_unlock(&record->mutex);
}

// Takes record out of the running list. The worker's reference is still held, so nobody who found it
// there can see it freed.
static void unlist(lookup_record *record)
{
    pthread_mutex_lock(&running_mutex);
    for (lookup_record **link = &running_records; *link; link = &(*link)->next_running)
        if (*link == record) {
            *link = record->next_running;
            running_count--;
            break;
        }
    pthread_mutex_unlock(&running_mutex);
}

static void lookup_worker(void *argument)
{
    lookup_record *record = (lookup_record *)argument;
    run_lookup(record);
    unlist(record);
    drop_reference(record);
}

static lookup_record *new_record(const char *host)
{
    lookup_record *record = (lookup_record *)calloc(1, sizeof(lookup_record));
    if (!record) return nullptr;
    pthread_mutex_init(&record->mutex, nullptr);
    live_records.fetch_add(1);
    record->refs = 1;
    record->state = XIRR_LOOKUP_FAILED;
    size_t length = host ? strlen(host) : 0;
    if (length > 0 && length < sizeof record->host) memcpy(record->host, host, length + 1);
    return record;
}

// A record for host whose worker runs the same function, with a reference taken for the new caller;
// NULL when there is none. Called with running_mutex held.
static lookup_record *join_running(const char *host, xirr_host_lookup_function function)
{
    for (lookup_record *r = running_records; r; r = r->next_running) {
        if (r->function != function || strcmp(r->host, host) != 0) continue;
        pthread_mutex_lock(&r->mutex);
        r->refs++;
        pthread_mutex_unlock(&r->mutex);
        return r;
    }
    return nullptr;
}

// The shared record for host: answered here, joined, or given a worker of its own. NULL: no memory.
static lookup_record *find_or_start(const char *host)
{
    size_t length = host ? strlen(host) : 0;
    if (length == 0 || length >= sizeof(lookup_record::host)) return new_record(nullptr);  // refused, never truncated

    // A dotted quad is converted, not looked up: no thread for it.
    if (xirr_is_ipv4_dotted_quad(host)) {
        lookup_record *record = new_record(host);
        if (record)
            record->state = xirr_resolve_host_address(host, &record->address) ? XIRR_LOOKUP_DONE : XIRR_LOOKUP_FAILED;
        return record;
    }
    xirr_host_lookup_function function = lookup_function.load();
    if (!function) function = xirr_resolve_host_address;

    pthread_mutex_lock(&running_mutex);
    lookup_record *record = join_running(host, function);
    if (record) {
        pthread_mutex_unlock(&running_mutex);
        XIRR_LOG(2, "xirr_host_lookup_start() - '%s' is already being looked up, waiting for that answer.\n", host);
        return record;
    }
    if (running_count >= XIRR_LOOKUP_MAX_WORKERS) {
        pthread_mutex_unlock(&running_mutex);
        XIRR_LOG(1, "xirr_host_lookup_start() - %d lookups are still waiting for their name servers; '%s' is not looked up.\n",
                 (int)XIRR_LOOKUP_MAX_WORKERS, host);
        return new_record(nullptr);
    }
    record = new_record(host);
    if (!record) {
        pthread_mutex_unlock(&running_mutex);
        return nullptr;
    }
    record->function = function;
    record->state = XIRR_LOOKUP_RUNNING;
    record->refs = 2;
    record->next_running = running_records;
    running_records = record;
    running_count++;
    pthread_mutex_unlock(&running_mutex);
    if (!xirr_thread_create("host lookup", lookup_worker, record)) {
        // No thread: the answer is still needed, so it is fetched here at the cost of a wait.
        XIRR_LOG(1, "xirr_host_lookup_start() - no thread for the lookup of '%s', looking it up here.\n", host);
        lookup_worker(record);  // answers, unlists and drops the worker's reference
    }
    return record;
}

xirr_host_lookup *xirr_host_lookup_start(const char *host, int32_t limit_ms)
{
    xirr_host_lookup *lookup = (xirr_host_lookup *)calloc(1, sizeof(xirr_host_lookup));
    lookup_record *record = lookup ? find_or_start(host) : nullptr;
    if (!record) {
        free(lookup);
        XIRR_LOG(1, "xirr_host_lookup_start() - out of memory.\n");
        return nullptr;
    }
    lookup->record = record;
    if (limit_ms > 0) lookup->deadline_us = xirr_gettimeofday_useconds() + (int64_t)limit_ms * 1000;
    return lookup;
}

int xirr_host_lookup_poll(xirr_host_lookup *lookup, struct sockaddr_in *address)
{
    if (!lookup || !address) return XIRR_LOOKUP_FAILED;
    if (lookup->timed_out) return XIRR_LOOKUP_TIMED_OUT;
    lookup_record *record = lookup->record;
    pthread_mutex_lock(&record->mutex);
    int32_t state = record->state;
    if (state == XIRR_LOOKUP_DONE) {
        address->sin_family = record->address.sin_family;
        address->sin_addr = record->address.sin_addr;
    }
    pthread_mutex_unlock(&record->mutex);
    if (state == XIRR_LOOKUP_RUNNING && lookup->deadline_us && xirr_gettimeofday_useconds() >= lookup->deadline_us) {
        lookup->timed_out = 1;
        return XIRR_LOOKUP_TIMED_OUT;
    }
    return state;
}

void xirr_host_lookup_release(xirr_host_lookup *lookup)
{
    if (!lookup) return;
    drop_reference(lookup->record);
    free(lookup);
}
