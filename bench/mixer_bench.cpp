// mixer_bench.cpp - the mixer's cost per second of audio: 44100 frames pulled through mix_audio_sample
// (one lock per frame, soft clip) with 8 sounds playing, as the stream callback pulls them, but with no
// device, so the figure is the mixer's own. Reported as "core_%": the share of one core that one second of
// audio costs. Goal: under 2%. Two neighbours for scale: no sound at all, and 8 clicks (the cheapest
// objects) against 8 memory players (the sound pack's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "audio_objects.h"
#include "audio_output.h"

namespace {

constexpr int FRAMES_PER_SECOND = 44100;

// Ten seconds of stereo noise, the longest clip the sound pack keeps.
const std::vector<uint8_t> &clip()
{
    static std::vector<uint8_t> data;
    if (!data.empty()) return data;
    data.resize((size_t)FRAMES_PER_SECOND * 10 * 4);
    uint32_t seed = 12345;
    for (uint8_t &b : data) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    return data;
}

// The mixing time of one iteration (one second of audio) is the share of a core it costs.
struct mix_timer {
    double seconds = 0;
    std::chrono::steady_clock::time_point start;
    void begin() { start = std::chrono::steady_clock::now(); }
    void end() { seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

void report(benchmark::State &state, const mix_timer &t)
{
    state.counters["core_%"] = state.iterations() ? t.seconds / (double)state.iterations() * 100.0 : 0.0;
}

void BM_MixOneSecondSilence(benchmark::State &state)
{
    audio_enabled.store(1);
    int16_t l, r;
    mix_timer t;
    for (auto _ : state) {
        t.begin();
        for (int i = 0; i < FRAMES_PER_SECOND; i++) mix_audio_sample(&l, &r);
        t.end();
        benchmark::DoNotOptimize(l);
    }
    report(state, t);
    audio_enabled.store(0);
}
BENCHMARK(BM_MixOneSecondSilence)->Unit(benchmark::kMicrosecond);

void BM_MixOneSecondEightPlayers(benchmark::State &state)
{
    audio_enabled.store(1);
    const std::vector<uint8_t> &data = clip();
    int16_t l, r;
    mix_timer t;
    for (auto _ : state) {
        state.PauseTiming();
        reap_audio_objects();
        while (xirr_audio_active_object_count() < 8) {
            if (xirr_audio_active_object_count() % 2) new xirr_audio_playout_mono_memory(data.data(), (int64_t)data.size(), nullptr);
            else new xirr_audio_playout_stereo_memory(data.data(), (int64_t)data.size(), nullptr);
        }
        state.ResumeTiming();
        t.begin();
        for (int i = 0; i < FRAMES_PER_SECOND; i++) mix_audio_sample(&l, &r);
        t.end();
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
    report(state, t);
    audio_enabled.store(0);
    reap_audio_objects();
}
BENCHMARK(BM_MixOneSecondEightPlayers)->Unit(benchmark::kMicrosecond);

void BM_MixOneSecondEightClicks(benchmark::State &state)
{
    audio_enabled.store(1);
    int16_t l, r;
    mix_timer t;
    for (auto _ : state) {
        // A click lasts 351 frames: eight new ones every 350 frames keep eight playing all second.
        for (int i = 0; i < FRAMES_PER_SECOND; i++) {
            if (i % 350 == 0) {
                state.PauseTiming();
                reap_audio_objects();
                while (xirr_audio_active_object_count() < 8) new xirr_audio_noise_tick();
                state.ResumeTiming();
                t.begin();
            }
            mix_audio_sample(&l, &r);
            if (i % 350 == 349 || i == FRAMES_PER_SECOND - 1) t.end();
        }
        benchmark::DoNotOptimize(l);
    }
    report(state, t);
    audio_enabled.store(0);
    reap_audio_objects();
}
BENCHMARK(BM_MixOneSecondEightClicks)->Unit(benchmark::kMicrosecond);

}  // namespace
