// client_e2e.cpp - the quillet process against morvane-sim in scripted mode, under the test
// display: what the sim receives from the client (exact lines) and, where a picture is the only
// evidence, screenshots. Each test is bounded in time and stops its processes; each is skipped
// while the executable is not built in this tree.
#include "sim_harness.h"

using namespace e2e;

namespace {

// The line the sim printed as received, after "game 1 recv " ("" when none matched prefix).
std::string received_line(const sim_process &sim, const std::string &prefix)
{
    std::string key = "game 1 recv " + prefix;
    size_t at = sim.out.find(key);
    if (at == std::string::npos)
        return "";
    at += std::string("game 1 recv ").size();
    return sim.out.substr(at, sim.out.find('\n', at) - at);
}

}  // namespace

TEST(ClientE2E, ConnectsOverTlsAndSendsItsIdentificationLine)
{
    NEED_CLIENT();
    std::string script = write_script("id.script", "expect-prefix _Quillet \nsendline Hello from the sim.\nwait 3000\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv _Quillet ", 60000)) << sim.out;
    ASSERT_TRUE(sim.wait_for("game 1 step 1 expect-prefix ok", 5000));
    // "_Quillet ", the uuid (at most 32 characters, no blank; its value is the configuration
    // store's business), " " and the version.
    std::string line = received_line(sim, "_Quillet ");
    const std::string version = " 1.096-mst-alpha1";
    ASSERT_GE(line.size(), std::string("_Quillet ").size() + version.size()) << line;
    EXPECT_EQ(line.compare(line.size() - version.size(), version.size(), version), 0) << line;
    std::string uuid = line.substr(9, line.size() - 9 - version.size());
    EXPECT_LE(uuid.size(), 32u);
    EXPECT_EQ(uuid.find(' '), std::string::npos) << line;
    EXPECT_TRUE(client.running());
}

TEST(ClientE2E, MainWindowShowsColouredServerText)
{
    NEED_CLIENT();
    // Nothing after the identification line until the test has its first screenshot (it makes the file
    // "go"), then a block of bold cyan text (one parameter per escape: the display reads only the first
    // parameter of a sequence).
    std::string go = qtest::path("go");
    std::string block;
    for (int i = 0; i < 30; i++)
        block += "sendline \\e[1m\\e[36m########################################\\e[0m\n";
    std::string script = write_script("colour.script", "expect-prefix _Quillet \ntimeout 90000\nwait-file " + go +
                                                           "\n" + block + "wait 60000\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv _Quillet ", 60000)) << sim.out;
    screen_shot before, after;
    ASSERT_TRUE(take_screenshot(before));
    long cyan_before = before.count(0, 110, 170, 255, 170, 255);
    ASSERT_TRUE(qtest::write_file(go, "go"));
    ASSERT_TRUE(sim.wait_for("game 1 step 33 sendline ok", 30000)) << sim.out;
    // Cyan glyph pixels: little red, much green and blue.
    long cyan_after = 0;
    screenshot_when(after, [&](const screen_shot &s) {
        cyan_after = s.count(0, 110, 170, 255, 170, 255);
        return cyan_after - cyan_before > 1000;
    }, 30000, qtest::path("coloured-text.png"));
    EXPECT_GT(cyan_after - cyan_before, 1000) << "before " << cyan_before << ", after " << cyan_after;
    EXPECT_TRUE(client.running());
}
