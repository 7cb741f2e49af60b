// config_save_bench.cpp - what "uuid" records cost once the server has made many characters: each one
// saves the system file, and the character files it rewrites are the cost that grows. Runs in a private
// HOME under /tmp with its own configuration directory. Measure in a Release build without sanitizers.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "config_dir.h"
#include "debug_log.h"
#include "qconfig.h"

namespace {

// The store holds range(0) named characters, as after that many "login" records of new names.
void prepare_store(int64_t characters)
{
    static int done = 0;
    if (done) return;
    done = 1;
    char home[] = "/tmp/quillet-bench-XXXXXX";
    if (!mkdtemp(home)) abort();
    setenv("HOME", home, 1);
    xirr_warnings_disable();
    if (!xirr_client_set_up_config_directory("Morvane")) abort();
    QConfig *q = QConfig::get();
    q->setup_default_config(nullptr);
    for (int64_t i = 0; i < characters; i++) {
        std::string name = "Hero" + std::to_string(i);
        q->select_character(name.c_str());
    }
    save_system_config();
}

// 50 "uuid" records in a row, each with a new value.
void BM_UuidRecordsAfterManyCharacters(benchmark::State &state)
{
    prepare_store(state.range(0));
    int serial = 0;
    for (auto _ : state) {
        for (int i = 0; i < 50; i++) {
            char value[33];
            snprintf(value, sizeof value, "%032d", serial++);
            set_uuid(value);
        }
    }
    state.counters["characters"] = (double)state.range(0);
    state.counters["uuid_records"] = 50;
}
BENCHMARK(BM_UuidRecordsAfterManyCharacters)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
