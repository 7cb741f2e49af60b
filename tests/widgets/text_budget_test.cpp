// text_budget_test.cpp - the one text budget of all displays: the sum of what every text model holds
// stays under the ceiling, popups and channels give up their oldest lines before the main window, and a
// trim happens once per sixteenth of the ceiling. A small ceiling is set for the test.
#include <gtest/gtest.h>

#include <string>

#include "test_env.h"
#include "text_budget.h"
#include "text_fixture.h"

using namespace textfix;

namespace {

const char *const budget_message = "reached its shared budget";

int count_of(const std::string &hay, const std::string &needle)
{
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
    return n;
}

// A display without caps of its own, so only the budget limits it.
struct uncapped {
    recording_model text{80, 10};
    recording_display display{&text};
    int lines = 0;
    explicit uncapped(int yields)
    {
        text.max_lines = 0;
        text.max_text_bytes = 0;
        text.budget_yields = yields;
    }
    // Coloured lines, five to a read as a server's text comes.
    void feed_lines(int count, const char *tag)
    {
        std::string batch;
        for (int k = 0; k < count; k++) {
            batch += std::string(tag) + " " + std::to_string(lines++) + " \x1b[1m\x1b[33mgold\x1b[0m and words\r\n";
            if (k % 5 == 4 || k + 1 == count) {
                display.process_ansi_text(batch.data(), (int32_t)batch.size());
                batch.clear();
            }
        }
    }
    // Lines until the display holds bytes.
    void feed_until(int64_t bytes, const char *tag)
    {
        while (text.holding() < bytes) feed_lines(100, tag);
    }
};

struct budget_fixture {
    int64_t was;
    explicit budget_fixture(int64_t ceiling) : was(xirr_text_budget_set_ceiling(ceiling)) { qtest::set_log_level(1); }
    ~budget_fixture() { xirr_text_budget_set_ceiling(was); }
};

}  // namespace

TEST(TextBudget, PopupsAndChannelsGiveUpTheirOldestLinesBeforeTheMainWindow)
{
    const int64_t ceiling = 4 << 20, target = ceiling - ceiling / 16;
    budget_fixture f(ceiling);
    uncapped main_window(0), popup(1), channel(1);
    const int64_t slack = 3 * XIRR_TEXT_BUDGET_STEP;   // each model reports in steps

    popup.feed_until(ceiling / 2, "popup");
    channel.feed_until(ceiling / 8, "chan");
    EXPECT_EQ(popup.text.lines_dropped + channel.text.lines_dropped, 0);
    const int32_t channel_lines = channel.text.current_line;
    // The player reads the popup a little way back.
    popup.display.lock_scroll();
    popup.display.scroll_by(-10);
    const std::string shown = popup.text.line(popup.text.view_line);

    // The main window's text takes the sum past the ceiling: the largest of the others gives first.
    main_window.feed_until(ceiling / 2, "main");
    EXPECT_LE(xirr_text_budget_total(), ceiling + slack);
    EXPECT_EQ(main_window.text.lines_dropped, 0);
    EXPECT_EQ(channel.text.lines_dropped, 0);
    EXPECT_GT(popup.text.lines_dropped, 0);
    EXPECT_EQ(popup.text.line(0).rfind("popup ", 0), 0u);
    // The popup's view followed the cut: the same text, and its owner's position with it.
    EXPECT_EQ(popup.text.line(popup.text.view_line), shown);
    EXPECT_EQ(popup.display.scroll_position, popup.text.view_line);

    // More main text: the others give until they have nothing left, and then the main window's own oldest
    // lines go. The sum never passes the ceiling by more than the reporting steps, and each trim takes it
    // down to fifteen sixteenths of the ceiling, so trims are rare beside the reads.
    int trims = 0, reads = 0;
    for (int i = 0; i < 800; i++) {
        main_window.feed_lines(100, "main");
        reads += 20;
        ASSERT_LE(xirr_text_budget_total(), ceiling + slack) << "after " << main_window.lines << " lines";
        int now = count_of(qtest::log_text(), budget_message);
        if (now > trims) {
            ASSERT_LE(xirr_text_budget_total(), target + slack) << "after " << main_window.lines << " lines";
        }
        trims = now;
    }
    EXPECT_LT(channel.text.current_line, channel_lines);
    EXPECT_LE(popup.text.current_line + channel.text.current_line, 2);
    EXPECT_GT(main_window.text.lines_dropped, 0);
    EXPECT_EQ(main_window.text.line(0).rfind("main ", 0), 0u);
    EXPECT_GE(trims, 2);
    EXPECT_LT(trims * 100, reads);
}

// The budget's sum is what the models hold: a display that goes, or is cleared, takes its share with it.
TEST(TextBudget, TheSumFollowsClearsAndDisplaysThatGo)
{
    budget_fixture f(64 << 20);
    const int64_t before = xirr_text_budget_total();
    uncapped kept(1);
    kept.feed_until(1 << 20, "kept");
    {
        uncapped gone(1);
        gone.feed_until(2 << 20, "gone");
        EXPECT_GE(xirr_text_budget_total(), before + (3 << 20));
    }
    EXPECT_LE(xirr_text_budget_total(), before + kept.text.holding() + XIRR_TEXT_BUDGET_STEP);
    kept.display.clear();
    EXPECT_EQ(xirr_text_budget_total(), before + kept.text.holding());
}
