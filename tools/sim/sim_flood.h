// sim_flood.h - the flood mode of morvane-sim, for ingest benchmarks.
//
// The transcript is made once at start from a seed: lines of about 90 bytes of words, a quarter
// of them in bold ANSI colours, with a tagged record ("hp", "enemyhp", "xpp", "skystate",
// "icons") after every 40th line. Its end is a "login" record followed by the text line
// "flood end marker": a client that logs in then sends its "qxlstatus" line, and a yardstick
// client can answer the marker; the first line from the peer that holds "qxlstatus" after the
// flood began marks the moment everything before it was processed (a terminal client may put
// telnet bytes before it).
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

// Makes a transcript of about megabytes * 1,000,000 bytes from seed (the same seed and size always
// give the same bytes). Cannot fail short of memory.
void make_flood(flood_transcript &t, int megabytes, uint64_t seed);

// Waits up to 2 s for the client's first line, sends the transcript (as fast as the client takes
// it; a stall of more than wait_s seconds ends the run), waits up to wait_s seconds for the
// "qxlstatus" line, prints the result and closes.
void flood_session(conn &c, int id, const flood_transcript &t, int wait_s);

}  // namespace sim
