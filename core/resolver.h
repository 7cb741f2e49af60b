// resolver.h - host-name lookups that never block the caller: each lookup runs xirr_resolve_host_address
// on a thread of its own, and the caller polls for the answer (the game connection polls it once a tick).
//
// getaddrinfo has no bound of its own worth trusting: a slow or dead name server holds it for many
// seconds. On the window's thread that froze the window for the whole time; here only the worker waits.
// A dotted quad needs no lookup and is answered at start, without a thread.
//
// Ownership: the caller and the worker each hold a reference to the lookup; whoever lets go last frees
// it. xirr_host_lookup_release may be called at any time, the lookup still running or not: it never
// waits, and the worker then frees the lookup when its name server answers. Worker threads are detached,
// so a lookup that hangs never holds up the end of the process (the worker touches only its own lookup,
// never the caller's state, and logs nothing).
//
// Any thread may start, poll and release a lookup, but one lookup belongs to one caller.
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

// Starts looking up host. The new lookup, owned by the caller until xirr_host_lookup_release; NULL only
// when no memory is left (logged). A NULL, empty or over-long host (over 255 bytes) gives a lookup
// that has already failed. When no thread can be started the lookup runs here, blocking (logged).
xirr_host_lookup *xirr_host_lookup_start(const char *host);

// XIRR_LOOKUP_DONE with *address filled (family and IPv4 address; the port untouched), XIRR_LOOKUP_RUNNING
// while the worker waits for its answer, XIRR_LOOKUP_FAILED when the name did not resolve (address
// untouched). Never waits. A NULL lookup or address gives XIRR_LOOKUP_FAILED.
int xirr_host_lookup_poll(xirr_host_lookup *lookup, struct sockaddr_in *address);

// Lets go of the caller's reference: the lookup must not be used again. Never waits; a running worker
// frees the lookup when it ends. NULL is ignored.
void xirr_host_lookup_release(xirr_host_lookup *lookup);

// Lookups not yet freed (started and not both released and ended). For tests.
int32_t xirr_host_lookup_live_count();

// Replaces the function lookups run (for tests and benchmarks: a slow or stubbed name server); NULL
// restores xirr_resolve_host_address. A lookup keeps the function it was started with.
void xirr_host_lookup_set_function(xirr_host_lookup_function function);
