// status_records_test.cpp - the records behind the status panels, as tables: "skystate", "icons", the ping
// average, "group" lines and payloads, experience sorting and the progress bar's fill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "group_display.h"
#include "progress_bar.h"
#include "status_bar.h"
#include "status_display.h"
#include "test_env.h"

namespace {

TEST(status_records, skystate_payloads)
{
    // Each row gives a payload, whether it is accepted, the fields expected then, and a log
    // substring expected on refusal (nullptr where none is checked).
    struct row {
        const char *name, *payload;
        int ok;
        int32_t open, visible, overcast, terrain, minute;
        const char *text, *logged;
    } rows[] = {
        {"flags, terrain, minute and time text", "011 12 540 9:00 am", 1, 0, 1, 1, 12, 540, "9:00 am", nullptr},
        {"an odd flag is read by the next flag too", "1x1 12 540 t", 1, 1, 0, 0, 12, 540, "t", nullptr},
        {"no time text", "111 3 720", 1, 1, 1, 1, 3, 720, "", nullptr},
        {"time text ends at the line's end", "100 3 720 late night\nnext line", 1, 1, 0, 0, 3, 720, "late night",
         nullptr},
        {"signed numbers", "111 +4 -30 x", 1, 1, 1, 1, 4, -30, "x", nullptr},
        {"huge minute clamps", "111 1 99999999999 x", 1, 1, 1, 1, 1, 2147483647, "x", nullptr},
        {"minute starting with a letter", "011 12 a540 9:00 am", 0, 0, 0, 0, 0, 0, nullptr,
         "update_sky_display() - bad value for current_minute."},
        {"minute missing", "011 12", 0, 0, 0, 0, 0, 0, nullptr, "bad value for current_minute."},
        {"terrain not a number", "011 hill 540 x", 0, 0, 0, 0, 0, 0, nullptr,
         "update_sky_display() - bad value for terrain field."},
        {"empty payload", "", 0, 0, 0, 0, 0, 0, nullptr, "bad value for terrain field."},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // Level 2 lets the parser's error lines reach the log. Clearing the log for each row keeps
        // log_has from matching an earlier row's message.
        qtest::set_log_level(2);
        qtest::clear_log();
        xirr_sky_record rec;
        // The parser returns 1 and fills rec when it accepts, 0 when it refuses. The fields are
        // checked only after a 1.
        ASSERT_EQ(xirr_status_parse_sky(r.payload, &rec), r.ok);
        if (r.logged) {
            EXPECT_TRUE(qtest::log_has(r.logged)) << qtest::log_text();
        }
        if (!r.ok) continue;
        EXPECT_EQ(rec.in_open, r.open);
        EXPECT_EQ(rec.visible, r.visible);
        EXPECT_EQ(rec.overcast, r.overcast);
        EXPECT_EQ(rec.terrain, r.terrain);
        // The parser keeps a minute as given: -30 stays negative, unlike the bar, which counted
        // back from 1440. 99999999999 clamps to 2147483647 rather than wrapping.
        EXPECT_EQ(rec.minute, r.minute);
        EXPECT_STREQ(rec.time_text.text, r.text);
    }
    xirr_sky_record rec;
    // A null payload is refused like an empty one.
    EXPECT_EQ(xirr_status_parse_sky(nullptr, &rec), 0);
    // 7000 letters of time text are cut to 5999 characters, and the record is still accepted.
    std::string long_text = "111 1 2 " + std::string(7000, 'a');
    ASSERT_EQ(xirr_status_parse_sky(long_text.c_str(), &rec), 1);
    EXPECT_EQ(rec.time_text.size(), 5999);
}

TEST(status_records, icons_payloads)
{
    // One character is read per icon slot. '1' sets a slot and any other character clears it, so
    // "0x1a1" gives 00101 and "2222" gives 00000. Slots past the payload's end are cleared, and
    // characters past the fifth are ignored.
    struct row {
        const char *payload;
        const char *shown;  // flags as '0'/'1'
    } rows[] = {
        {"101", "10100"}, {"11111", "11111"}, {"11111xyz", "11111"}, {"", "00000"},
        {"1", "10000"},   {"0x1a1", "00101"}, {"2222", "00000"},
    };
    for (const row &r : rows) {
        // Every slot starts at 1, so a slot the parser skipped would show as '1'.
        int32_t flags[XIRR_STATUS_ICONS] = {1, 1, 1, 1, 1};
        xirr_status_parse_icons(r.payload, flags);
        std::string got;
        for (int32_t f : flags) got += f ? '1' : '0';
        EXPECT_EQ(got, r.shown) << "payload '" << r.payload << "'";
    }
    int32_t flags[XIRR_STATUS_ICONS] = {1, 1, 1, 1, 1};
    // A null payload clears all five slots.
    xirr_status_parse_icons(nullptr, flags);
    for (int32_t f : flags) EXPECT_EQ(f, 0);
}

TEST(status_records, ping_average_of_the_last_four)
{
    // The ring averages at most the last four samples: after 500 the average is
    // (200+300+400+500)/4 = 350, and count stays 4.
    xirr_ping_ring ring;
    const int64_t samples[] = {100, 200, 300, 400, 500};
    const int32_t averages[] = {100, 150, 200, 250, 350};
    for (int i = 0; i < 5; i++) {
        xirr_ping_add(&ring, samples[i]);
        EXPECT_EQ(ring.average, averages[i]) << "after sample " << i;
    }
    EXPECT_EQ(ring.count, 4);
    // Hostile samples are clamped, and four maxima average without overflow.
    xirr_ping_ring hostile;
    xirr_ping_add(&hostile, -7);
    EXPECT_EQ(hostile.average, 0);
    // Four samples of the int64 maximum average to 99999, the clamped value.
    for (int i = 0; i < 4; i++) xirr_ping_add(&hostile, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(hostile.average, 99999);
}

TEST(status_records, group_lines)
{
    // Each row gives the line, whether a member is made, the first two numbers, the mode set by
    // the name's mark (0 none, 1 '.', 2 '-'), the name left once the marks are removed, and the
    // logged word offset (-1 where no message is checked).
    struct row {
        const char *name, *line;
        int ok;
        int32_t hp, hp_max, mode;
        const char *member_name;
        int bad_offset;
    } rows[] = {
        {"normal row, name runs to the line's end", "10 20 30 40 50 60 Kestrel Two\nnext", 1, 10, 20, 0,
         "Kestrel Two", -1},
        {"separated row loses both marks", "1 2 3 4 5 6 -Fido-", 1, 1, 2, 2, "Fido", -1},
        {"compact row loses both marks", "1 2 3 4 5 6 .Name.", 1, 1, 2, 1, "Name", -1},
        {"compact name ends at CR", "1 2 3 4 5 6 .Name\r\n", 1, 1, 2, 1, "Name", -1},
        {"a lone '-' keeps itself as the name", "1 2 3 4 5 6 -", 1, 1, 2, 2, "-", -1},
        {"a lone '.' keeps itself as the name", "1 2 3 4 5 6 .", 1, 1, 2, 1, ".", -1},
        {"'--' keeps one character", "1 2 3 4 5 6 --", 1, 1, 2, 2, "-", -1},
        {"no name", "1 2 3 4 5 6", 1, 1, 2, 0, "", -1},
        {"signed numbers", "-5 +9 3 4 5 6 Ghost", 1, -5, 9, 0, "Ghost", -1},
        {"huge numbers clamp", "99999999999 -99999999999 3 4 5 6 Big", 1, 2147483647, -2147483647 - 1, 0, "Big", -1},
        {"letter in the third word", "1 2 x 4 5 6 Bob", 0, 0, 0, 0, nullptr, 2},
        {"first word bad", "Bob 1 2 3 4 5", 0, 0, 0, 0, nullptr, 0},
        {"short line never borrows from the next", "1 2 3\n4 5 6 Bob", 0, 0, 0, 0, nullptr, 3},
        {"empty line", "", 0, 0, 0, 0, nullptr, -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        qtest::set_log_level(2);
        qtest::clear_log();
        // On success the member comes back for the caller to release with xirr_group_free; on
        // failure the result is nullptr.
        struct group_member *m = xirr_group_parse_line(r.line);
        ASSERT_EQ(m != nullptr, r.ok != 0);
        // The offset counts words from 0: "1 2 x" fails at word 2, and "1 2 3\n..." fails at word
        // 3 because the line feed ends the line before a fourth number.
        if (r.bad_offset >= 0) {
            EXPECT_TRUE(qtest::log_has("xirr_group_display::parse_update_line() - bad value at offset " +
                                       std::to_string(r.bad_offset) + "."));
        }
        if (!m) continue;
        EXPECT_EQ(m->health, r.hp);
        EXPECT_EQ(m->health_max, r.hp_max);
        EXPECT_EQ(m->mode, r.mode);
        EXPECT_STREQ(m->name.text, r.member_name);
        xirr_group_free(m);
    }
    EXPECT_EQ(xirr_group_parse_line(nullptr), nullptr);
    // An 8000-character name is cut to 5999, the same limit as the sky time text.
    std::string long_name = "1 2 3 4 5 6 " + std::string(8000, 'n');
    struct group_member *m = xirr_group_parse_line(long_name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name.size(), 5999);
    xirr_group_free(m);
}

TEST(status_records, group_payloads_and_heights)
{
    struct row {
        const char *name, *payload;
        int32_t count;
        const char *names;
    } rows[] = {
        {"two good lines, then a bad one", "1 2 3 4 5 6 Ann\n7 8 9 10 11 12 Bob\n1 2 x 4 5 6 Cid\n", 2, "Ann,Bob,"},
        {"an empty line ends the list", "1 2 3 4 5 6 Ann\n\n1 2 3 4 5 6 Bob\n", 1, "Ann,"},
        {"no final line feed", "1 2 3 4 5 6 Ann\n1 2 3 4 5 6 -Fido-", 2, "Ann,Fido,"},
        {"bad first line", "x 2 3 4 5 6 Ann\n1 2 3 4 5 6 Bob", 0, ""},
        {"empty payload", "", 0, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // count starts at -1, so each row shows that the parser writes it, 0 included.
        int32_t count = -1;
        // Parsing stops at the first bad or empty line and keeps the members before it. A bad
        // first line gives an empty list and a count of 0.
        struct group_member *list = xirr_group_parse_payload(r.payload, &count);
        EXPECT_EQ(count, r.count);
        std::string names;
        for (struct group_member *m = list; m; m = m->next) names += std::string(m->name.text) + ",";
        EXPECT_EQ(names, r.names);
        xirr_group_free(list);
    }
    // A null count pointer is accepted when only the list is wanted.
    struct group_member *list = xirr_group_parse_payload("1 2 3 4 5 6 Ann\n1 2 3 4 5 6 .Pet\n1 2 3 4 5 6 -Fido", nullptr);
    // With row heights 24 and 13, a plain Ann, a compact .Pet and a separated -Fido need 3 + 24 +
    // 26 + 7 = 60. Two plain members need 2 + 48 + 1 = 51, and an empty list still needs 1.
    EXPECT_EQ(xirr_group_required_height(list, 24, 13), 3 + 24 + 26 + 7);
    xirr_group_free(list);
    list = xirr_group_parse_payload("1 2 3 4 5 6 Ann\n1 2 3 4 5 6 Bob", nullptr);
    EXPECT_EQ(xirr_group_required_height(list, 24, 13), 2 + 48 + 1);
    xirr_group_free(list);
    EXPECT_EQ(xirr_group_required_height(nullptr, 24, 13), 1);
}

TEST(status_records, experience_sorted_descending)
{
    int32_t xp[8] = {5, 900, 0, 500, -3, 1000, 2147483647, 7};
    // Sorts in place in descending order across the whole int32 range, so 2147483647 comes first
    // and -3 last.
    xirr_status_sort_xp(xp);
    const int32_t want[8] = {2147483647, 1000, 900, 500, 7, 5, 0, -3};
    for (int i = 0; i < 8; i++) EXPECT_EQ(xp[i], want[i]) << i;
}

TEST(status_records, progress_fill_clamps_and_ignores_nan)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct row {
        double value;
        int32_t width, fill;
    } rows[] = {
        {50, 101, 50}, {0, 100, 0},     {100, 100, 100}, {-5, 100, 0},  {150, 100, 100},
        {NAN, 100, 0}, {inf, 100, 100}, {-inf, 100, 0},  {1e300, 10, 10}, {99.99, 100, 99},
    };
    // The fill is value percent of width, clamped to 0..width and truncated: 50 of 101 gives 50
    // and 99.99 of 100 gives 99. NaN gives 0, the infinities clamp to their ends, and 1e300 gives
    // the full 10.
    for (const row &r : rows) EXPECT_EQ(xirr_progress_fill(r.value, r.width), r.fill) << r.value;
}

}  // namespace
