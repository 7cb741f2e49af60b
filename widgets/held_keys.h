// held_keys.h - the keys that come while the input line waits for a paste, kept in the order they came
// so that they run after the pasted text: the Enter pressed after Control+V sends the line with the
// paste in it, and letters typed on land after it, not before.
//
// A key typed in the line is kept as the toolkit's own record of its press (native_keys.h), delivered
// again when its turn comes so that it means then what it means typed in the line: the key table, then
// the text control's own editing. Its release is kept too (the line counts keys held down). A key
// pressed in a floating window is kept the same way, with its character when the toolkit has no record
// of the press. Main thread only.
#pragma once

#include <wx/event.h>

#include <cstdint>

#include "native_keys.h"

// Events kept at most: a paste waits at most a second, in which a fast typist presses some fifteen keys
// (thirty events with their releases). A full queue makes the line give up the paste rather than lose a
// key.
#define XIRR_HELD_KEYS_MAX 256

// Where a kept event came from, which says how it runs.
enum xirr_held_kind : int32_t {
    XIRR_HELD_LINE_DOWN,      // a key-down of the line
    XIRR_HELD_LINE_UP,        // a key-up of the line
    XIRR_HELD_FLOATING_KEY,   // a key a floating window handed on
    XIRR_HELD_FLOATING_CHAR,  // the character that key typed there
};

struct xirr_held_key {
    wxKeyEvent event;
    xirr_held_kind kind = XIRR_HELD_LINE_DOWN;
    xirr_native_key *native = nullptr;  // owned: the toolkit's record of the press, or NULL
};

class xirr_held_keys {
public:
    xirr_held_keys() = default;
    // Frees the records of the keys still kept.
    ~xirr_held_keys();
    xirr_held_keys(const xirr_held_keys &) = delete;
    xirr_held_keys &operator=(const xirr_held_keys &) = delete;

    // Keeps a copy of event after the others, with native (owned from here on when kept). 1: kept; 0:
    // full, nothing kept (native stays the caller's).
    int push(const wxKeyEvent &event, xirr_held_kind kind, xirr_native_key *native);
    // The oldest event kept, taken out into *key (its native record the caller's from then on). 1: taken;
    // 0: none left.
    int take(xirr_held_key *key);
    int32_t count() const { return used; }

private:
    xirr_held_key keys[XIRR_HELD_KEYS_MAX];  // a ring: used events from first on
    int32_t first = 0, used = 0;
};
