// ansi_ingest_bench.cpp - the text path of a read on its own: coloured game text through the ANSI
// parser into the scrollback text model (no framing, no TLS, no painting), as the main window takes it.
//
// The transcript has the shape of morvane-sim's flood (its words, lines of 80..100 bytes, a quarter of
// the words in bold colours as "ESC[1m ESC[3xm word ESC[0m", CR LF line ends); the flood's records are cut
// out by the framing before text reaches the parser, so they are left out here. It is fed in pieces of
// 16 KiB (a TLS record) inside one append batch per piece, as the tick does.
//
//   ansi_ingest_bench                   Google Benchmark: MB/s and lines/s
//   ansi_ingest_bench --once MB         one pass over MB megabytes, then a digest of everything the
//                                       model holds (lines, pieces, colours, widths, saved runs), for
//                                       counting instructions (bench/ansi_ingest_callgrind.sh) and for
//                                       checking that a change leaves the result byte for byte the same
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ansi_parser.h"
#include "text_model.h"

namespace {

const int32_t GLYPH = 8;
const int32_t LINE = 16;
const size_t PIECE = 16384;

struct lcg {
    uint64_t s;
    uint32_t below(uint32_t n)
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)(s >> 33) % n;
    }
};

const char *const words[] = {
    "the",    "rat",     "guard",  "lantern", "shadow", "river",  "you",     "strike", "misses",  "north",
    "gate",   "ancient", "oak",    "stone",   "well",   "bread",  "sword",   "cloak",  "whisper", "market",
    "tower",  "mist",    "ember",  "copper",  "coin",   "path",   "forest",  "bell",   "distant", "echo",
    "cold",   "wind",    "smithy", "hammer",  "anvil",  "spark",  "quietly", "under",  "above",   "across",
    "brannoc", "kestrel", "moor",  "fen",     "reeds",  "heron",  "silver",  "dusk",   "dawn",    "thunder",
};
const char *const bold_colours[] = {"\x1b[1m\x1b[31m", "\x1b[1m\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[1m\x1b[34m",
                                    "\x1b[1m\x1b[35m", "\x1b[1m\x1b[36m", "\x1b[1m\x1b[37m"};

const std::string &flood_text(size_t megabytes, int64_t *lines_out)
{
    static std::string text;
    static int64_t lines = 0;
    static size_t made_for = 0;
    if (made_for != megabytes) {
        lcg r{1};
        text.clear();
        text.reserve(megabytes * 1000000 + 256);
        lines = 0;
        std::string line;
        while (text.size() < megabytes * 1000000) {
            line.clear();
            uint32_t want = 80 + r.below(21);
            while (line.size() < want) {
                const char *w = words[r.below(sizeof words / sizeof words[0])];
                if (!line.empty()) line += ' ';
                if (r.below(4) == 0) {
                    line += bold_colours[r.below(7)];
                    line += w;
                    line += "\x1b[0m";
                } else {
                    line += w;
                }
            }
            line += "\r\n";
            text += line;
            lines++;
        }
        made_for = megabytes;
    }
    *lines_out = lines;
    return text;
}

std::unique_ptr<xirr_text_model> make_text()
{
    auto m = std::make_unique<xirr_text_model>();
    int32_t w[256];
    for (int i = 0; i < 256; i++) w[i] = (i >= 32 && i < 127) ? GLYPH : 0;
    m->set_metrics(w, LINE);
    m->set_view_size(1600, 1000);
    return m;
}

// Kept out of line so that callgrind can count exactly this (--toggle-collect).
__attribute__((noinline)) void ingest_pieces(xirr_ansi_model *display, xirr_text_model *text, const std::string &s)
{
    for (size_t at = 0; at < s.size(); at += PIECE) {
        int32_t n = (int32_t)(s.size() - at < PIECE ? s.size() - at : PIECE);
        text->begin_append_batch();
        display->process_ansi_text(s.data() + at, n);
        text->end_append_batch();
    }
}

// FNV-1a over everything that shows or is saved.
struct digest {
    uint64_t h = 1469598103934665603ull;
    void add(const void *p, size_t n)
    {
        const unsigned char *b = (const unsigned char *)p;
        for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 1099511628211ull;
    }
    void add32(int32_t v) { add(&v, sizeof v); }
};

void digest_run(void *context, const xirr_text_run *run)
{
    digest *d = (digest *)context;
    d->add32(run->length);
    d->add(run->text, (size_t)run->length);
    d->add32(run->raw ? run->raw_length : -1);
    if (run->raw) d->add(run->raw, (size_t)run->raw_length);
    d->add(run->rgb, 3);
    d->add32(run->flags);
    d->add32(run->color_code);
    d->add32(run->attributes);
}

uint64_t model_digest(xirr_text_model *m)
{
    digest d;
    d.add32(m->current_line);
    d.add32(m->view_line);
    d.add32(m->column);
    for (int32_t i = 0; i <= m->current_line; i++) {
        xirr_textctrl_line *l = m->line_record(i);
        if (!l) continue;
        d.add32(l->hard_newline);
        for (xirr_textctrl_chunk *p = l->first; p; p = p->next) {
            d.add32(p->length);
            d.add(p->text, (size_t)p->length);
            d.add32(p->width);
            uint8_t rgb[3] = {p->red, p->green, p->blue};
            d.add(rgb, 3);
        }
    }
    m->walk_runs(digest_run, &d);
    return d.h;
}

}  // namespace

static void BM_IngestFlood(benchmark::State &state)
{
    int64_t lines = 0;
    const std::string &s = flood_text((size_t)state.range(0), &lines);
    for (auto _ : state) {
        state.PauseTiming();
        auto text = make_text();
        auto display = std::make_unique<xirr_ansi_model>(text.get());
        state.ResumeTiming();
        ingest_pieces(display.get(), text.get(), s);
        benchmark::DoNotOptimize(text->current_line);
        state.PauseTiming();
        display.reset();
        text.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)s.size());
    state.counters["lines/s"] = benchmark::Counter((double)lines * (double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IngestFlood)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--once") == 0) {
        size_t mb = (size_t)strtoul(argv[2], nullptr, 10);
        if (mb < 1 || mb > 1000) {
            fprintf(stderr, "ansi_ingest_bench: --once takes 1..1000 megabytes\n");
            return 2;
        }
        int64_t lines = 0;
        const std::string &s = flood_text(mb, &lines);
        auto text = make_text();
        auto display = std::make_unique<xirr_ansi_model>(text.get());
        ingest_pieces(display.get(), text.get(), s);
        printf("bytes=%zu lines=%lld runs=%d digest=%016llx\n", s.size(), (long long)lines, text->source_chunk_count(),
               (unsigned long long)model_digest(text.get()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
