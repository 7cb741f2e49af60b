// x_clipboard_owner.h - a program on the X server that owns the clipboard, for tests of pasting: it
// offers a chosen list of text targets, as other programs do (some offer UTF8_STRING only, old ones
// STRING only), and answers each request for them.
//
// Plain Xlib on a connection and a thread of its own, so it answers while the test's toolkit waits in
// its own event loop for the answer; it knows nothing of the code under test. Stopped (and the
// selection given up) by stop() or the destructor. Every wait here has a bound.
#pragma once

#include <string>
#include <vector>

namespace qtest {

// The text targets the owner may offer (or together); TARGETS, which lists them, is always answered.
enum x_clipboard_target : int {
    X_CLIPBOARD_UTF8_STRING = 1,  // the text as UTF-8
    X_CLIPBOARD_STRING = 2,       // the text as Latin-1 ('?' for a character beyond it)
};

class x_clipboard_owner {
public:
    x_clipboard_owner() = default;
    ~x_clipboard_owner();
    x_clipboard_owner(const x_clipboard_owner &) = delete;
    x_clipboard_owner &operator=(const x_clipboard_owner &) = delete;

    // Takes the CLIPBOARD selection of the X server named by DISPLAY with utf8 (UTF-8 text) offered as
    // targets (x_clipboard_target values or'ed), and answers requests from then on. false when the
    // display cannot be opened or the selection was not taken within 10 s. A second start replaces the
    // first.
    bool start(const std::string &utf8, int targets);
    // Gives the selection up and ends the thread; nothing when not started.
    void stop();
    // The targets asked for since start, by name ("TARGETS", "UTF8_STRING", ...), in order.
    std::vector<std::string> asked();
    // true once another program took the selection.
    bool lost();

private:
    struct state;
    state *s = nullptr;  // owned
};

}  // namespace qtest
