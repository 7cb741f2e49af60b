// x_client_timing.h - timing a program through its X input, from X connections of the test's own: keys
// sent through the XTEST extension with the time the X server took them (x_keys), and the window
// manager's ping sent to one of the program's windows with the time it was answered (x_ping_probe).
//
// Both leave out what a key tool's process would add: once a call of x_keys returns, the server has taken
// the key and queued it for the window with the focus, so a time read then holds nothing of a process
// that starts, connects and ends (on a loaded machine that took over a second). The ping measures the
// program's event loop alone: the toolkit answers it as soon as its main thread takes the message from
// the X connection, the way it takes a key, and it takes its X events in the order they came. A ping
// goes out every period whether the last was answered or not, so behind keys typed before it a ping
// waits for the program to work through them, and the time between two answers is how long the program
// took no X event at all: a main thread held asleep, busy or waiting on something answers nothing for
// as long as it was held, and one that keeps up answers within a tick.
//
// Plain Xlib and libXtst; they know nothing of the code under test. An X error (a window that has gone)
// fails the call that caused it, or leaves a ping unanswered, rather than ending the test process.
#pragma once

#include <string>
#include <vector>

namespace qtest {

class x_keys {
public:
    x_keys() = default;
    ~x_keys();
    x_keys(const x_keys &) = delete;
    x_keys &operator=(const x_keys &) = delete;

    // Opens the X server named by DISPLAY. false when it cannot be opened or has no XTEST extension.
    bool open();
    // Closes the connection; nothing when not open.
    void close();
    // Gives the keyboard focus to window (an X window id). false when not open or the server refused.
    bool focus(unsigned long window);
    // Presses and releases a key for each character of text, in order, gap_ms apart (as a person types:
    // keys sent all at once queue up in the program, which may take one X event per pass of its event
    // loop). Lower-case ASCII letters, digits and space only. false, with nothing sent, for any other
    // character, one the keyboard map lacks, or when not open.
    bool type(const std::string &text, int gap_ms = 0);
    // Presses and releases Return. The monotonic time in ms just after the server took it, or -1.
    long long press_return();

private:
    struct state;
    state *s = nullptr;  // owned
};

class x_ping_probe {
public:
    struct ping {
        long long sent_ms;      // monotonic, just after the server took the message
        long long answered_ms;  // monotonic, when the answer was read; -1 while unanswered
    };

    x_ping_probe() = default;
    ~x_ping_probe();
    x_ping_probe(const x_ping_probe &) = delete;
    x_ping_probe &operator=(const x_ping_probe &) = delete;

    // Opens the X server named by DISPLAY and pings window (a top-level window, as an X window id) from a
    // thread of its own, one ping every period_ms whether or not the last was answered (each answer is
    // matched to its ping). false when the display cannot be opened.
    bool start(unsigned long window, int period_ms);
    // Ends the pinging and closes the connection; nothing when not started. pings() stays readable.
    void stop();
    // Every ping sent so far, in order.
    std::vector<ping> pings();

private:
    struct state;
    state *s = nullptr;  // owned
    std::vector<ping> kept;  // the pings of a stopped probe
};

}  // namespace qtest
