// certificate_e2e.cpp - the whole client against morvane-sim without the sim's authority, so the game
// server's certificate does not verify: the player is asked in a dialog; Enter (the default, No) refuses
// and remembers nothing; Yes (typed with xdotool) pins it and connects; a client started again with the
// same home connects without a question.
#include "x_keyboard.h"

namespace {

const char *const DIALOG_TITLE = "Certificate not verified";

size_t count_of(const std::string &text, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
    return n;
}

// The question's window, focused; "" when it did not appear (quiet_ms without progress: progress_wait.h).
std::string focus_question(int quiet_ms)
{
    std::string out;
    for (qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)}; wait.go_on(); usleep(200000)) {
        if (!e2e::xdotool({"search", "--onlyvisible", "--name", DIALOG_TITLE}, &out) || out.empty()) continue;
        std::string window = out.substr(0, out.find('\n'));
        if (e2e::xdotool({"windowfocus", "--sync", window})) return window;
    }
    return "";
}

// Waits (bounded) until the client's debug log holds needle.
bool log_has(const std::string &log, const std::string &needle, int quiet_ms)
{
    for (qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)}; wait.go_on(); usleep(100000))
        if (qtest::read_file(log).find(needle) != std::string::npos) return true;
    return false;
}

TEST(CertificateE2e, FirstUseAsksNoRefusesYesPinsAndTheNextStartIsQuiet)
{
    NEED_CLIENT();
    e2e::sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "120"})) << sim.out;
    std::string port = std::to_string(sim.game_port);

    e2e::client_process client;
    client.env_overrides["QUILLET_CA_FILE"] = "";  // the sim's authority is unknown to the client
    ASSERT_TRUE(client.start(sim));
    std::string known_servers = client.home + "/Library/Morvane/known_servers";
    std::string debug_log = client.home + "/debug.txt";

    // Enter answers the default: No.
    ASSERT_NE(focus_question(30000), "") << "no certificate question appeared";
    ASSERT_TRUE(e2e::xdotool({"key", "Return"}));
    EXPECT_TRUE(log_has(debug_log, "connection to '127.0.0.1' port " + port + " failed: consent refused", 10000))
        << qtest::read_file(debug_log);
    EXPECT_EQ(qtest::read_file(known_servers).find("127.0.0.1 " + port), std::string::npos);
    sim.pump(500);
    EXPECT_EQ(count_of(sim.out, "recv _Quillet"), 0u) << sim.out;

    // Connect again from the input line, and say Yes this time.
    ASSERT_TRUE(e2e::focus_client());
    ASSERT_TRUE(e2e::xdotool({"type", "--delay", "40", "connect"}));
    ASSERT_TRUE(e2e::xdotool({"key", "Return"}));
    ASSERT_NE(focus_question(30000), "") << "no question at the second connect";
    ASSERT_TRUE(e2e::xdotool({"key", "alt+y"}));
    EXPECT_TRUE(sim.wait_for("recv _Quillet", 15000)) << sim.out;
    std::string pinned = qtest::read_file(known_servers);
    size_t at = pinned.find("127.0.0.1 " + port + " ");
    ASSERT_NE(at, std::string::npos) << pinned;
    EXPECT_EQ(pinned.find('\n', at) - at, ("127.0.0.1 " + port + " ").size() + 64) << "a pin, not marked verified";
    client.stop();

    // The same home again: the pinned certificate connects without a question.
    e2e::client_process again;
    again.env_overrides["QUILLET_CA_FILE"] = "";
    ASSERT_TRUE(again.start(sim));
    for (qtest::helper_wait wait{std::chrono::seconds(60)};
         count_of(sim.out, "recv _Quillet") < 2 && wait.go_on((int64_t)sim.out.size());)
        sim.pump(200);
    EXPECT_EQ(count_of(sim.out, "recv _Quillet"), 2u) << sim.out;
    std::string out;
    EXPECT_FALSE(e2e::xdotool({"search", "--onlyvisible", "--name", DIALOG_TITLE}, &out) && !out.empty())
        << "asked again";
    EXPECT_EQ(qtest::read_file(known_servers), pinned);
}

}  // namespace
