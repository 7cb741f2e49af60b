// sim_util.h - small helpers shared by the parts of morvane-sim: clocks, a seeded generator,
// escaping of bytes for printing and un-escaping of script text, and one locked writer for stdout.
//
// morvane-sim is a stand-in for the game server and web host; it deliberately shares no code with
// the client, so everything here is self-contained (POSIX and the C++ library only).
#pragma once

#include <cstdint>
#include <string>

namespace sim {

// Monotonic clock in milliseconds. Cannot fail.
int64_t now_ms();

// Deterministic generator (xorshift64*): the same seed always gives the same sequence.
struct rng {
    uint64_t state;
    explicit rng(uint64_t seed) : state(seed ? seed : 0x9e3779b97f4a7c15ull) {}
    uint64_t next();
    // A value from 0 to n - 1 (0 when n is 0).
    uint32_t below(uint32_t n);
};

// Printable form of bytes for logs: printable ASCII stays, backslash becomes "\\", everything else
// becomes "\xHH" (so a line printed by the sim can be compared exactly by a test).
std::string escape_bytes(const std::string &bytes);

// Un-escapes script text: \n \r \t \e \a \\ \; and \xHH. Returns 1 and fills out, or 0 (with why in
// err) on a malformed escape.
int unescape(const std::string &text, std::string &out, std::string &err);

// Writes one line ("morvane-sim: " is not added) to stdout under a lock and flushes it, so lines of
// several sessions never interleave. A line feed is added.
void out_line(const std::string &line);

// Process-wide stop request, set by SIGINT/SIGTERM or when a time limit passes; every loop of the
// sim polls it at least once a second.
bool stop_requested();
void request_stop();

// Strict decimal parse with a range: 1 on success, 0 otherwise (empty, junk, out of range).
int parse_int(const std::string &text, long long lo, long long hi, long long &out);

}  // namespace sim
