// socket_data_queue_bench.cpp - bytes per second through the socket data queue: append a request-sized
// or body-sized piece, drain it in socket-sized reads. Blocks come from the free list after the first
// round, so the figure is the steady state of a busy HTTP engine (no allocation per round).
#include <benchmark/benchmark.h>

#include <vector>

#include "socket_data_queue.h"

static void BM_QueueAppendRead(benchmark::State &state)
{
    const int piece = (int)state.range(0);
    const int read_size = (int)state.range(1);
    std::vector<char> data((size_t)piece, 'x');
    std::vector<char> out((size_t)read_size);
    xirr_socket_data_queue q;
    q.max_blocks = -1;
    for (auto _ : state) {
        q.append_data(data.data(), piece);
        int got = 0;
        while (got < piece) got += q.read_block(out.data(), read_size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)piece);
}
BENCHMARK(BM_QueueAppendRead)->Args({512, 4096})->Args({65536, 4096})->Args({1 << 20, 16384});

static void BM_QueueGetLine(benchmark::State &state)
{
    // 80-character lines, as a header block or line protocol would arrive.
    std::vector<char> data;
    for (int i = 0; i < 1000; i++) {
        data.insert(data.end(), 79, 'h');
        data.push_back('\n');
    }
    xirr_socket_data_queue q;
    xirr_fixed_string line;
    for (auto _ : state) {
        q.append_data(data.data(), (int)data.size());
        while (q.get_line(line) > 0) benchmark::DoNotOptimize(line.text);
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)data.size());
}
BENCHMARK(BM_QueueGetLine);
