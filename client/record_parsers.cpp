// record_parsers.cpp - the tag table and the payload parsers of the record dispatcher.
#include "record_parsers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "words.h"

namespace {

// Pairs one exact record name with its kind.
struct record_name {
    const char *name;
    xirr_record_kind kind;
};

// The fixed names, in the order they are tried (before the button rows).
const record_name record_names[] = {
    {"login", XIRR_RECORD_LOGIN},
    {"map", XIRR_RECORD_MAP},
    {"walkfail", XIRR_RECORD_WALKFAIL},
    {"dirs", XIRR_RECORD_DIRS},
    {"areaname", XIRR_RECORD_AREANAME},
    {"combat", XIRR_RECORD_COMBAT},
    {"ncombat", XIRR_RECORD_NCOMBAT},
    {"uuid", XIRR_RECORD_UUID},
    {"enemyhp", XIRR_RECORD_ENEMYHP},
    {"group", XIRR_RECORD_GROUP},
    {"xpp", XIRR_RECORD_XPP},
    {"event", XIRR_RECORD_EVENT},
    {"hp", XIRR_RECORD_HP},
    {"sound", XIRR_RECORD_SOUND},
    {"bclear", XIRR_RECORD_BCLEAR},
    {"window_create", XIRR_RECORD_WINDOW_CREATE},
    {"append", XIRR_RECORD_APPEND},
    {"unappend", XIRR_RECORD_UNAPPEND},
    {"chdiv", XIRR_RECORD_CHDIV},
    {"chudiv", XIRR_RECORD_CHUDIV},
    {"divert", XIRR_RECORD_DIVERT},
    {"undivert", XIRR_RECORD_UNDIVERT},
    {"config", XIRR_RECORD_CONFIG},
    {"skystate", XIRR_RECORD_SKYSTATE},
    {"icons", XIRR_RECORD_ICONS},
};

// Only space, tab and newline count as blanks; a carriage return is part of a word.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The first word of data, or NULL when it holds only blanks.
const char *first_word(const char *data)
{
    // Skips leading blanks; a NULL or all-blank string gives NULL.
    if (!data) return nullptr;
    while (is_blank(*data)) data++;
    return *data ? data : nullptr;
}

// Reads up to n numbers word by word into values; returns how many words there were.
int read_numbers(const char *data, int32_t *values, int n)
{
    // The count is the number of words read, not of valid numbers: "10 x 30" gives {10, 0, 30} and
    // 3. Reading stops at n words or when next_arg finds no further word.
    int count = 0;
    for (const char *p = first_word(data); p && count < n; p = next_arg(p)) values[count++] = xirr_record_number(p);
    return count;
}

}  // namespace

int32_t xirr_record_number(const char *text)
{
    // strtol reads leading blanks and digits in base 10; text with no number gives 0. Values
    // outside int32 are clamped, for example "99999999999" gives INT32_MAX where long is 64 bits.
    if (!text) return 0;
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return (int32_t)v;
}

int xirr_button_record_row(const char *name, int32_t *number)
{
    // "bf12" gives an F-key row, 12. For "bf0", the F-key test fails and name+1 ("f0") reads as 0,
    // so the result is none. "b7" gives a hint row, 7. The number is written only on success.
    if (!name || name[0] != 'b') return XIRR_BUTTON_NONE;
    int32_t n;
    if (name[1] == 'f') {
        n = xirr_record_number(name + 2);
        if (n > 0) {
            if (number) *number = n;
            return XIRR_BUTTON_FKEY;
        }
    }
    n = xirr_record_number(name + 1);
    if (n > 0) {
        if (number) *number = n;
        return XIRR_BUTTON_HINT;
    }
    return XIRR_BUTTON_NONE;
}

xirr_record_kind xirr_record_kind_for_name(const char *name, int32_t *button_number)
{
    // The table is tried first, so a name like "bclear" never reaches the button-row test.
    if (name) {
        for (const record_name &r : record_names)
            if (strcmp(name, r.name) == 0) return r.kind;
        switch (xirr_button_record_row(name, button_number)) {
        case XIRR_BUTTON_FKEY: return XIRR_RECORD_FKEY_BUTTON;
        case XIRR_BUTTON_HINT: return XIRR_RECORD_HINT_BUTTON;
        default: break;
        }
    }
    XIRR_LOG(2, "Warning in xirr_mw::process_tagged_data(), no handler for tag '%s'.\n", name ? name : "(null)");
    return XIRR_RECORD_UNKNOWN;
}

int xirr_parse_login_name(const char *data, xirr_fixed_string *name)
{
    // The name runs up to the first newline or the end; an empty payload leaves name cleared and
    // returns 0.
    name->clear();
    if (!data || !data[0]) return 0;
    const char *lf = strchr(data, '\n');
    int32_t n = lf ? (int32_t)(lf - data) : (int32_t)strlen(data);
    // append_bytes keeps at most 5999 characters.
    name->append_bytes(data, n);
    return 1;
}

int xirr_parse_dirs(const char *data, xirr_dirs_record *out)
{
    // The defaults are bad and 0, so a parse failure still leaves out fully set.
    out->buttons = XIRR_DIRS_BAD;
    out->exits = 0;
    const char *text = data ? data : "";
    int good = 1;
    if (is_same_word(text, "on")) {
        out->buttons = XIRR_DIRS_ON;
    } else if (is_same_word(text, "off")) {
        out->buttons = XIRR_DIRS_OFF;
    } else {
        good = 0;
    }
    // The mask word is looked at only when there is a first word. A missing mask leaves exits 0,
    // which is not an error: "off" alone returns 1.
    const char *second = first_word(text) ? next_arg(text) : nullptr;
    if (second) {
        // Only two letters from 'A' to '`' make a mask: 5 bits each, 10 bits in all. Anything else
        // (one letter, lower case, bytes above 127) would give a mask with stray or negative bits.
        char c0 = second[0], c1 = second[1];
        // Each letter gives its offset from 'A', 0 to 31. With "BC": (1*32)|2 = 34. Characters
        // after the second are ignored.
        if (c0 >= 'A' && c0 <= '`' && c1 >= 'A' && c1 <= '`')
            out->exits = (((c0 - 'A') * 32) | (c1 - 'A')) & 0x3FF;
        else
            good = 0;
    }
    if (!good) XIRR_LOG(2, "Warning in xirr_mw::process_tagged_data(), bad dirs string '%s'.\n", text);
    return good;
}

int xirr_parse_hp(const char *data, int32_t values[6]) { return read_numbers(data, values, 6); }

int xirr_parse_enemy_hp(const char *data, xirr_enemy_record *out)
{
    // An empty payload is the "no enemy" case, with percent -1 and the fixed name.
    if (!data || !data[0]) {
        out->percent = -1;
        out->name.clear();
        out->name.append("(no enemy)");
        return XIRR_ENEMY_NONE;
    }
    // A non-numeric first word gives percent 0. With no second word, name is left unchanged.
    out->percent = xirr_record_number(data);
    const char *rest = next_arg(data);
    if (!rest) return XIRR_ENEMY_PERCENT_ONLY;
    out->name.clear();
    out->name.append(rest);
    return XIRR_ENEMY_WITH_NAME;
}

int xirr_parse_xpp(const char *data, int32_t values[8])
{
    int count = read_numbers(data, values, 8);
    // Slots past the words read are zeroed, so a short record still defines all eight.
    for (int i = count; i < 8; i++) values[i] = 0;
    return count;
}

int xirr_parse_event(const char *data, const char **rest)
{
    // Only "colorflash" is matched as a first word with a rest. The other events must equal the
    // whole payload, so "qxpong " with a trailing blank is unhandled.
    if (rest) *rest = nullptr;
    const char *text = data ? data : "";
    if (is_same_word(text, "colorflash")) {
        const char *after = next_arg(text);
        if (rest) *rest = after ? after : "";
        return XIRR_EVENT_COLORFLASH;
    }
    if (strcmp(text, "qxpong") == 0) return XIRR_EVENT_PONG;
    if (strcmp(text, "newcreate") == 0) return XIRR_EVENT_NEWCREATE;
    if (strcmp(text, "logoff") == 0) return XIRR_EVENT_LOGOFF;
    XIRR_LOG(2, "Warning in xirr_mw::process_tagged_data(), got unhandled event '%s'.\n", text);
    return XIRR_EVENT_UNHANDLED;
}

int xirr_pong_ping_time(int32_t ping_outstanding, int64_t sent_us, int64_t now_us, int32_t *ms)
{
    // A pong with no outstanding ping returns 0 and leaves ms untouched.
    if (!ping_outstanding) return 0;
    // A clock that stepped back gives 0; one that jumped ahead gives the cap, never a wrapped value.
    uint64_t elapsed = now_us >= sent_us ? ((uint64_t)now_us - (uint64_t)sent_us) / 1000u : 0;
    if (elapsed > (uint64_t)XIRR_PING_MAX_MS) elapsed = XIRR_PING_MAX_MS;
    if (ms) *ms = (int32_t)elapsed;
    return 1;
}
