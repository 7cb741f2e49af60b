// text_model_test.cpp - the scrollback text model without a display: filtering, wrapping, line table,
// scrolling, the row walk and selection drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_env.h"
#include "text_fixture.h"

using namespace textfix;
using strings = std::vector<std::string>;

// A control 100 glyphs wide takes at most 99 glyphs a row, because a row exactly as wide as the
// control also wraps, so 300 bytes give 99 + 99 + 99 + 3. The three wrapped rows carry no hard
// newline, and the bottom-up view stays on the last row, 3.
TEST(TextModelWrap, ThreeHundredXInAControlHundredXWide)
{
    recording_model m(100);
    m.append_text(std::string(300, 'x').c_str());
    EXPECT_EQ(m.all_lines(), (strings{std::string(99, 'x'), std::string(99, 'x'), std::string(99, 'x'), "xxx"}));
    for (int i = 0; i < 3; i++) EXPECT_EQ(m.line_record(i)->hard_newline, 0);
    EXPECT_EQ(m.view_line, 3);
}

// Thirty appends of ten bytes each must wrap exactly as one 300-byte append does, so the wrap
// check carries the row's width across separate pieces.
TEST(TextModelWrap, WrapsAcrossPiecesOfSeveralAppends)
{
    recording_model m(100);
    for (int i = 0; i < 30; i++) m.append_text("xxxxxxxxxx");
    EXPECT_EQ(m.all_lines(), (strings{std::string(99, 'x'), std::string(99, 'x'), std::string(99, 'x'), "xxx"}));
}

TEST(TextModelWrap, BreaksAfterTheLastBlankBeforeTheOverflow)
{
    // Each case gets a fresh model as many glyphs wide as it names, so one row holds glyphs - 1
    // bytes: 9 for width 10, 4 for width 5, 3 for width 4.
    struct wrap_case {
        const char *name;
        int glyphs;
        const char *text;
        strings lines;
    } cases[] = {
        {"second word moves down whole", 10, "aaaa bbbbbbbb", {"aaaa ", "bbbbbbbb"}},
        {"tab counts as a blank", 10, "aa\tbbbbbbbb", {"aa      ", "bbbbbbbb"}},
        {"word longer than the width is cut", 10, "abcdefghijklmnop", {"abcdefghi", "jklmnop"}},
        {"spaces stay at the end of the upper line", 10, "aaaa     bbb", {"aaaa     ", "bbb"}},
        {"blank at the break byte itself moves down", 5, "abcd efg", {"abcd", " efg"}},
        {"exactly as wide as the control wraps", 4, "abcd", {"abc", "d"}},
    };
    // In the tab case, "aa" plus the tab reach column 8, and the eight b's cannot join them within
    // 9 glyphs, so the break falls after the tab's blanks. With width 5, "abcd" fills the row, and
    // the blank at the overflow byte starts the next row.
    for (const wrap_case &c : cases) {
        recording_model m(c.glyphs);
        m.append_text(c.text);
        EXPECT_EQ(m.all_lines(), c.lines) << c.name;
    }
}

TEST(TextModelWrap, WiderControlRejoinsAndHeightAloneLaysNothingOut)
{
    // At 50 glyphs a row holds 49 bytes, so 120 bytes wrap into 49 + 49 + 22, which puts
    // current_line at 2.
    recording_model m(50, 10);
    m.append_text(std::string(120, 'y').c_str());
    ASSERT_EQ(m.current_line, 2);
    m.set_view_size(200 * GLYPH, 10 * LINE);
    EXPECT_EQ(m.all_lines(), (strings{std::string(120, 'y')}));
    // A selection survives a height change (a relayout would clear it).
    m.selection_present = 1;
    m.set_view_size(200 * GLYPH, 30 * LINE);
    EXPECT_EQ(m.selection_present, 1);
    m.set_view_size(50 * GLYPH, 30 * LINE);
    EXPECT_EQ(m.selection_present, 0);
    EXPECT_EQ(m.current_line, 2);
}

// A relayout keeps a top-down view on what it showed (the end when it showed the end, else the line its
// top row began with), and reaches the staging text of a suspended layout, so the resume lays nothing out.
TEST(TextModelWrap, ARelayoutKeepsATopDownViewAndReachesTheStagingText)
{
    recording_model m(50, 10);
    m.top_down = 1;
    // 52 characters a row: two lines each at 50 glyphs, one at 100.
    for (int i = 10; i < 40; i++) m.append_text(("row " + std::to_string(i) + " " + std::string(45, 'x') + "\n").c_str());
    m.scroll_to_line(24);
    ASSERT_EQ(m.line(24).rfind("row 22 ", 0), 0u);
    m.set_view_size(100 * GLYPH, 10 * LINE);
    EXPECT_EQ(m.view_line, 12);
    EXPECT_EQ(m.line(m.view_line).rfind("row 22 ", 0), 0u);
    m.scroll_to_line(21);   // the last page: rows 31..39 and the empty line
    m.set_view_size(50 * GLYPH, 10 * LINE);
    EXPECT_EQ(m.view_line, m.current_line + 1 - 10);
    EXPECT_EQ(m.line(m.view_line + 8).rfind(std::string(45, 'x'), 0), 0u);

    // While layout is suspended, clear and append only stage their text, and line(0) still returns
    // the old rows. The size change before the resume lays out the staged text, so resume_layout
    // leaves relayout_count unchanged.
    m.suspend_layout();
    m.clear();
    m.append_text(std::string(120, 'y').c_str());
    EXPECT_EQ(m.line(0).rfind("row 10 ", 0), 0u);   // still shown until the resume
    m.set_view_size(200 * GLYPH, 10 * LINE);
    const int32_t relayouts = m.relayout_count;
    m.resume_layout();
    EXPECT_EQ(m.relayout_count, relayouts);
    EXPECT_EQ(m.all_lines(), (strings{std::string(120, 'y')}));
    EXPECT_EQ(m.view_line, 0);
}

TEST(TextModelWrap, WordWrapOffKeepsLongLines)
{
    recording_model m(10);
    m.word_wrap = 0;
    m.append_text(std::string(35, 'z').c_str());
    EXPECT_EQ(m.current_line, 0);
    EXPECT_EQ(m.line(0).size(), 35u);
}

TEST(TextModelAppend, LeadingLineFeedsAreDroppedOnlyAtTheStart)
{
    // Line feeds are dropped only while the model is still empty. The second append's two feeds
    // become empty lines, and clear makes the model empty again, so feeds are dropped once more.
    recording_model m;
    m.append_text("\n\nword\n");
    m.append_text("\n\nword");
    EXPECT_EQ(m.all_lines(), (strings{"word", "", "", "word"}));
    EXPECT_EQ(m.line_record(0)->hard_newline, 1);
    EXPECT_EQ(m.line_record(3)->hard_newline, 0);
    m.clear();
    m.append_text("\n\nagain");
    EXPECT_EQ(m.all_lines(), (strings{"again"}));
}

TEST(TextModelAppend, TabStopsAndColumn)
{
    // Tab stops fall every 8 columns. "a" sits at column 0 and the tab pads to 8, so "b" ends at
    // 9; the next tab pads to 16. On the new line the tab pads to 8, "|abcde" reaches 14, the tab
    // pads to 16 and the final "|" leaves column 17.
    recording_model m;
    m.append_text("a\tb");
    EXPECT_EQ(m.line(0), "a       b");
    m.append_text("\t");
    EXPECT_EQ(m.line(0), "a       b       ");
    EXPECT_EQ(m.column, 16);
    m.append_text("\n\t|abcde\t|");
    EXPECT_EQ(m.line(1), "        |abcde  |");
    EXPECT_EQ(m.column, 17);
}

TEST(TextModelAppend, FoldTableAndControlBytes)
{
    struct fold_case {
        unsigned char in;
        char out;
    } cases[] = {{0xE9, 'e'}, {0x93, '"'}, {0x80, 'E'}, {0x81, ' '}, {0xA6, '|'}, {0xBF, '?'}, {0xC7, 'C'},
                 {0xD7, 'x'}, {0xDF, 'S'}, {0xF7, '/'}, {0xFF, 'y'}, {0x9F, 'Y'}, {0xB5, 'u'}};
    // Every high byte of each case goes through the fold table on its own. The streamed text below
    // shows that folding also happens during append.
    for (const fold_case &c : cases) EXPECT_EQ((char)xirr_textctrl_fold(c.in), c.out) << (int)c.in;
    recording_model m;
    const char text[] = {'a', (char)0xE9, '\r', 7, (char)0x93, 0};
    m.append_text(text);
    // 0xE9 is stored as 'e' and 0x93 as '"', while the carriage return and BEL stay in the line
    // text.
    EXPECT_EQ(m.line(0), std::string("ae\r\x07\""));
    EXPECT_EQ(m.column, 2);   // the carriage return set it to 0, then two more bytes
}

TEST(TextModelAppend, OneAppendKeepsAtMost5999BytesAndTabsRespectTheBound)
{
    // word_wrap is off and the control is 10000 glyphs wide, so the only limit at work is the
    // per-append byte bound. column keeps counting past the stored 5999 bytes, to 7000 here and to
    // 1000 * 8 = 8000 for the tabs.
    recording_model m(10000);
    m.word_wrap = 0;
    m.append_text(std::string(7000, 'q').c_str());
    EXPECT_EQ(m.line(0).size(), 5999u);
    EXPECT_EQ(m.column, 7000);
    m.clear();
    m.append_text(std::string(1000, '\t').c_str());
    EXPECT_EQ(m.line(0), std::string(5999, ' '));
    EXPECT_EQ(m.column, 8000);
}

TEST(TextModelLines, LineTableGrowsUntilTheIndexFits)
{
    recording_model m;
    m.append_text("first");
    std::string feeds(5000, '\n');
    // The feeds are sent in chunks of 5000 to stay under the per-append bound. Index 65537 lies
    // past 65536, and the table is expected to reach 131072 entries without logging an error.
    for (int sent = 0; sent < 65537;) {
        int n = 65537 - sent < 5000 ? 65537 - sent : 5000;
        m.append_text(feeds.substr(0, (size_t)n).c_str());
        sent += n;
    }
    m.append_text("last");
    EXPECT_EQ(m.current_line, 65537);
    EXPECT_EQ(m.line_table_capacity(), 131072);
    EXPECT_EQ(m.line(0), "first");
    EXPECT_EQ(m.line(65537), "last");
    EXPECT_EQ(m.line(65536), "");
    EXPECT_FALSE(qtest::log_has("Error"));
}

TEST(TextModelLines, RelayoutAndClearKeepTheColumnRule)
{
    recording_model m(20);
    uint32_t red[3] = {255, 0, 0}, black[3] = {0, 0, 0};
    m.set_colors(red, black);
    m.append_text("abc\tdef");
    m.relayout();
    EXPECT_EQ(m.line(0), "abc     def");
    EXPECT_EQ(m.line_record(0)->first->red, 255);
    m.clear();
    EXPECT_EQ(m.current_line, 0);
    EXPECT_EQ(m.column, 0);
    EXPECT_EQ(m.source_chunk_count(), 0);
    EXPECT_NE(m.line_record(0), nullptr);
}

TEST(TextModelScroll, ScrollLockKeepsTheViewWhileTheRangeGrows)
{
    // Five rows, 10 lines and an empty current line. With scroll_lock set, ten more lines only
    // lengthen the range by 10, while the view position and every painted run stay the same.
    recording_model m(80, 5);
    for (int i = 0; i < 10; i++) m.append_text(("line " + std::to_string(i) + "\n").c_str());
    m.scroll_lock = 1;
    m.scroll_to_line(8);
    recording_painter before;
    m.paint(&before);
    int32_t pos0, range0, page0;
    m.get_view_range(&pos0, &range0, &page0);
    for (int i = 10; i < 20; i++) m.append_text(("line " + std::to_string(i) + "\n").c_str());
    recording_painter after;
    m.paint(&after);
    int32_t pos1, range1, page1;
    m.get_view_range(&pos1, &range1, &page1);
    EXPECT_EQ(m.view_line, 8);
    EXPECT_EQ(pos1, pos0);
    EXPECT_EQ(range1, range0 + 10);
    ASSERT_EQ(before.runs.size(), after.runs.size());
    for (size_t i = 0; i < before.runs.size(); i++) {
        EXPECT_EQ(before.runs[i].text, after.runs[i].text);
        EXPECT_EQ(before.runs[i].y, after.runs[i].y);
    }
}

TEST(TextModelScroll, ScrollOperationsClamp)
{
    recording_model m(80, 5);
    for (int i = 0; i < 30; i++) m.append_text("x\n");
    ASSERT_EQ(m.current_line, 30);
    // In the bottom-up view, scrolling clamps between 0 and current_line + 5, which is 35 here.
    m.scroll_to_line(1000);
    EXPECT_EQ(m.view_line, 35);   // current line + visible line count
    m.scroll_to_line(-3);
    EXPECT_EQ(m.view_line, 0);
    EXPECT_EQ(m.scroll_to_top_line(10), 15);
    EXPECT_EQ(m.view_line, 15);
    int32_t w, h;
    m.get_max_char_size(&w, &h);
    EXPECT_EQ(w, GLYPH);
    EXPECT_EQ(h, LINE);
}

TEST(TextModelScroll, NoFontGivesTwentyVisibleLinesAndDrawsNothing)
{
    // The bare model has no metrics. With a line height of 0 it falls back to 20 visible lines and
    // logs an error, and paint logs again and draws nothing.
    xirr_text_model m;
    qtest::set_log_level(2);
    EXPECT_EQ(m.get_visible_line_count(), 20);
    recording_painter p;
    m.paint(&p);
    EXPECT_TRUE(p.runs.empty());
    EXPECT_TRUE(qtest::log_has("Error in xirr_textctrl::get_visible_line_count(), font height 0.\n"));
    EXPECT_TRUE(qtest::log_has("Error in xirr_textctrl::repaint_internal(), font height 0.\n"));
}

TEST(TextModelPaint, RowsBottomUpWithTheOpenLineAtTheBottom)
{
    // The view is 70 pixels high, so the bottom row's top is at 70 - 1 - 14 = 55 and the rows
    // above start at 41, 27 and 13. Every run starts at x 1, one pixel in from the edge.
    recording_model m(80, 5);   // 70 pixels high
    m.append_text("one\ntwo\nthree\n");
    recording_painter p;
    m.paint(&p);
    int bottom = 5 * LINE - 1 - LINE;   // top of the bottom row
    EXPECT_EQ(p.row(bottom), "");        // the empty current line
    EXPECT_EQ(p.row(bottom - LINE), "three");
    EXPECT_EQ(p.row(bottom - 2 * LINE), "two");
    EXPECT_EQ(p.row(bottom - 3 * LINE), "one");
    ASSERT_FALSE(p.runs.empty());
    EXPECT_EQ(p.runs[0].x, 1);
}

TEST(TextModelPaint, TopDownShowsTheFirstLinesAndNeverPassesTheLastLine)
{
    recording_model m(80, 10);
    m.top_down = 1;
    m.append_text("l0\nl1\nl2");
    recording_painter p;
    m.paint(&p);
    EXPECT_EQ(p.row(0), "l0");
    EXPECT_EQ(p.row(LINE), "l1");
    EXPECT_EQ(p.row(2 * LINE), "l2");
    for (int i = 3; i < 23; i++) m.append_text(("\nl" + std::to_string(i)).c_str());
    recording_painter q;
    m.paint(&q);
    EXPECT_EQ(q.row(0), "l0");
    EXPECT_EQ(q.row(9 * LINE), "l9");
    EXPECT_EQ(q.row(10 * LINE), "");
    // Top-down scrolling clamps at current_line itself, not at current_line plus the visible rows
    // as the bottom-up view does.
    m.scroll_to_line(500);
    EXPECT_EQ(m.view_line, m.current_line);
    int32_t pos, range, page;
    m.get_view_range(&pos, &range, &page);
    EXPECT_EQ(pos, m.current_line);
    EXPECT_EQ(range, m.current_line + 10);   // the thumb at the end of the track
    // The last line in the bottom row also puts the thumb at the end; a view from the top where all fits
    // fills the track.
    m.scroll_to_line(m.current_line + 1 - 10);
    m.get_view_range(&pos, &range, &page);
    EXPECT_EQ(pos + page, range);
    recording_model few(80, 10);
    few.top_down = 1;
    few.append_text("a\nb\n");
    few.get_view_range(&pos, &range, &page);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(range, page);
}

TEST(TextModelPaint, SelectionSplitsPiecesAtItsEdges)
{
    recording_model m(80, 5);
    uint32_t green[3] = {0, 170, 0}, black[3] = {0, 0, 0};
    m.append_text("hello ");
    m.set_colors(green, black);
    m.append_text("world\nnext line\nlast");
    m.selection_present = 1;
    m.sel_start = {0, 3};
    m.sel_end = {1, 3};
    recording_painter p;
    m.paint(&p);
    std::vector<std::pair<std::string, int>> row0, row1, row2;
    int bottom = 5 * LINE - 1 - LINE;
    for (const drawn_run &r : p.runs) {
        if (r.y == bottom - 2 * LINE) row0.push_back({r.text, r.selected});
        if (r.y == bottom - LINE) row1.push_back({r.text, r.selected});
        if (r.y == bottom) row2.push_back({r.text, r.selected});
    }
    EXPECT_EQ(row0, (std::vector<std::pair<std::string, int>>{{"hel", 0}, {"lo ", 1}, {"world", 1}}));
    EXPECT_EQ(row1, (std::vector<std::pair<std::string, int>>{{"next", 1}, {" line", 0}}));
    EXPECT_EQ(row2, (std::vector<std::pair<std::string, int>>{{"last", 0}}));
    // x of a split part is the extent of what precedes it
    for (const drawn_run &r : p.runs)
        if (r.text == "lo ") { EXPECT_EQ(r.x, 1 + 3 * GLYPH); }
    // one line, both edges inside one piece
    m.sel_start = {2, 1};
    // With both edges inside one piece and the end inclusive, offsets 1 and 2 select "as" and
    // split "last" into three parts.
    m.sel_end = {2, 2};
    recording_painter q;
    m.paint(&q);
    std::vector<std::pair<std::string, int>> last;
    for (const drawn_run &r : q.runs)
        if (r.y == bottom) last.push_back({r.text, r.selected});
    EXPECT_EQ(last, (std::vector<std::pair<std::string, int>>{{"l", 0}, {"as", 1}, {"t", 0}}));
}

TEST(TextModelMemory, ChunksReturnToThePoolOnClear)
{
    // Only the count of chunks taken from the shared pool is read. A hundred wrapping lines take
    // more than 100 chunks, clear hands them all back, and the "again" chunk goes back when the
    // model is destroyed.
    int64_t taken0 = 0;
    xirr_text_pool_stats(&taken0, nullptr, nullptr);
    {
        recording_model m(10);
        for (int i = 0; i < 100; i++) m.append_text("some words that wrap\n");
        int64_t taken = 0;
        xirr_text_pool_stats(&taken, nullptr, nullptr);
        EXPECT_GT(taken, taken0 + 100);
        m.clear();
        xirr_text_pool_stats(&taken, nullptr, nullptr);
        EXPECT_EQ(taken, taken0);
        m.append_text("again");
    }
    int64_t taken_end = 0;
    xirr_text_pool_stats(&taken_end, nullptr, nullptr);
    EXPECT_EQ(taken_end, taken0);
}

TEST(TextModelLines, PieceWidthsAreTheTableSumInFixedAndProportionalFaces)
{
    const char *const texts[] = {"plain words and more words", "tab\there", "del\x7fhere", "cr\rhere",
                                 "caf\xe9 \xff", "ctl\x1c\x1f", "a very long line that wraps " "over the edge of the view " "more"};
    // Each face is checked in its own model. In the proportional face each printable byte is 3 + c
    // % 5 pixels wide, and 0x1c gets a width of 2 while the other control bytes stay 0.
    for (int proportional = 0; proportional <= 1; proportional++) {
        recording_model m(20);
        int32_t w[256];
        fixed_widths(w);
        if (proportional)
            for (int c = 32; c < 127; c++) w[c] = 3 + c % 5;
        w[0x1c] = 2;   // a control byte with a width of its own
        m.set_metrics(w, LINE);
        for (const char *t : texts) {
            SCOPED_TRACE(std::string(t) + (proportional ? " (proportional)" : " (fixed)"));
            m.append_text(t);
            m.append_text("\n");
        }
        // Every piece's stored width must equal text_width over its bytes. This covers tabs, DEL,
        // carriage returns, folded high bytes and pieces cut by wrapping.
        for (int i = 0; i <= m.current_line; i++)
            for (xirr_textctrl_chunk *p = m.line_record(i)->first; p; p = p->next)
                EXPECT_EQ(p->width, m.text_width(p->text, p->length)) << "line " << i;
    }
}
