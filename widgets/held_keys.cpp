// held_keys.cpp - the ring of keys held while a paste waits (see held_keys.h).
#include "held_keys.h"

xirr_held_keys::~xirr_held_keys()
{
    // Only the used slots from first on hold records; the walk wraps at XIRR_HELD_KEYS_MAX, and
    // take() clears each slot it empties, so no record is freed twice.
    for (int32_t i = 0; i < used; i++) {
        xirr_held_key &k = keys[(first + i) % XIRR_HELD_KEYS_MAX];
        xirr_native_key_free(k.native);
        k.native = nullptr;
    }
}

int xirr_held_keys::push(const wxKeyEvent &event, xirr_held_kind kind, xirr_native_key *native)
{
    if (used >= XIRR_HELD_KEYS_MAX) return 0;
    // The slot after the newest event: with first 250 and used 10 it is (250 + 10) % 256 = 4.
    xirr_held_key &k = keys[(first + used) % XIRR_HELD_KEYS_MAX];
    k.event = event;
    k.kind = kind;
    k.native = native;
    used++;
    return 1;
}

int xirr_held_keys::take(xirr_held_key *key)
{
    if (used == 0) return 0;
    xirr_held_key &k = keys[first];
    if (key) {
        *key = k;
    } else {
        // Without key the oldest event is dropped and its record freed here.
        xirr_native_key_free(k.native);
    }
    k.native = nullptr;
    first = (first + 1) % XIRR_HELD_KEYS_MAX;
    used--;
    return 1;
}
