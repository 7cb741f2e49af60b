// soak_e2e.cpp - the client against morvane-sim's hostile mode for a minute (QUILLET_SOAK_SECONDS
// changes the length): a line typed every second must reach the server within a second of the
// client's own time throughout, the client must take its X events without long or frequent holds, its
// resident memory must stay under a bound, and its settings files must be well-formed XML afterwards.
//
// Only the client is timed. The keys go through the XTEST extension on the test's own X connection
// (x_client_timing.h), 40 ms apart as a quick typist's: a line's time starts once the X server has taken
// its Return, so nothing of a key tool's process is counted (an xdotool started for each key took over a
// second from its start to its end on a loaded machine, all of which the line was charged with). The sim
// stamps each line's arrival with the monotonic clock this test reads too. Meanwhile the window manager's
// ping goes to the client's frame every 50 ms, answered or not, and the toolkit answers each from the
// client's main thread as it takes its X events, in the order they came. A ping that came behind a line's
// keys waits while the client works through them, so what the pings judge is each silence: how long the
// client answered none while one waited, which is how long it took no X event at all. A line catches a
// hold that it meets; the silences catch every hold, and also holds too short to make any line a second
// late that come often or close together (four holds of 400 ms back to back).
//
// The client's own time is the wall time less what a busy machine took from it (client_clock below): of
// its main thread's wait for a CPU, which the kernel counts, as much as the thread ran meanwhile, and
// never a time it slept or was blocked. On a core shared with one busy loop a thread waits about as long
// as it runs, whether it works or spins in a busy loop of its own, and the kernel's figures cannot tell
// the two apart; one that spins on sched_yield runs little and is excused little. A line spans many
// passes of the client's event loop and is excused all that its running explains, so there a busy hold
// may count only half its length; a silence spans at most one pass, which a healthy client makes in a
// fraction of a second, and is excused no more than 100 ms, so a hold counts nearly in full in the
// silence it makes. The waits for the client to connect, come back and quit are counted in its own time
// too.
//
// The sim resets each session after a third of the soak, once the long line without a line feed (a few
// seconds into the first session) has ended; the test then types "connect" until the client is back, and
// a line whose second had not run out when its session was reset is not held against the client. The soak
// goes on until that reset has come (for at most its length again), and fails if it never did.
#include "x_client_timing.h"
#include "x_keyboard.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>

using namespace e2e;

namespace {

// Resident memory bound for the client under AddressSanitizer, in kB. The soak sends 20 MB of text
// without a line feed and some MB of bursts; the AddressSanitizer client peaked at 570 to 620 MB in
// the soaks measured here, 640 to 655 MB once it kept its freed memory (see the test), and near 800 MB
// after 80 MB of a 100 MB line, so the whole soak should stay well under 1 GB. The bound leaves half as
// much again for the toolkit and slower machines, and still catches memory that grows without end.
const long rss_bound_kb = 1500L * 1024;

// The line without a line feed that the sim streams once, in MB, at the start of the first session: large
// enough to be taken in many reads and ticks, wrapped into some 240,000 rows of the main text and held
// in its scrollback, small enough that the sanitizer client takes it early in the soak on a loaded machine
// and the bursts and the reset that follow it get the rest. Measured here on two cores: 1.8 s with
// nothing else on them, 0.8 to 4.4 s with four busy loops on other cores, 3.1 to 11.2 s with the loops on
// the same two cores. 100 MB (which also takes the main text to its cap of a million rows) took 12 s
// with nothing else on the cores and 82 s with the loops on them: longer than the soak.
const int long_line_mb = 20;

// The time between two typed keys (the Return comes as long after the last letter), a quick typist's.
// The client takes one X event per pass of its event loop, and while it is behind on the server's records
// each pass also carries a tick that handles one, so the 26 key events of a line sent at once waited
// behind each other, and the line and the pings after it were charged with a queue the test had made. So
// typed, a healthy client's slowest line took up to 1225 ms (1088 ms of its own time) in ten runs on two
// cores of a busy machine, and up to 7.6 s with a busy loop on each of those cores.
const int key_gap_ms = 40;

// The pings: one every ping_period_ms, answered or not. Of a silence at most silence_excused_ms is
// excused as waiting for a CPU; one longer than ping_grace_ms of the client's own time counts the rest
// as time the client was held. The soak fails when a silence lasted over a second of the client's own
// time (as a line may not), or when the time held adds up to more than held_share_percent of the soak
// or to more than burst_held_limit_ms within any burst_window_ms. Timing each ping's whole wait, one
// ping at a time, could not tell a hold from a healthy client with a busy loop on each of the soak's
// cores of a busy machine: there a ping behind a line's keys waited while the client took them one per
// pass of its event loop, each pass with a tick, for up to 1.4 s, running half of it and waiting the
// other half, as in a busy hold of 1.5 s. Measured here (sanitizer build, the soak pinned to two cores
// of an otherwise nearly idle machine, "loaded" with a busy loop pinned to each of them; a hold in the
// record path every 20 s, in a build made for the purpose; times in ms, the client's own after the
// slash):
//
//   client                 cores   verdict  late  slowest line    longest silence  held in 2.5 s
//   healthy, 10 runs       quiet   pass     0     83-389/83-335   52-288/52-271    0-71
//   healthy, 3 runs        loaded  pass     0     125-208/65-109  142-158/73-84    0
//   1.5 s asleep           quiet   fail     2     1482/1479       1499/1496        1296
//                          loaded  fail     1     1607/1537       1603/1553        1353
//   1.5 s busy loop        quiet   fail     2     1448/1448       1477/1477        1277
//                          loaded  fail     0     1144/583        1554/1454        1254
//   1.5 s on sched_yield   quiet   fail     1     1341/1341       1508/1508        1308
//                          loaded  fail     1     1122/1017       1538/1487        1287
//   1.5 s reading a pipe   quiet   fail     2     1420/1418       1535/1532        1332
//                          loaded  fail     0     963/851         1580/1541        1341
//   4 x 400 ms busy loops  quiet   fail     0     525/525         416/416          794
//                          loaded  fail     0     1391/710        960/860          987
//
// With other work on the machine besides (load average 7 to 14 on its eight cores) a healthy client's
// silences reached 520 to 670 ms, and in 2 of 11 such runs their figures exceed the limit within 2.5 s:
// there the client's own passes grow, which the kernel's figures count as its running.
const int ping_period_ms = 50;
const long long ping_grace_ms = 200;
const long long held_share_percent = 5;
const long long silence_excused_ms = 100;
const long long burst_window_ms = 2500;
const long long burst_held_limit_ms = 400;

int soak_seconds()
{
    const char *s = getenv("QUILLET_SOAK_SECONDS");
    int n = s ? atoi(s) : 0;
    return n > 0 ? n : 60;
}

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"), -1 when unreadable.
long proc_status_kb(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return atol(line.c_str() + key.size());
    return -1;
}

// Every "game <session> arrived <ms> <line>" the sim printed: line -> (session, ms). The first
// arrival of a line counts.
struct arrival {
    int session;
    long long ms;
};
std::map<std::string, arrival> arrivals(const std::string &out)
{
    std::map<std::string, arrival> m;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        int session = 0;
        long long ms = 0;
        int used = 0;
        if (sscanf(line.c_str(), "game %d arrived %lld %n", &session, &ms, &used) == 2 && used > 0)
            m.emplace(line.substr((size_t)used), arrival{session, ms});
    }
    return m;
}

// When the sim reset session n (monotonic ms), or -1.
long long reset_time(const std::string &out, int session)
{
    std::string key = "game " + std::to_string(session) + " reset ";
    size_t at = out.find(key);
    return at == std::string::npos ? -1 : atoll(out.c_str() + at + key.size());
}

// A strict check of a settings file: an optional declaration, then one element with elements and text
// inside; tags balanced; names of letters, digits, "_", "-", "." and ":"; text and names of printable
// ASCII (tab, CR and LF too); only the five named entities and decimal or hexadecimal references.
bool well_formed_xml(const std::string &x, std::string &why)
{
    size_t i = 0;
    std::vector<std::string> open;
    int roots = 0;
    auto fail = [&](const std::string &w) {
        why = w + " at offset " + std::to_string(i);
        return false;
    };
    auto check_text = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; k++) {
            unsigned char ch = (unsigned char)x[k];
            if ((ch < 32 && ch != '\t' && ch != '\n' && ch != '\r') || ch > 126) {
                i = k;
                return fail("raw byte " + std::to_string(ch));
            }
            if (ch == '&') {
                size_t semi = x.find(';', k);
                if (semi == std::string::npos || semi - k > 10) {
                    i = k;
                    return fail("unended entity");
                }
                std::string e = x.substr(k + 1, semi - k - 1);
                bool ok = e == "amp" || e == "lt" || e == "gt" || e == "quot" || e == "apos";
                if (!ok && e.size() > 1 && e[0] == '#') {
                    bool hex = e[1] == 'x';
                    std::string digits = e.substr(hex ? 2 : 1);
                    ok = !digits.empty() &&
                         digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos;
                    long v = ok ? strtol(digits.c_str(), nullptr, hex ? 16 : 10) : 0;
                    ok = ok && v >= 1 && v <= 0x10ffff;
                }
                if (!ok) {
                    i = k;
                    return fail("bad entity &" + e + ";");
                }
            }
        }
        return true;
    };
    if (x.compare(0, 5, "<?xml") == 0) {
        i = x.find("?>");
        if (i == std::string::npos) return fail("unended declaration");
        i += 2;
    }
    while (i < x.size()) {
        size_t lt = x.find('<', i);
        size_t end_text = lt == std::string::npos ? x.size() : lt;
        if (open.empty()) {
            if (x.find_first_not_of(" \t\r\n", i) < end_text) return fail("text outside the root element");
        } else if (!check_text(i, end_text)) {
            return false;
        }
        if (lt == std::string::npos) break;
        i = lt;
        if (x.compare(i, 9, "<![CDATA[") == 0) {
            if (open.empty()) return fail("CDATA outside the root element");
            size_t e = x.find("]]>", i);
            if (e == std::string::npos) return fail("unended CDATA");
            i = e + 3;
            continue;
        }
        if (x.compare(i, 4, "<!--") == 0) {
            size_t e = x.find("-->", i);
            if (e == std::string::npos) return fail("unended comment");
            i = e + 3;
            continue;
        }
        size_t gt = x.find('>', i);
        if (gt == std::string::npos) return fail("unended tag");
        std::string tag = x.substr(i + 1, gt - i - 1);
        bool closing = !tag.empty() && tag[0] == '/';
        bool empty_element = !tag.empty() && tag.back() == '/';
        std::string name = tag.substr(closing ? 1 : 0);
        if (empty_element) name.pop_back();
        name = name.substr(0, name.find_first_of(" \t\r\n"));
        if (name.empty() || name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.:") !=
                                std::string::npos ||
            isdigit((unsigned char)name[0]) || name[0] == '-' || name[0] == '.')
            return fail("bad tag name '" + name.substr(0, 80) + "'");
        if (closing) {
            if (open.empty() || open.back() != name) return fail("closing tag '" + name + "' does not match");
            open.pop_back();
        } else {
            if (open.empty() && ++roots > 1) return fail("a second root element '" + name + "'");
            if (!check_text(i + 1, gt)) return false;  // attributes
            if (!empty_element) open.push_back(name);
        }
        i = gt + 1;
    }
    if (!open.empty()) return fail("element '" + open.back() + "' not closed");
    if (roots != 1) return fail("no root element");
    return true;
}

// The settings files below dir: "*.cfg" and everything in a "char_configs" folder.
void settings_files(const std::string &dir, bool in_char_configs, std::vector<std::string> &out)
{
    DIR *d = opendir(dir.c_str());
    if (!d) return;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            settings_files(path, name == "char_configs", out);
        else if (S_ISREG(st.st_mode) &&
                 (in_char_configs || (name.size() > 4 && name.compare(name.size() - 4, 4, ".cfg") == 0)))
            out.push_back(path);
    }
    closedir(d);
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One reading of the client's scheduler figures.
struct cpu_account {
    long long ms = 0;             // monotonic, when read
    long long main_run_ns = 0;    // the main thread's running so far
    long long main_wait_ns = 0;   // the main thread's wait for a CPU so far
    long long others_run_ns = 0;  // the other threads' running so far
};

// A thread's /proc/<pid>/task/<tid>/schedstat: nanoseconds run, nanoseconds ready to run but waiting
// for a CPU (then the number of time slices). False when the kernel keeps no such figures or the
// thread is gone.
bool read_schedstat(const std::string &path, long long &run_ns, long long &wait_ns)
{
    FILE *f = fopen(path.c_str(), "re");
    if (!f) return false;
    bool ok = fscanf(f, "%lld %lld", &run_ns, &wait_ns) == 2;
    fclose(f);
    return ok;
}

// The client's own time: the wall time less what a busy machine took from it, which is the part of its
// main thread's wait for a CPU that the thread's own running explains. The main thread (which reads the
// keys, the server and the socket) waits for a CPU both when the machine is busy and when it holds
// itself in a way that keeps it runnable: on a core it shares with one busy thread, a thread that works
// waits about as long as it runs, and so does one that spins in a busy loop; one that spins on
// sched_yield gives its turn away and waits much longer than it runs. So the wait excused is at most as
// long as the main thread ran then (a busy loop is excused half its length: the silences of the pings
// are what catch it). Time the thread slept or was blocked is never excused. The time the client's other
// threads ran meanwhile is not excused either, as they may be what kept the main thread waiting. Where
// the kernel keeps no such figures nothing is excused and the client's own time is the wall time.
struct client_clock {
    pid_t pid = -1;
    bool counted = false;                       // the kernel gave figures at least once
    std::vector<cpu_account> readings;          // in time order
    std::map<long, long long> thread_run_ns;    // every other thread seen: its last figure (ended ones keep it)

    // Appends a reading; nothing once the process is gone.
    void read()
    {
        std::string dir = "/proc/" + std::to_string(pid) + "/task";
        cpu_account a;
        if (pid <= 0 || !read_schedstat(dir + "/" + std::to_string(pid) + "/schedstat", a.main_run_ns, a.main_wait_ns))
            return;
        if (DIR *d = opendir(dir.c_str())) {
            while (struct dirent *e = readdir(d)) {
                long tid = atol(e->d_name);
                long long other_run = 0, other_wait = 0;
                if (tid > 0 && tid != (long)pid &&
                    read_schedstat(dir + "/" + e->d_name + "/schedstat", other_run, other_wait))
                    thread_run_ns[tid] = other_run;
            }
            closedir(d);
        }
        for (const auto &kv : thread_run_ns) a.others_run_ns += kv.second;
        a.ms = now_ms();
        readings.push_back(a);
        counted = true;
    }

    // A running figure (the main thread's or the other threads') between two monotonic times, in ns: the
    // kernel adds to it as they run, so it is interpolated between the readings around each time (before
    // the first or after the last reading, that reading's figure).
    double run_ns(long long cpu_account::*figure, long long from, long long to) const
    {
        auto at = [&](long long ms) {
            auto after = std::lower_bound(readings.begin(), readings.end(), ms,
                                          [](const cpu_account &a, long long t) { return a.ms < t; });
            if (after == readings.begin()) return (double)(readings.front().*figure);
            if (after == readings.end()) return (double)(readings.back().*figure);
            const cpu_account &lo = *(after - 1), &hi = *after;
            double f = hi.ms == lo.ms ? 1.0 : (double)(ms - lo.ms) / (double)(hi.ms - lo.ms);
            return (double)(lo.*figure) + f * (double)(hi.*figure - lo.*figure);
        };
        return readings.empty() ? 0.0 : at(to) - at(from);
    }

    // The main thread's wait for a CPU between two monotonic times, in ns. The kernel adds a wait to the
    // thread's figure only when the wait ends, so a wait longer than the time between two readings shows
    // whole at the reading after its end: such a step is placed as one stretch ending at that reading (it
    // ended there at the latest, by up to the time between readings, some 50 ms). A smaller step is
    // spread over the time between the two readings. Interpolating every step between its readings would
    // put a two-second wait that ended just after a ping was answered into the lines typed after it, and
    // none of it into the ping.
    double main_wait_ns(long long from, long long to) const
    {
        double total = 0;
        for (size_t i = 1; i < readings.size(); i++) {
            const cpu_account &lo = readings[i - 1], &hi = readings[i];
            double step = (double)(hi.main_wait_ns - lo.main_wait_ns);
            if (step <= 0) continue;
            double end = (double)hi.ms, begin = (double)lo.ms;
            if (step > (end - begin) * 1e6) begin = end - step / 1e6;
            double overlap = std::min(end, (double)to) - std::max(begin, (double)from);
            if (overlap > 0 && end > begin) total += step * overlap / (end - begin);
        }
        return total;
    }

    // What the machine took from the client between two monotonic times, in ms (never negative, never
    // more than the time between them).
    long long taken_ms(long long from, long long to) const
    {
        double ns = std::min(main_wait_ns(from, to) - run_ns(&cpu_account::others_run_ns, from, to),
                             run_ns(&cpu_account::main_run_ns, from, to));
        long long ms = ns > 0 ? (long long)(ns / 1e6) : 0;
        return std::min(ms, std::max(to - from, 0LL));
    }

    long long own_ms(long long from, long long to) const { return (to - from) - taken_ms(from, to); }
};

// A stretch in which the client answered no ping though one waited: from when the ping went out or the
// ping before it was answered, whichever came later, until it was answered. The client answers in the
// order the pings came, so an answer also stands for every ping before it (one never answered, as when
// the toolkit dropped it, ends where a later one was answered); a ping still unanswered when the
// pinging ended (at ended) waits until then. Of a silence at most silence_excused_ms is excused.
struct silence {
    long long from, to;  // monotonic
    long long taken;     // of that, what the machine took from the client, in ms
    long long own() const { return to - from - taken; }
};

std::vector<silence> silences(const std::vector<qtest::x_ping_probe::ping> &pings, const client_clock &clock,
                              long long ended)
{
    std::vector<long long> answered(pings.size());
    long long first_after = ended;
    for (size_t i = pings.size(); i-- > 0;) {
        if (pings[i].answered_ms >= 0) first_after = std::min(first_after, pings[i].answered_ms);
        answered[i] = first_after;
    }
    std::vector<silence> out;
    long long last_answer = 0;
    for (size_t i = 0; i < pings.size(); i++) {
        long long from = std::max(pings[i].sent_ms, last_answer);
        if (answered[i] > from)
            out.push_back({from, answered[i], std::min(clock.taken_ms(from, answered[i]), silence_excused_ms)});
        last_answer = std::max(last_answer, answered[i]);
    }
    return out;
}

// What the pings say of the client: the longest a ping waited (behind the keys before it too), the
// longest silence in wall time and in the client's own time, and how long in all the silences lasted
// beyond ping_grace_ms of the client's own time, over the soak and at most within any
// burst_window_ms (which window began when).
struct ping_account {
    size_t sent = 0, unanswered = 0;
    long long slowest = 0, longest = 0, longest_own = 0, held_ms = 0;
    long long burst_held_ms = 0, burst_from = 0;
    std::vector<silence> longest_five;  // longest first
};

ping_account account_pings(const std::vector<qtest::x_ping_probe::ping> &pings, const client_clock &clock,
                           long long ended)
{
    ping_account a;
    a.sent = pings.size();
    for (const auto &p : pings) {
        if (p.answered_ms < 0) a.unanswered++;
        a.slowest = std::max(a.slowest, (p.answered_ms >= 0 ? p.answered_ms : ended) - p.sent_ms);
    }
    std::vector<silence> all = silences(pings, clock, ended);
    for (const silence &s : all) {
        a.longest = std::max(a.longest, s.to - s.from);
        a.longest_own = std::max(a.longest_own, s.own());
        if (s.own() > ping_grace_ms) a.held_ms += s.own() - ping_grace_ms;
    }
    for (size_t i = 0; i < all.size(); i++) {
        long long held = 0;
        for (size_t j = i; j < all.size() && all[j].from < all[i].from + burst_window_ms; j++)
            if (all[j].own() > ping_grace_ms) held += all[j].own() - ping_grace_ms;
        if (held > a.burst_held_ms) {
            a.burst_held_ms = held;
            a.burst_from = all[i].from;
        }
    }
    std::sort(all.begin(), all.end(),
              [](const silence &x, const silence &y) { return x.to - x.from > y.to - y.from; });
    all.resize(std::min<size_t>(all.size(), 5));
    a.longest_five = all;
    return a;
}

std::string tail(const std::string &s, size_t n) { return s.size() > n ? s.substr(s.size() - n) : s; }

}  // namespace

TEST(SoakE2E, XmlCheckerRefusesWhatAParserWould)
{
    struct {
        const char *text;
        bool ok;
    } table[] = {
        {"<a><b>x &amp; &#10; &#x41;</b><c/></a>", true},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<cfg>\n  <v>1</v>\n</cfg>\n", true},
        {"<a><b>x</a></b>", false},
        {"<a>x</a><b/>", false},
        {"<a>x &bogus; y</a>", false},
        {"<a>x & y</a>", false},
        {"<a>line\x01</a>", false},
        {"<a>caf\xe9</a>", false},
        {"<a><b>unclosed</a>", false},
        {"<a><1b/></a>", false},
        {"", false},
    };
    for (const auto &row : table) {
        std::string why;
        EXPECT_EQ(well_formed_xml(row.text, why), row.ok) << row.text << ": " << why;
    }
}

TEST(SoakE2E, HostileServerNeitherDelaysTypedLinesNorGrowsMemoryNorSpoilsSettings)
{
    NEED_CLIENT();
    if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    const int seconds = soak_seconds();
    const int reset_after = seconds / 3 > 10 ? seconds / 3 : 10;
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "hostile", "--seed", "23", "--reset-after", std::to_string(reset_after),
                           "--long-line-mb", std::to_string(long_line_mb), "--exit-after",
                           std::to_string(seconds * 2 + 900)}))
        << sim.out;
    client_process client;
    // AddressSanitizer's allocator hands freed memory back to the kernel every few seconds from whichever
    // thread frees, here the main one; with busy loops on the soak's cores a profile showed one such
    // hand-back hold the main thread for a second, waiting on the TLB flushes it set off, all of it counted
    // as the client running. That time is the sanitizer's, not the client's, so the soak's client keeps
    // its freed memory for reuse instead.
    const char *asan = getenv("ASAN_OPTIONS");
    client.env_overrides["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":allocator_release_to_os_interval_ms=-1";
    ASSERT_TRUE(client.start(sim));
    client_clock clock;
    clock.pid = client.pid;

    long peak_rss = 0;
    long long long_line_began = -1, long_line_ended = -1;  // when this test saw the sim say so
    auto sample = [&](long long until) {
        do {
            long rss = proc_status_kb(client.pid, "VmRSS");
            if (rss > peak_rss) peak_rss = rss;
            clock.read();
            if (!sim.pump(50)) usleep(50000);  // the sim has stopped: nothing to wait for there
            if (long_line_began < 0 && sim.out.find("game 1 long line start") != std::string::npos)
                long_line_began = now_ms();
            if (long_line_ended < 0 && sim.out.find("game 1 long line end") != std::string::npos)
                long_line_ended = now_ms();
        } while (now_ms() < until);
    };
    // Waits until done() holds, for at most own_limit_ms of the client's own time (and four times that
    // of wall time, so that a wait ends even where the client hardly runs), calling step() every
    // step_ms. Whether done() held.
    auto wait_client = [&](const std::function<bool()> &done, long long own_limit_ms, const std::function<void()> &step,
                           long long step_ms) {
        const long long began = now_ms();
        long long next_step = began;
        clock.read();
        while (!done()) {
            long long now = now_ms();
            if (clock.own_ms(began, now) >= own_limit_ms || now >= began + own_limit_ms * 4) return false;
            if (step && now >= next_step) {
                step();
                next_step = now_ms() + step_ms;
            }
            sample(0);
        }
        return true;
    };

    ASSERT_TRUE(wait_client([&] { return sim.out.find("game 1 arrived ") != std::string::npos; }, 90000, nullptr, 200))
        << sim.out;
    ASSERT_TRUE(focus_client());
    std::string frame;
    ASSERT_TRUE(xdotool({"getwindowfocus"}, &frame));
    const unsigned long frame_id = strtoul(frame.c_str(), nullptr, 10);
    ASSERT_NE(frame_id, 0UL) << frame;
    qtest::x_keys keys;
    ASSERT_TRUE(keys.open()) << "the X server has no XTEST extension";
    qtest::x_ping_probe probe;
    ASSERT_TRUE(probe.start(frame_id, ping_period_ms));
    const long long probe_began = now_ms();

    struct typed_line {
        std::string text;
        int session;
        long long pressed;  // when the X server took its Return
    };
    std::vector<typed_line> typed;
    int session = 1;
    std::string failures, excuses;
    // A key at a time, the client's figures read after each, so that the half second a line takes to
    // type is not one long gap between readings.
    auto type = [&](const std::string &text, long long *pressed) {
        bool ok = keys.focus(frame_id);
        for (size_t i = 0; ok && i < text.size(); i++) {
            ok = keys.type(text.substr(i, 1));
            clock.read();
            usleep(key_gap_ms * 1000);
        }
        *pressed = ok ? keys.press_return() : -1;
        clock.read();
        return *pressed >= 0;
    };

    // The soak's length; on a machine so slow that fewer lines than half its seconds were typed by then,
    // or the client was not yet back after the first reset, on until both (for at most as long again).
    const long long start = now_ms();
    const size_t enough_typed = (size_t)seconds / 2;
    for (int n = 1;; n++) {
        long long now = now_ms();
        const bool enough = typed.size() >= enough_typed && session > 1;
        if (now >= start + seconds * 1000LL && (enough || now >= start + seconds * 2000LL))
            break;
        if (!client.running())
            FAIL() << "the client ended during the soak:\n" << tail(read_file(client.home + "/client-output.txt"), 3000);
        if (reset_time(sim.out, session) >= 0) {
            // Back to the sim: "connect" until the next session says who it is.
            std::string back = "game " + std::to_string(session + 1) + " arrived ";
            long long pressed;
            if (!wait_client([&] { return sim.out.find(back) != std::string::npos; }, 30000,
                             [&] { type("connect", &pressed); }, 2000)) {
                ADD_FAILURE() << "the client did not come back within 30 s of its own time after the reset of session "
                              << session << "\n" << tail(sim.out, 1500);
                break;
            }
            session++;
            continue;
        }
        typed_line t{"soak line " + std::to_string(n), session, 0};
        ASSERT_TRUE(type(t.text, &t.pressed));
        typed.push_back(t);
        sample(start + (long long)n * 1000);
    }
    sample(now_ms() + 1500);
    probe.stop();
    const long long probe_ended = now_ms();
    if (const char *keep = getenv("QUILLET_SOAK_SCREENSHOT")) {
        screen_shot shot;
        take_screenshot(shot, keep);
    }
    long hwm = proc_status_kb(client.pid, "VmHWM");
    if (hwm > peak_rss) peak_rss = hwm;

    std::map<std::string, arrival> got = arrivals(sim.out);
    long long worst = 0, worst_taken = 0, worst_own = 0;
    int late = 0, excused = 0, late_by_wall = 0;
    struct judged {
        std::string text;
        long long delay, taken, own;
    };
    std::vector<judged> slowest;
    for (const typed_line &t : typed) {
        auto it = got.find(t.text);
        long long delay = it == got.end() ? -1 : it->second.ms - t.pressed;
        long long own = delay < 0 ? -1 : clock.own_ms(t.pressed, it->second.ms);
        if (delay >= 0) slowest.push_back({t.text, delay, clock.taken_ms(t.pressed, it->second.ms), own});
        if (delay > 1000) late_by_wall++;
        if (delay > worst) {
            worst = delay;
            worst_taken = delay - own;
        }
        if (own > worst_own) worst_own = own;
        if (delay >= 0 && own <= 1000) continue;
        long long reset = reset_time(sim.out, t.session);
        if (reset >= 0 && (reset <= t.pressed || clock.own_ms(t.pressed, reset) <= 1000)) {
            if (excused++ < 10)
                excuses += "  '" + t.text + "' " +
                           (delay < 0 ? std::string("never arrived") :
                                        "arrived after " + std::to_string(delay) + " ms") +
                           (reset <= t.pressed ? std::string(", typed after") :
                                                 ", typed " + std::to_string(reset - t.pressed) + " ms (" +
                                                     std::to_string(clock.own_ms(t.pressed, reset)) +
                                                     " ms of the client's own time) before") +
                           " session " + std::to_string(t.session) + " was reset\n";
            continue;
        }
        if (late++ < 10)
            failures += "  '" + t.text + "' " +
                        (delay < 0 ? std::string("never arrived") :
                                     "arrived after " + std::to_string(delay) + " ms, " + std::to_string(own) +
                                         " ms of them the client's own") + "\n";
    }
    printf("soak: %d s, %zu lines typed, %d late, %d excused by a reset, slowest %lld ms (%lld ms of it excused as "
           "waiting for a CPU), slowest in the client's own time %lld ms, %d over 1 s of wall time, peak RSS %ld MB\n",
           seconds, typed.size(), late, excused, worst, worst_taken, worst_own, late_by_wall, peak_rss / 1024);
    // The five slowest lines (from when the X server took their Return), with what was excused of them.
    std::sort(slowest.begin(), slowest.end(), [](const judged &a, const judged &b) { return a.delay > b.delay; });
    for (size_t i = 0; i < slowest.size() && i < 5; i++)
        printf("  '%s': %lld ms, %lld ms of them excused as waiting for a CPU, %lld ms of the client's own time\n",
               slowest[i].text.c_str(), slowest[i].delay, slowest[i].taken, slowest[i].own);
    printf("%s", excuses.c_str());
    ping_account pinged = account_pings(probe.pings(), clock, probe_ended);
    const long long probe_span = probe_ended - probe_began;
    printf("soak: %zu pings over %lld ms, %zu unanswered at the end, the slowest answered after %lld ms; the longest "
           "the client answered none while one waited %lld ms (%lld ms of its own time); silent beyond %lld ms of "
           "its own time for %lld ms in all (%.1f%% of the soak), at most %lld ms of it within %lld ms (from %lld ms "
           "into the soak)\n",
           pinged.sent, probe_span, pinged.unanswered, pinged.slowest, pinged.longest, pinged.longest_own,
           ping_grace_ms, pinged.held_ms, probe_span > 0 ? 100.0 * (double)pinged.held_ms / (double)probe_span : 0.0,
           pinged.burst_held_ms, burst_window_ms, pinged.burst_held_ms > 0 ? pinged.burst_from - probe_began : 0);
    // The five longest silences, each with when it began (ms into the soak) and what was excused of it.
    for (const silence &q : pinged.longest_five)
        printf("  silent from %lld ms: %lld ms, %lld ms of them excused as waiting for a CPU\n", q.from - probe_began,
               q.to - q.from, q.taken);
    if (!clock.counted)
        printf("soak: the kernel gives no figures of waits for a CPU here, so lines are judged on wall time\n");
    // The sim's own account of the sessions, for whoever reads a failure.
    std::istringstream events(sim.out);
    for (std::string line; std::getline(events, line);)
        if (line.find(" arrived ") == std::string::npos && line.compare(0, 5, "game ") == 0)
            printf("  sim: %s\n", line.substr(0, 200).c_str());
    {
        // Whether the long line took the main text to its caps (the client's log says so each time).
        std::string log = read_file(client.home + "/debug.txt");
        size_t caps = 0;
        for (size_t at = log.find("reached its cap"); at != std::string::npos; at = log.find("reached its cap", at + 1))
            caps++;
        printf("soak: the scrollback reached its cap %zu times\n", caps);
        if (long_line_began >= 0 && long_line_ended >= 0)
            printf("soak: the long line of %d MB took %lld ms (%lld ms of the client's own time)\n", long_line_mb,
                   long_line_ended - long_line_began, clock.own_ms(long_line_began, long_line_ended));
    }
    EXPECT_GE(typed.size(), enough_typed);
    EXPECT_NE(sim.out.find("game 1 long line end"), std::string::npos) << "the long line never ended";
    EXPECT_GT(session, 1) << "the client was never reset and back within the soak";
    EXPECT_EQ(late, 0) << "lines that did not reach the server within 1 s of the client's own time:\n" << failures;
    EXPECT_LE(pinged.longest_own, 1000) << "the client answered no ping for " << pinged.longest_own
                                        << " ms of its own time";
    EXPECT_LE(pinged.held_ms * 100, probe_span * held_share_percent)
        << "the client answered no ping beyond " << ping_grace_ms << " ms of its own time for " << pinged.held_ms
        << " ms of the " << probe_span << " ms soak";
    EXPECT_LE(pinged.burst_held_ms, burst_held_limit_ms)
        << "the client answered no ping beyond " << ping_grace_ms << " ms of its own time for "
        << pinged.burst_held_ms << " ms within " << burst_window_ms << " ms, from "
        << pinged.burst_from - probe_began << " ms into the soak";
    EXPECT_LE(peak_rss, rss_bound_kb) << "peak resident memory " << peak_rss / 1024 << " MB";

    // Off the server, then "quit": the client saves its settings and ends by itself.
    sim.stop();
    long long pressed;
    bool ended = wait_client([&] { return !client.running(); }, 30000, [&] { type("quit", &pressed); }, 3000);
    EXPECT_TRUE(ended) << "the client did not quit within 30 s of its own time when asked";
    client.stop();
    std::string output = read_file(client.home + "/client-output.txt");
    EXPECT_EQ(output.find("AddressSanitizer"), std::string::npos) << output.substr(0, 4000);
    EXPECT_EQ(output.find("runtime error"), std::string::npos) << output.substr(0, 4000);

    std::vector<std::string> files;
    settings_files(client.home, false, files);
    EXPECT_FALSE(files.empty()) << "no settings files below " << client.home;
    for (const std::string &f : files) {
        std::string why;
        EXPECT_TRUE(well_formed_xml(read_file(f), why)) << f << ": " << why;
    }
}
