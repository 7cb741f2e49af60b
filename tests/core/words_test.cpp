// words_test.cpp - fixed strings at their capacity, word walking, comparisons, keyword extraction,
// wildcard matching and the small string utilities.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "fixed_string.h"
#include "test_env.h"
#include "words.h"

// ---- [xirr_fixed_string at its capacity] --------------------------------------------------------

TEST(FixedString, AppendRunningIntoCapacityKeeps5999AndMarksFull)
{
    // Appending 6000 characters to an empty string stores 5999 and the terminator, but sets length
    // to 6000, one more than fits. is_full() reads that marker, and size() caps the count at 5999.
    xirr_fixed_string s;
    std::string big(6000, 'x');
    s.append(big.c_str());
    EXPECT_EQ(s.length, 6000);
    EXPECT_TRUE(s.is_full());
    EXPECT_EQ(s.size(), 5999);
    EXPECT_EQ(strlen(s.text), 5999u);
    // Once the string is full, neither append nor append_char changes the stored text.
    s.append("more");
    EXPECT_EQ(s.length, 6000);
    EXPECT_EQ(strlen(s.text), 5999u);
    s.append_char('y');
    EXPECT_EQ(strlen(s.text), 5999u);
}

TEST(FixedString, AppendCharAt5999IsDropped)
{
    // Exactly 5999 characters fill the text without setting the full marker, and the append_char
    // that follows is dropped while length stays at 5999.
    xirr_fixed_string s;
    std::string big(5999, 'x');
    s.append(big.c_str());
    ASSERT_EQ(s.length, 5999);
    s.append_char('y');
    EXPECT_EQ(s.length, 5999);
    EXPECT_EQ(s.text[5998], 'x');
    EXPECT_EQ(s.text[5999], 0);
}

TEST(FixedString, CopyWordOntoFullStringStaysInsideBuffer)
{
    // The string sits in a record followed by a canary: a copy past text[] would overwrite it.
    struct guarded {
        xirr_fixed_string s;
        char canary[64];
    } g;
    memset(g.canary, 'C', sizeof g.canary);
    std::string big(7000, 'x');
    g.s.append(big.c_str());
    ASSERT_TRUE(g.s.is_full());
    // Unlike append, copy_word on a full string leaves length at 5999 rather than 6000.
    g.s.copy_word("abcdef ghi");
    EXPECT_EQ(g.s.length, 5999);
    EXPECT_EQ(g.s.text[5999], 0);
    for (char c : g.canary) ASSERT_EQ(c, 'C');

    xirr_fixed_string w;
    w.append("say ");
    // copy_word appends only the first word of its source, stopping at the tab. A null source
    // leaves the string as it was.
    w.copy_word("hello\tworld");
    EXPECT_STREQ(w.text, "say hello");
    w.copy_word(nullptr);
    EXPECT_STREQ(w.text, "say hello");
}

TEST(FixedString, NullAppendsAsNullMarker)
{
    xirr_fixed_string s;
    // A null source appends the six characters of "(null)".
    s.append(nullptr);
    EXPECT_STREQ(s.text, "(null)");
    EXPECT_EQ(s.length, 6);
}

// ---- [numbers] ----------------------------------------------------------------------------------

TEST(Words, IsNumberTable)
{
    // Leading digits are read and any trailing text is ignored. A lone "+" counts as 0, but a lone
    // "-" does not count. A leading space is refused. Values out of range clamp to INT32_MAX or
    // INT32_MIN. A null value pointer gives the same result.
    struct row {
        const char *text;
        int result;
        int32_t value;
    } rows[] = {
        {"12ab", 1, 12},
        {"+x", 1, 0},
        {"+7", 1, 7},
        {"-x", 0, -999},
        {"-42", 1, -42},
        {"x1", 0, -999},
        {"", 0, -999},
        {" 5", 0, -999},
        {"0", 1, 0},
        {"99999999999999999999", 1, INT32_MAX},
        {"-99999999999999999999", 1, INT32_MIN},
        {"2147483647", 1, INT32_MAX},
        {"-2147483648", 1, INT32_MIN},
    };
    for (const row &r : rows) {
        // The -999 sentinel shows that a failed parse never writes the output.
        int32_t v = -999;
        EXPECT_EQ(is_number(r.text, &v), r.result) << r.text;
        EXPECT_EQ(v, r.value) << r.text;
        EXPECT_EQ(is_number(r.text, nullptr), r.result) << r.text;
    }
    EXPECT_EQ(is_number(nullptr, nullptr), 0);
}

// ---- [word walking] -----------------------------------------------------------------------------

TEST(Words, NextArgTable)
{
    // next_arg skips the first word and the blanks after it. Space, tab and newline are blanks but
    // CR is not, so "a\rb" is one word; nothing after the first word gives null.
    struct row {
        const char *text;
        const char *expect;  // NULL: no next word
    } rows[] = {
        {"  go north", "north"},
        {"go", nullptr},
        {"go  \t\n", nullptr},
        {"a\rb c", "c"},  // CR is not a blank
        {"a\tb c", "b c"},
        {"a\nb", "b"},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const row &r : rows) {
        const char *got = next_arg(r.text);
        if (!r.expect) EXPECT_EQ(got, nullptr) << r.text;
        else {
            ASSERT_NE(got, nullptr) << r.text;
            EXPECT_STREQ(got, r.expect);
            EXPECT_GE(got, r.text);
            EXPECT_LT(got, r.text + strlen(r.text));
        }
    }
    char buf[] = "x y";
    // Given a mutable buffer, next_arg returns a mutable pointer into that same buffer, here buf +
    // 2.
    char *q = next_arg(buf);
    ASSERT_EQ(q, buf + 2);
}

TEST(Words, NextArgEolTable)
{
    // next_arg_eol separates words by spaces only. A tab stays inside a word, and a newline ends
    // the line, so nothing after it is ever returned.
    struct row {
        const char *text;
        const char *expect;
    } rows[] = {
        {"a\tb c", "c"},  // TAB belongs to the word
        {"a\nb", nullptr},
        {"a \nb", nullptr},
        {"  a   b", "b"},
        {"a", nullptr},
        {"a   ", nullptr},
    };
    for (const row &r : rows) {
        const char *got = next_arg_eol(r.text);
        if (!r.expect) EXPECT_EQ(got, nullptr) << r.text;
        else {
            ASSERT_NE(got, nullptr) << r.text;
            EXPECT_STREQ(got, r.expect);
        }
    }
}

TEST(Words, LastArgTable)
{
    // A text holding one word comes back from its start, blanks included. A text of blanks comes
    // back whole, and blanks trailing the last word stay attached to it.
    const char *two = "  word";
    EXPECT_EQ(last_arg(two), two);
    EXPECT_STREQ(last_arg("a b  c"), "c");
    const char *blanks = "   ";
    EXPECT_EQ(last_arg(blanks), blanks);
    EXPECT_STREQ(last_arg("a b c  "), "c  ");
}

TEST(Words, NullTextToWalkersLogsAndGivesNull)
{
    // Raising the level makes the NULL-pointer errors appear in the log that the last three checks
    // read.
    qtest::set_log_level(3);
    EXPECT_EQ(next_arg((const char *)nullptr), nullptr);
    EXPECT_EQ(next_arg_eol((const char *)nullptr), nullptr);
    EXPECT_EQ(last_arg((const char *)nullptr), nullptr);
    EXPECT_TRUE(qtest::log_has("Error in next_arg(), NULL pointer passed in."));
    EXPECT_TRUE(qtest::log_has("Error in next_arg_eol(), NULL pointer passed in."));
    EXPECT_TRUE(qtest::log_has("Error in last_arg(), NULL pointer passed in."));
}

// ---- [comparisons] ------------------------------------------------------------------------------

TEST(Words, SingleWordComparisonTable)
{
    // Only the first word of each side is compared, and only A..Z fold to lowercase. "a\tb"
    // against "A\nc" compares "a" with "A". '[' and '{' differ by the same 0x20 bit as case but
    // are not letters, and two empty strings count as the same.
    EXPECT_EQ(is_same_word("North", "nORTH east"), 1);
    EXPECT_EQ(is_same_word("no", "north"), 0);
    EXPECT_EQ(is_same_word("north", "no"), 0);
    EXPECT_EQ(is_same_word("a\tb", "A\nc"), 1);
    EXPECT_EQ(is_same_word("", ""), 1);
    EXPECT_EQ(is_same_word("\xC4x", "\xE4x"), 0);  // only A..Z fold
    EXPECT_EQ(is_same_word("[", "{"), 0);
    EXPECT_EQ(is_same_word(nullptr, "a"), 0);
    EXPECT_EQ(is_same_word("a", nullptr), 0);

    // The result is the length of the abbreviation's first word when that word is a
    // case-insensitive prefix of the target's first word, else 0. An empty abbreviation gives 0,
    // and "no rth" gives 2.
    EXPECT_EQ(is_abbrev("nor", "north"), 3);
    EXPECT_EQ(is_abbrev("NOR", "north"), 3);
    EXPECT_EQ(is_abbrev("northx", "north"), 0);
    EXPECT_EQ(is_abbrev("north", "north east"), 5);
    EXPECT_EQ(is_abbrev("no rth", "north"), 2);  // the word ends at the space
    EXPECT_EQ(is_abbrev("", "north"), 0);
    EXPECT_EQ(is_abbrev("n", ""), 0);
    EXPECT_EQ(is_abbrev(nullptr, "north"), 0);

    // The minimum length is waived when the abbreviation is the whole target word: "n" passes for
    // "n" and for "n east" with a minimum of 2, but fails for "north".
    EXPECT_EQ(is_abbrev_min("n", "north", 2), 0);
    EXPECT_EQ(is_abbrev_min("no", "north", 2), 2);
    EXPECT_EQ(is_abbrev_min("n", "n", 2), 1);
    EXPECT_EQ(is_abbrev_min("n", "n east", 2), 1);
    EXPECT_EQ(is_abbrev_min("n", "north", 0), 1);
    EXPECT_EQ(is_abbrev_min("x", "north", 0), 0);

    // has_prefix is case-sensitive and compares whole strings; an empty prefix always matches a
    // non-null text.
    EXPECT_EQ(has_prefix("hello", "he"), 1);
    EXPECT_EQ(has_prefix("hello", ""), 1);
    EXPECT_EQ(has_prefix("hello", "He"), 0);
    EXPECT_EQ(has_prefix("he", "hello"), 0);
    EXPECT_EQ(has_prefix(nullptr, ""), 0);
}

TEST(Words, WordsOf400CharactersNeverMatch)
{
    // 399 characters still compare but 400 never match, even against themselves. The same cut
    // holds in keyword_matches, with or without abbreviation and with a leading dash.
    std::string w399(399, 'a'), w400(400, 'a');
    EXPECT_EQ(is_same_word(w399.c_str(), w399.c_str()), 1);
    EXPECT_EQ(is_same_word(w400.c_str(), w400.c_str()), 0);
    EXPECT_EQ(is_abbrev(w399.c_str(), w399.c_str()), 399);
    EXPECT_EQ(is_abbrev(w400.c_str(), w400.c_str()), 0);
    EXPECT_EQ(keyword_matches(w400.c_str(), w400.c_str(), 0), 0);
    EXPECT_EQ(keyword_matches(w400.c_str(), w400.c_str(), XIRR_KEY_ABBREV), 0);
    std::string dash400 = "-" + w400;
    EXPECT_EQ(keyword_matches(dash400.c_str(), dash400.c_str(), XIRR_KEY_ABBREV), 0);
}

TEST(Words, OptionMatchTable)
{
    // A plain name needs exactly one dash before the abbreviation, and a name starting with "--"
    // needs both dashes. Matching is case-sensitive and stops at the option's first space. A lone
    // dash matches only the empty name.
    struct row {
        const char *option, *name;
        int expect;
    } rows[] = {
        {"-f", "foo", 1},    {"-fo", "foo", 1},   {"-foo", "foo", 1}, {"-fox", "foo", 0},
        {"--a", "--all", 1}, {"-a", "--all", 0},  {"---a", "--all", 0}, {"--f", "foo", 0},
        {"-", "", 1},        {"-", "foo", 0},     {"f", "foo", 0},    {"-F", "foo", 0},
        {"-fo bar", "foo", 1}, {"-x", "", 0},
    };
    for (const row &r : rows) EXPECT_EQ(is_option_match(r.option, r.name), r.expect) << r.option << " / " << r.name;
    EXPECT_EQ(is_option_match(nullptr, "a"), 0);
    EXPECT_EQ(is_option_match("-a", nullptr), 0);
}

// ---- [lists] ------------------------------------------------------------------------------------

TEST(Words, ListTable)
{
    // Lists are split on spaces, tabs and newlines, and whole words match case-insensitively. Note
    // the argument order: is_word_in_list takes the word first, while list_has_word and the others
    // take the list first.
    const char *list = "north  south\teast\nwest";
    EXPECT_EQ(is_word_in_list("SOUTH", list), 1);
    EXPECT_EQ(is_word_in_list("west", list), 1);
    EXPECT_EQ(is_word_in_list("sou", list), 0);
    EXPECT_EQ(list_has_word(list, "East"), 1);
    EXPECT_EQ(is_word_in_list("x", ""), 0);
    EXPECT_EQ(is_word_in_list(nullptr, list), 0);

    // Every word of the second argument must be in the list; one miss gives 0.
    EXPECT_EQ(are_words_in_list(list, "east north"), 1);
    EXPECT_EQ(are_words_in_list(list, "east up"), 0);
    EXPECT_EQ(are_words_in_list(list, nullptr), 0);

    EXPECT_EQ(is_abbrev_in_list(list, "we"), 1);
    EXPECT_EQ(is_abbrev_in_list(list, "wex"), 0);
    // An abbreviation must fit within one list word, so "northsouth" does not span "north" and
    // "south".
    EXPECT_EQ(is_abbrev_in_list(list, "northsouth"), 0);
    EXPECT_EQ(are_abbrevs_in_list(list, "n s e"), 1);
    EXPECT_EQ(are_abbrevs_in_list(list, "n u"), 0);
    // No words to check counts as success, while a null list is a failure.
    EXPECT_EQ(are_abbrevs_in_list(list, nullptr), 1);
    EXPECT_EQ(are_abbrevs_in_list(nullptr, "n"), 0);

    // The arguments are abbreviation, list and minimum. "n" is too short for "north", but "u"
    // passes because it is the whole word "u".
    EXPECT_EQ(is_abbrev_min_in_list("n", "north up", 2), 0);
    EXPECT_EQ(is_abbrev_min_in_list("u", "north u", 2), 1);
    EXPECT_EQ(is_abbrev_min_in_list("no", "north u", 2), 1);
}

// ---- [keywords] ---------------------------------------------------------------------------------

TEST(Words, KeywordMatchesTable)
{
    // Flag 8 allows a prefix match; without it the whole word is needed. A dashed key also accepts
    // the word with two dashes. The abbreviation must go past the dash, so "-" matches only the
    // key "-". A key's dash cannot be left out, and case is ignored.
    struct row {
        const char *word, *key;
        int flags, expect;
    } rows[] = {
        {"--force", "-force", 0, 1},
        {"-force", "-force", 0, 1},
        {"-FORCE", "-force", 0, 1},
        {"-fo", "-force", 0, 0},
        {"-fo", "-force", 8, 1},
        {"-", "-force", 8, 0},
        {"-", "-", 8, 1},
        {"-forcex", "-force", 8, 0},
        {"force", "-force", 8, 0},
        {"al", "all", 8, 1},
        {"al", "all", 0, 0},
        {"alx", "all", 8, 0},
        {"", "-force", 0, 0},  // an empty word: its second character is never read
        {"", "-force", 8, 0},
        {"", "all", 8, 0},
    };
    for (const row &r : rows)
        EXPECT_EQ(keyword_matches(r.word, r.key, r.flags), r.expect) << r.word << " / " << r.key << " " << r.flags;
}

// Any abbreviation of -force, even "-f", is taken out wherever it stands; the flag becomes 1 if
// one was found and 0 otherwise. The blanks around the removed word shrink to one space, while the
// rest of the spacing is kept. With nothing removed, the text itself comes back; when the option
// was the whole text, the result is null.
TEST(Words, ExtractForceOptionTable)
{
    struct row {
        const char *text;
        const char *expect;  // NULL: the function returns NULL
        int flag;
        bool returns_text;  // the text itself comes back
    } rows[] = {
        {"get sword -force", "get sword", 1, false},
        {"-f get sword", "get sword", 1, false},
        {"get -fo sword", "get sword", 1, false},
        {"get  -fo   sword  x", "get sword  x", 1, false},
        {"get sword", "get sword", 0, true},
        {"-force", nullptr, 1, false},
        {"", nullptr, 0, false},
    };
    for (const row &r : rows) {
        xirr_fixed_string text(r.text), scratch;
        int flag = -1;
        const char *got = extract_force_option(&text, &scratch, &flag);
        EXPECT_EQ(flag, r.flag) << r.text;
        if (!r.expect) {
            EXPECT_EQ(got, nullptr) << r.text;
            continue;
        }
        ASSERT_NE(got, nullptr) << r.text;
        EXPECT_STREQ(got, r.expect);
        EXPECT_EQ(got == text.text, r.returns_text) << r.text;
    }
    xirr_fixed_string t("a -force"), s;
    // A null flag pointer is accepted and the option is still removed.
    EXPECT_STREQ(extract_force_option(&t, &s, nullptr), "a");
}

TEST(Words, ExtractKeywordFlagsTable)
{
    // Flags 1, 2 and 4 require the key as the first word, the last word or any word; 8 adds
    // abbreviation. The rest comes back without the key and its blanks. A miss clears the result
    // under flags 1, 2 and 0, but copies the whole text under flag 4. The junk start shows that
    // both the text and the length are overwritten.
    struct row {
        const char *text, *key;
        int flags, expect;
        const char *result;
    } rows[] = {
        {"all get sword", "all", 1, 1, "get sword"},
        {"all   get\tsword", "all", 1, 1, "get\tsword"},  // the rest comes back unchanged
        {"all", "all", 1, 1, ""},
        {"get all", "all", 1, 0, ""},
        {"get sword \t all", "all", 2, 1, "get sword"},
        {"all get", "all", 2, 0, ""},
        {"get all sword", "all", 2, 0, ""},
        {"get  all  sword  now", "all", 4, 1, "get sword  now"},
        {"get x sword", "all", 4, 0, "get x sword"},
        {"get al sword", "all", 4 | 8, 1, "get sword"},
        {"get al sword", "all", 4, 0, "get al sword"},
        {"get sword", "all", 0, 0, ""},
    };
    for (const row &r : rows) {
        xirr_fixed_string result("junk");
        EXPECT_EQ(extract_keyword(r.text, &result, r.key, r.flags), r.expect) << r.text << " " << r.flags;
        EXPECT_STREQ(result.text, r.result) << r.text << " " << r.flags;
        EXPECT_EQ(result.length, (int32_t)strlen(r.result)) << r.text;
    }
    xirr_fixed_string result("junk");
    // A null text still clears the result, and a null key gives 0.
    EXPECT_EQ(extract_keyword(nullptr, &result, "a", 7), 0);
    EXPECT_STREQ(result.text, "");
    EXPECT_EQ(extract_keyword("a", &result, nullptr, 7), 0);
}

TEST(Words, RemoveKeywordsTable)
{
    // Every word matching any listed key is removed case-insensitively, and the words left are
    // joined by single spaces. A null text appends "(null)" as append does.
    struct row {
        const char *text, *keys, *expect;
    } rows[] = {
        {"a b a c a", "a", "b c"},
        {"x all y ALL z", "all", "x y z"},
        {"one two three", "two three", "one"},
        {"one two", "four", "one two"},
        {"a", "a", ""},
        {nullptr, "x", "(null)"},
    };
    for (const row &r : rows) {
        xirr_fixed_string result;
        remove_keywords(r.text, &result, r.keys);
        EXPECT_STREQ(result.text, r.expect) << (r.text ? r.text : "NULL");
    }
    // Appends to what result held, then removes from the whole.
    xirr_fixed_string pre("k ");
    remove_keywords("v k w", &pre, "k");
    EXPECT_STREQ(pre.text, "v w");
}

TEST(Words, RemoveKeywordsOnFullTextTerminates)
{
    // The 7000-character source exceeds the capacity; the result must still contain no "x" and
    // stay below the 5999-character limit.
    std::string big;
    while (big.size() < 7000) big += "ab x ";
    xirr_fixed_string result;
    remove_keywords(big.c_str(), &result, "x");
    EXPECT_EQ(strchr(result.text, 'x'), nullptr);
    EXPECT_LT(result.size(), 5999);
}

// ---- [wildcard] ---------------------------------------------------------------------------------

TEST(Words, WildcardTable)
{
    // '*' matches any run of characters, including an empty one, and the matching is
    // case-sensitive. The rows also fix the current results where the text runs out before the
    // pattern ends.
    struct row {
        const char *text, *pattern;
        int expect;
    } rows[] = {
        {"abc", "abc", 1},      {"abc", "abd", 0},      {"abcd", "abc", 0},     {"", "xyz", 1},
        {"", "*x", 1},          {"ab", "abc", 1},       {"ab", "abc*d", 1},     {"abc", "a*c", 1},
        {"ac", "a*c", 1},       {"abbbc", "a**c", 1},   {"abc", "a*", 1},       {"abc", "*", 1},
        {"abc", "*c", 1},       {"abc", "*b", 0},       {"abcbc", "a*bc", 1},   {"abx", "a*bc", 0},
        {"Abc", "abc", 0},      {"ab", "ab*d", 0},      {"axbyc", "a*b*c", 1},  {"axbyd", "a*b*c", 0},
        {"aaa", "a*a*a*a", 0},  {"x", "", 0},           {"", "", 1},
    };
    for (const row &r : rows)
        EXPECT_EQ(is_wildcard_match(r.text, r.pattern), r.expect) << r.text << " ~ " << r.pattern;
    EXPECT_EQ(is_wildcard_match(nullptr, "a"), 0);
    EXPECT_EQ(is_wildcard_match("a", nullptr), 0);
}

TEST(Words, WildcardWithManyStarsAndNoMatchSaysNo)
{
    // A recursive matcher takes astronomically long on this; what the matcher takes is measured in
    // bench/words_bench.cpp.
    std::string text(3000, 'a');
    // The pattern has 41 stars and 41 "a"s, then "b". The text holds no "b", so the answer must be
    // 0, and the test needs it to come back in reasonable time.
    std::string pattern = "a";
    for (int i = 0; i < 40; i++) pattern += "*a";
    pattern += "*b";
    EXPECT_EQ(is_wildcard_match(text.c_str(), pattern.c_str()), 0);
}

// ---- [other utilities] --------------------------------------------------------------------------

TEST(Words, SafeStrcpyTable)
{
    qtest::set_log_level(3);
    // The size counts the terminator, so five characters fit in 6.
    char buf[6];
    EXPECT_EQ(safe_strcpy(buf, "abcde", 6), 1);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(safe_strcpy(buf, "", 6), 1);
    EXPECT_STREQ(buf, "");

    char guarded[10];
    memset(guarded, 'G', sizeof guarded);
    // "abcdef" in 6 is cut to "abcde" and returns 0; guarded[6] still being 'G' shows nothing was
    // written past index 5.
    EXPECT_EQ(safe_strcpy(guarded, "abcdef", 6), 0);
    EXPECT_STREQ(guarded, "abcde");
    EXPECT_EQ(guarded[6], 'G');
    EXPECT_TRUE(qtest::log_has("Error in safe_strcpy(), src overflow. String was: ->abcdef<-"));

    memcpy(buf, "zz", 3);
    // A null source leaves the destination empty rather than unchanged.
    EXPECT_EQ(safe_strcpy(buf, nullptr, 6), 0);
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(qtest::log_has("Error in safe_strcpy(), NULL src."));
    EXPECT_EQ(safe_strcpy(nullptr, "a", 6), 0);
    EXPECT_TRUE(qtest::log_has("Error in safe_strcpy(), NULL dest."));
    buf[0] = 'q';
    // A size of 0 writes nothing at all, so buf[0] keeps its 'q'.
    EXPECT_EQ(safe_strcpy(buf, "a", 0), 0);
    EXPECT_EQ(buf[0], 'q');
    EXPECT_TRUE(qtest::log_has("Error in safe_strcpy(), dest too short."));
}

TEST(Words, AddRemoveKeywordLineSequence)
{
    qtest::set_log_level(3);
    // Only the first word of the line is toggled in the space-separated list, case-insensitively.
    // Removing drops every copy ("orc orc"), and removing the last word frees the list and sets it
    // to null. Adding puts the word first with the case it was given, and "null" in any case
    // deletes the whole list.
    char *list = xirr_strdup("al orc orc cy");
    EXPECT_STREQ(add_remove_keyword_line("Orc", &list), "Keyword removed.");
    EXPECT_STREQ(list, "al cy");
    EXPECT_STREQ(add_remove_keyword_line("al", &list), "Keyword removed.");
    EXPECT_STREQ(add_remove_keyword_line("cy", &list), "Keyword removed.");
    EXPECT_EQ(list, nullptr);
    EXPECT_STREQ(add_remove_keyword_line("al", &list), "Keyword added.");
    EXPECT_STREQ(list, "al");
    EXPECT_STREQ(add_remove_keyword_line("Orc extra", &list), "Keyword added.");
    EXPECT_STREQ(list, "Orc al");
    EXPECT_STREQ(add_remove_keyword_line("null", &list), "List deleted.");
    EXPECT_EQ(list, nullptr);
    EXPECT_STREQ(add_remove_keyword_line("NULL", &list), "List is already empty.");
    EXPECT_EQ(add_remove_keyword_line(nullptr, &list), nullptr);
    EXPECT_EQ(add_remove_keyword_line("x", nullptr), nullptr);
    EXPECT_TRUE(qtest::log_has("Error in add_remove_keyword_line(), null dest?"));
}

TEST(Words, StrdupAndFreeAndNull)
{
    // xirr_strdup returns nullptr for a nullptr source. xirr_free_and_null frees the string and
    // nulls the pointer, and does nothing for a pointer that is already null or a null
    // pointer-to-pointer.
    EXPECT_EQ(xirr_strdup(nullptr), nullptr);
    char *p = xirr_strdup("abc");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    xirr_free_and_null(&p);
    EXPECT_EQ(p, nullptr);
    xirr_free_and_null(&p);  // already NULL: nothing happens
    char **none = nullptr;
    xirr_free_and_null(none);
}

namespace {

// One decoder for every hexadecimal digit in the tree (XML character references, colour flashes, chunk
// sizes): the edges of each range and the bytes just outside them.
TEST(Words, HexDigitValueTable)
{
    struct row {
        int c;
        int value;
    };
    // '/' and ':' sit just outside '0'..'9', '`' and 'g' just outside 'a'..'f', and '@' and 'G'
    // just outside 'A'..'F'. 0xE0 and 0xFF are passed as ints above 127.
    const row rows[] = {
        {'0', 0},  {'9', 9},   {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'/', -1}, {':', -1},
        {'`', -1}, {'g', -1},  {'@', -1}, {'G', -1}, {0, -1},   {' ', -1}, {0xE0, -1}, {0xFF, -1},
    };
    for (const row &r : rows) EXPECT_EQ(xirr_hex_digit_value(r.c), r.value) << "byte " << r.c;
}

}  // namespace
