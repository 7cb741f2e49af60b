// menu_size_commands_wxtest.cpp - the font, automap and window size commands at and beyond their limits,
// reached through the size keys' hook the way the input line reaches them; the font dialogs' choice
// clamped; a font change wrapping the scrollback again exactly once; a main font size drawing the same
// pixels however it was reached, and the channel tabs following the button font.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstring>
#include <string>
#include <vector>

#include "ansi_display.h"
#include "bitmap.h"
#include "channel_window.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "font.h"
#include "frame_fixture.h"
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
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        QConfig::get()->select_character("Kestrel Two");
        frame = qtest::open_frame();
        ASSERT_NE(xirr_get_input_services(), nullptr);
    }
    // Deletes the frame now, so the next test in this process never meets it as main_frame.
    void TearDown() override { qtest::close_frame(frame); }
    // A size key as the input line sends it: through the frame's input services.
    static void key(xirr_input_size_action action) { xirr_get_input_services()->size_action(action); }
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
        QConfig::get()->set_font_size(c.start);
        main_font->SetPointSize(c.start);
        int builds = main_font->build_count();
        key(c.action);
        EXPECT_EQ(default_font_size(), c.size_after);
        EXPECT_EQ(main_font->build_count() > builds, c.applied);
        if (c.applied) {
            EXPECT_EQ(main_font->GetPointSize(), c.size_after);
            EXPECT_EQ(QConfig::get()->get_font_size(), c.size_after);  // kept in the record
        }
    }
    // After a loaded 2 became 3, the next "Bigger Font" applies 4 points.
    QConfig::get()->set_font_size(2);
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
        EXPECT_EQ(default_font_size(), c.main_size);
        EXPECT_EQ(main_font->GetPointSize(), c.main_size);
        EXPECT_EQ(QConfig::get()->get_font_size(), c.main_size);
        xirr_apply_chosen_button_font(frame, chosen);
        EXPECT_EQ(button_font->GetPointSize(), c.button_size);
        EXPECT_EQ(label_font->GetPointSize(), c.label_size);
        EXPECT_EQ(QConfig::get()->get_button_font_size(), c.button_size);
    }
}

// The native description of a toolkit font, as the record keeps it.
std::string description_of(const wxFont &f) { return std::string(f.GetNativeFontInfoDesc().utf8_str()); }

// Whichever way a font changes, the record ends holding the font in use and its one size; handing the
// fonts out again (as "Compact Mode" does) never writes a size back.
TEST_F(SizeCommands, TheRecordHoldsTheFontsInUse)
{
    QConfig *q = QConfig::get();
    key(XIRR_SIZE_FONT_BIGGER);
    EXPECT_EQ(q->get_font(), description_of(*main_font));
    EXPECT_EQ(q->get_font_size(), main_font->GetPointSize());

    const wxFont serif(wxFontInfo(13).Family(wxFONTFAMILY_ROMAN).Italic());
    xirr_apply_chosen_main_font(frame, serif);
    xirr_apply_chosen_button_font(frame, serif);
    EXPECT_EQ(q->get_font(), description_of(*main_font));
    EXPECT_EQ(q->get_button_font(), description_of(*button_font));
    EXPECT_EQ(main_font->GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(button_font->GetStyle(), wxFONTSTYLE_ITALIC);

    // A login whose stored descriptions the toolkit refuses keeps the faces, takes the sizes, and the
    // record then holds the descriptions of the fonts in use.
    char_config *c = q->current_char_cfg;
    c->set_font_text("");
    c->set_button_font_text("");
    c->font_size = 9;
    c->button_font_size = 8;
    q->select_character(c->name);
    EXPECT_EQ(main_font->GetPointSize(), 9);
    EXPECT_EQ(button_font->GetPointSize(), 8);
    EXPECT_EQ(label_font->GetPointSize(), 10);
    EXPECT_EQ(main_font->GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(q->get_font(), description_of(*main_font));
    EXPECT_EQ(q->get_button_font(), description_of(*button_font));
    EXPECT_EQ(q->get_button_font_size(), 8);

    // A loaded 2 raised to 3 by "Smaller Font" stays 3 when the fonts are handed out again.
    q->set_font_size(2);
    main_font->SetPointSize(2);
    key(XIRR_SIZE_FONT_SMALLER);
    frame->apply_main_font();
    EXPECT_EQ(default_font_size(), 3);
    key(XIRR_SIZE_FONT_BIGGER);
    EXPECT_EQ(main_font->GetPointSize(), 4);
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
        {"big", 7, [](xirr_mw *f) { xirr_run_menu_command(f, 71); }, 15},
        {"medium", 15, [](xirr_mw *f) { xirr_run_menu_command(f, 72); }, 11},
        {"small", 15, [](xirr_mw *f) { xirr_run_menu_command(f, 73); }, 7},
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

// ---- [the same size draws the same pixels, however it was reached] ------------------------------

namespace {

// What one display's text view shows: its kept bitmap after the paint a paint event makes.
struct shown_view {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

shown_view shown_pixels(xirr_ansi_display *display)
{
    shown_view v;
    if (!display) return v;
    xirr_textctrl *text = display->get_textctrl();
    text->update_bitmap(text->bitmap);
    xirr_bitmap_pixels px(*text->bitmap);
    if (!px.ok()) return v;
    v.width = px.view.width;
    v.height = px.view.height;
    for (int y = 0; y < v.height; y++) {
        const uint8_t *p = px.view.data + (int64_t)y * px.view.stride;
        for (int x = 0; x < v.width; x++, p += 4)
            v.pixels.push_back((uint32_t)p[px.view.red_offset] << 16 | (uint32_t)p[px.view.green_offset] << 8 |
                               p[px.view.blue_offset]);
    }
    return v;
}

// How many pixels differ (every one when the sizes differ), with the first difference in the message.
::testing::AssertionResult same_pixels(const shown_view &a, const shown_view &b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return ::testing::AssertionFailure() << "sizes " << a.width << "x" << a.height << " and " << b.width << "x"
                                             << b.height;
    int64_t differ = 0, first = -1;
    for (size_t i = 0; i < a.pixels.size(); i++)
        if (a.pixels[i] != b.pixels[i]) {
            if (first < 0) first = (int64_t)i;
            differ++;
        }
    if (!differ) return ::testing::AssertionSuccess() << a.pixels.size() << " pixels alike";
    return ::testing::AssertionFailure() << differ << " of " << a.pixels.size() << " pixels differ, the first at x "
                                         << first % a.width << ", y " << first / a.width;
}

}  // namespace

// The issue's own text: capitals whose tops and bottoms a wrong glyph box cuts off, descenders, colours,
// and lines long enough to wrap at 12 points and not at 10.
static const char *const sample_lines[] = {
    "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\r\n",
    "\x1b[1m\x1b[33mthe quick brown fox jumps over the lazy dog gjpqy|W_ 0123456789 {}[]()\x1b[0m\r\n",
    ("\x1b[36mA long line that wraps once the font grows: Kestrel says, 'the caravan leaves at dawn, bring the map "
     "and the lantern and do not forget the rope this time.'\x1b[0m\r\n"),
    "\x1b[31mYou are hit! [HP 12/40]\x1b[0m ~`!@#$%^&*-_=+;:'\",.<>/?\\\r\n",
};

// At 12 points the main window, a channel tab's display and a popup's display show exactly what a
// client started at 12 points shows, whether the size came from Control+= twice from 10 (painted at 10
// first, so every display holds a bitmap drawn at 10) or from the login of a character whose file says
// 12. Going back down to 10 matches the start at 10 as well.
TEST_F(SizeCommands, TwelvePointsDrawTheSamePixelsByKeysByLoginAndFromStartUp)
{
    QConfig *q = QConfig::get();
    q->set_channel_window_enable(1);
    // A second character whose file says 12 points (the first, "Kestrel Two", has 10).
    q->select_character("Wren");
    ASSERT_NE(q->current_char_cfg, nullptr);
    q->current_char_cfg->font_size = 12;
    q->select_character("Kestrel Two");
    ASSERT_EQ(main_font->GetPointSize(), 10);

    struct displays {
        xirr_ansi_display *main, *channel, *popup;
    };
    // Fills the frame's displays with the sample and paints them at the size of the moment.
    auto fill = [](xirr_mw *f) {
        f->login_state = XIRR_LOGIN_PLAYING;
        f->layout();
        const std::string chdiv = "gossip";
        f->process_tagged_data("chdiv", chdiv.c_str(), (int32_t)chdiv.size());
        const std::string popup = "who\nWho\n60 12\nwho\n";
        f->process_tagged_data("window_create", popup.c_str(), (int32_t)popup.size());
        for (int i = 0; i < 15; i++)
            for (const char *line : sample_lines) {
                f->route_text(line, (int32_t)strlen(line));
                if (xirr_ansi_display *who = f->popup_manager->find_display("who"))
                    who->process_ansi_text(line, (int32_t)strlen(line));
            }
        f->process_tagged_data("chudiv", "", 0);
        displays d;
        d.main = f->main_window;
        d.channel = dynamic_cast<xirr_ansi_display *>(wxWindow::FindWindowByName("gossip", f));
        d.popup = f->popup_manager->find_display("who");
        // The popup's window is sized from its cells in the font it was made with: fixed here, so that
        // every way compares the same view.
        if (d.popup) d.popup->set_size(520, 180);
        for (xirr_ansi_display *x : {d.main, d.channel, d.popup}) shown_pixels(x);
        return d;
    };
    auto shot = [](const displays &d) {
        return std::vector<shown_view>{shown_pixels(d.main), shown_pixels(d.channel), shown_pixels(d.popup)};
    };
    const char *const names[] = {"main window", "channel display", "popup display"};

    displays d = fill(frame);
    ASSERT_NE(d.channel, nullptr);
    ASSERT_NE(d.popup, nullptr);
    const std::vector<shown_view> keys_10 = shot(d);
    key(XIRR_SIZE_FONT_BIGGER);
    shot(d);  // painted at 11 on the way
    key(XIRR_SIZE_FONT_BIGGER);
    ASSERT_EQ(main_font->GetPointSize(), 12);
    const std::vector<shown_view> by_keys = shot(d);
    key(XIRR_SIZE_FONT_SMALLER);
    key(XIRR_SIZE_FONT_SMALLER);
    const std::vector<shown_view> keys_back_to_10 = shot(d);

    q->select_character("Wren");
    ASSERT_EQ(main_font->GetPointSize(), 12);
    const std::vector<shown_view> by_login = shot(d);

    // A client started at 12 points: fonts made at that size, the 12-point character's fonts applied
    // (its button and label fonts as at every login; the main font keeps its glyphs), then the frame.
    qtest::close_frame(frame);
    QConfig::get()->set_font_size(12);
    ASSERT_EQ(xirr_create_global_fonts(12), 1);
    const int start_builds = main_font->build_count();
    q->select_character("Wren");
    ASSERT_EQ(main_font->build_count(), start_builds);
    frame = qtest::open_frame();
    const std::vector<shown_view> from_start = shot(fill(frame));

    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(same_pixels(by_keys[i], from_start[i])) << "Control+= twice from 10";
        EXPECT_TRUE(same_pixels(by_login[i], from_start[i])) << "login of a 12-point character";
        EXPECT_TRUE(same_pixels(keys_back_to_10[i], keys_10[i])) << "back down to 10";
        EXPECT_FALSE(same_pixels(by_keys[i], keys_10[i])) << "the sizes must look different at all";
    }
}

// "Change Button Font" lays the channel window out again: tab height and width and the display below
// follow the label font at once, growing and shrinking, not at the next resize.
TEST_F(SizeCommands, ChannelTabsFollowTheButtonFont)
{
    QConfig::get()->set_channel_window_enable(1);
    frame->login_state = XIRR_LOGIN_PLAYING;
    frame->layout();
    frame->process_tagged_data("chdiv", "gossip", 6);
    frame->process_tagged_data("chudiv", "", 0);
    auto *gossip = dynamic_cast<xirr_channel_display *>(wxWindow::FindWindowByName("gossip", frame));
    ASSERT_NE(gossip, nullptr);
    ASSERT_NE(gossip->tab, nullptr);
    for (int points : {14, 5, 9}) {
        SCOPED_TRACE(points);
        xirr_apply_chosen_button_font(frame, wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE)));
        ASSERT_EQ(label_font->GetPointSize(), points + 2);
        int32_t tw = 0, th = 0;
        label_font->get_text_extent("123456789012345678", &tw, &th);
        const wxSize tab = gossip->tab->GetSize();
        EXPECT_EQ(tab.y, th + 4);
        EXPECT_LE(tab.x, tw + th);
        EXPECT_EQ(gossip->tab->bitmap->GetHeight(), tab.y);  // drawn at its new size
        EXPECT_EQ(gossip->GetPosition().y - gossip->tab->GetPosition().y, th + 4);
    }
}
