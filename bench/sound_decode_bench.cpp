// sound_decode_bench.cpp - what a "sound" record for a sound not yet in memory costs the window's thread,
// and how much memory many distinct sounds take. Goals: the record holds the calling thread (the
// window's, in the client) under one frame (20 ms) whatever the file holds; memory stays near the decoded
// sounds' budget however many sounds are asked for.
//
// BM_RecordForNewSound/<case>: each iteration writes the case's file under a new name in the pack folder
// and hands a "sound" record for it to xirr_soundpack::parse_audio_tag. Counters: window_ms, the longest
// time one record held the calling thread (window_cpu_ms: the thread's own CPU time in it, without the
// waits for a core on a busy machine); settled_ms, the longest time from the record until the sound was
// decoded (or refused). The cases: a 0.25 s clip followed by 100 KB, 400 KB, 1 MB and 1.6 MB of junk
// (an Ogg reader that hunts backwards from the end for the last page goes quadratic there), the longest
// sound that plays (ten seconds of stereo noise), and 50 MB of clip and junk.
//
// BM_ManyDistinctSounds/<n>: n records, each for another name (hard links to one ten-second stereo file),
// one after the other, each waited for. Counters: peak_rss_mb (the process's peak resident memory),
// rss_mb at the end, decoded_mb the decoded sounds held at the end (where the tree has a cache). Run it
// alone (--benchmark_filter), since the peak is the process's.
//
// BM_ManyLargeAtOnce/<busy>: twenty "sound" records in a row, each for another sound not yet in memory,
// and two more for new sounds 300 and 600 ms later (the game goes on), each file 1 MiB (a 0.25 s clip
// and junk of false page starts: the longest a pack file may be, and slow to decode), while <busy>
// threads of this process spin on its cores (run it under `taskset -c` on two cores). The main thread
// ticks as the window does (poll every 20 ms) until every record is settled. Output is on and nothing
// mixes, so a record that played keeps its player. Counters (per iteration): played and late of the
// twenty (every file is there and valid, so a record that did not play was dropped as late),
// later_played of the two later records, decoded (files decoded; decoded_late those whose record was
// late all the same), settled_ms (from the first record until the last was settled).
//
// BM_DecodeFile/<case>: one file of the ogg_decode fuzz corpus (fuzz/corpus/ogg_decode, found from this
// source file's path) decoded whole, five times, by xirr_ogg_decode_from_file_to_memory on the calling
// thread: the same bytes for every build. The cases: a 1 MiB file of a clip and false page starts
// (false_starts), and three valid shapes of one stereo clip: plain, its last page without the
// end-of-stream flag, its positions 20,000,000 along. Counters: result and bytes (the decoder's),
// ref_result and ref_bytes (Tremor's plain file reader on the same file: open, seek to sample 0, read up
// to its total length, as the client once decoded), same (1 when the samples are byte for byte the
// reference's), min_ms and max_ms of one decode.
//
// Files are made with the test encoder (tests/test_ogg_encoder of the same build, or the program named by
// QUILLET_OGG_ENCODER). The file uses nothing but the sound pack's and the decoder's public interfaces, so
// it builds against an older tree too, where a record decodes inside the call: compile it where it stands
// with that tree's include paths and libraries (bench/README.md has the command), so that the corpus files
// and tests/audio/plain_reader.h are this tree's. Measure in a Release build without sanitizers.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "audio_output.h"
#include "config_dir.h"
#include "debug_log.h"
#include "ogg_decode.h"
#include "soundpack.h"
#include "../tests/audio/plain_reader.h"

extern char **environ;

namespace {

using steady = std::chrono::steady_clock;

double ms_since(steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(steady::now() - start).count();
}

// CPU time of the calling thread, in ms: the work a call did, without the time the thread waited for a
// core on a busy machine.
double thread_cpu_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

std::string &pack_dir()
{
    static std::string dir;
    if (!dir.empty()) return dir;
    char home[] = "/tmp/quillet-bench-XXXXXX";
    if (!mkdtemp(home)) abort();
    setenv("HOME", home, 1);
    xirr_warnings_disable();
    xirr_debug_level = 0;
    if (!xirr_client_set_up_config_directory("Morvane")) abort();
    dir = std::string(xirr_client_get_config_directory()) + "/soundpack";
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/bench").c_str(), 0700);
    return dir;
}

std::string read_file(const std::string &path)
{
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

void write_file(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data.data(), 1, data.size(), f) != data.size() || fclose(f) != 0) abort();
}

uint32_t next_random(uint32_t &seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// An Ogg Vorbis file of frames of noise (stereo) or a tone (mono), made by the test encoder.
std::string encode(int frames, int channels)
{
    const char *encoder = getenv("QUILLET_OGG_ENCODER");
#ifdef QUILLET_BINARY_DIR
    std::string built = std::string(QUILLET_BINARY_DIR) + "/tests/test_ogg_encoder";
    if (!encoder) encoder = built.c_str();
#endif
    if (!encoder) {
        fprintf(stderr, "set QUILLET_OGG_ENCODER to the test encoder program\n");
        abort();
    }
    std::string pcm;
    uint32_t seed = 29;
    for (int i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++) {
            int v = channels == 2 ? (int)(next_random(seed) % 40000) - 20000 : (int)lround(9000 * sin(i * 0.0627));
            pcm += (char)(v & 0xFF);
            pcm += (char)((v >> 8) & 0xFF);
        }
    }
    std::string raw = pack_dir() + "/bench/in.raw", out = pack_dir() + "/bench/out.ogg";
    write_file(raw, pcm);
    std::string ch = std::to_string(channels);
    const char *argv[] = {encoder, raw.c_str(), out.c_str(), ch.c_str(), "44100", "77", nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, encoder, nullptr, nullptr, (char **)argv, environ) != 0 || waitpid(pid, &status, 0) < 0 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "the encoder %s failed\n", encoder);
        abort();
    }
    return read_file(out);
}

// Junk made of false page starts: every 64 bytes "OggS" and a header claiming 255 segments, so each one
// asks for a page of some 32 KB whose checksum must be worked out before it can be refused.
std::string junk(size_t bytes)
{
    std::string out;
    out.reserve(bytes + 64);
    uint32_t seed = 7;
    while (out.size() < bytes) {
        std::string fake = std::string("OggS\0\0", 6);
        while (fake.size() < 26) fake += (char)next_random(seed);
        fake += (char)255;
        while (fake.size() < 64) fake += (char)next_random(seed);
        out += fake;
    }
    out.resize(bytes);
    return out;
}

// The files of BM_RecordForNewSound, by case number.
const char *const case_names[] = {"junk_100KB", "junk_400KB", "junk_1000KB", "junk_1600KB", "longest_sound", "file_50MB"};

std::string case_file(int which)
{
    static std::string clip, longest;
    if (clip.empty()) clip = encode(11025, 1);
    switch (which) {
    case 0: return clip + junk(100 * 1000);
    case 1: return clip + junk(400 * 1000);
    case 2: return clip + junk(1000 * 1000);
    case 3: return clip + junk(1600 * 1000);
    case 4:
        if (longest.empty()) longest = encode(441000, 2);
        return longest;
    default: return clip + junk(50 * 1000 * 1000);
    }
}

// 1 once the effect of key has been decoded or refused (and, on a tree with the decoder thread, its
// waiting record settled).
int settled(const std::string &key)
{
#ifdef XIRR_SOUND_CACHE_BUDGET
    xirr_soundpack::poll();
    sound_effect *e = xirr_soundpack::find_or_create_sound(key.c_str());
    return e && !e->decoding;
#else
    sound_effect *e = xirr_soundpack::find_or_create_sound(key.c_str());
    return e && e->state != XIRR_SOUND_UNTRIED;
#endif
}

void wait_settled(const std::string &key)
{
    steady::time_point start = steady::now();
    while (!settled(key)) {
        if (ms_since(start) > 600000) abort();
        usleep(200);
    }
}

void BM_RecordForNewSound(benchmark::State &state)
{
    static int serial;
    int which = (int)state.range(0);
    std::string data = case_file(which);
    double window_ms = 0, window_cpu_ms = 0, settled_ms = 0;
    for (auto _ : state) {
        std::string name = "bench/" + std::string(case_names[which]) + "_" + std::to_string(serial++);
        write_file(pack_dir() + "/" + name.substr(6) + ".tmp", data);
        rename((pack_dir() + "/" + name.substr(6) + ".tmp").c_str(), (pack_dir() + "/" + name + ".ogg").c_str());
        steady::time_point start = steady::now();
        double cpu = thread_cpu_ms();
        xirr_soundpack::parse_audio_tag(name.c_str());
        window_cpu_ms = std::max(window_cpu_ms, thread_cpu_ms() - cpu);
        window_ms = std::max(window_ms, ms_since(start));
        wait_settled("soundpack/" + name + ".ogg");
        settled_ms = std::max(settled_ms, ms_since(start));
        unlink((pack_dir() + "/" + name + ".ogg").c_str());
    }
    state.SetLabel(case_names[which]);
    state.counters["window_ms"] = window_ms;
    state.counters["window_cpu_ms"] = window_cpu_ms;
    state.counters["settled_ms"] = settled_ms;
    state.counters["file_kb"] = (double)data.size() / 1000.0;
}
BENCHMARK(BM_RecordForNewSound)->DenseRange(0, 5)->Iterations(3)->Unit(benchmark::kMillisecond);

double rss_mb()
{
    long pages = 0, resident = 0;
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / 1e6;
}

void BM_ManyDistinctSounds(benchmark::State &state)
{
    int64_t count = state.range(0);
    std::string file = pack_dir() + "/bench/longest.ogg";
    write_file(file, case_file(4));
    for (int64_t i = 0; i < count; i++) {
        std::string link_path = pack_dir() + "/bench/many" + std::to_string(i) + ".ogg";
        unlink(link_path.c_str());
        if (link(file.c_str(), link_path.c_str()) != 0) abort();
    }
    double window_ms = 0, window_cpu_ms = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < count; i++) {
            std::string name = "bench/many" + std::to_string(i);
            steady::time_point start = steady::now();
            double cpu = thread_cpu_ms();
            xirr_soundpack::parse_audio_tag(name.c_str());
            window_cpu_ms = std::max(window_cpu_ms, thread_cpu_ms() - cpu);
            window_ms = std::max(window_ms, ms_since(start));
            wait_settled("soundpack/" + name + ".ogg");
        }
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["sounds"] = (double)count;
    state.counters["peak_rss_mb"] = (double)usage.ru_maxrss / 1024.0;
    state.counters["rss_mb"] = rss_mb();
    state.counters["window_ms"] = window_ms;
    state.counters["window_cpu_ms"] = window_cpu_ms;
#ifdef XIRR_SOUND_CACHE_BUDGET
    state.counters["decoded_mb"] = (double)xirr_soundpack::cache_bytes() / 1e6;
#endif
}
BENCHMARK(BM_ManyDistinctSounds)->Arg(512)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ManyLargeAtOnce(benchmark::State &state)
{
    const int burst = 20, later = 2;
    static int serial;
    std::string file = pack_dir() + "/bench/large.ogg";
    write_file(file, case_file(2));
    std::atomic<int> spinning{1};
    std::vector<std::thread> busy;
    for (int64_t i = 0; i < state.range(0); i++)
        busy.emplace_back([&spinning] {
            volatile uint64_t n = 0;
            while (spinning.load(std::memory_order_relaxed)) n = n + 1;
        });
    audio_enabled.store(1);
    double played = 0, late = 0, later_played = 0, decoded = 0, decoded_late = 0, settled_ms = 0;
    for (auto _ : state) {
        std::vector<std::string> names;
        for (int i = 0; i < burst + later; i++) {
            names.push_back("bench/large" + std::to_string(serial++));
            if (link(file.c_str(), (pack_dir() + "/" + names.back() + ".ogg").c_str()) != 0) abort();
        }
        steady::time_point start = steady::now();
        for (int i = 0; i < burst; i++) xirr_soundpack::parse_audio_tag(names[i].c_str());
        int asked = burst;
        for (;;) {
            usleep(20000);
            if (asked < burst + later && ms_since(start) >= 300.0 * (asked - burst + 1))
                xirr_soundpack::parse_audio_tag(names[asked++].c_str());
            int pending = burst + later - asked;
            for (int i = 0; i < asked; i++) pending += !settled("soundpack/" + names[i] + ".ogg");
            if (!pending) break;
            if (ms_since(start) > 600000) abort();
        }
        settled_ms = std::max(settled_ms, ms_since(start));
        for (int i = 0; i < burst + later; i++) {
            std::string key = "soundpack/" + names[i] + ".ogg";
            sound_effect *e = xirr_soundpack::find_or_create_sound(key.c_str());
            int did_play = e->playout_count > 0;
            if (i < burst) {
                played += did_play;
                late += !did_play;
            } else {
                later_played += did_play;
            }
            decoded += e->data != nullptr;
            decoded_late += e->data && !did_play;
            unlink((pack_dir() + "/" + names[i] + ".ogg").c_str());
        }
        audio_enabled.store(0);
        reap_audio_objects();
        audio_enabled.store(1);
    }
    audio_enabled.store(0);
    spinning.store(0);
    for (std::thread &t : busy) t.join();
    double n = (double)state.iterations();
    state.counters["played"] = played / n;
    state.counters["late"] = late / n;
    state.counters["later_played"] = later_played / n;
    state.counters["decoded"] = decoded / n;
    state.counters["decoded_late"] = decoded_late / n;
    state.counters["settled_ms"] = settled_ms;
}
BENCHMARK(BM_ManyLargeAtOnce)->Arg(0)->Arg(16)->Arg(32)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

const char *const corpus_files[] = {"false_starts.ogg", "paged_stereo.ogg", "no_end_flag.ogg", "positions_offset.ogg"};

std::string corpus_path(int which)
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/fuzz/corpus/ogg_decode/" + corpus_files[which];
}

void BM_DecodeFile(benchmark::State &state)
{
    std::string path = corpus_path((int)state.range(0));
    pack_dir();  // the log off and a private HOME
    decoded_clip clip;
    int result = -1;
    double min_ms = 1e12, max_ms = 0;
    for (auto _ : state) {
        free(clip.data);
        steady::time_point start = steady::now();
        result = xirr_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &clip);
        double ms = ms_since(start);
        min_ms = std::min(min_ms, ms);
        max_ms = std::max(max_ms, ms);
    }
    std::string pcm;
    int rate = 0, channels = 0;
    int reference = atest::plain_read(read_file(path), 1764000, &pcm, &rate, &channels);
    state.SetLabel(corpus_files[state.range(0)]);
    state.counters["result"] = result;
    state.counters["bytes"] = clip.size;
    state.counters["ref_result"] = reference;
    state.counters["ref_bytes"] = (double)pcm.size();
    state.counters["same"] = result == 0 && reference == 0 && rate == clip.rate && channels == clip.channels &&
                             pcm.size() == (size_t)clip.size && memcmp(pcm.data(), clip.data, pcm.size()) == 0;
    state.counters["min_ms"] = min_ms;
    state.counters["max_ms"] = max_ms;
    free(clip.data);
}
BENCHMARK(BM_DecodeFile)->DenseRange(0, 3)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
