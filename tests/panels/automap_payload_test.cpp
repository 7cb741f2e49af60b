// automap_payload_test.cpp - the "map" and "walkfail" payloads: a table of records (minimal, every
// section's over-long line, short lines, cut records, line feed runs, mode bytes, bytes below 64) with
// the grid they give and the lines they log, and the walkfail table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automap_payload.h"
#include "debug_log.h"
#include "test_env.h"

namespace {

// Section lines of a map whose every byte is '@' (value 0), as the server sends an empty map.
struct record_builder {
    // Section sizes as lines × bytes: s1 is 12×11, s2 is 11×12, s2a and s2b are 12×12, and s3 is
    // 11×44 (eleven 4-byte groups per line).
    std::vector<std::string> s1, s2, s2a, s2b, s3;
    std::string mode;
    char letter = '@';
    record_builder()
    {
        s1.assign(12, std::string(11, '@'));
        s2.assign(11, std::string(12, '@'));
        s2a.assign(12, std::string(12, '@'));
        s2b.assign(12, std::string(12, '@'));
        s3.assign(11, std::string(44, '@'));
    }
    // Builds the record as the letter, then every line of s1, s2, s2a, s2b and s3 in that order,
    // each followed by a line feed, then the mode bytes with no line feed after them. The default
    // record is 1 + 144 + 143 + 312 + 495 = 1095 bytes.
    std::string text() const
    {
        std::string out(1, letter);
        for (const auto *sec : {&s1, &s2, &s2a, &s2b, &s3})
            for (const auto &l : *sec) out += l + "\n";
        return out + mode;
    }
};

// Keeps the grid and the parse result together so one call fills both.
struct parsed {
    xirr_automap_grid grid;
    xirr_automap_parse_result r;
};

// Passes c through unchanged as the third argument. The payload tests use 11 throughout.
parsed parse(const std::string &text, int32_t c = 11)
{
    parsed p;
    xirr_automap_parse(text.data(), (int32_t)text.size(), c, &p.grid, &p.r);
    return p;
}

int32_t cell(const parsed &p, int x, int y, int v) { return xirr_automap_cell(&p.grid, x, y, v); }

// Only the prefix of the message. The full line appends the byte value in decimal, then "' found
// in section ", then the section name and a period.
const char *kBogus = "Error in xirr_automap_renderer::display_socket_data() - bogus char '";

}  // namespace

TEST(automap_payload, empty_map_from_the_north_slides_in_from_above)
{
    record_builder b;
    b.letter = 'A';
    // Level 2 makes any bogus-char message land in the captured log, so its absence below means
    // something.
    qtest::set_log_level(2);
    parsed p = parse(b.text());
    for (int x = 0; x < 23; x++)
        for (int y = 0; y < 23; y++)
            for (int v = 0; v < 5; v++) ASSERT_EQ(cell(p, x, y, v), 0) << x << "," << y << "," << v;
    EXPECT_EQ(p.r.scroll_x, 0);
    EXPECT_EQ(p.r.scroll_y, 22);
    EXPECT_EQ(p.r.has_mode, 0);
    EXPECT_FALSE(qtest::log_has(kBogus));
}

TEST(automap_payload, each_section_fills_its_cells)
{
    record_builder b;
    // Line r, byte k of s1 lands at (2k+1, 2r), and line r, byte k of s2 at (2k, 2r+1). So
    // s1[11][10] gives (21, 22) and s2[10][11] gives (22, 21). Each value is the byte minus 64, so
    // 'D' gives 4.
    b.s1[0][0] = 'D';            // (1, 0): wall
    b.s1[11][10] = 'C';          // (21, 22): red door
    b.s2[0][0] = 'B';            // (0, 1): green door
    b.s2[10][11] = 'D';          // (22, 21)
    // s2a and s2b share corner cells: s2a fills the low half and s2b is shifted left 16.
    b.s2a[1][1] = 'B';           // corner (2, 2) low 2
    b.s2b[1][1] = 'C';           // corner (2, 2) high 3
    b.s3[5].replace(20, 4, "IAKA");  // room (11, 11): terrain 9, markers 1, seed 11, spare 1
    parsed p = parse(b.text());
    EXPECT_EQ(cell(p, 1, 0, 4), 4);
    EXPECT_EQ(cell(p, 21, 22, 4), 3);
    EXPECT_EQ(cell(p, 0, 1, 4), 2);
    EXPECT_EQ(cell(p, 22, 21, 4), 4);
    // 2 + (3 << 16) = 196610.
    EXPECT_EQ(cell(p, 2, 2, 4), 2 + (3 << 16));
    EXPECT_EQ(cell(p, 11, 11, 0), 9);
    EXPECT_EQ(cell(p, 11, 11, 1), 1);
    EXPECT_EQ(cell(p, 11, 11, 2), 11);
    EXPECT_EQ(cell(p, 11, 11, 3), 1);
    EXPECT_TRUE(xirr_automap_room_drawn(&p.grid, 11, 11));
}

// One bad line per row; the line after it must still be read normally.
TEST(automap_payload, over_long_lines_log_the_first_byte_not_taken_and_skip_the_rest)
{
    // The section member pointer picks which section's first line gets extra appended. code is the
    // first surplus byte, logged as its decimal value, so 'Z' logs "90".
    struct row {
        const char *name;
        std::vector<std::string> record_builder::*section;
        const char *section_name;
        std::string extra;
        int code;
    } rows[] = {
        {"section 1", &record_builder::s1, "1", "Z@@", 'Z'},
        {"section 2", &record_builder::s2, "2", "Y", 'Y'},
        {"section 2a", &record_builder::s2a, "2a", "X", 'X'},
        {"section 2b", &record_builder::s2b, "2b", "W", 'W'},
        {"section 3 (a twelfth group)", &record_builder::s3, "3", "VAAA", 'V'},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        record_builder b;
        (b.*r.section)[0] += r.extra;
        b.s3[1].replace(0, 4, "EAEA");  // room (1, 3), after every bad line: must still arrive
        qtest::set_log_level(2);
        qtest::clear_log();
        parsed p = parse(b.text());
        // For section 1 this reads kBogus followed by "90' found in section 1.".
        std::string expected = std::string(kBogus) + std::to_string(r.code) + "' found in section " + r.section_name + ".";
        EXPECT_TRUE(qtest::log_has(expected)) << qtest::log_text();
        // Byte 'E' is 69 - 64 = 5, which the group "EAEA" puts in values 0 and 2.
        EXPECT_EQ(cell(p, 1, 3, 0), 5);
        EXPECT_EQ(cell(p, 1, 3, 2), 5);
    }
}

TEST(automap_payload, short_lines_leave_the_rest_zero_without_a_message)
{
    record_builder b;
    // Two bytes cover only columns 0 and 1, so (5, 0) keeps its zero.
    b.s1[0] = "DD";                  // only (1, 0) and (3, 0)
    // Four bytes make room (1, 1); the fifth 'E' starts a group that the line feed cuts off.
    b.s3[0] = "EAEAE";               // one room and an incomplete group before the line feed
    qtest::set_log_level(2);
    qtest::clear_log();
    std::string text = b.text();
    parsed p = parse(text);
    EXPECT_EQ(cell(p, 1, 0, 4), 4);
    EXPECT_EQ(cell(p, 3, 0, 4), 4);
    EXPECT_EQ(cell(p, 5, 0, 4), 0);
    EXPECT_EQ(cell(p, 1, 1, 2), 5);
    EXPECT_EQ(cell(p, 3, 1, 2), 0);  // the incomplete group is not stored
    EXPECT_FALSE(qtest::log_has(kBogus));
}

TEST(automap_payload, runs_of_line_feeds_count_as_one)
{
    record_builder b;
    b.s3[0].replace(0, 4, "EAEA");
    std::string text = b.text();
    // The letter is copied first, and only the line feeds after it are tripled: one '\n' becomes
    // three.
    std::string doubled(1, text[0]);
    for (size_t i = 1; i < text.size(); i++) {
        doubled += text[i];
        if (text[i] == '\n') doubled += "\n\n";
    }
    parsed p = parse(doubled);
    EXPECT_EQ(cell(p, 1, 1, 2), 5);
}

TEST(automap_payload, cut_records_keep_what_was_read_and_log_code_zero)
{
    record_builder b;
    b.s1[0][0] = 'D';
    b.s2[0][0] = 'D';
    b.s2a[0][0] = 'B';
    b.s3[0].replace(0, 4, "EAEA");
    const std::string full = b.text();
    // 1 + 144 + 143 = 288, which ends exactly before the first line of s2a.
    const size_t after_s2 = 1 + 12 * 12 + 11 * 13;  // letter, section 1 and section 2 with line feeds
    struct row {
        const char *name;
        size_t length;
        const char *section;  // where code 0 is logged, or NULL for none
        // Each field is the expected value of one probe cell after parsing the cut record. Zero
        // means the byte that sets it was cut away.
        int wall_1_0, wall_0_1, corner_0_0, room_seed;
    } rows[] = {
        {"letter only", 1, "1", 0, 0, 0, 0},
        {"inside section 1", 6, "1", 4, 0, 0, 0},
        {"after section 2", after_s2, "2a", 4, 4, 0, 0},
        {"inside a room group", full.size() - 11 * 45 + 2, "3", 4, 4, 2, 0},
        {"last line without its line feed", full.size() - 1, "3", 4, 4, 2, 5},
        {"whole", full.size(), nullptr, 4, 4, 2, 5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        qtest::set_log_level(2);
        qtest::clear_log();
        // A copy of exactly length bytes, with no terminator the parser could lean on.
        std::vector<char> bytes(full.begin(), full.begin() + (long)r.length);
        parsed p;
        // Passes the exact length, so the parser must stop on the count rather than on a
        // terminator.
        xirr_automap_parse(bytes.data(), (int32_t)bytes.size(), 11, &p.grid, &p.r);
        EXPECT_EQ(cell(p, 1, 0, 4), r.wall_1_0);
        EXPECT_EQ(cell(p, 0, 1, 4), r.wall_0_1);
        EXPECT_EQ(cell(p, 0, 0, 4), r.corner_0_0);
        EXPECT_EQ(cell(p, 1, 1, 2), r.room_seed);
        // Code 0 is logged in the section that was being read when the bytes ran out. An uncut
        // record logs nothing.
        if (r.section)
            EXPECT_TRUE(qtest::log_has(std::string(kBogus) + "0' found in section " + r.section + "."))
                << qtest::log_text();
        else
            EXPECT_FALSE(qtest::log_has(kBogus));
    }
}

TEST(automap_payload, empty_and_null_records_give_an_empty_grid_without_a_slide)
{
    parsed p;
    // Seeded before parsing to show that an empty record still clears the grid.
    p.grid.cell[3][3][2] = 7;
    xirr_automap_parse("", 0, 11, &p.grid, &p.r);
    EXPECT_EQ(cell(p, 3, 3, 2), 0);
    EXPECT_EQ(p.r.scroll_x, 0);
    EXPECT_EQ(p.r.scroll_y, 0);
    xirr_automap_parse(nullptr, 50, 11, &p.grid, &p.r);
    EXPECT_EQ(p.r.scroll_y, 0);
}

TEST(automap_payload, bytes_below_64_give_negative_values)
{
    record_builder b;
    b.s1[0][0] = '!';  // 33 - 64
    // Split literals stop the hex escape \x01 from absorbing the following 'A'. The explicit
    // length keeps all four bytes.
    b.s3[0].replace(0, 4, std::string("\x01" "A" "\xC8" "A", 4));
    parsed p = parse(b.text());
    EXPECT_EQ(cell(p, 1, 0, 4), 33 - 64);
    EXPECT_EQ(cell(p, 1, 1, 0), 1 - 64);
    // 0xC8 is 200, giving 136; a signed char would have given a negative value.
    EXPECT_EQ(cell(p, 1, 1, 2), 200 - 64);  // read unsigned
}

// Letters '@' through 'I' choose the scroll offsets. A trailing mode byte sets has_mode and picks
// zoom_mode and zoom_step. Leading line feeds before the mode byte are skipped.
TEST(automap_payload, scroll_letters_and_mode_bytes)
{
    struct row {
        char letter;
        std::string mode;
        int32_t sx, sy, has_mode, zoom_mode, zoom_step;
    } rows[] = {
        {'A', "", 0, 22, 0, 0, 0},     {'B', "", -22, 0, 0, 0, 0},   {'C', "", 0, -22, 0, 0, 0},
        {'D', "", 22, 0, 0, 0, 0},     {'E', "", -22, 22, 0, 0, 0},  {'F', "", -22, -22, 0, 0, 0},
        {'G', "", 22, -22, 0, 0, 0},   {'H', "", 22, 22, 0, 0, 0},   {'I', "", 0, 0, 0, 0, 0},
        {'@', "A", 0, 0, 1, 1, 1},     {'@', "B", 0, 0, 1, 2, 9},    {'@', "C", 0, 0, 1, 3, 0},
        {'@', "\n\nA", 0, 0, 1, 1, 1},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(1, r.letter) + " mode " + r.mode);
        record_builder b;
        b.letter = r.letter;
        b.mode = r.mode;
        parsed p = parse(b.text());
        EXPECT_EQ(p.r.scroll_x, r.sx);
        EXPECT_EQ(p.r.scroll_y, r.sy);
        EXPECT_EQ(p.r.has_mode, r.has_mode);
        EXPECT_EQ(p.r.zoom_mode, r.zoom_mode);
        EXPECT_EQ(p.r.zoom_step, r.zoom_step);
    }
}

// With c = 11, digits 0 to 7 give offsets of 0 or ±7. Any other text, empty text or null returns
// 0.
TEST(automap_payload, walkfail_numbers)
{
    struct row {
        const char *text;
        int taken;
        int32_t sx, sy;
    } rows[] = {
        {"0", 1, 0, -7},  {"1", 1, 7, 0},   {"2", 1, 0, 7},   {"3", 1, -7, 0}, {"4", 1, 7, -7},
        {"5", 1, 7, 7},   {"6", 1, -7, 7},  {"7", 1, -7, -7}, {"8", 0, 0, 0},  {"-1", 0, 0, 0},
        {"x", 0, 0, 0},   {"", 0, 0, 0},    {nullptr, 0, 0, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text ? r.text : "(null)");
        // 99 is a sentinel: a rejected input must leave sx untouched.
        int32_t sx = 99, sy = 99;
        EXPECT_EQ(xirr_automap_walkfail_offsets(r.text, 11, &sx, &sy), r.taken);
        if (r.taken) {
            EXPECT_EQ(sx, r.sx);
            EXPECT_EQ(sy, r.sy);
        } else {
            EXPECT_EQ(sx, 99);
        }
    }
}

TEST(automap_payload, cell_accessor_reads_zero_outside_the_grid)
{
    xirr_automap_grid g;
    // Every cell is set to 1, so a 0 read at an outside coordinate proves the bounds check rather
    // than an empty grid.
    for (int x = 0; x < 23; x++)
        for (int y = 0; y < 23; y++)
            for (int v = 0; v < 5; v++) g.cell[x][y][v] = 1;
    // The last entry puts x far below zero while y and v are in range.
    const int outside[][3] = {{-1, 0, 0}, {0, -1, 0}, {23, 0, 0}, {0, 23, 0}, {0, 0, 5}, {0, 0, -1}, {-1000000, 5, 1}};
    for (const auto &o : outside) EXPECT_EQ(xirr_automap_cell(&g, o[0], o[1], o[2]), 0);
    EXPECT_EQ(xirr_automap_cell(&g, 22, 22, 4), 1);
    // A null grid also reads 0 instead of being dereferenced.
    EXPECT_EQ(xirr_automap_cell(nullptr, 1, 1, 1), 0);
}
