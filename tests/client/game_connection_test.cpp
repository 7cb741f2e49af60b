// game_connection_test.cpp - the game connection without a display, against loopback TLS and byte servers
// and a sink that records every event: the identification line one tick after connecting, each way a
// connection ends reported once with its text, failed connects and why they are logged, a close from
// inside a record, the tick's reading bracketed once, a connect that advances across ticks, and the
// player's answer about a certificate that does not verify (through a recording consent hook).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "byte_server.h"
#include "debug_log.h"
#include "game_connection.h"
#include "gated_lookup.h"
#include "resolver.h"
#include "outgoing_buffer.h"
#include "qconfig.h"
#include "test_env.h"
#include "threads.h"
#include "tls_context.h"
#include "tls_server.h"

namespace {

// Every event as one short text, in order; text runs are collected apart.
struct recording_sink : xirr_stream_sink {
    std::vector<std::string> events;
    std::string text;
    xirr_game_connection *close_on_record = nullptr;  // closes the connection from inside a record
    int record_cost_ms = 0;        // each record takes at least this long, like a login laying out the frame
    bool text_in_events = false;   // text runs also go into events, to check their order with records

    void route_text(const char *t, int32_t n) override
    {
        text.append(t, (size_t)n);
        if (text_in_events) events.push_back("text " + std::string(t, (size_t)n));
    }
    void process_tagged_data(const char *name, const char *data, int32_t) override
    {
        events.push_back(std::string("record ") + name + " " + data);
        if (record_cost_ms > 0) xirr_sleep_ms(record_cost_ms);
        if (close_on_record) close_on_record->close("Disconnecting.");
    }
    void set_normal_entry() override { events.push_back("normal_entry"); }
    void set_hidden_entry() override { events.push_back("hidden_entry"); }
    void ring_bell() override { events.push_back("bell"); }
    void begin_socket_batch() override { events.push_back("begin"); }
    void end_socket_batch() override { events.push_back("end"); }
    void show_connecting() override { events.push_back("connecting"); }
    void show_connected(const char *notice) override { events.push_back(std::string("connected '") + notice + "'"); }
    void show_connection_closed(const char *reason) override { events.push_back(std::string("closed ") + reason); }

    int count(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &e : events) n += e.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The events other than the batch brackets, joined with "; ".
    std::string story() const
    {
        std::string all;
        for (const std::string &e : events)
            if (e != "begin" && e != "end") all += (all.empty() ? "" : "; ") + e;
        return all;
    }
};

// The consent hook of these tests: answers as told and records each question. Inside the question it can
// poll the connection (a tick arriving under the modal dialog) or close it (the player disconnects).
struct recording_consent {
    int answer = 0;
    std::vector<std::string> questions;  // "host port why|fingerprint"
    xirr_game_connection *poll_inside = nullptr;
    xirr_game_connection *close_inside = nullptr;
    std::string events_after_inner_polls;  // the sink's story after the inner polls

    static int hook(const xirr_certificate_question *q, void *context)
    {
        recording_consent *c = (recording_consent *)context;
        c->questions.push_back(std::string(q->host) + " " + std::to_string(q->port) + " " + q->why + "|" +
                               q->fingerprint);
        if (c->poll_inside)
            for (int i = 0; i < 3; i++) c->poll_inside->poll(10000);
        if (c->close_inside) c->close_inside->close("Disconnecting.");
        return c->answer;
    }
};

class game_connection : public testing::Test {
protected:
    qtest::test_authority authority;
    qtest::tls_server server;
    recording_sink sink;
    xirr_game_connection connection{&sink};

    void SetUp() override
    {
        qtest::set_log_level(1);
        std::string ca = qtest::path("ca.pem");
        ASSERT_TRUE(authority.write_pem(ca));
        setenv("QUILLET_CA_FILE", ca.c_str(), 1);
        xirr_ssl_startup();
        connection.known_servers.set_directory(qtest::home().c_str());
        snprintf(uuid, sizeof uuid, "%s", "0123456789abcdef");
        xirr_outgoing_buffer_clear();
    }
    void TearDown() override
    {
        connection.close_quietly();
        server.stop();
    }
    void point_at(int port) { setenv("QUILLET_GAME_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1); }
    void start_server(qtest::tls_behaviour behaviour)
    {
        ASSERT_TRUE(server.start(authority.issue({"localhost"}, {"127.0.0.1"}), behaviour));
        point_at(server.port());
    }
    // Polls every 10 ms until done() holds, for at most five seconds.
    template <class F> bool poll_until(F done)
    {
        for (int i = 0; i < 500; i++) {
            if (done()) return true;
            connection.poll(10000);
            xirr_sleep_ms(10);
        }
        return done();
    }
    // Starts a connect and polls until it is over (connected, or closed and reported). true when over.
    bool connect_and_wait()
    {
        connection.connect(0);
        return poll_until([&] { return !connection.is_connecting(); });
    }
    // The known-servers file ("" when there is none).
    std::string known_servers_file() { return qtest::read_file(connection.known_servers.file_path()); }
};

TEST_F(game_connection, identification_line_goes_out_one_tick_after_connecting)
{
    start_server(qtest::tls_behaviour::echo);
    connection.poll(10000);  // starts the connect; the handshake goes on over the next ticks
    // Usually still connecting here; a loopback peer that answers between the tick's two handshake steps
    // (this thread descheduled in between) lets the handshake finish in this first tick.
    if (connection.is_connected() == 0) {
        EXPECT_EQ(sink.story(), "connecting");
        EXPECT_EQ(connection.is_connecting(), 1);
    }
    // The tick that completes the connect queues the line but neither reads nor writes.
    ASSERT_TRUE(poll_until([&] { return sink.count("connected") > 0; }));
    EXPECT_EQ(sink.story(), "connecting; connected ''");
    EXPECT_EQ(connection.is_connected(), 1);
    EXPECT_EQ(std::string(outgoing_buffer, (size_t)outgoing_length), "_Quillet 0123456789abcdef 1.096-mst-alpha1\n");
    EXPECT_EQ(sink.count("begin"), 0);
    connection.poll(10000);  // writes
    EXPECT_EQ(outgoing_length, 0);
    ASSERT_TRUE(poll_until([&] { return sink.text.find("_Quillet ") != std::string::npos; }));
    EXPECT_EQ(sink.text, "_Quillet 0123456789abcdef 1.096-mst-alpha1\n");
    // The tick's reading is bracketed once, however many pieces arrive.
    EXPECT_EQ(sink.count("begin"), sink.count("end"));
    EXPECT_EQ(sink.events[2], "begin");
    EXPECT_EQ(connection.known_servers.check("127.0.0.1", server.port(), std::string(64, '0').c_str(), nullptr, 0),
              XIRR_KNOWN_SERVER_VERIFIED);  // a verified server is remembered as such
}

TEST_F(game_connection, each_way_a_connection_ends_is_reported_once)
{
    struct row {
        qtest::tls_behaviour behaviour;
        const char *reported;
    };
    const row rows[] = {
        {qtest::tls_behaviour::greet_and_close, "closed Connection closed by server."},
        {qtest::tls_behaviour::greet_and_drop, "closed Connection closed by server."},
        {qtest::tls_behaviour::greet_and_reset, "closed Connection to server lost."},
        {qtest::tls_behaviour::greet_and_garbage, "closed Connection to server lost."},
    };
    for (const row &r : rows) {
        qtest::tls_server peer;
        ASSERT_TRUE(peer.start(authority.issue({"localhost"}, {"127.0.0.1"}), r.behaviour));
        point_at(peer.port());
        sink.events.clear();
        sink.text.clear();
        connection.connect_attempted = 0;
        ASSERT_TRUE(poll_until([&] { return sink.count("closed") > 0; })) << r.reported;
        for (int i = 0; i < 10; i++) connection.poll(10000);  // quiet after the report
        EXPECT_EQ(sink.story(), std::string("connecting; connected ''; ") + r.reported) << r.reported;
        EXPECT_EQ(sink.text, "hello\n") << r.reported;
        EXPECT_EQ(connection.was_connected, 0);
        EXPECT_EQ(connection.is_connected(), 0);
        peer.stop();
    }
}

TEST_F(game_connection, a_closed_port_is_reported_once_and_leaves_nothing_queued)
{
    // A closed port.
    start_server(qtest::tls_behaviour::echo);
    int port = server.port();
    server.stop();
    point_at(port);
    for (int i = 0; i < 5; i++) connection.poll(10000);
    EXPECT_EQ(sink.story(), "connecting; closed Unable to connect to server. 127.0.0.1 port " + std::to_string(port) +
                                " refused the connection (no game server is listening there).");
    EXPECT_EQ(outgoing_length, 0);
}

// A server that accepts and never speaks: every tick returns while the handshake waits, and the attempt
// ends at the handshake's bound.
TEST_F(game_connection, a_silent_peer_never_holds_a_tick_and_is_given_up_at_the_handshake_bound)
{
    qtest::byte_server silent;
    ASSERT_TRUE(silent.start({qtest::byte_script{qtest::stall_ms(20000)}}));
    point_at(silent.port());
    connection.socket.handshake_timeout_ms = 1500;
    int64_t start = xirr_gettimeofday_useconds();
    EXPECT_EQ(connection.connect(0), 1);  // under way
    for (int i = 0; i < 3; i++) connection.poll(10000);
    // The handshake can only end when the server speaks or the bound passes: a poll that returned while
    // it is still under way did not wait for it.
    EXPECT_EQ(connection.is_connecting(), 1);
    EXPECT_EQ(connection.socket.state, XIRR_TCP_SSL_CONNECTING);
    EXPECT_EQ(sink.story(), "connecting");
    EXPECT_EQ(connection.connect(0), 1);  // asking again while connecting lets the first attempt go on
    EXPECT_EQ(sink.story(), "connecting");
    ASSERT_TRUE(poll_until([&] { return sink.count("closed") > 0; }));
    int64_t took_ms = (xirr_gettimeofday_useconds() - start) / 1000;
    EXPECT_GE(took_ms, 1400);
    EXPECT_LT(took_ms, 5000);
    EXPECT_EQ(sink.story(), "connecting; closed Unable to connect to server. 127.0.0.1 port " +
                                std::to_string(silent.port()) +
                                " took the connection but did not complete a secure (TLS) handshake within 2 seconds.");
    EXPECT_EQ(connection.is_connecting(), 0);
    silent.stop();
}

// A disconnect typed while the connect is under way ends it, reported once.
TEST_F(game_connection, a_close_while_connecting_ends_the_attempt)
{
    qtest::byte_server silent;
    ASSERT_TRUE(silent.start({qtest::byte_script{qtest::stall_ms(20000)}}));
    point_at(silent.port());
    connection.connect(0);
    connection.poll(10000);
    ASSERT_EQ(connection.is_connecting(), 1);
    connection.close("Disconnecting.");
    for (int i = 0; i < 5; i++) connection.poll(10000);
    EXPECT_EQ(sink.story(), "connecting; closed Disconnecting.");
    EXPECT_EQ(connection.is_connecting(), 0);
    EXPECT_EQ(connection.socket.state, XIRR_TCP_UNCONNECTED);
    silent.stop();
}

// The server's name is looked up by a name server that takes its time: every tick meanwhile returns at
// once, and the connect goes on from the answer.
TEST_F(game_connection, a_slow_lookup_never_holds_a_tick_and_the_connect_goes_on_after_it)
{
    qtest::gated_lookup_install();
    start_server(qtest::tls_behaviour::echo);
    setenv("QUILLET_GAME_SERVER", ("localhost:" + std::to_string(server.port())).c_str(), 1);
    qtest::set_log_level(2);
    connection.poll(10000);  // the first tick starts the connect with the lookup
    for (int i = 0; i < 20; i++) {
        connection.poll(10000);  // returns though the name server has not answered
        xirr_sleep_ms(5);
    }
    ASSERT_TRUE(qtest::gated_lookup_wait_started(1, 10000));
    EXPECT_EQ(qtest::gated_lookup_ended(), 0);
    EXPECT_EQ(sink.story(), "connecting");
    EXPECT_EQ(connection.is_connecting(), 1);
    EXPECT_EQ(connection.is_connected(), 0);
    EXPECT_EQ(connection.socket.state, XIRR_TCP_UNCONNECTED);

    qtest::gated_lookup_open();
    ASSERT_TRUE(poll_until([&] { return sink.count("connected") > 0; }));
    EXPECT_EQ(sink.story(), "connecting; connected ''");
    EXPECT_EQ(connection.is_connected(), 1);
    EXPECT_TRUE(qtest::log_has("dns lookup ok, address 'localhost', port " + std::to_string(server.port())));
    EXPECT_TRUE(qtest::gated_lookup_uninstall());
}

// A disconnect while the name is looked up ends the attempt at once and for good: the late answer
// starts no connect. The same for a connection object that goes away meanwhile (the frame closing):
// its lookup is left to end on its own and touches nothing of it; started while the first still hung,
// it waited for that same lookup rather than starting another. A new connect afterwards works.
TEST_F(game_connection, a_close_or_the_end_of_the_connection_during_a_lookup_leaves_it_behind)
{
    qtest::gated_lookup_install();
    start_server(qtest::tls_behaviour::echo);
    setenv("QUILLET_GAME_SERVER", ("localhost:" + std::to_string(server.port())).c_str(), 1);
    connection.connect(0);
    connection.poll(10000);
    ASSERT_EQ(connection.is_connecting(), 1);
    connection.close("Disconnecting.");
    EXPECT_EQ(connection.is_connecting(), 0);

    recording_sink other_sink;
    xirr_game_connection *other = new xirr_game_connection(&other_sink);
    other->known_servers.set_directory(qtest::home().c_str());
    other->connect(0);
    other->poll(10000);
    ASSERT_EQ(other->is_connecting(), 1);
    EXPECT_EQ(xirr_host_lookup_worker_count(), 1);
    delete other;
    ASSERT_TRUE(qtest::gated_lookup_wait_started(1, 10000));

    qtest::gated_lookup_open();
    ASSERT_TRUE(qtest::gated_lookup_wait_freed(10000));  // both workers ended and freed their lookups
    for (int i = 0; i < 10; i++) {
        connection.poll(10000);
        xirr_sleep_ms(5);
    }
    EXPECT_EQ(sink.story(), "connecting; closed Disconnecting.");
    EXPECT_EQ(other_sink.story(), "connecting");
    EXPECT_EQ(connection.socket.state, XIRR_TCP_UNCONNECTED);
    EXPECT_EQ(server.handshakes(), 0);

    ASSERT_TRUE(connect_and_wait());
    EXPECT_EQ(connection.is_connected(), 1);
    EXPECT_EQ(sink.story(), "connecting; closed Disconnecting.; connecting; connected ''");
    EXPECT_TRUE(qtest::gated_lookup_uninstall());
}

// A name server that never answers: the attempt ends at the lookup's time limit with a message that says
// so, and reconnecting again and again meanwhile (each attempt timing out or cancelled) starts no second
// lookup: every attempt waits for the one that hangs, so no thread is left behind per attempt.
TEST_F(game_connection, a_hung_name_server_times_out_and_reconnects_leave_one_lookup)
{
    qtest::gated_lookup_install();
    setenv("QUILLET_GAME_SERVER", "localhost:4000", 1);
    connection.lookup_timeout_ms = 200;
    qtest::set_log_level(1);
    int64_t start = xirr_gettimeofday_useconds();
    connection.connect(0);
    ASSERT_TRUE(poll_until([&] { return !connection.is_connecting(); }));
    int64_t took_ms = (xirr_gettimeofday_useconds() - start) / 1000;
    EXPECT_GE(took_ms, 200);
    EXPECT_LT(took_ms, 4000);
    EXPECT_EQ(sink.story(), "connecting; closed Unable to look up address for game server. No name server answered "
                            "for 'localhost' within 1 second.");
    EXPECT_TRUE(qtest::log_has("connection to 'localhost' port 4000 failed: the name lookup timed out"));

    for (int attempt = 0; attempt < 24; attempt++) {
        connection.connect(0);
        connection.poll(10000);
        EXPECT_EQ(connection.is_connecting(), 1) << attempt;
        if (attempt % 2) connection.close(XIRR_GAME_CLOSED_CANCELLED);
        else ASSERT_TRUE(poll_until([&] { return !connection.is_connecting(); })) << attempt;
        // Counted by the lookups' start on this thread: the one hung worker, whatever the attempts did.
        EXPECT_EQ(xirr_host_lookup_worker_count(), 1) << attempt;
    }
    EXPECT_EQ(qtest::gated_lookup_started(), 1);
    EXPECT_EQ(sink.count("closed"), 25);
    EXPECT_EQ(sink.count("closed " XIRR_GAME_CLOSED_CANCELLED), 12);

    // When the name server finally answers, the next attempt goes on from a fresh lookup as usual.
    qtest::gated_lookup_open();
    EXPECT_TRUE(qtest::gated_lookup_uninstall());
    EXPECT_EQ(xirr_host_lookup_worker_count(), 0);
}

// A name that does not resolve keeps its text and names the host, whether the name server says so late or
// the name is refused without asking one; the log names host and port.
TEST_F(game_connection, a_name_that_does_not_resolve_is_reported_with_the_name)
{
    struct row {
        const char *name;
        std::string host;
        bool stand_in;  // the gated name server, answering "not found"
    };
    const row rows[] = {
        {"name server answers not found", "localhost", true},
        {"a label too long for any name", std::string(64, 'a') + ".invalid", false},
    };
    for (const row &r : rows) {
        if (r.stand_in) {
            qtest::gated_lookup_install();
            qtest::gated_lookup_set_found(false);
        }
        setenv("QUILLET_GAME_SERVER", (r.host + ":4000").c_str(), 1);
        qtest::set_log_level(1);
        qtest::clear_log();
        sink.events.clear();
        connection.connect(0);
        if (r.stand_in) {
            connection.poll(10000);
            EXPECT_EQ(connection.is_connecting(), 1) << r.name;
            qtest::gated_lookup_open();
        }
        ASSERT_TRUE(poll_until([&] { return !connection.is_connecting(); })) << r.name;
        EXPECT_EQ(sink.story(), "connecting; closed Unable to look up address for game server. No address was found for '" +
                                    r.host + "'.")
            << r.name;
        EXPECT_TRUE(qtest::log_has("connection to '" + r.host + "' port 4000 failed: no address for the name"))
            << r.name << ": " << qtest::log_text();
        if (r.stand_in) {
            EXPECT_TRUE(qtest::gated_lookup_uninstall()) << r.name;
        }
    }
}

TEST_F(game_connection, a_close_from_inside_a_record_is_reported_once_and_ends_the_tick)
{
    start_server(qtest::tls_behaviour::echo);
    ASSERT_TRUE(connect_and_wait());
    ASSERT_EQ(connection.is_connected(), 1);
    xirr_outgoing_buffer_clear();
    append_outgoing_string(";squit;now;equit;after the close\n");
    sink.close_on_record = &connection;
    ASSERT_TRUE(poll_until([&] { return sink.count("closed") > 0; }));
    for (int i = 0; i < 5; i++) connection.poll(10000);
    EXPECT_EQ(sink.story(), "connecting; connected ''; record quit now; closed Disconnecting.");
    // The rest of the piece is still framed (as text); nothing is read or written after it.
    EXPECT_EQ(sink.text, "after the close\n");
    EXPECT_EQ(connection.framing.stream_state, STREAM_TEXT);
    EXPECT_EQ(outgoing_length, 0);
}

TEST_F(game_connection, a_burst_of_costly_records_is_spread_over_ticks_in_stream_order)
{
    start_server(qtest::tls_behaviour::echo);
    ASSERT_TRUE(connect_and_wait());
    ASSERT_EQ(connection.is_connected(), 1);
    xirr_outgoing_buffer_clear();
    // 300 records in one write (6900 bytes: one or two pieces) at a millisecond each, then text.
    std::string burst;
    for (int i = 0; i < 300; i++) burst += ";slogin;K" + std::to_string(i) + ";elogin;";
    append_outgoing_string((burst + "after the burst\n").c_str());
    sink.record_cost_ms = 1;
    sink.text_in_events = true;
    int most_in_one_tick = 0;
    bool second_sent = false;
    for (int tick = 0; tick < 500 && sink.text.find("second") == std::string::npos; tick++) {
        int before = sink.count("record");
        connection.poll(10000);
        int handled = sink.count("record") - before;
        if (handled > most_in_one_tick) most_in_one_tick = handled;
        // Newer bytes arrive while the burst's rest is still held: they must wait behind it.
        if (handled > 0 && !second_sent) {
            append_outgoing_string("second\n");
            second_sent = true;
        }
        xirr_sleep_ms(2);
    }
    // A 10 ms budget and records of at least 1 ms each: the clock stops the reading within the piece.
    EXPECT_LE(most_in_one_tick, 11);
    ASSERT_EQ(sink.count("record"), 300);
    EXPECT_EQ(sink.text, "after the burst\nsecond\n");
    std::vector<std::string> expected;
    for (int i = 0; i < 300; i++) expected.push_back("record login K" + std::to_string(i));
    std::vector<std::string> got;
    for (const std::string &e : sink.events)
        if (e.rfind("record", 0) == 0 || e.rfind("text", 0) == 0) got.push_back(e);
    ASSERT_GE(got.size(), 301u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 300), expected);
    EXPECT_EQ(sink.count("begin"), sink.count("end"));
}

// A reading that ran out of time says so (more_to_read), and read_more goes on from there between ticks:
// the held rest of the piece first, then the socket, every record and run in stream order, each call
// bracketed once, and nothing at all once the socket was found empty.
TEST_F(game_connection, reading_on_between_ticks_continues_where_the_time_ran_out)
{
    start_server(qtest::tls_behaviour::echo);
    ASSERT_TRUE(connect_and_wait());
    ASSERT_EQ(connection.is_connected(), 1);
    xirr_outgoing_buffer_clear();
    std::string burst;
    for (int i = 0; i < 100; i++) burst += ";slogin;K" + std::to_string(i) + ";elogin;";
    append_outgoing_string((burst + "after the burst\n").c_str());
    sink.record_cost_ms = 2;
    sink.text_in_events = true;
    ASSERT_TRUE(poll_until([&] { return sink.count("record") > 0; }));
    ASSERT_EQ(connection.more_to_read, 1) << "a 10 ms budget cannot take 100 records of 2 ms";
    int read_on = 0;  // calls of read_more that framed something
    for (int i = 0; i < 500 && sink.text.empty(); i++) {
        if (connection.more_to_read) {
            int64_t before = connection.bytes_framed;
            connection.read_more(10000);
            read_on += connection.bytes_framed != before;
        } else {
            connection.poll(10000);  // the echo lagged: the socket was empty for a moment
            xirr_sleep_ms(2);
        }
    }
    EXPECT_GE(read_on, 2);
    ASSERT_EQ(sink.count("record"), 100);
    EXPECT_EQ(sink.text, "after the burst\n");
    std::vector<std::string> got;
    for (const std::string &e : sink.events)
        if (e.rfind("record", 0) == 0 || e.rfind("text", 0) == 0) got.push_back(e);
    ASSERT_EQ(got.size(), 101u);
    for (int i = 0; i < 100; i++) EXPECT_EQ(got[(size_t)i], "record login K" + std::to_string(i));
    EXPECT_EQ(got[100], "text after the burst\n");
    EXPECT_EQ(sink.count("begin"), sink.count("end"));

    // The socket found empty: no more to read, and read_more touches nothing.
    for (int i = 0; i < 5 && connection.more_to_read; i++) connection.read_more(10000);
    ASSERT_EQ(connection.more_to_read, 0);
    size_t events = sink.events.size();
    connection.read_more(10000);
    EXPECT_EQ(sink.events.size(), events);
    // A close forgets it.
    connection.more_to_read = 1;
    connection.close("Disconnecting.");
    EXPECT_EQ(connection.more_to_read, 0);
}

TEST_F(game_connection, bytes_held_when_the_time_ran_out_are_dropped_by_a_close)
{
    start_server(qtest::tls_behaviour::echo);
    ASSERT_TRUE(connect_and_wait());
    ASSERT_EQ(connection.is_connected(), 1);
    xirr_outgoing_buffer_clear();
    std::string burst;
    for (int i = 0; i < 100; i++) burst += ";tping;";
    append_outgoing_string(burst.c_str());
    sink.record_cost_ms = 2;
    ASSERT_TRUE(poll_until([&] { return sink.count("record") > 0; }));
    ASSERT_GT(connection.held_count, 0);
    connection.close("Disconnecting.");
    EXPECT_EQ(connection.held_count, 0);
    int records = sink.count("record");
    ASSERT_TRUE(connect_and_wait());
    // The new connection's first bytes (the echoed identification line) come with nothing of the old.
    ASSERT_TRUE(poll_until([&] { return sink.text.find('\n') != std::string::npos; }));
    EXPECT_EQ(sink.count("record"), records);
    EXPECT_EQ(sink.text, "_Quillet 0123456789abcdef 1.096-mst-alpha1\n");
}

TEST_F(game_connection, closing_from_outside_empties_the_buffer_and_resets_the_framing)
{
    start_server(qtest::tls_behaviour::echo);
    ASSERT_TRUE(connect_and_wait());
    ASSERT_EQ(connection.is_connected(), 1);
    connection.process_socket_data(";sname;half", 11);  // a record left open
    append_outgoing_line("look");
    connection.close("Disconnecting.");
    EXPECT_EQ(connection.is_connected(), 0);
    EXPECT_EQ(connection.framing.stream_state, STREAM_TEXT);
    EXPECT_EQ(outgoing_length, 0);
    for (int i = 0; i < 5; i++) connection.poll(10000);
    EXPECT_EQ(sink.count("closed"), 1);
    EXPECT_EQ(sink.events.back(), "closed Disconnecting.");
}

// A failed connect keeps its text and says why in a second sentence, naming host and port ("PORT" below);
// a refused certificate is told in the trust decision's own words (only their start is checked here).
// The log says why at level 1, with host and port.
TEST_F(game_connection, a_failed_connect_tells_the_player_and_the_log_why)
{
    struct row {
        const char *name;
        std::string why;
        std::string player;  // the whole message, or its start when it ends in "..."
    };
    const row rows[] = {
        {"closed port", "refused",
         "127.0.0.1 port PORT refused the connection (no game server is listening there)."},
        {"black hole", "connect timed out", "127.0.0.1 port PORT did not answer within 1 second."},
        {"plain text peer", "not TLS (the handshake failed)",
         "127.0.0.1 port PORT did not answer as a secure (TLS) game server."},
        {"peer that resets", "reset during the TLS handshake",
         "127.0.0.1 port PORT reset the connection during the secure (TLS) handshake."},
        {"silent peer", "TLS handshake timed out",
         "127.0.0.1 port PORT took the connection but did not complete a secure (TLS) handshake within 1 second."},
        {"certificate for another host, no one to ask", "consent refused",
         "Refused 127.0.0.1 port PORT: its certificate could not be verified (..."},
        {"pinned certificate changed", "certificate refused",
         "Refused 127.0.0.1 port PORT: its certificate has changed since it was first trusted..."},
        {"verified server now self-signed", "downgrade refused",
         "Refused 127.0.0.1 port PORT: its certificate could not be verified (..."},
    };
    for (const row &r : rows) {
        std::string name = r.name;
        qtest::byte_server bytes;
        qtest::tls_server tls;
        int port = 0;
        if (name == "closed port") {
            ASSERT_TRUE(bytes.start({qtest::byte_script{}}));
            port = bytes.port();
            bytes.stop();
        } else if (name == "black hole") {
            ASSERT_EQ(bytes.start_black_hole(), 1);
            port = bytes.port();
            connection.connect_timeout_ms = 300;
        } else if (name == "plain text peer") {
            ASSERT_TRUE(bytes.start({qtest::byte_script{qtest::send_bytes("Welcome to a plain game!\r\n\r\n"),
                                                        qtest::pause_ms(3000)}}));
            port = bytes.port();
        } else if (name == "peer that resets") {
            ASSERT_TRUE(bytes.start({qtest::byte_script{qtest::expect_bytes("\x16", 3000), qtest::reset_connection()}}));
            port = bytes.port();
        } else if (name == "silent peer") {
            ASSERT_TRUE(bytes.start({qtest::byte_script{qtest::stall_ms(20000)}}));
            port = bytes.port();
            connection.socket.handshake_timeout_ms = 1000;
        } else if (name == "certificate for another host, no one to ask") {
            ASSERT_TRUE(tls.start(authority.issue({"otherhost"}, {}), qtest::tls_behaviour::echo));
            port = tls.port();
        } else if (name == "pinned certificate changed") {
            ASSERT_TRUE(tls.start(qtest::make_self_signed("x", {"x"}), qtest::tls_behaviour::echo));
            port = tls.port();
            ASSERT_TRUE(connection.known_servers.remember("127.0.0.1", port, std::string(64, 'a').c_str()));
        } else {
            ASSERT_TRUE(tls.start(qtest::make_self_signed("x", {"x"}), qtest::tls_behaviour::echo));
            port = tls.port();
            ASSERT_TRUE(connection.known_servers.remember_verified("127.0.0.1", port, std::string(64, 'a').c_str()));
        }
        point_at(port);
        qtest::set_log_level(1);
        qtest::clear_log();
        sink.events.clear();
        ASSERT_TRUE(connect_and_wait()) << name;
        EXPECT_EQ(connection.is_connected(), 0) << name;
        EXPECT_EQ(sink.count("closed"), 1) << name;
        std::string player = r.player;
        player.replace(player.find("PORT"), 4, std::to_string(port));
        player = "closed Unable to connect to server. " + player;
        if (player.size() > 3 && player.compare(player.size() - 3, 3, "...") == 0)
            EXPECT_EQ(sink.events.back().rfind(player.substr(0, player.size() - 3), 0), 0u)
                << name << ": " << sink.events.back();
        else
            EXPECT_EQ(sink.events.back(), player) << name;
        std::string expected = "connection to '127.0.0.1' port " + std::to_string(port) + " failed: " + r.why;
        EXPECT_TRUE(qtest::log_has(expected)) << name << ": " << qtest::log_text();
        bytes.stop();
        tls.stop();
        connection.connect_timeout_ms = XIRR_GAME_CONNECT_TIMEOUT_MS;
        connection.socket.handshake_timeout_ms = XIRR_TCP_HANDSHAKE_TIMEOUT_MS;
    }
}

// First use of a server whose certificate does not verify: the player is asked once, with host, port,
// why and fingerprint. No refuses and remembers nothing; yes pins the certificate, and from then on it is
// accepted without a question.
TEST_F(game_connection, first_use_asks_the_player_and_only_yes_pins)
{
    ASSERT_TRUE(server.start(qtest::make_self_signed("localhost", {"localhost"}), qtest::tls_behaviour::echo));
    point_at(server.port());
    recording_consent consent;
    connection.set_consent_hook(recording_consent::hook, &consent);
    std::string host_port = "127.0.0.1 " + std::to_string(server.port());

    consent.answer = 0;
    qtest::clear_log();
    ASSERT_TRUE(connect_and_wait());
    ASSERT_EQ(consent.questions.size(), 1u);
    std::string question = consent.questions[0];
    EXPECT_EQ(question.rfind(host_port + " it is self-signed", 0), 0u) << question;
    EXPECT_EQ(question.size() - question.find('|') - 1, 95u) << question;  // "AB:CD:..." of SHA-256
    EXPECT_EQ(sink.count("connected"), 0);
    EXPECT_EQ(sink.events.back().rfind("closed Unable to connect to server. Refused 127.0.0.1 port " +
                                           std::to_string(server.port()) + ": ", 0),
              0u)
        << sink.events.back();
    EXPECT_NE(sink.events.back().find("was not trusted"), std::string::npos) << sink.events.back();
    EXPECT_TRUE(qtest::log_has("failed: consent refused")) << qtest::log_text();
    EXPECT_EQ(known_servers_file().find(host_port), std::string::npos) << known_servers_file();

    consent.answer = 1;
    sink.events.clear();
    ASSERT_TRUE(connect_and_wait());
    EXPECT_EQ(consent.questions.size(), 2u);
    EXPECT_EQ(connection.is_connected(), 1);
    ASSERT_EQ(sink.count("connected"), 1);
    EXPECT_NE(sink.story().find("trusted from now on"), std::string::npos) << sink.story();
    EXPECT_NE(known_servers_file().find(host_port + " " + connection.socket.trust.fingerprint_hex + "\n"),
              std::string::npos) << known_servers_file();
    connection.close("Disconnecting.");

    // Pinned: no question, no notice.
    sink.events.clear();
    ASSERT_TRUE(connect_and_wait());
    EXPECT_EQ(consent.questions.size(), 2u);
    EXPECT_EQ(connection.is_connected(), 1);
    EXPECT_EQ(sink.story(), "connecting; connected ''");
}

// Once the server verified, a certificate that does not verify is refused on that host and port without
// a question, even from a player who would say yes: self-signed, then expired.
TEST_F(game_connection, a_verified_server_is_never_downgraded_and_nobody_is_asked)
{
    recording_consent consent;
    consent.answer = 1;
    connection.set_consent_hook(recording_consent::hook, &consent);
    ASSERT_TRUE(server.start(authority.issue({"localhost"}, {"127.0.0.1"}), qtest::tls_behaviour::echo));
    int port = server.port();
    point_at(port);
    ASSERT_TRUE(connect_and_wait());
    ASSERT_EQ(connection.is_connected(), 1);
    connection.close("Disconnecting.");
    server.stop();
    std::string file = known_servers_file();

    const char *names[] = {"self-signed", "expired"};
    for (const char *name : names) {
        qtest::tls_identity id = std::string(name) == "self-signed"
                                     ? qtest::make_self_signed("127.0.0.1", {"localhost"})
                                     : authority.issue_expired({"localhost"}, {"127.0.0.1"});
        ASSERT_TRUE(server.start(id, qtest::tls_behaviour::echo, port)) << name;
        sink.events.clear();
        qtest::clear_log();
        ASSERT_TRUE(connect_and_wait()) << name;
        EXPECT_EQ(connection.is_connected(), 0) << name;
        EXPECT_TRUE(consent.questions.empty()) << name;
        std::string shown = sink.events.back();
        EXPECT_EQ(shown.rfind("closed Unable to connect to server. Refused 127.0.0.1 port " + std::to_string(port), 0),
                  0u) << shown;
        EXPECT_NE(shown.find(connection.known_servers.file_path()), std::string::npos) << shown;
        EXPECT_TRUE(qtest::log_has("port " + std::to_string(port) + " failed: downgrade refused")) << qtest::log_text();
        EXPECT_EQ(known_servers_file(), file) << name;
        server.stop();
    }
}

// While the player is being asked, the ticks that keep coming return at once; a close meanwhile (the
// player disconnects) ends the attempt, reported once, and the answer then changes nothing.
TEST_F(game_connection, ticks_under_the_question_wait_and_a_close_meanwhile_wins)
{
    ASSERT_TRUE(server.start(qtest::make_self_signed("localhost", {"localhost"}), qtest::tls_behaviour::echo));
    point_at(server.port());
    recording_consent consent;
    consent.answer = 1;
    consent.poll_inside = &connection;
    connection.set_consent_hook(recording_consent::hook, &consent);
    ASSERT_TRUE(connect_and_wait());
    EXPECT_EQ(consent.questions.size(), 1u);  // the inner polls did not ask again
    EXPECT_EQ(connection.is_connected(), 1);
    EXPECT_EQ(sink.count("connected"), 1);
    connection.close("Disconnecting.");
    ASSERT_TRUE(connection.known_servers.forget("127.0.0.1", server.port()));

    consent.poll_inside = nullptr;
    consent.close_inside = &connection;
    sink.events.clear();
    ASSERT_TRUE(connect_and_wait());
    for (int i = 0; i < 5; i++) connection.poll(10000);
    EXPECT_EQ(consent.questions.size(), 2u);
    EXPECT_EQ(sink.story(), "connecting; closed Disconnecting.");
    EXPECT_EQ(connection.is_connected(), 0);
    EXPECT_EQ(known_servers_file().find("127.0.0.1 " + std::to_string(server.port())), std::string::npos)
        << known_servers_file();
}

// Reconnecting switches TLS on again without complaint: closing resets the socket's TLS state.
TEST_F(game_connection, reconnecting_logs_no_tls_state_error)
{
    start_server(qtest::tls_behaviour::echo);
    qtest::set_log_level(3);
    qtest::clear_log();
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(connect_and_wait());
        ASSERT_EQ(connection.is_connected(), 1) << qtest::log_text();
        connection.close("Disconnecting.");
    }
    EXPECT_FALSE(qtest::log_has("already SSL enabled")) << qtest::log_text();
    EXPECT_EQ(sink.count("connected"), 3);
}

}  // namespace
