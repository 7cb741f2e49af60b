// connect_paint_gap_bench.cpp - the longest gap between two paints of a window while the game connection
// connects to a server that accepts the TCP connection but never speaks (goal: under 100 ms).
//
// The stand-in server is a loopback socket that listens and never accepts: the kernel completes the TCP
// connect, so the client's TLS hello waits for an answer that never comes, until the handshake bound
// ends the attempt. A 20 ms timer does what the frame's tick does with the connection (poll it, then
// ask for a repaint); the paint handler notes the time of every paint. Needs a display: run it under
// xvfb-run -a. Counters: longest_gap_ms (between two paints, from the first poll until the attempt was
// reported closed), paints, attempt_ms (how long the attempt lasted). BM_TicksWithoutConnection runs the
// same loop for 10 s without a connection: the paint gaps the machine itself gives, for comparison.
//
// BM_ConnectWithSlowLookup: the server is named ("localhost") and its name server takes 3 s to answer;
// the answer is a closed port, so the attempt ends with the refused connect soon after the lookup. The
// slow name server is getaddrinfo itself, defined in this program: it waits, then asks the C library's.
// The file depends on nothing but the game connection's public interface, so it builds against an
// older tree too (copy it into that tree's bench/) and measures that tree's connect the same way.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_connection.h"
#include "threads.h"
#include "tls_context.h"

#include "bench_toolkit.h"

// How long the stand-in name server takes (0: it answers at once). Set before a run, read by lookups.
static std::atomic<int> slow_lookup_ms{0};

// The name server of this program: every lookup of the game connection (or of its worker thread) comes
// here, waits slow_lookup_ms, then gets the C library's answer.
extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    typedef int (*real_getaddrinfo)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static real_getaddrinfo real = (real_getaddrinfo)dlsym(RTLD_NEXT, "getaddrinfo");
    if (slow_lookup_ms.load() > 0) xirr_sleep_ms(slow_lookup_ms.load());
    return real ? real(node, service, hints, result) : EAI_FAIL;
}

namespace {

bool toolkit_ready() { return xirr_bench_toolkit_ready("connect_paint_gap_bench", false); }

struct quiet_sink : xirr_stream_sink {
    int closed = 0;
    void route_text(const char *, int32_t) override {}
    void process_tagged_data(const char *, const char *, int32_t) override {}
    void set_normal_entry() override {}
    void set_hidden_entry() override {}
    void ring_bell() override {}
    void show_connection_closed(const char *) override { closed = 1; }
};

class tick_timer : public wxTimer {
public:
    xirr_game_connection *connection = nullptr;
    quiet_sink *sink = nullptr;
    xirr_bench_paint_window *window = nullptr;
    wxEventLoopBase *loop = nullptr;
    int64_t first_poll_us = 0, closed_us = 0;
    void Notify() override
    {
        if (!first_poll_us) first_poll_us = xirr_gettimeofday_useconds();
        if (connection) connection->poll(10000);
        window->Refresh(false);
        int over = connection ? sink->closed : xirr_gettimeofday_useconds() - first_poll_us >= 10000000;
        if (over && !closed_us) {
            closed_us = xirr_gettimeofday_useconds();
            loop->ScheduleExit();
        }
    }
};

// A loopback port that listens and never accepts; its descriptor, or -1.
int silent_listener(int *port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (bind(fd, (struct sockaddr *)&a, sizeof a) != 0 || listen(fd, 4) != 0 ||
        getsockname(fd, (struct sockaddr *)&a, &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

// A loopback port that nothing listens on (a connect to it is refused), or 0.
int closed_port()
{
    int port = 0;
    int fd = silent_listener(&port);
    if (fd < 0) return 0;
    close(fd);
    return port;
}

}  // namespace

// with_connection 0: ticks only; 1: a silent server at 127.0.0.1; 2: "localhost" whose lookup takes
// 3 s, then a closed port.
static void run_ticks(benchmark::State &state, int with_connection)
{
    if (!toolkit_ready()) {
        state.SkipWithError("no display");
        return;
    }
    xirr_ssl_startup();
    double longest_ms = 0, paints = 0, attempt_ms = 0;
    for (auto _ : state) {
        int port = 0;
        int listener = silent_listener(&port);
        if (listener < 0) {
            state.SkipWithError("cannot listen on loopback");
            return;
        }
        if (with_connection == 2) {
            setenv("QUILLET_GAME_SERVER", ("localhost:" + std::to_string(closed_port())).c_str(), 1);
            slow_lookup_ms.store(3000);
        } else {
            setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
        }
        wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(420, 340));
        xirr_bench_paint_window *window = new xirr_bench_paint_window(frame);
        frame->Show();
        quiet_sink sink;
        xirr_game_connection *connection = with_connection ? new xirr_game_connection(&sink) : nullptr;
        if (connection) connection->known_servers.set_directory("/nonexistent-bench-dir");
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        tick_timer timer;
        timer.connection = connection;
        timer.sink = &sink;
        timer.window = window;
        timer.loop = &loop;
        timer.Start(20);
        loop.Run();
        timer.Stop();
        // From the first poll (a blocking connect starts there) to each paint after it.
        int64_t last = timer.first_poll_us;
        double longest = 0;
        int counted = 0;
        for (int64_t t : window->paints) {
            if (t < timer.first_poll_us || t > timer.closed_us) continue;
            longest = std::max(longest, (t - last) / 1000.0);
            last = t;
            counted++;
        }
        if (!counted) longest = (timer.closed_us - timer.first_poll_us) / 1000.0;
        longest_ms = std::max(longest_ms, longest);
        paints += counted;
        attempt_ms += (timer.closed_us - timer.first_poll_us) / 1000.0;
        slow_lookup_ms.store(0);
        delete connection;
        frame->Destroy();
        while (loop.Pending()) loop.Dispatch();
        close(listener);
    }
    state.counters["longest_gap_ms"] = longest_ms;
    state.counters["paints"] = paints / (double)state.iterations();
    state.counters["attempt_ms"] = attempt_ms / (double)state.iterations();
}

static void BM_ConnectToSilentServer(benchmark::State &state) { run_ticks(state, 1); }
static void BM_TicksWithoutConnection(benchmark::State &state) { run_ticks(state, 0); }
static void BM_ConnectWithSlowLookup(benchmark::State &state) { run_ticks(state, 2); }
BENCHMARK(BM_ConnectToSilentServer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectWithSlowLookup)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TicksWithoutConnection)->Iterations(1)->Unit(benchmark::kMillisecond);
