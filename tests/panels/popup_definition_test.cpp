// popup_definition_test.cpp - the popup decisions that need no display: the "window_create" payload and
// each of its refusals, the Popups menu labels, the opening position check and the cell sizing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "popup_manager.h"
#include "popup_window.h"

namespace {

// One expected outcome of a payload that parses. The flag fields are compared with plain equality,
// so the parser must store exactly 0 or 1 in them.
struct definition_case {
    const char *what;
    const char *payload;
    const char *name, *title, *command;
    int32_t columns, rows;
    int noscroll, nowrap, menuonly;
};

// A payload that must be refused, and the exact message the parser must hand back through its
// error pointer.
struct refusal_case {
    const char *what;
    const char *payload;
    const char *error;
};

// The size line accepts numbers in whole words only. "12x" and 99999999999, which is past
// INT32_MAX, each give 0. A negative word such as -5 is kept as it is. A missing second word
// leaves rows at 0. Option words are matched without regard to case, unknown words are skipped,
// and a missing fifth line leaves every flag at 0.
const definition_case definition_cases[] = {
    {"four lines and options", "inv\nInventory\n40 20\ninventory\nnoscroll NOWRAP\n", "inv", "Inventory",
     "inventory", 40, 20, 1, 1, 0},
    {"options in any order and case, others ignored", "w\nWho\n80 24\nwho\nfoo MenuOnly noscroll", "w",
     "Who", "who", 80, 24, 1, 0, 1},
    {"no options line", "a\nA\n1 2\ncmd\n", "a", "A", "cmd", 1, 2, 0, 0, 0},
    {"empty lines are accepted", "\n\n\n\n", "", "", "", 0, 0, 0, 0, 0},
    {"empty command and menuonly", "m\nM\n10 10\n\nmenuonly\n", "m", "M", "", 10, 10, 0, 0, 1},
    {"a single size word gives no height", "s\nS\n30\nc\n", "s", "S", "c", 30, 0, 0, 0, 0},
    {"words that are not numbers count 0", "s\nS\nwide tall\nc\n", "s", "S", "c", 0, 0, 0, 0, 0},
    {"numbers past int32 count 0", "s\nS\n99999999999 -5\nc\n", "s", "S", "c", 0, -5, 0, 0, 0},
    {"trailing junk in a number counts 0", "s\nS\n12x 7\nc\n", "s", "S", "c", 0, 7, 0, 0, 0},
};

// Each of the first four lines must end in LF. The message names the first line that lacks one, so
// the empty payload and "inv" are both refused as having no name.
const refusal_case refusal_cases[] = {
    {"empty payload", "", "Error in xirr_popup_manager::create_window(), no name.\n"},
    {"name without LF", "inv", "Error in xirr_popup_manager::create_window(), no name.\n"},
    {"title without LF", "inv\nInventory", "Error in xirr_popup_manager::create_window(), no title.\n"},
    {"size without LF", "inv\nInventory\n40 20", "Error in xirr_popup_manager::create_window(), no size.\n"},
    {"command without LF", "inv\nInventory\n40 20\ninventory",
     "Error in xirr_popup_manager::create_window(), no command.\n"},
};

TEST(PopupDefinition, PayloadsAreSplitOrRefusedWithTheMessageOfTheFirstUnendedLine)
{
    for (const definition_case &c : definition_cases) {
        SCOPED_TRACE(c.what);
        auto *d = new xirr_window_definition;
        // The error pointer starts as non-null so that the check below proves a successful parse
        // writes nullptr into it.
        const char *error = "unset";
        ASSERT_EQ(xirr_parse_window_definition(c.payload, d, &error), 1);
        EXPECT_EQ(error, nullptr);
        EXPECT_STREQ(d->name.text, c.name);
        EXPECT_STREQ(d->title.text, c.title);
        EXPECT_STREQ(d->command.text, c.command);
        EXPECT_EQ(d->columns, c.columns);
        EXPECT_EQ(d->rows, c.rows);
        EXPECT_EQ(d->noscroll, c.noscroll);
        EXPECT_EQ(d->nowrap, c.nowrap);
        EXPECT_EQ(d->menuonly, c.menuonly);
        delete d;
    }
    for (const refusal_case &c : refusal_cases) {
        SCOPED_TRACE(c.what);
        auto *d = new xirr_window_definition;
        const char *error = "unset";
        // Each refusal case expects a return of 0 and exactly its own message.
        EXPECT_EQ(xirr_parse_window_definition(c.payload, d, &error), 0);
        EXPECT_STREQ(error, c.error);
        delete d;
    }
}

TEST(PopupDefinition, NullPayloadIsRefusedAsHavingNoName)
{
    auto *d = new xirr_window_definition;
    const char *error = nullptr;
    // A null payload is treated like the empty one and gets the same "no name" message.
    EXPECT_EQ(xirr_parse_window_definition(nullptr, d, &error), 0);
    EXPECT_STREQ(error, "Error in xirr_popup_manager::create_window(), no name.\n");
    delete d;
}

TEST(PopupDefinition, OverlongLinesKeep5999Characters)
{
    std::string name(7000, 'n');
    std::string payload = name + "\nT\n1 1\n" + std::string(9000, 'c') + "\n";
    auto *d = new xirr_window_definition;
    // The error pointer may be null. The overlong name is cut to 5999 characters, and parsing
    // still finds the title after the name's LF. So the extra characters are skipped without being
    // stored and without refusing the payload.
    ASSERT_EQ(xirr_parse_window_definition(payload.c_str(), d, nullptr), 1);
    EXPECT_EQ(d->name.size(), 5999);
    EXPECT_EQ(d->command.size(), 5999);
    EXPECT_STREQ(d->title.text, "T");
    delete d;
}

TEST(PopupMenuLabel, AmpersandsDoubleAndControlCharactersGo)
{
    const struct {
        const char *name, *label;
    } cases[] = {
        {"Inventory", "Inventory"},
        {"Bread & Butter", "Bread && Butter"},
        {"&&", "&&&&"},
        {"tab\there", "tabhere"},
        {"bell\x07 del\x7f esc\x1b[31m", "bell del esc[31m"},
        {"", ""},
    };
    for (const auto &c : cases) {
        char out[64];
        // "&" is doubled. Bytes below 32 and 127 are dropped. ESC goes but the "[31m" after it
        // stays, so the label "bell\x07 del\x7f esc\x1b[31m" becomes "bell del esc[31m".
        xirr_popup_menu_label(c.name, out, sizeof(out));
        EXPECT_STREQ(out, c.label) << c.name;
    }
    // A doubled "&" is never split when the label is cut.
    char small[4];
    // Four bytes hold three characters and the terminator. "ab&&" would need five, so both
    // ampersands are left out rather than one.
    xirr_popup_menu_label("ab&c", small, sizeof(small));
    EXPECT_STREQ(small, "ab");
}

TEST(PopupPosition, OpeningKeepsAFrameOnTheDisplayOrBringsItBackTo48)
{
    // Frame 200 wide on a 1600 x 1200 display: x is kept from 1 - 100 to 1499, y from 0 to 1179.
    const struct {
        int32_t x, y, want_x, want_y, reset;
    } cases[] = {
        {300, 200, 300, 200, 0},   {-99, 0, -99, 0, 0},     {-100, 0, 48, 0, 1},      {1499, 10, 1499, 10, 0},
        {1500, 10, 48, 10, 1},     {10, -5, 10, 48, 2},     {10, 1180, 10, 48, 2},    {10, 1179, 10, 1179, 0},
        {INT32_MIN, INT32_MAX, 48, 48, 3},
    };
    for (const auto &c : cases) {
        int32_t x = c.x, y = c.y;
        // The return value is 1 when x was reset, 2 when y was, and 3 when both were. For example,
        // x -100 is below the low bound of -99, so x becomes 48 and the result is 1.
        int reset = xirr_popup_check_position(&x, &y, 200, 1600, 1200);
        EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
        EXPECT_EQ(reset, c.reset) << c.x << "," << c.y;
    }
}

// Width is columns × cw + 4, and height is rows × lh + lh / 2 + 2, after cells are clamped to
// 1..500. For example, 80 × 8 + 4 = 644 and 24 × 15 + 7 + 2 = 369. Zero or negative cells count
// one, giving 12 by 24.
TEST(PopupSize, CellsGiveTheClientAreaClampedAndWithoutOverflow)
{
    const struct {
        int32_t columns, rows, cw, lh, w, h;
    } cases[] = {
        {80, 24, 8, 15, 644, 369},
        {0, 0, 8, 15, 12, 24},         // zero cells count one
        {-7, -1, 8, 15, 12, 24},
        {500, 500, 8, 15, 4004, 7509},
        {INT32_MAX, INT32_MAX, 8, 15, 4004, 7509},  // clamped to 500 cells
        {1, 1, 8, 14, 12, 23},        // lh / 2 rounds towards zero
    };
    for (const auto &c : cases) {
        int32_t w = 0, h = 0;
        xirr_popup_client_size(c.columns, c.rows, c.cw, c.lh, &w, &h);
        EXPECT_EQ(w, c.w) << c.columns << "x" << c.rows;
        EXPECT_EQ(h, c.h) << c.columns << "x" << c.rows;
    }
    // A hostile font metric cannot wrap the product.
    int32_t w = 0, h = 0;
    // Products past int32 saturate at INT32_MAX instead of wrapping.
    xirr_popup_client_size(500, 500, INT32_MAX, INT32_MAX, &w, &h);
    EXPECT_EQ(w, INT32_MAX);
    EXPECT_EQ(h, INT32_MAX);
}

// The display sits at (2, 0). Its width is w − 4 but at least 1, so 3 gives 1. Its height is h − 2
// but at least 22, so 20 and 24 both give 22 while 30 gives 28.
TEST(PopupSize, DisplayFillsTheClientAreaInsideTheEdges)
{
    const struct {
        int32_t w, h, dw, dh;
    } cases[] = {
        {644, 369, 640, 367}, {100, 20, 96, 22}, {100, 24, 96, 22}, {100, 30, 96, 28}, {3, 0, 1, 22},
    };
    for (const auto &c : cases) {
        int32_t x, y, dw, dh;
        // x and y start uninitialised, so every output must be written by the call.
        xirr_popup_display_rect(c.w, c.h, &x, &y, &dw, &dh);
        EXPECT_EQ(x, 2);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(dw, c.dw) << c.w << "x" << c.h;
        EXPECT_EQ(dh, c.dh) << c.w << "x" << c.h;
    }
}

}  // namespace
