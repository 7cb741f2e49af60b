// lookup_reconnect_bench.cpp - a player reconnecting again and again while the name server hangs: the
// threads the process is left with and the longest gap between two paints of a window meanwhile.
//
// The name server of this program is getaddrinfo itself, defined here: while the bench runs every lookup
// hangs (for at most two minutes, so nothing is left behind for long). 24 cycles: connect to the game
// server by name, tick for 200 ms (a 20 ms timer polls the connection and asks for a repaint, as the
// frame's tick does), disconnect. Counters: threads_before and threads_after (entries of /proc/self/task
// before the first cycle and after the last), lookups_started (calls that reached the name server) and
// longest_gap_ms (between two paints, over all the cycles). Needs a display: run it under xvfb-run -a.
// The file depends on nothing but the game connection's public interface, so it builds against an older
// tree too (copy it into that tree's bench/) and measures that tree's connect the same way.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <dirent.h>
#include <dlfcn.h>
#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "game_connection.h"
#include "threads.h"
#include "tls_context.h"

#include "bench_toolkit.h"

namespace {

std::mutex &hang_mutex()
{
    static std::mutex *m = new std::mutex;  // left to the process's end: hung lookups may still hold it
    return *m;
}
std::condition_variable &hang_released()
{
    static std::condition_variable *c = new std::condition_variable;
    return *c;
}
bool hanging = false;
int lookups_started = 0;

}  // namespace

// Every lookup of the process comes here: while hanging is set it waits (at most 120 s), then fails.
extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    std::unique_lock<std::mutex> lock(hang_mutex());
    lookups_started++;
    if (hanging) {
        hang_released().wait_for(lock, std::chrono::seconds(120), [] { return !hanging; });
        return EAI_AGAIN;
    }
    lock.unlock();
    typedef int (*real_getaddrinfo)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static real_getaddrinfo real = (real_getaddrinfo)dlsym(RTLD_NEXT, "getaddrinfo");
    return real ? real(node, service, hints, result) : EAI_FAIL;
}

namespace {

int thread_count()
{
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    if (!d) return -1;
    while (struct dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}

struct quiet_sink : xirr_stream_sink {
    void route_text(const char *, int32_t) override {}
    void process_tagged_data(const char *, const char *, int32_t) override {}
    void set_normal_entry() override {}
    void set_hidden_entry() override {}
    void ring_bell() override {}
};

#define CYCLES 24
#define CYCLE_MS 200

// One cycle per CYCLE_MS: disconnect the attempt before, connect again; polls every 20 ms in between.
class cycle_timer : public wxTimer {
public:
    xirr_game_connection *connection = nullptr;
    xirr_bench_paint_window *window = nullptr;
    wxEventLoopBase *loop = nullptr;
    int64_t cycle_start_us = 0;
    int cycles = 0;
    void Notify() override
    {
        int64_t now = xirr_gettimeofday_useconds();
        if (cycles == 0 || now - cycle_start_us >= CYCLE_MS * 1000) {
            if (cycles > 0) connection->close("Disconnecting.");
            if (cycles == CYCLES) {
                loop->ScheduleExit();
                return;
            }
            connection->connect(0);
            cycles++;
            cycle_start_us = now;
        }
        connection->poll(10000);
        window->Refresh(false);
    }
};

}  // namespace

static void BM_ReconnectWhileNameServerHangs(benchmark::State &state)
{
    if (!xirr_bench_toolkit_ready("lookup_reconnect_bench", false)) {
        state.SkipWithError("no display");
        return;
    }
    xirr_ssl_startup();
    setenv("QUILLET_GAME_SERVER", "game.example:4000", 1);
    double longest_ms = 0, threads_before = 0, threads_after = 0, started = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(hang_mutex());
            hanging = true;
            lookups_started = 0;
        }
        wxFrame *frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(420, 340));
        xirr_bench_paint_window *window = new xirr_bench_paint_window(frame);
        frame->Show();
        quiet_sink sink;
        xirr_game_connection connection(&sink);
        connection.known_servers.set_directory("/nonexistent-bench-dir");
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        while (loop.Pending()) loop.Dispatch();
        threads_before = thread_count();
        int64_t first_us = xirr_gettimeofday_useconds();
        cycle_timer timer;
        timer.connection = &connection;
        timer.window = window;
        timer.loop = &loop;
        timer.Start(20);
        loop.Run();
        timer.Stop();
        int64_t end_us = xirr_gettimeofday_useconds();
        threads_after = thread_count();
        int64_t last = first_us;
        for (int64_t t : window->paints) {
            if (t < first_us || t > end_us) continue;
            longest_ms = std::max(longest_ms, (t - last) / 1000.0);
            last = t;
        }
        longest_ms = std::max(longest_ms, (end_us - last) / 1000.0);
        {
            std::lock_guard<std::mutex> lock(hang_mutex());
            started = lookups_started;
            hanging = false;
        }
        hang_released().notify_all();
        frame->Destroy();
        while (loop.Pending()) loop.Dispatch();
    }
    state.counters["threads_before"] = threads_before;
    state.counters["threads_after"] = threads_after;
    state.counters["lookups_started"] = started;
    state.counters["longest_gap_ms"] = longest_ms;
}
BENCHMARK(BM_ReconnectWhileNameServerHangs)->Iterations(1)->Unit(benchmark::kMillisecond);
