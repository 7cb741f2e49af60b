// menu_bar_wxtest.cpp - the real frame's menu bar: its tree walked entry by entry against the menus as
// the player is meant to see them, the marks after two different characters log in and after "Use
// Default Preferences", and a cancelled font dialog (what every identifier does when chosen is in
// menu_effects_wxtest.cpp).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "ansi_parser.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "display_text.h"
#include "font.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "main_window.h"
#include "menu_bar.h"
#include "qconfig.h"
#include "test_env.h"
#include "themes.h"

namespace {

// The menus as the player sees them: title, then one line per item: label, kind, identifier; submenu
// items indented under their submenu.
const char *const expected_tree = R"(&File
  &Connect | normal | 1
  &Disconnect | normal | 2
  ---
  &Save Logfile | normal | 3
  ---
  C&lear Scrollback | normal | 6
  ---
  Save and &Quit | normal | 4
&Preferences
  Layout | submenu
    Embedded | radio | 7
    Left Top | radio | 8
    Left Bottom | radio | 9
  ---
  Group Display | submenu
    Off | radio | 19
    Vertical | radio | 21
    Horizontal | radio | 20
    Bar Invert | check | 22
  &Status Bar | check | 14
  S&ky Bar | check | 15
  HP Bar | check | 16
  Enemy HP Bar | check | 18
  E&xp Bar | check | 17
  Show &Color Flash Events | check | 25
  ---
  Tabbed &Channel Window | check | 23
  D&uplicate Channel Sends in Main Window | check | 24
  ---
  &Popup Buttons | check | 10
  &Function Key Buttons | check | 13
  &Direction Buttons | check | 12
  &Hint Buttons | check | 11
  ---
  Select &Last Command | check | 26
  &Enable Local Echo | check | 28
  Command Separator | check | 27
  Move Using &Number Pad | check | 29
  ---
  Main Scrollbar | check | 30
  Locking Scrollback | check | 31
  Enable URL Linking | check | 32
  ---
  Enable Sounds | check | 34
  ---
  Use Default Preferences | normal | 35
&Themes
  Button Colors | submenu
    Red | radio | 45
    Brown | radio | 46
    Yellow | radio | 47
    YGreen | radio | 48
    Green | radio | 49
    Cyan | radio | 50
    Blue | radio | 51
    Purple | radio | 52
    Grey | radio | 53
  Background Colors | submenu
    Red | radio | 36
    Brown | radio | 37
    Yellow | radio | 38
    YGreen | radio | 39
    Green | radio | 40
    Cyan | radio | 41
    Blue | radio | 42
    Purple | radio | 43
    Grey | radio | 44
  Background Styles | submenu
    None | radio | 54
    Solid | radio | 55
    Maze1 | radio | 56
    Maze2 | radio | 57
    Maze3 | radio | 58
    Bubbles | radio | 59
  Default Color/Background | normal | 60
  ---
  Font Colors | submenu
    Default | radio | 61
    ZMud Font Colors | radio | 62
    GMud Font Colors | radio | 63
    Bright Font Colors | radio | 64
  Bigger Font | normal | 65
  Smaller Font | normal | 66
  Compact Font | check | 33
  ---
  Change &Font | normal | 67
  Change &Button Font | normal | 68
&Popups
  Not Connected | normal | 110 | disabled
&Maps
  &Online Maps | normal | 83
  ---
  &Automap | check | 69
  Docked Map | check | 70
  ---
  Big Map | normal | 71
  Medium Map | normal | 72
  Small Map | normal | 73
  ---
  Increase Map Size | normal | 74
  Decrease Map Size | normal | 75
Online &Info
  Morvane &Web Site | normal | 79
  Player &Forums | normal | 80
  &Help Search | normal | 82
  ---
  &Maps | normal | 83
  &Quests | normal | 86
  S&pells and Skills | normal | 85
  &Shops and Stores | normal | 84
  ---
  Game &Rules | normal | 88
  All &Commands | normal | 89
  S&ocials | normal | 90
  F.A.&Q. | normal | 91
  ---
  Recent &Changes | normal | 92
&Help
  &Keyboard Shortcuts | normal | 76
  &Basic Commands | normal | 77
  &More Commands | normal | 78
  ---
  &About | normal | 93
)";

void describe_menu(wxMenu *menu, const std::string &indent, std::string *out, std::string *problems)
{
    for (wxMenuItem *item : menu->GetMenuItems()) {
        if (item->IsSeparator()) {
            *out += indent + "---\n";
            continue;
        }
        std::string label = item->GetItemLabel().ToStdString();
        if (label.find('\t') != std::string::npos) *problems += label + " carries accelerator text\n";
        if (!item->GetHelp().empty()) *problems += label + " has a help string\n";
        if (item->IsSubMenu()) {
            *out += indent + label + " | submenu\n";
            describe_menu(item->GetSubMenu(), indent + "  ", out, problems);
            continue;
        }
        const char *kind = item->IsCheck() ? "check" : item->IsRadio() ? "radio" : "normal";
        *out += indent + label + " | " + kind + " | " + std::to_string(item->GetId());
        if (!item->IsEnabled()) *out += " | disabled";
        *out += "\n";
    }
}

int marked(wxMenuBar *bar, int id)
{
    wxMenuItem *item = bar->FindItem(id);
    return item && item->IsChecked() ? 1 : 0;
}
int enabled(wxMenuBar *bar, int id)
{
    wxMenuItem *item = bar->FindItem(id);
    return item && item->IsEnabled() ? 1 : 0;
}

// The mnemonic letter of a toolkit label ("S&ky Bar": 'k'), 0 for none ("&&" is an ampersand).
char mnemonic(const std::string &label)
{
    for (size_t i = 0; i + 1 < label.size(); i++) {
        if (label[i] != '&') continue;
        if (label[i + 1] == '&') {
            i++;
            continue;
        }
        return (char)tolower((unsigned char)label[i + 1]);
    }
    return 0;
}

// Every pair of labels in one menu (or titles of the bar) that share a mnemonic, as "menu: a / b".
void mnemonic_clashes(const std::string &menu, const std::vector<std::string> &labels, std::vector<std::string> *out)
{
    for (size_t i = 0; i < labels.size(); i++)
        for (size_t j = i + 1; j < labels.size(); j++)
            if (mnemonic(labels[i]) && mnemonic(labels[i]) == mnemonic(labels[j]))
                out->push_back(menu + ": " + labels[i] + " / " + labels[j]);
}

void menu_mnemonic_clashes(wxMenu *menu, const std::string &name, std::vector<std::string> *out)
{
    std::vector<std::string> labels;
    for (wxMenuItem *item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        labels.push_back(item->GetItemLabel().ToStdString());
        if (item->GetSubMenu()) menu_mnemonic_clashes(item->GetSubMenu(), labels.back(), out);
    }
    mnemonic_clashes(name, labels, out);
}

// Dialogs never show: every modal dialog is answered at once, and the last one is remembered.
struct dialog_answer : wxModalDialogHook {
    int answer = wxID_CANCEL;
    int font_dialogs = 0;
    int Enter(wxDialog *dialog) override
    {
        if (dynamic_cast<wxFontDialogBase *>(dialog)) font_dialogs++;
        return answer;
    }
    void Exit(wxDialog *) override {}
};

class MenuBar : public testing::Test {
protected:
    xirr_mw *frame = nullptr;
    dialog_answer dialogs;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        dialogs.Register();
    }
    void TearDown() override
    {
        dialogs.Unregister();
        qtest::close_frame(frame);
    }
    void open_frame()
    {
        frame = qtest::open_frame();
    }
    void choose(int id) { qtest::choose_menu_item(frame, id); }
    // A character record in the store, with its settings set by the caller.
    char_config *character(const char *name)
    {
        char_config record;
        record.set_name(name);
        return QConfig::get()->add(&record);
    }
};

TEST_F(MenuBar, TreeMatchesTheMenusEntryByEntry)
{
    open_frame();
    wxMenuBar *bar = frame->GetMenuBar();
    ASSERT_EQ(bar, frame->menu_bar);
    std::string tree, problems;
    for (size_t i = 0; i < bar->GetMenuCount(); i++) {
        tree += bar->GetMenuLabel(i).ToStdString() + "\n";
        describe_menu(bar->GetMenu(i), "  ", &tree, &problems);
    }
    EXPECT_EQ(tree, expected_tree);
    EXPECT_EQ(problems, "");
}

// Alt and a letter reaches the one item of the open menu (or the one menu of the bar) that has it as
// its mnemonic; two that share it take turns, so a new label's letter must be free in its menu. The
// game's own labels have always had these four pairs, kept as players know them; any other pair fails
// here, naming the menu and both labels.
TEST_F(MenuBar, EachMnemonicReachesOneItemOfItsMenu)
{
    const std::vector<std::string> kept = {
        "&Preferences: Show &Color Flash Events / Tabbed &Channel Window",
        "Online &Info: &Quests / F.A.&Q.",
        "Online &Info: All &Commands / Recent &Changes",
        "the menu bar: &Preferences / &Popups",
    };
    EXPECT_EQ(mnemonic("S&ky Bar"), 'k');
    EXPECT_EQ(mnemonic("Salt && &Pepper"), 'p');
    EXPECT_EQ(mnemonic("Main Scrollbar"), 0);
    open_frame();
    wxMenuBar *bar = frame->GetMenuBar();
    std::vector<std::string> titles, clashes;
    for (size_t i = 0; i < bar->GetMenuCount(); i++) {
        titles.push_back(bar->GetMenuLabel(i).ToStdString());
        menu_mnemonic_clashes(bar->GetMenu(i), titles.back(), &clashes);
    }
    mnemonic_clashes("the menu bar", titles, &clashes);
    std::sort(clashes.begin(), clashes.end());
    EXPECT_EQ(clashes, kept);
}

struct mark_case {
    const char *what;
    int32_t char_config::*field;
    int32_t first, second;  // the two characters' values
    int item_first, item_second;  // the item marked for each (check items: the item itself)
};

// Two characters that differ in every mirrored setting: each login leaves the menus showing its own.
const mark_case mark_cases[] = {
    {"layout", &char_config::current_layout, 0, 2, 7, 9},
    {"group display", &char_config::group_status_display, 1, 2, 21, 20},
    {"button colours", &char_config::current_theme, 80, 1, 52, 51},
    {"background colours", &char_config::current_background_theme, 70, 2, 41, 36},
    {"background style", &char_config::theme_bg_setting, 5, 4, 58, 59},
    {"font colours", &char_config::font_colors_setting, 2, 1, 62, 64},
};
// Every check item that shows a setting, from the menu tree: a setting's item added to the tree is
// covered without a list kept here.
void collect_check_items(const xirr_menu_entry *entries, std::vector<const xirr_menu_entry *> *out)
{
    for (const xirr_menu_entry *e = entries; e->kind != XIRR_MENU_END; e++) {
        if (e->kind == XIRR_MENU_SUBMENU) collect_check_items(e->submenu, out);
        else if (e->kind == XIRR_MENU_CHECK && e->mirrors) out->push_back(e);
    }
}
std::vector<const xirr_menu_entry *> setting_check_items()
{
    std::vector<const xirr_menu_entry *> items;
    for (const xirr_menu_def &m : xirr_menus) collect_check_items(m.entries, &items);
    return items;
}

TEST_F(MenuBar, MarksFollowTheCharacterAtConstructionAndAtEachLogin)
{
    char_config *a = character("Kestrel Two");
    char_config *b = character("Wren");
    for (const mark_case &m : mark_cases) {
        a->*m.field = m.first;
        b->*m.field = m.second;
    }
    // Kestrel has every check setting on, Wren every one off.
    const std::vector<const xirr_menu_entry *> check_items = setting_check_items();
    ASSERT_FALSE(check_items.empty());
    for (const xirr_menu_entry *e : check_items) {
        a->*(e->mirrors) = 1;
        b->*(e->mirrors) = 0;
    }
    // Kestrel is current when the frame is built (its marks come from building the menus), then Wren
    // and Kestrel log in.
    QConfig::get()->select_character("Kestrel Two");
    open_frame();
    for (int round = 0; round < 3; round++) {
        int first = round != 1;
        const char *name = first ? "Kestrel Two" : "Wren";
        SCOPED_TRACE(std::string(name) + (round == 0 ? " at construction" : " at login"));
        if (round > 0) QConfig::get()->select_character(name);
        for (const mark_case &m : mark_cases) {
            SCOPED_TRACE(m.what);
            EXPECT_EQ(marked(frame->menu_bar, first ? m.item_first : m.item_second), 1);
            EXPECT_EQ(marked(frame->menu_bar, first ? m.item_second : m.item_first), 0);
        }
        for (const xirr_menu_entry *e : check_items) EXPECT_EQ(marked(frame->menu_bar, e->id), first) << e->label;
        // The map size items follow the automap.
        for (int id = 71; id <= 75; id++) EXPECT_EQ(enabled(frame->menu_bar, id), first) << "item " << id;
        EXPECT_EQ(xirr_current_ansi_palette, &xirr_ansi_palettes[first ? 2 : 1]);
    }
}

TEST_F(MenuBar, UseDefaultPreferencesPutsSettingsAndMarksBack)
{
    open_frame();
    char_config *c = character("Kestrel Two");
    c->current_layout = 0;
    c->theme_bg_setting = 0;
    c->automap_size = 21;
    c->hint_button_enable = 0;
    c->local_echo = 0;
    c->current_theme = 90;
    QConfig::get()->select_character("Kestrel Two");
    ASSERT_EQ(marked(frame->menu_bar, 7), 1);
    ASSERT_EQ(marked(frame->menu_bar, 11), 0);

    choose(35);

    QConfig *q = QConfig::get();
    EXPECT_EQ(q->get_current_layout(), 2);
    EXPECT_EQ(q->get_theme_bg_setting(), 3);
    EXPECT_EQ(q->get_automap_size(), 11);
    EXPECT_EQ(q->get_current_theme(), 1);
    EXPECT_STREQ(c->name, "Kestrel Two");
    for (int id : {9, 57, 51, 11, 28}) EXPECT_EQ(marked(frame->menu_bar, id), 1) << "item " << id;
    for (int id : {7, 54, 53}) EXPECT_EQ(marked(frame->menu_bar, id), 0) << "item " << id;
}

// What every identifier does when chosen, the settings ones included, is menu_effects_wxtest.cpp's table;
// here the one case it cannot take, since it answers every font dialog with OK.
TEST_F(MenuBar, ACancelledFontDialogLeavesTheSizeAlone)
{
    open_frame();
    QConfig::get()->select_character("Kestrel Two");
    int size = default_font_size(), button_size = button_font->GetPointSize();
    choose(67);
    choose(68);
    EXPECT_EQ(dialogs.font_dialogs, 2);
    EXPECT_EQ(default_font_size(), size);  // both cancelled: nothing changed
    EXPECT_EQ(button_font->GetPointSize(), button_size);
}

TEST_F(MenuBar, NothingIsClaimedForAnOperationThatIsNotThere)
{
    open_frame();
    // A frame without its popup manager: the Popups operations have nothing to act on.
    xirr_popup_manager_api *popups = frame->popup_manager;
    frame->popup_manager = nullptr;
    qtest::set_log_level(2);
    qtest::clear_log();
    choose(94);
    choose(111);
    frame->popup_manager = popups;
    std::string log = qtest::log_text();
    EXPECT_NE(log.find("xirr_mw::popup_menu_handler_1 (menu id 94) is not available: it waits for the popup window "
                       "manager.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("xirr_mw::popup_reset_positions_handler (menu id 111) is not available"), std::string::npos);
    // And nothing reached the player's screen.
    EXPECT_EQ(qtest::display_text(frame->main_window).find("not available"), std::string::npos);
}

// The frame's static event table, read through a class of its own (the table is the frame's protected
// static member).
struct frame_event_table : xirr_mw {
    static const wxEventTable &table() { return sm_eventTable; }
};

TEST(MenuBarEventTable, EveryIdentifierRangeRunsUpward)
{
    // An empty range of added identifiers (115 to 114) made the toolkit assert as the program loaded.
    for (const wxEventTableEntry *e = frame_event_table::table().entries; e->m_fn; e++)
        EXPECT_TRUE(e->m_lastId == wxID_ANY || e->m_id <= e->m_lastId) << e->m_id << " to " << e->m_lastId;
}

TEST_F(MenuBar, DefaultColorBackgroundAndDockedMap)
{
    open_frame();
    char_config *c = character("Kestrel Two");
    c->automap_display = 0;
    c->automap_docked = 1;
    QConfig::get()->select_character("Kestrel Two");
    EXPECT_EQ(enabled(frame->menu_bar, 71), 0);

    choose(60);
    for (int id : {51, 36, 57}) EXPECT_EQ(marked(frame->menu_bar, id), 1) << "item " << id;

    // Undocking a hidden map shows it as well.
    choose(70);
    QConfig *q = QConfig::get();
    EXPECT_EQ(q->get_automap_docked(), 0);
    EXPECT_EQ(q->get_automap_display(), 1);
    EXPECT_EQ(marked(frame->menu_bar, 69), 1);
    EXPECT_EQ(marked(frame->menu_bar, 70), 0);
    for (int id = 71; id <= 75; id++) EXPECT_EQ(enabled(frame->menu_bar, id), 1) << "item " << id;

    // A control key (or the record) switching the map off greys the size items again.
    frame->toggle_automap();
    EXPECT_EQ(marked(frame->menu_bar, 69), 0);
    for (int id = 71; id <= 75; id++) EXPECT_EQ(enabled(frame->menu_bar, id), 0) << "item " << id;
}

TEST_F(MenuBar, ToggleOfAStoredValueOtherThanZeroOrOneGivesZeroThenOne)
{
    open_frame();
    char_config *c = character("Kestrel Two");
    QConfig::get()->select_character("Kestrel Two");
    c->hint_button_enable = 5;  // a value only a hand-edited file could hold
    choose(11);
    EXPECT_EQ(c->hint_button_enable, 0);
    EXPECT_EQ(marked(frame->menu_bar, 11), 0);
    choose(11);
    EXPECT_EQ(c->hint_button_enable, 1);
    EXPECT_EQ(marked(frame->menu_bar, 11), 1);
}

TEST_F(MenuBar, PaletteItemsAnnounceTheChangeAndKeepOldColours)
{
    open_frame();
    QConfig::get()->select_character("Kestrel Two");
    frame->main_window->append_plain_text("earlier line\n");
    choose(64);
    EXPECT_EQ(xirr_current_ansi_palette, &xirr_ansi_palettes[1]);
    EXPECT_EQ(QConfig::get()->get_font_colors_setting(), 1);
    std::string text = qtest::display_text(frame->main_window);
    EXPECT_NE(text.find("earlier line\n\n\n\nFuture text will now use bright ansi colors.\n\n"), std::string::npos)
        << text;
    choose(62);
    EXPECT_EQ(xirr_current_ansi_palette, &xirr_ansi_palettes[2]);
    EXPECT_NE(qtest::display_text(frame->main_window).find("Future text will now use ZMud-style ansi colors."),
              std::string::npos);
}

}  // namespace
