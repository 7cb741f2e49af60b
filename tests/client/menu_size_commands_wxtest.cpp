// menu_size_commands_wxtest.cpp - the font, automap and window size commands at and beyond their limits,
// reached through the size keys' hook the way the input line reaches them; the font dialogs' choice
// clamped; a font change wrapping the scrollback again exactly once.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <string>

#include "client_hooks.h"
#include "config_dir.h"
#include "font.h"
#include "client_hooks.h"
#include "input_services.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "menu_bar.h"
#include "qconfig.h"
#include "size_commands.h"
#include "test_env.h"
#include "textctrl.h"
#include "themes.h"

namespace {

class SizeCommands : public testing::Test {
protected:
    xirr_mw *frame = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(xirr_client_set_up_config_directory("Morvane"), 1);
        install_client_hooks();
        build_themes();
        ASSERT_EQ(xirr_create_global_fonts(10), 1);
        load_system_config();
        QConfig::get()->select_character("Kestrel Two");
        frame = new xirr_mw("Morvane", wxDefaultPosition, wxSize(984, 728));
        frame->tick_timer.Stop();
        frame->ping_timer.Stop();
        frame->save_timer.Stop();
        ASSERT_NE(xirr_get_client_hooks()->input_size, nullptr);
    }
    void TearDown() override
    {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        // Deletes the frame now, so the next test in this process never meets it as main_frame.
        wxTheApp->ProcessIdle();
    }
    static void key(xirr_input_size_action action) { xirr_get_client_hooks()->input_size(action); }
};

struct font_case {
    const char *what;
    int32_t start;
    xirr_input_size_action action;
    int32_t size_after;
    bool applied;  // the main font took the new size (glyphs built again)
};

const font_case font_cases[] = {
    {"smaller from 4 gives 3", 4, XIRR_SIZE_FONT_SMALLER, 3, true},
    {"smaller at 3 stays 3, nothing redrawn", 3, XIRR_SIZE_FONT_SMALLER, 3, false},
    {"smaller from a loaded 2 raises it to 3 without applying", 2, XIRR_SIZE_FONT_SMALLER, 3, false},
    {"bigger from 10 gives 11", 10, XIRR_SIZE_FONT_BIGGER, 11, true},
    {"bigger up to the largest a file may hold", 149, XIRR_SIZE_FONT_BIGGER, 150, true},
    {"bigger at the largest changes nothing", 150, XIRR_SIZE_FONT_BIGGER, 150, false},
};

TEST_F(SizeCommands, MainFontSizeAtAndBeyondItsLimits)
{
    for (const font_case &c : font_cases) {
        SCOPED_TRACE(c.what);
        default_font_size = c.start;
        main_font->SetPointSize(c.start);
        int builds = main_font->build_count();
        key(c.action);
        EXPECT_EQ(default_font_size, c.size_after);
        EXPECT_EQ(main_font->build_count() > builds, c.applied);
        if (c.applied) {
            EXPECT_EQ(main_font->GetPointSize(), c.size_after);
            EXPECT_EQ(QConfig::get()->get_font_size(), c.size_after);  // kept in the record
        }
    }
    // After a loaded 2 became 3, the next "Bigger Font" applies 4 points.
    default_font_size = 2;
    key(XIRR_SIZE_FONT_SMALLER);
    key(XIRR_SIZE_FONT_BIGGER);
    EXPECT_EQ(main_font->GetPointSize(), 4);
}

TEST_F(SizeCommands, FontChangeWrapsTheScrollbackAgainOnce)
{
    for (int i = 0; i < 200; i++)
        frame->main_window->append_plain_text("a line long enough to wrap when the font grows a little bigger\n");
    xirr_textctrl *text = frame->main_window->get_textctrl();
    int32_t before = text->relayout_count;
    key(XIRR_SIZE_FONT_BIGGER);
    EXPECT_EQ(text->relayout_count - before, 1);
    before = text->relayout_count;
    xirr_run_menu_command(frame, 66);  // Themes > Smaller Font
    EXPECT_EQ(text->relayout_count - before, 1);
}

TEST_F(SizeCommands, FontDialogChoicesAreClamped)
{
    struct dialog_case {
        int chosen, main_size, button_size, label_size;
    } cases[] = {{12, 12, 12, 14}, {400, 150, 150, 152}, {1, 3, 3, 5}};
    for (const dialog_case &c : cases) {
        SCOPED_TRACE(c.chosen);
        wxFont chosen(wxFontInfo(c.chosen).Family(wxFONTFAMILY_SWISS));
        xirr_apply_chosen_main_font(frame, chosen);
        EXPECT_EQ(default_font_size, c.main_size);
        EXPECT_EQ(main_font->GetPointSize(), c.main_size);
        EXPECT_EQ(QConfig::get()->get_font_size(), c.main_size);
        xirr_apply_chosen_button_font(frame, chosen);
        EXPECT_EQ(button_font->GetPointSize(), c.button_size);
        EXPECT_EQ(label_font->GetPointSize(), c.label_size);
        EXPECT_EQ(QConfig::get()->get_button_font_size(), c.button_size);
    }
}

struct height_case {
    const char *what;
    int32_t (QConfig::*get)();
    void (QConfig::*set)(int32_t);
    int32_t start;
    xirr_input_size_action action;
    int32_t after;
};

const height_case height_cases[] = {
    {"input shorter by 12", &QConfig::get_input_height, &QConfig::set_input_height, 48, XIRR_SIZE_INPUT_SHORTER, 36},
    {"input shorter from 30 stops at 24", &QConfig::get_input_height, &QConfig::set_input_height, 30,
     XIRR_SIZE_INPUT_SHORTER, 24},
    {"input shorter at 24 stays", &QConfig::get_input_height, &QConfig::set_input_height, 24, XIRR_SIZE_INPUT_SHORTER,
     24},
    {"input taller by 12", &QConfig::get_input_height, &QConfig::set_input_height, 48, XIRR_SIZE_INPUT_TALLER, 60},
    {"input taller stops at 800", &QConfig::get_input_height, &QConfig::set_input_height, 796, XIRR_SIZE_INPUT_TALLER,
     800},
    {"input taller at 800 stays", &QConfig::get_input_height, &QConfig::set_input_height, 800, XIRR_SIZE_INPUT_TALLER,
     800},
    {"channel taller from 78 stops at 80", &QConfig::get_channel_window_height, &QConfig::set_channel_window_height, 78,
     XIRR_SIZE_CHANNEL_TALLER, 80},
    {"channel taller at 80 stays", &QConfig::get_channel_window_height, &QConfig::set_channel_window_height, 80,
     XIRR_SIZE_CHANNEL_TALLER, 80},
    {"channel shorter by 5", &QConfig::get_channel_window_height, &QConfig::set_channel_window_height, 25,
     XIRR_SIZE_CHANNEL_SHORTER, 20},
    {"channel shorter from 12 stops at 10", &QConfig::get_channel_window_height,
     &QConfig::set_channel_window_height, 12, XIRR_SIZE_CHANNEL_SHORTER, 10},
};

TEST_F(SizeCommands, WindowHeightsAtAndBeyondTheirLimits)
{
    QConfig *q = QConfig::get();
    for (const height_case &c : height_cases) {
        SCOPED_TRACE(c.what);
        (q->*c.set)(c.start);
        key(c.action);
        EXPECT_EQ((q->*c.get)(), c.after);
    }
    // The layout follows the input height at once.
    q->set_input_height(48);
    frame->layout();
    int before = frame->input_window->GetSize().y;
    key(XIRR_SIZE_INPUT_TALLER);
    EXPECT_EQ(frame->input_window->GetSize().y, before + 12);
}

TEST_F(SizeCommands, AutomapSizesThroughMenuAndKeys)
{
    struct map_case {
        const char *what;
        int32_t start;
        void (*op)(xirr_mw *);
        int32_t after;
    } cases[] = {
        {"big", 7, [](xirr_mw *f) { f->set_big_map(); }, 15},
        {"medium", 15, [](xirr_mw *f) { f->set_medium_map(); }, 11},
        {"small", 15, [](xirr_mw *f) { f->set_small_map(); }, 7},
        {"Increase Map Size from 15", 15, [](xirr_mw *f) { xirr_run_menu_command(f, 74); }, 17},
        {"Decrease Map Size from 7", 7, [](xirr_mw *f) { xirr_run_menu_command(f, 75); }, 5},
        {"decrease at 5", 5, [](xirr_mw *f) { f->decrease_automap_size(); }, 5},
        {"increase up to the largest a file may hold", 397, [](xirr_mw *f) { f->increase_automap_size(); }, 399},
        {"increase at 399 changes nothing", 399, [](xirr_mw *f) { f->increase_automap_size(); }, 399},
    };
    ASSERT_NE(frame->automap, nullptr);
    for (const map_case &c : cases) {
        SCOPED_TRACE(c.what);
        frame->automap->set_map_size(c.start);
        ASSERT_EQ(frame->automap->cell_size(), c.start);
        c.op(frame);
        EXPECT_EQ(frame->automap->cell_size(), c.after);
        EXPECT_EQ(QConfig::get()->get_automap_size(), c.after);  // kept in the record
    }
    // The keys reach the same operations.
    frame->automap->set_map_size(11);
    key(XIRR_SIZE_AUTOMAP_BIGGER);
    EXPECT_EQ(frame->automap->cell_size(), 13);
    key(XIRR_SIZE_AUTOMAP_SMALLER);
    EXPECT_EQ(frame->automap->cell_size(), 11);
}

}  // namespace

TEST_F(SizeCommands, ALoginWithAnUnchangedFontRebuildsNoGlyphsAndKeepsTheLayout)
{
    for (int i = 0; i < 200; i++)
        frame->main_window->append_plain_text("a line long enough to wrap when the font grows a little bigger\n");
    xirr_textctrl *text = frame->main_window->get_textctrl();
    int main_builds = main_font->build_count(), button_builds = button_font->build_count();
    int label_builds = label_font->build_count();
    int32_t layouts = text->relayout_count;
    for (int login = 0; login < 3; login++) QConfig::get()->select_character("Kestrel Two");
    EXPECT_EQ(main_font->build_count(), main_builds);
    EXPECT_EQ(button_font->build_count(), button_builds);
    EXPECT_EQ(label_font->build_count(), label_builds);
    EXPECT_EQ(text->relayout_count, layouts);
    // a character whose font is bigger: built and laid out once, and once more back to the first
    QConfig::get()->select_character("Wren");
    ASSERT_NE(QConfig::get()->current_char_cfg, nullptr);
    QConfig::get()->current_char_cfg->font_size = main_font->GetPointSize() + 4;
    main_builds = main_font->build_count();
    layouts = text->relayout_count;
    QConfig::get()->select_character("Wren");
    EXPECT_EQ(main_font->build_count(), main_builds + 1);
    EXPECT_EQ(text->relayout_count, layouts + 1);
    QConfig::get()->select_character("Kestrel Two");
    EXPECT_EQ(main_font->build_count(), main_builds + 2);
    EXPECT_EQ(text->relayout_count, layouts + 2);
}
