// record_parsers_test.cpp - the tag table and the payload parsers of the record dispatcher, as tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "record_parsers.h"
#include "test_env.h"
// The hostile mode's list of records (morvane-sim never links the client, so the list is its own).
#include "../../tools/sim/sim_record_kinds.h"

namespace {

// Each expected warning is built as one of these three prefixes, then the offending input, then
// "'.\n". Any change to the wording breaks every row that checks the log.
const std::string no_handler = "Warning in xirr_mw::process_tagged_data(), no handler for tag '";
const std::string bad_dirs = "Warning in xirr_mw::process_tagged_data(), bad dirs string '";
const std::string unhandled_event = "Warning in xirr_mw::process_tagged_data(), got unhandled event '";

class record_parsers : public testing::Test {
protected:
    // Level 2 is the level at which these warnings are written (the level-1 test shows them
    // silent). Clearing the log keeps one test's warnings out of the next test's expected text.
    void SetUp() override {
        qtest::set_log_level(2);
        qtest::clear_log();
    }
};

TEST_F(record_parsers, every_record_name_finds_its_handler)
{
    // A row gives the kind and button number the lookup must return for a name. The number stays 0
    // for every row that is not a button.
    struct row {
        const char *name;
        xirr_record_kind kind;
        int32_t number;
    };
    const row rows[] = {
        {"login", XIRR_RECORD_LOGIN, 0},       {"map", XIRR_RECORD_MAP, 0},
        {"walkfail", XIRR_RECORD_WALKFAIL, 0}, {"dirs", XIRR_RECORD_DIRS, 0},
        {"areaname", XIRR_RECORD_AREANAME, 0}, {"combat", XIRR_RECORD_COMBAT, 0},
        {"ncombat", XIRR_RECORD_NCOMBAT, 0},   {"uuid", XIRR_RECORD_UUID, 0},
        {"enemyhp", XIRR_RECORD_ENEMYHP, 0},   {"group", XIRR_RECORD_GROUP, 0},
        {"xpp", XIRR_RECORD_XPP, 0},           {"event", XIRR_RECORD_EVENT, 0},
        {"hp", XIRR_RECORD_HP, 0},             {"sound", XIRR_RECORD_SOUND, 0},
        {"bclear", XIRR_RECORD_BCLEAR, 0},     {"window_create", XIRR_RECORD_WINDOW_CREATE, 0},
        {"append", XIRR_RECORD_APPEND, 0},     {"unappend", XIRR_RECORD_UNAPPEND, 0},
        {"chdiv", XIRR_RECORD_CHDIV, 0},       {"chudiv", XIRR_RECORD_CHUDIV, 0},
        {"divert", XIRR_RECORD_DIVERT, 0},     {"undivert", XIRR_RECORD_UNDIVERT, 0},
        {"config", XIRR_RECORD_CONFIG, 0},     {"skystate", XIRR_RECORD_SKYSTATE, 0},
        {"icons", XIRR_RECORD_ICONS, 0},
        // Button rows by number.
        {"bf3", XIRR_RECORD_FKEY_BUTTON, 3},   {"bf12", XIRR_RECORD_FKEY_BUTTON, 12},
        {"b12", XIRR_RECORD_HINT_BUTTON, 12},  {"b1", XIRR_RECORD_HINT_BUTTON, 1},
        {"b+4", XIRR_RECORD_HINT_BUTTON, 4},
        // Names compare exactly; these have no handler.
        {"bf0", XIRR_RECORD_UNKNOWN, 0},       {"bx", XIRR_RECORD_UNKNOWN, 0},
        {"b", XIRR_RECORD_UNKNOWN, 0},         {"b-2", XIRR_RECORD_UNKNOWN, 0},
        {"Login", XIRR_RECORD_UNKNOWN, 0},     {"hp ", XIRR_RECORD_UNKNOWN, 0},
        {"", XIRR_RECORD_UNKNOWN, 0},          {"ping", XIRR_RECORD_UNKNOWN, 0},
    };
    // The log is cleared per row, so only this lookup's warning is compared against the row.
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        qtest::clear_log();
        // The number is reset before each lookup so that a non-button row can require 0.
        int32_t number = 0;
        EXPECT_EQ(xirr_record_kind_for_name(r.name, &number), r.kind);
        EXPECT_EQ(number, r.number);
        // An unknown name must log exactly one no-handler line quoting the name. A known name must
        // log nothing.
        if (r.kind == XIRR_RECORD_UNKNOWN)
            EXPECT_EQ(qtest::log_text(), no_handler + r.name + "'.\n");
        else
            EXPECT_EQ(qtest::log_text(), "");
    }
    // Every kind has its name here: a kind added to the table fails by its number until it has a row.
    for (int kind = 0; kind < XIRR_RECORD_UNKNOWN; kind++) {
        // Checking every int below XIRR_RECORD_UNKNOWN means the kinds must run from 0 with no
        // gaps, and UNKNOWN must come after all of them.
        bool listed = false;
        for (const row &r : rows) listed = listed || r.kind == kind;
        EXPECT_TRUE(listed) << "record kind " << kind << " has no name here";
    }
}

// The soak's server sends every record the client acts on: a kind the sim's list lacks fails here by its
// number until tools/sim/sim_record_kinds.h names it.
TEST_F(record_parsers, the_hostile_sim_sends_every_record_kind)
{
    // A set, so a name listed twice on the sim's list still counts once; the check below is
    // presence, not multiplicity.
    std::set<int> sent;
    for (const char *kind : sim::record_kinds) {
        std::string name = kind;
        // Bare "b" and "bf" look up as UNKNOWN, as the rows above show. With "1" added they become
        // "b1" (HINT_BUTTON) and "bf1" (FKEY_BUTTON).
        if (name == "b" || name == "bf") name += "1";  // the button families go out with a number
        // A null number pointer is passed; the lookup must accept it when only the kind is wanted.
        sent.insert(xirr_record_kind_for_name(name.c_str(), nullptr));
    }
    for (int kind = 0; kind < XIRR_RECORD_UNKNOWN; kind++)
        EXPECT_EQ(sent.count(kind), 1u) << "record kind " << kind << " is not on the sim's list";
    // Any name the client rejects would insert XIRR_RECORD_UNKNOWN, so its count must stay 0.
    EXPECT_EQ(sent.count(XIRR_RECORD_UNKNOWN), 0u) << "a name on the sim's list the client does not know";
}

TEST_F(record_parsers, numbers_read_like_atoi_but_clamp_to_32_bits)
{
    // Leading spaces, tabs and newlines are skipped, and reading stops at the first non-digit ("
    // -7x" gives -7). No digits gives 0. "2147483648" is one past INT32_MAX and must clamp to it
    // rather than wrap to INT32_MIN.
    const std::pair<const char *, int32_t> rows[] = {
        {"12", 12}, {"  -7x", -7}, {"+5", 5}, {"", 0}, {"abc", 0}, {"\t\n 3", 3},
        {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX}, {"99999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"-99999999999999999999", INT32_MIN},
    };
    for (const auto &r : rows) EXPECT_EQ(xirr_record_number(r.first), r.second) << r.first;
    EXPECT_EQ(xirr_record_number(nullptr), 0);
}

TEST_F(record_parsers, login_name_is_the_first_line_of_the_data)
{
    // Starting from "stale" shows that a successful parse replaces the old name instead of
    // appending to it.
    xirr_fixed_string name("stale");
    EXPECT_EQ(xirr_parse_login_name("Kestrel Two\nmore text", &name), 1);
    EXPECT_STREQ(name.c_str(), "Kestrel Two");
    EXPECT_EQ(xirr_parse_login_name("Ash", &name), 1);
    EXPECT_STREQ(name.c_str(), "Ash");
    // A leading newline still counts as a login: it returns 1 with an empty name.
    EXPECT_EQ(xirr_parse_login_name("\nafter", &name), 1);
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_EQ(xirr_parse_login_name("", &name), 0);
    EXPECT_EQ(xirr_parse_login_name(nullptr, &name), 0);
    // A 7000-byte line is cut to 5999 bytes and still returns 1.
    std::string longname(7000, 'k');
    EXPECT_EQ(xirr_parse_login_name(longname.c_str(), &name), 1);
    EXPECT_EQ(name.size(), 5999);
    EXPECT_EQ(std::string(name.c_str()), std::string(5999, 'k'));
}

TEST_F(record_parsers, dirs_mask_comes_only_from_two_mask_letters)
{
    struct row {
        const char *data;
        int32_t buttons, exits, good;
    };
    // The expected masks fit two base-32 digits counted from 'A', first letter high. "BA" is
    // 1*32+0 = 32, "AB" is 0*32+1 = 1. '`' is 31 past 'A', so "``" is 31*32+31 = 1023. Lowercase
    // letters, '@' or a missing second letter give 0.
    const row rows[] = {
        {"on BA", XIRR_DIRS_ON, 32, 1},
        {"on BB", XIRR_DIRS_ON, 33, 1},
        {"ON AB", XIRR_DIRS_ON, 1, 1},
        {"off AA", XIRR_DIRS_OFF, 0, 1},
        {"off", XIRR_DIRS_OFF, 0, 1},
        {"on ``", XIRR_DIRS_ON, 1023, 1},
        {"on BAxyz", XIRR_DIRS_ON, 32, 1},
        {"on\tBA\n", XIRR_DIRS_ON, 32, 1},
        // Bad first word: nothing switched, the mask still counts.
        {"maybe BA", XIRR_DIRS_BAD, 32, 0},
        {"", XIRR_DIRS_BAD, 0, 0},
        // Bad mask letters give 0, never stray or negative bits.
        {"on ba", XIRR_DIRS_ON, 0, 0},
        {"on B", XIRR_DIRS_ON, 0, 0},
        {"on a`", XIRR_DIRS_ON, 0, 0},
        {"on @A", XIRR_DIRS_ON, 0, 0},
        {"on \xC1\x80", XIRR_DIRS_ON, 0, 0},
        {"off A\x01", XIRR_DIRS_OFF, 0, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.data);
        qtest::clear_log();
        xirr_dirs_record d;
        EXPECT_EQ(xirr_parse_dirs(r.data, &d), r.good);
        EXPECT_EQ(d.buttons, r.buttons);
        EXPECT_EQ(d.exits, r.exits);
        // However bad the input, no bit above the low ten may be set.
        EXPECT_EQ(d.exits & ~0x3FF, 0);
        // Each failing row logs the bad-dirs warning quoting the whole data string.
        EXPECT_EQ(qtest::log_text(), r.good ? std::string() : bad_dirs + r.data + "'.\n");
    }
    xirr_dirs_record d;
    // A null string returns 0 and leaves exits 0.
    EXPECT_EQ(xirr_parse_dirs(nullptr, &d), 0);
    EXPECT_EQ(d.exits, 0);
}

TEST_F(record_parsers, hp_stops_at_the_first_missing_word)
{
    struct row {
        const char *data;
        int read;
        // The -9 sentinel is the value no row expects from parsing, so it shows which figures were
        // never written.
        std::vector<int32_t> values;  // all six afterwards; -9 marks a figure left alone
    };
    // "x 20 ..." still reads six: a word that is not a number gives 0, and only a missing word
    // stops the reading. "-3 20" reads two and leaves four untouched.
    const row rows[] = {
        {"10 20 30 40 50 60", 6, {10, 20, 30, 40, 50, 60}},
        {"10 20 30 40 50 60 70", 6, {10, 20, 30, 40, 50, 60}},
        {"  5\t6\n7 8 9 10", 6, {5, 6, 7, 8, 9, 10}},
        {"-3 20", 2, {-3, 20, -9, -9, -9, -9}},
        {"x 20 30 40 50 60", 6, {0, 20, 30, 40, 50, 60}},
        {"99999999999 1 2 3 4 5", 6, {INT32_MAX, 1, 2, 3, 4, 5}},
        {"", 0, {-9, -9, -9, -9, -9, -9}},
        {"   ", 0, {-9, -9, -9, -9, -9, -9}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.data);
        int32_t v[6] = {-9, -9, -9, -9, -9, -9};
        EXPECT_EQ(xirr_parse_hp(r.data, v), r.read);
        EXPECT_EQ(std::vector<int32_t>(v, v + 6), r.values);
    }
    // All ones, so a null string can be seen to write nothing.
    int32_t v[6] = {1, 1, 1, 1, 1, 1};
    EXPECT_EQ(xirr_parse_hp(nullptr, v), 0);
    EXPECT_EQ(v[0], 1);
}

TEST_F(record_parsers, enemy_hp_gives_percent_and_name)
{
    xirr_enemy_record e;
    // The name is preset so that a percent-only record can be seen to leave it as it was.
    e.name.append("a rat");
    EXPECT_EQ(xirr_parse_enemy_hp("50", &e), XIRR_ENEMY_PERCENT_ONLY);
    EXPECT_EQ(e.percent, 50);
    EXPECT_STREQ(e.name.c_str(), "a rat");  // left alone

    EXPECT_EQ(xirr_parse_enemy_hp("40 a big rat", &e), XIRR_ENEMY_WITH_NAME);
    EXPECT_EQ(e.percent, 40);
    EXPECT_STREQ(e.name.c_str(), "a big rat");

    // Empty data resets both fields: percent to -1 and name to "(no enemy)".
    EXPECT_EQ(xirr_parse_enemy_hp("", &e), XIRR_ENEMY_NONE);
    EXPECT_EQ(e.percent, -1);
    EXPECT_STREQ(e.name.c_str(), "(no enemy)");
    EXPECT_EQ(xirr_parse_enemy_hp(nullptr, &e), XIRR_ENEMY_NONE);

    // As with the login name, the enemy name is cut to 5999 bytes.
    std::string longname = "7 " + std::string(7000, 'o');
    EXPECT_EQ(xirr_parse_enemy_hp(longname.c_str(), &e), XIRR_ENEMY_WITH_NAME);
    EXPECT_EQ(e.percent, 7);
    EXPECT_EQ(e.name.size(), 5999);
}

TEST_F(record_parsers, xpp_fills_missing_values_with_zero)
{
    // The preset 5s show that, unlike hp, xpp zeroes every value it did not read.
    int32_t v[8];
    for (int32_t &x : v) x = 5;
    EXPECT_EQ(xirr_parse_xpp("10 20", v), 2);
    EXPECT_EQ(std::vector<int32_t>(v, v + 8), (std::vector<int32_t>{10, 20, 0, 0, 0, 0, 0, 0}));
    // Nine numbers give a count of 8; the ninth is ignored.
    EXPECT_EQ(xirr_parse_xpp("1 2 3 4 5 6 7 8 9", v), 8);
    EXPECT_EQ(std::vector<int32_t>(v, v + 8), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(xirr_parse_xpp("", v), 0);
    EXPECT_EQ(std::vector<int32_t>(v, v + 8), std::vector<int32_t>(8, 0));
}

TEST_F(record_parsers, event_words)
{
    struct row {
        const char *data;
        int event;
        const char *rest;  // NULL: no rest given
    };
    // Only colorflash is matched case-insensitively and takes trailing words as its rest. The
    // other events must match exactly, so "qxpong " with a trailing space is unhandled.
    const row rows[] = {
        {"colorflash red 3 blue 2", XIRR_EVENT_COLORFLASH, "red 3 blue 2"},
        {"COLORFLASH red 3", XIRR_EVENT_COLORFLASH, "red 3"},
        {"colorflash", XIRR_EVENT_COLORFLASH, ""},
        {"qxpong", XIRR_EVENT_PONG, nullptr},
        {"newcreate", XIRR_EVENT_NEWCREATE, nullptr},
        {"logoff", XIRR_EVENT_LOGOFF, nullptr},
        {"qxpong ", XIRR_EVENT_UNHANDLED, nullptr},
        {"QXPONG", XIRR_EVENT_UNHANDLED, nullptr},
        {"logoff now", XIRR_EVENT_UNHANDLED, nullptr},
        {"", XIRR_EVENT_UNHANDLED, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.data);
        qtest::clear_log();
        // Starting from "untouched" separates a parser that sets rest to null from one that leaves
        // it alone.
        const char *rest = "untouched";
        EXPECT_EQ(xirr_parse_event(r.data, &rest), r.event);
        if (r.rest)
            EXPECT_STREQ(rest, r.rest);
        else
            EXPECT_EQ(rest, nullptr);
        // Only unhandled events log, quoting the whole data.
        EXPECT_EQ(qtest::log_text(),
                  r.event == XIRR_EVENT_UNHANDLED ? unhandled_event + r.data + "'.\n" : std::string());
    }
}

TEST_F(record_parsers, warnings_are_quiet_below_level_two)
{
    qtest::set_log_level(1);
    xirr_dirs_record d;
    xirr_parse_dirs("bad", &d);
    // The event parse is called with a null rest pointer here, so it must accept one.
    xirr_parse_event("odd", nullptr);
    xirr_record_kind_for_name("nothing", nullptr);
    EXPECT_EQ(qtest::log_text(), "");
}

TEST_F(record_parsers, ping_time_only_for_an_outstanding_ping_and_clamped)
{
    // -5 is preset so a 0 return can be seen to leave ms unchanged.
    int32_t ms = -5;
    // The first argument 0 means no ping is outstanding, and the call returns 0.
    EXPECT_EQ(xirr_pong_ping_time(0, 1000000, 1250000, &ms), 0);
    EXPECT_EQ(ms, -5);
    // 1250999 - 1000000 = 250999 µs becomes 250 ms: the result is truncated, not rounded.
    EXPECT_EQ(xirr_pong_ping_time(1, 1000000, 1250999, &ms), 1);
    EXPECT_EQ(ms, 250);
    // A negative difference clamps to 0.
    EXPECT_EQ(xirr_pong_ping_time(1, 5000000, 1000000, &ms), 1);  // clock stepped back
    EXPECT_EQ(ms, 0);
    // 2^60 µs is far above the cap, so the result is XIRR_PING_MAX_MS.
    EXPECT_EQ(xirr_pong_ping_time(1, 0, INT64_C(1) << 60, &ms), 1);
    EXPECT_EQ(ms, XIRR_PING_MAX_MS);
    // INT64_MAX - INT64_MIN does not fit in int64, yet the result must still be the cap.
    EXPECT_EQ(xirr_pong_ping_time(1, INT64_MIN, INT64_MAX, &ms), 1);
    EXPECT_EQ(ms, XIRR_PING_MAX_MS);
}

}  // namespace
