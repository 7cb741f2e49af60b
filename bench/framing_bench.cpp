// framing_bench.cpp - throughput of the game stream framing on a 20 MB mixed stream, in MB/s.
//
// The stream is built deterministically: lines of game text with colour escapes, literal semicolons,
// the occasional bell, health and ping records, larger map records, and telnet echo switches. It is
// framed in 16 KB pieces, as the connection reads it; the sink only counts what it is given, so the
// figure is the framing's own cost. Goal: at least 500 MB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "stream_framing.h"

namespace {

constexpr size_t CORPUS_BYTES = 20u * 1000u * 1000u;
constexpr int32_t PIECE_BYTES = 16384;

struct counting_sink : xirr_stream_sink {
    uint64_t text_bytes = 0, records = 0, record_bytes = 0, other = 0;
    void route_text(const char *text, int32_t length) override { text_bytes += (uint64_t)length + (uint8_t)text[0]; }
    void process_tagged_data(const char *name, const char *data, int32_t length) override {
        records++;
        record_bytes += (uint64_t)length + (uint8_t)name[0];
    }
    void set_normal_entry() override { other++; }
    void set_hidden_entry() override { other++; }
    void ring_bell() override { other++; }
};

const std::string &corpus()
{
    static std::string c;
    if (!c.empty()) return c;
    c.reserve(CORPUS_BYTES + 4096);
    uint32_t seed = 0x5eed1234u;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    static const char *const words[] = {"the", "rat", "bites", "you", "a", "narrow", "path", "leads", "north",
                                        "Kestrel", "says", "hello", "gold", "coins", "lie", "here", "wind"};
    static const char *const colours[] = {"\x1b[0m", "\x1b[1m", "\x1b[31m", "\x1b[32m", "\x1b[33m", "\x1b[36m"};
    while (c.size() < CORPUS_BYTES) {
        uint32_t kind = next() % 100;
        if (kind < 70) {
            // A line of text, some words coloured.
            int n = 6 + (int)(next() % 10);
            for (int i = 0; i < n; i++) {
                if (next() % 5 == 0) c += colours[next() % 6];
                c += words[next() % 17];
                c += ' ';
            }
            if (next() % 20 == 0) c += "a;; b";
            if (next() % 200 == 0) c += '\x07';
            c += "\r\n";
        } else if (kind < 85) {
            c += ";shp;";
            c += std::to_string(next() % 500) + " 500 " + std::to_string(next() % 300) + " 300 " +
                 std::to_string(next() % 200) + " 200;ehp;";
        } else if (kind < 92) {
            c += ";tping;";
        } else if (kind < 97) {
            c += ";smap;";
            int n = 200 + (int)(next() % 600);
            for (int i = 0; i < n; i++) c += (char)('A' + next() % 60);
            c += "\r\n;emap;";
        } else if (kind < 99) {
            c += "\xff\xfe\x01Password: \xff\xfd\x01";
        } else {
            c += "\xff\xfb\x01\xff\xff";
        }
    }
    return c;
}

void BM_framing_mixed_stream(benchmark::State &state)
{
    const std::string &c = corpus();
    counting_sink sink;
    xirr_stream_framing framing(&sink);
    for (auto _ : state) {
        const char *p = c.data();
        size_t left = c.size();
        while (left > 0) {
            int32_t n = left > (size_t)PIECE_BYTES ? PIECE_BYTES : (int32_t)left;
            framing.process_socket_data(p, n);
            p += n;
            left -= (size_t)n;
        }
        benchmark::DoNotOptimize(sink.text_bytes);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.size());
    state.counters["MB/s"] = benchmark::Counter((double)c.size() / 1e6 * (double)state.iterations(),
                                                benchmark::Counter::kIsRate);
    state.counters["records"] = (double)sink.records / (double)state.iterations();
}
BENCHMARK(BM_framing_mixed_stream)->Unit(benchmark::kMillisecond);

}  // namespace
