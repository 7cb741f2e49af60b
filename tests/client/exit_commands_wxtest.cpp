// exit_commands_wxtest.cpp - the main frame's connection and exit commands against morvane-sim (world
// mode): for each (connected, login state) the dialog shown, its title, text and buttons, and exactly
// what the sim receives; pressing each dialog's buttons; the close box; connect, clear and save log.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stattext.h>

#include <functional>
#include <string>
#include <vector>

#include "../e2e/sim_harness.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "display_text.h"
#include "exit_dialogs.h"
#include "font.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "server_frame.h"
#include "test_env.h"
#include "themes.h"
#include "tls_context.h"

namespace {

// Counts calls to the exit hook that the test installs, so an exit is recorded instead of ending
// the test process.
int exit_calls = 0;
void record_exit(int) { exit_calls++; }

class ExitCommands : public qtest::server_frame_test<e2e::sim_process> {
protected:
    void SetUp() override
    {
        // Skips instead of failing when the simulator binary is absent or not executable.
        if (access(e2e::sim_binary.c_str(), X_OK) != 0) GTEST_SKIP() << "morvane-sim is not built in this tree";
        ASSERT_TRUE(sim.start({"--exit-after", "120"})) << sim.out;
        // These variables point the client at the simulator's game and web ports and its CA file.
        setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(sim.game_port)).c_str(), 1);
        setenv("QUILLET_WEB_HOST", ("127.0.0.1:" + std::to_string(sim.web_port)).c_str(), 1);
        setenv("QUILLET_CA_FILE", sim.ca_file.c_str(), 1);
        // TLS is started before the frame is prepared and opened.
        xirr_ssl_startup();
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        // Copies the current hooks and replaces only exit_process, so all other hooks stay as they
        // were.
        xirr_client_hooks hooks = *xirr_get_client_hooks();
        hooks.exit_process = record_exit;
        xirr_set_client_hooks(&hooks);
        exit_calls = 0;
        frame = qtest::open_frame(wxPoint(40, 30));
        // The frame is shown so that its dialogs can be centred on a real on-screen rectangle.
        frame->Show();
    }

    void TearDown() override
    {
        if (frame) frame->connection.socket.close();
        qtest::close_frame(frame);
        sim.stop();
    }

    bool connected() { return frame->socket_is_connected() != 0; }

    // The lines the sim printed as received from this session, from the n-th on.
    std::vector<std::string> received(size_t from = 0)
    {
        std::vector<std::string> lines = sim.received();
        // Clamping keeps a mark beyond the current count from making an invalid iterator; such a
        // mark yields an empty list.
        if (from > lines.size()) from = lines.size();
        return std::vector<std::string>(lines.begin() + (long)from, lines.end());
    }

    void connect_to_name_prompt()
    {
        // Waits for the name prompt; the login state must still be none there.
        ASSERT_TRUE(run_until([&] { return shown().find("By what name are you known?") != std::string::npos; }))
            << shown();
        ASSERT_TRUE(connected());
        ASSERT_EQ(frame->login_state, XIRR_LOGIN_NONE);
        // The identification line went out at connect; wait until the sim has printed it, so that a
        // test's count of what the server received so far never misses it.
        ASSERT_TRUE(run_until([&] {
            for (const std::string &line : received())
                if (line.rfind("_Quillet", 0) == 0) return true;
            return false;
        })) << sim.out;
    }

    void log_in()
    {
        connect_to_name_prompt();
        frame->process_input_line("Kestrel", 1);
        ASSERT_TRUE(run_until([&] { return shown().find("Password:") != std::string::npos; })) << shown();
        frame->process_input_line("hunter2", 1);
        // Waits for both sides: the frame in the playing state and the simulator reporting the
        // login.
        ASSERT_TRUE(run_until([&] { return frame->login_state == XIRR_LOGIN_PLAYING && sim.out.find("game 1 login Kestrel") != std::string::npos; }))
            << sim.out;
        // Extra settling time so that later marks of received lines start after the login traffic.
        run_for(100);
    }

    // Presses a dialog button the way a click does: the button's event, passed on to its dialog.
    static void press(wxDialog *dialog, int id)
    {
        wxWindow *button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr) << "no button " << id;
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        // Events posted while the button is handled, such as the dialog hiding itself, run before
        // the test checks the outcome.
        wxTheApp->ProcessPendingEvents();
    }

    std::vector<wxDialog *> dialogs()
    {
        // All five exit dialogs, which shown_dialog scans; each is checked for its hidden or shown
        // state.
        return {(wxDialog *)frame->newbie_quit_dialog, (wxDialog *)frame->save_quit_dialog,
                (wxDialog *)frame->pgm_exit_dialog, (wxDialog *)frame->newbie_disconnect_dialog,
                (wxDialog *)frame->disconnect_dialog};
    }
    // The one dialog shown, or null (and a failure when more than one is up).
    wxDialog *shown_dialog()
    {
        wxDialog *up = nullptr;
        for (wxDialog *d : dialogs())
            if (d->IsShown()) {
                EXPECT_EQ(up, nullptr) << "two dialogs up";
                up = d;
            }
        return up;
    }

    static std::string text_of(wxDialog *d)
    {
        // The first static text child is taken as the dialog's message.
        for (wxWindow *w : d->GetChildren())
            if (wxStaticText *t = wxDynamicCast(w, wxStaticText)) return t->GetLabel().ToStdString();
        return "";
    }
    static std::string buttons_of(wxDialog *d)
    {
        std::string out;
        // Lists buttons by id in OK, NO, CANCEL order (5100, 5104, 5101), which is the order the
        // expected strings use.
        for (int id : {XIRR_DLG_ID_OK, XIRR_DLG_ID_NO, XIRR_DLG_ID_CANCEL})
            if (wxWindow *b = d->FindWindow(id)) out += std::to_string(id) + " " + b->GetLabel().ToStdString() + "|";
        return out;
    }
};

// What the simulator reports for a quit -f logoff; it marks the lines that arrive after the first
// quit with "(after quit)".
const std::vector<std::string> logoff_f = {"", "recall", "quit -f", "recall (after quit)", "quit -f (after quit)"};

TEST_F(ExitCommands, DialogsAreMadeHiddenWithTheirTitlesTextsAndButtons)
{
    struct row {
        wxDialog *dialog;
        const char *title;
        const char *buttons;
        // Both newbie dialogs default to Cancel (5101); the other three default to OK (5100).
        int default_id;  // what Enter presses: never the choice that loses a character
    } rows[] = {
        {frame->newbie_quit_dialog, "Quit Morvane?", "5100 &Quit|5101 &Cancel|", 5101},
        {frame->save_quit_dialog, "Save and Leave Morvane?", "5100 &Save and Quit|5101 &Cancel|", 5100},
        {frame->pgm_exit_dialog, "Logoff Warning", "5100 &Logoff|5104 &Exit Program|5101 &Cancel|", 5100},
        {frame->newbie_disconnect_dialog, "Disconnect Warning", "5100 &Disconnect|5101 &Cancel|", 5101},
        {frame->disconnect_dialog, "Disconnect Warning", "5100 &Logoff|5104 &Disconnect|5101 &Cancel|", 5100},
    };
    for (const row &r : rows) {
        ASSERT_NE(r.dialog, nullptr);
        EXPECT_FALSE(r.dialog->IsShown()) << r.title;
        EXPECT_EQ(r.dialog->GetParent(), frame);
        EXPECT_EQ(r.dialog->GetTitle(), r.title);
        EXPECT_EQ(buttons_of(r.dialog), r.buttons) << r.title;
        ASSERT_NE(r.dialog->GetDefaultItem(), nullptr) << r.title;
        EXPECT_EQ(r.dialog->GetDefaultItem()->GetId(), r.default_id) << r.title;
    }
    EXPECT_EQ(text_of(frame->newbie_disconnect_dialog),
              "If you disconnect now, your new character may be lost!\n\nAre you sure?");
    // Checks only that the text starts with this prefix.
    EXPECT_EQ(text_of(frame->disconnect_dialog).rfind("You are currently connected to the game.\n\nIf possible, you should "
                                                      "'recall' and 'quit'\nto log off",
                                                      0),
              0u);
}

TEST_F(ExitCommands, CloseBoxWhilePlayingAsksAndLogoffSendsTheSequenceThenClosingAgainExits)
{
    log_in();
    size_t mark = received().size();
    // Close(false) returns false when the frame refuses to close; while playing it sends "quit
    // -check" instead.
    EXPECT_FALSE(frame->Close(false)) << "the close was not refused";
    // The safe-to-quit reply may appear on either side, so the wait accepts either.
    ASSERT_TRUE(run_until([&] { return sim.out.find("You may quit safely here.") != std::string::npos || shown().find("You may quit safely here.") != std::string::npos; }));
    EXPECT_EQ(received(mark), std::vector<std::string>{"quit -check"});
    ASSERT_EQ(shown_dialog(), (wxDialog *)frame->pgm_exit_dialog);
    EXPECT_EQ(frame->exit_countdown, 0);
    // Centred on the frame.
    wxRect f = frame->GetRect(), d = frame->pgm_exit_dialog->GetRect();
    // Centred to within one pixel, since the halves are integer divisions.
    EXPECT_NEAR(d.x + d.width / 2, f.x + f.width / 2, 1);
    EXPECT_NEAR(d.y + d.height / 2, f.y + f.height / 2, 1);

    // A new mark, so that only the logoff lines sent after OK are compared.
    mark = received().size();
    press(frame->pgm_exit_dialog, XIRR_DLG_ID_OK);
    EXPECT_EQ(shown_dialog(), nullptr);
    ASSERT_TRUE(run_until([&] { return frame->login_state == XIRR_LOGIN_NONE && !connected(); })) << shown();
    ASSERT_TRUE(sim.wait_for("game 1 closed (quit)", 5000));
    EXPECT_EQ(received(mark), logoff_f);
    EXPECT_NE(shown().find("Farewell, Kestrel."), std::string::npos);
    EXPECT_EQ(frame->exit_countdown, 0) << "the client never exits by itself after a logoff";
    EXPECT_EQ(exit_calls, 0);

    // Offline now: the close box starts the exit countdown without a dialog.
    EXPECT_FALSE(frame->Close(false));
    EXPECT_EQ(shown_dialog(), nullptr);
    // Offline, the same close box starts the countdown of 10 without any dialog.
    EXPECT_EQ(frame->exit_countdown, 10);
}

TEST_F(ExitCommands, ExitProgramAndCancelInTheLogoffWarning)
{
    log_in();
    frame->verify_program_exit();
    run_for(100);
    ASSERT_EQ(shown_dialog(), (wxDialog *)frame->pgm_exit_dialog);
    size_t mark = received().size();
    // Cancel hides the dialog and sends nothing, and no countdown starts.
    press(frame->pgm_exit_dialog, XIRR_DLG_ID_CANCEL);
    run_for(200);
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_TRUE(received(mark).empty());
    EXPECT_EQ(frame->exit_countdown, 0);

    frame->verify_program_exit();
    // "Exit Program" (the NO id) leaves at once: the countdown starts without any logoff being
    // sent.
    press(frame->pgm_exit_dialog, XIRR_DLG_ID_NO);
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_EQ(frame->exit_countdown, 10);
}

TEST_F(ExitCommands, DisconnectWhilePlayingShowsOneDialogLogoffEchoesOnlyTheLastQuit)
{
    log_in();
    frame->verify_disconnect();
    // A second call must not raise a second dialog; shown_dialog fails if two are up.
    frame->verify_disconnect();  // twice: the same dialog, centred again
    ASSERT_EQ(shown_dialog(), (wxDialog *)frame->disconnect_dialog);
    EXPECT_TRUE(connected());

    // Local echo must be on, or the echo checks below would pass for the wrong reason.
    ASSERT_EQ(QConfig::get()->get_local_echo(), 1);
    std::string before = shown();
    size_t mark = received().size();
    press(frame->disconnect_dialog, XIRR_DLG_ID_OK);
    EXPECT_EQ(shown_dialog(), nullptr);
    std::string echoed = shown().substr(before.size());
    // The first and last ">quit<" being at the same place means at most one; the next line
    // requires one. So only the final quit of the five is echoed.
    EXPECT_EQ(echoed.find(">quit<"), echoed.rfind(">quit<"));
    EXPECT_NE(echoed.find(">quit<"), std::string::npos) << echoed;
    EXPECT_EQ(echoed.find(">recall<"), std::string::npos);
    ASSERT_TRUE(run_until([&] { return !connected(); }));
    ASSERT_TRUE(sim.wait_for("game 1 closed (quit)", 5000));
    // Without -f, the plain "quit" appears in both positions of the sequence.
    EXPECT_EQ(received(mark), (std::vector<std::string>{"", "recall", "quit", "recall (after quit)", "quit (after quit)"}));
}

TEST_F(ExitCommands, DisconnectButtonClosesAtOnce)
{
    log_in();
    frame->verify_disconnect();
    size_t mark = received().size();
    // The Disconnect button (the NO id) closes the socket at once; the simulator sees the peer
    // close and receives nothing.
    press(frame->disconnect_dialog, XIRR_DLG_ID_NO);
    EXPECT_FALSE(connected());
    EXPECT_EQ(frame->login_state, XIRR_LOGIN_NONE);
    ASSERT_TRUE(sim.wait_for("game 1 closed (peer closed)", 5000)) << sim.out;
    EXPECT_TRUE(received(mark).empty());
}

TEST_F(ExitCommands, SaveAndQuitWhilePlayingLogsOffWithQuitF)
{
    log_in();
    frame->menu_file_save_and_quit();
    ASSERT_EQ(shown_dialog(), (wxDialog *)frame->save_quit_dialog);
    size_t mark = received().size();
    // OK in the save-and-quit dialog sends the same five quit -f lines as the logoff warning, and
    // never starts the countdown.
    press(frame->save_quit_dialog, XIRR_DLG_ID_OK);
    EXPECT_EQ(shown_dialog(), nullptr);
    ASSERT_TRUE(run_until([&] { return !connected(); }));
    ASSERT_TRUE(sim.wait_for("game 1 closed (quit)", 5000));
    EXPECT_EQ(received(mark), logoff_f);
    EXPECT_EQ(frame->exit_countdown, 0);
}

TEST_F(ExitCommands, AtTheNamePromptDisconnectIsImmediateAndExitNeedsNoDialog)
{
    connect_to_name_prompt();
    size_t mark = received().size();
    // At the name prompt, Connect only reports that the frame is already connected.
    frame->menu_file_connect();
    EXPECT_NE(shown().find("You are already connected to the server."), std::string::npos);
    // Before login, Disconnect closes the connection with no dialog and no quit lines.
    frame->verify_disconnect();
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_FALSE(connected());
    ASSERT_TRUE(sim.wait_for("game 1 closed (peer closed)", 5000)) << sim.out;
    EXPECT_TRUE(received(mark).empty());

    frame->verify_disconnect();
    EXPECT_NE(shown().find("You are not connected to the server."), std::string::npos);
    // Offline, Save and Quit needs no dialog and starts the countdown straight away.
    frame->menu_file_save_and_quit();
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_EQ(frame->exit_countdown, 10);
}

TEST_F(ExitCommands, WhileCreatingACharacterTheNewbieDialogsAsk)
{
    connect_to_name_prompt();
    // Set directly rather than by a server event.
    frame->login_state = XIRR_LOGIN_CREATING;  // as after the "newcreate" event
    size_t mark = received().size();

    frame->verify_disconnect();
    EXPECT_EQ(shown_dialog(), (wxDialog *)frame->newbie_disconnect_dialog);
    press(frame->newbie_disconnect_dialog, XIRR_DLG_ID_CANCEL);
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_TRUE(connected());

    frame->menu_file_save_and_quit();
    EXPECT_EQ(shown_dialog(), (wxDialog *)frame->newbie_quit_dialog);
    press(frame->newbie_quit_dialog, XIRR_DLG_ID_CANCEL);
    // With the newbie quit dialog up again, asking to exit raises that same dialog, not the logoff
    // warning.
    frame->verify_program_exit();
    EXPECT_EQ(shown_dialog(), (wxDialog *)frame->newbie_quit_dialog);
    EXPECT_EQ(frame->exit_countdown, 0);
    press(frame->newbie_quit_dialog, XIRR_DLG_ID_OK);
    EXPECT_EQ(shown_dialog(), nullptr);
    EXPECT_EQ(frame->exit_countdown, 10);
    // Reset so that the countdown started here cannot mask the checks that follow.
    frame->exit_countdown = 0;

    frame->verify_disconnect();
    press(frame->newbie_disconnect_dialog, XIRR_DLG_ID_OK);
    EXPECT_FALSE(connected());
    run_for(200);
    // None of the newbie choices sends quit lines; OK in the disconnect dialog just drops the
    // link.
    EXPECT_TRUE(received(mark).empty()) << "nothing goes to the server while a character is being created";
}

TEST_F(ExitCommands, ALogoffWhoseConnectionWentMeanwhileStartsTheExitCountdown)
{
    log_in();
    frame->verify_program_exit();
    ASSERT_EQ(shown_dialog(), (wxDialog *)frame->pgm_exit_dialog);
    // Drops the link under the open dialog, leaving a logoff with no connection to send on.
    frame->process_input_line("//disconnect", 0);
    ASSERT_FALSE(connected());
    // Offline, the empty line and "recall" are dropped and the first "quit -f" is the offline quit.
    press(frame->pgm_exit_dialog, XIRR_DLG_ID_OK);
    EXPECT_EQ(frame->exit_countdown, 10);
}

TEST_F(ExitCommands, ConnectOfflineConnectsAndClearEmptiesTheScrollback)
{
    connect_to_name_prompt();
    frame->process_input_line("//disconnect", 0);
    ASSERT_FALSE(connected());
    frame->menu_file_connect();
    // A new connection is session 2 in the simulator; it is detected by its identification line.
    ASSERT_TRUE(run_until([&] { return sim.out.find("game 2 recv _Quillet ") != std::string::npos; })) << sim.out;
    EXPECT_TRUE(connected());

    // Clearing removes earlier text such as the name prompt and leaves a notice in its place.
    frame->clear_scrollback();
    std::string text = shown();
    EXPECT_EQ(text.find("By what name"), std::string::npos) << text;
    EXPECT_NE(text.find("Scrollback cleared."), std::string::npos);
}

// Offered and called by nothing: the next tick connects, and only then; offline ticks alone never do.
TEST_F(ExitCommands, RequestConnectConnectsOnTheNextTick)
{
    connect_to_name_prompt();
    frame->process_input_line("//disconnect", 0);
    ASSERT_FALSE(connected());
    run_for(100);
    // Offline ticks alone never reconnect.
    EXPECT_EQ(frame->connection.socket.get_state(), XIRR_TCP_UNCONNECTED);
    frame->request_connect();
    // The request only marks a connect; the connect happens on a later tick.
    EXPECT_EQ(frame->connection.socket.get_state(), XIRR_TCP_UNCONNECTED) << "a request: the tick connects";
    ASSERT_TRUE(run_until([&] { return sim.out.find("game 2 recv _Quillet ") != std::string::npos; })) << sim.out;
    EXPECT_TRUE(connected());
}

// Offered and called by nothing: the dialog step of "&Disconnect" alone asks in every login state while
// connected (where "&Disconnect" itself closes at once before login), and sends nothing.
TEST_F(ExitCommands, RaiseDisconnectDialogAsksWhileConnectedInEveryLoginState)
{
    // Checked before any connection exists: no dialog appears.
    frame->raise_disconnect_dialog();
    EXPECT_EQ(shown_dialog(), nullptr) << "not connected: no dialog";
    connect_to_name_prompt();
    size_t mark = received().size();
    const struct {
        int32_t state;
        wxDialog *dialog;
    } rows[] = {
        {XIRR_LOGIN_NONE, (wxDialog *)frame->disconnect_dialog},
        {XIRR_LOGIN_CREATING, (wxDialog *)frame->newbie_disconnect_dialog},
        {XIRR_LOGIN_PLAYING, (wxDialog *)frame->disconnect_dialog},
        {XIRR_LOGIN_LOGGED_OFF, (wxDialog *)frame->disconnect_dialog},
    };
    for (const auto &r : rows) {
        // The state is forced for each row; each dialog is cancelled so that the next row starts
        // with none shown.
        frame->login_state = r.state;
        frame->raise_disconnect_dialog();
        EXPECT_EQ(shown_dialog(), r.dialog) << "login state " << r.state;
        press(r.dialog, XIRR_DLG_ID_CANCEL);
    }
    // Restored so that teardown and the received-lines check see the state reached by connecting.
    frame->login_state = XIRR_LOGIN_NONE;
    EXPECT_TRUE(connected());
    run_for(100);
    EXPECT_TRUE(received(mark).empty());
}

TEST_F(ExitCommands, SaveLogToAFolderNamedOutsideAsciiAndToAFullDevice)
{
    connect_to_name_prompt();
    std::string dir = qtest::path("Zo\xc3\xab \xe6\x97\xa5\xe8\xa8\x98");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string file = dir + "/log.html";
    // With 0 the log is saved as HTML, which the DOCTYPE check confirms; the path is built from
    // UTF-8 bytes.
    EXPECT_EQ(frame->save_logfile_to(wxString::FromUTF8(file.c_str()), 0), 1);
    std::string html = qtest::read_file(file);
    EXPECT_EQ(html.rfind("<!DOCTYPE HTML", 0), 0u);
    EXPECT_NE(html.find("By what name are you known?"), std::string::npos);
    // Shown as 8-bit text: each character outside ASCII is one ".".
    EXPECT_NE(shown().find("HTML log saved to file '" + qtest::path("Zo. ..") + "/log.html'."), std::string::npos)
        << shown();

    // With 1, the plain-text format judging by the absent "Plain text log saved" message, a write
    // to the full device returns 0 and reports the failure.
    EXPECT_EQ(frame->save_logfile_to("/dev/full", 1), 0);
    EXPECT_NE(shown().find("Error - unable to write file '/dev/full'.\nLogfile was not saved!"), std::string::npos);
    EXPECT_EQ(shown().find("Plain text log saved"), std::string::npos);
}

}  // namespace
