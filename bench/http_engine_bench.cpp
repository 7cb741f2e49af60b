// http_engine_bench.cpp - how fast the HTTP engine takes a response in: a length-delimited body and a
// chunked one, fed in 8192-byte reads as the downloader feeds it, and a manifest line parse.
#include <benchmark/benchmark.h>

#include <string>

#include "file_manifest.h"
#include "http_data_processor.h"

namespace {

// Measures how fast the HTTP engine takes in whole responses and how fast one manifest line
// parses. feed gives each pass a new engine and hands it the prepared response in 8192-byte
// slices. Its callbacks accept every message, and each body piece adds its length to a counter
// reached through user_data. The two response benchmarks build a 4 MiB length-delimited body and a
// chunked body.
int count_body(xirr_http_data_processor_oline *, void *user, const char *, int length)
{
    *(int64_t *)user += length;
    return 1;
}
int ok(xirr_http_data_processor_oline *, void *) { return 1; }

void feed(benchmark::State &state, const std::string &response)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new engine each pass, so every response starts from a fresh engine.
        xirr_http_data_processor_oline e;
        e.user_data = &bytes;
        e.message_received = ok;
        e.message_complete = ok;
        e.content_data_received = count_body;
        e.start_http_GET("h", "/x");
        for (size_t off = 0; off < response.size(); off += 8192) {
            size_t n = std::min<size_t>(8192, response.size() - off);
            e.process_all_received_data(response.data() + off, (int)n);
        }
    }
    // The count covers the whole response, status line, headers and chunk framing included, not
    // just the body.
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)response.size());
    benchmark::DoNotOptimize(bytes);
}

void BM_LengthBody(benchmark::State &state)
{
    std::string body(4 << 20, 'x');
    feed(state, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}
BENCHMARK(BM_LengthBody);

void BM_ChunkedBody(benchmark::State &state)
{
    std::string r = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    std::string chunk(4000, 'y');
    // "fa0" is 4000 in hex, the chunk's own length, so each chunk line matches the 4000 bytes
    // after it.
    for (int i = 0; i < 1000; i++) r += "fa0\r\n" + chunk + "\r\n";
    // The zero-size chunk and the blank line end the chunked body.
    r += "0\r\n\r\n";
    feed(state, r);
}
BENCHMARK(BM_ChunkedBody);

void BM_ManifestLine(benchmark::State &state)
{
    const char *line = "0123456789abcdef0123456789abcdef       52341 sounds/weather/rain_heavy_03.ogg";
    for (auto _ : state) {
        // e starts null, so the delete below does nothing if parse_line sets no entry.
        mzu_file_manifest_entry *e = nullptr;
        mzu_file_manifest::parse_line("downloaded data", line, &e);
        delete e;
    }
    state.SetItemsProcessed((int64_t)state.iterations());
}
BENCHMARK(BM_ManifestLine);

}  // namespace
