// scrollback_cap_test.cpp - the scrollback's caps: the oldest lines go in blocks, and the view, the
// selection, links and the saved scrollback stay right across the cut. Small caps are set on the model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bulk_pool.h"
#include "scrollback_export.h"
#include "slab_alloc.h"
#include "test_env.h"
#include "text_budget.h"
#include "text_fixture.h"

using namespace textfix;

namespace {

const char *const cap_message = "The scrollback reached its cap";

int count_of(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
    return n;
}

std::string saved_text(xirr_ansi_model &d)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    d.write_text_log(f);
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

struct capped {
    recording_model text{80, 5};
    recording_display display{&text};
    explicit capped(int32_t lines, int64_t bytes = 0)
    {
        text.max_lines = lines;
        text.max_text_bytes = bytes;
        qtest::set_log_level(1);
    }
    // Lines "line N" from..to-1, five to a client message so that runs hold several lines each.
    void lines(int from, int to)
    {
        std::string batch;
        for (int i = from; i < to; i++) {
            batch += "line " + std::to_string(i) + "\n";
            if ((i + 1) % 5 == 0 || i + 1 == to) {
                display.append_plain_text(batch.c_str());
                batch.clear();
            }
        }
    }
};

}  // namespace

TEST(ScrollbackCap, TheOldestLinesGoInOneBlockWithOneLogLine)
{
    capped c(100);
    c.lines(0, 99);
    EXPECT_EQ(c.text.lines_dropped, 0);
    c.lines(99, 100);   // the 101st line (the open one) passes the cap
    // cut to seven eighths of the cap, right after a line feed
    EXPECT_EQ(c.text.lines_dropped, 14);
    EXPECT_EQ(c.text.line(0), "line 14");
    EXPECT_EQ(c.text.current_line, 86);
    EXPECT_EQ(count_of(qtest::log_text(), cap_message), 1);
    c.lines(100, 110);   // below the cap again: nothing more goes
    EXPECT_EQ(c.text.lines_dropped, 14);
    EXPECT_EQ(count_of(qtest::log_text(), cap_message), 1);
    c.lines(110, 400);
    EXPECT_LE(c.text.current_line + 1, 100);
    EXPECT_EQ(c.text.line(c.text.current_line - 1), "line 399");
    // the save holds exactly the lines kept, from the start of the first one (a run cut in two included)
    std::string want;
    for (int i = 400 - c.text.current_line; i < 400; i++) want += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(c.text.line(0), "line " + std::to_string(400 - c.text.current_line));
    EXPECT_EQ(saved_text(c.display), want);
    // a rebuild lays out just what is kept
    c.display.set_word_wrap(0);
    EXPECT_EQ(c.text.line(0), "line " + std::to_string(400 - c.text.current_line));
    EXPECT_EQ(c.text.line(c.text.current_line - 1), "line 399");
}

TEST(ScrollbackCap, SelectionFollowsTheCut)
{
    struct row {
        const char *name;
        xirr_text_point start, end;     // before the cut (14 lines go)
        int present_after;
        xirr_text_point start_after, end_after;
        const char *copied_after;
    } rows[] = {
        {"across the cut", {10, 2}, {20, 2}, 1, {0, 0}, {6, 2}, "line 14\nline 15\nline 16\nline 17\nline 18\nline 19\nlin"},
        {"wholly dropped", {2, 0}, {5, 3}, 0, {0, 0}, {0, 0}, nullptr},
        {"wholly kept", {30, 5}, {31, 6}, 1, {16, 5}, {17, 6}, "30\nline 31"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        capped c(100);
        c.lines(0, 99);
        c.text.selection_present = 1;
        c.text.anchor = c.text.sel_start = r.start;
        c.text.current_point = c.text.sel_end = r.end;
        c.lines(99, 100);
        ASSERT_EQ(c.text.lines_dropped, 14);
        EXPECT_EQ(c.text.has_selection(), r.present_after);
        if (!r.present_after) continue;
        EXPECT_EQ(c.text.sel_start.line, r.start_after.line);
        EXPECT_EQ(c.text.sel_start.offset, r.start_after.offset);
        EXPECT_EQ(c.text.sel_end.line, r.end_after.line);
        EXPECT_EQ(c.text.sel_end.offset, r.end_after.offset);
        ASSERT_EQ(c.text.copy_selection_to_clipboard(), 1);
        EXPECT_EQ(c.text.clipboard.back(), r.copied_after);
    }
}

TEST(ScrollbackCap, AScrolledBackViewKeepsShowingTheSameText)
{
    capped c(100);
    c.lines(0, 95);
    c.display.lock_scroll();
    c.display.scroll_by(-40);
    int32_t before_view = c.text.view_line;
    std::string shown = c.text.line(before_view);
    c.lines(95, 100);
    ASSERT_EQ(c.text.lines_dropped, 14);
    EXPECT_EQ(c.text.view_line, before_view - 14);
    EXPECT_EQ(c.text.line(c.text.view_line), shown);
    EXPECT_EQ(c.display.scroll_position, c.text.view_line);
    EXPECT_EQ(c.display.following, 0);
}

namespace {
std::vector<std::string> opened;
void record_open(void *, const char *url) { opened.push_back(url); }
}  // namespace

TEST(ScrollbackCap, ALinkIsKeptOrDroppedWholeAndStillOpensAfterTheCut)
{
    opened.clear();
    xirr_text_hooks hooks = {};
    hooks.open_url = record_open;
    xirr_set_text_hooks(&hooks);
    capped c(100);
    c.lines(0, 12);
    // lines 12 to 14: one link wrapped over three rows, where the cut would fall
    std::string long_link = "http://example.org/" + std::string(190, 'q');
    c.display.append_plain_text((long_link + "\n").c_str());
    c.lines(15, 20);
    c.display.append_plain_text("see www.morvane.test/after for more\n");
    c.lines(21, 100);
    ASSERT_EQ(c.text.lines_dropped, 15);
    // the cut waits for the line feed after the link: no half link is left at the top
    EXPECT_EQ(c.text.line(0), "line 15");
    int32_t link_line = 20 - 15;
    ASSERT_EQ(c.text.line(link_line), "see www.morvane.test/after for more");
    c.text.scroll_to_line(link_line);
    xirr_text_mouse e = {};
    e.x = GLYPH * 6;
    e.y = 5 * LINE - LINE + 2;
    e.left_is_down = 1;
    e.left_pressed = 1;
    c.text.process_mouse(e);
    EXPECT_EQ(opened, (std::vector<std::string>{"www.morvane.test/after"}));
    xirr_set_text_hooks(nullptr);
}

TEST(ScrollbackCap, TheTextCapReleasesWholeBlocks)
{
    const int64_t cap = 256 << 10;
    capped c(0, cap);
    std::string line(60, 'x');
    line += "\r\n";
    size_t fed = 0;
    for (int i = 0; i < 40000; i++) {
        c.display.process_ansi_text(line.data(), (int32_t)line.size());
        fed += line.size();
        size_t text_bytes = c.text.memory_bytes() - (size_t)c.text.line_table_capacity() * sizeof(xirr_textctrl_line);
        ASSERT_LE((int64_t)text_bytes, cap + 65536) << "after " << fed << " bytes";
    }
    EXPECT_GT(c.text.lines_dropped, 0);
    EXPECT_EQ(c.text.line(0), std::string(60, 'x'));
    // the saved text begins at a line start and holds every line kept
    std::string saved = saved_text(c.display);
    EXPECT_EQ(saved.size(), (size_t)c.text.current_line * 61);
}

// The text the cap drops is reused for new text rather than new memory being mapped, and a model that
// goes away gives its text blocks back (the piece records stay with the process-wide pool).
TEST(ScrollbackCap, TrimmedTextIsReusedAndAClosedScrollbackGivesItsMemoryBack)
{
    xirr_slab_statistics s0;
    xirr_slab_stats(&s0);
    int32_t pool0 = 0;
    xirr_bulk_allocate_statistics(nullptr, &pool0);
    const int64_t cap = 1 << 20;
    {
        capped c(0, cap);
        std::string batch;
        for (int i = 0; i < 5; i++) batch += std::string(60, (char)('a' + i)) + "\n";
        int64_t fed = 0;
        while (fed < (16 << 20)) {
            c.text.append_text(batch.c_str());
            fed += (int64_t)batch.size();
        }
        ASSERT_GT(c.text.lines_dropped, 200000);
        xirr_slab_statistics s1;
        xirr_slab_stats(&s1);
        // Sixteen times the cap went through; what is mapped stays within the cap's own slab or two and
        // the pool's.
        EXPECT_LE(s1.mapped_bytes - s0.mapped_bytes, 3 * (int64_t)XIRR_SLAB_BYTES);
        EXPECT_GE(s1.used_bytes - s0.used_bytes, cap * 7 / 8);
    }
    xirr_slab_statistics s2;
    xirr_slab_stats(&s2);
    int32_t pool2 = 0;
    xirr_bulk_allocate_statistics(nullptr, &pool2);
    const int64_t pool_bytes = (int64_t)(pool2 - pool0) * (256 << 10);   // the record pool's slab blocks
    EXPECT_EQ(s2.used_bytes - s0.used_bytes, pool_bytes);
    EXPECT_LE(s2.mapped_bytes - s0.mapped_bytes, pool_bytes + 2 * (int64_t)XIRR_SLAB_BYTES);
}

TEST(ScrollbackCap, AnEndlessLineIsNotCutAndTheRestIsUnharmed)
{
    capped c(50);
    c.text.word_wrap = 1;
    std::string chunk(200, 'z');
    for (int i = 0; i < 100; i++) c.display.append_plain_text(chunk.c_str());
    // no line feed anywhere: the rows are cut where a row begins
    EXPECT_GT(c.text.lines_dropped, 0);
    EXPECT_LE(c.text.current_line + 1, 50 + 50 / 16 + 1);
    std::string saved = saved_text(c.display);
    EXPECT_EQ(saved.find_first_not_of('z'), std::string::npos);
    size_t shown = 0;
    for (int i = 0; i <= c.text.current_line; i++) shown += c.text.line(i).size();
    EXPECT_EQ(saved.size(), shown);
}

// Text diverted into a display (suspended, cleared, then resumed: a popup's "divert" ... "undivert") is
// held to the display's caps while it comes, the display shows what it showed meanwhile, and the resume
// puts it in place without laying anything out; the text it replaces is freed.
TEST(ScrollbackCap, DivertedTextIsHeldToTheCapsAndReplacesTheShownTextInOneStep)
{
    capped c(100);
    c.lines(0, 60);
    const int32_t relayouts = c.text.relayout_count;
    c.display.suspend_updates();
    c.display.clear();
    c.lines(1000, 3000);
    // shown meanwhile: the text before the diversion
    EXPECT_EQ(c.text.line(0), "line 0");
    EXPECT_EQ(c.text.current_line, 60);
    xirr_text_model *staging = c.text.staging_text();
    ASSERT_NE(staging, nullptr);
    EXPECT_LE(staging->current_line, 100);
    EXPECT_GT(staging->lines_dropped, 1800);
    const int64_t both = xirr_text_budget_total();

    c.display.resume_updates();
    EXPECT_EQ(c.text.relayout_count, relayouts);
    EXPECT_EQ(c.text.staging_text(), nullptr);
    EXPECT_LE(c.text.current_line, 100);
    EXPECT_EQ(c.text.line(c.text.current_line - 1), "line 2999");
    EXPECT_EQ(c.text.line(0).rfind("line 29", 0), 0u) << c.text.line(0);
    EXPECT_EQ(c.display.scroll_position, c.text.current_line);
    // The shared budget counts this one display's holdings, the old text gone.
    EXPECT_LT(xirr_text_budget_total(), both);
    EXPECT_EQ(xirr_text_budget_total(), c.text.holding());
}
