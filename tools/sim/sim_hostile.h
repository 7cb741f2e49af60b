// sim_hostile.h - the hostile mode of morvane-sim: a server that sends what no honest server sends,
// for soak tests of the client.
//
// Each session gets, from a seeded generator, one burst after another with short pauses between
// them: records of every kind the client acts on with huge, negative and malformed figures and long
// names; text with broken escapes and stray semicolons; one record cut across two writes at every
// point; thousands of colour flashes or "login" records at once; "uuid" records with junk; framing
// errors (an unended record, a wrong end marker, over-long names and data); telnet commands; popup
// and channel diversions; "config" records. Once per run, at the start of the first session (after the
// greeting, before any burst), a line of many megabytes without a line feed is streamed as fast as the
// client takes it: bursts sent before it wait in the socket's buffers ahead of it, and some take the
// client long (a sanitizer build busy with the first ones, 3000 "login" records among them, read nothing
// from its socket for over 50 s), so a line started behind them never ended within a soak. After a set
// time each session is reset in the middle of a record (the long line is never cut short: a reset that
// falls due while it streams waits for its end).
//
// Reading never waits behind writing: the session polls for both, so each line from the client is
// stamped when it arrives and printed as
//   game <id> arrived <monotonic ms> <line, escaped as escape_bytes does>
// (the clock is CLOCK_MONOTONIC, the one a test on the same machine reads). A reset is printed as
// "game <id> reset <monotonic ms>", the long line's start and end as "game <id> long line start <bytes>" and
// "game <id> long line end".
#pragma once

#include "sim_conn.h"

#include <atomic>
#include <cstdint>

namespace sim {

struct hostile_options {
    uint64_t seed = 1;          // the generator of session n starts from seed + n
    int reset_after_s = 20;     // a session is reset this long after it began (0: never)
    int long_line_mb = 100;     // the long line, in MB of 1,000,000 bytes (0: none)
    int long_line_after_s = 0;  // when the first session starts it (0: before the first burst)
    std::atomic<bool> long_line_taken{false};  // set by the session that streams it
};

// Runs one hostile session until the reset, the peer leaves or the sim stops. Closes (or resets)
// the connection.
void hostile_session(conn &c, int id, hostile_options &opt);

}  // namespace sim
