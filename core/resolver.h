// resolver.h - host-name lookups that never block the caller: each lookup runs xirr_resolve_host_address
// on a worker thread, and the caller polls for the answer (the game connection polls it once a tick).
//
// getaddrinfo has no bound of its own worth trusting: a slow or dead name server holds it for many
// seconds, and a hung one for ever. On the window's thread that froze the window for the whole time; here
// only the worker waits. Two bounds keep the waiting workers from piling up:
// - a lookup has a time limit of its own: once it passes, polls answer XIRR_LOOKUP_TIMED_OUT and the
//   caller goes on without the answer (the worker is left to end when its name server does);
// - a lookup of a name that is already being looked up joins the worker that runs, instead of starting
//   another: a player who reconnects again and again while the name server hangs leaves one thread,
//   not one per attempt. At most XIRR_LOOKUP_MAX_WORKERS workers run at once (for different names);
//   past that a lookup fails at once (logged).
// A dotted quad needs no lookup and is answered at start, without a thread.
//
// Ownership: each caller holds its own handle (with its own time limit) on a shared lookup record; the
// record is freed by whoever lets go of it last, the worker or a caller. xirr_host_lookup_release may be
// called at any time, the lookup still running or not: it never waits. Worker threads are detached, so a
// lookup that hangs never holds up the end of the process (the worker touches only its own record,
// never a caller's state, and logs nothing).
//
// Any thread may start, poll and release a lookup, but one handle belongs to one caller.
#pragma once

#include <netinet/in.h>

#include <cstdint>

struct xirr_host_lookup;

// What a lookup runs on its thread: 1 and *address filled (family and IPv4 address), or 0 when the name
// does not resolve. The default is xirr_resolve_host_address.
typedef int (*xirr_host_lookup_function)(const char *host, struct sockaddr_in *address);

// Results of xirr_host_lookup_poll.
#define XIRR_LOOKUP_RUNNING 0
#define XIRR_LOOKUP_DONE 1
#define XIRR_LOOKUP_FAILED -1
#define XIRR_LOOKUP_TIMED_OUT -2

// Workers that may run at once, each for a different name. The client looks up one name (the game
// server's); this only bounds what names that all hang could cost.
#define XIRR_LOOKUP_MAX_WORKERS 8

// Starts looking up host, to be answered within limit_ms (0 or less: no limit). The new handle, owned by
// the caller until xirr_host_lookup_release; NULL only when no memory is left (logged). A NULL, empty or
// over-long host (over 255 bytes) gives a lookup that has already failed, and so does a new name while
// XIRR_LOOKUP_MAX_WORKERS workers still wait (logged). When the same name is already being looked up (by
// the same lookup function), the handle shares that worker and its answer. When no thread can be started
// the lookup runs here, blocking (logged).
xirr_host_lookup *xirr_host_lookup_start(const char *host, int32_t limit_ms = 0);

// XIRR_LOOKUP_DONE with *address filled (family and IPv4 address; the port untouched), XIRR_LOOKUP_RUNNING
// while the worker waits for its answer, XIRR_LOOKUP_FAILED when the name did not resolve (address
// untouched), XIRR_LOOKUP_TIMED_OUT when the handle's time limit passed before the answer came (from then
// on, whatever comes later). Never waits. A NULL lookup or address gives XIRR_LOOKUP_FAILED.
int xirr_host_lookup_poll(xirr_host_lookup *lookup, struct sockaddr_in *address);

// Lets go of the caller's handle: it must not be used again. Never waits; a running worker frees the
// shared record when it ends. NULL is ignored.
void xirr_host_lookup_release(xirr_host_lookup *lookup);

// Lookup records not yet freed (started and not both let go of by every caller and ended). For tests.
int32_t xirr_host_lookup_live_count();
// Workers running now (waiting for a name server). For tests and benchmarks.
int32_t xirr_host_lookup_worker_count();

// Replaces the function lookups run (for tests and benchmarks: a slow or stubbed name server); NULL
// restores xirr_resolve_host_address. A lookup keeps the function it was started with.
void xirr_host_lookup_set_function(xirr_host_lookup_function function);
