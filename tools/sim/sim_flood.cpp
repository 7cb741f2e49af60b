// sim_flood.cpp - flood transcript and the flood session of morvane-sim (see sim_flood.h).
#include "sim_flood.h"

#include "sim_records.h"
#include "sim_util.h"

#include <cstdio>

namespace sim {

static const char *const flood_words[] = {
    "the",    "rat",     "guard",  "lantern", "shadow", "river",  "you",     "strike", "misses",  "north",
    "gate",   "ancient", "oak",    "stone",   "well",   "bread",  "sword",   "cloak",  "whisper", "market",
    "tower",  "mist",    "ember",  "copper",  "coin",   "path",   "forest",  "bell",   "distant", "echo",
    "cold",   "wind",    "smithy", "hammer",  "anvil",  "spark",  "quietly", "under",  "above",   "across",
    "brannoc", "kestrel", "moor",  "fen",     "reeds",  "heron",  "silver",  "dusk",   "dawn",    "thunder",
};
static const int flood_word_count = (int)(sizeof flood_words / sizeof flood_words[0]);

// Bold, then the colour: one parameter per sequence, as the client's display reads them.
static const char *const bold_colours[] = {"\x1b[1m\x1b[31m", "\x1b[1m\x1b[32m", "\x1b[1m\x1b[33m",
                                           "\x1b[1m\x1b[34m", "\x1b[1m\x1b[35m", "\x1b[1m\x1b[36m",
                                           "\x1b[1m\x1b[37m"};

void make_flood(flood_transcript &t, int megabytes, uint64_t seed)
{
    rng r(seed);
    const uint64_t target = (uint64_t)megabytes * 1000000ull;
    t.bytes.clear();
    t.bytes.reserve(target + 256);
    t.lines = 0;
    std::string line;
    char buf[160];
    while (t.bytes.size() < target) {
        line.clear();
        // About 90 bytes a line: words until the line reaches 80..100 bytes.
        uint32_t want = 80 + r.below(21);
        while (line.size() < want) {
            const char *w = flood_words[r.below(flood_word_count)];
            if (!line.empty())
                line += ' ';
            if (r.below(4) == 0) {
                line += bold_colours[r.below(7)];
                line += w;
                line += "\x1b[0m";
            } else {
                line += w;
            }
        }
        line += "\r\n";
        t.bytes += line;
        t.lines++;
        if (t.lines % 40 == 0) {
            switch (r.below(5)) {
            case 0:
                snprintf(buf, sizeof buf, "%u 50 %u 30 %u 80", 1 + r.below(50), r.below(31), r.below(81));
                t.bytes += record("hp", buf);
                break;
            case 1:
                snprintf(buf, sizeof buf, "%u a sewer rat", r.below(101));
                t.bytes += record("enemyhp", buf);
                break;
            case 2:
                snprintf(buf, sizeof buf, "%u %u %u", r.below(1001), r.below(1001), r.below(1001));
                t.bytes += record("xpp", buf);
                break;
            case 3:
                snprintf(buf, sizeof buf, "110 4 %u 9:00 am", r.below(1440));
                t.bytes += record("skystate", buf);
                break;
            default:
                t.bytes += record("icons", r.below(2) ? "10000" : "00100");
                break;
            }
        }
    }
    t.bytes += record("login", "Flood");
    t.bytes += "flood end marker\r\n";
    t.lines++;
}

void flood_session(conn &c, int id, const flood_transcript &t, int wait_s)
{
    const std::string tag = "game " + std::to_string(id) + " ";
    std::string line;
    // The client's identification line comes a tick after it connects; a yardstick client sends
    // nothing, so this wait is short and its outcome does not matter.
    if (conn_read_line(c, line, 2000) == 1)
        out_line(tag + "recv " + escape_bytes(line));
    int64_t start = now_ms();
    // Sends in slices so a stalled client is noticed within wait_s seconds of no progress.
    const size_t slice = 1 << 20;
    bool sent_all = true;
    for (size_t off = 0; off < t.bytes.size(); off += slice) {
        size_t n = t.bytes.size() - off < slice ? t.bytes.size() - off : slice;
        if (!conn_send(c, t.bytes.data() + off, n, wait_s * 1000)) {
            sent_all = false;
            break;
        }
    }
    int64_t sent_at = now_ms();
    bool marker = false;
    int64_t deadline = sent_at + (int64_t)wait_s * 1000;
    while (sent_all && !marker && !stop_requested()) {
        int left = (int)(deadline - now_ms());
        if (left <= 0)
            break;
        int r = conn_read_line(c, line, left < 500 ? left : 500);
        if (r < 0)
            break;
        if (r == 1) {
            out_line(tag + "recv " + escape_bytes(line));
            // A terminal client may put its telnet negotiation in front of the line.
            if (line.find("qxlstatus") != std::string::npos)
                marker = true;
        }
    }
    int64_t end = marker ? now_ms() : sent_at;
    double seconds = (double)(end - start) / 1000.0;
    if (seconds < 0.001)
        seconds = 0.001;
    double send_seconds = (double)(sent_at - start) / 1000.0;
    char buf[256];
    snprintf(buf, sizeof buf,
             "flood bytes=%llu lines=%llu seconds=%.3f mb_per_s=%.2f lines_per_s=%.0f send_seconds=%.3f marker=%s%s",
             (unsigned long long)t.bytes.size(), (unsigned long long)t.lines, seconds,
             (double)t.bytes.size() / 1e6 / seconds, (double)t.lines / seconds, send_seconds, marker ? "yes" : "no",
             sent_all ? "" : " (send stalled)");
    out_line(buf);
    conn_close(c);
}

}  // namespace sim
