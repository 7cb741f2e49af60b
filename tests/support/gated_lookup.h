// gated_lookup.h - a stand-in name server for the resolver's tests: every lookup waits at a gate the
// test opens (at most 20 s, so no test can hang on it), then answers any name with 127.0.0.1 (without
// asking the system's resolver), or fails when told to. It counts the lookups that started and the ones
// that ended.
#pragma once

#include <netinet/in.h>

namespace qtest {

// Installs the stand-in (xirr_host_lookup_set_function) with the gate closed and the answer "found".
void gated_lookup_install();
// Opens the gate, waits (at most 10 s) until every lookup has ended and been freed, and puts the real
// lookup back. true when none was left.
bool gated_lookup_uninstall();
void gated_lookup_open();
// false: lookups that pass the gate fail (the name does not resolve).
void gated_lookup_set_found(bool found);
int gated_lookup_started();
int gated_lookup_ended();
// Waits at most timeout_ms until started() reaches count; true when it did.
bool gated_lookup_wait_started(int count, int timeout_ms);
// Waits at most timeout_ms until ended() reaches count; true when it did.
bool gated_lookup_wait_ended(int count, int timeout_ms);
// Waits at most timeout_ms until no lookup is left unfreed (xirr_host_lookup_live_count() == 0).
bool gated_lookup_wait_freed(int timeout_ms);

}  // namespace qtest
