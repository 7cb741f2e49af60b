// status_panels_e2e.cpp - the status panels in the real client against morvane-sim's scripted mode, seen
// through screenshots: a fight moves the enemy bar and then empties it, the group display grows and
// shrinks with its members, and the ping figure appears once the first "qxpong" is answered.
#include "sim_harness.h"

using namespace e2e;

namespace {

// Colours only these panels draw (the toolkit copies them to the screen unchanged).
long enemy_pixels(const screen_shot &s) { return s.count(126, 130, 62, 66, 30, 34); }      // (128, 64, 32)
long group_health_pixels(const screen_shot &s) { return s.count(158, 162, 0, 2, 0, 2); }   // (160, 0, 0)
long ping_pixels(const screen_shot &s) { return s.count(0, 20, 100, 255, 0, 20); }         // green text

TEST(StatusPanelsE2E, FightGroupAndPingAsThePlayerSeesThem)
{
    if (!client_process::built()) GTEST_SKIP() << client_process::binary() << " is not built in this tree";
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";
    const std::string one = "150 300 80 120 90 100 Kestrel";
    const std::string three = one + "\\n40 60 12 20 70 90 Brannoc\\n20 20 0 0 30 30 -Fido-";
    // Steps: 1 expect, 2 wait, 3-8 records, 9 sendline (phase one), 10 timeout, 11 wait-file, 12-13 records,
    // 14 sendline (phase two), 15 wait-file, 16 tag, 17 record, 18 sendline (phase three), 19 expect qxping,
    // 20 record, 21 sendline (phase four), 22 wait. The sim holds each phase until the test has seen it
    // on the screen and made the phase's file.
    std::string go1 = qtest::path("go1"), go2 = qtest::path("go2");
    std::string script = "expect-prefix _Quillet \nwait 1500\n"
                         "record login Kestrel\nrecord skystate 111 3 720 12:00 pm\nrecord hp 150 300 80 120 90 100\n"
                         "record xpp 500\nrecord group " + one + "\nrecord enemyhp 80 a sewer rat\n"
                         "sendline phase one\ntimeout 90000\nwait-file " + go1 + "\n"
                         "record enemyhp 30 a sewer rat\nrecord group " + three + "\nsendline phase two\n"
                         "wait-file " + go2 + "\n"
                         "tag ncombat\nrecord group " + one + "\nsendline phase three\n"
                         "expect qxping\nrecord event qxpong\nsendline phase four\nwait 60000\n";
    std::string path = qtest::path("status.script");
    ASSERT_TRUE(qtest::write_file(path, script));
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", path, "--once", "--exit-after", "150"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));

    // Each screenshot is taken once the panels show what the phase's records say (the client draws on
    // its own ticks); the one after the ping is kept as a picture.
    screen_shot fight80, fight30, after_fight, with_ping;
    ASSERT_TRUE(sim.wait_for("game 1 step 9 sendline ok", 60000)) << sim.out;
    long last_enemy = -1, last_group = -1;
    screenshot_when(fight80, [&](const screen_shot &s) {
        long enemy = enemy_pixels(s), group = group_health_pixels(s);
        bool still = enemy == last_enemy && group == last_group;
        last_enemy = enemy;
        last_group = group;
        return still && enemy > 100 && group > 20;
    }, 30000);
    ASSERT_TRUE(qtest::write_file(go1, "go"));
    ASSERT_TRUE(sim.wait_for("game 1 step 14 sendline ok", 30000)) << sim.out;
    screenshot_when(fight30, [&](const screen_shot &s) {
        return enemy_pixels(s) > 50 && enemy_pixels(fight80) > enemy_pixels(s) * 2 &&
               group_health_pixels(s) > group_health_pixels(fight80) + 20;
    }, 30000);
    ASSERT_TRUE(qtest::write_file(go2, "go"));
    ASSERT_TRUE(sim.wait_for("game 1 step 18 sendline ok", 30000)) << sim.out;
    screenshot_when(after_fight, [&](const screen_shot &s) {
        return enemy_pixels(s) == 0 && group_health_pixels(s) == group_health_pixels(fight80);
    }, 30000);
    ASSERT_TRUE(sim.wait_for("game 1 step 21 sendline ok", 60000)) << sim.out;
    screenshot_when(with_ping, [&](const screen_shot &s) { return ping_pixels(s) > 15; }, 30000,
                    qtest::path("status-ping.png"));

    SCOPED_TRACE("enemy " + std::to_string(enemy_pixels(fight80)) + " " + std::to_string(enemy_pixels(fight30)) + " " +
                 std::to_string(enemy_pixels(after_fight)) + ", group " + std::to_string(group_health_pixels(fight80)) +
                 " " + std::to_string(group_health_pixels(fight30)) + " " +
                 std::to_string(group_health_pixels(after_fight)) + ", ping " + std::to_string(ping_pixels(with_ping)));
    // The enemy bar: 80 %, then 30 % (less of its colour), then empty once the fight ends.
    EXPECT_GT(enemy_pixels(fight30), 50);
    EXPECT_GT(enemy_pixels(fight80), enemy_pixels(fight30) * 2);
    EXPECT_EQ(enemy_pixels(after_fight), 0);
    // The group display grows with Brannoc (and Fido's compact row) and shrinks back when they leave.
    EXPECT_GT(group_health_pixels(fight80), 20);
    EXPECT_GT(group_health_pixels(fight30), group_health_pixels(fight80) + 20);
    EXPECT_EQ(group_health_pixels(after_fight), group_health_pixels(fight80));
    // No ping figure until the first answered "qxping" (the first goes out 15 s after start); green digits
    // after it.
    EXPECT_EQ(ping_pixels(fight80), 0);
    EXPECT_GT(ping_pixels(with_ping), 15) << "green pixels after the first qxpong";
    EXPECT_TRUE(client.running());
}

}  // namespace
