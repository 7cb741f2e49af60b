// qconfig_wxtest.cpp - the configuration store against the real toolkit: menu marks on a menu bar that
// holds the frame's check and radio items, and the stored fonts applied to and taken from the global
// fonts.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

#include <string>

#include "config_dir.h"
#include "font.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "test_env.h"
#include "wx_env.h"

namespace {

// The menu side of the frame's effects.
struct menu_effects : xirr_qconfig_effects {
    wxMenuBar *bar;
    explicit menu_effects(wxMenuBar *b) : bar(b) {}
    void check_menu_item(int id, int32_t on) override { xirr_menu_bar_check_item(bar, id, on); }
    void select_menu_item(int id) override { xirr_menu_bar_select_item(bar, id); }
};

void add_radio_group(wxMenu *menu, std::initializer_list<int> ids)
{
    for (int id : ids) menu->AppendRadioItem(id, wxString::Format("item %d", id));
    menu->AppendSeparator();
}

// Check items and radio groups with the frame's identifiers.
wxMenuBar *build_menu_bar()
{
    wxMenuBar *bar = new wxMenuBar;
    wxMenu *prefs = new wxMenu;
    add_radio_group(prefs, {7, 8, 9});
    add_radio_group(prefs, {19, 21, 20});
    for (int id = 10; id <= 34; id++) {
        if (id == 19 || id == 20 || id == 21) continue;
        prefs->AppendCheckItem(id, wxString::Format("check %d", id));
    }
    bar->Append(prefs, "&Preferences");
    wxMenu *themes = new wxMenu;
    add_radio_group(themes, {45, 46, 47, 48, 49, 50, 51, 52, 53});
    add_radio_group(themes, {36, 37, 38, 39, 40, 41, 42, 43, 44});
    add_radio_group(themes, {54, 55, 56, 57, 58, 59});
    add_radio_group(themes, {61, 62, 63, 64});
    bar->Append(themes, "&Themes");
    wxMenu *maps = new wxMenu;
    maps->AppendCheckItem(69, "&Automap");
    maps->AppendCheckItem(70, "Docked Map");
    maps->Append(71, "Big Map");
    bar->Append(maps, "&Maps");
    return bar;
}

bool checked(wxMenuBar *bar, int id)
{
    wxMenuItem *item = bar->FindItem(id);
    return item && item->IsChecked();
}

}  // namespace

TEST(QConfigMenus, LoginSetsEveryMarkFromTheNewRecord)
{
    ASSERT_EQ(xirr_client_set_up_config_directory("Morvane"), 1);
    wxFrame *frame = qtest::parent_frame();
    wxMenuBar *bar = build_menu_bar();
    frame->SetMenuBar(bar);
    menu_effects fx(bar);
    xirr_qconfig_set_effects(&fx);
    load_system_config();
    QConfig *q = QConfig::get();

    // Tarn: settings unlike the defaults, written as a file.
    q->select_character("Tarn");
    q->set_current_layout(0);
    q->set_group_status_display(2);
    q->set_current_theme(80);
    q->set_current_background_theme(60);
    q->set_theme_bg_setting(5);
    q->set_font_colors_setting(3);
    q->set_keypad_walking(0);
    q->set_cmd_pushthrough(1);
    q->set_local_echo(0);
    q->set_cmd_separator(0);
    q->set_locking_scrollback_enable(1);
    q->set_url_hotlinking(0);
    q->set_group_status_inverted_bars(0);
    q->set_status_bar(0);
    q->set_automap_docked(0);
    save_system_config();

    // Vell is a copy of Tarn; put Vell back to the defaults, then log in as Tarn again.
    q->select_character("Vell");
    q->apply_char_config();
    EXPECT_TRUE(checked(bar, 9));
    EXPECT_TRUE(checked(bar, 21));
    EXPECT_TRUE(checked(bar, 51));
    EXPECT_TRUE(checked(bar, 36));
    EXPECT_TRUE(checked(bar, 57));
    EXPECT_TRUE(checked(bar, 61));
    for (int id : {22, 27, 28, 29, 32, 14, 70}) EXPECT_TRUE(checked(bar, id)) << id;
    for (int id : {26, 31}) EXPECT_FALSE(checked(bar, id)) << id;

    q->select_character("Tarn");
    EXPECT_TRUE(checked(bar, 7));
    EXPECT_TRUE(checked(bar, 20));
    EXPECT_TRUE(checked(bar, 52));
    EXPECT_TRUE(checked(bar, 40));
    EXPECT_TRUE(checked(bar, 58));
    EXPECT_TRUE(checked(bar, 63));
    for (int id : {22, 27, 28, 29, 32, 14, 70}) EXPECT_FALSE(checked(bar, id)) << id;
    for (int id : {26, 31}) EXPECT_TRUE(checked(bar, id)) << id;

    // Items that are not check items, or do not exist, are left alone.
    xirr_menu_bar_check_item(bar, 71, 1);
    xirr_menu_bar_check_item(bar, 999, 1);
    xirr_menu_bar_select_item(bar, 999);
    xirr_menu_bar_select_item(bar, 22);
    xirr_menu_bar_check_item(nullptr, 10, 1);
    EXPECT_FALSE(checked(bar, 22));  // a radio select on a check item did nothing (and nothing asserted)

    xirr_qconfig_set_effects(nullptr);
    frame->SetMenuBar(nullptr);
    delete bar;
}

TEST(QConfigFonts, RecordsTakeAndApplyTheGlobalFonts)
{
    ASSERT_EQ(xirr_create_global_fonts(10), 1);
    char_config fresh;
    EXPECT_STRNE(fresh.font, "");
    EXPECT_EQ(fresh.font_size, 10);
    EXPECT_EQ(fresh.button_font_size, 7);

    QConfig *q = QConfig::get();
    char_config record;
    q->current_char_cfg = &record;
    wxFont serif(14, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD);
    q->set_font(serif);
    EXPECT_EQ(q->get_font_size(), 14);
    record.font_size = 12;
    record.set_button_font_text("");  // refused: only the sizes apply
    record.button_font_size = 9;
    q->apply_font();
    EXPECT_EQ(default_font_size(), 12);
    EXPECT_EQ(main_font->GetPointSize(), 12);
    EXPECT_EQ(main_font->GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(main_font->GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(button_font->GetPointSize(), 9);
    EXPECT_EQ(label_font->GetPointSize(), 11);

    // Sizes a hostile file holds reach the toolkit only as renderable sizes.
    record.button_font_size = -40;
    q->apply_font();
    EXPECT_GE(button_font->GetPointSize(), 1);
    q->current_char_cfg = nullptr;
    xirr_destroy_global_fonts();
}
