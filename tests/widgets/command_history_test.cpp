// command_history_test.cpp - the input line's command history without a toolkit: the offline set's
// "connect", duplicates, the 98 kept, the half-typed line, password lines, per-set cursors, the listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_history.h"
#include "test_env.h"

namespace {

// The "//history" listing of the current set as one text.
std::string listing(const xirr_command_history &h)
{
    std::string out;
    h.list([](void *context, const char *text) { *static_cast<std::string *>(context) += text; }, &out);
    return out;
}

// Presses Up until nothing older comes; returns the lines shown, in order.
std::vector<std::string> walk_up(xirr_command_history &h, std::string line)
{
    std::vector<std::string> shown;
    std::string next;
    while (h.up(line, &next)) {
        shown.push_back(next);
        line = next;
    }
    return shown;
}

TEST(command_history, offline_set_offers_connect_first)
{
    xirr_command_history h;
    EXPECT_EQ(walk_up(h, ""), std::vector<std::string>{"connect"});
    // The other sets start empty.
    xirr_command_history fresh;
    ASSERT_EQ(fresh.select_set(2), 1);
    EXPECT_EQ(walk_up(fresh, ""), std::vector<std::string>{});
}

TEST(command_history, a_repeated_command_is_stored_once_but_not_an_older_one)
{
    xirr_command_history h;
    h.select_set(2);
    for (const char *c : {"north", "look", "look", "north"}) h.store(c, 0);
    EXPECT_EQ(walk_up(h, ""), (std::vector<std::string>{"north", "look", "north"}));
}

TEST(command_history, keeps_the_98_newest_commands)
{
    xirr_command_history h;
    h.select_set(2);
    for (int i = 1; i <= 120; i++) h.store("cmd" + std::to_string(i), 0);
    std::vector<std::string> shown = walk_up(h, "");
    ASSERT_EQ(shown.size(), 98u);
    EXPECT_EQ(shown.front(), "cmd120");
    EXPECT_EQ(shown.back(), "cmd23");
    EXPECT_EQ(h.cursor(), 99);
}

TEST(command_history, the_half_typed_line_comes_back)
{
    xirr_command_history h;
    h.select_set(2);
    h.store("kill rat", 0);
    std::string shown;
    ASSERT_EQ(h.up("say hel", &shown), 1);
    EXPECT_EQ(shown, "kill rat");
    ASSERT_EQ(h.down(shown, &shown), 1);
    EXPECT_EQ(shown, "say hel");
    // Below the newest command: an empty line, and the half-typed one waits.
    ASSERT_EQ(h.down(shown, &shown), 1);
    EXPECT_EQ(shown, "");
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(h.down(shown, &shown), 1);
        EXPECT_EQ(shown, "");
    }
    ASSERT_EQ(h.up(shown, &shown), 1);
    EXPECT_EQ(shown, "say hel");
    ASSERT_EQ(h.up(shown, &shown), 1);
    EXPECT_EQ(shown, "kill rat");
}

TEST(command_history, edits_to_the_line_are_kept_while_browsing)
{
    xirr_command_history h;
    h.select_set(2);
    h.store("one", 0);
    h.store("two", 0);
    std::string shown;
    h.up("draft", &shown);
    h.up(shown, &shown);
    EXPECT_EQ(shown, "one");
    h.down(shown, &shown);
    EXPECT_EQ(shown, "two");
    h.down(shown, &shown);
    EXPECT_EQ(shown, "draft");
    // Storing a command ends the browse: slot 1 is emptied and the cursor is back on it.
    h.store("three", 0);
    EXPECT_EQ(h.cursor(), 1);
    EXPECT_EQ(*h.slot(1), "");
    EXPECT_EQ(walk_up(h, ""), (std::vector<std::string>{"three", "two", "one"}));
}

TEST(command_history, password_lines_are_never_stored)
{
    xirr_command_history h;
    h.select_set(1);
    h.store("Kestrel", 0);
    std::string shown;
    h.up("", &shown);
    ASSERT_EQ(h.cursor(), 2);
    h.store("hunter2", 1);
    // Nothing at all happened: not stored, the browse position unchanged.
    EXPECT_EQ(h.cursor(), 2);
    EXPECT_EQ(*h.slot(2), "Kestrel");
    EXPECT_EQ(h.slot(3), nullptr);
    EXPECT_EQ(listing(h).find("hunter2"), std::string::npos);
    // An empty line is not stored either.
    h.store("", 0);
    EXPECT_EQ(h.slot(3), nullptr);
}

TEST(command_history, each_set_keeps_its_own_commands_and_cursor)
{
    qtest::clear_log();
    xirr_command_history h;
    std::string shown;
    h.up("", &shown);
    EXPECT_EQ(h.cursor(), 2);
    ASSERT_EQ(h.select_set(2), 1);
    EXPECT_EQ(h.cursor(), 1);
    h.store("look", 0);
    ASSERT_EQ(h.select_set(0), 1);
    EXPECT_EQ(h.current_set(), 0);
    EXPECT_EQ(h.cursor(), 2);
    EXPECT_EQ(*h.slot(2), "connect");
    ASSERT_EQ(h.select_set(2), 1);
    EXPECT_EQ(*h.slot(2), "look");
    EXPECT_EQ(h.select_set(3), 0);
    EXPECT_EQ(h.select_set(-1), 0);
    EXPECT_EQ(h.current_set(), 2);
    EXPECT_TRUE(qtest::log_has("Error in history_select_set(), no such history set.\n"));
}

TEST(command_history, listing_numbers_the_newest_one_and_stops_at_nineteen)
{
    xirr_command_history h;
    h.select_set(2);
    EXPECT_EQ(listing(h), "\nRecent Command History:\n");
    h.store("one", 0);
    h.store("two", 0);
    EXPECT_EQ(listing(h), "\nRecent Command History:\n 2 - one\n 1 - two\n");
    for (int i = 3; i <= 25; i++) h.store("c" + std::to_string(i), 0);
    std::string expected = "\nRecent Command History:";
    for (int n = 19; n >= 1; n--) expected += (n < 10 ? "\n " : "\n") + std::to_string(n) + " - c" + std::to_string(26 - n);
    expected += "\n";
    EXPECT_EQ(listing(h), expected);
}

}  // namespace
