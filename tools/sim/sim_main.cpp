// sim_main.cpp - morvane-sim: the local stand-in for the Morvane game server and its web host.
//
// It listens on loopback only: a TLS game port (with a certificate authority made at start and
// written to a file the client trusts through QUILLET_CA_FILE) and a plain HTTP web host serving a
// synthesised sound pack. The game port plays one of four modes: "world" (a small game to play),
// "script" (a file of steps, for tests), "flood" (a seeded transcript, for ingest benchmarks) or
// "hostile" (a seeded stream of what no honest server sends, for soak tests).
// When both ports listen it prints one line for scripts to read:
//   morvane-sim ready game_port=<n> web_port=<n> ca_file=<path> mode=<mode> tls=<yes|no>
#include "sim_conn.h"
#include "sim_flood.h"
#include "sim_hostile.h"
#include "sim_http.h"
#include "sim_net.h"
#include "sim_script.h"
#include "sim_sound.h"
#include "sim_tls.h"
#include "sim_util.h"
#include "sim_world.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Parses the command line and opens the game and web listeners on loopback. It then prepares what
// the mode needs (script steps or a flood transcript), makes a TLS identity, writes its CA
// certificate, builds the sound pack, starts the web host and prints the ready line. The accept
// loop runs each game connection on its own thread in a session_slot, reaps finished slots each
// turn, caps live sessions at 16 and honours --once and --exit-after. Signals and the time limit
// both act through request_stop, which every loop polls. Exit status is 2 for setup errors, 1 if
// any session failed, else 0.
struct options {
    std::string listen = "127.0.0.1";
    int game_port = 0;
    int web_port = 0;
    std::string ca_file;
    std::string mode = "world";
    std::string script;
    int flood_mb = 10;
    sim::flood_route flood_route;
    long long seed = 1;
    int flood_wait_s = 60;
    bool plain = false;
    bool once = false;
    int exit_after_s = 0;
    sim::world_options world;
    sim::hostile_options hostile;
};

const char usage[] =
    "usage: morvane-sim [options]\n"
    "  --listen ADDR        loopback address to listen on (127.0.0.1, ::1 or localhost; others are refused)\n"
    "  --game-port N        TLS game port (0 = ephemeral, the default)\n"
    "  --web-port N         HTTP web host port (0 = ephemeral, the default)\n"
    "  --ca-file PATH       where to write the CA certificate (default: a private temporary folder)\n"
    "  --mode MODE          world (default), script, flood or hostile\n"
    "  --script FILE        the steps for --mode script\n"
    "  --flood-mb N         transcript size for --mode flood, in MB of 1,000,000 bytes (default 10)\n"
    "  --flood-route R      where the flood's text goes: main (default), divert (one popup window),\n"
    "                       popups:N (N popup windows, appended in turn) or channels:N (N channels)\n"
    "  --seed N             transcript seed, and the hostile mode's (default 1)\n"
    "  --reset-after S      hostile mode: reset each session after S seconds (default 20, 0 = never)\n"
    "  --long-line-mb N     hostile mode: the one line without a line feed, in MB (default 100, 0 = none)\n"
    "  --flood-wait S       bound on waiting for the client during a flood (default 60)\n"
    "  --password-env VAR   take the world's password from environment variable VAR\n"
    "                       (default: any non-empty password is accepted)\n"
    "  --idle-timeout S     close a world session after S seconds without input (default 3600)\n"
    "  --sky-period S       real seconds per ten game minutes (default 20)\n"
    "  --round-ms N         length of a combat round (default 1500)\n"
    "  --plain              game port without TLS (for yardstick clients, or as a peer that never\n"
    "                       answers a TLS handshake)\n"
    "  --once               exit when the first game session ends\n"
    "  --exit-after S       exit after S seconds in any case (0 = no limit, the default)\n";

// Returns 2 so main can return it directly, keeping setup errors apart from the 1 used for failed
// sessions.
int fail(const std::string &why)
{
    fprintf(stderr, "morvane-sim: %s\n", why.c_str());
    return 2;
}

// Every option except --help, --plain and --once takes the next argument as its value, so the
// value check comes before the name check. A trailing "--bogus" therefore reports "needs a value",
// not "unknown option". Repeated options override earlier ones, and --help exits at once with
// status 0.
int parse_options(int argc, char **argv, options &o, std::string &err)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            fputs(usage, stdout);
            exit(0);
        }
        if (a == "--plain") {
            o.plain = true;
            continue;
        }
        if (a == "--once") {
            o.once = true;
            continue;
        }
        if (i + 1 >= argc) {
            err = "option " + a + " needs a value (see --help)";
            return 0;
        }
        std::string v = argv[++i];
        long long n = 0;
        // Range-checks v through parse_int, storing the result in n or setting err and returning
        // false.
        auto number = [&](long long lo, long long hi) {
            if (!sim::parse_int(v, lo, hi, n)) {
                err = "bad value '" + v + "' for " + a;
                return false;
            }
            return true;
        };
        if (a == "--listen") {
            o.listen = v;
        } else if (a == "--game-port") {
            if (!number(0, 65535))
                return 0;
            o.game_port = (int)n;
        } else if (a == "--web-port") {
            if (!number(0, 65535))
                return 0;
            o.web_port = (int)n;
        } else if (a == "--ca-file") {
            o.ca_file = v;
        } else if (a == "--mode") {
            if (v != "world" && v != "script" && v != "flood" && v != "hostile") {
                err = "unknown mode '" + v + "' (world, script, flood or hostile)";
                return 0;
            }
            o.mode = v;
        } else if (a == "--script") {
            o.script = v;
        } else if (a == "--flood-mb") {
            if (!number(1, 4096))
                return 0;
            o.flood_mb = (int)n;
        } else if (a == "--flood-route") {
            if (!sim::parse_flood_route(v, o.flood_route)) {
                err = "bad value '" + v + "' for --flood-route (main, divert, popups:N or channels:N)";
                return 0;
            }
        } else if (a == "--seed") {
            // The same seed drives the flood transcript and the hostile generator. The lower bound
            // of 0 keeps the cast to uint64_t from wrapping.
            if (!number(0, 0x7fffffffffffffffll))
                return 0;
            o.seed = n;
            o.hostile.seed = (uint64_t)n;
        } else if (a == "--flood-wait") {
            if (!number(1, 3600))
                return 0;
            o.flood_wait_s = (int)n;
        } else if (a == "--password-env") {
            // The password is read once, when this option is parsed; an unset or empty variable is
            // refused.
            const char *p = getenv(v.c_str());
            if (!p || !*p) {
                err = "environment variable " + v + " is not set or empty";
                return 0;
            }
            o.world.password = p;
        } else if (a == "--idle-timeout") {
            if (!number(1, 86400))
                return 0;
            o.world.idle_timeout_s = (int)n;
        } else if (a == "--sky-period") {
            if (!number(1, 3600))
                return 0;
            o.world.sky_period_s = (int)n;
        } else if (a == "--round-ms") {
            if (!number(100, 60000))
                return 0;
            o.world.round_ms = (int)n;
        } else if (a == "--reset-after") {
            if (!number(0, 86400))
                return 0;
            o.hostile.reset_after_s = (int)n;
        } else if (a == "--long-line-mb") {
            if (!number(0, 4096))
                return 0;
            o.hostile.long_line_mb = (int)n;
        } else if (a == "--exit-after") {
            if (!number(0, 7 * 86400))
                return 0;
            o.exit_after_s = (int)n;
        } else {
            err = "unknown option " + a + " (see --help)";
            return 0;
        }
    }
    // Checked after the loop, so --script may come before or after --mode. With any other mode
    // --script is ignored.
    if (o.mode == "script" && o.script.empty()) {
        err = "--mode script needs --script FILE";
        return 0;
    }
    return 1;
}

void on_signal(int)
{
    // Only requests a stop. The loops see it within their bounded waits, e.g. the 500 ms accepts.
    sim::request_stop();
}

// One game connection running on its own thread.
struct session_slot {
    std::thread worker;
    // Set by the session thread as its last step and read by the accept loop, which joins only
    // slots marked done, so that join returns at once.
    std::atomic<bool> done{false};
};

// One instance lives in main and outlives every session, since main joins each worker before
// returning. Sessions read opt, steps, flood and ctx without locks. failures is atomic because
// several sessions may bump it. ctx is null for --plain.
struct shared_state {
    const options *opt;
    sim::hostile_options *hostile;  // the long line is taken once across sessions
    SSL_CTX *ctx;
    std::vector<sim::script_step> steps;
    sim::flood_transcript flood;
    std::atomic<int> failures{0};
};

// Only a failed open and a failed script count as failures; the flood, hostile and world outcomes
// are not counted. The mode was validated in parsing, so the final branch means "world".
void run_session(shared_state *st, int fd, int id, session_slot *slot)
{
    sim::conn c;
    std::string err;
    sim::out_line("game " + std::to_string(id) + " connected");
    if (sim::conn_open(c, fd, st->ctx, 10000, err)) {
        if (st->opt->mode == "script") {
            if (!sim::run_script(c, id, st->steps))
                st->failures++;
        } else if (st->opt->mode == "flood") {
            sim::flood_session(c, id, st->flood, st->opt->flood_wait_s);
        } else if (st->opt->mode == "hostile") {
            sim::hostile_session(c, id, *st->hostile);
        } else {
            sim::world_session(c, id, st->opt->world);
        }
    } else {
        sim::out_line("game " + std::to_string(id) + " closed (" + err + ")");
        st->failures++;
    }
    slot->done = true;
}

}  // namespace

int main(int argc, char **argv)
{
    options o;
    std::string err;
    if (!parse_options(argc, argv, o, err))
        return fail(err);

    // With SIGPIPE ignored, writes to a vanished peer return an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa;
    // Zeroing sa also zeroes sa_flags, so SA_RESTART is not set.
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    // Listeners first: a refused address ends the run before anything is made.
    int game_port = 0, web_port = 0;
    // When 0 was asked for, game_port receives the port the system chose; the ready line reports
    // it.
    int game_fd = sim::listen_loopback(o.listen, o.game_port, game_port, err);
    if (game_fd < 0)
        return fail(err);
    int web_fd = sim::listen_loopback(o.listen, o.web_port, web_port, err);
    if (web_fd < 0) {
        close(game_fd);
        return fail(err);
    }

    shared_state st;
    st.opt = &o;
    st.hostile = &o.hostile;
    // The script is loaded and the flood built before the TLS identity and the ready line, so a
    // bad script ends the run before anything else is made.
    if (o.mode == "script" && !sim::load_script(o.script, st.steps, err)) {
        close(game_fd);
        close(web_fd);
        return fail(err);
    }
    if (o.mode == "flood")
        sim::make_flood(st.flood, o.flood_mb, (uint64_t)o.seed, o.flood_route);

    sim::tls_identity tls;
    if (!sim::make_tls_identity(tls, err)) {
        close(game_fd);
        close(web_fd);
        return fail(err);
    }
    std::string temp_dir;
    if (o.ca_file.empty()) {
        const char *tmp = getenv("TMPDIR");
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is copied into a
        // writable, NUL-ended buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/morvane-sim.XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            sim::free_tls_identity(tls);
            close(game_fd);
            close(web_fd);
            return fail("cannot make a temporary folder for the CA file");
        }
        temp_dir = buf.data();
        // Rewriting ca_file lets the ready line and the cleanup use the generated path.
        o.ca_file = temp_dir + "/ca.pem";
    }
    if (!sim::write_file_atomic(o.ca_file, tls.ca_pem, err)) {
        sim::free_tls_identity(tls);
        close(game_fd);
        close(web_fd);
        if (!temp_dir.empty())
            rmdir(temp_dir.c_str());
        return fail(err);
    }
    // With --plain the CA file is still written and reported, but conn_open gets no TLS context.
    st.ctx = o.plain ? nullptr : tls.ctx;

    sim::sound_pack pack;
    if (!sim::make_sound_pack(pack, err)) {
        sim::free_tls_identity(tls);
        close(game_fd);
        close(web_fd);
        return fail(err);
    }
    sim::web_host web;
    if (!sim::web_host_start(web, web_fd, &pack)) {
        sim::free_tls_identity(tls);
        close(game_fd);
        close(web_fd);
        return fail("cannot start the web host thread");
    }

    // Printed only after both listeners and the web host are up, so a script may connect as soon
    // as it reads this line.
    sim::out_line("morvane-sim ready game_port=" + std::to_string(game_port) + " web_port=" +
                  std::to_string(web_port) + " ca_file=" + o.ca_file + " mode=" + o.mode +
                  " tls=" + (o.plain ? "no" : "yes"));

    const int max_sessions = 16;
    std::list<std::unique_ptr<session_slot>> slots;
    // A stop_at of 0 means no limit. With --exit-after 30 it becomes the current time plus 30000
    // ms.
    int64_t stop_at = o.exit_after_s > 0 ? sim::now_ms() + (int64_t)o.exit_after_s * 1000 : 0;
    int next_id = 1;
    bool first_started = false;
    while (!sim::stop_requested()) {
        if (stop_at && sim::now_ms() >= stop_at) {
            sim::out_line("morvane-sim time limit reached");
            sim::request_stop();
            break;
        }
        // Joins and drops finished sessions; joining here never waits, because done is the
        // worker's last write.
        for (auto it = slots.begin(); it != slots.end();) {
            if ((*it)->done) {
                (*it)->worker.join();
                it = slots.erase(it);
            } else {
                ++it;
            }
        }
        // With --once the loop ends after the first session has been accepted and its slot reaped.
        if (o.once && first_started && slots.empty())
            break;
        // The 500 ms bound makes the loop recheck the stop flag, the time limit and finished slots
        // about twice a second.
        int fd = sim::accept_bounded(game_fd, 500);
        if (fd < 0)
            continue;
        // A connection over the 16-session cap, or any after the first under --once, is closed
        // without a session or an id.
        if ((int)slots.size() >= max_sessions || (o.once && first_started)) {
            close(fd);
            continue;
        }
        first_started = true;
        // Slots are heap objects in a std::list, so a slot's address stays fixed while its thread
        // runs and other slots are erased.
        slots.push_back(std::make_unique<session_slot>());
        session_slot *slot = slots.back().get();
        slot->worker = std::thread(run_session, &st, fd, next_id++, slot);
    }
    // Requested again because the loop may end through --once without a stop. Sessions and the web
    // host both end on it.
    sim::request_stop();
    for (auto &s : slots)
        s->worker.join();
    web_host_join(web);
    close(game_fd);
    sim::free_tls_identity(tls);
    if (!temp_dir.empty()) {
        // Only a folder and CA file made here are removed; a path given with --ca-file is left in
        // place.
        unlink(o.ca_file.c_str());
        rmdir(temp_dir.c_str());
    }
    sim::out_line("morvane-sim stopped");
    return st.failures > 0 ? 1 : 0;
}
