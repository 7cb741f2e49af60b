// byte_server.cpp - the scriptable loopback byte server: one accepting thread, one thread per connection
// playing its script, and a wake pipe that ends every wait as soon as the server stops.
#include "byte_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace qtest {

namespace {

using steady = std::chrono::steady_clock;

// Caps how many connections get a record. A connection accepted once 64 are recorded is closed at
// once and left unrecorded, so records and worker threads stay bounded.
constexpr int MAX_CONNECTIONS = 64;

// Milliseconds from now to deadline, clamped at 0. A deadline 30 ms in the past gives 0, a poll
// that returns at once, never a negative timeout, which poll would take as an endless wait.
int32_t ms_left(steady::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now()).count();
    return left < 0 ? 0 : (int32_t)left;
}

int open_loopback_listener(int backlog, int *port)
{
    // SOCK_CLOEXEC keeps the listener from being inherited by any program the test process
    // executes.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        perror("byte_server: socket");
        return -1;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free ephemeral port; getsockname then writes the chosen one
    // back into addr, so no test needs a fixed port.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // The three calls short-circuit: the first to fail prints one message and the socket is
    // closed, leaving *port unwritten.
    if (bind(fd, (sockaddr *)&addr, sizeof addr) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, (sockaddr *)&addr, &len) != 0) {
        perror("byte_server: bind/listen");
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

byte_step send_bytes(const std::string &bytes, int32_t ms) { return {byte_step::SEND, bytes, 0, ms}; }
byte_step pause_ms(int32_t ms) { return {byte_step::PAUSE, "", 0, ms}; }
byte_step expect_bytes(const std::string &bytes, int32_t ms) { return {byte_step::EXPECT, bytes, 0, ms}; }
byte_step read_bytes(int32_t count, int32_t ms) { return {byte_step::READ, "", count, ms}; }
byte_step read_until_close(int32_t ms) { return {byte_step::READ_UNTIL_CLOSE, "", 0, ms}; }
byte_step close_connection() { return {byte_step::CLOSE, "", 0, 0}; }
byte_step reset_connection() { return {byte_step::RESET, "", 0, 0}; }
byte_step stall_ms(int32_t ms) { return {byte_step::STALL, "", 0, ms}; }

int byte_server::start(const std::vector<byte_script> &s)
{
    // A second start while a listener is open is refused with 0 and changes nothing.
    if (listen_fd >= 0) return 0;
    // The wake pipe is made before the listener and the acceptor, so every thread can poll it from
    // its first wait.
    if (pipe2(wake_pipe, O_CLOEXEC) != 0) {
        perror("byte_server: pipe");
        return 0;
    }
    listen_fd = open_loopback_listener(16, &listen_port);
    if (listen_fd < 0) return 0;
    // Copied before the acceptor thread starts, because accept_loop reads scripts without taking
    // the mutex.
    scripts = s;
    acceptor = std::thread([this] { accept_loop(); });
    return 1;
}

int byte_server::start_black_hole()
{
    if (listen_fd >= 0) return 0;
    if (pipe2(wake_pipe, O_CLOEXEC) != 0) {
        perror("byte_server: pipe");
        return 0;
    }
    // Backlog 0 asks for the smallest accept queue, so only a few connects are needed to fill it.
    listen_fd = open_loopback_listener(0, &listen_port);
    if (listen_fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons((uint16_t)listen_port);
    // Connect until one connect is left unanswered: the accept queue is then full and the kernel drops
    // further handshakes, which is what a connect time-out needs.
    for (int i = 0; i < 16; i++) {
        // Non-blocking, so a connect to a full queue returns EINPROGRESS instead of blocking. The
        // 200 ms POLLOUT poll then tells an answered handshake from an unanswered one.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return 0;
        int r = connect(fd, (sockaddr *)&addr, sizeof addr);
        if (r != 0 && errno != EINPROGRESS) {
            close(fd);
            return 0;
        }
        pollfd p{fd, POLLOUT, 0};
        // An immediate connect (r == 0) counts as answered without polling.
        int ready = r == 0 ? 1 : poll(&p, 1, 200);
        if (ready == 1) {
            // An answered connect is kept open until stop(), so it goes on holding its place in
            // the queue.
            filler_fds.push_back(fd);
            continue;
        }
        // The first connect left unanswered for 200 ms shows the queue is full, so it is closed
        // and 1 returned. If all 16 are answered, 0 is returned and the fillers stay open.
        close(fd);
        return 1;
    }
    return 0;
}

void byte_server::stop()
{
    // Set before the wake byte is written, so a thread woken by the pipe already sees it. The byte
    // is never read back, so the pipe stays readable and every later poll on it also returns at
    // once.
    stopping = true;
    if (wake_pipe[1] >= 0) {
        char b = 1;
        ssize_t r = write(wake_pipe[1], &b, 1);
        (void)r;
    }
    // The acceptor is joined first because it is the only thread that appends to workers. Sockets
    // and the pipe are closed only after every thread that polls them has ended.
    if (acceptor.joinable()) acceptor.join();
    for (std::thread &t : workers)
        if (t.joinable()) t.join();
    workers.clear();
    for (int fd : filler_fds) close(fd);
    filler_fds.clear();
    if (listen_fd >= 0) close(listen_fd);
    // The descriptors are reset to -1 so a second stop (the destructor after an explicit stop)
    // closes nothing twice.
    listen_fd = -1;
    for (int &fd : wake_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int byte_server::connection_count()
{
    std::lock_guard<std::mutex> lock(mutex);
    return (int)records.size();
}

bool byte_server::wait_for_connections(int n, int32_t timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    // accept_loop notifies changed after each new record, so the predicate is re-tested on every
    // accepted connection.
    return changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return (int)records.size() >= n; });
}

bool byte_server::wait_until_finished(int n, int32_t timeout_ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    // Holds only with at least n records, all finished; run_script notifies after setting
    // finished. With n = 0 and no connections it holds at once.
    return changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
        if ((int)records.size() < n) return false;
        for (const byte_connection_record &r : records)
            if (!r.finished) return false;
        return true;
    });
}

byte_connection_record byte_server::record(int index)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (index < 0 || index >= (int)records.size()) return {};
    // Copied under the mutex, so the caller gets a snapshot that worker threads cannot change
    // afterwards.
    return records[(size_t)index];
}

void byte_server::accept_loop()
{
    while (!stopping) {
        pollfd p[2] = {{listen_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        // The 100 ms timeout re-tests stopping even without a wake. A timeout, a poll error or a
        // readable wake pipe just loops back to that test.
        int r = poll(p, 2, 100);
        if (r <= 0 || (p[1].revents & POLLIN)) continue;
        // The accepted socket stays blocking. Every recv and send on it passes MSG_DONTWAIT
        // instead.
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int index;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if ((int)records.size() >= MAX_CONNECTIONS) {
                close(fd);
                continue;
            }
            // Indices follow accept order. The record exists before its worker starts, so
            // records[index] is always valid in run_script.
            index = (int)records.size();
            records.emplace_back();
        }
        changed.notify_all();
        byte_script script;
        // Connection k plays scripts[k], or the last script once k is past the end. With two
        // scripts, connections 0, 1, 2, 3 play scripts 0, 1, 1, 1. An empty list leaves the script
        // empty, and the connection is closed at once.
        if (!scripts.empty()) script = scripts[(size_t)index < scripts.size() ? (size_t)index : scripts.size() - 1];
        // Each worker gets its own copy of its script. Only this thread touches workers until
        // stop() joins it.
        workers.emplace_back([this, index, fd, script] { run_script(index, fd, script); });
    }
}

// 1 when fd is readable, 0 when ms passed, -1 when the server is stopping.
int byte_server::wait_readable(int fd, int32_t ms)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    int r = poll(p, 2, ms);
    // Tested before r, so a stop during the wait wins over data that arrived in the meantime.
    if (stopping) return -1;
    if (r <= 0) return 0;
    // A hang-up or error also counts as readable, so the next recv reports the close or the error.
    return (p[0].revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
}

// Reads once: the byte count, 0 when the peer closed, -1 on an error (a reset counts as closed).
int byte_server::read_some(int index, int fd)
{
    char buf[4096];
    ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    std::lock_guard<std::mutex> lock(mutex);
    if (n > 0) {
        records[(size_t)index].received.append(buf, (size_t)n);
    } else if (n == 0 || errno == ECONNRESET) {
        records[(size_t)index].peer_closed = true;
        n = n == 0 ? 0 : -1;
    } else if (errno == EAGAIN || errno == EINTR) {
        // 1 rather than 0, because run_script takes any result <= 0 as the end of reading.
        return 1;  // nothing yet, not an error
    }
    // Any other recv error also reaches here and returns -1, which run_script treats as a close.
    changed.notify_all();
    return (int)n;
}

void byte_server::run_script(int index, int fd, byte_script script)
{
    // The first failure skips every later step and is copied into the record at the end.
    std::string failure;
    bool peer_closed = false;
    bool open = true;

    // Reads until done() holds, the peer closes, ms pass or the server stops. true when done() held.
    auto read_while = [&](int32_t ms, auto done) {
        steady::time_point deadline = steady::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (done()) return true;
            if (peer_closed || stopping) return false;
            // Polled once more when the time is up, so bytes that are already there always count.
            int32_t left = ms_left(deadline);
            int w = wait_readable(fd, left);
            if (w < 0) return false;
            // Only a readable socket is read. A close, a reset or an error ends later reads
            // through peer_closed.
            if (w == 1 && read_some(index, fd) <= 0) peer_closed = true;
            // With ms 0, done() is tested, one zero-timeout poll reads whatever is queued, and
            // done() decides.
            if (left == 0) return done();
        }
    };
    // The mutex is needed because record() may copy received from the test's thread at the same
    // time.
    auto received_size = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return records[(size_t)index].received.size();
    };
    auto received_has = [&](const std::string &needle) {
        std::lock_guard<std::mutex> lock(mutex);
        return records[(size_t)index].received.find(needle) != std::string::npos;
    };

    for (const byte_step &step : script) {
        // A stop or an earlier failure skips the remaining steps, but the socket is still closed
        // below.
        if (stopping || !failure.empty()) break;
        switch (step.kind) {
        case byte_step::SEND: {
            // One deadline covers the whole send, not each partial chunk.
            steady::time_point deadline = steady::now() + std::chrono::milliseconds(step.ms);
            size_t sent = 0;
            while (sent < step.bytes.size() && failure.empty()) {
                // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE error instead of a
                // SIGPIPE. MSG_DONTWAIT makes a full buffer return EAGAIN, which is then waited
                // out.
                ssize_t n = send(fd, step.bytes.data() + sent, step.bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) {
                    sent += (size_t)n;
                    continue;
                }
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    failure = std::string("send failed: ") + strerror(errno);
                    break;
                }
                int32_t left = ms_left(deadline);
                pollfd p[2] = {{fd, POLLOUT, 0}, {wake_pipe[0], POLLIN, 0}};
                // A passed deadline, a poll timeout or error, or a stop all record "send timed
                // out".
                if (left == 0 || poll(p, 2, left) <= 0 || stopping) failure = "send timed out";
            }
            break;
        }
        case byte_step::PAUSE:
            // A predicate that is never true reads for the whole ms, ending early only on a close
            // or a stop.
            read_while(step.ms, [] { return false; });
            if (peer_closed && !stopping) {
                // Nothing more to read: sleep out the rest, still ending early on stop.
                pollfd p{wake_pipe[0], POLLIN, 0};
                poll(&p, 1, step.ms);
            }
            break;
        case byte_step::EXPECT:
            // Searches everything received on this connection, including bytes read in earlier
            // steps, so bytes already recorded during a PAUSE satisfy it at once.
            if (!read_while(step.ms, [&] { return received_has(step.bytes); }))
                failure = "expected bytes did not arrive";
            break;
        case byte_step::READ: {
            // Counted from what has arrived so far: with 10 bytes received and count 5, it waits
            // for 15. A count of 0 or less is met at once.
            size_t want = received_size() + (size_t)(step.count > 0 ? step.count : 0);
            if (!read_while(step.ms, [&] { return received_size() >= want; })) failure = "read timed out";
            break;
        }
        case byte_step::READ_UNTIL_CLOSE:
            read_while(step.ms, [&] { return peer_closed; });
            // Judged by peer_closed, so a stop before the close also records the failure.
            if (!peer_closed) failure = "peer did not close";
            break;
        case byte_step::CLOSE:
            close(fd);
            open = false;
            break;
        case byte_step::RESET: {
            // Linger on with a zero time makes close send RST and drop any unsent data.
            linger l{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            close(fd);
            open = false;
            break;
        }
        case byte_step::STALL: {
            // Only the wake pipe is polled, so bytes from the peer stay unread in the socket.
            pollfd p{wake_pipe[0], POLLIN, 0};
            poll(&p, 1, step.ms);
            break;
        }
        }
        if (!open) break;
    }
    // Closes in order after a script without CLOSE or RESET, and also after a failure or a stop.
    if (open) close(fd);
    {
        std::lock_guard<std::mutex> lock(mutex);
        byte_connection_record &r = records[(size_t)index];
        // finished is set only after the socket is closed, as the record's field promises.
        r.finished = true;
        r.failure = failure;
        // Only ever sets peer_closed, never clears one already set by read_some.
        if (peer_closed) r.peer_closed = true;
    }
    changed.notify_all();
}

}  // namespace qtest
