// client_status_test.cpp - the "qxlstatus" line: the full example, how each kind of field is written and
// the widths of the three numbers.
#include <gtest/gtest.h>

#include <string>

#include "char_config.h"
#include "client_status.h"
#include "qconfig.h"

namespace {

// Puts text in the output before building, so the whole-line comparisons below hold only if the
// builder replaces what the string held rather than appending to it.
std::string line_of(const xirr_client_status_settings &s)
{
    xirr_fixed_string out;
    out.append("left over");
    xirr_build_client_status_line(s, &out);
    return out.text;
}

// Sets exactly the members behind the documented example; every other member keeps its default,
// which the all-zero test shows builds as 0.
xirr_client_status_settings example_settings()
{
    xirr_client_status_settings s;
    s.system_audio_enable = 1;
    s.cmd_separator = 1;
    s.status_bar = 1;
    s.sky_bar = 1;
    s.exp_display = 1;
    s.hpbar_enable = 1;
    s.enemy_hpbar_enable = 1;
    s.group_status_display = 1;
    s.current_layout = 2;
    s.automap_display = 1;
    s.automap_docked = 1;
    s.channel_window_dupe = 1;
    s.current_theme = 1;
    s.current_background_theme = 3;
    s.theme_bg_setting = 3;
    return s;
}

TEST(client_status, the_documented_example_line)
{
    // Tracing the 20 digits in field order: audio 1, separator 1, direction/hint/fkey 000,
    // status/sky/exp/hp/enemy 11111, popup 0, group 1, layout 2, automap and docked 11, channel
    // enable 0, dupe 1, colorflash/font/voting 000; then " %2d"-style numbers give "  1  3  3".
    EXPECT_EQ(line_of(example_settings()), "qxlstatus 11000111110121101000  1  3  3");
}

TEST(client_status, no_current_character_reads_all_zero)
{
    // A default-constructed settings value stands for no current character: every digit and number
    // is 0.
    EXPECT_EQ(line_of(xirr_client_status_settings()), "qxlstatus 00000000000000000000  0  0  0");
}

TEST(client_status, each_field_lands_in_its_own_position)
{
    // Field offset (0-based within the 20 digits), the member to set, the value and the digit shown.
    struct row {
        int position;
        int32_t xirr_client_status_settings::*field;
        int32_t value;
        char digit;
    };
    using S = xirr_client_status_settings;
    // Most fields are flags: any nonzero value (5, -1, 4) shows as '1'. Group status keeps 1 and 2
    // but shows 3 and -1 as '0'. Layout keeps 1 and 2 and shows 5 as '0'. Font colours keep 1 to 3
    // and show 7 and -1 as '9'.
    const row rows[] = {
        {0, &S::system_audio_enable, 1, '1'},      {1, &S::cmd_separator, 5, '1'},
        {2, &S::direction_button_enable, 1, '1'},  {3, &S::hint_button_enable, -1, '1'},
        {4, &S::fkey_button_display, 1, '1'},      {5, &S::status_bar, 1, '1'},
        {6, &S::sky_bar, 1, '1'},                  {7, &S::exp_display, 1, '1'},
        {8, &S::hpbar_enable, 1, '1'},             {9, &S::enemy_hpbar_enable, 1, '1'},
        {10, &S::popup_display, 1, '1'},           {11, &S::group_status_display, 1, '1'},
        {11, &S::group_status_display, 2, '2'},    {11, &S::group_status_display, 3, '0'},
        {11, &S::group_status_display, -1, '0'},   {12, &S::current_layout, 1, '1'},
        {12, &S::current_layout, 2, '2'},          {12, &S::current_layout, 5, '0'},
        {13, &S::automap_display, 1, '1'},         {14, &S::automap_docked, 1, '1'},
        {15, &S::channel_window_enable, 1, '1'},   {16, &S::channel_window_dupe, 1, '1'},
        {17, &S::colorflash_enable, 1, '1'},       {18, &S::font_colors_setting, 1, '1'},
        {18, &S::font_colors_setting, 2, '2'},     {18, &S::font_colors_setting, 3, '3'},
        {18, &S::font_colors_setting, 7, '9'},     {18, &S::font_colors_setting, -1, '9'},
        {19, &S::voting_reminders, 4, '1'},
    };
    for (const row &r : rows) {
        // A fresh default value for each row, so only the one member under test differs from all
        // zero.
        S s;
        s.*(r.field) = r.value;
        std::string expected = "qxlstatus 00000000000000000000  0  0  0";
        // "qxlstatus " is 10 characters, so digit position p sits at index 10 + p; for example,
        // position 11 is index 21.
        expected[10 + r.position] = r.digit;
        EXPECT_EQ(line_of(s), expected) << "position " << r.position << " value " << r.value;
    }
}

// Each number is written after one space in a field at least two wide that grows as needed: 40
// gives " 40", 100 gives " 100" (never cut), and -1 fills both places itself as " -1".
TEST(client_status, numbers_take_at_least_two_places_and_widen)
{
    struct row {
        int32_t theme, background, style;
        const char *tail;
    };
    const row rows[] = {
        {40, 3, 3, " 40  3  3"},
        {100, 3, 3, " 100  3  3"},
        {1, 100, 12, "  1 100 12"},
        {-1, 0, 9, " -1  0  9"},
    };
    for (const row &r : rows) {
        xirr_client_status_settings s;
        s.current_theme = r.theme;
        s.current_background_theme = r.background;
        s.theme_bg_setting = r.style;
        EXPECT_EQ(line_of(s), std::string("qxlstatus 00000000000000000000") + r.tail);
    }
}

TEST(client_status, settings_come_from_the_current_character)
{
    QConfig *q = QConfig::get();
    // The test assigns this global pointer below, so it must start null and is reset at the end.
    ASSERT_EQ(q->current_char_cfg, nullptr);
    // Both are set to 0 here so that the all-zero expectation holds whatever earlier tests left
    // behind.
    voting_reminders = 0;
    q->system_audio_enable = 0;
    // No current character: every character setting reads 0.
    EXPECT_EQ(line_of(xirr_client_status_from_config()), "qxlstatus 00000000000000000000  0  0  0");

    char_config record;
    // Points the singleton at a local record; it must be set back to null before the record goes
    // out of scope.
    q->current_char_cfg = &record;
    q->system_audio_enable = 1;
    q->set_cmd_separator(1);
    q->set_direction_button_enable(0);
    q->set_hint_button_enable(0);
    q->set_fkey_button_display(0);
    q->set_status_bar(1);
    q->set_sky_bar(1);
    q->set_exp_display(1);
    q->set_hpbar_enable(1);
    q->set_enemy_hpbar_enable(1);
    q->set_popup_display(0);
    q->set_group_status_display(1);
    q->set_current_layout(2);
    q->set_automap_display(1);
    q->set_automap_docked(1);
    q->set_channel_window_enable(0);
    q->set_channel_window_dupe(1);
    q->set_colorflash_enable(0);
    q->set_font_colors_setting(0);
    q->set_current_theme(1);
    q->set_current_background_theme(3);
    q->set_theme_bg_setting(3);
    // The same values as example_settings, now read through the setters and the current character,
    // give the same documented line.
    EXPECT_EQ(line_of(xirr_client_status_from_config()), "qxlstatus 11000111110121101000  1  3  3");
    voting_reminders = 1;
    // The global voting_reminders drives only the last of the 20 digits.
    EXPECT_EQ(line_of(xirr_client_status_from_config()), "qxlstatus 11000111110121101001  1  3  3");
    // Without this, later tests would see a pointer to a destroyed local.
    q->current_char_cfg = nullptr;
}

}  // namespace
