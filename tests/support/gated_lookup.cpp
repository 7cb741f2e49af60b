// gated_lookup.cpp - the gated stand-in name server (gated_lookup.h).
#include "gated_lookup.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "resolver.h"
#include "socket.h"
#include "threads.h"

namespace qtest {

namespace {

// Left to the process's end on purpose: a worker may still be at the gate when a test ends.
std::mutex &gate_mutex()
{
    static std::mutex *m = new std::mutex;
    return *m;
}
std::condition_variable &gate_opened()
{
    static std::condition_variable *c = new std::condition_variable;
    return *c;
}
bool gate_open = false;
bool answer_found = true;
int started = 0, ended = 0;

int gated(const char *host, struct sockaddr_in *address)
{
    bool found;
    {
        std::unique_lock<std::mutex> lock(gate_mutex());
        started++;
        gate_opened().notify_all();
        gate_opened().wait_for(lock, std::chrono::seconds(20), [] { return gate_open; });
        found = answer_found;
    }
    // Every name that passes the gate is 127.0.0.1: the system's resolver is never asked, so no test
    // sends a query to a name server.
    int ok = found ? xirr_resolve_host_address("127.0.0.1", address) : 0;
    std::lock_guard<std::mutex> lock(gate_mutex());
    ended++;
    gate_opened().notify_all();
    return ok;
}

}  // namespace

void gated_lookup_install()
{
    {
        std::lock_guard<std::mutex> lock(gate_mutex());
        gate_open = false;
        answer_found = true;
        started = ended = 0;
    }
    xirr_host_lookup_set_function(gated);
}

bool gated_lookup_uninstall()
{
    gated_lookup_open();
    bool freed = gated_lookup_wait_freed(10000);
    xirr_host_lookup_set_function(nullptr);
    return freed;
}

void gated_lookup_open()
{
    std::lock_guard<std::mutex> lock(gate_mutex());
    gate_open = true;
    gate_opened().notify_all();
}

void gated_lookup_set_found(bool found)
{
    std::lock_guard<std::mutex> lock(gate_mutex());
    answer_found = found;
}

int gated_lookup_started()
{
    std::lock_guard<std::mutex> lock(gate_mutex());
    return started;
}

int gated_lookup_ended()
{
    std::lock_guard<std::mutex> lock(gate_mutex());
    return ended;
}

bool gated_lookup_wait_started(int count, int timeout_ms)
{
    std::unique_lock<std::mutex> lock(gate_mutex());
    return gate_opened().wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return started >= count; });
}

bool gated_lookup_wait_ended(int count, int timeout_ms)
{
    std::unique_lock<std::mutex> lock(gate_mutex());
    return gate_opened().wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return ended >= count; });
}

bool gated_lookup_wait_freed(int timeout_ms)
{
    for (int waited = 0; waited < timeout_ms; waited += 5) {
        if (xirr_host_lookup_live_count() == 0) return true;
        xirr_sleep_ms(5);
    }
    return xirr_host_lookup_live_count() == 0;
}

}  // namespace qtest
