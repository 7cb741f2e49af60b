// core_containers_bench.cpp - cost of the pooled allocator, the hash table and the XML round trip of a
// configuration-sized file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bulk_pool.h"
#include "hash_table.h"
#include "xml_file.h"

// constinit makes the pool constant-initialized, so it is ready before any benchmark runs,
// whatever the order of static initialization.
static constinit xirr_bulk_pool bench_pool("bench record", 48, 262144);

static void BM_PoolTakeGive(benchmark::State &state)
{
    std::vector<void *> held(1000);
    for (auto _ : state) {
        for (auto &p : held) p = bench_pool.take();
        // Every taken block is handed back in the same pass, so each iteration starts from the
        // same pool state; one item is one take and give-back pair.
        for (auto *p : held) bench_pool.give_back(p);
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)held.size());
}
BENCHMARK(BM_PoolTakeGive);

static uint32_t text_hash(const void *p) { return xirr_string_hash((const char *)p); }
static int text_is(const void *item, const void *key) { return !strcmp((const char *)item, (const char *)key); }

static void BM_HashAddFind(benchmark::State &state)
{
    std::vector<std::string> names;
    // The file index makes all 10000 names distinct, while i % 97 gives them shared prefixes.
    for (int i = 0; i < 10000; i++) names.push_back("sounds/area" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".ogg");
    for (auto _ : state) {
        VoidPointerHashTable t(text_hash, text_hash, text_is);
        // The table holds pointers into the strings of names, which outlive it because names is
        // built outside the loop.
        for (auto &n : names) t.add((void *)n.c_str());
        for (auto &n : names) benchmark::DoNotOptimize(t.find(n.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)names.size());
}
BENCHMARK(BM_HashAddFind);

static void BM_XmlConfigRoundTrip(benchmark::State &state)
{
    int64_t bytes = 0;
    for (auto _ : state) {
        xirr_xml_memory_writer w;
        w.write_tag("single_config", 1);
        for (int i = 0; i < 200; i++) {
            w.write_tag("setting", 0);
            // The text holds XML markup characters, so the round trip includes any escaping the
            // writer does.
            w.write_string("value & <more> text \xE9");
            w.end_tag(nullptr, 0);
        }
        w.end_tag(nullptr, 1);
        xirr_xml_memory_reader r(w.text(), w.size());
        char buf[200];
        // This first read consumes the outer tag, so the loop then reads one setting per pass.
        r.read_tag(buf, sizeof buf);
        while (r.read_tag(buf, sizeof buf)) r.read_data(buf, sizeof buf);
        bytes += (int64_t)w.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_XmlConfigRoundTrip);
