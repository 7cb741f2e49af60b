// scrollback_faults_bench.cpp - page faults and kernel time while a flood of coloured game text fills the
// scrollback: 50 MB through the ANSI display into the text control (caps lifted, no painting), with the
// slabs asked for transparent huge pages and without.
//
// Each configuration runs in a child process of its own (fork), so neither inherits the other's pool
// records or mapped slabs; the child's getrusage counters (minor faults, user and system CPU seconds)
// around the feed come back through a pipe. Fault counts do not depend on the machine's load; the CPU
// seconds do. Huge pages are only given where /sys/kernel/mm/transparent_hugepage/enabled is "always"
// or "madvise": elsewhere both rows show small pages.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ansi_parser.h"
#include "slab_alloc.h"
#include "text_model.h"

namespace {

// About 90-byte lines of words, a quarter of them in a bold colour, every line ended by CR LF.
std::string flood(size_t bytes)
{
    static const char *const words[] = {"the", "goblin", "swings", "at", "you", "with", "a", "rusty",
                                        "blade", "and", "misses", "narrowly;", "north", "gate", "of", "Morvane"};
    static const char *const colours[] = {"\x1b[0m", "\x1b[1m\x1b[31m", "\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[36m"};
    std::string text;
    text.reserve(bytes + 512);
    uint32_t seed = 4242;
    while (text.size() < bytes) {
        int n = 12 + (int)(seed % 7);
        for (int i = 0; i < n; i++) {
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 4 == 0) text += colours[(seed >> 8) % 5];
            text += words[(seed >> 4) % 16];
            text += ' ';
        }
        text += "\r\n";
    }
    return text;
}

struct fault_result {
    double minor_faults, user_s, sys_s, mapped_mb;
};

double seconds(const timeval &t)
{
    return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

// The feed, in the child: returns the counters around it.
fault_result feed(const std::string &text, int huge)
{
    xirr_slab_set_huge_pages(huge);
    auto model = std::make_unique<xirr_text_model>();
    int32_t w[256];
    for (int i = 0; i < 256; i++) w[i] = (i >= 32 && i < 127) ? 8 : 0;
    model->set_metrics(w, 16);
    model->set_view_size(1600, 1000);
    model->max_lines = 0;
    model->max_text_bytes = 0;
    auto display = std::make_unique<xirr_ansi_model>(model.get());
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    for (size_t at = 0; at < text.size(); at += 4096) {
        int32_t n = (int32_t)(text.size() - at < 4096 ? text.size() - at : 4096);
        display->process_ansi_text(text.data() + at, n);
    }
    getrusage(RUSAGE_SELF, &after);
    xirr_slab_statistics s;
    xirr_slab_stats(&s);
    return {(double)(after.ru_minflt - before.ru_minflt), seconds(after.ru_utime) - seconds(before.ru_utime),
            seconds(after.ru_stime) - seconds(before.ru_stime), (double)s.mapped_bytes / (1 << 20)};
}

}  // namespace

// Argument: 1 slabs asked for huge pages, 0 not.
static void BM_FloodPageFaults(benchmark::State &state)
{
    static const std::string text = flood(50u << 20);
    int huge = (int)state.range(0);
    fault_result r = {};
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            fault_result c = feed(text, huge);
            ssize_t w = write(fds[1], &c, sizeof(c));
            _exit(w == (ssize_t)sizeof(c) ? 0 : 1);
        }
        close(fds[1]);
        ssize_t got = child > 0 ? read(fds[0], &r, sizeof(r)) : -1;
        close(fds[0]);
        int status = 0;
        if (child > 0) waitpid(child, &status, 0);
        if (got != (ssize_t)sizeof(r) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child did not report");
            return;
        }
    }
    double mb = (double)text.size() / (1 << 20);
    state.counters["faults_per_MB"] = r.minor_faults / mb;
    state.counters["user_ms_per_MB"] = r.user_s * 1000 / mb;
    state.counters["sys_ms_per_MB"] = r.sys_s * 1000 / mb;
    state.counters["slabs_MB"] = r.mapped_mb;
}
BENCHMARK(BM_FloodPageFaults)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
