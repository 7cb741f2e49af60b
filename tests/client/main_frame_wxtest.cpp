// main_frame_wxtest.cpp - the main frame against loopback TLS servers: server text in the main window,
// a closed connection and a failed connect shown once with the login hint, the tick's queued messages,
// the partial-line hand-on and the exit countdown.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <poll.h>
#include <sys/ioctl.h>

#include <chrono>
#include <functional>
#include <string>

#include "app.h"
#include "byte_server.h"
#include "frame_fixture.h"
#include "gated_lookup.h"
#include "ansi_display.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "font.h"
#include "main_frame.h"
#include "main_window.h"
#include "outgoing_buffer.h"
#include "progress_wait.h"
#include "qconfig.h"
#include "display_text.h"
#include "test_env.h"
#include "text_hooks.h"
#include "textctrl.h"
#include "themes.h"
#include "tls_context.h"
#include "tls_server.h"
#include "threads.h"

namespace {

int exit_status = -1;
int exit_calls = 0;
void record_exit(int status)
{
    exit_status = status;
    exit_calls++;
}

class MainFrame : public testing::Test {
protected:
    qtest::test_authority authority;
    qtest::tls_server server;
    xirr_mw *frame = nullptr;

    void SetUp() override
    {
        std::string ca = qtest::path("ca.pem");
        ASSERT_TRUE(authority.write_pem(ca));
        setenv("QUILLET_CA_FILE", ca.c_str(), 1);
        xirr_ssl_startup();
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        xirr_client_hooks hooks = *xirr_get_client_hooks();
        hooks.exit_process = record_exit;
        xirr_set_client_hooks(&hooks);
    }

    void TearDown() override
    {
        if (frame) frame->connection.socket.close();
        qtest::close_frame(frame);
        server.stop();
    }

    void start_server(qtest::tls_behaviour behaviour)
    {
        ASSERT_TRUE(server.start(authority.issue({"localhost"}, {"127.0.0.1"}), behaviour));
        setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
    }

    void open_frame()
    {
        frame = qtest::open_frame();  // the test drives the tick itself
    }

    void tick(int n = 1)
    {
        for (int i = 0; i < n; i++) qtest::tick_frame(frame);
    }

    // Ticks until the main window shows needle (at most about five seconds).
    bool tick_until_shown(const std::string &needle)
    {
        for (int i = 0; i < 250; i++) {
            if (shown().find(needle) != std::string::npos) return true;
            tick();
            wxMilliSleep(20);
        }
        return shown().find(needle) != std::string::npos;
    }

    std::string shown() { return qtest::display_text(frame->main_window); }

    static int count(const std::string &hay, const std::string &needle)
    {
        int n = 0;
        for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) n++;
        return n;
    }
};

// The connection's own cases (the identification line, each way it ends, failed connects, the handshake
// bound) are in game_connection_test.cpp; here the frame shows what the connection reports.
TEST_F(MainFrame, OpensTitledMorvaneAndShowsServerTextInTheMainWindow)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    EXPECT_EQ(frame->GetTitle(), "Morvane");
    tick();
    EXPECT_TRUE(shown().find("Connecting to server...") != std::string::npos);
    // The echo server sends the identification line back: it shows as server text.
    EXPECT_TRUE(tick_until_shown("_Quillet " + std::string(uuid) + " 1.096-mst-alpha1")) << shown();
    EXPECT_EQ(server.last_server_name(), "") << "no SNI for an address";
}

// A tick that read server text owes the toolkit a paint of it. The next tick, if it comes right after
// that reading (the loop had no time to paint) and the paint has not come, only writes; never two ticks
// in a row. With time between the ticks, or once the text has painted, ticks read.
TEST_F(MainFrame, TheWidgetsHooksReachTheFrameOnlyWhileItLives)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    const xirr_main_window_hooks *mw = xirr_get_main_window_hooks();
    ASSERT_NE(mw->in_play, nullptr);
    EXPECT_EQ(mw->in_play(mw->context), 0);
    frame->login_state = XIRR_LOGIN_PLAYING;
    EXPECT_EQ(mw->in_play(mw->context), 1);
    EXPECT_EQ(xirr_get_text_hooks()->context, (void *)frame);
    frame->connection.socket.close();
    qtest::close_frame(frame);
    frame = nullptr;
    // Gone, the frame is no hook's context: the hooks read their defaults and reach nothing.
    EXPECT_EQ(mw->context, nullptr);
    EXPECT_EQ(mw->in_play(mw->context), 0);
    EXPECT_EQ(xirr_get_text_hooks()->context, nullptr);
    xirr_text_hook_refresh_status_bar();
}

TEST_F(MainFrame, ATickRightAfterReadingWaitsOnceForThePaintOfTheText)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    ASSERT_TRUE(tick_until_shown("_Quillet ")) << shown();
    ASSERT_EQ(frame->paint_owed, MW_PAINT_OWED);
    // Bytes already waiting in the socket, sent past the outgoing buffer so no tick writes them.
    auto waiting = [&](const char *line) {
        ASSERT_EQ(frame->connection.socket.nonblocking_write(line, (int32_t)strlen(line)), (int)strlen(line));
        wxMilliSleep(300);
    };
    auto starved_tick = [&] {
        frame->last_read_end_us = xirr_gettimeofday_useconds();  // as if the last reading ended just now
        tick();
    };
    waiting("second\n");
    starved_tick();
    EXPECT_EQ(shown().find("second"), std::string::npos) << "read before the paint";
    EXPECT_EQ(frame->paint_owed, MW_PAINT_READ_SKIPPED);
    starved_tick();
    EXPECT_NE(shown().find("second"), std::string::npos) << "skipped two ticks in a row";
    ASSERT_EQ(frame->paint_owed, MW_PAINT_OWED);
    // A tick with time before it reads though nothing painted (the loop was free to).
    waiting("third\n");
    tick();
    EXPECT_NE(shown().find("third"), std::string::npos);
    ASSERT_EQ(frame->paint_owed, MW_PAINT_OWED);
    // The text paints: a tick right after reads.
    frame->Show();
    for (int i = 0; i < 200 && frame->paint_owed != MW_PAINT_NOT_OWED; i++) {
        frame->main_window->get_textctrl()->Refresh();
        wxYield();
        wxMilliSleep(10);
    }
    ASSERT_EQ(frame->paint_owed, MW_PAINT_NOT_OWED);
    waiting("fourth\n");
    starved_tick();
    EXPECT_NE(shown().find("fourth"), std::string::npos);
}

// How long a wait of the flood test below may see no progress before it fails. Each waits for something
// that must come (the echo, the paint), so the bound is there only so that a broken build fails rather
// than hangs; a loaded machine is slow, never this slow.
const std::chrono::seconds flood_no_progress(60);

// The flood test's waits, with that bound.
bool until_done(const std::function<bool()> &done, const std::function<int64_t()> &progress,
                const std::function<void()> &step)
{
    return qtest::wait_with_progress(done, progress, step, flood_no_progress);
}

// A tick whose reading ran out of time leaves the rest to idle time: idle events read on (asking for
// more while data waits) and show the text without another tick, in stream order; while the main
// text's paint is overdue they read nothing until it comes.
TEST_F(MainFrame, ReadingThatRanOutOfTimeGoesOnInIdleTime)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    // Connected, and the identification line echoed back (the handshake alone may take seconds here).
    ASSERT_TRUE(until_done([&] { return shown().find("_Quillet ") != std::string::npos; }, [] { return (int64_t)0; },
                           [&] {
                               tick();
                               wxMilliSleep(20);
                           }))
        << shown();
    frame->read_budget_us = 1000;  // a fast build would take the whole flood in one 10 ms tick
    const int fd = frame->connection.socket.socket.descriptor;
    // 60,000 lines echoed back: far more than one tick's reading can frame and show.
    std::string flood;
    char line[32];
    for (int i = 0; i < 60000; i++) {
        snprintf(line, sizeof line, "line %06d\n", i);
        flood += line;
    }
    flood += "end of flood\n";
    // The server echoes as fast as it reads; once the socket's buffers are full, each write waits for it.
    size_t sent = 0;
    ASSERT_TRUE(until_done([&] { return sent == flood.size() || HasFatalFailure(); }, [&] { return (int64_t)sent; },
                           [&] {
                               int n = frame->connection.socket.nonblocking_write(flood.data() + sent,
                                                                                  (int32_t)(flood.size() - sent));
                               ASSERT_GE(n, 0);
                               sent += (size_t)n;
                               struct pollfd writable = {fd, POLLOUT, 0};
                               if (n == 0) poll(&writable, 1, 10);
                           }))
        << sent << " of " << flood.size() << " bytes sent";
    ASSERT_FALSE(HasFatalFailure());
    // Wait for more of the echo than one 1 ms budget can frame, however slowly the server echoes.
    int waiting_bytes = 0;
    ASSERT_TRUE(until_done([&] { return waiting_bytes >= 65536; }, [&] { return (int64_t)waiting_bytes; },
                           [&] {
                               wxMilliSleep(10);
                               if (ioctl(fd, FIONREAD, &waiting_bytes) != 0) waiting_bytes = 0;
                           }))
        << waiting_bytes << " bytes came back";
    frame->paint_owed = MW_PAINT_NOT_OWED;  // as if the text so far had painted: the flood's reading starts the wait
    tick();
    ASSERT_EQ(frame->connection.more_to_read, 1);
    ASSERT_EQ(shown().find("end of flood"), std::string::npos);
    int idle_reads = 0;
    // The toolkit paints the main text (and, in the same yields, sends the idle events that follow).
    auto paint_comes = [&] {
        frame->Show();
        until_done([&] { return frame->idle_waits_for_paint == 0; }, [] { return (int64_t)0; },
                   [&] {
                       frame->main_window->get_textctrl()->Refresh();
                       wxYield();
                       wxMilliSleep(5);
                   });
    };
    bool ended = until_done([&] { return HasFatalFailure() || shown().find("end of flood") != std::string::npos; },
                            [&] { return frame->connection.bytes_framed; },
                            [&] {
                                if (!frame->connection.more_to_read) {
                                    // The echo lags behind; a tick would read it, here idle time waits for it.
                                    wxMilliSleep(5);
                                    tick();
                                    return;
                                }
                                int64_t before = frame->connection.bytes_framed;
                                wxIdleEvent idle;
                                frame->ProcessWindowEvent(idle);
                                if (frame->connection.bytes_framed != before) {
                                    idle_reads++;
                                    EXPECT_EQ(idle.MoreRequested(), frame->connection.more_to_read == 1);
                                    return;
                                }
                                // The hidden frame never paints: once the main text has owed its paint long
                                // enough, idle time waits for it.
                                ASSERT_EQ(frame->idle_waits_for_paint, 1);
                                EXPECT_FALSE(idle.MoreRequested());
                                EXPECT_GE(xirr_gettimeofday_useconds() - frame->paint_owed_since_us,
                                          MW_PAINT_WAIT_US);
                                paint_comes();
                                EXPECT_EQ(frame->idle_waits_for_paint, 0);
                            });
    ASSERT_FALSE(HasFatalFailure());
    std::string text = shown();
    ASSERT_TRUE(ended) << frame->connection.bytes_framed << " bytes framed";
    ASSERT_NE(text.find("end of flood"), std::string::npos);
    EXPECT_GE(idle_reads, 1);
    // Every line once, in order.
    size_t at = 0;
    for (int i = 0; i < 60000; i += 997) {
        snprintf(line, sizeof line, "line %06d", i);
        size_t next = text.find(line, at);
        ASSERT_NE(next, std::string::npos) << line;
        at = next;
    }

    // Text waiting while the main text's paint is overdue stays in the socket until that paint comes.
    const char *late = "late line\n";
    ASSERT_EQ(frame->connection.socket.nonblocking_write(late, (int32_t)strlen(late)), (int)strlen(late));
    // Everything before it has been read: the socket turns readable when the echo has come back.
    struct pollfd echo_back = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&echo_back, 1, (int)std::chrono::milliseconds(flood_no_progress).count()), 1);
    frame->connection.more_to_read = 1;  // as if the last reading ran out of time
    frame->paint_owed = MW_PAINT_OWED;
    frame->paint_owed_since_us = xirr_gettimeofday_useconds() - MW_PAINT_WAIT_US;
    wxIdleEvent waiting;
    frame->ProcessWindowEvent(waiting);
    EXPECT_EQ(shown().find("late line"), std::string::npos);
    EXPECT_EQ(frame->idle_waits_for_paint, 1);
    EXPECT_FALSE(waiting.MoreRequested());
    paint_comes();
    EXPECT_EQ(frame->idle_waits_for_paint, 0);
    // The paint woke idle time, which reads on.
    until_done([&] { return shown().find("late line") != std::string::npos; }, [] { return (int64_t)0; },
               [] {
                   wxYield();
                   wxMilliSleep(5);
               });
    EXPECT_NE(shown().find("late line"), std::string::npos);
}

TEST_F(MainFrame, ServerClosingIsReportedOnceWithTheLoginHint)
{
    start_server(qtest::tls_behaviour::greet_and_close);
    open_frame();
    ASSERT_TRUE(tick_until_shown("Connection closed by server.")) << shown();
    tick(20);
    std::string text = shown();
    EXPECT_EQ(count(text, "Connection closed by server."), 1) << text;
    EXPECT_EQ(count(text, "To log in again, type 'connect' or use the File / Connect menu option."), 1) << text;
    EXPECT_EQ(count(text, "Connection to server lost."), 0) << text;
    EXPECT_EQ(frame->login_state, XIRR_LOGIN_NONE);
}

TEST_F(MainFrame, ClosedPortShowsConnectingThenTheFailureWithTheLoginHintOnce)
{
    start_server(qtest::tls_behaviour::echo);
    int port = server.port();
    server.stop();
    setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    open_frame();
    // The connect advances across ticks: the refusal may need a few to arrive.
    ASSERT_TRUE(tick_until_shown("To log in again")) << shown();
    tick(5);
    std::string text = shown();
    EXPECT_EQ(count(text, "Connecting to server..."), 1) << text;
    EXPECT_EQ(count(text, "Unable to connect to server."), 1) << text;
    EXPECT_EQ(count(text, "To log in again"), 1) << text;
}

// File > Disconnect while the connect is under way ends it at once and says so, whichever step it waits
// in: the name lookup (a name server that never answers), the TCP connect (a black-holed port) or the
// TLS handshake (a server that accepts and never speaks). It never answers "not connected".
TEST_F(MainFrame, DisconnectDuringAConnectAttemptEndsItAndSaysSo)
{
    for (const char *step : {"name lookup", "TCP connect", "TLS handshake"}) {
        SCOPED_TRACE(step);
        qtest::byte_server stalled;
        std::string step_name = step;
        if (step_name == "name lookup") {
            qtest::gated_lookup_install();
            setenv("QUILLET_GAME_SERVER", "localhost:4000", 1);
        } else if (step_name == "TCP connect") {
            ASSERT_EQ(stalled.start_black_hole(), 1);
            setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(stalled.port())).c_str(), 1);
        } else {
            ASSERT_TRUE(stalled.start({qtest::byte_script{qtest::stall_ms(20000)}}));
            setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(stalled.port())).c_str(), 1);
        }
        open_frame();
        tick(3);
        ASSERT_EQ(frame->connection.is_connecting(), 1) << shown();
        int64_t start = xirr_gettimeofday_useconds();
        frame->verify_disconnect();
        int64_t took_ms = (xirr_gettimeofday_useconds() - start) / 1000;
        EXPECT_EQ(frame->connection.is_connecting(), 0);
        EXPECT_LT(took_ms, 1000);  // generous: the attempt itself would have lasted 5 to 10 s
        tick(5);
        std::string text = shown();
        EXPECT_EQ(count(text, "Connection attempt cancelled."), 1) << text;
        EXPECT_EQ(count(text, "To log in again"), 1) << text;
        EXPECT_EQ(count(text, "You are not connected to the server."), 0) << text;
        EXPECT_EQ(count(text, "Unable to connect to server."), 0) << text;
        EXPECT_EQ(frame->connection.socket.state, XIRR_TCP_UNCONNECTED);
        // Disconnect again now says what it always said offline.
        frame->verify_disconnect();
        EXPECT_EQ(count(shown(), "You are not connected to the server."), 1) << shown();
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        frame = nullptr;
        if (step_name == "name lookup") {
            EXPECT_TRUE(qtest::gated_lookup_uninstall());
        }
        stalled.stop();
    }
}

TEST_F(MainFrame, QueuedMessagesPrintOnTheNextTickInOrder)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    tick();
    frame->queue_message("first ");
    frame->queue_message("second");
    EXPECT_EQ(shown().find("first second"), std::string::npos);
    tick();
    EXPECT_NE(shown().find("first second"), std::string::npos) << shown();
    EXPECT_EQ(frame->pending_messages_waiting, 0);
}

// Offered and called by nothing: reset_stream_state takes the framing back to plain text and drops the
// unsent lines with the connection left standing; close_game_socket does the same and closes the socket,
// without the messages and resets of connection_closed.
TEST_F(MainFrame, ResetStreamStateAndCloseGameSocketDropHalfRecordsAndUnsentLines)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    for (int i = 0; i < 250 && !frame->socket_is_connected(); i++) {
        tick();
        wxMilliSleep(20);
    }
    ASSERT_TRUE(frame->socket_is_connected()) << shown();
    for (int closing = 0; closing <= 1; closing++) {
        SCOPED_TRACE(closing ? "close_game_socket" : "reset_stream_state");
        frame->connection.framing.process_socket_data(";sname;half", 11);  // a record left open
        ASSERT_NE(frame->connection.framing.stream_state, STREAM_TEXT);
        ASSERT_EQ(append_outgoing_line("look"), 1);
        const std::string before = shown();
        if (closing)
            close_game_socket();
        else
            frame->reset_stream_state();
        EXPECT_EQ(frame->connection.framing.stream_state, STREAM_TEXT);
        EXPECT_EQ(outgoing_length, 0);
        EXPECT_EQ(frame->socket_is_connected(), closing ? 0 : 1);
        EXPECT_EQ(shown(), before);
    }
}

TEST_F(MainFrame, UnfinishedLineIsHandedOnAfterThreeIdleTicks)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    tick(3);
    frame->main_window->process_ansi_text("a prompt> ", 10);
    ASSERT_TRUE(frame->main_window->has_partial_line());
    tick(2);
    EXPECT_TRUE(frame->main_window->has_partial_line());
    tick();
    EXPECT_FALSE(frame->main_window->has_partial_line());
}

TEST_F(MainFrame, ExitCountdownEndsWithStatusZeroOnTheNinthTick)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    tick();
    exit_calls = 0;
    frame->system_shutdown_handler();
    tick(8);
    EXPECT_EQ(exit_calls, 0);
    tick();
    EXPECT_EQ(exit_calls, 1);
    EXPECT_EQ(exit_status, 0);
    // The frame destroyed itself; the configuration was saved.
    frame = nullptr;
    wxTheApp->ProcessPendingEvents();
    EXPECT_NE(qtest::read_file(std::string(xirr_client_get_config_directory()) + "/morvane.cfg"), "");
}

TEST_F(MainFrame, DiversionToADisplayThenLostConnectionSendsTextToTheMainWindowAgain)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    tick(3);
    // A display the frame does not own stands in for a popup's display; it goes away with the popups.
    xirr_ansi_display *popup = new xirr_ansi_display(frame, wxID_ANY, "popup");
    frame->output_target = popup;
    frame->connection_closed("Disconnecting.");
    popup->Destroy();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(frame->output_target, (xirr_ansi_display *)frame->main_window);
    frame->route_text("after the reconnect", 19);
    EXPECT_NE(shown().find("after the reconnect"), std::string::npos);
}

// A closed connection ends a channel diversion, if one is running, without a word in the debug log (most
// sessions end outside one); a "chudiv" from the server without a diversion is still logged.
TEST_F(MainFrame, AClosedConnectionEndsAChannelDiversionQuietly)
{
    start_server(qtest::tls_behaviour::echo);
    open_frame();
    tick(3);
    qtest::set_log_level(1);
    qtest::clear_log();
    frame->connection_closed("Disconnecting.");
    frame->process_tagged_data("chdiv", "gossip", 6);
    frame->connection_closed("Disconnecting.");
    EXPECT_FALSE(qtest::log_has("null divert channel")) << qtest::log_text();
    frame->route_text("back in the main window", 23);
    EXPECT_NE(shown().find("back in the main window"), std::string::npos);
    frame->process_tagged_data("chudiv", "", 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_channel_window::clear_divert_channel(), null divert channel?"));
}

}  // namespace
