// button_panels_test.cpp - the button panels' pure parts without a display: the direction block's
// layout and exit lighting, button-record parsing with its range checks, the hint stacking, the
// function-key record, caption split and row layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "direction_buttons.h"
#include "fkey_buttons.h"
#include "hint_buttons.h"

namespace {

// Compares the four fields one by one, so the test needs no equality operator on xirr_button_rect.
bool same(const xirr_button_rect &a, const xirr_button_rect &b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// Builds the "x,y wxh" text used only in failure messages, e.g. "533,40 31x31" for N at x = 500, y
// = 7.
std::string str(const xirr_button_rect &r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h);
}

}  // namespace

// The nine compass buttons form a 3 x 3 grid of 31-pixel squares on a 33-pixel pitch below a
// 33-pixel top strip. In that strip, Down at x and Up at x + 49 are each 48 wide, so the strip
// also spans 97.
TEST(DirectionButtons, LayoutTable)
{
    xirr_button_rect r[XIRR_DIRECTION_BUTTONS];
    const int x = 500, y = 7;
    xirr_direction_button_layout(x, y, r);
    const struct {
        const char *label;
        xirr_button_rect want;
    } rows[] = {
        {"NW", {x, y + 33, 31, 31}},      {"N", {x + 33, y + 33, 31, 31}},  {"NE", {x + 66, y + 33, 31, 31}},
        {"W", {x, y + 66, 31, 31}},       {"Out", {x + 33, y + 66, 31, 31}}, {"E", {x + 66, y + 66, 31, 31}},
        {"SW", {x, y + 99, 31, 31}},      {"S", {x + 33, y + 99, 31, 31}},  {"SE", {x + 66, y + 99, 31, 31}},
        {"Up", {x + 49, y, 48, 31}},      {"Down", {x, y, 48, 31}},
    };
    // Both extents come from the far edges of SE: x + 66 + 31 = x + 97 and y + 99 + 31 = y + 130.
    int right = 0, bottom = 0;
    for (int i = 0; i < XIRR_DIRECTION_BUTTONS; i++) {
        // The label check ties index i to the same button in the table and in the rows, so a
        // reordered table fails here rather than as a wrong rectangle.
        EXPECT_STREQ(xirr_direction_button_table[i].label, rows[i].label);
        EXPECT_TRUE(same(r[i], rows[i].want)) << rows[i].label << " at " << str(r[i]);
        right = std::max(right, r[i].x + r[i].w);
        bottom = std::max(bottom, r[i].y + r[i].h);
    }
    // The block is exactly 97 x 130.
    EXPECT_EQ(right - x, XIRR_DIRECTION_BLOCK_WIDTH);
    EXPECT_EQ(bottom - y, XIRR_DIRECTION_BLOCK_HEIGHT);
}

// Out is lit for every mask, including 0 and 1024, which lights nothing else. Bit 1 lights N, 128
// lights NW, and 256 with 512 lights Up and Down. The ten low bits, 0x3FF, light every button, as
// does -1.
TEST(DirectionButtons, ExitMaskLighting)
{
    // Labels in table order, then which are lit for each mask.
    const struct {
        int32_t mask;
        const char *lit;  // one letter per button in table order: 1 lit, 0 not
    } rows[] = {
        {0, "00001000000"},     {0x3FF, "11111111111"}, {1, "01001000000"},   {128, "10001000000"},
        {256 | 512, "00001000011"}, {2 | 8 | 32, "00101010100"}, {64 | 4 | 16, "00011101000"},
        {-1, "11111111111"},    {1024, "00001000000"},
    };
    // Builds one character per button, so a failure shows the whole lit pattern at once.
    for (auto &r : rows) {
        std::string got;
        for (int i = 0; i < XIRR_DIRECTION_BUTTONS; i++) got += xirr_direction_button_lit(i, r.mask) ? '1' : '0';
        EXPECT_EQ(got, r.lit) << "mask " << r.mask;
    }
}

// Numbers too large for int32_t clamp to INT32_MAX rather than wrapping, and leading zeros are
// accepted. A failing row reports 0, stores 0 and leaves end at the start of the input, for an
// empty string, a letter or a minus sign alike.
TEST(ButtonRecords, TagNumbersAreRangeChecked)
{
    const struct {
        const char *digits;
        int ok;
        int32_t number;
        const char *rest;
    } rows[] = {
        {"1", 1, 1, ""},
        {"12t", 1, 12, "t"},
        {"007", 1, 7, ""},
        {"4294967297", 1, INT32_MAX, ""},  // would be 1 if it wrapped at 32 bits
        {"2147483648", 1, INT32_MAX, ""},
        {"2147483647", 1, INT32_MAX, ""},
        {"99999999999999999999999", 1, INT32_MAX, ""},
        {"", 0, 0, ""},
        {"x3", 0, 0, "x3"},
        {"-3", 0, 0, "-3"},
    };
    for (auto &r : rows) {
        // The -5 start value proves the parser writes the number even when it reports failure.
        int32_t n = -5;
        const char *end = nullptr;
        EXPECT_EQ(xirr_button_tag_number(r.digits, &n, &end), r.ok) << r.digits;
        EXPECT_EQ(n, r.number) << r.digits;
        EXPECT_STREQ(end, r.rest) << r.digits;
    }
}

// A name of "b" plus 1..12 is accepted, and a trailing 't' sets ignored. The data splits at its
// first LF into label and command, and a null pointer behaves like empty data. Rejected rows (13,
// 0, an overflowing number, no digits) still store the number, but their label and command are not
// checked.
TEST(HintButtons, RecordParsing)
{
    // One record is reused for every row, so each accepted row relies on the parser overwriting
    // every checked field.
    static xirr_hint_record rec;
    const struct {
        const char *name;
        const char *data;
        int ok;
        int32_t number;
        int ignored;
        const char *label;
        const char *command;
    } rows[] = {
        {"b1", "Look\nlook", 1, 1, 0, "Look", "look"},
        {"b12", "Go\nnorth\nlook", 1, 12, 0, "Go", "north\nlook"},
        {"b3", "Label\n", 1, 3, 0, "Label", ""},
        {"b3", "Label only", 1, 3, 0, "Label only", ""},
        {"b3", "", 1, 3, 0, "", ""},
        {"b3", nullptr, 1, 3, 0, "", ""},
        {"b2t", "Tip\ntip", 1, 2, 1, "Tip", "tip"},
        {"b13", "x\ny", 0, 13, 0, "", ""},
        {"b0", "x\ny", 0, 0, 0, "", ""},
        {"b4294967297", "Wrapped\nquit", 0, INT32_MAX, 0, "", ""},
        {"b", "x\ny", 0, 0, 0, "", ""},
        {"b5", "\ncmd", 1, 5, 0, "", "cmd"},
    };
    for (auto &r : rows) {
        EXPECT_EQ(xirr_parse_hint_record(r.name, r.data, &rec), r.ok) << r.name;
        EXPECT_EQ(rec.number, r.number) << r.name;
        if (!r.ok) continue;
        EXPECT_EQ(rec.ignored, r.ignored) << r.name;
        EXPECT_STREQ(rec.label, r.label) << r.name;
        EXPECT_STREQ(rec.command, r.command) << r.name;
    }
    // The label keeps at most 5999 characters of a long first line.
    const std::string long_line(7000, 'z');
    const std::string payload = long_line + "\ncmd";  // rec.command points into it
    ASSERT_EQ(xirr_parse_hint_record("b1", payload.c_str(), &rec), 1);
    // The label stops at 5999 characters, yet the command is still found after the LF at position
    // 7000.
    EXPECT_EQ(strlen(rec.label), 5999u);
    EXPECT_STREQ(rec.command, "cmd");
}

TEST(HintButtons, StackingTable)
{
    // The first present button sits at y + 16 and each directly following one 33 lower. Any run of
    // absent buttons, one or ten long, adds 16 once: 1, 2 and 5 give 116, 149, then 149 + 33 + 16
    // = 198.
    const int x = 10, y = 100;
    const struct {
        const char *name;
        const char *present;  // buttons 1..12
        std::vector<int> tops;  // y of each present button, in order
    } rows[] = {
        {"1, 2 and 5", "110010000000", {y + 16, y + 49, y + 98}},
        {"offline defaults: Connect and Quit", "100000000001", {y + 16, y + 65}},
        {"all twelve in one run", "111111111111",
         {y + 16, y + 49, y + 82, y + 115, y + 148, y + 181, y + 214, y + 247, y + 280, y + 313, y + 346, y + 379}},
        {"first absent, run from 2", "011000000000", {y + 16, y + 49}},
        {"alternating", "101010000000", {y + 16, y + 65, y + 114}},
        {"none", "000000000000", {}},
    };
    for (auto &r : rows) {
        int present[XIRR_HINT_BUTTONS];
        // Turns the '1'/'0' string into the int flags the layout takes.
        for (int i = 0; i < XIRR_HINT_BUTTONS; i++) present[i] = r.present[i] == '1';
        xirr_button_rect out[XIRR_HINT_BUTTONS];
        xirr_hint_button_layout(x, y, present, out);
        std::vector<int> tops;
        for (int i = 0; i < XIRR_HINT_BUTTONS; i++) {
            if (!present[i]) continue;
            tops.push_back(out[i].y);
            // Every present button shares x and the 97 x 26 size, so only the tops differ between
            // rows.
            EXPECT_EQ(out[i].x, x) << r.name;
            EXPECT_EQ(out[i].w, 97) << r.name;
            EXPECT_EQ(out[i].h, 26) << r.name;
        }
        EXPECT_EQ(tops, r.tops) << r.name;
    }
}

// Numbers 1..8 set or clear a key; 9..12 are ignored without complaint; 0, 13 and overflowing
// numbers are bogus. The label is the first non-empty line, so "\n\nCast fire" gives "Cast fire".
// Data that is empty, only LFs or null clears the key.
TEST(FkeyButtons, RecordParsing)
{
    // The buffer is passed with its size, and only SET rows read it back.
    char label[6000];
    const struct {
        const char *name;
        const char *data;
        xirr_fkey_record_kind kind;
        int32_t number;
        const char *label;
    } rows[] = {
        {"bf3", "\n\nCast fire", XIRR_FKEY_RECORD_SET, 3, "Cast fire"},
        {"bf3", "Heal\nignored", XIRR_FKEY_RECORD_SET, 3, "Heal"},
        {"bf3", "", XIRR_FKEY_RECORD_CLEAR, 3, ""},
        {"bf3", "\n\n\n", XIRR_FKEY_RECORD_CLEAR, 3, ""},
        {"bf3", nullptr, XIRR_FKEY_RECORD_CLEAR, 3, ""},
        {"bf8", "Last", XIRR_FKEY_RECORD_SET, 8, "Last"},
        {"bf9", "x", XIRR_FKEY_RECORD_IGNORE, 9, ""},
        {"bf10", "x", XIRR_FKEY_RECORD_IGNORE, 10, ""},
        {"bf12", "x", XIRR_FKEY_RECORD_IGNORE, 12, ""},
        {"bf13", "x", XIRR_FKEY_RECORD_BOGUS, 13, ""},
        {"bf0", "x", XIRR_FKEY_RECORD_BOGUS, 0, ""},
        {"bf4294967297", "x", XIRR_FKEY_RECORD_BOGUS, INT32_MAX, ""},
    };
    for (auto &r : rows) {
        // The -1 start value shows the number is stored for every kind, bogus ones included.
        int32_t n = -1;
        EXPECT_EQ(xirr_parse_fkey_record(r.name, r.data, &n, label, sizeof label), r.kind) << r.name;
        EXPECT_EQ(n, r.number) << r.name;
        if (r.kind == XIRR_FKEY_RECORD_SET) {
            EXPECT_STREQ(label, r.label) << r.name;
        }
    }
}

namespace {

// Every printable glyph 6 pixels wide, so a width of 6k + 2 fits exactly k characters.
struct fixed_glyphs {
    // One shared 6 x 12 coverage with no pixel data serves every printable code from 32 to 126;
    // all other codes map to null.
    xirr_glyph_coverage store;
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT];
    fixed_glyphs()
    {
        store = {6, 12, nullptr};
        for (int c = 0; c < XIRR_GLYPH_COUNT; c++) table[c] = (c >= 32 && c < 127) ? &store : nullptr;
    }
};

}  // namespace

TEST(FkeyButtons, CaptionSplitTable)
{
    fixed_glyphs g;
    const struct {
        const char *name;
        const char *label;
        int fits;  // characters per line
        const char *line1;
        const char *line2;
    } rows[] = {
        {"whole label fits", "Heal", 5, "Heal", ""},
        {"exactly fits", "Heal!", 5, "Heal!", ""},
        {"break at the space", "Cast fire", 5, "Cast", "fire"},
        {"break at the space just past the fit", "a b cd efgh", 6, "a b cd", "efgh"},
        {"break at the last space that fits", "a b cde fg", 6, "a b", "cde"},
        {"first word too wide: cut, rest from second word", "Fireball now", 5, "Fireb", "now"},
        {"first word too wide, nothing after", "Fireball", 5, "Fireb", ""},
        {"run of blanks before the break", "ab   cdef", 4, "ab", "cdef"},
        {"tab and line feed become spaces", "ab\tcd ef", 5, "ab cd", "ef"},
        {"second line shortened at a space near its end", "Cast xy yyyy", 5, "Cast", "xy"},
        {"second line space further in is kept", "Cast x yyyy zz", 5, "Cast", "x yyy"},
        {"of two late spaces the lowest wins", "wxyz ab c dx", 5, "wxyz", "ab"},
        {"second line without near space kept", "abc defghij", 5, "abc", "defgh"},
        {"narrow button shows one character a line", "Go north", 1, "G", "n"},
        {"empty label", "", 5, "", ""},
        {"leading blanks stay on line 1", "  ab cd", 4, "  ab", "cd"},
    };
    // Each buffer has room for its maximum plus the terminator.
    char l1[XIRR_FKEY_LINE1_MAX + 1], l2[XIRR_FKEY_LINE2_MAX + 1];
    for (auto &r : rows) {
        xirr_fkey_split_label(g.table, r.label, 6 * r.fits + 2, l1, l2);
        EXPECT_STREQ(l1, r.line1) << r.name;
        EXPECT_STREQ(l2, r.line2) << r.name;
    }
    // A long label: line 2 keeps at most 98 characters however wide the button.
    const std::string word(120, 'w');
    const std::string long_label = "a " + word;
    xirr_fkey_split_label(g.table, long_label.c_str(), 6 * 150 + 2, l1, l2);
    EXPECT_STREQ(l1, long_label.c_str());
    EXPECT_STREQ(l2, "");
    xirr_fkey_split_label(g.table, ("abc " + word).c_str(), 6 * 110 + 2, l1, l2);
    EXPECT_STREQ(l1, "abc");
    EXPECT_EQ(strlen(l2), 98u);
}

// At height 40, each square is 35 with its top at y + 3. Lefts step by 38 (35 plus a 3-pixel gap)
// from x + 3.
TEST(FkeyButtons, RowLayoutAtHeight40)
{
    const int x = 20, y = 600;
    std::vector<int> lefts;
    for (int k = 0; k < XIRR_FKEY_BUTTONS; k++) {
        const xirr_button_rect r = xirr_fkey_button_rect(x, y, 40, k);
        EXPECT_EQ(r.y, y + 3);
        EXPECT_EQ(r.w, 35);
        EXPECT_EQ(r.h, 35);
        lefts.push_back(r.x - x);
    }
    EXPECT_EQ(lefts, (std::vector<int>{3, 41, 79, 117, 155, 193, 231, 269}));
    // Tiny rows keep squares of at least one pixel.
    EXPECT_EQ(xirr_fkey_button_rect(0, 0, 3, 7).w, 1);
    EXPECT_EQ(xirr_fkey_button_rect(0, 0, 3, 7).x, 3 + 7 * 4);
}
