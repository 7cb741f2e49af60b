// soak_e2e.cpp - the client against morvane-sim's hostile mode for a minute (QUILLET_SOAK_SECONDS
// changes the length): a line typed every second must reach the server within a second of the
// client's own time throughout, the client's resident memory must stay under a bound, and its
// settings files must be well-formed XML afterwards. The sim stamps each line's arrival with the
// monotonic clock this test reads too.
//
// The client's own time is the wall time less what a busy machine took from it: the kernel counts how
// long each thread was ready to run but waited for a CPU (client_clock below). A typed line is judged on
// its delay less that wait, of which at most a set share of the delay is excused (line_own_ms): a client
// that holds a line asleep spends its own time doing so, and one that holds it running or spinning on
// sched_yield is mostly counted as waiting for a CPU on a loaded machine, so without the limit a hold
// spent runnable would be excused whole. The waits for the client to connect, come back and quit are
// counted in its own time too.
//
// The sim resets each session after a third of the soak, once the long line without a line feed (a few
// seconds into the first session) has ended; the test then types "connect" until the client is back, and
// a line whose second had not run out when its session was reset is not held against the client. The soak
// goes on until that reset has come (for at most its length again), and fails if it never did.
#include "x_keyboard.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <sstream>

using namespace e2e;

namespace {

// Resident memory bound for the client under AddressSanitizer, in kB. The soak sends 20 MB of text
// without a line feed and some MB of bursts; the AddressSanitizer client peaked at 570 to 620 MB in
// the soaks measured here (and near 800 MB after 80 MB of a 100 MB line), so the whole soak should stay
// well under 1 GB. The bound leaves half as much again for the toolkit and slower machines, and still
// catches memory that grows without end.
const long rss_bound_kb = 1500L * 1024;

// The line without a line feed that the sim streams once, in MB, at the start of the first session: large
// enough to be taken in many reads and ticks, wrapped into some 240,000 rows of the main text and held
// in its scrollback, small enough that the sanitizer client takes it early in the soak on a loaded machine
// and the bursts and the reset that follow it get the rest. Measured here on two cores: 1.8 s with
// nothing else on them, 0.8 to 4.4 s with four busy loops on other cores, 3.1 to 11.2 s with the loops on
// the same two cores. 100 MB (which also takes the main text to its cap of a million rows) took 12 s
// with nothing else on the cores and 82 s with the loops on them: longer than the soak.
const int long_line_mb = 20;

// The largest share of a line's delay, in percent, that is excused as the client's wait for a CPU: so a
// client that holds a line for 1.5 s, asleep, busy or spinning on sched_yield, shows more than 1 s of its
// own time however much of the hold it spent waiting for a CPU (1.5 s less 30% is 1.05 s). Measured here
// (sanitizer build, the soak on two cores, a hold of 1.5 s every 5 s in the record path): with four busy
// loops on other cores a healthy client's slowest line took 253 and 763 ms in two runs, and the holds made
// 4 and 8 lines late (asleep), 4 and 7 (busy), 6 and 4 (sched_yield). With the four loops on the soak's own
// two cores the holds made 8 (asleep), 15 (busy) and 5 (sched_yield) lines late (the busy hold's slowest
// line, 2961 ms with 1987 ms of waiting, and the sched_yield hold's, 2292 ms with 2019 ms, count only
// because of the limit), and a healthy client passed once (its slowest line 1035 ms, 695 ms of it
// waiting) but failed twice on a busier machine: once by a line of 1.7 s, 70% of it waiting, and once
// with lines of up to 11.6 s that no share below a third excuses. There the soak cannot always tell a
// healthy client from a held one.
const long long excused_share_percent = 30;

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

// The client's own time: the wall time less the time its main thread (which reads the keys, the
// server and the socket) was ready to run but waited for a CPU. The time the client's other threads
// ran meanwhile is not excused, as they may be what kept the main thread waiting. Where the kernel
// keeps no such figures nothing is excused and the client's own time is the wall time.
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
        long long run = 0;
        if (pid <= 0 || !read_schedstat(dir + "/" + std::to_string(pid) + "/schedstat", run, a.main_wait_ns))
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

    // The figures at monotonic time ms, interpolated between the readings around it (before the first
    // or after the last reading, that reading's).
    cpu_account at(long long ms) const
    {
        if (readings.empty()) return cpu_account{};
        auto after = std::lower_bound(readings.begin(), readings.end(), ms,
                                      [](const cpu_account &a, long long t) { return a.ms < t; });
        if (after == readings.begin()) return readings.front();
        if (after == readings.end()) return readings.back();
        const cpu_account &lo = *(after - 1), &hi = *after;
        double f = hi.ms == lo.ms ? 1.0 : (double)(ms - lo.ms) / (double)(hi.ms - lo.ms);
        cpu_account x;
        x.ms = ms;
        x.main_wait_ns = lo.main_wait_ns + (long long)(f * (double)(hi.main_wait_ns - lo.main_wait_ns));
        x.others_run_ns = lo.others_run_ns + (long long)(f * (double)(hi.others_run_ns - lo.others_run_ns));
        return x;
    }

    // What the machine took from the client between two monotonic times, in ms (never negative).
    long long taken_ms(long long from, long long to) const
    {
        cpu_account a = at(from), b = at(to);
        long long ns = (b.main_wait_ns - a.main_wait_ns) - (b.others_run_ns - a.others_run_ns);
        return ns > 0 ? ns / 1000000 : 0;
    }

    long long own_ms(long long from, long long to) const { return (to - from) - taken_ms(from, to); }

    // A typed line's delay in the client's own time: as own_ms, with no more than excused_share_percent
    // of the delay excused.
    long long line_own_ms(long long from, long long to) const
    {
        long long wall = to - from, taken = taken_ms(from, to), most = wall * excused_share_percent / 100;
        return wall - (taken < most ? taken : most);
    }
};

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
            if (!sim.pump(100)) usleep(100000);  // the sim has stopped: nothing to wait for there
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
    frame = frame.substr(0, frame.find('\n'));

    struct typed_line {
        std::string text;
        int session;
        long long pressed;  // when xdotool was started to press Return
        long long key_ms;   // how long that xdotool took to start, press and end
    };
    std::vector<typed_line> typed;
    int session = 1;
    std::string failures, excuses;
    long long key_ms = 0;
    auto type = [&](const std::string &text, long long *pressed) {
        xdotool({"windowfocus", frame});
        bool ok = xdotool({"type", "--delay", "5", text});
        clock.read();
        *pressed = now_ms();
        ok = ok && xdotool({"key", "Return"});
        key_ms = now_ms() - *pressed;
        return ok;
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
        typed_line t{"soak line " + std::to_string(n), session, 0, 0};
        ASSERT_TRUE(type(t.text, &t.pressed));
        t.key_ms = key_ms;
        typed.push_back(t);
        sample(start + (long long)n * 1000);
    }
    sample(now_ms() + 1500);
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
        long long delay, taken, own, key_ms;
    };
    std::vector<judged> slowest;
    for (const typed_line &t : typed) {
        auto it = got.find(t.text);
        long long delay = it == got.end() ? -1 : it->second.ms - t.pressed;
        long long own = delay < 0 ? -1 : clock.line_own_ms(t.pressed, it->second.ms);
        if (delay >= 0) slowest.push_back({t.text, delay, clock.taken_ms(t.pressed, it->second.ms), own, t.key_ms});
        if (delay > 1000) late_by_wall++;
        if (delay > worst) {
            worst = delay;
            worst_taken = delay - own;
        }
        if (own > worst_own) worst_own = own;
        if (delay >= 0 && own <= 1000) continue;
        long long reset = reset_time(sim.out, t.session);
        if (reset >= 0 && (reset <= t.pressed || clock.line_own_ms(t.pressed, reset) <= 1000)) {
            if (excused++ < 10)
                excuses += "  '" + t.text + "' " +
                           (delay < 0 ? std::string("never arrived") :
                                        "arrived after " + std::to_string(delay) + " ms") +
                           (reset <= t.pressed ? std::string(", typed after") :
                                                 ", typed " + std::to_string(reset - t.pressed) + " ms (" +
                                                     std::to_string(clock.line_own_ms(t.pressed, reset)) +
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
    // The five slowest lines, with the client's whole wait for a CPU (before the limit on what is excused)
    // and the time the xdotool that pressed Return took from its start to its end.
    std::sort(slowest.begin(), slowest.end(), [](const judged &a, const judged &b) { return a.delay > b.delay; });
    for (size_t i = 0; i < slowest.size() && i < 5; i++)
        printf("  '%s': %lld ms, %lld ms of them waiting for a CPU, %lld ms of the client's own time (xdotool %lld ms)\n",
               slowest[i].text.c_str(), slowest[i].delay, slowest[i].taken, slowest[i].own, slowest[i].key_ms);
    printf("%s", excuses.c_str());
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
