// byte_server.h - a scriptable loopback byte server for tests: it listens on 127.0.0.1 at an ephemeral port
// and plays a script of steps on each connection it accepts (send, pause, expect, read, close, reset,
// stall), recording every byte it receives. A black-hole server listens but never accepts and keeps its
// queue full, so a connect to it times out.
//
// Plain POSIX sockets and threads, nothing of the code under test. Every wait is bounded by the step's own
// time limit and ends at once when the server stops; the destructor stops the server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qtest {

struct byte_step {
    enum kind_t {
        SEND,              // send bytes (bounded by ms while the peer does not read)
        PAUSE,             // wait ms, recording whatever arrives meanwhile
        EXPECT,            // read until bytes have arrived on this connection (anywhere), at most ms
        READ,              // read until count more bytes have arrived, at most ms
        READ_UNTIL_CLOSE,  // read until the peer closes, at most ms
        CLOSE,             // orderly close (FIN); the script ends
        RESET,             // abortive close (RST through SO_LINGER 0); the script ends
        STALL,             // neither read nor write for ms (or until the server stops)
    };
    kind_t kind;
    std::string bytes;
    int32_t count = 0;
    int32_t ms = 0;
};
using byte_script = std::vector<byte_step>;

byte_step send_bytes(const std::string &bytes, int32_t ms = 5000);
byte_step pause_ms(int32_t ms);
byte_step expect_bytes(const std::string &bytes, int32_t ms = 5000);
byte_step read_bytes(int32_t count, int32_t ms = 5000);
byte_step read_until_close(int32_t ms = 5000);
byte_step close_connection();
byte_step reset_connection();
byte_step stall_ms(int32_t ms);

// What one accepted connection did.
struct byte_connection_record {
    std::string received;  // every byte read from the peer, in order
    bool finished = false; // the script has ended and the socket is closed
    bool peer_closed = false;
    std::string failure;   // empty, or why a step failed (a timed-out expect or read, a failed send)
};

class byte_server {
public:
    byte_server() = default;
    ~byte_server() { stop(); }
    byte_server(const byte_server &) = delete;
    byte_server &operator=(const byte_server &) = delete;

    // Listens on 127.0.0.1, port 0, and serves connection k with scripts[k] (the last script for every
    // later connection; an empty list closes each connection at once). 1 on success, 0 when the socket
    // could not be set up (the reason is printed to stderr). A script that ends without CLOSE or RESET
    // closes the connection in order.
    int start(const std::vector<byte_script> &scripts);
    // Listens on 127.0.0.1, port 0, never accepts, and fills its accept queue itself, so that another
    // connect gets no answer and times out. 1 when the queue was seen to be full, 0 otherwise.
    int start_black_hole();
    // Stops accepting, ends every script at its next wait, closes every socket and joins the threads.
    void stop();

    int port() const { return listen_port; }
    // Number of connections accepted so far.
    int connection_count();
    // Waits at most timeout_ms until n connections have been accepted; true when they have.
    bool wait_for_connections(int n, int32_t timeout_ms);
    // Waits at most timeout_ms until every accepted connection has finished its script (and at least n
    // were accepted); true when so.
    bool wait_until_finished(int n, int32_t timeout_ms);
    // A copy of what connection index did so far (an empty record for an index not yet accepted).
    byte_connection_record record(int index);

private:
    void accept_loop();
    void run_script(int index, int fd, byte_script script);
    int wait_readable(int fd, int32_t ms);
    int read_some(int index, int fd);

    std::vector<byte_script> scripts;
    int listen_fd = -1;
    int wake_pipe[2] = {-1, -1};
    int listen_port = 0;
    std::vector<int> filler_fds;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<byte_connection_record> records;
};

}  // namespace qtest
