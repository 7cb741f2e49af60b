// buttons_e2e.cpp - the quillet process against morvane-sim in scripted mode: the server sets hint
// buttons, the exits and a function-key caption; a real mouse click (xdotool) on a hint button and on a
// direction button sends their commands, and a hint button carrying a local debug command sends it to
// the server as a line instead of running it. A screenshot of the result is kept in the build folder.
#include <sys/stat.h>

#include <filesystem>

#include "sim_harness.h"
#include "x_keyboard.h"

using namespace e2e;

namespace {

// The frame's window on the screen (xdotool), 0 when not found.
int frame_geometry(int *x, int *y, int *w, int *h)
{
    std::string ids;
    if (!xdotool({"search", "--onlyvisible", "--name", "^Morvane"}, &ids, 10000) || ids.empty())
        return 0;
    const std::string id = ids.substr(0, ids.find('\n'));
    std::string geo;
    if (!xdotool({"getwindowgeometry", "--shell", id}, &geo, 10000)) return 0;
    auto field = [&](const char *key) {
        size_t at = geo.find(std::string(key) + "=");
        return at == std::string::npos ? -1 : atoi(geo.c_str() + at + strlen(key) + 1);
    };
    *x = field("X");
    *y = field("Y");
    *w = field("WIDTH");
    *h = field("HEIGHT");
    return *x >= 0 && *y >= 0 && *w > 0 && *h > 0;
}

bool click(int x, int y)
{
    return xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}, nullptr, 10000);
}

}  // namespace

TEST(ButtonsE2E, ClicksOnHintAndDirectionButtonsSendTheirCommands)
{
    if (!client_process::built()) GTEST_SKIP() << client_process::binary() << " is not built in this tree";
    if (!getenv("DISPLAY")) GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";
    private_display display;
    ASSERT_TRUE(display.start()) << "Xvfb did not start";

    // A character whose settings show the direction buttons and the function-key row.
    const std::string home = qtest::path("client-home");
    const std::string config = home + "/Library/Morvane";
    std::error_code made;
    std::filesystem::create_directories(config + "/char_configs", made);
    ASSERT_FALSE(made) << made.message();
    ASSERT_TRUE(qtest::write_file(config + "/char_configs/Kestrel.cfg",
                                  "<single_config>\n  <name>Kestrel</name>\n"
                                  "  <direction_button_enable>1</direction_button_enable>\n"
                                  "  <hint_button_enable>1</hint_button_enable>\n"
                                  "  <fkey_button_display>1</fkey_button_display>\n"
                                  "</single_config>\n"));
    const std::string script = qtest::path("buttons.script");
    ASSERT_TRUE(qtest::write_file(script, "expect-prefix _Quillet \n"
                                          "record login Kestrel\n"
                                          "record b1 Look\\nlook\n"
                                          "record b2 Debug file\\n//debugfilename x\n"
                                          "record dirs on AB\n"
                                          "record bf3 \\n\\nCast fire\n"
                                          "timeout 60000\n"
                                          "expect look\n"
                                          "expect //debugfilename x\n"
                                          "expect north\n"
                                          "wait 5000\n"));
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "150"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 step 6 record ok", 60000)) << sim.out;

    // The client area starts below the menu bar, whose height the test does not know, and the frame's
    // background may be painted: find the "Down" button (the block's top-left, 48 x 31 at y 2) by its
    // raised bevel, one colour along its top row and down its left column. The buttons show once the
    // client has acted on the records, so screenshots are taken until the block is there.
    int fx = 0, fy = 0, fw = 0, fh = 0, column_x = 0, top = -1;
    screen_shot shot;
    auto px = [&](int x, int y) {
        const unsigned char *p = &shot.rgb[((size_t)y * shot.width + x) * 3];
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    auto bevel_at = [&](int y) {
        const int c = px(column_x + 5, y);
        for (int x = column_x + 2; x <= column_x + 44; x++)
            if (px(x, y) != c) return false;
        for (int yy = y + 2; yy <= y + 28; yy++)
            if (px(column_x, yy) != c) return false;
        // A drawn button has its label inside the bevel; a window not yet painted is one colour there.
        for (int yy = y + 4; yy <= y + 26; yy++)
            for (int x = column_x + 4; x <= column_x + 42; x++)
                if (px(x, yy) != px(column_x + 4, y + 4)) return true;
        return false;
    };
    auto block_found = [&](const screen_shot &) {
        top = -1;
        if (!frame_geometry(&fx, &fy, &fw, &fh)) return false;
        column_x = fx + fw - 99;  // the right column: direction block, then the hint buttons
        if (column_x < 0 || column_x + 44 >= shot.width) return false;
        for (int y = fy; y + 40 < fy + fh && y + 40 < shot.height; y++) {
            if (bevel_at(y)) {
                top = y - 2;  // the block stands 2 pixels below the client area's top
                return true;
            }
        }
        return false;
    };
    screenshot_when(shot, block_found, 30000, std::string(QUILLET_BINARY_DIR) + "/buttons-e2e-before.png");
    ASSERT_GE(top, 0) << "frame at " << fx << "," << fy << " " << fw << "x" << fh;

    // Hint button 1 stands 16 pixels below the direction block (97 x 130 at y 2), 26 pixels high.
    ASSERT_TRUE(click(column_x + 48, top + 134 + 16 + 13));
    EXPECT_TRUE(sim.wait_for("game 1 recv look\n", 15000)) << sim.out;
    // Hint button 2, 33 pixels lower: its command is a local debug command, sent to the server.
    ASSERT_TRUE(click(column_x + 48, top + 134 + 49 + 13));
    EXPECT_TRUE(sim.wait_for("game 1 recv //debugfilename x\n", 15000)) << sim.out;
    // "N": the middle of the top compass row.
    ASSERT_TRUE(click(column_x + 33 + 15, top + 2 + 33 + 15));
    EXPECT_TRUE(sim.wait_for("game 1 recv north\n", 15000)) << sim.out;
    EXPECT_TRUE(sim.wait_for("game 1 step 9 expect ok", 5000)) << sim.out;

    // The debug command did not run: no debug file named "x" appeared where the client could have put it.
    struct stat st;
    EXPECT_NE(stat((home + "/x").c_str(), &st), 0);
    EXPECT_NE(stat((config + "/x").c_str(), &st), 0);
    EXPECT_TRUE(client.running());
    screen_shot after;
    EXPECT_TRUE(take_screenshot(after, std::string(QUILLET_BINARY_DIR) + "/buttons-e2e.png"));
}
