// sim_hostile.cpp - the hostile mode of morvane-sim (see sim_hostile.h).
//
// Index:
//   [payloads]  figures, names and junk
//   [bursts]    one builder per kind of burst
//   [session]   the poll loop: stamped reading, piecewise writing, the long line and the reset
#include "sim_hostile.h"

#include "sim_net.h"
#include "sim_record_kinds.h"
#include "sim_util.h"

#include <cerrno>
#include <deque>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace sim {

namespace {

// ---- [payloads] ---------------------------------------------------------------------------------

const char *const figures[] = {
    "0", "-1", "1", "2147483647", "-2147483648", "2147483648", "4294967296", "99999999999999999999",
    "-99999999999999999999", "007", "+5", "1e9", "0x10", "", " ", "12abc", "-0", "65535", "-65536",
};
const int figure_count = (int)(sizeof figures / sizeof figures[0]);

// Draws one of the 19 figures with equal chance. They mix ordinary values, values at and just past
// 32-bit limits, over-long numbers, malformed forms and the empty string.
std::string figure(rng &r) { return figures[r.below(figure_count)]; }

// Joins the figures with single spaces. n = 0 gives an empty string, and an empty figure leaves a
// double space.
std::string figures_line(rng &r, int n)
{
    std::string s;
    for (int i = 0; i < n; i++) s += (i ? " " : "") + figure(r);
    return s;
}

// Letters, sometimes very many.
std::string long_name(rng &r)
{
    // The length is one of thirteen fixed values: 0, 1, both sides of 16, 64, 100 and 256, plus
    // 1000 and 5000.
    static const uint32_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 99, 100, 255, 256, 1000, 5000};
    uint32_t n = lengths[r.below(sizeof lengths / sizeof lengths[0])];
    std::string s;
    s.reserve(n);
    for (uint32_t i = 0; i < n; i++) s += (char)('A' + r.below(26));
    return s;
}

// Bytes a record's data may hold on the wire: anything but ";" (which would end it); now and then
// a line feed, a control byte, a high byte or an XML special.
std::string junk(rng &r, uint32_t max_len)
{
    static const char specials[] = "<>&\"'\n\r\t\x01\x07\x1b\x7f\x80\xe9\xfe%/\\. ";
    // The length is uniform over 0..max_len. About a quarter of the bytes come from specials,
    // where sizeof - 1 leaves out the array's terminating NUL; the rest are printable bytes
    // 33..122.
    uint32_t n = r.below(max_len + 1);
    std::string s;
    s.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        if (r.below(4) == 0)
            s += specials[r.below(sizeof specials - 1)];
        else
            s += (char)(33 + r.below(90));
    }
    // ';' (59) lies inside 33..122, so this pass turns each one into ':' and the record keeps its
    // framing.
    for (char &ch : s)
        if (ch == ';')
            ch = ':';
    return s;
}

std::string colour(rng &r)
{
    static const char hex[] = "0123456789abcdefABCDEFxz";
    std::string s;
    // One time in eight the length is random in 0..11 instead of 6. The alphabet also includes x
    // and z, so most colours are six hex digits and some are malformed.
    uint32_t n = r.below(8) == 0 ? r.below(12) : 6;
    for (uint32_t i = 0; i < n; i++) s += hex[r.below(sizeof hex - 1)];
    return s;
}

// Wire framing: ;s<name>;<data>;e<name>; for a record with data, and ;t<name>; for one without.
std::string rec(const std::string &name, const std::string &data) { return ";s" + name + ";" + data + ";e" + name + ";"; }
std::string short_rec(const std::string &name) { return ";t" + name + ";"; }

// A payload for one record kind: well-formed figures now and then, mostly figures no server sends.
std::string payload(rng &r, const std::string &kind)
{
    // Each kind gets a shape of its own, and kinds not named below fall through to up to 100 junk
    // bytes.
    if (kind == "hp") return figures_line(r, (int)r.below(9));
    if (kind == "xpp") return figures_line(r, (int)r.below(6));
    if (kind == "enemyhp") return figure(r) + " " + long_name(r);
    if (kind == "skystate")
        return std::string(r.below(2) ? "110" : "1x1111") + " " + figure(r) + " " + figure(r) + " " + long_name(r);
    if (kind == "group") {
        std::string g;
        for (uint32_t i = 0, n = r.below(12); i < n; i++) g += figures_line(r, (int)r.below(8)) + " " + long_name(r) + "\n";
        return g;
    }
    // Icons are a run of 0..39 copies of one digit, either '1' or '7'.
    if (kind == "icons") return std::string(r.below(40), r.below(2) ? '1' : '7');
    // Three map payloads in four hold up to 200 bytes, and the rest up to 12000.
    if (kind == "map") return junk(r, r.below(4) ? 200 : 12000);
    if (kind == "walkfail") return figure(r);
    if (kind == "dirs") return std::string(r.below(2) ? "on " : "off ") + junk(r, 4);
    if (kind == "areaname" || kind == "login" || kind == "chdiv") return long_name(r);
    if (kind == "event") {
        static const char *const events[] = {"colorflash", "qxpong", "newcreate", "logoff", "bogus", ""};
        return std::string(events[r.below(6)]) + " " + colour(r) + " " + colour(r) + " " + figure(r);
    }
    if (kind == "sound") {
        static const char *const sounds[] = {"../../etc/passwd", "/etc/passwd", "ui/chime", "a//b", "..", ""};
        return r.below(2) ? sounds[r.below(6)] : junk(r, 300);
    }
    if (kind == "window_create")
        return long_name(r) + "\n" + long_name(r) + "\n" + figure(r) + " " + figure(r) + "\n" + junk(r, 40) + "\n" +
               (r.below(2) ? "nowrap\n" : "menuonly\nnoscroll\n");
    if (kind == "append" || kind == "divert") return r.below(2) ? "Soak" : long_name(r);
    if (kind == "config") {
        // Panels flash or come on; never "disable", which would be a server's fair request to hide
        // the input line the soak types into.
        static const char *const sections[] = {"main_window", "input_window", "automap", "hint_buttons",
                                               "status_bar", "fkey_buttons", "bogus_section", ""};
        static const char *const verbs[] = {"flash", "enable", "sideways", ""};
        // The empty section and the empty verb are included. A quarter of config payloads carry up
        // to 50 junk bytes after the verb.
        return std::string(sections[r.below(8)]) + " " + verbs[r.below(4)] + (r.below(4) ? "" : " " + junk(r, 50));
    }
    if (kind == "uuid") {
        static const char *const uuids[] = {"", "0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef0",
                                            "DFLT\nsecond line", "<uuid>&amp;\"'", "../../morvane.cfg"};
        // Two uuids in three are one of the six fixed cases, and the rest are up to 600 junk
        // bytes.
        return r.below(3) ? uuids[r.below(6)] : junk(r, 600);
    }
    if (kind == "b" || kind == "bf") return long_name(r) + "\n" + junk(r, 80);
    return junk(r, 100);
}

// The name a record of this kind goes out under ("b" and "bf" get a number, sometimes a wild one).
std::string record_name(rng &r, const std::string &kind)
{
    // Buttons get one of eight suffixes, among them 0, -1, an over-long number and none.
    if (kind == "b" || kind == "bf") {
        static const char *const numbers[] = {"1", "5", "8", "12", "0", "-1", "99999999999", ""};
        return kind + numbers[r.below(8)];
    }
    return kind;
}

std::string random_record(rng &r, const std::string &kind)
{
    // The six data-less kinds go out short two times in three. Otherwise they go as a full record
    // with a junk payload, so the client also meets them carrying data.
    static const char *const no_data[] = {"combat", "ncombat", "bclear", "unappend", "chudiv", "undivert"};
    for (const char *n : no_data)
        if (kind == n && r.below(3)) return short_rec(kind);
    return rec(record_name(r, kind), payload(r, kind));
}

std::string text_line(rng &r)
{
    // A line has 1..12 parts. A third of the parts are escape fragments, separators, control bytes
    // or URL-like text from pieces, and the rest are 0..40 letters plus a space. It ends with CRLF
    // four times in five and a bare LF otherwise.
    static const char *const pieces[] = {"\x1b[1m", "\x1b[31m", "\x1b[0m", "\x1b[", "\x1b[999999999m", "\x1b[1;31;44m",
                                         "\x1b]0;title\x07", ";;", ";x", "\t", "\x07", "\x08", "http://a.example/x",
                                         "www.", "\xe9\xe8", "  "};
    std::string s;
    for (uint32_t i = 0, n = 1 + r.below(12); i < n; i++) {
        if (r.below(3) == 0)
            s += pieces[r.below(sizeof pieces / sizeof pieces[0])];
        else
            s += long_name(r).substr(0, 1 + r.below(40)) + " ";
    }
    return s + (r.below(5) ? "\r\n" : "\n");
}

// ---- [bursts] -----------------------------------------------------------------------------------

enum burst_kind { B_RECORDS, B_TEXT, B_SPLIT, B_FLASHES, B_LOGINS, B_UUIDS, B_FRAMING, B_TELNET, B_POPUPS, B_KIND_COUNT };
// The weights sum to 100, so each is a percentage: records 30, text 20, popups 12, split and
// framing 10 each, uuids 6, and flashes, logins and telnet 4 each.
const uint32_t burst_weights[B_KIND_COUNT] = {30, 20, 10, 4, 4, 6, 10, 4, 12};

// No single write spans two pieces, so the way a burst is divided into pieces decides where its
// writes break.
typedef std::deque<std::string> pieces;

// Every kind at least once, then more at random.
void burst_records(rng &r, pieces &out)
{
    std::string s;
    // The first loop sends each of the record_kind_count kinds once in list order, and the second
    // adds 0..149 more of random kinds, all in one piece.
    for (int k = 0; k < record_kind_count; k++) s += random_record(r, record_kinds[k]);
    for (uint32_t i = 0, n = r.below(150); i < n; i++) s += random_record(r, record_kinds[r.below(record_kind_count)]);
    out.push_back(s);
}

void burst_text(rng &r, pieces &out)
{
    std::string s;
    for (uint32_t i = 0, n = 5 + r.below(100); i < n; i++) s += text_line(r);
    out.push_back(s);
}

// One short record, sent in two writes cut at every point in turn.
void burst_split(rng &r, pieces &out)
{
    // Records over 120 bytes are drawn again, which keeps a split burst to at most 2 × 119 pieces.
    std::string one;
    do {
        one = random_record(r, record_kinds[r.below(record_kind_count)]);
    } while (one.size() > 120);
    // Example: a 10-byte record gives cuts 1..9 and 18 pieces. Each pair rebuilds the whole
    // record, so the client receives it 9 times, split differently each time.
    for (size_t cut = 1; cut < one.size(); cut++) {
        out.push_back(one.substr(0, cut));
        out.push_back(one.substr(cut));
    }
}

void burst_flashes(rng &r, pieces &out)
{
    std::string s;
    // Sends 1000..4999 colorflash events in one piece, half of them with a third colour and
    // figure.
    for (uint32_t i = 0, n = 1000 + r.below(4000); i < n; i++)
        s += rec("event", "colorflash " + colour(r) + " " + colour(r) + " " + figure(r) +
                              (r.below(2) ? " " + colour(r) + " " + figure(r) : ""));
    out.push_back(s);
}

void burst_logins(rng &r, pieces &out)
{
    std::string s;
    // Sends 3000 login records. One in ten carries a long name cut to 200 letters, and the rest
    // share one name.
    for (int i = 0; i < 3000; i++) s += rec("login", r.below(10) ? "Soaker" : long_name(r).substr(0, 200));
    out.push_back(s);
}

void burst_uuids(rng &r, pieces &out)
{
    std::string s;
    for (uint32_t i = 0, n = 10 + r.below(50); i < n; i++) s += rec("uuid", payload(r, "uuid"));
    out.push_back(s);
}

void burst_framing(rng &r, pieces &out)
{
    switch (r.below(7)) {
    case 0: out.push_back(";shp;1 2 3 4 5 6"); break;                 // never ended: the next ";" ends it
    case 1: out.push_back(";shp;1 2 3 4 5 6;expp;"); break;           // a wrong end marker
    case 2: out.push_back(rec(long_name(r) + long_name(r), "x")); break;  // an over-long name
    case 3: out.push_back(rec("map", std::string(20000 + r.below(50000), 'm'))); break;  // over-long data
    case 4: out.push_back(";t" + junk(r, 300)); break;                // an unended short record
    case 5: out.push_back(";q;;;;;e;s;;e;;t;"); break;                // every stray form at once
    default: out.push_back(";"); out.push_back("sicons;1;eicons;"); break;  // the ";" alone in one write
    }
    // Every framing burst ends with CRLF, after whatever was left open above.
    out.push_back("\r\n");
}

void burst_telnet(rng &r, pieces &out)
{
    static const char *const commands[] = {"\xff\xfe\x01", "\xff\xfd\x01", "\xff\xfb\x01", "\xff\xfc\x03",
                                           "\xff\xff", "\xff\xf1", "\xff", "\xff\xfa\x18\x01\xff\xf0"};
    std::string s;
    for (uint32_t i = 0, n = 1 + r.below(20); i < n; i++) s += commands[r.below(8)];
    // 1..20 commands drawn from the table, ended by CRLF, go out as one piece.
    out.push_back(s + "\r\n");
    // Echo always comes back on, so the soak's typed lines are visible again.
    out.push_back("\xff\xfd\x01");
}

void burst_popups(rng &r, pieces &out)
{
    // The window gets random figure sizes, and text reaches it through divert or append. One time
    // in three the target is a random name rather than "Soak". One time in four the closing
    // undivert/unappend, and likewise chudiv, is left out.
    std::string s = rec("window_create", "Soak\nHostile soak\n" + figure(r) + " " + figure(r) + "\n\n");
    s += rec(r.below(2) ? "divert" : "append", r.below(3) ? "Soak" : long_name(r));
    for (uint32_t i = 0, n = r.below(30); i < n; i++) s += text_line(r);
    if (r.below(4)) s += short_rec(r.below(2) ? "undivert" : "unappend");
    s += rec("chdiv", r.below(2) ? "gossip" : long_name(r));
    for (uint32_t i = 0, n = r.below(30); i < n; i++) s += text_line(r);
    if (r.below(4)) s += short_rec("chudiv");
    s += random_record(r, "config");
    out.push_back(s);
}

void make_burst(rng &r, burst_kind kind, pieces &out)
{
    switch (kind) {
    case B_RECORDS: burst_records(r, out); break;
    case B_TEXT: burst_text(r, out); break;
    case B_SPLIT: burst_split(r, out); break;
    case B_FLASHES: burst_flashes(r, out); break;
    case B_LOGINS: burst_logins(r, out); break;
    case B_UUIDS: burst_uuids(r, out); break;
    case B_FRAMING: burst_framing(r, out); break;
    case B_TELNET: burst_telnet(r, out); break;
    default: burst_popups(r, out); break;
    }
}

// Subtracts each weight in turn until x falls inside one. Example: x = 55 skips records (0..29)
// and text (30..49), and lands in split (50..59).
burst_kind pick_burst(rng &r)
{
    uint32_t total = 0;
    for (uint32_t w : burst_weights) total += w;
    uint32_t x = r.below(total);
    for (int k = 0; k < B_KIND_COUNT; k++) {
        if (x < burst_weights[k]) return (burst_kind)k;
        x -= burst_weights[k];
    }
    return B_RECORDS;
}

// ---- [session] ----------------------------------------------------------------------------------

// One write of the front piece, partial or whole. 1 progress or would block, 0 failed.
int write_front(conn &c, pieces &q, size_t &front_off)
{
    const std::string &p = q.front();
    const char *data = p.data() + front_off;
    size_t len = p.size() - front_off;
    if (len > 16384) len = 16384;
    long n;
    if (c.ssl) {
        ERR_clear_error();
        int r = SSL_write(c.ssl, data, (int)len);
        if (r <= 0) {
            int e = SSL_get_error(c.ssl, r);
            return e == SSL_ERROR_WANT_WRITE || e == SSL_ERROR_WANT_READ;
        }
        n = r;
    } else {
        n = (long)send(c.fd, data, len, MSG_NOSIGNAL);
        // EINTR is treated like would-block, so the write is tried again on a later round.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    c.bytes_sent += (uint64_t)n;
    front_off += (size_t)n;
    // A piece leaves the queue only when its last byte is out, and front_off then restarts at 0
    // for the next piece.
    if (front_off == p.size()) {
        q.pop_front();
        front_off = 0;
    }
    return 1;
}

// The long line's next stretch: words with a colour change now and then, never a line feed.
std::string long_line_piece(uint64_t offset, size_t len)
{
    std::string s;
    s.reserve(len);
    static const char words[] = "hostile soak text without end ";
    while (s.size() < len) {
        uint64_t at = offset + s.size();
        if (at % 4096 == 0)
            s += "\x1b[3" + std::to_string(1 + at / 4096 % 7) + "m";
        else
            s += words[at % (sizeof words - 1)];
    }
    // An escape begun within five bytes of len overshoots, and resize trims the stretch back to
    // exactly len.
    s.resize(len);
    return s;
}

}  // namespace

// The rng is seeded with opt.seed + id, so each connection repeats across runs but differs from
// the others. One poll loop does all the work: a timed reset, the long line, bursts queued when
// the queue is empty, reading and time-stamping lines as they arrive, and writing the queue in
// bounded rounds.
void hostile_session(conn &c, int id, hostile_options &opt)
{
    const std::string tag = "game " + std::to_string(id);
    rng r(opt.seed + (uint64_t)id);
    // Partial writes let SSL_write return after part of its buffer. The moving-buffer mode allows
    // a retry after WANT_WRITE to pass a different address, as happens once the front piece has
    // changed.
    if (c.ssl) SSL_set_mode(c.ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    pieces q;
    size_t front_off = 0;
    int64_t start = now_ms();
    // A value of 0 disables both the reset and the long line. The long line needs long_line_mb > 0
    // and starts long_line_after_s seconds in.
    int64_t reset_at = opt.reset_after_s > 0 ? start + (int64_t)opt.reset_after_s * 1000 : 0;
    int64_t long_at = opt.long_line_mb > 0 ? start + (int64_t)opt.long_line_after_s * 1000 : 0;
    uint64_t long_left = 0, long_done = 0;
    bool long_active = false;
    int64_t next_burst = start + 200;  // the client's identification line comes first
    bool first_burst = true;
    const char *why = "sim stopping";
    q.push_back("\r\nmorvane-sim hostile mode: nothing here is meant to make sense.\r\n");

    while (!stop_requested()) {
        int64_t now = now_ms();
        // A reset that falls due during the long line is put off until the line ends. Anything
        // still queued is then dropped.
        if (reset_at && now >= reset_at && !long_active) {
            // Half a record, then the reset.
            q.clear();
            front_off = 0;
            // Half an hp record, opened and never ended, goes out with a 1 s limit, so the client
            // is cut mid-record.
            conn_send(c, ";shp;1 2 3", 1000);
            out_line(tag + " reset " + std::to_string(now_ms()));
            conn_reset(c);
            return;
        }
        // The long line starts only between bursts, and only in the session that first flips
        // long_line_taken. exchange returns the old value, so later sessions that share opt see
        // true and skip it.
        if (long_at && now >= long_at && !long_active && q.empty() && !opt.long_line_taken.exchange(true)) {
            long_active = true;
            long_left = (uint64_t)opt.long_line_mb * 1000000;
            out_line(tag + " long line start " + std::to_string(long_left));
        }
        // Stretches of 64 KiB are added while fewer than four pieces wait, so at most 262144 bytes
        // of the line are queued at once, however many megabytes it totals.
        if (long_active && q.size() < 4) {
            // When the count runs out, CRLF ends the line, and long_at is cleared so the check
            // above never starts it again.
            if (long_left == 0) {
                q.push_back("\r\n");
                long_active = false;
                long_at = 0;
                out_line(tag + " long line end");
            } else {
                size_t n = long_left < 65536 ? (size_t)long_left : 65536;
                q.push_back(long_line_piece(long_done, n));
                long_left -= n;
                long_done += n;
            }
        }
        // A new burst waits for an empty queue and for the long line to end, so bursts never
        // overlap. The first is always B_RECORDS, which sends every kind once, and later ones are
        // weighted picks 50..299 ms apart.
        if (!long_active && q.empty() && now >= next_burst) {
            make_burst(r, first_burst ? B_RECORDS : pick_burst(r), q);
            first_burst = false;
            next_burst = now + 50 + r.below(250);
        }

        // Wait for a line or for room to write, whichever comes first.
        bool pending_read = c.ssl && SSL_pending(c.ssl) > 0;
        // Input is always watched, but output only while something is queued, so a writable idle
        // socket does not wake the loop.
        struct pollfd p = {c.fd, (short)(POLLIN | (q.empty() ? 0 : POLLOUT)), 0};
        // With nothing queued, the wait runs to the next burst but lasts at most 50 ms. With data
        // queued it is 50 ms.
        int wait = q.empty() ? (int)(next_burst > now ? (next_burst - now < 50 ? next_burst - now : 50) : 0) : 50;
        // Bytes that SSL has already decrypted and buffered do not show on the socket, so poll
        // must not block while SSL_pending reports some.
        if (pending_read) wait = 0;
        int ready = poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) {
            why = "poll failed";
            break;
        }
        // POLLHUP and POLLERR also lead into the read, where the end shows as -1. Lines are taken
        // with timeout 0 until none is left, and each is logged with the current ms time.
        if (pending_read || (ready > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)))) {
            std::string line;
            int got;
            while ((got = conn_read_line(c, line, 0)) == 1)
                out_line(tag + " arrived " + std::to_string(now_ms()) + " " + escape_bytes(line));
            if (got < 0) {
                why = "peer closed";
                break;
            }
        }
        if (!q.empty() && ready > 0 && (p.revents & POLLOUT)) {
            // A bounded round of writes, so a line that arrives meanwhile waits at most one round.
            int64_t until = now_ms() + 5;
            // write_front returns 1 for would-block too. An unchanged bytes_sent together with an
            // unchanged queue length is the only sign to stop and poll again.
            size_t before = q.size();
            while (!q.empty() && now_ms() < until) {
                uint64_t sent = c.bytes_sent;
                if (!write_front(c, q, front_off)) {
                    why = "send failed";
                    // goto leaves both loops at once, so the closing log line and conn_close still
                    // run.
                    goto done;
                }
                if (c.bytes_sent == sent && q.size() == before) break;  // would block
                before = q.size();
            }
        }
    }
done:
    // Every exit except the reset comes here, so the reason is logged and the connection is closed
    // in order.
    out_line(tag + " closed (" + why + ")");
    conn_close(c);
}

}  // namespace sim
