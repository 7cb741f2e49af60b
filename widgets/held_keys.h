// held_keys.h - the keys that come while the input line waits for a paste, kept in the order they came
// so that they run after the pasted text: the Enter pressed after Control+V sends the line with the
// paste in it, and letters typed on land after it, not before.
//
// Each key is kept as its toolkit event: a key-down (or the key hook of a floating window) and then the
// character event the key typed, if any, which the line runs as a pair. Main thread only.
#pragma once

#include <wx/event.h>

#include <cstdint>

// Events kept at most: a paste waits at most a second, in which a fast typist presses some fifteen keys
// (thirty events with their characters). A full queue makes the line give up the paste rather than lose
// a key.
#define XIRR_HELD_KEYS_MAX 256

class xirr_held_keys {
public:
    // Keeps a copy of event after the others. 1: kept; 0: full, nothing kept.
    int push(const wxKeyEvent &event);
    // The oldest event kept, taken out into *event. 1: taken; 0: none left.
    int take(wxKeyEvent *event);
    int32_t count() const { return used; }

private:
    wxKeyEvent keys[XIRR_HELD_KEYS_MAX];  // a ring: used events from first on
    int32_t first = 0, used = 0;
};
