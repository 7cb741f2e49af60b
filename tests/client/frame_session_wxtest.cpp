// frame_session_wxtest.cpp - the main frame against a loopback TLS server under Xvfb: the server's echo
// negotiation switches the input line to hidden entry and back, a "login" record titles the window and
// selects the character's settings and the client status follows, divert and undivert, "qxping" and
// "qxpong", and a server-defined "//debugfilename" is sent, never run.
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ansi_display.h"
#include "client_hooks.h"
#include "frame_fixture.h"
#include "textctrl.h"
#include "config_dir.h"
#include "debug_log.h"
#include "font.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "outgoing_buffer.h"
#include "panel_fakes.h"
#include "qconfig.h"
#include "display_text.h"
#include "test_env.h"
#include "themes.h"
#include "threads.h"
#include "tls_context.h"
#include "tls_server.h"
#include "wx_env.h"

namespace {

// One TLS connection whose bytes the test sends when it likes and whose input it reads back. Plain POSIX
// and OpenSSL; every wait is bounded.
class scripted_tls_server {
public:
    // stop resets listen_fd and ctx after using them, so when TearDown has already stopped the
    // server, this second call joins, closes and frees nothing again.
    ~scripted_tls_server() { stop(); }
    // Loads the identity into a fresh server context and binds the zeroed address, port 0 on
    // loopback, so the kernel picks a free port. That port is read back with getsockname before
    // the worker starts, so port() is valid as soon as start returns true.
    bool start(const qtest::tls_identity &id)
    {
        ctx = SSL_CTX_new(TLS_server_method());
        if (!ctx || SSL_CTX_use_certificate(ctx, id.cert) != 1 || SSL_CTX_use_PrivateKey(ctx, id.key) != 1) return false;
        listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // run accepts only one connection, so the backlog of 4 is never filled.
        if (bind(listen_fd, (sockaddr *)&a, sizeof a) != 0 || listen(listen_fd, 4) != 0) return false;
        socklen_t n = sizeof a;
        getsockname(listen_fd, (sockaddr *)&a, &n);
        listen_port = ntohs(a.sin_port);
        // The worker starts last, after ctx and listen_fd are set, because run reads both without
        // the lock.
        worker = std::thread([this] { run(); });
        return true;
    }
    int port() const { return listen_port; }
    // Bytes are only queued here; the worker writes them on its next pass, so a test must tick the
    // frame before it can expect the client to have them.
    void send(const std::string &bytes)
    {
        std::lock_guard<std::mutex> lock(m);
        outgoing += bytes;
    }
    // A copy of every byte read since the connection began, so each find searches the whole stream
    // and not just what came since the last call.
    std::string received()
    {
        std::lock_guard<std::mutex> lock(m);
        return input;
    }
    void stop()
    {
        // Every loop in run checks stopping, and each of its waits lasts at most 50 ms, so the
        // join returns soon after this store.
        stopping = true;
        if (worker.joinable()) worker.join();
        if (listen_fd >= 0) close(listen_fd);
        listen_fd = -1;
        if (ctx) SSL_CTX_free(ctx);
        ctx = nullptr;
    }

private:
    // A timeout and a poll error both give false, the same as no event.
    static bool wait_fd(int fd, short events, int ms)
    {
        pollfd p{fd, events, 0};
        return poll(&p, 1, ms) > 0;
    }
    // Accepts one client, finishes the handshake on the nonblocking socket within ten seconds,
    // then alternates between flushing the queued output and one read attempt until stop or an
    // error.
    void run()
    {
        int fd = -1;
        // Polling in 50 ms steps lets stop end the wait while no client has connected.
        while (!stopping && fd < 0)
            if (wait_fd(listen_fd, POLLIN, 50)) fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) return;
        SSL *ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool ready = false;
        while (!stopping && std::chrono::steady_clock::now() < deadline) {
            int r = SSL_accept(ssl);
            if (r == 1) {
                ready = true;
                break;
            }
            int e = SSL_get_error(ssl, r);
            // Any other error ends the handshake with ready false, and the connection is freed
            // without being served.
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
            wait_fd(fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, 50);
        }
        while (ready && !stopping) {
            std::string out;
            {
                std::lock_guard<std::mutex> lock(m);
                // The swap empties the queue under the lock, so bytes queued while this batch is
                // being written go out on the next pass.
                out.swap(outgoing);
            }
            size_t done = 0;
            while (done < out.size() && !stopping) {
                int w = SSL_write(ssl, out.data() + done, (int)(out.size() - done));
                if (w > 0) {
                    done += (size_t)w;
                    continue;
                }
                int e = SSL_get_error(ssl, w);
                // A hard write error drops the connection, and the unsent rest of out is lost.
                if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
                    ready = false;
                    break;
                }
                wait_fd(fd, POLLOUT | POLLIN, 20);
            }
            char buffer[4096];
            // On the nonblocking socket this returns at once when nothing has come; the 20 ms wait
            // below then paces the loop.
            int r = SSL_read(ssl, buffer, sizeof buffer);
            if (r > 0) {
                std::lock_guard<std::mutex> lock(m);
                input.append(buffer, (size_t)r);
                // Skips the wait and goes straight back to flushing and reading, so a burst of
                // client input is drained without pauses.
                continue;
            }
            int e = SSL_get_error(ssl, r);
            // A clean close by the client or any other error ends serving.
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                wait_fd(fd, POLLIN, 20);
            else
                break;
        }
        SSL_free(ssl);
        close(fd);
    }

    SSL_CTX *ctx = nullptr;
    int listen_fd = -1;
    int listen_port = 0;
    std::atomic<bool> stopping{false};
    std::mutex m;
    std::string outgoing, input;
    std::thread worker;
};

// Set by SetUp for the free helpers below, which have no fixture to read the frame from.
xirr_mw *frame_under_test;

// One 20 ms tick of the frame, then the toolkit's pending events.
void tick() { qtest::tick_frame(frame_under_test); }

// Ticks until done() holds, for at most about ten seconds.
bool tick_until(const std::function<bool()> &done)
{
    // 500 rounds of one tick and a 20 ms sleep come to about ten seconds, plus whatever the ticks
    // themselves take.
    for (int i = 0; i < 500; i++) {
        if (done()) return true;
        tick();
        wxMilliSleep(20);
    }
    // One last check after the final tick, so a condition that became true on that tick still
    // counts.
    return done();
}

// Ticks for a while (for things that must not happen).
void tick_for(int ms)
{
    // ms / 20 rounds: tick_for(300) runs 15 ticks, and an ms below 20 runs none.
    for (int i = 0; i < ms / 20; i++) {
        tick();
        wxMilliSleep(20);
    }
}

std::string text_of(xirr_ansi_display *display) { return qtest::display_text(display); }

std::string shown() { return text_of(frame_under_test->main_window); }

class frame_session : public testing::Test {
protected:
    qtest::test_authority authority;
    scripted_tls_server server;
    xirr_mw *frame = nullptr;
    qtest::fake_status_bar status_bar;
    qtest::fake_popups popups;

    void SetUp() override
    {
        // Level 2 is the value the debug-command test expects to find unchanged at its end.
        qtest::set_log_level(2);
        qtest::tls_identity id = authority.issue({"localhost"}, {"127.0.0.1"});
        ASSERT_TRUE(server.start(id));
        ASSERT_TRUE(authority.write_pem(qtest::path("ca.pem")));
        // The CA file and the server's address go into the environment before xirr_ssl_startup
        // runs and before the frame is made.
        setenv("QUILLET_CA_FILE", qtest::path("ca.pem").c_str(), 1);
        setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
        xirr_ssl_startup();
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        frame = qtest::open_frame();  // the test drives the tick itself
        frame_under_test = frame;
        // The first tick connects; the identification line goes out a tick later.
        ASSERT_TRUE(tick_until([&] { return server.received().find("_Quillet ") != std::string::npos; }))
            << qtest::log_text();
    }
    void TearDown() override
    {
        if (frame) {
            // The fake status bar and popups are fixture members, so the frame's pointers to them
            // are cleared before the frame is closed.
            frame->status_bar_panel = nullptr;
            frame->popup_manager = nullptr;
            frame->connection.socket.close();
        }
        qtest::close_frame(frame);
        server.stop();
    }
};

TEST_F(frame_session, echo_negotiation_switches_hidden_entry)
{
    ASSERT_NE(frame->input_window, nullptr);
    EXPECT_EQ(frame->input_window->echo_enabled(), 1);
    // The negotiation bytes reach the frame only on a later tick, hence the wait for the switch.
    server.send("Password: \xff\xfe\x01");
    ASSERT_TRUE(tick_until([&] { return frame->input_window->echo_enabled() == 0; }));
    // What is typed now is sent but neither echoed nor kept.
    xirr_line_edit *edit = frame->input_window->line_edit;
    edit->ChangeValue("hunter2");
    edit->SetInsertionPointEnd();
    edit->process_enter();
    ASSERT_TRUE(tick_until([&] { return server.received().find("hunter2\n") != std::string::npos; }));
    // Hidden entry leaves no trace: the line is cleared, it is not in the log and it is not in the
    // main text.
    EXPECT_EQ(edit->GetValue(), "");
    EXPECT_FALSE(qtest::log_has("hunter2"));
    EXPECT_EQ(shown().find("hunter2"), std::string::npos) << shown();
    // The opposite negotiation comes first, with text after it in the same write, and it turns
    // echo back on.
    server.send("\xff\xfd\x01Welcome back.\n");
    ASSERT_TRUE(tick_until([&] { return frame->input_window->echo_enabled() == 1; }));
}

TEST_F(frame_session, login_titles_the_window_and_reports_the_status)
{
    // The record's body runs past a newline, and the title and the character's settings take only
    // the name before it, as the checks below show.
    server.send(";slogin;Kestrel Two\nmore;elogin;");
    ASSERT_TRUE(tick_until([&] { return frame->login_state == XIRR_LOGIN_PLAYING; }));
    EXPECT_EQ(frame->GetTitle(), "Morvane - Player Kestrel Two");
    ASSERT_NE(QConfig::get()->current_char_cfg, nullptr);
    EXPECT_EQ(QConfig::get()->current_char_cfg->name_equals("Kestrel Two"), 1);
    ASSERT_TRUE(tick_until([&] { return server.received().find("qxlstatus ") != std::string::npos; }));
    // Once the status line has gone out, the dirty flag is clear.
    EXPECT_EQ(frame->client_status_dirty, 0);
    // An 8-bit name reaches the title as the Latin-1 character it stands for.
    server.send(";slogin;\xC6lfric;elogin;");
    ASSERT_TRUE(tick_until([&] { return frame->GetTitle() != "Morvane - Player Kestrel Two"; }));
    EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8("Morvane - Player \xC3\x86lfric"));
}

TEST_F(frame_session, divert_and_undivert)
{
    // The chat display is made with the frame as its parent, and the fake popup manager returns it
    // for the name "chat".
    popups.chat = new xirr_ansi_display(frame, wxID_ANY, "chat");
    frame->popup_manager = &popups;
    server.send(";sdivert;chat;edivert;diverted line\n");
    ASSERT_TRUE(tick_until([&] { return frame->output_target == popups.chat; }));
    // The diverted line comes in the same write as the divert record, so this pause lets it reach
    // the chat before the undivert is sent.
    tick_for(100);
    server.send(";tundivert;after the diversion\n");
    ASSERT_TRUE(tick_until([&] { return shown().find("after the diversion") != std::string::npos; })) << shown();
    EXPECT_EQ(frame->output_target, frame->main_window);
    EXPECT_NE(text_of(popups.chat).find("diverted line"), std::string::npos) << text_of(popups.chat);
    EXPECT_EQ(shown().find("diverted line"), std::string::npos) << shown();
    // For an unknown name, the apology appears in the main text and output stays with the main
    // window.
    server.send(";sdivert;nosuch;edivert;");
    ASSERT_TRUE(tick_until([&] { return shown().find("Sorry, no popup window by that name has been defined.") != std::string::npos; }))
        << shown();
    EXPECT_EQ(frame->output_target, frame->main_window);
}

TEST_F(frame_session, ping_and_pong)
{
    frame->status_bar_panel = &status_bar;
    server.send(";slogin;Kestrel;elogin;");
    ASSERT_TRUE(tick_until([&] { return frame->login_state == XIRR_LOGIN_PLAYING; }));
    // Taken before the ping goes out, so the elapsed time measured later is an upper bound for the
    // sample.
    int64_t before = xirr_gettimeofday_useconds();
    frame->process_input_line("qxping", 1, XIRR_INPUT_FROM_PLAYER);
    ASSERT_TRUE(tick_until([&] { return server.received().find("qxping\n") != std::string::npos; }));
    EXPECT_NE(frame->last_ping_time, 0);
    // The reply waits a little, so the sample is a real round trip and not the clamp's 0.
    wxMilliSleep(60);
    server.send(";sevent;qxpong;eevent;");
    ASSERT_TRUE(tick_until([&] { return status_bar.samples.size() == 1; }));
    int64_t elapsed_ms = (xirr_gettimeofday_useconds() - before) / 1000;
    // The sample is the time from the ping going out to its reply: at least the server's wait, at most
    // the whole exchange as the test saw it.
    EXPECT_GE(status_bar.samples[0], 60);
    EXPECT_LE(status_bar.samples[0], elapsed_ms);
    // A second reply for the same ping is ignored.
    server.send(";sevent;qxpong;eevent;");
    // This check is for something that must not happen, so it runs for a fixed 300 ms (15 ticks)
    // rather than waiting on a condition.
    tick_for(300);
    EXPECT_EQ(status_bar.samples.size(), 1u);
}

TEST_F(frame_session, server_defined_debug_commands_are_sent_not_run)
{
    // The log file name can be null, in which case it becomes an empty string, so the
    // before-and-after comparison still holds.
    const std::string log_name = xirr_client_get_debug_logfile_name() ? xirr_client_get_debug_logfile_name() : "";
    const std::string target = qtest::path("x");
    frame->process_input_line(("//debugfilename " + target).c_str(), 0, XIRR_INPUT_FROM_SERVER);
    frame->process_input_line("//debuglevel 0", 0, XIRR_INPUT_FROM_SERVER);
    // The stream keeps order, so once the second command has arrived, the first one has arrived
    // too.
    ASSERT_TRUE(tick_until([&] { return server.received().find("//debuglevel 0\n") != std::string::npos; }));
    EXPECT_NE(server.received().find("//debugfilename " + target + "\n"), std::string::npos);
    EXPECT_EQ(std::string(xirr_client_get_debug_logfile_name() ? xirr_client_get_debug_logfile_name() : ""), log_name);
    // Still the level SetUp set, so the "//debuglevel 0" line only went to the server and was
    // never run.
    EXPECT_EQ(xirr_debug_level.load(), 2);
    // Nothing was written under the name the server gave.
    EXPECT_EQ(qtest::read_file(target), "");
}

}  // namespace
