// themes_test.cpp - the colour themes without a display: the configured-value map, independent button
// and background switches through fake settings, the fallback before the tables exist, and a spot check
// of every table against the published colours.
#include <gtest/gtest.h>

#include <climits>

#include "test_env.h"
#include "theme_settings.h"
#include "themes.h"

namespace {

// Returns whatever theme values the test stores, so the switch functions read them as configured
// settings.
struct fake_settings : xirr_theme_settings {
    int32_t button = 0, background = 0;
    int32_t get_current_theme() override { return button; }
    int32_t get_current_background_theme() override { return background; }
};

// Compares two colours one channel at a time.
bool same(const xirr_rgb &a, const xirr_rgb &b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace

TEST(Themes, ConfiguredValueSelectsTheTable)
{
    // Only the eight listed values select a named theme; every other value, including the
    // neighbours of valid ones, negatives and both int32 extremes, maps to Blue.
    const struct {
        int32_t value;
        xirr_theme_id theme;
    } cases[] = {
        {0, XIRR_THEME_YELLOW}, {2, XIRR_THEME_RED},    {40, XIRR_THEME_BROWN},      {50, XIRR_THEME_YGREEN},
        {60, XIRR_THEME_GREEN}, {70, XIRR_THEME_CYAN},  {80, XIRR_THEME_PURPLE},     {90, XIRR_THEME_GREY},
        {1, XIRR_THEME_BLUE},   {3, XIRR_THEME_BLUE},   {45, XIRR_THEME_BLUE},       {-7, XIRR_THEME_BLUE},
        {91, XIRR_THEME_BLUE},  {INT32_MIN, XIRR_THEME_BLUE}, {INT32_MAX, XIRR_THEME_BLUE},
    };
    build_themes();
    fake_settings s;
    xirr_set_theme_settings(&s);
    for (auto &k : cases) {
        EXPECT_EQ(xirr_theme_for_value(k.value), k.theme) << k.value;
        s.button = s.background = k.value;
        // switch_themes maps each configured value the same way that xirr_theme_for_value maps it.
        switch_themes();
        EXPECT_EQ(active_button_theme, xirr_button_theme_table(k.theme)) << k.value;
        EXPECT_EQ(active_background_theme, xirr_background_theme_table(k.theme)) << k.value;
    }
    // Removes the stack-owned settings so later code cannot reach them after this test returns.
    xirr_set_theme_settings(nullptr);
}

TEST(Themes, ButtonAndBackgroundAreChosenIndependently)
{
    build_themes();
    fake_settings s;
    s.button = 2;       // Red
    s.background = 90;  // Grey
    xirr_set_theme_settings(&s);
    switch_themes();
    EXPECT_EQ(active_button_theme, xirr_button_theme_table(XIRR_THEME_RED));
    EXPECT_EQ(active_background_theme, xirr_background_theme_table(XIRR_THEME_GREY));
    s.background = 60;
    // Switching only the background must leave the button theme at Red.
    switch_background_theme();
    EXPECT_EQ(active_button_theme, xirr_button_theme_table(XIRR_THEME_RED));
    EXPECT_EQ(active_background_theme, xirr_background_theme_table(XIRR_THEME_GREEN));
    xirr_set_theme_settings(nullptr);
}

TEST(Themes, WithoutACharacterBothThemesAreYellow)
{
    build_themes();
    xirr_set_theme_settings(nullptr);
    // With no settings installed, both themes are Yellow, the theme that value 0 selects.
    switch_themes();
    EXPECT_EQ(active_button_theme, xirr_button_theme_table(XIRR_THEME_YELLOW));
    EXPECT_EQ(active_background_theme, xirr_background_theme_table(XIRR_THEME_YELLOW));
}

// Each test runs in its own process, so here the tables have not been built.
TEST(Themes, SwitchBeforeBuildFallsBackToBlueAndLogs)
{
    // A null Blue table shows that build_themes has not run here.
    ASSERT_EQ(xirr_button_theme_table(XIRR_THEME_BLUE), nullptr);
    fake_settings s;
    s.button = 40;
    s.background = -7;
    xirr_set_theme_settings(&s);
    qtest::set_log_level(2);
    qtest::clear_log();
    switch_themes();
    // Background is switched before button, each error names the configured value, and both still
    // end up with a non-null Blue fallback whose colours match the Blue table's spot values.
    EXPECT_EQ(qtest::log_text(), "Error in switch_background_theme() - null theme for index -7.\n"
                                 "Error in switch_button_theme() - null theme for index 40.\n");
    ASSERT_NE(active_button_theme, nullptr);
    ASSERT_NE(active_background_theme, nullptr);
    EXPECT_TRUE(same(active_button_theme->colours[0], xirr_rgb{48, 48, 192}));
    EXPECT_TRUE(same(active_background_theme->colours[XIRR_BG_DARK], xirr_rgb{0, 0, 32}));
    qtest::set_log_level(1);
    qtest::clear_log();
    // At log level 1 the same failed switch logs nothing.
    switch_themes();
    EXPECT_EQ(qtest::log_text(), "");
    xirr_set_theme_settings(nullptr);
}

TEST(Themes, SpotCheckOfEveryTable)
{
    build_themes();
    const struct {
        xirr_theme_id theme;
        const char *name;
        int index;
        xirr_rgb colour;
    } buttons[] = {
        {XIRR_THEME_RED, "Red", 0, {192, 0, 0}},        {XIRR_THEME_RED, "Red", 2, {255, 192, 0}},
        {XIRR_THEME_RED, "Red", 8, {128, 96, 0}},       {XIRR_THEME_RED, "Red", 23, {48, 48, 48}},
        {XIRR_THEME_BROWN, "Brown", 3, {80, 48, 32}},   {XIRR_THEME_BROWN, "Brown", 21, {32, 24, 16}},
        {XIRR_THEME_YELLOW, "Yellow", 3, {96, 96, 96}}, {XIRR_THEME_YELLOW, "Yellow", 11, {255, 255, 0}},
        {XIRR_THEME_YELLOW, "Yellow", 23, {96, 96, 48}}, {XIRR_THEME_YGREEN, "YGreen", 0, {144, 192, 0}},
        {XIRR_THEME_YGREEN, "YGreen", 14, {96, 128, 0}}, {XIRR_THEME_GREEN, "Green", 5, {48, 96, 48}},
        {XIRR_THEME_GREEN, "Green", 11, {64, 128, 64}}, {XIRR_THEME_CYAN, "Cyan", 17, {0, 192, 255}},
        {XIRR_THEME_CYAN, "Cyan", 20, {0, 144, 192}},   {XIRR_THEME_CYAN, "Cyan", 14, {0, 96, 128}},
        {XIRR_THEME_BLUE, "Blue", 0, {48, 48, 192}},    {XIRR_THEME_BLUE, "Blue", 16, {192, 192, 192}},
        {XIRR_THEME_BLUE, "Blue", 17, {0, 0, 255}},     {XIRR_THEME_BLUE, "Blue", 24, {0, 0, 32}},
        {XIRR_THEME_PURPLE, "Purple", 2, {255, 192, 255}}, {XIRR_THEME_PURPLE, "Purple", 8, {128, 64, 128}},
        {XIRR_THEME_GREY, "Grey", 15, {32, 32, 32}},    {XIRR_THEME_GREY, "Grey", 23, {64, 64, 64}},
        {XIRR_THEME_GREY, "Grey", 25, {96, 96, 96}},
    };
    // Checks that each table exists, has the expected display name and holds the expected colour
    // at the given index.
    for (auto &k : buttons) {
        ASSERT_NE(xirr_button_theme_table(k.theme), nullptr);
        EXPECT_STREQ(xirr_theme_name(k.theme), k.name);
        EXPECT_TRUE(same(xirr_button_theme_table(k.theme)->colours[k.index], k.colour)) << k.name << " " << k.index;
    }
    const struct {
        xirr_theme_id theme;
        xirr_rgb light, middle, dark;
    } backgrounds[] = {
        {XIRR_THEME_RED, {80, 0, 0}, {56, 0, 0}, {32, 0, 0}},
        {XIRR_THEME_BROWN, {80, 32, 16}, {56, 24, 16}, {32, 16, 8}},
        {XIRR_THEME_YELLOW, {80, 80, 0}, {56, 56, 0}, {32, 32, 0}},
        {XIRR_THEME_YGREEN, {48, 80, 0}, {32, 56, 0}, {16, 32, 0}},
        {XIRR_THEME_GREEN, {0, 80, 0}, {0, 48, 0}, {0, 32, 0}},
        {XIRR_THEME_CYAN, {0, 56, 80}, {0, 40, 64}, {0, 24, 48}},
        {XIRR_THEME_BLUE, {0, 0, 96}, {0, 0, 64}, {0, 0, 32}},
        {XIRR_THEME_PURPLE, {80, 0, 80}, {56, 0, 56}, {32, 0, 32}},
        {XIRR_THEME_GREY, {64, 64, 64}, {32, 32, 32}, {16, 16, 16}},
    };
    // Checks the light, middle and dark entries of each theme's background table.
    for (auto &k : backgrounds) {
        const xirr_background_theme *t = xirr_background_theme_table(k.theme);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(same(t->colours[XIRR_BG_LIGHT], k.light)) << xirr_theme_name(k.theme);
        EXPECT_TRUE(same(t->colours[XIRR_BG_MIDDLE], k.middle)) << xirr_theme_name(k.theme);
        EXPECT_TRUE(same(t->colours[XIRR_BG_DARK], k.dark)) << xirr_theme_name(k.theme);
    }
    // Labels are yellow in Blue and white everywhere else; every channel within 0..255.
    const int labels[] = {4, 7, 10, 13, 19, 22};
    // Checks every theme id from 0 up to XIRR_THEME_COUNT: the label entries must be yellow only
    // in Blue, and every colour channel must be at most 255.
    for (int t = 0; t < XIRR_THEME_COUNT; t++) {
        const xirr_rgb want = t == XIRR_THEME_BLUE ? xirr_rgb{255, 255, 0} : xirr_rgb{255, 255, 255};
        for (int i : labels) EXPECT_TRUE(same(xirr_button_theme_table(t)->colours[i], want)) << xirr_theme_name(t) << " " << i;
        for (int i = 0; i < XIRR_BUTTON_THEME_COLOURS; i++) {
            const xirr_rgb &c = xirr_button_theme_table(t)->colours[i];
            EXPECT_TRUE(c.red <= 255 && c.green <= 255 && c.blue <= 255);
        }
    }
    // Ids outside 0 up to XIRR_THEME_COUNT - 1 give nullptr instead of a table.
    EXPECT_EQ(xirr_button_theme_table(-1), nullptr);
    EXPECT_EQ(xirr_button_theme_table(XIRR_THEME_COUNT), nullptr);
}
