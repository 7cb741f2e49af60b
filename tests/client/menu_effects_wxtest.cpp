// menu_effects_wxtest.cpp - every menu identifier (1 to 111, and each one the client adds from 115 on)
// chosen in the real frame while a character plays in morvane-sim's world, and what the player then
// gets: the line the server receives, the page the browser is asked to open (a recording opener), the
// dialog that shows, the text printed, the setting and its menu mark, the popup window opened. One row
// per identifier, so an identifier whose operation silently does nothing (or the wrong thing) fails here
// by name.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "../e2e/sim_harness.h"
#include "ansi_parser.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "display_text.h"
#include "exit_dialogs.h"
#include "font.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "main_window.h"
#include "menu_bar.h"
#include "popup_manager.h"
#include "popup_window.h"
#include "qconfig.h"
#include "server_frame.h"
#include "status_bar.h"
#include "test_env.h"
#include "themes.h"
#include "tls_context.h"

namespace {

int exit_calls = 0;
void record_exit(int) { exit_calls++; }

// The end of a long text, for failure messages.
std::string tail(const std::string &s) { return s.size() > 1500 ? "..." + s.substr(s.size() - 1500) : s; }

// The modal dialogs the toolkit runs: answered at once and remembered. A font dialog is answered with
// OK and a font of choice_points points, so its effect can be seen; every other dialog is cancelled.
struct modal_answers : wxModalDialogHook {
    std::vector<std::string> seen;
    int choice_points = 13;
    int Enter(wxDialog *dialog) override
    {
        if (auto *fonts = dynamic_cast<wxFontDialog *>(dialog)) {
            wxFont chosen(wxFontInfo(choice_points).Family(wxFONTFAMILY_TELETYPE));
            fonts->GetFontData().SetChosenFont(chosen);
            seen.push_back("font dialog from " + std::to_string(fonts->GetFontData().GetInitialFont().GetPointSize()) +
                           " points");
            return wxID_OK;
        }
        if (auto *files = dynamic_cast<wxFileDialog *>(dialog)) {
            seen.push_back("file dialog " + files->GetMessage().ToStdString() + " | " +
                           files->GetWildcard().ToStdString());
            return wxID_CANCEL;
        }
        seen.push_back("dialog " + dialog->GetTitle().ToStdString());
        return wxID_CANCEL;
    }
    void Exit(wxDialog *) override {}
};

// What an identifier must do.
enum effect {
    SENDS,         // text: the line the server receives
    SENDS_ASKS,    // text: the line the server receives; value: the frame dialog that shows (below)
    ASKS,          // value: the frame dialog that shows, modeless
    RUNS_MODAL,    // text: the modal dialog the toolkit runs (as modal_answers records it)
    PRINTS,        // text: shown in the main window; second: text no longer there (or NULL)
    SENDS_PRINTS,  // text: the line the server receives; second: the text shown
    OPENS,         // text: the page's path; value: 0 the web host, 1 the game host's port 8080
    STORES,        // get: the setting; value: what it holds afterwards (and the radio item is marked)
    FLIPS,         // get: the setting, which flips (and the check mark follows); chosen again, back
    MAP_CELLS,     // value: the automap's cell size afterwards
    FONT_STEP,     // value: the main font's change in points
    FONT_CHOSEN,   // value: 0 the main font, 1 the button font takes the dialog's choice
    PALETTE,       // value: font_colors_setting and palette index; text: the palette's name as printed
    POPUP,         // text: the popup window that opens (and closes when chosen again)
    POPUP_RESET,   // text: a popup window, moved away first, back at (48, 48)
    DEFAULTS,      // the character's settings back to their defaults
    DEFAULT_LOOK,  // button theme 1, background theme 2, background style 3
    SOUND,         // the sound switch (no device here: it stays off)
};

// The frame's five modeless dialogs, by the value of ASKS rows.
enum { NEWBIE_QUIT, SAVE_QUIT, PGM_EXIT, NEWBIE_DISCONNECT, DISCONNECT };

struct menu_row {
    int id;
    effect kind;
    const char *text;
    const char *second;
    int32_t (QConfig::*get)();
    int32_t value;
};

using Q = QConfig;
const menu_row rows[] = {
    // File
    {1, PRINTS, "\nYou are already connected to the server.\n", nullptr, nullptr, 0},
    {2, ASKS, nullptr, nullptr, nullptr, DISCONNECT},
    {3, RUNS_MODAL, "file dialog Save Logfile | Save as HTML|*.html|Save as Plain Text|*.txt", nullptr, nullptr, 0},
    {4, ASKS, nullptr, nullptr, nullptr, SAVE_QUIT},
    {5, SENDS_ASKS, "quit -check", nullptr, nullptr, PGM_EXIT},  // bound, on no item
    {6, PRINTS, "\n\nScrollback cleared.\n", "Welcome to Morvane", nullptr, 0},
    // Preferences
    {7, STORES, nullptr, nullptr, &Q::get_current_layout, 0},
    {8, STORES, nullptr, nullptr, &Q::get_current_layout, 1},
    {9, STORES, nullptr, nullptr, &Q::get_current_layout, 2},
    {10, FLIPS, nullptr, nullptr, &Q::get_popup_display, 0},
    {11, FLIPS, nullptr, nullptr, &Q::get_hint_button_enable, 0},
    {12, FLIPS, nullptr, nullptr, &Q::get_direction_button_enable, 0},
    {13, FLIPS, nullptr, nullptr, &Q::get_fkey_button_display, 0},
    {14, FLIPS, nullptr, nullptr, &Q::get_status_bar, 0},
    {15, FLIPS, nullptr, nullptr, &Q::get_sky_bar, 0},
    {16, FLIPS, nullptr, nullptr, &Q::get_hpbar_enable, 0},
    {17, FLIPS, nullptr, nullptr, &Q::get_exp_display, 0},
    {18, FLIPS, nullptr, nullptr, &Q::get_enemy_hpbar_enable, 0},
    {19, STORES, nullptr, nullptr, &Q::get_group_status_display, 0},
    {20, STORES, nullptr, nullptr, &Q::get_group_status_display, 2},  // "Horizontal"
    {21, STORES, nullptr, nullptr, &Q::get_group_status_display, 1},  // "Vertical"
    {22, FLIPS, nullptr, nullptr, &Q::get_group_status_inverted_bars, 0},
    {23, FLIPS, nullptr, nullptr, &Q::get_channel_window_enable, 0},
    {24, FLIPS, nullptr, nullptr, &Q::get_channel_window_dupe, 0},
    {25, FLIPS, nullptr, nullptr, &Q::get_colorflash_enable, 0},
    {26, FLIPS, nullptr, nullptr, &Q::get_cmd_pushthrough, 0},
    {27, FLIPS, nullptr, nullptr, &Q::get_cmd_separator, 0},
    {28, FLIPS, nullptr, nullptr, &Q::get_local_echo, 0},
    {29, FLIPS, nullptr, nullptr, &Q::get_keypad_walking, 0},
    {30, FLIPS, nullptr, nullptr, &Q::get_mw_scrollbar_enable, 0},
    {31, FLIPS, nullptr, nullptr, &Q::get_locking_scrollback_enable, 0},
    {32, FLIPS, nullptr, nullptr, &Q::get_url_hotlinking, 0},
    {33, FLIPS, nullptr, nullptr, &Q::get_compact_mode, 0},
    {34, SOUND, nullptr, nullptr, &Q::GetSystemAudio, 0},
    {35, DEFAULTS, nullptr, nullptr, nullptr, 0},
    // Themes: background colours, button colours, background styles
    {36, STORES, nullptr, nullptr, &Q::get_current_background_theme, 2},
    {37, STORES, nullptr, nullptr, &Q::get_current_background_theme, 40},
    {38, STORES, nullptr, nullptr, &Q::get_current_background_theme, 0},
    {39, STORES, nullptr, nullptr, &Q::get_current_background_theme, 50},
    {40, STORES, nullptr, nullptr, &Q::get_current_background_theme, 60},
    {41, STORES, nullptr, nullptr, &Q::get_current_background_theme, 70},
    {42, STORES, nullptr, nullptr, &Q::get_current_background_theme, 1},
    {43, STORES, nullptr, nullptr, &Q::get_current_background_theme, 80},
    {44, STORES, nullptr, nullptr, &Q::get_current_background_theme, 90},
    {45, STORES, nullptr, nullptr, &Q::get_current_theme, 2},
    {46, STORES, nullptr, nullptr, &Q::get_current_theme, 40},
    {47, STORES, nullptr, nullptr, &Q::get_current_theme, 0},
    {48, STORES, nullptr, nullptr, &Q::get_current_theme, 50},
    {49, STORES, nullptr, nullptr, &Q::get_current_theme, 60},
    {50, STORES, nullptr, nullptr, &Q::get_current_theme, 70},
    {51, STORES, nullptr, nullptr, &Q::get_current_theme, 1},
    {52, STORES, nullptr, nullptr, &Q::get_current_theme, 80},
    {53, STORES, nullptr, nullptr, &Q::get_current_theme, 90},
    {54, STORES, nullptr, nullptr, &Q::get_theme_bg_setting, 0},
    {55, STORES, nullptr, nullptr, &Q::get_theme_bg_setting, 1},
    {56, STORES, nullptr, nullptr, &Q::get_theme_bg_setting, 2},
    {57, STORES, nullptr, nullptr, &Q::get_theme_bg_setting, 3},
    {58, STORES, nullptr, nullptr, &Q::get_theme_bg_setting, 5},  // "Maze3"
    {59, STORES, nullptr, nullptr, &Q::get_theme_bg_setting, 4},  // "Bubbles"
    {60, DEFAULT_LOOK, nullptr, nullptr, nullptr, 0},
    // Themes: font colours, sizes and dialogs
    {61, PALETTE, "default", nullptr, nullptr, 0},
    {62, PALETTE, "ZMud-style", nullptr, nullptr, 2},
    {63, PALETTE, "GMud-style", nullptr, nullptr, 3},
    {64, PALETTE, "bright", nullptr, nullptr, 1},
    {65, FONT_STEP, nullptr, nullptr, nullptr, 1},
    {66, FONT_STEP, nullptr, nullptr, nullptr, -1},
    {67, FONT_CHOSEN, nullptr, nullptr, nullptr, 0},
    {68, FONT_CHOSEN, nullptr, nullptr, nullptr, 1},
    // Maps
    {69, FLIPS, nullptr, nullptr, &Q::get_automap_display, 0},
    {70, FLIPS, nullptr, nullptr, &Q::get_automap_docked, 0},
    {71, MAP_CELLS, nullptr, nullptr, nullptr, 15},
    {72, MAP_CELLS, nullptr, nullptr, nullptr, 11},
    {73, MAP_CELLS, nullptr, nullptr, nullptr, 7},
    {74, MAP_CELLS, nullptr, nullptr, nullptr, 9},
    {75, MAP_CELLS, nullptr, nullptr, nullptr, 7},
    // Help
    {76, PRINTS, "\nF1-F12            - trigger aliases 'f01' through 'f12'", nullptr, nullptr, 0},
    {77, SENDS, "help", nullptr, nullptr, 0},
    {78, SENDS, "help me", nullptr, nullptr, 0},
    // Online Info (81 and 87 are bound, on no item; 83 is also "Online Maps")
    {79, OPENS, "/?qx", nullptr, nullptr, 0},
    {80, OPENS, "/forum", nullptr, nullptr, 0},
    {81, OPENS, "/guides?qx", nullptr, nullptr, 0},
    {82, OPENS, "/help", nullptr, nullptr, 1},
    {83, OPENS, "/maps?qx", nullptr, nullptr, 0},
    {84, OPENS, "/shops", nullptr, nullptr, 1},
    {85, OPENS, "/spells", nullptr, nullptr, 1},
    {86, OPENS, "/quests?qx", nullptr, nullptr, 0},
    {87, OPENS, "/areas", nullptr, nullptr, 1},
    {88, OPENS, "/rules", nullptr, nullptr, 1},
    {89, OPENS, "/commands", nullptr, nullptr, 1},
    {90, OPENS, "/socials", nullptr, nullptr, 1},
    {91, OPENS, "/faq", nullptr, nullptr, 1},
    {92, OPENS, "/changes", nullptr, nullptr, 1},
    {93, SENDS_PRINTS, "version", "\nMorvane Client Version: 1.096-mst-alpha1", nullptr, 0},
    // Popups: the world makes seventeen windows at login; the first sixteen made have entries 94 to 109
    {94, POPUP, "Inventory", nullptr, nullptr, 0},
    {95, POPUP, "Who", nullptr, nullptr, 0},
    {96, POPUP, "Quests", nullptr, nullptr, 0},
    {97, POPUP, "Spells", nullptr, nullptr, 0},
    {98, POPUP, "Skills", nullptr, nullptr, 0},
    {99, POPUP, "Bank", nullptr, nullptr, 0},
    {100, POPUP, "Mail", nullptr, nullptr, 0},
    {101, POPUP, "Pets", nullptr, nullptr, 0},
    {102, POPUP, "Recipes", nullptr, nullptr, 0},
    {103, POPUP, "Bestiary", nullptr, nullptr, 0},
    {104, POPUP, "Titles", nullptr, nullptr, 0},
    {105, POPUP, "Friends", nullptr, nullptr, 0},
    {106, POPUP, "Clan", nullptr, nullptr, 0},
    {107, POPUP, "Auction", nullptr, nullptr, 0},
    {108, POPUP, "Bread & Butter", nullptr, nullptr, 0},
    {109, POPUP, "Herbs", nullptr, nullptr, 0},
    {111, POPUP_RESET, "Inventory", nullptr, nullptr, 0},
};

class MenuEffects : public qtest::server_frame_test<e2e::sim_process> {
protected:
    modal_answers modal;
    bool modal_registered = false;
    std::string opener_log;

    void SetUp() override
    {
        if (access(e2e::sim_binary.c_str(), X_OK) != 0) GTEST_SKIP() << "morvane-sim is not built in this tree";
        ASSERT_TRUE(sim.start({"--exit-after", "240"})) << tail(sim.out);
        setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(sim.game_port)).c_str(), 1);
        setenv("QUILLET_WEB_HOST", ("127.0.0.1:" + std::to_string(sim.web_port)).c_str(), 1);
        setenv("QUILLET_CA_FILE", sim.ca_file.c_str(), 1);
        opener_log = qtest::path("opened.txt");
        std::string script = qtest::path("opener.sh");
        ASSERT_TRUE(qtest::write_file(script, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " + opener_log + "\n"));
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        setenv("QUILLET_URL_OPENER", script.c_str(), 1);
        xirr_ssl_startup();
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        xirr_client_hooks hooks = *xirr_get_client_hooks();
        hooks.exit_process = record_exit;
        xirr_set_client_hooks(&hooks);
        exit_calls = 0;
        modal.Register();
        modal_registered = true;
        frame = qtest::open_frame(wxPoint(40, 30));
        frame->Show();
    }

    void TearDown() override
    {
        // A set-up that skipped (no morvane-sim) or failed early never registered the hook: unregistering
        // it would trip the toolkit's assertion and fail a skipped test.
        if (modal_registered) modal.Unregister();
        if (frame) frame->connection.socket.close();
        qtest::close_frame(frame);
        sim.stop();
    }

    // The lines the sim received from this session.
    std::vector<std::string> received() { return sim.received(); }
    // Waits until the sim has received line after the first `from` lines.
    bool receives(size_t from, const std::string &line)
    {
        return run_until([&] {
            std::vector<std::string> lines = received();
            for (size_t i = from; i < lines.size(); i++)
                if (lines[i] == line) return true;
            return false;
        });
    }

    std::vector<std::string> opened()
    {
        std::vector<std::string> lines;
        std::string s = qtest::read_file(opener_log);
        for (size_t at = 0, nl; (nl = s.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(s.substr(at, nl - at));
        return lines;
    }

    void log_in()
    {
        ASSERT_TRUE(run_until([&] { return shown().find("By what name are you known?") != std::string::npos; }))
            << tail(shown());
        frame->process_input_line("Kestrel", 1);
        ASSERT_TRUE(run_until([&] { return shown().find("Password:") != std::string::npos; })) << tail(shown());
        frame->process_input_line("hunter2", 1);
        ASSERT_TRUE(run_until([&] {
            return frame->login_state == XIRR_LOGIN_PLAYING && sim.out.find("game 1 login Kestrel") != std::string::npos &&
                   popups()->find_window("Journal") != nullptr;
        })) << tail(sim.out);
        run_for(200);
    }

    xirr_popup_manager *popups() { return static_cast<xirr_popup_manager *>(frame->popup_manager); }
    wxDialog *frame_dialog(int which)
    {
        wxDialog *all[] = {(wxDialog *)frame->newbie_quit_dialog, (wxDialog *)frame->save_quit_dialog,
                           (wxDialog *)frame->pgm_exit_dialog, (wxDialog *)frame->newbie_disconnect_dialog,
                           (wxDialog *)frame->disconnect_dialog};
        return all[which];
    }
    wxWindow *sky() { return static_cast<xirr_status_bar *>(frame->status_bar_panel)->sky_bar; }
    int marked(int id)
    {
        wxMenuItem *item = frame->menu_bar->FindItem(id);
        return item && item->IsChecked() ? 1 : 0;
    }
    // As the toolkit does for a click, then the events the command posted.
    void choose(int id)
    {
        qtest::choose_menu_item(frame, id);
        wxTheApp->ProcessPendingEvents();
    }
};

TEST_F(MenuEffects, EveryIdentifierDoesWhatThePlayerChoseIt)
{
    log_in();
    if (HasFatalFailure()) return;
    QConfig *q = QConfig::get();
    const std::string web = "http://127.0.0.1:" + std::to_string(sim.web_port);
    const std::string game = "http://127.0.0.1:8080";

    // Every identifier from 1 to 111 but 110 ("Not Connected", which has no operation) has its row, and so
    // does every identifier the client added after the timers.
    std::vector<int> missing;
    for (int id = 1; id < XIRR_MENU_ID_NEXT; id++) {
        if (id > 111 && id < XIRR_MENU_ID_ADDED_FIRST) continue;
        bool found = id == 110;
        for (const menu_row &r : rows) found = found || r.id == id;
        if (!found) missing.push_back(id);
    }
    EXPECT_TRUE(missing.empty()) << "identifiers without a row, first " << missing.front();

    for (const menu_row &r : rows) {
        SCOPED_TRACE("menu id " + std::to_string(r.id));
        const size_t sent_before = received().size();
        const size_t opened_before = opened().size();
        modal.seen.clear();
        int32_t before = r.get ? (q->*r.get)() : 0;
        const int font_before = default_font_size();
        const int button_font_before = button_font->GetPointSize();

        // What must be in place first for the effect to show.
        if (r.kind == DEFAULTS) {
            q->set_current_theme(90);
            q->set_local_echo(0);
            q->set_theme_bg_setting(0);
            q->set_sky_bar(0);  // hides the sky while playing
            ASSERT_FALSE(sky()->IsShown());
        } else if (r.kind == DEFAULT_LOOK) {
            q->set_current_theme(80);
            q->set_current_background_theme(70);
            q->set_theme_bg_setting(5);
        } else if (r.kind == POPUP_RESET) {
            ASSERT_NE(popups()->find_window(r.text), nullptr);
            popups()->find_window(r.text)->Move(300, 220);
        }

        choose(r.id);

        switch (r.kind) {
        case SENDS:
            EXPECT_TRUE(receives(sent_before, r.text)) << tail(sim.out);
            break;
        case SENDS_ASKS:
            EXPECT_TRUE(receives(sent_before, r.text)) << tail(sim.out);
            // fall through
        case ASKS: {
            wxDialog *dialog = frame_dialog(r.value);
            EXPECT_TRUE(dialog->IsShown()) << dialog->GetTitle();
            for (int other = NEWBIE_QUIT; other <= DISCONNECT; other++)
                if (other != r.value) {
                    EXPECT_FALSE(frame_dialog(other)->IsShown()) << frame_dialog(other)->GetTitle();
                }
            dialog->Hide();
            break;
        }
        case RUNS_MODAL:
            EXPECT_EQ(modal.seen, std::vector<std::string>{r.text});
            break;
        case PRINTS:
            EXPECT_NE(shown().find(r.text), std::string::npos) << tail(shown());
            if (r.second) {
                EXPECT_EQ(shown().find(r.second), std::string::npos) << tail(shown());
            }
            break;
        case SENDS_PRINTS:
            EXPECT_NE(shown().find(r.second), std::string::npos) << tail(shown());
            EXPECT_TRUE(receives(sent_before, r.text)) << tail(sim.out);
            break;
        case OPENS: {
            const std::string url = (r.value ? game : web) + r.text;
            EXPECT_TRUE(run_until([&] { return opened().size() > opened_before; }));
            std::vector<std::string> pages = opened();
            EXPECT_EQ(pages.size(), opened_before + 1);
            if (!pages.empty()) {
                EXPECT_EQ(pages.back(), "1|" + url) << "one argument: the page";
            }
            break;
        }
        case STORES:
            EXPECT_EQ((q->*r.get)(), r.value);
            EXPECT_EQ(marked(r.id), 1);
            break;
        case FLIPS:
            EXPECT_EQ((q->*r.get)(), before ? 0 : 1);
            EXPECT_EQ(marked(r.id), before ? 0 : 1);
            choose(r.id);
            EXPECT_EQ((q->*r.get)(), before ? 1 : 0) << "chosen again, back";
            EXPECT_EQ(marked(r.id), before ? 1 : 0);
            break;
        case MAP_CELLS:
            ASSERT_NE(frame->automap, nullptr);
            EXPECT_EQ(frame->automap->cell_size(), r.value);
            EXPECT_EQ(q->get_automap_size(), r.value);
            break;
        case FONT_STEP:
            EXPECT_EQ(default_font_size(), font_before + r.value);
            EXPECT_EQ(main_font->GetPointSize(), font_before + r.value);
            break;
        case FONT_CHOSEN: {
            // The dialog starts from the font it changes; the button font's label font is 2 points larger.
            const int start = r.value ? button_font_before : font_before;
            ASSERT_EQ(modal.seen.size(), 1u);
            EXPECT_EQ(modal.seen[0], "font dialog from " + std::to_string(start) + " points");
            if (r.value == 0) {
                EXPECT_EQ(default_font_size(), modal.choice_points);
                EXPECT_EQ(main_font->GetPointSize(), modal.choice_points);
            } else {
                EXPECT_EQ(button_font->GetPointSize(), modal.choice_points);
                EXPECT_EQ(label_font->GetPointSize(), modal.choice_points + 2);
                EXPECT_EQ(default_font_size(), font_before) << "the main font stays";
            }
            modal.choice_points--;
            break;
        }
        case PALETTE:
            EXPECT_EQ(q->get_font_colors_setting(), r.value);
            EXPECT_EQ(xirr_current_ansi_palette, &xirr_ansi_palettes[r.value]);
            EXPECT_NE(shown().find(std::string("\n\nFuture text will now use ") + r.text + " ansi colors.\n"),
                      std::string::npos)
                << tail(shown());
            EXPECT_EQ(marked(r.id), 1);
            break;
        case POPUP: {
            xirr_popup_window *window = popups()->find_window(r.text);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->IsShown());
            EXPECT_EQ(marked(r.id), 1);
            EXPECT_TRUE(receives(sent_before, std::string("qxlwindow open ") + r.text)) << tail(sim.out);
            const size_t sent_open = received().size();
            choose(r.id);
            EXPECT_FALSE(window->IsShown()) << "chosen again, closed";
            EXPECT_EQ(marked(r.id), 0);
            EXPECT_TRUE(receives(sent_open, std::string("qxlwindow close ") + r.text)) << tail(sim.out);
            break;
        }
        case POPUP_RESET: {
            xirr_popup_window *window = popups()->find_window(r.text);
            EXPECT_EQ(window->GetPosition(), wxPoint(48, 48));
            popup_window_geometry stored = q->get_popup_window_geometry(r.text);
            EXPECT_EQ(stored.x, 0);
            EXPECT_EQ(stored.y, 0);
            break;
        }
        case DEFAULTS:
            EXPECT_EQ(q->get_current_theme(), 1);
            EXPECT_EQ(q->get_local_echo(), 1);
            EXPECT_EQ(q->get_theme_bg_setting(), 3);
            EXPECT_EQ(marked(28), 1);
            EXPECT_EQ(marked(57), 1);
            EXPECT_EQ(marked(15), 1);
            EXPECT_TRUE(sky()->IsShown());
            break;
        case DEFAULT_LOOK:
            EXPECT_EQ(q->get_current_theme(), 1);
            EXPECT_EQ(q->get_current_background_theme(), 2);
            EXPECT_EQ(q->get_theme_bg_setting(), 3);
            for (int id : {51, 36, 57}) EXPECT_EQ(marked(id), 1) << "item " << id;
            break;
        case SOUND:
            // No device can be opened in a test's HOME: the switch tries, falls back, and the mark shows it.
            EXPECT_EQ((q->*r.get)(), 0);
            EXPECT_EQ(marked(r.id), 0);
            break;
        }
        // No identifier runs a modal dialog it was not meant to, nor ends the program.
        if (r.kind != RUNS_MODAL && r.kind != FONT_CHOSEN) {
            EXPECT_TRUE(modal.seen.empty()) << modal.seen.front();
        }
        EXPECT_EQ(exit_calls, 0);
        EXPECT_EQ(frame->exit_countdown, 0);
    }
    EXPECT_EQ(frame->login_state, XIRR_LOGIN_PLAYING) << "still playing after every item";
}

}  // namespace
