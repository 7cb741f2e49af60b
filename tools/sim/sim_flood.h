// sim_flood.h - the flood mode of morvane-sim, for ingest benchmarks.
//
// The transcript is made once at start from a seed: lines of about 90 bytes of words, a quarter
// of them in bold ANSI colours, with a tagged record ("hp", "enemyhp", "xpp", "skystate",
// "icons") after every 40th line. Its end is a "login" record followed by the text line
// "flood end marker": a client that logs in then sends its "qxlstatus" line, and a yardstick
// client can answer the marker; the first line from the peer that holds "qxlstatus" after the
// flood began marks the moment everything before it was processed (a terminal client may put
// telnet bytes before it).
// The route (--flood-route) sends the transcript's text somewhere else than the main window, as a server
// fills popup windows and channels, in slices cut after a line feed (the tagged records in it stay where
// they fall); the closing "login" record and marker line always go to the main window:
//   main        as it is (the default)
//   divert      one popup window "Flood" gets it all between one "divert" and one "undivert"
//   popups:N    N popup windows "Flood 1".."Flood N" take turns, 1 MB a turn, each turn one
//               "append" ... "unappend"
//   channels:N  N channels "flood1".."floodN" take turns, 64 KB a turn, each turn one "chdiv" ... "chudiv"
// One result line is printed per connection:
//   flood bytes=<n> lines=<n> seconds=<s> mb_per_s=<x> lines_per_s=<y> send_seconds=<s> marker=<yes|no>
// (MB here is 1,000,000 bytes).
#pragma once

#include "sim_conn.h"

#include <cstdint>
#include <string>

namespace sim {

struct flood_transcript {
    std::string bytes;
    uint64_t lines = 0;
};

struct flood_route {
    enum kind_t { MAIN, DIVERT, POPUPS, CHANNELS } kind = MAIN;
    int count = 1;  // windows or channels (1..200)
};

// Reads a route ("main", "divert", "popups:N", "channels:N"); 1 when it is one, 0 otherwise.
int parse_flood_route(const std::string &text, flood_route &out);

// Makes a transcript of about megabytes * 1,000,000 bytes of text from seed (the same seed, size and
// route always give the same bytes), routed as route says. Cannot fail short of memory.
void make_flood(flood_transcript &t, int megabytes, uint64_t seed, const flood_route &route = flood_route());

// Waits up to 2 s for the client's first line, sends the transcript (as fast as the client takes
// it; a stall of more than wait_s seconds ends the run), waits up to wait_s seconds for the
// "qxlstatus" line, prints the result and closes.
void flood_session(conn &c, int id, const flood_transcript &t, int wait_s);

}  // namespace sim
