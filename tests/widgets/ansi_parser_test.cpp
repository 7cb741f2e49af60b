// ansi_parser_test.cpp - the escape parser, palettes, render list, rebuilds and scroll lock of an ANSI
// display, over a text model with a fixed width table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_env.h"
#include "text_fixture.h"

using namespace textfix;

namespace {

// Hands the whole string to the parser as one read; a case that needs a sequence cut across reads
// calls this once for each piece.
void feed(xirr_ansi_model &d, const std::string &bytes)
{
    d.process_ansi_text(bytes.data(), (int32_t)bytes.size());
}

// The laid-out text with each change of colour marked as {rrggbb}; lines joined by "|".
std::string coloured(recording_model &m)
{
    // last lives across lines, so a colour tag is written only where the colour really changes:
    // two lines in one colour read {a0a0a0}one|two, with no second tag after the bar.
    std::string out;
    int32_t last = -1;
    for (int i = 0; i <= m.current_line; i++) {
        if (i) out += "|";
        // A missing line record adds an empty segment between the bars rather than ending the
        // walk.
        xirr_textctrl_line *l = m.line_record(i);
        for (xirr_textctrl_chunk *p = l ? l->first : nullptr; p; p = p->next) {
            // Empty chunks are skipped, so they can neither print a tag nor move last.
            if (!p->length) continue;
            // The chunk's colour packed as 0xrrggbb, so red 255, green 85, blue 85 prints as
            // ff5555.
            int32_t c = (p->red << 16) | (p->green << 8) | p->blue;
            if (c != last) {
                char tag[16];
                snprintf(tag, sizeof(tag), "{%06x}", c);
                out += tag;
                last = c;
            }
            out.append(p->text, (size_t)p->length);
        }
    }
    return out;
}

// Each test gets a fresh 80-column, five-row text model with a recording display writing into it;
// the scroll tests count on those five rows.
struct display_fixture {
    recording_model text{80, 5};
    recording_display display{&text};
};

}  // namespace

TEST(AnsiParser, EscapeTable)
{
    // Level 2 makes the parser log the unhandled codes and bad values that the logged column looks
    // for.
    qtest::set_log_level(2);
    // Parameters are read as hex: 30 becomes 48 (0x30) and is refused, and an overlong number
    // saturates at 2147483647; an unhandled code is logged as the byte that ended the sequence (59
    // ';', 63 '?', 120 'x'), and the bytes after it show as text.
    struct parse_case {
        const char *name;
        std::vector<std::string> reads;
        const char *shown;
        const char *logged;   // or null
    } cases[] = {
        {"colour then reset", {"\x1b[31mred \x1b[0mnormal"}, "{aa0000}red {a0a0a0}normal", nullptr},
        {"one parameter only", {"\x1b[1;31mX"}, "{a0a0a0}31mX", "process_ansi_code(2) - ignoring unhandled code 59.\n"},
        {"30 is refused", {"\x1b[30mA"}, "{a0a0a0}A", "error in xirr_ansi_display::process_ansi_code() - bad value '48'.\n"},
        {"41 is refused", {"\x1b[41mB"}, "{a0a0a0}B", "error in xirr_ansi_display::process_ansi_code() - bad value '65'.\n"},
        {"bold then dim leaves dim", {"\x1b[1m\x1b[2mD"}, "{606060}D", nullptr},
        {"dim then bold leaves bold", {"\x1b[2m\x1b[1mB"}, "{ffffff}B", nullptr},
        {"bold red", {"\x1b[1m\x1b[31mR"}, "{ff5555}R", nullptr},
        {"22 (hex) ends bold", {"\x1b[1m\x1b[22mN"}, "{a0a0a0}N", nullptr},
        {"blink ends bold", {"\x1b[1m\x1b[5mN"}, "{a0a0a0}N", nullptr},
        {"no digits is the default entry", {"\x1b[33m\x1b[mX"}, "{a0a0a0}X", nullptr},
        {"digits read as hex", {"\x1b[36mC"}, "{0080aa}C", nullptr},
        {"control bytes vanish, high bytes are dots", {"a\rb\x07" "c\x7f" "d\xe9"}, "{a0a0a0}abcd.", nullptr},
        {"bytes 28 to 31 stay in the text, 26 does not", {"a\x1c\x1d\x1e\x1f" "b\x1a" "c"},
         "{a0a0a0}a\x1c\x1d\x1e\x1f" "bc", nullptr},
        {"escape split over reads", {"x\x1b[", "32mgreen"}, "{a0a0a0}x{00aa00}green", nullptr},
        {"escape split after ESC", {"\x1b", "[34mblue"}, "{0000cc}blue", nullptr},
        {"private sequence ends at ?", {"\x1b[?25hX"}, "{a0a0a0}25hX", "process_ansi_code(2) - ignoring unhandled code 63.\n"},
        {"unknown one-byte escape", {"\x1bxY"}, "{a0a0a0}Y", "process_ansi_code(1) - got unhandled code 120.\n"},
        {"huge parameter saturates", {"\x1b[99999999999999999999mZ"}, "{a0a0a0}Z",
         "error in xirr_ansi_display::process_ansi_code() - bad value '2147483647'.\n"},
        {"line feeds split lines", {"one\n\x1b[35mtwo"}, "{a0a0a0}one|{aa00cc}two", nullptr},
    };
    // Each case has its own fixture and a cleared log, so nothing carries over; log_has only
    // checks that the line appears somewhere in the log.
    for (const parse_case &c : cases) {
        qtest::clear_log();
        display_fixture f;
        // Each read is a separate call, so a sequence cut between reads goes through the state the
        // parser carries over.
        for (const std::string &r : c.reads) feed(f.display, r);
        EXPECT_EQ(coloured(f.text), c.shown) << c.name;
        if (c.logged) { EXPECT_TRUE(qtest::log_has(c.logged)) << c.name << "\n" << qtest::log_text(); }
    }
}

TEST(AnsiParser, PalettesGiveTheirShades)
{
    struct palette_case {
        int palette;
        const char *escapes;
        int32_t colour;
    } cases[] = {
        {0, "\x1b[1m\x1b[31m", 0xff5555}, {1, "\x1b[1m\x1b[31m", 0xff8080}, {2, "\x1b[1m\x1b[31m", 0xff0000},
        {3, "\x1b[1m\x1b[31m", 0xff0000}, {1, "\x1b[36m", 0x00cccc},        {2, "\x1b[2m\x1b[33m", 0x404000},
        {3, "\x1b[1m\x1b[37m", 0x808080}, {3, "\x1b[37m", 0xffffff},        {0, "\x1b[2m\x1b[35m", 0x550088},
        {2, "\x1b[32m", 0x00b300},        {1, "\x1b[2m\x1b[34m", 0x000080}, {0, "\x1b[0m", 0xa0a0a0},
    };
    for (const palette_case &c : cases) {
        // The palette choice is global, not held by a display, so each case selects it before
        // building its fixture.
        xirr_select_ansi_palette(c.palette);
        display_fixture f;
        feed(f.display, std::string(c.escapes) + "X");
        char want[16];
        snprintf(want, sizeof(want), "{%06x}X", c.colour);
        // escapes + 1 leaves the ESC byte out of the failure message.
        EXPECT_EQ(coloured(f.text), want) << c.palette << " " << c.escapes + 1;
    }
    // Puts back palette 0, which the expected colours of every other test assume.
    xirr_select_ansi_palette(0);
}

TEST(AnsiParser, OldTextKeepsItsColoursAfterAPaletteSwitch)
{
    display_fixture f;
    // Bold red laid out under palette 0 must keep ff5555 once palette 1 is chosen; only text
    // parsed afterwards takes the new shade.
    feed(f.display, "\x1b[1m\x1b[31mold ");
    xirr_select_ansi_palette(1);
    feed(f.display, "\x1b[0m\x1b[1m\x1b[31mnew");
    // Restored before the check so later tests start from palette 0.
    xirr_select_ansi_palette(0);
    EXPECT_EQ(coloured(f.text), "{ff5555}old {ff8080}new");
}

TEST(AnsiParser, ReverseGreysTheWholeBackgroundUntilTheNextChange)
{
    display_fixture f;
    // Reverse sets the grey both as the current background and as default_background, so the whole
    // view's background changes, not only behind R.
    feed(f.display, "\x1b[7mR");
    EXPECT_EQ(f.text.background[0], 64u);
    EXPECT_EQ(f.text.default_background[2], 64u);
    // A reset brings the background back to 0 with the next text.
    feed(f.display, "\x1b[0mN");
    EXPECT_EQ(f.text.background[0], 0u);
}

TEST(AnsiParser, EscCScrollsTheViewAwayAndKeepsTheScrollback)
{
    display_fixture f;
    feed(f.display, "\x1b[31mkeep\n");
    int before = f.text.current_line;
    feed(f.display, "\x1b" "cafter");
    EXPECT_EQ(f.text.current_line, before + 2 * 5 + 1);
    EXPECT_EQ(f.text.line(0), "keep");
    // ESC c also resets the colour code to 0x37, the code plain text is stored under.
    EXPECT_EQ(f.display.color_code, 0x37);
}

TEST(AnsiParser, LongRunsAreSplitNeverCut)
{
    display_fixture f;
    // With word wrap off the 1000 bytes stay on one laid-out line, so line(0) can be compared
    // whole.
    f.text.word_wrap = 0;
    feed(f.display, std::string(1000, 'k'));
    EXPECT_EQ(f.text.line(0), std::string(1000, 'k'));
    // 1000 = 256 + 256 + 256 + 232.
    EXPECT_EQ(f.text.source_chunk_count(), 4);   // runs of at most 256 bytes
    // The display still counts all 1000 bytes as pending, though the model holds them in four
    // runs.
    EXPECT_EQ(f.display.pending_length(), 1000);
}

TEST(AnsiParser, RenderListKeepsOneNodePerStretchOfAttributes)
{
    display_fixture f;
    feed(f.display, "plain \x1b[1mbold\n\x1b[32mgreen");
    // Flushing turns the pending text into the kept stretches that stretches() reads back.
    f.display.rerender_flush();
    std::vector<std::string> nodes;
    for (const stretch &n : stretches(f.text)) {
        char tag[32];
        snprintf(tag, sizeof(tag), "%02x/%d/%06x:", n.color_code, n.attributes, packed(n.rgb));
        nodes.push_back(tag + n.text);
    }
    // Three stretches: the line feed stays inside the bold one, and bold is still in force for the
    // green text, so it gets attributes 4 and the bright 55ff55 instead of 00aa00.
    EXPECT_EQ(nodes, (std::vector<std::string>{"37/0/a0a0a0:plain ", "37/4/ffffff:bold\n", "32/4/55ff55:green"}));
    qtest::set_log_level(2);
    // A second flush with nothing new since the first logs the empty-space complaint, which level
    // 2 makes visible.
    f.display.rerender_flush();
    EXPECT_TRUE(qtest::log_has("xirr_ansi_display - rerender_flush() - temp space was empty, WTF?\n"));
}

TEST(AnsiParser, LinesAreCollectedWithoutTheirLineFeeds)
{
    display_fixture f;
    // sec and ond come in different reads yet make one collected line, second.
    feed(f.display, "first line\nsec");
    feed(f.display, "ond\n\x1b[31mthird");
    EXPECT_EQ(f.display.lines, (std::vector<std::string>{"first line", "second"}));
    // third has no line feed, so it is held as the partial line until flush_partial_line hands it
    // on.
    EXPECT_TRUE(f.display.has_partial_line());
    f.display.flush_partial_line();
    EXPECT_EQ(f.display.lines.back(), "third");
    EXPECT_FALSE(f.display.has_partial_line());
}

// A display that does not listen to its lines skips the copy into the line buffer but still knows, as
// a listening one does, whether the newest line is unfinished (the frame's tick hands such a line on).
TEST(AnsiParser, WithoutAListenerOnlyTheUnfinishedLineIsKnown)
{
    // The reads end on a prompt, a line feed, an escape alone, 7000-byte runs with and without a
    // line feed, and CRs: each ending can leave the partial flag differently.
    const std::vector<std::vector<std::string>> cases = {
        {"a prompt> "}, {"done\n"}, {"half", "\n"}, {"one\ntwo"}, {"\x1b[31mred\x1b[0m"}, {"\x1b[31m\n"},
        {"x\n", "\x1b[1m"}, {std::string(7000, 'w')}, {std::string(7000, 'w') + "\n"}, {"a\r\n"}, {"tail\r"}};
    for (const std::vector<std::string> &reads : cases) {
        display_fixture listening;
        display_fixture quiet;
        quiet.display.collect_lines = 0;
        for (const std::string &r : reads) {
            feed(listening.display, r);
            feed(quiet.display, r);
            // The flag is compared after every read, not only at the end, so a read that stops
            // mid-line is checked too.
            EXPECT_EQ(quiet.display.has_partial_line(), listening.display.has_partial_line()) << reads[0];
        }
        // With collect_lines 0 nothing is copied into line_buffer, and flushing adds no collected
        // line.
        EXPECT_EQ(quiet.display.line_buffer.size(), 0) << reads[0];
        quiet.display.flush_partial_line();
        EXPECT_FALSE(quiet.display.has_partial_line());
        EXPECT_TRUE(quiet.display.lines.empty());
    }
}

TEST(AnsiParser, SuspendedTextAppearsAllAtOnceOnResume)
{
    display_fixture f;
    f.display.suspend_updates();
    // While updates are suspended 1000 lines go into the display but none reach the text model,
    // whose current_line stays 0.
    for (int i = 0; i < 1000; i++) feed(f.display, "line " + std::to_string(i) + "\n");
    EXPECT_EQ(f.text.current_line, 0);
    f.display.resume_updates();
    EXPECT_EQ(f.text.current_line, 1000);
    EXPECT_EQ(f.text.line(999), "line 999");
    EXPECT_EQ(f.text.view_line, 1000);
    EXPECT_EQ(f.display.scroll_position, 1000);
    qtest::set_log_level(2);
    // A resume with no suspend in force only logs an error.
    f.display.resume_updates();
    EXPECT_TRUE(qtest::log_has("Error in xirr_ansi_display::resume_updates(), updates were not suspended?\n"));
}

TEST(AnsiParser, RebuildKeepsEveryCharacterOfALongSingleColourRun)
{
    display_fixture f;
    std::string run(20000, 'r');
    // One tab inside a 20000-byte run of a single colour, so the rebuild that the wrap change
    // triggers meets a run far longer than 256 bytes.
    run[7000] = '\t';
    feed(f.display, run + "\x1b[32mg");
    f.display.set_word_wrap(0);
    size_t bytes = 0;
    for (int i = 0; i <= f.text.current_line; i++)
        for (xirr_textctrl_chunk *p = f.text.line_record(i)->first; p; p = p->next) bytes += (size_t)p->length;
    // 20000 run bytes plus 1 for g; the 7 beyond that come from the tab, which is laid out wider
    // than its one byte.
    EXPECT_EQ(bytes, 20000u + 7 + 1);
    EXPECT_EQ(coloured(f.text).substr(0, 8), "{a0a0a0}");
    // new text after the rebuild continues in the colour in force (green), not the first node's
    feed(f.display, "h");
    xirr_textctrl_chunk *last = f.text.line_record(0)->first;
    while (last->next) last = last->next;
    EXPECT_EQ(last->green, 0xaa);
}

TEST(AnsiParser, ClearAppliesWhiteAgain)
{
    display_fixture f;
    feed(f.display, "text");
    // clear() empties the view and the kept stretches, so only after is left, stored under code
    // 0x37 in a0a0a0.
    f.display.clear();
    feed(f.display, "after");
    EXPECT_EQ(coloured(f.text), "{a0a0a0}after");
    f.display.rerender_flush();
    std::vector<stretch> kept = stretches(f.text);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rgb[0], 0xa0u);
    EXPECT_EQ(kept[0].color_code, 0x37);
    EXPECT_EQ(kept[0].text, "after");
}

// ---- [scrolling] --------------------------------------------------------------------------------

TEST(AnsiScroll, WheelLocksAndScrollingToTheEndUnlocks)
{
    display_fixture f;
    // 40 line feeds put current_line at 40, the end the view follows.
    for (int i = 0; i < 40; i++) feed(f.display, "row\n");
    uint32_t outer[3], inner[3];
    // One wheel notch of 120 scrolls up, away from the end, which stops following and sets the
    // model's scroll lock.
    f.display.mouse_wheel(120);
    EXPECT_EQ(f.display.following, 0);
    EXPECT_EQ(f.text.scroll_lock, 1);
    EXPECT_EQ(f.display.scroll_position, 38);   // half a page of five rows is 2
    // frame_colors takes the locked flag and a flash phase; locked with phase 0 gives the red
    // frame.
    xirr_ansi_model::frame_colors(!f.display.following, 0, outer, inner);
    EXPECT_EQ(packed(outer), 0xff0000);
    EXPECT_EQ(packed(inner), 0xc00000);
    feed(f.display, "more\n");
    EXPECT_EQ(f.text.view_line, 38);   // new text does not move a locked view
    // 1 + 10 + 10 = 21 rows down from 38 goes past the end, now 41 after more, so the view stops
    // there and following returns with the lock cleared.
    f.display.scroll_down(1);
    f.display.scroll_down(10);
    f.display.scroll_down(10);
    EXPECT_EQ(f.display.following, 1);
    EXPECT_EQ(f.text.scroll_lock, 0);
    xirr_ansi_model::frame_colors(!f.display.following, 0, outer, inner);
    EXPECT_EQ(packed(outer), 0xffffff);
    EXPECT_EQ(packed(inner), 0x808080);
}

TEST(AnsiScroll, FrameColoursDuringAFlash)
{
    uint32_t outer[3], inner[3];
    // With a flash phase given, phase 3 turns both rings white and phase 2 turns both black.
    xirr_ansi_model::frame_colors(1, 3, outer, inner);
    EXPECT_EQ(packed(outer), 0xffffff);
    EXPECT_EQ(packed(inner), 0xffffff);
    xirr_ansi_model::frame_colors(0, 2, outer, inner);
    EXPECT_EQ(packed(outer), 0);
    EXPECT_EQ(packed(inner), 0);
}

TEST(AnsiScroll, ResizeUnlocks)
{
    display_fixture f;
    for (int i = 0; i < 40; i++) feed(f.display, "row\n");
    // lock_scroll and then page_up leave the view above the end with following 0.
    f.display.lock_scroll();
    f.display.page_up();
    ASSERT_EQ(f.display.following, 0);
    // resized_unlock goes back to following and moves the view to the last line, 40.
    f.display.resized_unlock();
    EXPECT_EQ(f.display.following, 1);
    EXPECT_EQ(f.text.view_line, 40);
}

TEST(AnsiScroll, DisabledScrollLockScrollsButKeepsFollowing)
{
    display_fixture f;
    f.display.scroll_lock_disabled = 1;
    f.text.top_down = 1;
    for (int i = 0; i < 40; i++) feed(f.display, "row\n");
    EXPECT_EQ(f.text.view_line, 0);
    // The wheel still scrolls the view, but following stays 1 and no lock is set; new text then
    // leaves view_line where the wheel put it.
    f.display.mouse_wheel(-120);
    EXPECT_EQ(f.display.following, 1);
    EXPECT_EQ(f.text.scroll_lock, 0);
    int32_t view = f.text.view_line;
    feed(f.display, "more\n");
    EXPECT_EQ(f.text.view_line, view);
}

TEST(AnsiScroll, TopDownScrollingReachesTheFirstLine)
{
    display_fixture f;
    f.display.scroll_lock_disabled = 1;
    f.text.top_down = 1;
    for (int i = 0; i < 30; i++) feed(f.display, "row\n");
    f.display.scroll_view_to_end();
    for (int i = 0; i < 40; i++) f.display.mouse_wheel(120);
    EXPECT_EQ(f.display.scroll_position, 0);
    EXPECT_EQ(f.text.view_line, 0);
}

TEST(AnsiScroll, ScrollbarPositionLocksAboveTheEndAndUnlocksAtIt)
{
    display_fixture f;
    for (int i = 0; i < 40; i++) feed(f.display, "row\n");
    // A position above the end locks the view; view_line becomes 15, the position plus the
    // five-row height, and the display takes focus.
    f.display.scroll_to_position(10);
    EXPECT_EQ(f.display.following, 0);
    EXPECT_EQ(f.text.view_line, 15);
    EXPECT_EQ(f.display.focus, 1);
    // Position 40 is the last line, which brings following back.
    f.display.scroll_to_position(40);
    EXPECT_EQ(f.display.following, 1);
}
