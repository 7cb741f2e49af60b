// record_parsers.h - which handler a tagged record goes to, and the payloads the frame parses itself:
// the login name, the direction mask, health, enemy and experience figures, event words, the ping reply
// and the numbering of the button records.
//
// Pure functions over the record's name and NUL-terminated data, so the dispatcher in the main frame
// only acts on their results and the parsing can be tested without a frame. Numbers are read like atoi
// (leading blanks skipped, optional sign, decimal, 0 when there is none) but through strtol, clamped to
// the 32-bit range. Words are separated by blanks (space, TAB, LF). The three warnings of the dispatcher
// are logged here, at debug level 2 and above, with the foreign text as an argument.
#pragma once

#include <cstdint>

#include "fixed_string.h"

// ---- [the tag table] ----------------------------------------------------------------------------

// Handlers, in the order the names are tried; the first match wins.
enum xirr_record_kind : int32_t {
    XIRR_RECORD_LOGIN,
    XIRR_RECORD_MAP,
    XIRR_RECORD_WALKFAIL,
    XIRR_RECORD_DIRS,
    XIRR_RECORD_AREANAME,
    XIRR_RECORD_COMBAT,
    XIRR_RECORD_NCOMBAT,
    XIRR_RECORD_UUID,
    XIRR_RECORD_ENEMYHP,
    XIRR_RECORD_GROUP,
    XIRR_RECORD_XPP,
    XIRR_RECORD_EVENT,
    XIRR_RECORD_HP,
    XIRR_RECORD_SOUND,
    XIRR_RECORD_BCLEAR,
    XIRR_RECORD_WINDOW_CREATE,
    XIRR_RECORD_APPEND,
    XIRR_RECORD_UNAPPEND,
    XIRR_RECORD_CHDIV,
    XIRR_RECORD_CHUDIV,
    XIRR_RECORD_DIVERT,
    XIRR_RECORD_UNDIVERT,
    XIRR_RECORD_CONFIG,
    XIRR_RECORD_SKYSTATE,
    XIRR_RECORD_ICONS,
    XIRR_RECORD_FKEY_BUTTON,  // "bf" followed by a number above 0
    XIRR_RECORD_HINT_BUTTON,  // "b" followed by a number above 0
    XIRR_RECORD_UNKNOWN,
};

// The handler for a record name (exact, case-sensitive). XIRR_RECORD_UNKNOWN for any other name, after
// logging "Warning in xirr_mw::process_tagged_data(), no handler for tag '%s'.\n" at level 2 and above.
// *button_number (may be NULL) gets the number of a button record. NULL name counts as unknown.
xirr_record_kind xirr_record_kind_for_name(const char *name, int32_t *button_number);

// Button rows by name: "bf" and a number above 0 is a function key; otherwise "b" and a number above
// 0 is a hint button ("bf3" function key 3, "b12" hint button 12, "bf0" and "bx" neither).
#define XIRR_BUTTON_NONE 0
#define XIRR_BUTTON_FKEY 1
#define XIRR_BUTTON_HINT 2
int xirr_button_record_row(const char *name, int32_t *number);

// ---- [numbers] ----------------------------------------------------------------------------------

// atoi's reading of text through strtol, clamped to [INT32_MIN, INT32_MAX]; 0 for NULL or no number.
int32_t xirr_record_number(const char *text);

// ---- [payloads] ---------------------------------------------------------------------------------

// "login": the character name is the data up to its first line feed or its end, at most 5999
// characters. 1 when the data is not empty (name filled; it may still be empty when the data starts
// with a line feed), 0 for empty or NULL data (name emptied; title and character stay as they are).
int xirr_parse_login_name(const char *data, xirr_fixed_string *name);

// "dirs": the first word switches the direction buttons, the second gives the exit mask.
#define XIRR_DIRS_BAD -1  // neither "on" nor "off": nothing to switch
#define XIRR_DIRS_OFF 0
#define XIRR_DIRS_ON 1
struct xirr_dirs_record {
    int32_t buttons = XIRR_DIRS_BAD;
    // 10-bit exit mask ((c0 - 'A') * 32) | (c1 - 'A') from the second word's first two bytes, both in
    // 'A'..'`'; 0 when there is no second word or its bytes are outside that range.
    int32_t exits = 0;
};
// Fills out from data (NULL data counts as empty). 1 when the whole string was good, 0 when it was
// not (a bad first word, or a second word that is no pair of mask letters); then "Warning in
// xirr_mw::process_tagged_data(), bad dirs string '%s'.\n" with the data is logged once.
int xirr_parse_dirs(const char *data, xirr_dirs_record *out);

// "hp": up to six figures (hit points, maximum, mana, maximum, movement, maximum), read word by word.
// Returns the number of words read, 0 to 6; values[0..result) are set, the others left alone. The
// caller repaints only when all six were read and one changed. NULL or blank data reads none.
int xirr_parse_hp(const char *data, int32_t values[6]);

// "enemyhp": percent and name.
#define XIRR_ENEMY_NONE 0          // empty data: percent -1, name "(no enemy)"
#define XIRR_ENEMY_PERCENT_ONLY 1  // one word: percent set, name left alone
#define XIRR_ENEMY_WITH_NAME 2     // percent, and the name from the second word to the end (5999 at most)
struct xirr_enemy_record {
    int32_t percent = -1;
    xirr_fixed_string name;
};
// Fills out and returns one of the three results above (NULL data counts as empty).
int xirr_parse_enemy_hp(const char *data, xirr_enemy_record *out);

// "xpp": up to eight values in order; values with no word are 0. Returns the number of words read.
// The caller compares with the stored values and sorts them.
int xirr_parse_xpp(const char *data, int32_t values[8]);

// "event": what the data asks for.
#define XIRR_EVENT_UNHANDLED 0
#define XIRR_EVENT_COLORFLASH 1  // first word "colorflash" in any case; *rest gets what follows it
#define XIRR_EVENT_PONG 2        // exactly "qxpong"
#define XIRR_EVENT_NEWCREATE 3   // exactly "newcreate"
#define XIRR_EVENT_LOGOFF 4      // exactly "logoff"
// Returns the event; *rest (may be NULL) is the colour flash's remaining data ("" when none) and NULL
// otherwise. An unhandled event logs "Warning in xirr_mw::process_tagged_data(), got unhandled event
// '%s'.\n" with the data.
int xirr_parse_event(const char *data, const char **rest);

// The ping time of a "qxpong" reply, in milliseconds: (now - sent) / 1000, clamped to 0..99999. 1 with
// *ms set when a "qxping" is outstanding; 0 when none is (the reply is ignored, *ms untouched).
#define XIRR_PING_MAX_MS 99999
int xirr_pong_ping_time(int32_t ping_outstanding, int64_t sent_us, int64_t now_us, int32_t *ms);
