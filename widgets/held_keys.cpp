// held_keys.cpp - the ring of keys held while a paste waits (see held_keys.h).
#include "held_keys.h"

int xirr_held_keys::push(const wxKeyEvent &event)
{
    if (used >= XIRR_HELD_KEYS_MAX) return 0;
    keys[(first + used) % XIRR_HELD_KEYS_MAX] = event;
    used++;
    return 1;
}

int xirr_held_keys::take(wxKeyEvent *event)
{
    if (used == 0) return 0;
    if (event) *event = keys[first];
    first = (first + 1) % XIRR_HELD_KEYS_MAX;
    used--;
    return 1;
}
