// scrollback_bench.cpp - the scrollback's speed and memory: ingest of an ANSI transcript through the ANSI
// display into the text control (no painting), re-wrap of 100k lines after a width change, and the
// resident memory of 100k lines of 80 characters. The full repaint of a 1600x1000 view is measured by
// scrollback_paint_bench (it needs a display).
//
// Goals (GUIDE.md): ingest at least 100 MB/s, re-wrap under 200 ms, scrollback memory at most 3x the
// raw text. Measure in a Release build without sanitizers.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "ansi_parser.h"
#include "slab_alloc.h"
#include "text_model.h"
#include "text_pool.h"

namespace {

const int32_t GLYPH = 8;
const int32_t LINE = 16;

void fixed_widths(int32_t w[256])
{
    for (int i = 0; i < 256; i++) w[i] = (i >= 32 && i < 127) ? GLYPH : 0;
}

// A model the size of a 1600x1000 view.
std::unique_ptr<xirr_text_model> make_text()
{
    auto m = std::make_unique<xirr_text_model>();
    int32_t w[256];
    fixed_widths(w);
    m->set_metrics(w, LINE);
    m->set_view_size(1600, 1000);
    return m;
}

// A game-like transcript: lines of words, about one colour change in four words, some long lines that
// wrap, every line ended by CR LF.
const std::string &transcript(size_t bytes, int64_t *lines_out)
{
    static std::string text;
    static int64_t lines = 0;
    if (text.size() >= bytes) {
        *lines_out = lines;
        return text;
    }
    text.clear();
    lines = 0;
    text.reserve(bytes + 512);
    static const char *const words[] = {"the", "goblin", "swings", "at", "you", "with", "a", "rusty",
                                        "blade", "and", "misses", "narrowly;", "north", "gate", "of", "Morvane"};
    static const char *const colours[] = {"\x1b[0m", "\x1b[1m\x1b[31m", "\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[36m"};
    uint32_t seed = 12345;
    while (text.size() < bytes) {
        int words_in_line = 8 + (int)(seed % 9);
        if (seed % 23 == 0) words_in_line = 60;   // a long line
        for (int i = 0; i < words_in_line; i++) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 4 == 0) text += colours[(seed >> 8) % 5];
            text += words[(seed >> 4) % 16];
            text += ' ';
        }
        text += "\r\n";
        lines++;
    }
    *lines_out = lines;
    return text;
}

long resident_bytes()
{
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages_total = 0, pages_resident = 0;
    if (fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
    fclose(f);
    return pages_resident * sysconf(_SC_PAGESIZE);
}

// Heap and slab bytes in use, with the pool's blocks replaced by the records actually handed out (pool
// blocks are never freed, so the heap alone would count a block a previous benchmark left half used, or
// miss records it left on the free list). Slab bytes are the blocks handed out (text blocks and pool
// chunks), as the heap's figure is the chunks allocated.
double accounted_bytes()
{
    struct mallinfo2 mi = mallinfo2();
    int64_t taken = 0, pool_bytes = 0;
    xirr_text_pool_stats(&taken, nullptr, &pool_bytes);
    xirr_slab_statistics slabs;
    xirr_slab_stats(&slabs);
    int64_t slot = ((int64_t)sizeof(xirr_textctrl_chunk) + 7) & ~(int64_t)7;
    return (double)mi.uordblks + (double)mi.hblkhd + (double)slabs.used_bytes - (double)pool_bytes +
           (double)(taken * slot);
}

}  // namespace

// 50 MB of ANSI text in reads of 4096 bytes, as the socket delivers it.
static void BM_IngestAnsiTranscript(benchmark::State &state)
{
    int64_t lines = 0;
    const std::string &text = transcript(50u << 20, &lines);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = make_text();
        auto display = std::make_unique<xirr_ansi_model>(model.get());
        state.ResumeTiming();
        for (size_t at = 0; at < text.size(); at += 4096) {
            int32_t n = (int32_t)(text.size() - at < 4096 ? text.size() - at : 4096);
            display->process_ansi_text(text.data() + at, n);
        }
        benchmark::DoNotOptimize(model->current_line);
        state.PauseTiming();
        display.reset();
        model.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
    state.counters["lines/s"] = benchmark::Counter((double)lines * (double)state.iterations(), benchmark::Counter::kIsRate);
    state.counters["MB"] = (double)text.size() / (1 << 20);
}
BENCHMARK(BM_IngestAnsiTranscript)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100k lines of 80 characters, then the view changes width (every line is laid out again).
static void BM_RewrapAfterWidthChange(benchmark::State &state)
{
    auto model = make_text();
    std::string line(80, 'w');
    for (int i = 0; i < 80; i += 6) line[(size_t)i] = ' ';
    line += '\n';
    for (int i = 0; i < 100000; i++) model->append_text(line.c_str());
    int flip = 0;
    for (auto _ : state) {
        model->set_view_size(flip ? 1600 : 500, 1000);   // 500 px wraps every line once
        flip = !flip;
        benchmark::DoNotOptimize(model->current_line);
    }
    state.counters["lines"] = 100000;
}
BENCHMARK(BM_RewrapAfterWidthChange)->Unit(benchmark::kMillisecond)->Iterations(10);

// Memory of 100k lines of 80 characters that came through the ANSI display (render list, source runs,
// pieces and line table together): the heap and pool bytes accounted, and the resident set growth (only
// meaningful when this benchmark runs alone: --benchmark_filter=Memory).
static void BM_MemoryPer100kLines(benchmark::State &state)
{
    std::string line(80, 'm');
    for (int i = 0; i < 80; i += 7) line[(size_t)i] = ' ';
    line += "\r\n";
    double accounted = 0, rss = 0;
    for (auto _ : state) {
        long rss_before = resident_bytes();
        double before = accounted_bytes();
        auto model = make_text();
        auto display = std::make_unique<xirr_ansi_model>(model.get());
        for (int i = 0; i < 100000; i++) display->process_ansi_text(line.data(), (int32_t)line.size());
        accounted = accounted_bytes() - before;
        rss = (double)(resident_bytes() - rss_before);
        display.reset();
        model.reset();
    }
    const double raw = 100000.0 * 81;   // 80 characters and the line feed kept
    state.counters["MB_per_100k_lines"] = accounted / (1 << 20);
    state.counters["x_raw_text"] = accounted / raw;
    state.counters["RSS_MB_growth"] = rss / (1 << 20);
    state.counters["RSS_x_raw_text"] = rss / raw;
}
BENCHMARK(BM_MemoryPer100kLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// Memory of the scrollback per byte of the stream: the 50 MB coloured transcript through the ANSI
// display (every store of the scrollback together: runs, pieces, line table, and whatever else the
// display keeps). The caps are lifted so that everything stays.
static void BM_MemoryPerStreamByte(benchmark::State &state)
{
    int64_t lines = 0;
    const std::string &text = transcript(50u << 20, &lines);
    double accounted = 0;
    int32_t kept_lines = 0;
    for (auto _ : state) {
        double before = accounted_bytes();
        auto model = make_text();
        model->max_lines = 0;
        model->max_text_bytes = 0;
        auto display = std::make_unique<xirr_ansi_model>(model.get());
        for (size_t at = 0; at < text.size(); at += 4096) {
            int32_t n = (int32_t)(text.size() - at < 4096 ? text.size() - at : 4096);
            display->process_ansi_text(text.data() + at, n);
        }
        accounted = accounted_bytes() - before;
        kept_lines = model->current_line;
        display.reset();
        model.reset();
    }
    state.counters["stream_MB"] = (double)text.size() / (1 << 20);
    state.counters["scrollback_MB"] = accounted / (1 << 20);
    state.counters["bytes_per_stream_byte"] = accounted / (double)text.size();
    state.counters["lines"] = kept_lines;
}
BENCHMARK(BM_MemoryPerStreamByte)->Unit(benchmark::kMillisecond)->Iterations(1);
