// sound_registry_bench.cpp - what a flood of "sound" records for ever-new names of files that do not
// exist costs the window's thread once the sound registry is full, and whether a real sound asked for
// after the flood still plays. Goal: a name costs the same whatever the registry holds, no more than it
// did when a full registry simply refused new names.
//
// BM_MissingNameFlood/<n>/<level>: n records, each naming another missing sound ("missing/m0",
// "missing/m1", ...), handed one after the other to xirr_soundpack::parse_audio_tag on this thread as the
// window's tick would (it takes in the decoder thread's finished lookups itself), with the debug log at
// <level> (1 is the client's own; the log goes to a file in a private HOME). Then one record for a sound
// that is in the pack (a short mono file of the ogg_decode fuzz corpus, found from this source file's
// path), waited for. Counters: us_per_name, this thread's CPU time per record over all n; us_per_name_full
// the same for the records after the registry first held XIRR_SOUND_REGISTRY_MAX effects;
// worst_batch_us_per_name, the dearest batch of 1,000 records after that, per record; wall_s, the flood's
// elapsed time; registry, the effects held at the end; played, 1 when the real sound afterwards made a
// player. The registry is the process's: run one case per process (--benchmark_filter).
//
// The file uses nothing but the sound pack's public interface, so it builds against an older tree too:
// copy it into that tree's bench/ and build it there. Measure in a Release build without sanitizers.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "audio_output.h"
#include "config_dir.h"
#include "debug_log.h"
#include "soundpack.h"

namespace {

double thread_cpu_us()
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

// A private HOME with the configuration directory, the debug log in it, and the real sound in the pack.
std::string set_up(int level)
{
    char home[] = "/tmp/quillet-registry-bench-XXXXXX";
    if (!mkdtemp(home)) abort();
    setenv("HOME", home, 1);
    xirr_warnings_disable();
    xirr_debug_level = level;
    if (!xirr_client_set_up_config_directory("Morvane")) abort();
    std::string dir = xirr_client_get_config_directory();
    xirr_client_set_debug_logfile_name((std::string(home) + "/debug.log").c_str());
    mkdir((dir + "/soundpack").c_str(), 0700);
    mkdir((dir + "/soundpack/bench").c_str(), 0700);
    std::string here = __FILE__;
    std::string source = here.substr(0, here.rfind("/bench/")) + "/fuzz/corpus/ogg_decode/mono.ogg";
    FILE *in = fopen(source.c_str(), "rb");
    FILE *out = fopen((dir + "/soundpack/bench/chime.ogg").c_str(), "wb");
    if (!in || !out) abort();
    char buf[65536];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, in)) > 0)
        if (fwrite(buf, 1, got, out) != got) abort();
    fclose(in);
    if (fclose(out) != 0) abort();
    return home;
}

void BM_MissingNameFlood(benchmark::State &state)
{
    const int n = (int)state.range(0);
    const int level = (int)state.range(1);
    if (xirr_soundpack::registry_count() != 0) {
        state.SkipWithError("the registry is not empty: run one case per process");
        return;
    }
    set_up(level);
    audio_enabled.store(1);  // output on without a stream: a player stays in the active list
    char name[64];
    for (auto _ : state) {
        const int batch = 1000;
        double full_start = -1, worst_batch = 0, batch_start = 0;
        int full_from = -1;
        auto t0 = std::chrono::steady_clock::now();
        const double cpu0 = thread_cpu_us();
        for (int i = 0; i < n; i++) {
            if (full_from < 0 && xirr_soundpack::registry_count() >= XIRR_SOUND_REGISTRY_MAX) {
                full_from = i;
                full_start = thread_cpu_us();
                batch_start = full_start;
            }
            snprintf(name, sizeof name, "missing/m%d", i);
            xirr_soundpack::parse_audio_tag(name);
            if (full_from >= 0 && (i - full_from) % batch == batch - 1) {
                double now = thread_cpu_us();
                if (now - batch_start > worst_batch) worst_batch = now - batch_start;
                batch_start = now;
            }
        }
        const double cpu1 = thread_cpu_us();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        xirr_soundpack::wait_for_decoder(120000);

        xirr_soundpack::parse_audio_tag("bench/chime");
        xirr_soundpack::wait_for_decoder(60000);
        sound_effect *chime = xirr_soundpack::find_or_create_sound("soundpack/bench/chime.ogg");

        state.counters["us_per_name"] = (cpu1 - cpu0) / n;
        state.counters["us_per_name_full"] = full_from >= 0 && full_from < n ? (cpu1 - full_start) / (n - full_from) : 0;
        state.counters["worst_batch_us_per_name"] = worst_batch / batch;
        state.counters["wall_s"] = wall;
        state.counters["registry"] = xirr_soundpack::registry_count();
        state.counters["played"] = chime && chime->playout_count > 0 ? 1 : 0;
    }
    audio_enabled.store(0);
    reap_audio_objects();
}

BENCHMARK(BM_MissingNameFlood)->Args({100000, 1})->Args({100000, 0})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
