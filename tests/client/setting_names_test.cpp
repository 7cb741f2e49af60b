// setting_names_test.cpp - the tables that name the same setting in two places agree: the menu tree's
// marks and the marks the configuration store sets, and the input line's settings and the record's
// members (checked against the keys of the character file, which are written independently).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "char_config.h"
#include "input_services.h"
#include "menu_bar.h"
#include "qconfig.h"
#include "qconfig_fake_effects.h"

namespace {

class SettingNames : public ::testing::Test {
protected:
    qtest::fake_effects fx;
    char_config record;  // not owned by the store: current_char_cfg only points at it
    void SetUp() override
    {
        xirr_qconfig_set_effects(&fx);
        QConfig::get()->current_char_cfg = &record;
    }
    void TearDown() override
    {
        QConfig::get()->current_char_cfg = nullptr;
        xirr_qconfig_set_effects(nullptr);
    }
    // Every mark the store sets at login, as the fake records them.
    void sync_marks()
    {
        fx.marks.clear();
        QConfig::get()->sync_theme_menu_checks();
        QConfig::get()->sync_menu_checks();
    }
};

// Calls f(entry, submenu_owner) for every entry of the tree (owner NULL at the top level of a menu).
template <typename F> void walk(const xirr_menu_entry *entries, const xirr_menu_entry *owner, F f)
{
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        f(e, owner);
        if (e->kind == XIRR_MENU_SUBMENU) walk(e->submenu, e, f);
    }
}
template <typename F> void walk_all(F f)
{
    for (const xirr_menu_def &m : xirr_menus) walk(m.entries, nullptr, f);
}

}  // namespace

TEST_F(SettingNames, EveryRadioItemIsTheOneTheStoreSelectsForItsValue)
{
    int radios = 0;
    walk_all([&](const xirr_menu_entry *e, const xirr_menu_entry *owner) {
        if (e->kind != XIRR_MENU_RADIO) return;
        ASSERT_NE(owner, nullptr) << e->label;
        ASSERT_NE(owner->mirrors, nullptr) << owner->label;
        SCOPED_TRACE(std::string(owner->label) + " / " + e->label);
        record.reset_defaults();
        record.*(owner->mirrors) = e->value;
        sync_marks();
        EXPECT_EQ(fx.marks[e->id], 2) << "item " << e->id << " not selected for value " << e->value;
        // No other item of the group is selected after it.
        walk(owner->submenu, owner, [&](const xirr_menu_entry *other, const xirr_menu_entry *) {
            if (other->kind == XIRR_MENU_RADIO && other->id != e->id) {
                EXPECT_NE(fx.marks[other->id], 2) << other->id;
            }
        });
        radios++;
    });
    EXPECT_GT(radios, 0);
}

TEST_F(SettingNames, EveryCheckItemShowsTheSettingTheStoreTicksItFrom)
{
    int checks = 0;
    walk_all([&](const xirr_menu_entry *e, const xirr_menu_entry *) {
        if (e->kind != XIRR_MENU_CHECK || !e->mirrors) return;
        SCOPED_TRACE(e->label);
        for (int32_t on : {1, 0}) {
            record.reset_defaults();
            record.*(e->mirrors) = on;
            sync_marks();
            ASSERT_EQ(fx.marks.count(e->id), 1u) << "item " << e->id << " never ticked";
            EXPECT_EQ(fx.marks[e->id], on) << "item " << e->id;
        }
        checks++;
    });
    EXPECT_GT(checks, 0);
}

TEST_F(SettingNames, EveryMenuBindingOfASettingActsOnTheItemsSetting)
{
    // A binding that flips or stores a setting names the same member as the item it belongs to.
    walk_all([&](const xirr_menu_entry *e, const xirr_menu_entry *owner) {
        if (e->kind != XIRR_MENU_CHECK && e->kind != XIRR_MENU_RADIO) return;
        xirr_menu_binding binding;
        ASSERT_EQ(xirr_find_menu_binding(e->id, &binding), 1) << e->id;
        const xirr_menu_binding *b = &binding;
        SCOPED_TRACE(std::string(e->label) + " " + std::to_string(e->id));
        if (e->kind == XIRR_MENU_RADIO) {
            // The font colour items run frame operations of their own; every other radio stores its value.
            if (!b->setting) return;
            EXPECT_EQ(b->setting, owner->mirrors);
            EXPECT_EQ(b->toggle, 0);
            EXPECT_EQ(b->value, e->value);
        } else if (e->mirrors && b->setting) {
            EXPECT_EQ(b->setting, e->mirrors);
            EXPECT_EQ(b->toggle, 1);
        }
    });
}

TEST_F(SettingNames, NoSettingHasTwoRows)
{
    // The setter reads the first row that names its setting; a second one (a row copied and not renamed)
    // would never be applied.
    std::vector<const xirr_menu_entry *> rows;
    walk_all([&](const xirr_menu_entry *e, const xirr_menu_entry *) {
        if (!e->mirrors || (e->kind != XIRR_MENU_CHECK && e->kind != XIRR_MENU_SUBMENU)) return;
        for (const xirr_menu_entry *other : rows) {
            EXPECT_NE(other->mirrors, e->mirrors) << other->label << " and " << e->label << " show one setting";
        }
        rows.push_back(e);
        EXPECT_EQ(xirr_menu_setting_row(e->mirrors), e) << e->label;
    });
    EXPECT_FALSE(rows.empty());
}

TEST(SettingNamesInput, EachInputSettingIsTheRecordMemberOfItsFileKey)
{
    struct row {
        xirr_input_setting which;
        const char *file_key;
    };
    const row rows[] = {
        {XIRR_INPUT_KEYPAD_WALKING, "keypad_walking"},
        {XIRR_INPUT_CMD_PUSHTHROUGH, "cmd_pushthrough"},
        {XIRR_INPUT_LOCKING_SCROLLBACK, "locking_scrollback_enable"},
        {XIRR_INPUT_GROUP_STATUS_DISPLAY, "group_status_display"},
        {XIRR_INPUT_HPBAR_ENABLE, "hpbar_enable"},
        {XIRR_INPUT_ENEMY_HPBAR_ENABLE, "enemy_hpbar_enable"},
        {XIRR_INPUT_EXP_DISPLAY, "exp_display"},
        {XIRR_INPUT_FKEY_BUTTON_DISPLAY, "fkey_button_display"},
        {XIRR_INPUT_POPUP_DISPLAY, "popup_display"},
        {XIRR_INPUT_MW_SCROLLBAR_ENABLE, "mw_scrollbar_enable"},
    };
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), (size_t)XIRR_INPUT_SETTING_COUNT);
    for (const row &r : rows) {
        const xirr_char_config_key *k = xirr_char_config_find_key(r.file_key);
        ASSERT_NE(k, nullptr) << r.file_key;
        EXPECT_EQ(xirr_input_setting_field(r.which), k->value) << r.file_key;
    }
    EXPECT_EQ(xirr_input_setting_field(XIRR_INPUT_SETTING_COUNT), nullptr);
    EXPECT_EQ(xirr_input_setting_field((xirr_input_setting)-1), nullptr);
}
