// progress_wait.cpp - the progress-bounded waits (see progress_wait.h).
#include "progress_wait.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qtest {

bool wait_with_progress(const std::function<bool()> &done, const std::function<int64_t()> &progress,
                        const std::function<void()> &step, std::chrono::milliseconds no_progress,
                        std::chrono::milliseconds cap)
{
    int64_t seen = progress();
    const auto began = std::chrono::steady_clock::now();
    auto last_change = began;
    while (!done()) {
        step();
        int64_t now = progress();
        const auto t = std::chrono::steady_clock::now();
        if (now != seen) {
            seen = now;
            last_change = t;
        } else if (t - last_change > no_progress) {
            return done();
        }
        if (t - began > cap) return done();
    }
    return true;
}

namespace {

const int64_t unit_ns = 10 * 1000 * 1000;  // helpers_activity() counts in 10 ms

// The whole of a small /proc file ("" when it cannot be read: the process is gone).
std::string read_small(const std::string &path)
{
    std::string s;
    if (FILE *f = fopen(path.c_str(), "re")) {
        char buf[1024];
        size_t n = fread(buf, 1, sizeof buf, f);
        s.assign(buf, n);
        fclose(f);
    }
    return s;
}

// A thread's time waiting for a CPU (the second figure of its schedstat), in ns; 0 when unknown.
int64_t cpu_wait_ns(const std::string &schedstat_path)
{
    long long run = 0, wait = 0;
    std::string s = read_small(schedstat_path);
    return sscanf(s.c_str(), "%lld %lld", &run, &wait) == 2 ? wait : 0;
}

struct proc_entry {
    long ppid = 0;
    int64_t ticks = 0;  // utime + stime + cutime + cstime
};

// /proc/<pid>/stat: "pid (comm) state ppid ..." where comm may hold anything, so the fields are counted
// from the last ")". Field 4 is ppid, 14 to 17 utime, stime, cutime, cstime.
bool read_stat(const std::string &pid, proc_entry &e)
{
    std::string s = read_small("/proc/" + pid + "/stat");
    size_t close = s.rfind(')');
    if (close == std::string::npos) return false;
    const char *p = s.c_str() + close + 1;
    long long f[18] = {0};
    int field = 3;
    while (*p && field <= 17) {
        while (*p == ' ') p++;
        if (!*p) break;
        char *end = nullptr;
        long long v = strtoll(p, &end, 10);
        if (end == p) {  // the state letter
            while (*p && *p != ' ') p++;
        } else {
            f[field] = v;
            p = end;
        }
        field++;
    }
    if (field <= 17) return false;
    e.ppid = (long)f[4];
    e.ticks = f[14] + f[15] + f[16] + f[17];
    return true;
}

}  // namespace

int64_t helpers_activity(int own_wait)
{
    // Every process's parent, then the ones below this process.
    std::map<long, proc_entry> all;
    if (DIR *d = opendir("/proc")) {
        while (struct dirent *ent = readdir(d)) {
            if (ent->d_name[0] < '1' || ent->d_name[0] > '9') continue;
            proc_entry e;
            if (read_stat(ent->d_name, e)) all[atol(ent->d_name)] = e;
        }
        closedir(d);
    }
    std::map<long, std::vector<long>> children;
    for (const auto &kv : all) children[kv.second.ppid].push_back(kv.first);
    const long self = (long)getpid();
    int64_t ticks = 0, wait_ns = 0;
    std::vector<long> todo = children[self];
    while (!todo.empty()) {
        long pid = todo.back();
        todo.pop_back();
        ticks += all[pid].ticks;
        wait_ns += cpu_wait_ns("/proc/" + std::to_string(pid) + "/schedstat");
        for (long c : children[pid]) todo.push_back(c);
    }
    // This process's own threads, when it does the work waited for (a toolkit test ticking its frame).
    if (own_wait) {
        DIR *d = opendir("/proc/self/task");
        while (struct dirent *ent = d ? readdir(d) : nullptr)
            if (ent->d_name[0] >= '1' && ent->d_name[0] <= '9')
                wait_ns += cpu_wait_ns(std::string("/proc/self/task/") + ent->d_name + "/schedstat");
        if (d) closedir(d);
    }
    // Clock ticks are 10 ms here (USER_HZ 100); counted in the same unit as the waits.
    long hz = sysconf(_SC_CLK_TCK);
    int64_t tick_units = hz > 0 ? ticks * 100 / hz : ticks;
    return tick_units + wait_ns / unit_ns;
}

helper_wait::helper_wait(std::chrono::milliseconds quiet_, std::chrono::milliseconds cap_, int own_wait_)
    : began(std::chrono::steady_clock::now()), last_change(began), last_look(began), quiet(quiet_), cap(cap_),
      own_wait(own_wait_)
{
    activity = helpers_activity(own_wait);
}

int helper_wait::go_on(int64_t watched_now)
{
    const auto now = std::chrono::steady_clock::now();
    if (watched_now != watched) {
        watched = watched_now;
        last_change = now;
    }
    if (now - began > cap) return 0;
    // Each look reads /proc for every process on the machine: a few times per quiet time is enough.
    const auto look_every = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(500), quiet / 4);
    if (now - last_look >= look_every) {
        last_look = now;
        int64_t a = helpers_activity(own_wait);
        if (a != activity) {
            activity = a;
            last_change = now;
        }
    }
    return now - last_change <= quiet;
}

int64_t helper_wait::waited_ms() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
}

}  // namespace qtest
