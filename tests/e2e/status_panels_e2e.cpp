// status_panels_e2e.cpp - the status panels in the real client against morvane-sim's scripted mode, seen
// through screenshots: a fight moves the enemy bar and then empties it, the group display grows and
// shrinks with its members, and the ping figure appears once the first "qxpong" is answered.
#include "sim_harness.h"

using namespace e2e;

namespace {

// Colours only these panels draw (the toolkit copies them to the screen unchanged).
long enemy_pixels(const screen_shot &s) { return s.count(126, 130, 62, 66, 30, 34); }      // (128, 64, 32)
long group_health_pixels(const screen_shot &s) { return s.count(158, 162, 0, 2, 0, 2); }   // (160, 0, 0)
long ping_pixels(const screen_shot &s) { return s.count(0, 30, 230, 255, 0, 30); }         // green text

TEST(StatusPanelsE2E, FightGroupAndPingAsThePlayerSeesThem)
{
    if (!client_process::built()) GTEST_SKIP() << client_process::binary() << " is not built in this tree";
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";
    const std::string one = "150 300 80 120 90 100 Kestrel";
    const std::string three = one + "\\n40 60 12 20 70 90 Brannoc\\n20 20 0 0 30 30 -Fido-";
    // Steps: 1 expect, 2 wait, 3-8 records, 9 sendline (phase one), 10 wait, 11-12 records,
    // 13 sendline (phase two), 14 wait, 15 tag, 16 record, 17 sendline (phase three), 18 timeout,
    // 19 expect qxping, 20 record, 21 sendline (phase four), 22 wait.
    std::string script = "expect-prefix _Quillet \nwait 1500\n"
                         "record login Kestrel\nrecord skystate 111 3 720 12:00 pm\nrecord hp 150 300 80 120 90 100\n"
                         "record xpp 500\nrecord group " + one + "\nrecord enemyhp 80 a sewer rat\n"
                         "sendline phase one\nwait 12000\n"
                         "record enemyhp 30 a sewer rat\nrecord group " + three + "\nsendline phase two\nwait 4000\n"
                         "tag ncombat\nrecord group " + one + "\nsendline phase three\n"
                         "timeout 40000\nexpect qxping\nrecord event qxpong\nsendline phase four\nwait 60000\n";
    std::string path = qtest::path("status.script");
    ASSERT_TRUE(qtest::write_file(path, script));
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", path, "--once", "--exit-after", "150"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));

    screen_shot fight80, fight30, after_fight, with_ping;
    ASSERT_TRUE(sim.wait_for("game 1 step 9 sendline ok", 60000)) << sim.out;
    sleep(2);
    ASSERT_TRUE(take_screenshot(fight80, qtest::path("status-fight.png")));
    ASSERT_TRUE(sim.wait_for("game 1 step 13 sendline ok", 30000)) << sim.out;
    sleep(2);
    ASSERT_TRUE(take_screenshot(fight30, qtest::path("status-group.png")));
    ASSERT_TRUE(sim.wait_for("game 1 step 17 sendline ok", 30000)) << sim.out;
    sleep(2);
    ASSERT_TRUE(take_screenshot(after_fight));
    ASSERT_TRUE(sim.wait_for("game 1 step 21 sendline ok", 45000)) << sim.out;
    sleep(2);
    ASSERT_TRUE(take_screenshot(with_ping, qtest::path("status-ping.png")));

    // The enemy bar: 80 %, then 30 % (less of its colour), then empty once the fight ends.
    EXPECT_GT(enemy_pixels(fight30), 50);
    EXPECT_GT(enemy_pixels(fight80), enemy_pixels(fight30) * 2);
    EXPECT_EQ(enemy_pixels(after_fight), 0);
    // The group display grows with Brannoc (and Fido's compact row) and shrinks back when they leave.
    EXPECT_GT(group_health_pixels(fight80), 20);
    EXPECT_GT(group_health_pixels(fight30), group_health_pixels(fight80) + 20);
    EXPECT_EQ(group_health_pixels(after_fight), group_health_pixels(fight80));
    // No ping figure until the first answered "qxping"; green digits after it.
    EXPECT_EQ(ping_pixels(after_fight), 0);
    EXPECT_GT(ping_pixels(with_ping), 8);  // a one-digit figure draws only a few green pixels
    EXPECT_TRUE(client.running());
}

}  // namespace
