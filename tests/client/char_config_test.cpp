// char_config_test.cpp - the character settings record and its file: the exact bytes written, save, load
// and save giving the same bytes, the repair of loaded values, older and mixed-case keys, refused values
// kept in step, record copies, file names of hostile character names, and a save that fails half way.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "char_config.h"
#include "config_dir.h"
#include "fixed_string.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "xml_memory.h"
#include "qconfig_fake_effects.h"
#include "test_env.h"
#include "xml_file.h"

namespace {

// A fixture for the character record tests. SetUp installs the qtest font hooks and sets up the
// config directory for "Morvane", then keeps its path in dir. Each test reads and writes its
// record files under dir + "/char_configs".
class CharConfig : public ::testing::Test {
protected:
    // The config directory path, taken once in SetUp. char_file and temp_files build every path
    // they return on it.
    std::string dir;
    void SetUp() override
    {
        // The hooks are installed before any char_config in a test is built. The third hook is
        // left null.
        xirr_qconfig_font_hooks hooks{qtest::test_main_font, qtest::test_button_font, nullptr};
        xirr_qconfig_set_font_hooks(&hooks);
        // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on with
        // an empty dir.
        ASSERT_EQ(xirr_client_set_up_config_directory("Morvane"), 1);
        dir = xirr_client_get_config_directory();
    }
    // The file_name passed in is the already escaped form, for example "Vell %26 Co.cfg" for the
    // character "Vell & Co".
    std::string char_file(const std::string &file_name) { return dir + "/char_configs/" + file_name; }
    // Temporary files left in "char_configs" (one name a line).
    std::string temp_files()
    {
        // Each entry is appended with its own newline, so an empty string means no ".save-" file
        // was left behind by a save.
        std::string listing;
        // opendir fails when char_configs does not exist yet, for example before any save. d is
        // then null and the loop below never runs, which gives an empty listing.
        DIR *d = opendir((dir + "/char_configs").c_str());
        // The declaration inside the condition ends the loop when readdir returns null at the end
        // of the directory, or at once when d is null.
        while (struct dirent *e = d ? readdir(d) : nullptr)
            if (strncmp(e->d_name, ".save-", 6) == 0) listing += std::string(e->d_name) + "\n";
        if (d) closedir(d);
        return listing;
    }
};

using string_reader = qtest::xml_string_reader;

// Loads a record from the text of a "single_config" element.
void load_from(char_config *c, const std::string &xml)
{
    // The reader is positioned by reading the opening tag here. load_xml is then handed a reader
    // that already sits inside single_config.
    string_reader r(xml);
    char tag[100];
    // An ASSERT in a void helper only returns from the helper. The calling test goes on and checks
    // a record that was left at its defaults.
    ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
    ASSERT_STREQ(tag, "single_config");
    c->load_xml(&r);
}

// The exact bytes save_xml must write for the record built in the first test. The '&' in the name
// is written as "&amp;". Who comes before Inventory because add_popup_front puts each new popup at
// the front of the list. Inventory's 48, 48, 0, 0 are the values a new popup gets when none of
// them is set.
const char golden_vell[] =
    "<single_config>\n"
    "  <name>Vell &amp; Co</name>\n"
    "  <font>Monospace 10</font>\n"
    "  <font_size>10</font_size>\n"
    "  <button_font>Sans Bold 7</button_font>\n"
    "  <button_font_size>7</button_font_size>\n"
    "  <keypad_walking>1</keypad_walking>\n"
    "  <url_hotlinking>1</url_hotlinking>\n"
    "  <compact_mode>0</compact_mode>\n"
    "  <local_echo>1</local_echo>\n"
    "  <cmd_separator>1</cmd_separator>\n"
    "  <cmd_pushthrough>0</cmd_pushthrough>\n"
    "  <hint_button_enable>1</hint_button_enable>\n"
    "  <direction_button_enable>0</direction_button_enable>\n"
    "  <fkey_button_display>0</fkey_button_display>\n"
    "  <button_tooltips>0</button_tooltips>\n"
    "  <status_bar>1</status_bar>\n"
    "  <sky_bar>1</sky_bar>\n"
    "  <exp_display>1</exp_display>\n"
    "  <hpbar_enable>1</hpbar_enable>\n"
    "  <hp_display>0</hp_display>\n"
    "  <enemy_hpbar_enable>1</enemy_hpbar_enable>\n"
    "  <enemy_hp_display>1</enemy_hp_display>\n"
    "  <group_status_display>1</group_status_display>\n"
    "  <group_status_inverted_bars>1</group_status_inverted_bars>\n"
    "  <popup_display>1</popup_display>\n"
    "  <locking_scrollback_enable>0</locking_scrollback_enable>\n"
    "  <mw_scrollbar_enable>1</mw_scrollbar_enable>\n"
    "  <current_layout>2</current_layout>\n"
    "  <current_theme>1</current_theme>\n"
    "  <current_background_theme>2</current_background_theme>\n"
    "  <font_colors_setting>0</font_colors_setting>\n"
    "  <theme_bg_setting>3</theme_bg_setting>\n"
    "  <automap_docked>1</automap_docked>\n"
    "  <automap_display>1</automap_display>\n"
    "  <automap_size>11</automap_size>\n"
    "  <input_height>48</input_height>\n"
    "  <channel_window_enable>0</channel_window_enable>\n"
    "  <channel_window_height>25</channel_window_height>\n"
    "  <channel_window_dupe>1</channel_window_dupe>\n"
    "  <colorflash_enable>1</colorflash_enable>\n"
    "  <popup_window_list>\n"
    "    <single_popup_window>\n"
    "      <name>Who</name>\n"
    "      <x>300</x>\n"
    "      <y>-20</y>\n"
    "      <width>640</width>\n"
    "      <height>0</height>\n"
    "    </single_popup_window>\n"
    "    <single_popup_window>\n"
    "      <name>Inventory</name>\n"
    "      <x>48</x>\n"
    "      <y>48</y>\n"
    "      <width>0</width>\n"
    "      <height>0</height>\n"
    "    </single_popup_window>\n"
    "  </popup_window_list>\n"
    "</single_config>\n";

// Every value off its default, so a field the file reader dropped would show in the saved bytes.
const char golden_tarn[] =
    "<single_config>\n"
    "  <name>Tarn</name>\n"
    "  <font>Serif Italic 13</font>\n"
    "  <font_size>13</font_size>\n"
    "  <button_font>Sans 9</button_font>\n"
    "  <button_font_size>9</button_font_size>\n"
    "  <keypad_walking>0</keypad_walking>\n"
    "  <url_hotlinking>0</url_hotlinking>\n"
    "  <compact_mode>1</compact_mode>\n"
    "  <local_echo>0</local_echo>\n"
    "  <cmd_separator>0</cmd_separator>\n"
    "  <cmd_pushthrough>1</cmd_pushthrough>\n"
    "  <hint_button_enable>0</hint_button_enable>\n"
    "  <direction_button_enable>1</direction_button_enable>\n"
    "  <fkey_button_display>1</fkey_button_display>\n"
    "  <button_tooltips>1</button_tooltips>\n"
    "  <status_bar>0</status_bar>\n"
    "  <sky_bar>0</sky_bar>\n"
    "  <exp_display>0</exp_display>\n"
    "  <hpbar_enable>0</hpbar_enable>\n"
    "  <hp_display>1</hp_display>\n"
    "  <enemy_hpbar_enable>0</enemy_hpbar_enable>\n"
    "  <enemy_hp_display>0</enemy_hp_display>\n"
    "  <group_status_display>2</group_status_display>\n"
    "  <group_status_inverted_bars>0</group_status_inverted_bars>\n"
    "  <popup_display>0</popup_display>\n"
    "  <locking_scrollback_enable>1</locking_scrollback_enable>\n"
    "  <mw_scrollbar_enable>0</mw_scrollbar_enable>\n"
    "  <current_layout>1</current_layout>\n"
    "  <current_theme>40</current_theme>\n"
    "  <current_background_theme>70</current_background_theme>\n"
    "  <font_colors_setting>3</font_colors_setting>\n"
    "  <theme_bg_setting>5</theme_bg_setting>\n"
    "  <automap_docked>0</automap_docked>\n"
    "  <automap_display>0</automap_display>\n"
    "  <automap_size>17</automap_size>\n"
    "  <input_height>60</input_height>\n"
    "  <channel_window_enable>1</channel_window_enable>\n"
    "  <channel_window_height>40</channel_window_height>\n"
    "  <channel_window_dupe>0</channel_window_dupe>\n"
    "  <colorflash_enable>0</colorflash_enable>\n"
    "  <popup_window_list>\n"
    "    <single_popup_window>\n"
    "      <name>Map</name>\n"
    "      <x>-5</x>\n"
    "      <y>900</y>\n"
    "      <width>320</width>\n"
    "      <height>200</height>\n"
    "    </single_popup_window>\n"
    "  </popup_window_list>\n"
    "</single_config>\n";

}  // namespace

// Pins the writer to golden_vell, then checks that loading those bytes and saving again gives the
// same file.
TEST_F(CharConfig, GoldenFileByteForByteAndSaveLoadSaveIdentical)
{
    char_config c;
    c.set_name("Vell & Co");
    // columns is set only to show that it is left out of the file: the loaded copy below reads it
    // back as 0.
    popup_window_geometry *inv = c.add_popup_front("Inventory");
    inv->columns = 40;  // not kept in the file
    // Added second, so it becomes the head of the list and is written first.
    popup_window_geometry *who = c.add_popup_front("Who");
    who->x = 300;
    who->y = -20;
    who->width = 640;
    ASSERT_EQ(c.save_xml(), 1);
    // The '&' of the character name becomes %26 in the file name, while the name inside the file
    // keeps it as "&amp;".
    std::string first = qtest::read_file(char_file("Vell %26 Co.cfg"));
    EXPECT_EQ(first, golden_vell);

    char_config loaded;
    load_from(&loaded, first);
    EXPECT_STREQ(loaded.name, "Vell & Co");
    ASSERT_EQ(loaded.popup_count(), 2);
    // The first popup in the loaded list is Who, so loading keeps the file's order rather than
    // reversing it.
    EXPECT_STREQ(loaded.popups->name, "Who");
    EXPECT_EQ(loaded.popups->columns, 0);
    ASSERT_EQ(loaded.save_xml(), 1);
    // Saving the loaded record rewrites the same file and must give back the first save's bytes
    // exactly.
    EXPECT_EQ(qtest::read_file(char_file("Vell %26 Co.cfg")), first);
    // Both saves finished, so no ".save-" temporary file may remain.
    EXPECT_EQ(temp_files(), "");
}

// The file read back through the store and saved again gives the same bytes, every value kept.
TEST_F(CharConfig, FileReadIntoTheStoreSavesBackByteForByte)
{
    // The fixture's directory starts without char_configs, so mkdir must succeed here. The file
    // has to exist before the store can load it.
    ASSERT_EQ(mkdir((dir + "/char_configs").c_str(), 0700), 0);
    ASSERT_TRUE(qtest::write_file(char_file("Tarn.cfg"), golden_tarn));
    // Reads Tarn.cfg through the store, not through load_from, so the store's own reading path is
    // the one being checked.
    char_config *loaded = QConfig::get()->get_or_load("Tarn");
    ASSERT_NE(loaded, nullptr);

    // Every field of loaded is compared with this default record. golden_tarn sets every value off
    // its default, so a field that stays equal was dropped by the reader.
    const char_config blank;
    for (int i = 0; i < xirr_char_config_key_count; i++) {
        const xirr_char_config_key &k = xirr_char_config_keys[i];
        SCOPED_TRACE(k.key);
        if (k.kind == XIRR_CFG_KEY_TEXT) {
            // A blank text field may be null; it is compared as "" then.
            EXPECT_STRNE(loaded->*k.text, blank.*k.text ? blank.*k.text : "");
        } else if (k.value && k.kind != XIRR_CFG_KEY_OLD_LAYOUT && k.kind != XIRR_CFG_KEY_OLD_FLAG) {
            EXPECT_NE(loaded->*k.value, blank.*k.value);
        }
    }
    ASSERT_EQ(loaded->popup_count(), 1);
    EXPECT_EQ(loaded->popups->y, 900);

    // The file is emptied first, so the bytes compared next can only come from this save and not
    // from the golden file written above.
    ASSERT_TRUE(qtest::write_file(char_file("Tarn.cfg"), ""));
    ASSERT_EQ(loaded->save_xml(), 1);
    EXPECT_EQ(qtest::read_file(char_file("Tarn.cfg")), golden_tarn);
}

// A record with no popups still writes the list's opening and closing tags, and reading that empty
// list gives no popups.
TEST_F(CharConfig, EmptyPopupListIsWrittenAndReadsBackEmpty)
{
    char_config c;
    c.set_name("Tarn");
    ASSERT_EQ(c.save_xml(), 1);
    std::string bytes = qtest::read_file(char_file("Tarn.cfg"));
    EXPECT_NE(bytes.find("  <popup_window_list>\n  </popup_window_list>\n</single_config>\n"), std::string::npos);
    char_config loaded;
    load_from(&loaded, bytes);
    EXPECT_EQ(loaded.popup_count(), 0);
}

// Each case loads a file holding one element and checks the field it sets. Some fields are clamped
// and others are reset to a default. For example, button_font_size is clamped to 3..150 (1000
// gives 150, -4 gives 3), but a font_size outside 2..150 falls back to 10. automap_size outside
// 1..400 becomes 11, input_height outside 24..800 becomes 48, and channel_window_height outside
// 10..80 becomes 25. current_theme and current_background_theme are kept as read. Older keys set
// the fields that replace them: a non-zero use_new_layout gives layout 1, and each colour-display
// flag gives its own font_colors_setting of 1, 2 or 3.
TEST_F(CharConfig, LoadedValuesAreRepairedAsTheTableSays)
{
    struct repair_case {
        const char *key;
        const char *value;
        int32_t char_config::*field;
        int32_t expected;
    } cases[] = {
        {"current_layout", "7", &char_config::current_layout, 2},
        {"current_layout", "-3", &char_config::current_layout, 0},
        {"current_layout", "1", &char_config::current_layout, 1},
        {"group_status_display", "3", &char_config::group_status_display, 0},
        {"group_status_display", "2", &char_config::group_status_display, 2},
        {"theme_bg_setting", "-1", &char_config::theme_bg_setting, 3},
        {"theme_bg_setting", "5", &char_config::theme_bg_setting, 5},
        {"font_colors_setting", "4", &char_config::font_colors_setting, 0},
        {"automap_size", "0", &char_config::automap_size, 11},
        {"automap_size", "400", &char_config::automap_size, 400},
        {"input_height", "801", &char_config::input_height, 48},
        {"input_height", "24", &char_config::input_height, 24},
        {"channel_window_height", "9", &char_config::channel_window_height, 25},
        {"channel_window_height", "80", &char_config::channel_window_height, 80},
        {"font_size", "151", &char_config::font_size, 10},
        {"font_size", "1", &char_config::font_size, 10},
        {"font_size", "150", &char_config::font_size, 150},
        // Every size a file holds is brought into the range the size commands make: below, at and
        // above each end.
        {"font_size", "2", &char_config::font_size, 2},
        {"font_size", "2147483647", &char_config::font_size, 10},
        {"button_font_size", "-4", &char_config::button_font_size, 3},
        {"button_font_size", "2", &char_config::button_font_size, 3},
        {"button_font_size", "3", &char_config::button_font_size, 3},
        {"button_font_size", "150", &char_config::button_font_size, 150},
        {"button_font_size", "151", &char_config::button_font_size, 150},
        {"button_font_size", "1000", &char_config::button_font_size, 150},
        {"button_font_size", "2147483648", &char_config::button_font_size, 150},
        {"button_font_size", "-2147483649", &char_config::button_font_size, 3},
        {"automap_size", "1", &char_config::automap_size, 1},
        {"automap_size", "401", &char_config::automap_size, 11},
        {"input_height", "23", &char_config::input_height, 48},
        {"input_height", "800", &char_config::input_height, 800},
        {"channel_window_height", "10", &char_config::channel_window_height, 10},
        {"channel_window_height", "81", &char_config::channel_window_height, 25},
        {"keypad_walking", "2", &char_config::keypad_walking, 0},
        {"keypad_walking", "3", &char_config::keypad_walking, 1},
        {"status_bar", "-1", &char_config::status_bar, 1},
        {"current_theme", "12345", &char_config::current_theme, 12345},
        {"current_background_theme", "-7", &char_config::current_background_theme, -7},
        // Numbers too large for 32 bits are clamped before the repair.
        {"automap_size", "99999999999999", &char_config::automap_size, 11},
        {"current_theme", "99999999999999", &char_config::current_theme, 2147483647},
        // Mixed case keys are the same keys.
        {"AUTOMAP_SIZE", "15", &char_config::automap_size, 15},
        {"Current_Layout", "0", &char_config::current_layout, 0},
        // Older keys.
        {"use_new_layout", "5", &char_config::current_layout, 1},
        {"use_new_layout", "0", &char_config::current_layout, 0},
        {"bright_color_display", "1", &char_config::font_colors_setting, 1},
        {"zmud_color_display", "7", &char_config::font_colors_setting, 2},
        {"GMUD_color_display", "1", &char_config::font_colors_setting, 3},
        {"zmud_color_display", "0", &char_config::font_colors_setting, 0},
    };
    // A fresh record for each case, so a value repaired in one case cannot carry into the next.
    for (const repair_case &c : cases) {
        char_config r;
        load_from(&r, std::string("<single_config><") + c.key + ">" + c.value + "</" + c.key + "></single_config>");
        EXPECT_EQ(r.*c.field, c.expected) << c.key << " = " << c.value;
    }
}

// A popup frame's pixel size from a file is kept between 0 (the size from the cells) and the largest
// frame a screen shows; its position is left alone.
TEST_F(CharConfig, PopupFrameSizesFromAFileAreBroughtIntoRange)
{
    // The width and height of a popup frame are clamped to 0..4096, while x and y are kept as
    // read, even 2147483647 and -5.
    const struct {
        const char *value;
        int32_t expected;
    } cases[] = {
        {"-1", 0}, {"-2147483648", 0}, {"0", 0}, {"1", 1}, {"4096", XIRR_POPUP_PIXEL_SIZE_MAX},
        {"4097", XIRR_POPUP_PIXEL_SIZE_MAX}, {"2147483647", XIRR_POPUP_PIXEL_SIZE_MAX},
    };
    // Pins the constant, so the cases at 4096 and 4097 lie on and just past the largest size.
    ASSERT_EQ(XIRR_POPUP_PIXEL_SIZE_MAX, 4096);
    for (auto &c : cases) {
        char_config r;
        load_from(&r, std::string("<single_config><popup_window_list><single_popup_window><name>Who</name>") +
                          "<x>2147483647</x><y>-5</y><width>" + c.value + "</width><height>" + c.value +
                          "</height></single_popup_window></popup_window_list></single_config>");
        ASSERT_EQ(r.popup_count(), 1) << c.value;
        EXPECT_EQ(r.popups->width, c.expected) << c.value;
        EXPECT_EQ(r.popups->height, c.expected) << c.value;
        EXPECT_EQ(r.popups->x, 2147483647) << c.value;
        EXPECT_EQ(r.popups->y, -5) << c.value;
    }
}

// Every text field written at its longest, made of the characters the writer escapes, reads back whole:
// a popup name of 99 characters keeps its geometry.
TEST_F(CharConfig, TextFieldsAtTheirLongestRoundTripThroughTheFile)
{
    // Builds a string of the given length by repeating fill in a cycle. For example, length 5 with
    // "ab" gives "ababa".
    auto longest = [](int length, const char *fill) {
        std::string t;
        while ((int)t.size() < length) t += fill[t.size() % strlen(fill)];
        return t;
    };
    const std::string name = longest(9999, "&<>\"' a");
    const std::string font = longest(9999, "<&>\"x");
    const std::string button_font = longest(9999, ">&<'");
    // 99 characters: the longest popup name that reads back whole. The 150-character name in a
    // later test is cut to 99.
    const std::string popup = longest(99, "&<>\"");
    char_config c;
    c.set_name(name.c_str());
    c.set_font_text(font.c_str());
    c.set_button_font_text(button_font.c_str());
    popup_window_geometry *p = c.add_popup_front(popup.c_str());
    p->x = 123;
    p->y = 456;
    p->width = 640;
    p->height = 480;
    // Added after the long-named popup, so Who is first in the list. Both must be found again by
    // name.
    c.add_popup_front("Who")->width = 300;

    // Writes to memory, so the text fields are tested apart from file names and the save path.
    xirr_xml_memory_writer w;
    ASSERT_EQ(c.write_xml(&w), 1);
    char_config loaded;
    load_from(&loaded, qtest::written(w));
    EXPECT_EQ(std::string(loaded.name), name);
    EXPECT_EQ(std::string(loaded.font), font);
    EXPECT_EQ(std::string(loaded.button_font), button_font);
    ASSERT_EQ(loaded.popup_count(), 2);
    const popup_window_geometry *back = loaded.find_popup(popup.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 123);
    EXPECT_EQ(back->y, 456);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
    ASSERT_NE(loaded.find_popup("Who"), nullptr);
    EXPECT_EQ(loaded.find_popup("Who")->width, 300);

    // The same through the record's own file, with the longest name a file name holds.
    const std::string file_name = longest(60, "&<>");
    c.set_name(file_name.c_str());
    ASSERT_EQ(c.save_xml(), 1);
    xirr_fixed_string escaped;
    // Gives only the escaped name. ".cfg" is appended to it to find the file that save_xml wrote.
    ASSERT_EQ(xirr_char_config_escape_name(file_name.c_str(), &escaped), 1);
    char_config from_file;
    load_from(&from_file, qtest::read_file(char_file(std::string(escaped.text) + ".cfg")));
    EXPECT_EQ(std::string(from_file.name), file_name);
    back = from_file.find_popup(popup.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 640);
    EXPECT_EQ(back->height, 480);
}

// An empty single_config leaves the name null and every setting at its table default. Keys for the
// same field then apply in file order, so the later one wins.
TEST_F(CharConfig, ElementlessRecordHoldsDefaultsAndLaterKeyWins)
{
    char_config fresh;
    char_config r;
    load_from(&r, "<single_config></single_config>");
    EXPECT_EQ(r.name, nullptr);
    EXPECT_STREQ(r.font, "Monospace 10");
    EXPECT_EQ(r.button_font_size, 7);
    for (int i = 0; i < xirr_char_config_key_count; i++) {
        const xirr_char_config_key &k = xirr_char_config_keys[i];
        if (k.is_setting) {
            EXPECT_EQ(r.*k.value, k.default_value) << k.key;
        }
    }

    char_config a;
    // use_new_layout 1 is read first and current_layout 0 after it, so the result is 0. The
    // reversed order below gives 1.
    load_from(&a, "<single_config><use_new_layout>1</use_new_layout><current_layout>0</current_layout></single_config>");
    EXPECT_EQ(a.current_layout, 0);
    char_config b;
    load_from(&b, "<single_config><current_layout>0</current_layout><use_new_layout>1</use_new_layout></single_config>");
    EXPECT_EQ(b.current_layout, 1);
    char_config z;
    // A zero older colour flag after font_colors_setting 2 leaves the 2. A zero flag does not
    // overwrite the field: it only gives 0 when the field is still at its default.
    load_from(&z, "<single_config><font_colors_setting>2</font_colors_setting><zmud_color_display>0</zmud_color_display>"
                  "</single_config>");
    EXPECT_EQ(z.font_colors_setting, 2);
}

// Bad values are refused one by one. Reading goes on with the next element, and the popup list
// stays in step.
TEST_F(CharConfig, RefusedAndUnknownValuesDoNotThrowTheRestOutOfStep)
{
    char_config r;
    // A raw control byte in one value, a non-number, an unknown nested element and a long popup name.
    std::string long_name(150, 'p');
    // The font holds a control byte, automap_size is not a number, mystery is nested three deep,
    // and the popup has unknown elements. A stray element follows the closing single_config and is
    // never read.
    load_from(&r, std::string("<single_config>") + "<font>bad\x01text</font>" + "<automap_size>big</automap_size>" +
                      "<mystery><deep><deeper>1</deeper></deep></mystery>" + "<name>Vell</name>" +
                      "<popup_window_list><junk>1</junk><single_popup_window><name>" + long_name +
                      "</name><x>7</x><other>3</other><height>9</height></single_popup_window></popup_window_list>" +
                      "<input_height>100</input_height></single_config><after>1</after>");
    EXPECT_STREQ(r.name, "Vell");
    EXPECT_STREQ(r.font, "Monospace 10");  // refused text leaves the default
    EXPECT_EQ(r.automap_size, 11);
    EXPECT_EQ(r.input_height, 100);
    ASSERT_EQ(r.popup_count(), 1);
    // A 150-character name is cut to its first 99 characters instead of being refused. The popup
    // is kept.
    EXPECT_EQ(std::string(r.popups->name), std::string(99, 'p'));
    EXPECT_EQ(r.popups->x, 7);
    // y is missing from the file, so the new popup keeps its default of 48.
    EXPECT_EQ(r.popups->y, 48);
    EXPECT_EQ(r.popups->height, 9);
}

// The copy must own its name, font and popup list. Changes to a after the copy may not show in b.
TEST_F(CharConfig, CopiesAreDeepAndSelfCopyIsSafe)
{
    char_config a;
    a.set_name("Tarn");
    a.set_font_text("Serif 12");
    a.automap_size = 30;
    a.add_popup_front("Map")->x = 5;
    a.add_popup_front("Who")->y = 6;

    char_config b(a);
    a.set_name("Other");
    a.popups->y = 1;
    EXPECT_STREQ(b.name, "Tarn");
    EXPECT_STREQ(b.font, "Serif 12");
    EXPECT_EQ(b.automap_size, 30);
    ASSERT_EQ(b.popup_count(), 2);
    EXPECT_STREQ(b.popups->name, "Who");
    EXPECT_EQ(b.popups->y, 6);
    EXPECT_STREQ(b.popups->next->name, "Map");

    // Assigning through a reference to b copies b onto itself. The name and both popups must
    // survive that.
    char_config &same = b;
    b = same;
    EXPECT_STREQ(b.name, "Tarn");
    EXPECT_EQ(b.popup_count(), 2);

    char_config blank;
    // Assigning a blank record clears the name to null and empties the popup list.
    b = blank;
    EXPECT_EQ(b.name, nullptr);
    EXPECT_EQ(b.popup_count(), 0);
}

// A null name equals both "" and nullptr. Any other name is compared case by case: "vell" is not
// "Vell".
TEST_F(CharConfig, NameEquality)
{
    char_config blank;
    EXPECT_EQ(blank.name_equals(""), 1);
    EXPECT_EQ(blank.name_equals(nullptr), 1);
    EXPECT_EQ(blank.name_equals("Vell"), 0);
    char_config vell;
    vell.set_name("Vell");
    EXPECT_EQ(vell.name_equals("Vell"), 1);
    EXPECT_EQ(vell.name_equals("vell"), 0);
    EXPECT_EQ(vell.name_equals(""), 0);
}

// The file name escapes '/', '%', tabs and bytes above 127 as %XX, and a leading '.' as %2E, so
// "../x" becomes "%2E.%2Fx". A name is refused when the escaped name plus ".cfg" is longer than
// 255 bytes. For example, 251 'a' gives 255 bytes and passes, and 252 is refused. 83 slashes give
// 83 × 3 + 4 = 253 bytes and pass, while 84 give 256 and are refused.
TEST_F(CharConfig, CharacterNamesBecomeSafeFileNames)
{
    struct name_case {
        std::string name;
        const char *file;  // NULL: cannot be stored
    } cases[] = {
        {"Kestrel Two", "Kestrel Two.cfg"},
        {"O'Brien-x_y.z", "O'Brien-x_y.z.cfg"},
        {"../x", "%2E.%2Fx.cfg"},
        {"a/b", "a%2Fb.cfg"},
        {"..", "%2E..cfg"},
        {".", "%2E.cfg"},
        {"morvane", "morvane.cfg"},
        {"a\tb", "a%09b.cfg"},
        {"Ren\xe9", "Ren%E9.cfg"},
        {"50%", "50%25.cfg"},
        {std::string(252, 'a'), nullptr},
        {std::string(300, 'a'), nullptr},
        {std::string(84, '/'), nullptr},
    };
    for (const name_case &c : cases) {
        xirr_fixed_string path;
        int ok = xirr_char_config_file_name(c.name.c_str(), &path);
        if (!c.file) {
            EXPECT_EQ(ok, 0) << c.name.size();
            continue;
        }
        ASSERT_EQ(ok, 1) << c.name;
        EXPECT_EQ(std::string(path.text), char_file(c.file));
    }
    xirr_fixed_string longest;
    EXPECT_EQ(xirr_char_config_file_name(std::string(251, 'a').c_str(), &longest), 1);  // 255 bytes with ".cfg"
    EXPECT_EQ(xirr_char_config_file_name(std::string(83, '/').c_str(), &longest), 1);

    // The old-style path never names one of the directory's own files.
    xirr_fixed_string old;
    // The old-style path lies directly in dir. Names that match the directory's own files are
    // refused, whatever their case.
    EXPECT_EQ(xirr_char_config_old_style_file_name("morvane", &old), 0);
    EXPECT_EQ(xirr_char_config_old_style_file_name("MORVANE", &old), 0);
    EXPECT_EQ(xirr_char_config_old_style_file_name("sound_version", &old), 0);
    ASSERT_EQ(xirr_char_config_old_style_file_name("../x", &old), 1);
    EXPECT_EQ(std::string(old.text), dir + "/%2E.%2Fx.cfg");
}

// An unstorable name makes save_xml return 0, write a log line, and create no file.
TEST_F(CharConfig, UnstorableNameIsNeverSavedAndIsLogged)
{
    qtest::set_log_level(1);
    char_config c;
    c.set_name(std::string(300, 'q').c_str());
    EXPECT_EQ(c.save_xml(), 0);
    EXPECT_TRUE(qtest::log_has("Unable to make a config file name for character"));
    EXPECT_EQ(qtest::read_file(char_file(std::string(300, 'q') + ".cfg")), "");
}

// A save that runs out of space returns 0 and logs the failure. The earlier Vell.cfg stays byte
// for byte, and no ".save-" file is left.
TEST_F(CharConfig, SaveThatFailsHalfWayLeavesThePreviousFile)
{
    char_config c;
    c.set_name("Vell");
    ASSERT_EQ(c.save_xml(), 1);
    std::string before = qtest::read_file(char_file("Vell.cfg"));
    ASSERT_FALSE(before.empty());

    // A file system that takes a few kilobytes more than the debug log holds, then no more; a long font
    // description does not fit.
    const uint64_t limit = qtest::small_file_limit();
    // The font text is 1000 bytes longer than the limit, so the write has to fail part way through
    // the record.
    c.set_font_text(std::string(limit + 1000, 'F').c_str());
    qtest::set_log_level(1);
    EXPECT_EQ(qtest::with_file_size_limit(limit, [&] { return c.save_xml(); }), 0);

    EXPECT_TRUE(qtest::log_has("Unable to save config file '"));
    EXPECT_EQ(qtest::read_file(char_file("Vell.cfg")), before);
    EXPECT_EQ(temp_files(), "");
}

// find_key returns the first table entry with a key. A duplicated key would return the earlier
// entry and fail the check for the later one. The 35 setting entries are counted through
// is_setting.
TEST(CharConfigKeys, TableHoldsEverySettingOnceWithItsFileOrder)
{
    int settings = 0;
    for (int i = 0; i < xirr_char_config_key_count; i++) {
        settings += xirr_char_config_keys[i].is_setting;
        EXPECT_EQ(xirr_char_config_find_key(xirr_char_config_keys[i].key), &xirr_char_config_keys[i]);
    }
    EXPECT_EQ(settings, 35);
    EXPECT_EQ(xirr_char_config_find_key("nonsense"), nullptr);
}
