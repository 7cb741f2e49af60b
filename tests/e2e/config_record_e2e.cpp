// config_record_e2e.cpp - the "config" record end to end: the player logs in to morvane-sim's world
// from the keyboard and types "panels", the sim sends one "config" record for every section, and the
// client's next "qxlstatus" line shows the panels the records switched on.
#include "sim_harness.h"
#include "x_keyboard.h"

using namespace e2e;

namespace {

TEST(ConfigRecordE2E, PanelsCommandSwitchesThePanelsTheServerAsksFor)
{
    if (!client_process::built())
        GTEST_SKIP() << client_process::binary() << " is not built in this tree";
    private_display display;
    ASSERT_TRUE(display.start()) << "Xvfb could not be started";
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "world", "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv _Quillet ", 60000)) << sim.out;
    ASSERT_TRUE(focus_client());
    usleep(500000);
    ASSERT_TRUE(type_line("kestrel"));
    ASSERT_TRUE(sim.wait_for("game 1 recv kestrel", 10000)) << sim.out;
    ASSERT_TRUE(type_line("hunter2"));
    ASSERT_TRUE(sim.wait_for("game 1 recv qxlstatus ", 20000)) << sim.out;
    std::vector<std::string> before = status_lines(sim);
    // A new character: direction buttons (third figure) and function keys (fifth) start off.
    ASSERT_GE(before.back().size(), 8u);
    ASSERT_EQ(before.back()[2], '0') << before.back();
    ASSERT_EQ(before.back()[4], '0') << before.back();

    ASSERT_TRUE(type_line("panels"));
    ASSERT_TRUE(sim.wait_for("game 1 recv panels", 10000)) << sim.out;
    std::string expected = before.back();
    expected[2] = '1';
    expected[4] = '1';
    expected[7] = '1';  // the experience bar, on already for a new character
    // The records may be applied over more than one tick, and each tick with a change sends its own
    // status line: wait for the line that shows them all (or the last one sent when time runs out).
    std::vector<std::string> after = wait_status_lines(sim, before.size(), 20000);
    ASSERT_GT(after.size(), before.size()) << sim.out;
    for (qtest::helper_wait wait{std::chrono::seconds(20)};
         status_lines(sim).back() != expected && wait.go_on((int64_t)sim.out.size());)
        sim.pump(200);
    after = status_lines(sim);
    EXPECT_EQ(after.back(), expected);
    EXPECT_TRUE(client.running());
}

}  // namespace
