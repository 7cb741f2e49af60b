// x_clipboard_owner.h - a program on the X server that owns the clipboard (or the primary selection),
// for tests of pasting: it offers a chosen list of text targets, as other programs do (some offer
// UTF8_STRING only, old ones STRING only), and answers each request for them in a chosen way: with the
// text (in pieces, the INCR transfer, when it is long), with a refusal, or never; at once, or a chosen
// while after the request, as a busy program does.
//
// Plain Xlib on a connection and a thread of its own, so it answers while the test's toolkit waits in
// its own event loop for the answer; it knows nothing of the code under test. Stopped (and the
// selection given up) by stop() or the destructor. Every wait here has a bound.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qtest {

// The text targets the owner may offer (or together); TARGETS, which lists them, is always offered.
enum x_clipboard_target : int {
    X_CLIPBOARD_UTF8_STRING = 1,  // the text as UTF-8
    X_CLIPBOARD_STRING = 2,       // the text as Latin-1 ('?' for a character beyond it)
};

// How the owner answers a request for one of its text targets.
enum x_clipboard_answer : int {
    X_CLIPBOARD_SENDS,      // the text: at once, or in pieces (INCR) when longer than options.piece
    X_CLIPBOARD_REFUSES,    // "no" (the answer names no property), as for a target it does not have
    X_CLIPBOARD_WITHHOLDS,  // answers TARGETS, listing the text targets, and never a request for the text
    X_CLIPBOARD_SILENT,     // answers nothing at all, TARGETS neither
};

// What a hostile owner sends the requestor's window before it answers (x_clipboard_options::flood).
enum x_clipboard_flood : int {
    X_CLIPBOARD_PROPERTY_CHANGES,  // changes a property of its own on the window, over and over
    X_CLIPBOARD_SELECTION_EVENTS,  // sends SelectionNotify events for the selection, none an answer
};

struct x_clipboard_options {
    const char *selection = "CLIPBOARD";  // or "PRIMARY"
    x_clipboard_answer answer = X_CLIPBOARD_SENDS;
    size_t piece = 256 * 1024;  // a longer text goes in pieces of this many bytes
    int answer_after_ms = 0;    // each request is answered this long after it came (a slow program)
    // Before it answers the first request, the owner floods the requestor's window with this many events
    // of flood_kind, and waits until the X server has taken them all (flooded() says so).
    int flood = 0;
    x_clipboard_flood flood_kind = X_CLIPBOARD_PROPERTY_CHANGES;
};

class x_clipboard_owner {
public:
    x_clipboard_owner() = default;
    ~x_clipboard_owner();
    x_clipboard_owner(const x_clipboard_owner &) = delete;
    x_clipboard_owner &operator=(const x_clipboard_owner &) = delete;

    // Takes the selection of the X server named by DISPLAY with utf8 (UTF-8 text) offered as targets
    // (x_clipboard_target values or'ed), and answers requests from then on as options say. false when
    // the display cannot be opened or the selection was not taken within 10 s. A second start replaces
    // the first.
    bool start(const std::string &utf8, int targets, const x_clipboard_options &options = {});
    // Gives the selection up and ends the thread; nothing when not started.
    void stop();
    // The targets asked for since start, by name ("TARGETS", "UTF8_STRING", ...), in order.
    std::vector<std::string> asked();
    // Bytes of text sent since start (every piece counted).
    size_t sent();
    // true once another program took the selection.
    bool lost();
    // The events of options.flood the X server has taken so far (all of them, or none).
    size_t flooded();

private:
    struct state;
    state *s = nullptr;  // owned
};

}  // namespace qtest
