// automap_e2e.cpp - the automap of the real client against morvane-sim's world, under the test display:
// with the character's map undocked, the floating "Morvane Map" frame opens at the panel's size, walking
// east slides the map one room step (two screenshots compared pixel by pixel), and a click on the
// compass's west arrow sends "west" to the server, which walks the player back. And the sim's own map
// bytes: its fields carry every terrain, door, road, marker and zoom a payload can.
#include "sim_harness.h"

#include <set>

#include "x_keyboard.h"

using namespace e2e;

namespace {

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
    for (qtest::helper_wait wait{std::chrono::seconds(10)}; !shown && wait.go_on();) {
        shown = window_geometry("Morvane Map", &x, &y, &w, &h);
        if (!shown) usleep(200000);
    }
    ASSERT_TRUE(shown) << "the floating map frame did not open";
    EXPECT_EQ(w, 203);
    EXPECT_EQ(h, 224);
    // The renderer is at (1, 22) in the frame, 201 pixels square, the player's room in its middle.
    const int rx = x + 1, ry = y + 22, V = 201, step = 22;
    screen_shot before, after, back;
    // The map shows rooms once the first map record is drawn; the same map twice in a row is the one
    // to compare against (the rest of the screen may blink).
    auto map_of = [&](const screen_shot &s) {
        std::vector<uint32_t> m;
        for (int py = 0; py < V; py++)
            for (int px = 0; px < V; px++) m.push_back(pixel(s, rx + px, ry + py));
        return m;
    };
    std::vector<uint32_t> previous;
    auto drawn_and_still = [&](const screen_shot &s) {
        std::vector<uint32_t> m = map_of(s);
        long rooms = 0;
        for (uint32_t p : m) rooms += p != 0;
        bool still = m == previous && rooms > 5000;
        previous = m;
        return still;
    };
    EXPECT_TRUE(screenshot_when(before, drawn_and_still, 30000, qtest::path("automap-before.png")))
        << "the map never showed rooms";

    // After the move east everything moved one room (22 pixels) to the left: compare the overlap,
    // leaving out both places of the player's marker.
    long compared = 0, equal = 0, map_pixels = 0;
    auto moved_one_room = [&](const screen_shot &now) {
        compared = equal = map_pixels = 0;
        for (int py = 0; py < V; py++)
            for (int px = 0; px + step < V; px++) {
                bool near_marker = std::abs(py - 100) <= 7 && (std::abs(px - 100) <= 7 || std::abs(px - 78) <= 7);
                if (near_marker) continue;
                uint32_t a = pixel(now, rx + px, ry + py), b = pixel(before, rx + px + step, ry + py);
                compared++;
                equal += a == b;
                map_pixels += b != 0;
            }
        return map_pixels > 5000 && equal > compared * 97 / 100;
    };
    size_t mark = sim.out.size();
    type_line("east");
    ASSERT_TRUE(sim.wait_for("game 1 recv east", 10000)) << sim.out.substr(mark);
    screenshot_when(after, moved_one_room, 30000, qtest::path("automap-after-east.png"));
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
    long same_as_start = 0;
    auto as_at_start = [&](const screen_shot &now) {
        same_as_start = 0;
        for (int py = 0; py < V; py++)
            for (int px = 0; px < V; px++) same_as_start += pixel(now, rx + px, ry + py) == pixel(before, rx + px, ry + py);
        return same_as_start > (long)V * V * 97 / 100;
    };
    screenshot_when(back, as_at_start, 30000, qtest::path("automap-back-west.png"));
    EXPECT_GT(same_as_start, (long)V * V * 97 / 100) << "back in the first room, the map is as it was";
    EXPECT_TRUE(client.running());
}

namespace {

// One "map" payload split the way the server writes it: the scroll letter, 58 lines of five sections
// and what follows the last line feed (the mode byte, if any).
struct map_lines {
    char letter = 0;
    std::vector<std::string> lines;
    std::string tail;
    explicit map_lines(const std::string &data)
    {
        if (data.empty()) return;
        letter = data[0];
        size_t pos = 1;
        for (size_t lf; (lf = data.find('\n', pos)) != std::string::npos; pos = lf + 1)
            lines.push_back(data.substr(pos, lf - pos));
        tail = data.substr(pos);
    }
};

// Logs in and walks; the map record of the last step (empty when none came).
std::string walk(tls_client &c, const std::string &command)
{
    size_t mark = c.in.size();
    if (!c.send_line(command) || !c.wait_for("mv>", 10000, mark)) return "";
    std::string data;
    return record_data(c.in, "map", data, mark) ? data : "";
}

}  // namespace

// The sim's fields carry every kind of cell a payload can: checked on the bytes the sim sends.
TEST(AutomapE2E, SimFieldsCarryEveryTerrainDoorRoadMarkerAndZoom)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    tls_client c;
    ASSERT_TRUE(c.connect_to(sim.game_port, sim.ca_file));
    ASSERT_TRUE(c.send_line("_Quillet DFLT0123456789abcdef0123456789ab 1.096-mst-alpha1"));
    ASSERT_TRUE(c.wait_for("By what name are you known? "));
    ASSERT_TRUE(c.send_line("kestrel"));
    ASSERT_TRUE(c.wait_for("Password: "));
    ASSERT_TRUE(c.send_line("hunter2"));
    ASSERT_TRUE(c.wait_for("mv>"));
    std::string data;
    for (int i = 0; i < 4; i++) data = walk(c, "east");
    ASSERT_FALSE(data.empty());
    data = walk(c, "east");  // (7, 1): the whole of the fields is in view
    map_lines m(data);
    ASSERT_EQ(m.lines.size(), 58u);
    EXPECT_EQ(m.letter, 'B');
    EXPECT_EQ(m.tail, "");

    std::set<int> terrains, passages, low, high;
    int markers = 0;
    for (int l = 47; l < 58; l++)
        for (size_t g = 0; g + 3 < m.lines[l].size(); g += 4) {
            if (m.lines[l][g + 2] == '@') continue;  // unknown room
            terrains.insert(m.lines[l][g] - 64);
            markers |= m.lines[l][g + 1] - 64;
        }
    for (int l = 0; l < 23; l++)
        for (char ch : m.lines[l]) passages.insert(ch - 64);
    for (int l = 23; l < 35; l++)
        for (char ch : m.lines[l]) low.insert(ch & 63);
    for (int l = 35; l < 47; l++)
        for (char ch : m.lines[l]) high.insert(ch & 63);
    for (int t = 0; t <= 34; t++) EXPECT_TRUE(terrains.count(t)) << "terrain " << t;
    EXPECT_EQ(markers, 1 | 2 | 4 | 8 | 16);
    for (int v : {0, 2, 3, 4}) EXPECT_TRUE(passages.count(v)) << "passage " << v;
    for (int v : {0, 2, 4}) EXPECT_TRUE(low.count(v)) << "falling diagonal " << v;
    for (int v : {0, 3, 4}) EXPECT_TRUE(high.count(v)) << "rising diagonal " << v;

    // Diagonal lanes slide diagonally; the watchtower zooms in going up and out coming down.
    walk(c, "east");  // the watchtower stair at (8, 1)
    EXPECT_EQ(map_lines(walk(c, "up")).tail, "A");
    EXPECT_EQ(map_lines(walk(c, "down")).tail, "B");
    map_lines ne(walk(c, "northeast"));
    EXPECT_EQ(ne.letter, 'E');
    EXPECT_EQ(ne.tail, "");
}
