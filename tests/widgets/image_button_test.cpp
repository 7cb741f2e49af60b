// image_button_test.cpp - the button's pure decisions without a display: the mouse state machine as
// event-sequence tables, label fitting over a fake glyph table, the bevel shades and label copying.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_button.h"
#include "image_button.h"

namespace {

// One table row: the toggle mode and starting state, the events fed in order, and the state, hover
// and total clicks expected at the end.
struct mouse_row {
    const char *name;
    int32_t toggle_mode;
    int32_t start_state;
    std::vector<xirr_button_mouse> events;
    int32_t end_state;
    int32_t end_hover;
    int32_t clicks;
};

struct run_result {
    int32_t state, hover, clicks;
};

// Feeds each event to xirr_button_mouse_step, carrying state and hover from one step to the next
// and summing the click flags; hover always starts at 0.
run_result run(const mouse_row &r)
{
    run_result out = {r.start_state, 0, 0};
    for (xirr_button_mouse e : r.events) {
        const xirr_button_step s = xirr_button_mouse_step(out.state, out.hover, r.toggle_mode, e);
        // A repaint is asked for exactly when something visible changed.
        EXPECT_EQ(s.repaint, (s.state != out.state || s.hover != out.hover) ? 1 : 0) << r.name;
        out.state = s.state;
        out.hover = s.hover;
        out.clicks += s.click;
    }
    return out;
}

// Short aliases so that each event sequence fits on one table row.
constexpr xirr_button_mouse ENTER = XIRR_MOUSE_ENTER, LEAVE = XIRR_MOUSE_LEAVE, LDOWN = XIRR_MOUSE_LEFT_DOWN,
                            LUP = XIRR_MOUSE_LEFT_UP, RDOWN = XIRR_MOUSE_OTHER_DOWN, RUP = XIRR_MOUSE_OTHER_UP,
                            DCLICK = XIRR_MOUSE_DOUBLE_CLICK, MOVE = XIRR_MOUSE_MOTION, WHEEL = XIRR_MOUSE_WHEEL;

}  // namespace

TEST(ButtonMouse, EventSequences)
{
    // As the row names show, state 0 is normal, 1 pressed and 2 disabled.
    const mouse_row rows[] = {
        {"enter then leave only hovers", 0, 0, {ENTER, MOVE, LEAVE}, 0, 0, 0},
        {"press and release inside clicks once, at the press", 0, 0, {ENTER, LDOWN, LUP}, 0, 1, 1},
        {"held button is pressed", 0, 0, {ENTER, LDOWN, MOVE}, 1, 1, 1},
        {"drag out releases without a second click", 0, 0, {ENTER, LDOWN, LEAVE}, 0, 0, 1},
        {"release outside after drag out leaves it normal", 0, 0, {ENTER, LDOWN, LEAVE, LUP}, 0, 0, 1},
        {"re-entering with the button held does not press again", 0, 0, {ENTER, LDOWN, LEAVE, ENTER, LUP}, 0, 1, 1},
        {"right press does nothing in normal mode", 0, 0, {ENTER, RDOWN, RUP}, 0, 1, 0},
        {"double click is not a press", 0, 0, {ENTER, LDOWN, LUP, DCLICK, LUP}, 0, 1, 1},
        {"wheel changes nothing", 0, 0, {ENTER, WHEEL}, 0, 1, 0},
        {"disabled ignores enter, presses and leave", 0, 2, {ENTER, LDOWN, LUP, RDOWN, LEAVE}, 2, 0, 0},
        {"toggle: left press flips to pressed and clicks", 1, 0, {ENTER, LDOWN, LUP}, 1, 1, 1},
        {"toggle: second press flips back", 1, 0, {ENTER, LDOWN, LUP, LDOWN, LUP}, 0, 1, 2},
        {"toggle: right press toggles and clicks", 1, 0, {ENTER, RDOWN}, 1, 1, 1},
        {"toggle: leaving keeps the pressed state", 1, 0, {ENTER, LDOWN, LEAVE}, 1, 0, 1},
        {"toggle: double click only hovers", 1, 1, {ENTER, DCLICK}, 1, 1, 0},
        {"toggle: disabled never toggles", 1, 2, {ENTER, LDOWN, RDOWN}, 2, 0, 0},
        {"pressed by set_state, release returns to normal", 0, 1, {ENTER, LUP}, 0, 1, 0},
    };
    // Each row runs from its own start_state, independently of the others.
    for (const mouse_row &r : rows) {
        const run_result got = run(r);
        EXPECT_EQ(got.state, r.end_state) << r.name;
        EXPECT_EQ(got.hover, r.end_hover) << r.name;
        EXPECT_EQ(got.clicks, r.clicks) << r.name;
    }
}

TEST(ButtonMouse, NothingChangedAsksForNoRepaint)
{
    // Motion while already hovering over a normal button changes nothing, so there is no repaint;
    // a left press there turns it pressed and gives both.
    const xirr_button_step s = xirr_button_mouse_step(0, 1, 0, MOVE);
    EXPECT_EQ(s.repaint, 0);
    EXPECT_EQ(s.click, 0);
    const xirr_button_step p = xirr_button_mouse_step(0, 1, 0, LDOWN);
    EXPECT_EQ(p.repaint, 1);
    EXPECT_EQ(p.click, 1);
}

namespace {

// Glyphs of fixed widths: letters 6, 'W' 10, space 4, digits 5; other codes have none (0 wide).
struct fake_glyphs {
    xirr_glyph_coverage store[XIRR_GLYPH_COUNT];
    const xirr_glyph_coverage *table[XIRR_GLYPH_COUNT];
    fake_glyphs()
    {
        // The table points into store, so entries for codes without a width stay null rather than
        // pointing at a zero-width glyph.
        memset(store, 0, sizeof store);
        for (int c = 0; c < XIRR_GLYPH_COUNT; c++) {
            int w = 0;
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) w = 6;
            // This test follows the letter test, so 'W' ends up 10 wide, not 6.
            if (c == 'W') w = 10;
            if (c == ' ') w = 4;
            if (c >= '0' && c <= '9') w = 5;
            store[c].width = w;
            store[c].height = 12;
            table[c] = w ? &store[c] : nullptr;
        }
    }
};

}  // namespace

TEST(LabelFit, Table)
{
    fake_glyphs g;
    const std::string long_fitting(300, '\x01');  // no glyphs: all fit, capped at 254
    const std::string long_letters(300, 'a');
    // Worked fits, with two pixels held back: 'abcde' at 32 leaves 30, exactly five letters; at 31
    // the fifth would need 30 of 29; 'aWa' at 17 leaves 15, and 6 + 10 exceeds it; 'F1 go' at 23
    // fits 6 + 5 + 4 + 6 = 21 and stops before 'o'.
    struct row {
        const char *name;
        std::string text;
        int32_t width;
        int32_t expect;
    } rows[] = {
        {"whole text fits", "North", 40, 5},
        {"exact fit at width - 2", "abcde", 32, 5},
        {"one pixel short drops the last character", "abcde", 31, 4},
        {"wide glyph stops the fit", "aWa", 17, 1},
        {"too narrow still shows one character", "Down", 5, 1},
        {"width of 2 gives 1", "abc", 2, 1},
        {"width of 0 gives 1", "abc", 0, 1},
        {"negative width gives 1", "abc", -50, 1},
        {"empty text gives 1", "", 100, 1},
        {"300 characters that all fit give 254", long_fitting, 100, 254},
        {"300 letters in a wide button give 254", long_letters, 10000, 254},
        {"254 letters that fit give 254", std::string(254, 'a'), 10000, 254},
        {"mixed widths", "F1 go", 2 + 6 + 5 + 4 + 6, 4},
    };
    for (const row &r : rows) EXPECT_EQ(xirr_fit_label_glyphs(g.table, r.text.c_str(), r.width), r.expect) << r.name;
    // A null text gives 1, the same floor as an empty one.
    EXPECT_EQ(xirr_fit_label_glyphs(g.table, nullptr, 100), 1);
    EXPECT_EQ(xirr_fit_label_glyphs(nullptr, "abc", 100), 3);  // no glyphs at all: nothing is wide
    // The member with a null first argument gives 1 where the free function with a null table
    // gives 3.
    EXPECT_EQ(xirr_image_button::fit_label_length(nullptr, "abc", 100), 1);
}

// The rows expect light = (3c + 96) / 2 capped at 255 and dark = c / 2 for each channel, e.g.
// green 100 gives 198 and 50.
TEST(Bevel, Shades)
{
    struct row {
        xirr_rgb face, light, dark;
    } rows[] = {
        {{200, 100, 0}, {255, 198, 48}, {100, 50, 0}},
        {{0, 0, 0}, {48, 48, 48}, {0, 0, 0}},
        {{255, 139, 138}, {255, 255, 255}, {127, 69, 69}},  // 3 * 139 + 96 = 513 clips, 3 * 138 + 96 = 510 not
    };
    for (const row &r : rows) {
        xirr_rgb l, d;
        xirr_bevel_colours(&r.face, &l, &d);
        EXPECT_EQ(l.red, r.light.red);
        EXPECT_EQ(l.green, r.light.green);
        EXPECT_EQ(l.blue, r.light.blue);
        EXPECT_EQ(d.red, r.dark.red);
        EXPECT_EQ(d.green, r.dark.green);
        EXPECT_EQ(d.blue, r.dark.blue);
    }
}

TEST(ButtonLabel, CopyDropsControlsAndCaps)
{
    // One byte beyond the text limit for the terminator; the 400 and 401 rows show where the cut
    // falls.
    char out[XIRR_BUTTON_TEXT_MAX + 1];
    struct row {
        const char *name;
        std::string in;
        std::string expect;
    } rows[] = {
        {"plain", "look", "look"},
        {"tab and controls dropped", "lo\tok\x01\x1b[31m\x7f!", "look[31m!"},
        {"line feed and carriage return dropped", "a\r\nb", "ab"},
        {"8-bit kept", "caf\xe9", "caf\xe9"},
        {"exactly 400 kept whole", std::string(400, 'x'), std::string(400, 'x')},
        {"401 cut to 400", std::string(401, 'y'), std::string(400, 'y')},
    };
    // Only control bytes are dropped, so the printable rest of an escape sequence stays, and bytes
    // above 127 are kept.
    for (const row &r : rows) {
        // The return value is the number of bytes kept, checked against the expected length.
        const int32_t n = xirr_button_copy_label(out, r.in.c_str());
        EXPECT_EQ(std::string(out), r.expect) << r.name;
        EXPECT_EQ(n, (int32_t)r.expect.size()) << r.name;
    }
    // A null label copies nothing and still leaves out as an empty string.
    EXPECT_EQ(xirr_button_copy_label(out, nullptr), 0);
    EXPECT_STREQ(out, "");
}
