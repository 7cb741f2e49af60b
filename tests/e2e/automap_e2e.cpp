// automap_e2e.cpp - the automap of the real client against morvane-sim's world, under the test display:
// with the character's map undocked, the floating "Morvane Map" frame opens at the panel's size, walking
// east slides the map one room step (two screenshots compared pixel by pixel), and a click on the
// compass's west arrow sends "west" to the server, which walks the player back.
#include "sim_harness.h"

using namespace e2e;

namespace {

#define NEED_CLIENT()                                                                   \
    do {                                                                                \
        if (!client_process::built())                                                   \
            GTEST_SKIP() << client_process::binary() << " is not built in this tree";  \
        if (!getenv("DISPLAY"))                                                         \
            GTEST_SKIP() << "no display (run the e2e tests under xvfb-run)";            \
    } while (0)

bool xdotool(const std::vector<std::string> &args, std::string *out = nullptr)
{
    std::vector<std::string> all = {"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    return run_command(all, 20000, out) == 0;
}

// The position and size of the first visible window with that exact name.
bool window_geometry(const std::string &name, int *x, int *y, int *w, int *h)
{
    std::string out;
    if (!xdotool({"search", "--onlyvisible", "--name", "^" + name + "$", "getwindowgeometry", "--shell"}, &out))
        return false;
    auto value = [&](const std::string &key) {
        size_t at = out.find(key + "=");
        return at == std::string::npos ? -1 : atoi(out.c_str() + at + key.size() + 1);
    };
    *x = value("X");
    *y = value("Y");
    *w = value("WIDTH");
    *h = value("HEIGHT");
    return *w > 0 && *h > 0;
}

uint32_t pixel(const screen_shot &s, int x, int y)
{
    size_t i = ((size_t)y * s.width + x) * 3;
    return (uint32_t)s.rgb[i] << 16 | (uint32_t)s.rgb[i + 1] << 8 | s.rgb[i + 2];
}

void type_line(const std::string &line)
{
    xdotool({"type", "--delay", "30", line});
    xdotool({"key", "Return"});
}

}  // namespace

TEST(AutomapE2E, FloatingMapSlidesOneRoomWhenWalkingAndTheCompassWalksBack)
{
    NEED_CLIENT();
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "world", "--exit-after", "170"})) << sim.out;
    client_process client;
    // The character's settings: the map floats in its own frame.
    std::string dir = qtest::path("client-home");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    for (const char *sub : {"/Library", "/Library/Morvane", "/Library/Morvane/char_configs"})
        ASSERT_EQ(mkdir((dir + sub).c_str(), 0700), 0);
    ASSERT_TRUE(qtest::write_file(dir + "/Library/Morvane/char_configs/Kestrel.cfg",
                                  "<single_config>\n<name>Kestrel</name>\n<automap_docked>0</automap_docked>\n"
                                  "<automap_display>1</automap_display>\n<automap_size>11</automap_size>\n"
                                  "</single_config>\n"));
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv _Quillet ", 60000)) << sim.out;
    ASSERT_TRUE(xdotool({"search", "--sync", "--onlyvisible", "--name", "^Morvane$"}));
    sleep(1);
    type_line("Kestrel");
    ASSERT_TRUE(sim.wait_for("game 1 recv Kestrel", 10000)) << sim.out;
    type_line("demo");
    ASSERT_TRUE(sim.wait_for("game 1 recv <hidden>", 10000)) << sim.out;

    int x = 0, y = 0, w = 0, h = 0;
    bool shown = false;
    for (int i = 0; i < 50 && !shown; i++) {
        shown = window_geometry("Morvane Map", &x, &y, &w, &h);
        if (!shown) usleep(200000);
    }
    ASSERT_TRUE(shown) << "the floating map frame did not open";
    EXPECT_EQ(w, 203);
    EXPECT_EQ(h, 224);
    sleep(2);
    screen_shot before, after, back;
    ASSERT_TRUE(take_screenshot(before, qtest::path("automap-before.png")));

    size_t mark = sim.out.size();
    type_line("east");
    ASSERT_TRUE(sim.wait_for("game 1 recv east", 10000)) << sim.out.substr(mark);
    sleep(2);
    ASSERT_TRUE(take_screenshot(after, qtest::path("automap-after-east.png")));

    // The renderer is at (1, 22) in the frame, 201 pixels square, the player's room in its middle.
    // After the move east everything moved one room (22 pixels) to the left: compare the overlap,
    // leaving out both places of the player's marker.
    const int rx = x + 1, ry = y + 22, V = 201, step = 22;
    long compared = 0, equal = 0, map_pixels = 0;
    for (int py = 0; py < V; py++)
        for (int px = 0; px + step < V; px++) {
            bool near_marker = std::abs(py - 100) <= 7 && (std::abs(px - 100) <= 7 || std::abs(px - 78) <= 7);
            if (near_marker) continue;
            uint32_t a = pixel(after, rx + px, ry + py), b = pixel(before, rx + px + step, ry + py);
            compared++;
            equal += a == b;
            map_pixels += b != 0;
        }
    EXPECT_GT(map_pixels, 5000) << "the map shows rooms";
    EXPECT_GT(equal, compared * 97 / 100) << equal << " of " << compared << " pixels moved one room step";
    long unchanged = 0;
    for (int py = 0; py < V; py++)
        for (int px = 0; px < V; px++) unchanged += pixel(after, rx + px, ry + py) == pixel(before, rx + px, ry + py);
    EXPECT_LT(unchanged, (long)V * V * 9 / 10) << "the map did not move";

    // Hover and click the compass's west arrow: the client sends "west" and the map returns.
    mark = sim.out.size();
    xdotool({"mousemove", std::to_string(rx + 100), std::to_string(ry + 100)});
    usleep(300000);
    xdotool({"mousemove", std::to_string(rx + 20), std::to_string(ry + 100)});
    usleep(300000);
    xdotool({"click", "1"});
    ASSERT_TRUE(sim.wait_for("game 1 recv west", 10000)) << sim.out.substr(mark);
    xdotool({"mousemove", "1200", "1000"});
    sleep(2);
    ASSERT_TRUE(take_screenshot(back, qtest::path("automap-back-west.png")));
    long same_as_start = 0;
    for (int py = 0; py < V; py++)
        for (int px = 0; px < V; px++) same_as_start += pixel(back, rx + px, ry + py) == pixel(before, rx + px, ry + py);
    EXPECT_GT(same_as_start, (long)V * V * 97 / 100) << "back in the first room, the map is as it was";
    EXPECT_TRUE(client.running());
}
