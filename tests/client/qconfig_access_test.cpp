// qconfig_access_test.cpp - the settings accessors of the configuration store: what every getter gives
// with no record, what every setter does (the effects in order, the on-change rule, the status mark),
// the sound switch, popup geometry, "Use Default Preferences" and the menu marks at login.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "menu_bar.h"
#include "qconfig.h"
#include "qconfig_fake_effects.h"
#include "test_env.h"

namespace {

typedef int32_t (QConfig::*getter)();
typedef void (QConfig::*setter)(int32_t);

struct access_case {
    const char *name;
    getter get;
    setter set;
    int32_t default_value;  // in a fresh record
    int32_t new_value;
    int32_t login_state;
    const char *effects;    // after set(new_value)
    bool on_change;         // set(same value) does nothing at all
};

#define A(n) #n, &QConfig::get_##n, &QConfig::set_##n
const access_case access_cases[] = {
    {A(keypad_walking), 1, 0, 0, "tick 29 0", false},
    {A(url_hotlinking), 1, 0, 0, "tick 32 0", false},
    {A(compact_mode), 0, 1, 0, "tick 33 1, main_font", false},
    {A(cmd_pushthrough), 0, 1, 0, "tick 26 1", false},
    {A(local_echo), 1, 0, 0, "tick 28 0", false},
    {A(cmd_separator), 1, 0, 0, "tick 27 0, mark", false},
    {A(button_tooltips), 0, 1, 0, "", false},
    {A(direction_button_enable), 0, 1, 0, "tick 12 1, relayout, mark", true},
    {A(hint_button_enable), 1, 0, 0, "tick 11 0, relayout, mark", true},
    {A(fkey_button_display), 0, 1, 0, "tick 13 1, relayout, mark", true},
    {A(status_bar), 1, 0, 0, "tick 14 0, relayout, mark", true},
    {A(status_bar), 1, 0, 2, "tick 14 0, panel 1 0, relayout, mark", true},
    {A(sky_bar), 1, 0, 0, "tick 15 0, relayout, mark", true},
    {A(sky_bar), 1, 0, 2, "tick 15 0, panel 2 0, relayout, mark", true},
    // The other two bars are still on: the status display stays shown.
    {A(exp_display), 1, 0, 2, "tick 17 0, flag 2 0, panel 3 1, relayout, mark", true},
    {A(hpbar_enable), 1, 0, 0, "tick 16 0, flag 1 0, relayout, mark", true},
    {A(enemy_hpbar_enable), 1, 0, 2, "tick 18 0, flag 3 0, panel 3 1, relayout, mark", true},
    {A(popup_display), 1, 0, 0, "tick 10 0, relayout, mark", true},
    {A(mw_scrollbar_enable), 1, 0, 0, "tick 30 0, scrollbar, repaint", true},
    {A(locking_scrollback_enable), 0, 1, 0, "tick 31 1", false},
    {A(group_status_display), 1, 0, 0, "select 19, panel 4 0, relayout, mark", true},
    {A(group_status_display), 1, 2, 0, "select 20, relayout, mark", true},
    {A(group_status_display), 1, 7, 0, "relayout, mark", true},
    {A(group_status_inverted_bars), 1, 0, 0, "tick 22 0", false},
    {A(current_layout), 2, 0, 0, "select 7, apply_layout, mark", true},
    {A(current_layout), 2, 1, 0, "select 8, apply_layout, mark", true},
    {A(current_layout), 2, 5, 0, "apply_layout, mark", true},
    {A(current_theme), 1, 2, 0, "select 45, theme 0, mark", true},
    // 45 is a menu identifier, not a theme value: stored, no item selected, theme applied again.
    {A(current_theme), 1, 45, 0, "theme 0, mark", true},
    {A(current_background_theme), 2, 90, 0, "select 44, theme 1, mark", true},
    {A(font_colors_setting), 0, 2, 0, "mark", false},
    {A(theme_bg_setting), 3, 4, 0, "select 59, theme 1, mark", true},
    {A(theme_bg_setting), 3, 5, 0, "select 58, theme 1, mark", true},
    {A(theme_bg_setting), 3, 9, 0, "theme 1, mark", true},
    {A(automap_docked), 1, 0, 0, "mark", false},
    {A(automap_display), 1, 0, 0, "mark", false},
    {A(automap_size), 11, 15, 0, "", false},
    {A(input_height), 48, 100, 0, "", false},
    {A(channel_window_enable), 0, 1, 0, "panel 5 1, relayout, mark", true},
    {A(channel_window_height), 25, 40, 0, "", false},
    {A(channel_window_dupe), 1, 0, 0, "mark", false},
    {A(colorflash_enable), 1, 0, 0, "tick 25 0, mark", false},
};
#undef A

// Every setting with a getter and a setter, by name, from its row in char_config_settings.inc.
#define NAME_OF(n) #n,
#define SETTING(name, access, kind, default_value, low, high, fallback) XIRR_SETTING_IF_ACCESS(access, NAME_OF, name)
const char *const settings_with_accessors[] = {
#include "char_config_settings.inc"
};
#undef SETTING
#undef NAME_OF

// The menu tree's setting rows, in the order of the tree.
std::vector<const xirr_menu_entry *> setting_rows()
{
    std::vector<const xirr_menu_entry *> rows;
    xirr_menu_each_setting_row(
        [](const xirr_menu_entry *row, void *context) {
            static_cast<std::vector<const xirr_menu_entry *> *>(context)->push_back(row);
        },
        &rows);
    return rows;
}

class QConfigAccess : public ::testing::Test {
protected:
    qtest::fake_effects fx;
    void SetUp() override { xirr_qconfig_set_effects(&fx); }
    void TearDown() override { xirr_qconfig_set_effects(nullptr); }
};

}  // namespace

TEST_F(QConfigAccess, WithoutRecordGettersGiveZeroAndSettersDoNothing)
{
    QConfig *q = QConfig::get();
    ASSERT_EQ(q->current_char_cfg, nullptr);
    for (const access_case &c : access_cases) {
        EXPECT_EQ((q->*c.get)(), 0) << c.name;
        (q->*c.set)(c.new_value);
        EXPECT_EQ((q->*c.get)(), 0) << c.name;
    }
    EXPECT_STREQ(q->get_font(), "junk");
    EXPECT_STREQ(q->get_button_font(), "junk");
    EXPECT_EQ(q->get_font_size(), 0);
    EXPECT_EQ(q->get_button_font_size(), 0);
    popup_window_geometry g = q->get_popup_window_geometry("who");
    q->set_popup_window_geometry(g);
    EXPECT_EQ(fx.joined(), "");
}

TEST_F(QConfigAccess, EverySetterStoresAndCarriesOutItsEffects)
{
    QConfig *q = QConfig::get();
    for (const access_case &c : access_cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.new_value));
        char_config record;  // defaults; the store does not own what current_char_cfg points at here
        q->current_char_cfg = &record;
        fx.state = c.login_state;
        EXPECT_EQ((q->*c.get)(), c.default_value);

        fx.calls.clear();
        (q->*c.set)(c.new_value);
        EXPECT_EQ((q->*c.get)(), c.new_value);
        EXPECT_EQ(fx.joined(), c.effects);

        // The same value again: setters with the on-change rule do nothing, not even the tick.
        fx.calls.clear();
        (q->*c.set)(c.new_value);
        if (c.on_change)
            EXPECT_EQ(fx.joined(), "");
        else
            EXPECT_EQ(fx.joined(), c.effects);
        q->current_char_cfg = nullptr;
    }
}

// A setting added to its table fails here by name until its effects have a row above.
TEST_F(QConfigAccess, EverySettingWithASetterHasItsEffectsListed)
{
    for (const char *name : settings_with_accessors) {
        bool listed = false;
        for (const access_case &c : access_cases) listed = listed || std::string(c.name) == name;
        EXPECT_TRUE(listed) << name << " has no row in access_cases";
    }
}

TEST_F(QConfigAccess, StatusDisplayHiddenOnlyWhenTheLastBarGoesOff)
{
    QConfig *q = QConfig::get();
    char_config record;
    q->current_char_cfg = &record;
    fx.state = XIRR_LOGIN_PLAYING;
    q->set_exp_display(0);
    q->set_hpbar_enable(0);
    fx.calls.clear();
    q->set_enemy_hpbar_enable(0);
    EXPECT_EQ(fx.joined(), "tick 18 0, flag 3 0, panel 3 0, relayout, mark");
    q->current_char_cfg = nullptr;
}

TEST_F(QConfigAccess, SystemAudioSwitch)
{
    QConfig *q = QConfig::get();
    EXPECT_EQ(q->GetSystemAudio(), 1);  // no record needed
    q->SetSystemAudio(1);
    EXPECT_EQ(fx.joined(), "");
    q->SetSystemAudio(0);
    EXPECT_EQ(fx.joined(), "mark, stop_audio, tick 34 0");
    fx.calls.clear();
    q->SetSystemAudio(1);
    EXPECT_EQ(fx.joined(), "mark, start_audio, tick 34 1");
    EXPECT_EQ(q->GetSystemAudio(), 1);

    // No device: the switch goes back off, the status is marked again, the item unticked.
    q->SetSystemAudio(0);
    fx.calls.clear();
    fx.audio_works = 0;
    qtest::set_log_level(1);
    q->SetSystemAudio(1);
    EXPECT_EQ(fx.joined(), "mark, start_audio, mark, stop_audio, tick 34 0");
    EXPECT_EQ(q->GetSystemAudio(), 0);
    EXPECT_TRUE(qtest::log_has("QConfig::SetSystemAudio() - unable to start audio.  Disabling."));

    // Without effects installed the switch is only stored.
    xirr_qconfig_set_effects(nullptr);
    q->SetSystemAudio(1);
    EXPECT_EQ(q->GetSystemAudio(), 1);
}

TEST_F(QConfigAccess, PopupGeometryDefaultsAndStoring)
{
    QConfig *q = QConfig::get();
    char_config record;
    q->current_char_cfg = &record;
    popup_window_geometry g = q->get_popup_window_geometry("Inventory");
    EXPECT_STREQ(g.name, "Inventory");
    EXPECT_EQ(g.x, 48);
    EXPECT_EQ(g.y, 48);
    EXPECT_EQ(g.columns + g.rows + g.width + g.height, 0);

    q->set_popup_window_geometry(g);
    g.x = 300;
    g.width = 640;
    g.set_name("Who");
    q->set_popup_window_geometry(g);
    ASSERT_EQ(record.popup_count(), 2);
    EXPECT_STREQ(record.popups->name, "Who");  // new entries go to the front
    EXPECT_STREQ(record.popups->next->name, "Inventory");

    g.x = 5;
    q->set_popup_window_geometry(g);  // updates in place
    EXPECT_EQ(record.popup_count(), 2);
    popup_window_geometry back = q->get_popup_window_geometry("Who");
    EXPECT_EQ(back.x, 5);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(q->get_popup_window_geometry("who").x, 48);  // names keep their case
    q->current_char_cfg = nullptr;
}

TEST_F(QConfigAccess, UseDefaultPreferencesResetsSettingsAndEveryMarkFollows)
{
    QConfig *q = QConfig::get();
    char_config record;
    record.set_name("Vell");
    record.set_font_text("Serif 12");
    record.font_size = 12;
    record.add_popup_front("Who")->x = 99;
    record.automap_size = 30;
    record.current_layout = 0;
    record.theme_bg_setting = 1;
    record.current_theme = 60;
    record.keypad_walking = 0;
    record.group_status_inverted_bars = 0;
    record.font_colors_setting = 2;
    q->current_char_cfg = &record;

    q->apply_char_config();
    EXPECT_EQ(q->get_automap_size(), 11);
    EXPECT_EQ(q->get_current_layout(), 2);
    EXPECT_EQ(q->get_theme_bg_setting(), 3);
    EXPECT_EQ(q->get_current_theme(), 1);
    EXPECT_STREQ(record.name, "Vell");
    EXPECT_STREQ(q->get_font(), "Serif 12");
    EXPECT_EQ(q->get_font_size(), 12);
    EXPECT_EQ(record.popups->x, 99);

    // The marks the defaults imply.
    const int ticked[] = {10, 11, 14, 15, 16, 17, 18, 22, 24, 25, 27, 28, 29, 30, 32, 69, 70};
    const int unticked[] = {12, 13, 23, 26, 31, 33};
    for (int id : ticked) EXPECT_EQ(fx.marks[id], 1) << id;
    for (int id : unticked) EXPECT_EQ(fx.marks[id], 0) << id;
    const int selected[] = {9, 21, 51, 36, 57, 61};
    for (int id : selected) EXPECT_EQ(fx.marks[id], 2) << id;
    // Every mark that follows the record is written down above: a check item or radio group added to the
    // tree fails here by its identifier (or its group's label) until its mark after the reset is.
    auto listed = [](const int *ids, size_t n, int id) {
        for (size_t i = 0; i < n; i++)
            if (ids[i] == id) return true;
        return false;
    };
    for (const xirr_menu_entry *row : setting_rows()) {
        if (row->follows == XIRR_FOLLOWS_NONE) continue;
        if (row->kind == XIRR_MENU_CHECK) {
            EXPECT_TRUE(listed(ticked, std::size(ticked), row->id) || listed(unticked, std::size(unticked), row->id))
                << "check item " << row->id << " is in neither ticked nor unticked";
            continue;
        }
        int in_group = 0;
        for (const xirr_menu_entry *e = row->submenu; e->kind != XIRR_MENU_END; e++)
            in_group += e->kind == XIRR_MENU_RADIO && listed(selected, std::size(selected), e->id);
        EXPECT_EQ(in_group, 1) << "radio group \"" << row->label << "\" needs its one item in selected";
    }
    EXPECT_NE(fx.joined().find("palette 0"), std::string::npos);
    EXPECT_NE(fx.joined().find("map_size 11"), std::string::npos);
    // sync_menu_checks ends with the frame's updates and the status mark.
    std::string all = fx.joined();
    EXPECT_EQ(all.substr(all.size() - std::string("map_items, show_automap, scrollbar, apply_layout, mark").size()),
              "map_items, show_automap, scrollbar, apply_layout, mark");
    q->current_char_cfg = nullptr;
}

// Every check item that shows a panel, switched away from its default and its panel with it (with every
// other item that names the same panel); at login the panel follows the record, and after "Use Default
// Preferences" while playing, the mark and the panel both show the default again.
struct panel_case {
    int item;
    int32_t char_config::*setting;
    int panel;
};
const panel_case panel_cases[] = {
    {14, &char_config::status_bar, XIRR_QCFG_PANEL_STATUS_BAR},
    {15, &char_config::sky_bar, XIRR_QCFG_PANEL_SKY_BAR},
    {23, &char_config::channel_window_enable, XIRR_QCFG_PANEL_CHANNEL_WINDOW},
    // The three bars share the status display: all off hides it, so the reset must show it again.
    {16, &char_config::hpbar_enable, XIRR_QCFG_PANEL_STATUS_DISPLAY},
    {17, &char_config::exp_display, XIRR_QCFG_PANEL_STATUS_DISPLAY},
    {18, &char_config::enemy_hpbar_enable, XIRR_QCFG_PANEL_STATUS_DISPLAY},
};

TEST_F(QConfigAccess, UseDefaultPreferencesShowsEveryPanelItTicks)
{
    // A row of the menu tree that gains a panel belongs in the table.
    static std::vector<const xirr_menu_entry *> with_panel;
    xirr_menu_each_setting_row([](const xirr_menu_entry *row, void *) { if (row->panel) with_panel.push_back(row); },
                               nullptr);
    for (const xirr_menu_entry *row : with_panel) {
        bool listed = false;
        for (const panel_case &c : panel_cases) listed = listed || (c.item == row->id && c.panel == row->panel);
        EXPECT_TRUE(listed) << row->name;
    }

    QConfig *q = QConfig::get();
    for (const panel_case &c : panel_cases) {
        SCOPED_TRACE("item " + std::to_string(c.item));
        char_config record;
        const int32_t def = record.*c.setting;
        for (const xirr_menu_entry *row : with_panel)
            if (row->panel == c.panel) record.*(row->mirrors) = !def;
        q->current_char_cfg = &record;
        fx.state = XIRR_LOGIN_PLAYING;
        fx.marks[c.item] = def;
        fx.panels[c.panel] = def;

        // Login: the marks and the panel from the record.
        q->sync_menu_checks();
        EXPECT_EQ(fx.marks[c.item], def ? 0 : 1);
        EXPECT_EQ(fx.panels[c.panel], def ? 0 : 1);

        q->apply_char_config();
        EXPECT_EQ(record.*c.setting, def);
        EXPECT_EQ(fx.marks[c.item], def ? 1 : 0);
        EXPECT_EQ(fx.panels[c.panel], def ? 1 : 0);
        q->current_char_cfg = nullptr;
        fx.marks.clear();
        fx.panels.clear();
    }
}

// The rows of one panel agree on when it is shown, so that its last setter and the login say the same.
TEST_F(QConfigAccess, TheRowsOfOnePanelShowItAlike)
{
    std::vector<const xirr_menu_entry *> rows = setting_rows();
    for (const xirr_menu_entry *a : rows)
        for (const xirr_menu_entry *b : rows)
            if (a->panel && a->panel == b->panel)
                EXPECT_EQ(a->set & XIRR_SET_WHILE_PLAYING, b->set & XIRR_SET_WHILE_PLAYING)
                    << a->name << " and " << b->name << " name panel " << a->panel;
}

// While not playing, the panels the setters show only while playing are left as they are at login;
// the channel window follows the record whatever the login state.
TEST_F(QConfigAccess, LoginShowsOnlyThePanelsItMayWhileNotPlaying)
{
    QConfig *q = QConfig::get();
    char_config record;
    record.channel_window_enable = 1;
    q->current_char_cfg = &record;
    const int while_playing[] = {XIRR_QCFG_PANEL_STATUS_BAR, XIRR_QCFG_PANEL_SKY_BAR, XIRR_QCFG_PANEL_STATUS_DISPLAY};
    for (int32_t state : {XIRR_LOGIN_NONE, XIRR_LOGIN_PLAYING}) {
        SCOPED_TRACE("login state " + std::to_string(state));
        fx.state = state;
        fx.panels.clear();
        q->sync_menu_checks();
        EXPECT_EQ(fx.panels[XIRR_QCFG_PANEL_CHANNEL_WINDOW], 1);
        for (int panel : while_playing) {
            if (state == XIRR_LOGIN_PLAYING)
                EXPECT_EQ(fx.panels.count(panel) ? fx.panels[panel] : -1, 1) << "panel " << panel;
            else
                EXPECT_EQ(fx.panels.count(panel), 0u) << "panel " << panel;
        }
    }
    q->current_char_cfg = nullptr;
}

TEST_F(QConfigAccess, MenuMarksWithoutRecord)
{
    QConfig *q = QConfig::get();
    q->sync_theme_menu_checks();
    EXPECT_EQ(fx.joined(), "select 47, select 38, select 54, theme 0, mark");
    fx.calls.clear();
    q->sync_menu_checks();
    EXPECT_EQ(fx.marks[7], 2);
    EXPECT_EQ(fx.marks[19], 2);
    EXPECT_EQ(fx.marks[14], 0);
    EXPECT_EQ(fx.marks[61], 2);
}

TEST_F(QConfigAccess, ApplyFontSetsDefaultSizeAndGivesLabelTwoPointsMore)
{
    static std::string applied;
    xirr_qconfig_font_hooks hooks{};
    hooks.apply_font = [](int which, const char *desc, int32_t size) {
        applied += std::to_string(which) + ":" + desc + "@" + std::to_string(size) + ";";
        return 0;  // refused: only the sizes apply
    };
    xirr_qconfig_set_font_hooks(&hooks);
    QConfig *q = QConfig::get();
    qtest::set_log_level(1);
    q->apply_font();
    EXPECT_TRUE(qtest::log_has("Error in QConfig::apply_font(), null current_char_cfg."));
    EXPECT_EQ(applied, "");

    char_config record;
    record.set_font_text("nonsense");
    record.set_button_font_text("other");
    record.font_size = 14;
    record.button_font_size = 8;
    q->current_char_cfg = &record;
    q->apply_font();
    EXPECT_EQ(default_font_size(), 14);
    EXPECT_EQ(applied, "1:nonsense@14;2:other@8;3:other@10;");
    q->current_char_cfg = nullptr;
    xirr_qconfig_set_font_hooks(nullptr);
}
