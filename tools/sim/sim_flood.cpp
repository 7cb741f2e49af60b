// sim_flood.cpp - flood transcript and the flood session of morvane-sim (see sim_flood.h).
#include "sim_flood.h"

#include "sim_records.h"
#include "sim_util.h"

#include <cstdio>

namespace sim {

// The transcript draws its words from these fifty, and the count below is derived from the array.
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

// out is reset to MAIN with count 1 first, so a rejected text leaves the default route rather than
// half-set fields. The number must be 1..200, so "popups:0" and "channels:201" are rejected, and
// so is an unknown kind such as "windows:3".
int parse_flood_route(const std::string &text, flood_route &out)
{
    out = flood_route();
    if (text == "main")
        return 1;
    if (text == "divert") {
        out.kind = flood_route::DIVERT;
        return 1;
    }
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return 0;
    std::string kind = text.substr(0, colon);
    long long n = 0;
    if (!parse_int(text.substr(colon + 1), 1, 200, n))
        return 0;
    if (kind == "popups")
        out.kind = flood_route::POPUPS;
    else if (kind == "channels")
        out.kind = flood_route::CHANNELS;
    else
        return 0;
    out.count = (int)n;
    return 1;
}

// Wraps the text of body (whole lines) as route says.
static std::string routed(const std::string &body, const flood_route &route)
{
    if (route.kind == flood_route::MAIN)
        return body;
    // The whole body goes inside one divert. The window_create record comes first, so the named
    // window is made before text is sent to it.
    if (route.kind == flood_route::DIVERT)
        return record("window_create", "Flood\nFlood\n80 24\n\n") + record("divert", "Flood") + body +
               short_record("undivert");
    std::string out;
    const bool popups = route.kind == flood_route::POPUPS;
    // Popup windows "Flood 1".."Flood N" are all created before any text is appended to them.
    if (popups)
        for (int k = 1; k <= route.count; k++) {
            std::string name = "Flood " + std::to_string(k);
            out += record("window_create", name + "\n" + name + "\n80 24\n\n");
        }
    // Each piece is at least slice bytes: the cut falls after the first LF at or past at + slice,
    // so pieces end on whole lines. Example: with channels (slice 64000) and that LF at byte
    // 64050, the first piece is 64051 bytes. A remainder shorter than slice goes out as one last
    // piece.
    const size_t slice = popups ? 1000000 : 64000;
    int turn = 0;
    for (size_t at = 0; at < body.size();) {
        size_t end = at + slice < body.size() ? body.find('\n', at + slice) : std::string::npos;
        end = end == std::string::npos ? body.size() : end + 1;
        // Pieces rotate through 1..count. With count 3 they go to 1, 2, 3, 1, 2, and so on.
        int k = 1 + turn++ % route.count;
        if (popups)
            out += record("append", "Flood " + std::to_string(k)) + body.substr(at, end - at) + short_record("unappend");
        else
            out += record("chdiv", "flood" + std::to_string(k)) + body.substr(at, end - at) + short_record("chudiv");
        at = end;
    }
    return out;
}

// The target is in decimal megabytes. The loop finishes the line, and any record, that crosses the
// target, so the text overshoots slightly; reserve adds 256 bytes for this. Every choice comes
// from the rng seeded here, so equal arguments give equal bytes.
void make_flood(flood_transcript &t, int megabytes, uint64_t seed, const flood_route &route)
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
            // About one word in four is wrapped in bold, a colour and a reset, which adds 13
            // bytes.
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
        // After every 40th line comes one tagged record, each of the five kinds with equal chance.
        // Records fall between lines, never inside one.
        if (t.lines % 40 == 0) {
            switch (r.below(5)) {
            case 0:
                // The three pairs hold values 1..50, 0..30 and 0..80, each at or below the fixed
                // number after it.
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
    // Routing wraps only the generated text. The login record and the marker line are added after
    // it, so they stay outside any route.
    if (route.kind != flood_route::MAIN)
        t.bytes = routed(t.bytes, route);
    t.bytes += record("login", "Flood");
    t.bytes += "flood end marker\r\n";
    // The marker line counts as a line. The records that routing adds do not change lines.
    t.lines++;
}

// The timer starts after the identification wait, so those up to 2 s are not measured. Each 1 MiB
// slice gets its own wait_s budget, so a slow but steady client is never cut off; only one stalled
// on a single slice is.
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
    // Reading runs only when the whole transcript went out. It polls in 500 ms steps so a stop
    // request ends it promptly, and it ends at the peer's end, the deadline, or the first line
    // holding qxlstatus.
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
    // Without the marker, the time covers only sending, and marker=no in the result says so.
    // seconds has a floor of 1 ms so the rates never divide by zero.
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
