// command_history.h - xirr_command_history, the input line's three sets of recalled commands.
//
// One set is used before connecting (it offers "connect" from the start), one while connecting and one
// after login; each keeps its own cursor. In every set slot 0 is an empty line, slot 1 keeps the line
// being edited while the player browses, and slots 2..99 hold the 98 newest commands, newest in slot 2.
// The class knows nothing of the toolkit: the input line passes its text in and shows the text it gets
// back. Texts are UTF-8 as the toolkit hands them over; the caller converts for display.
#pragma once

#include <cstdint>
#include <string>

#define XIRR_HISTORY_SETS 3
#define XIRR_HISTORY_SLOTS 100

class xirr_command_history {
public:
    // Slots 0 and 1 empty lines in every set, set 0's slot 2 "connect"; cursor 1 everywhere; set 0.
    xirr_command_history();

    // Switches to set 0 (connection closed), 1 (connecting) or 2 (logged in), keeping each set's
    // cursor. 1 on success (also when it is already current); 0 and logged for any other number.
    int select_set(int32_t set);

    // Up, with the insertion point at the end of current: when an older line exists, current is kept
    // in slot 1 if the cursor was there, the cursor moves back and *shown gets the older line; 1. 0 when
    // there is nothing older (*shown untouched).
    int up(const std::string &current, std::string *shown);
    // Down, with the insertion point at the end of current: below the newest command the line shows
    // slot 0 (empty) while current waits in slot 1; at slot 0 the line is cleared. 1 with *shown set
    // when the text is to be replaced, 0 when nothing changes.
    int down(const std::string &current, std::string *shown);
    // Enter with a non-empty line: stored in slot 2 unless it equals the newest command (the oldest
    // falls out of slot 99); the cursor returns to 1 and slot 1 is emptied. In hidden (password) entry,
    // or for an empty line, nothing at all happens: a password is never stored.
    void store(const std::string &line, int32_t hidden_entry);

    // The "//history" listing of the current set, handed to print piece by piece (UTF-8, as stored):
    // "\nRecent Command History:", then "\n%2d - " and the command for each of slots 20 down to 2 that
    // holds one (numbered slot - 1, so the newest is 1), then "\n". Each piece is only valid during the
    // call. Cannot fail.
    void list(void (*print)(void *context, const char *text), void *context) const;

    int32_t current_set() const { return set; }
    int32_t cursor() const { return cursors[set]; }
    // Slot index of the current set, or NULL when it is empty or out of range. Owned by the history.
    const std::string *slot(int32_t index) const;

private:
    bool has(int32_t index) const { return used[set][index]; }

    std::string slots[XIRR_HISTORY_SETS][XIRR_HISTORY_SLOTS];
    bool used[XIRR_HISTORY_SETS][XIRR_HISTORY_SLOTS];
    int32_t cursors[XIRR_HISTORY_SETS];
    int32_t set = 0;
};
