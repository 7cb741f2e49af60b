// command_history.cpp - the input line's command history: three sets of 100 slots with a cursor each.
#include "command_history.h"

#include <cstdio>

#include "debug_log.h"

xirr_command_history::xirr_command_history()
{
    for (int32_t s = 0; s < XIRR_HISTORY_SETS; s++) {
        // Every set marks slots 0 and 1 as used, so down always finds the empty line and the edit
        // slot. The other slots start unused.
        for (int32_t i = 0; i < XIRR_HISTORY_SLOTS; i++) used[s][i] = i < 2;
        cursors[s] = 1;
    }
    slots[0][2] = "connect";
    used[0][2] = true;
}

int xirr_command_history::select_set(int32_t new_set)
{
    if (new_set < 0 || new_set >= XIRR_HISTORY_SETS) {
        xirr_warning("Error in history_select_set(), no such history set.", XIRR_WARN_MISUSE, XIRR_SUB_GENERAL);
        return 0;
    }
    // Each set has its own cursor slot, so switching keeps both where they were.
    set = new_set;
    return 1;
}

const std::string *xirr_command_history::slot(int32_t index) const
{
    if (index < 0 || index >= XIRR_HISTORY_SLOTS || !has(index)) return nullptr;
    return &slots[set][index];
}

int xirr_command_history::up(const std::string &current, std::string *shown)
{
    int32_t &c = cursors[set];
    // For example, after store("look") the cursor is 1. Up saves current in slot 1, moves to 2 and
    // shows "look". A second up returns 0, because slot 3 is unused. The bound keeps c + 1 inside
    // the 100 slots.
    if (c >= XIRR_HISTORY_SLOTS - 1 || !has(c) || !has(c + 1)) return 0;
    if (c == 1) slots[set][1] = current;
    c++;
    *shown = slots[set][c];
    return 1;
}

int xirr_command_history::down(const std::string &current, std::string *shown)
{
    int32_t &c = cursors[set];
    // At slot 0, down clears the line and the cursor stays at 0.
    if (c <= 0) {
        shown->clear();
        return 1;
    }
    if (!has(c)) return 0;
    // Going down from slot 1 keeps current there, so an up from slot 0 brings it back.
    if (c == 1) slots[set][1] = current;
    c--;
    if (!has(c)) return 0;
    *shown = slots[set][c];
    return 1;
}

void xirr_command_history::store(const std::string &line, int32_t hidden_entry)
{
    if (hidden_entry || line.empty()) return;
    std::string *s = slots[set];
    bool *u = used[set];
    // A repeat of the newest command is not stored again. Otherwise every entry shifts one slot
    // older, and slot 99's entry is dropped.
    if (!(u[2] && s[2] == line)) {
        for (int32_t i = XIRR_HISTORY_SLOTS - 1; i > 2; i--) {
            s[i].swap(s[i - 1]);
            u[i] = u[i - 1];
        }
        s[2] = line;
        u[2] = true;
    }
    // The cursor reset and the clearing of slot 1 happen even when the line was a repeat.
    cursors[set] = 1;
    s[1].clear();
    u[1] = true;
}

void xirr_command_history::list(void (*print)(void *context, const char *text), void *context) const
{
    print(context, "\nRecent Command History:");
    // Only slots 20 down to 2 are listed, oldest first, so the listing has at most 19 commands.
    for (int32_t i = 20; i >= 2; i--) {
        if (!has(i)) continue;
        char number[16];
        snprintf(number, sizeof number, "\n%2d - ", (int)(i - 1));
        print(context, number);
        print(context, slots[set][i].c_str());
    }
    print(context, "\n");
}
