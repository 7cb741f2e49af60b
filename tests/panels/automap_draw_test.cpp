// automap_draw_test.cpp - the automap's pictures on plain memory: terrain colours, pixel probes of room
// squares, speckles, corner blends, walls, doors, roads, trails and markers, the view (marker colours,
// zoom squares, compass arrow states), the compass sector table, parts of the map and of the view drawn
// alone, and the texture generator against the C library's rand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "automap_busy_map.h"
#include "automap_draw.h"
#include "automap_payload.h"
#include "direction.h"
#include "panel_pixels.h"

namespace {

bool same(const xirr_rgb &a, const xirr_rgb &b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
std::string str(const xirr_rgb &c)
{
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

// A square surface in memory, red at byte 0, with a view onto it.
struct canvas {
    int side;
    std::vector<uint32_t> px;
    xirr_pixel_view v;
    explicit canvas(int s) : side(s), px((size_t)s * s, 0xDEADBEEF)
    {
        v = xirr_make_pixel_view((uint8_t *)px.data(), s, s, (int64_t)s * 4, 0, 1, 2, 3);
    }
    xirr_rgb at(int x, int y) const
    {
        const uint8_t *p = (const uint8_t *)px.data() + ((size_t)y * side + x) * 4;
        return {p[0], p[1], p[2]};
    }
};

// A grid with rooms placed by hand; every corner starts as "no diagonal" (4 low and high) unless set.
struct grid_builder {
    xirr_automap_grid g;
    grid_builder()
    {
        memset(&g, 0, sizeof g);
        for (int x = 0; x < 23; x += 2)
            for (int y = 0; y < 23; y += 2) g.cell[x][y][4] = 4 | (4 << 16);
    }
    grid_builder &room(int x, int y, int terrain, int markers = 0, int seed = 7)
    {
        g.cell[x][y][0] = terrain;
        g.cell[x][y][1] = markers;
        g.cell[x][y][2] = seed;
        return *this;
    }
    grid_builder &wall(int x, int y, int value)
    {
        g.cell[x][y][4] = value;
        return *this;
    }
};

const int C = 11;  // cell size of most probes: h = 5, q = 2
const int MAP = 23 * C + 1;

canvas render(const grid_builder &b, int c = C)
{
    canvas m(23 * c + 1);
    xirr_automap_render_map(&m.v, &b.g, c, 1);
    return m;
}

const xirr_rgb kBlack = {0, 0, 0}, kWhite = {255, 255, 255};

}  // namespace

TEST(automap_draw, terrain_colours)
{
    struct row {
        int32_t type;
        xirr_rgb shadow, base, highlight;
    } rows[] = {
        {0, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
        {9, {204, 204, 27}, {240, 240, 32}, {255, 255, 38}},
        {19, {0, 192, 240}, {0, 240, 240}, {128, 255, 255}},   // table entries, not derived
        {23, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {24, {192, 255, 255}, {216, 216, 216}, {216, 255, 255}},
        {25, {224, 0, 0}, {255, 32, 0}, {255, 160, 0}},
        {31, {216, 216, 216}, {255, 255, 255}, {255, 255, 255}},
        {34, {0, 81, 0}, {0, 96, 0}, {0, 115, 0}},
        {35, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},          // outside: type 0's colours
        {-1, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
        {-2147483647 - 1, {54, 54, 54}, {64, 64, 64}, {76, 76, 76}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.type);
        xirr_rgb s, b, h;
        xirr_automap_terrain_colors(r.type, &s, &b, &h);
        EXPECT_TRUE(same(s, r.shadow)) << str(s);
        EXPECT_TRUE(same(b, r.base)) << str(b);
        EXPECT_TRUE(same(h, r.highlight)) << str(h);
    }
}

TEST(automap_draw, nothing_is_drawn_out_of_play)
{
    grid_builder b;
    b.room(11, 11, 9).wall(11, 10, 4);
    canvas m(MAP);
    xirr_automap_render_map(&m.v, &b.g, C, 0);
    for (int y = 0; y < MAP; y += 7)
        for (int x = 0; x < MAP; x += 7) ASSERT_TRUE(same(m.at(x, y), kBlack)) << x << "," << y;
}

// A lone room: its 2c square is the base colour apart from exactly count highlight and count shadow
// speckles (count = (2c - 3)^2 / 32: 1 at cell size 5, 11 at 11), and the same seed gives the same picture.
TEST(automap_draw, room_square_and_its_speckles)
{
    for (int c : {5, 11}) {
        SCOPED_TRACE(c);
        const int h = c / 2, count = ((2 * c - 3) * (2 * c - 3)) >> 5;
        grid_builder b;
        b.room(11, 11, 9, 0, 42);
        canvas m(23 * c + 1);
        xirr_pv_clear(&m.v, &kBlack);
        xirr_automap_draw_terrain(&m.v, &b.g, c);
        xirr_rgb shadow, base, highlight;
        xirr_automap_terrain_colors(9, &shadow, &base, &highlight);
        int n_base = 0, n_shadow = 0, n_high = 0;
        // The speckle area; the outer ring of the square is left to the blends.
        for (int y = c * 11 - h + 2; y <= c * 11 - h + 2 * c - 2; y++)
            for (int x = c * 11 - h + 2; x <= c * 11 - h + 2 * c - 2; x++) {
                xirr_rgb p = m.at(x, y);
                n_base += same(p, base);
                n_shadow += same(p, shadow);
                n_high += same(p, highlight);
            }
        int area = (2 * c - 3) * (2 * c - 3);
        EXPECT_EQ(n_base + n_shadow + n_high, area) << "only the room's three colours inside the square";
        EXPECT_GE(n_high, 1);
        EXPECT_LE(n_high, count);
        EXPECT_GE(n_shadow, 1);
        EXPECT_LE(n_shadow, count);
        EXPECT_GE(n_base, area - 2 * count);
        // Left of the square the blend toward the black (absent) neighbour, then black.
        xirr_rgb blend = m.at(c * 11 - h, c * 11 + h);
        EXPECT_GT(blend.red, 0u);
        EXPECT_LT(blend.red, base.red);
        EXPECT_TRUE(same(m.at(c * 11 - h - 3, c * 11 + h), kBlack));

        canvas again(23 * c + 1);
        xirr_pv_clear(&again.v, &kBlack);
        xirr_automap_draw_terrain(&again.v, &b.g, c);
        EXPECT_EQ(m.px, again.px) << "speckles come from the room's seed";
    }
}

// A bright room above-left of a corner and black elsewhere: the 3 x 3 blend falls off toward the dark
// rooms. Unsigned arithmetic would wrap the negative differences into bright garbage.
TEST(automap_draw, corner_blend_fades_in_signed_arithmetic)
{
    grid_builder b;
    b.room(9, 9, 31);
    canvas m = render(b);
    // Corner (10, 10): xm = ym = 115. Row i, column j: L = 255 + i * (-255 / 4), v = L + j * (-L / 4).
    const int expected[3][3] = {{144, 96, 48}, {97, 65, 33}, {50, 34, 18}};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            xirr_rgb p = m.at(115 + j, 115 + i);
            EXPECT_EQ(p.red, (uint32_t)expected[i][j]) << i << "," << j;
            EXPECT_EQ(p.blue, (uint32_t)expected[i][j]) << i << "," << j;
        }
}

TEST(automap_draw, walls_and_door_marks)
{
    grid_builder b;
    b.room(11, 11, 23).room(11, 9, 23).room(11, 13, 23).room(9, 11, 23).room(13, 11, 23);
    b.wall(11, 10, 4).wall(11, 12, 3).wall(10, 11, 2).wall(12, 11, 0);
    canvas m = render(b);
    // Across a column at y = 10: three white rows 115..117 from x = 122 to 132.
    for (int y = 115; y <= 117; y++) EXPECT_TRUE(same(m.at(127, y), kWhite)) << y;
    EXPECT_TRUE(same(m.at(121, 116), kWhite)) << "middle line runs one further";
    EXPECT_TRUE(same(m.at(127, 114), kBlack)) << "black rooms either side";
    // Red door across y = 12: one line at row 138.
    EXPECT_TRUE(same(m.at(127, 138), xirr_automap_door_red));
    EXPECT_TRUE(same(m.at(127, 137), kBlack));
    // Green door along x = 10: one column at x = 116, rows 122..132.
    EXPECT_TRUE(same(m.at(116, 127), xirr_automap_door_green));
    EXPECT_TRUE(same(m.at(115, 127), kBlack));
    // Open passage east: nothing.
    EXPECT_TRUE(same(m.at(138, 127), kBlack));
}

TEST(automap_draw, corner_stubs_only_toward_walled_passages)
{
    grid_builder b;
    b.room(9, 9, 23).room(11, 9, 23).room(9, 11, 23).room(11, 11, 23);
    b.wall(10, 9, 4);  // the passage north of corner (10, 10)
    canvas m = render(b);
    // Corner (10, 10): xm = 115, y0 = 110, ym = 115.
    EXPECT_TRUE(same(m.at(116, 112), kWhite)) << "north stub";
    EXPECT_TRUE(same(m.at(116, 120), kBlack)) << "no south stub";
    EXPECT_TRUE(same(m.at(112, 116), kBlack)) << "no west stub";
    EXPECT_TRUE(same(m.at(120, 116), kBlack)) << "no east stub";
}

TEST(automap_draw, diagonal_door_mark)
{
    for (int value : {2, 3}) {
        grid_builder b;
        b.room(9, 9, 23).room(11, 11, 23);
        b.wall(10, 10, value | (4 << 16));  // low: the NW-SE diagonal in the corner pass
        canvas m = render(b);
        EXPECT_TRUE(same(m.at(116, 116), value == 3 ? xirr_automap_door_red : xirr_automap_door_green)) << value;
    }
}

namespace {
// Columns from x0 to x1 each hold a dark road pixel within one pixel of row yc.
bool dark_line_along_row(const canvas &m, int x0, int x1, int yc)
{
    for (int x = x0; x <= x1; x++) {
        bool found = false;
        for (int y = yc - 1; y <= yc + 1; y++) found = found || same(m.at(x, y), xirr_automap_road_dark);
        if (!found) return false;
    }
    return true;
}
int count_colour(const canvas &m, const xirr_rgb &c, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) n += same(m.at(x, y), c);
    return n;
}
}  // namespace

TEST(automap_draw, roads_and_trails_between_rooms)
{
    struct row {
        const char *name;
        int left_marks, right_marks, passage;
        bool road, trail;
    } rows[] = {
        {"two roads", 2, 2, 0, true, false},
        {"road and trail make a trail", 2, 4, 0, false, true},
        {"a room with neither joins nothing", 2, 0, 0, false, false},
        {"a wall blocks the road", 2, 2, 4, false, false},
        {"a green door does not", 2, 2, 2, true, false},
        {"a red door does not", 2, 2, 3, true, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        grid_builder b;
        b.room(9, 11, 23, r.left_marks, 3).room(11, 11, 23, r.right_marks, 5).wall(10, 11, r.passage);
        canvas m = render(b);
        // Passage (10, 11): xc = 116, yc = 127, the road runs x = 105..126 with caps at 104 and 127, 128.
        int dark = count_colour(m, xirr_automap_road_dark, 100, 122, 132, 132);
        int light = count_colour(m, xirr_automap_road_light, 100, 122, 132, 132);
        if (r.road) {
            EXPECT_TRUE(same(m.at(104, 127), xirr_automap_road_dark));
            EXPECT_TRUE(same(m.at(128, 127), xirr_automap_road_dark));
            // (A door line crosses the road at x = 116.)
            EXPECT_TRUE(dark_line_along_row(m, 105, 115, 127));
            EXPECT_TRUE(dark_line_along_row(m, 117, 126, 127));
            EXPECT_GT(light, 40);
        } else if (r.trail) {
            EXPECT_GT(dark, 5);
            EXPECT_EQ(light, 0);
        } else {
            EXPECT_EQ(dark + light, 0);
        }
        if (r.passage == 2) {
            EXPECT_TRUE(same(m.at(116, 127), xirr_automap_door_green)) << "door drawn over the road";
        }
    }
}

// Pass 3 pairs the corner's low value with the rising SW-NE diagonal; pass 2 reads the same value as
// the falling one, which has no rooms here and draws nothing.
TEST(automap_draw, diagonal_road_follows_the_low_corner_value)
{
    for (int low : {2, 4}) {
        SCOPED_TRACE(low);
        grid_builder b;
        b.room(11, 9, 23, 2, 3).room(9, 11, 23, 2, 9).wall(10, 10, low | (4 << 16));
        canvas m = render(b);
        // Corner (10, 10): xc = yc = 116; the staircase ends at (127, 105) and starts at (105, 127).
        bool drawn = low != 4;
        EXPECT_EQ(same(m.at(127, 105), xirr_automap_road_dark), drawn);
        EXPECT_EQ(same(m.at(105, 127), xirr_automap_road_dark), drawn);
        EXPECT_EQ(count_colour(m, xirr_automap_road_light, 104, 104, 128, 128) > 20, drawn);
        EXPECT_EQ(count_colour(m, kWhite, 104, 104, 128, 128), 0) << "no wall lines from the corner pass";
    }
}

TEST(automap_draw, markers_star_wins_over_chevrons)
{
    auto markers = [](int bits) {
        grid_builder b;
        b.room(11, 11, 31, bits);
        canvas m(MAP);
        xirr_pv_clear(&m.v, &kWhite);
        xirr_automap_draw_markers(&m.v, &b.g, C);
        return m;
    };
    // xc = yc = 127, s = 9, d = 3.
    canvas star = markers(1), star_up = markers(1 | 8), up = markers(8), down = markers(16), both = markers(8 | 16);
    EXPECT_EQ(star.px, star_up.px) << "a star shows no chevrons";
    EXPECT_NE(star.px, up.px);
    EXPECT_TRUE(same(up.at(127, 118), kBlack));
    EXPECT_TRUE(same(up.at(124, 121), kBlack));
    EXPECT_TRUE(same(up.at(127, 136), kWhite));
    EXPECT_TRUE(same(down.at(127, 136), kBlack));
    EXPECT_TRUE(same(down.at(130, 133), kBlack));
    EXPECT_TRUE(same(both.at(124, 121), kBlack));
    EXPECT_TRUE(same(both.at(130, 133), kBlack));
    EXPECT_TRUE(same(star.at(127, 118), kBlack)) << "the star starts at the top";
    EXPECT_TRUE(same(star.at(127, 127), kWhite)) << "and leaves its middle open";
}

namespace {
xirr_automap_view_input view_input(const xirr_automap_grid *g, const xirr_pixel_view *map)
{
    xirr_automap_view_input in = {};
    in.in_play = 1;
    in.cell_size = C;
    in.view_size = 18 * C + 3;
    in.map_size = 23 * C;
    in.grid = g;
    in.map = map;
    return in;
}
}  // namespace

TEST(automap_draw, player_marker_contrasts_with_its_room)
{
    struct row {
        int terrain;
        bool drawn;
        xirr_rgb marker;
    } rows[] = {
        {23, true, {255, 255, 255}}, {31, true, {0, 0, 0}}, {9, true, {0, 0, 255}}, {31, false, {255, 255, 255}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.terrain);
        grid_builder b;
        if (r.drawn) b.room(11, 11, r.terrain);
        canvas map = render(b);
        canvas view(18 * C + 3);
        xirr_automap_view_input in = view_input(&b.g, &map.v);
        xirr_automap_draw_view(&view.v, &in);
        EXPECT_TRUE(same(view.at(100, 95), r.marker)) << str(view.at(100, 95));  // top of the outer diamond
        EXPECT_TRUE(same(view.at(100, 96), r.marker)) << "inner diamond";
    }
}

TEST(automap_draw, view_follows_the_slide_offsets)
{
    grid_builder b;
    b.room(11, 11, 9).room(13, 11, 31);
    canvas map = render(b);
    canvas view(18 * C + 3);
    xirr_automap_view_input in = view_input(&b.g, &map.v);
    // At rest the player's room centre (127, 127) of the map is the view's centre (100, 100).
    xirr_automap_draw_view(&view.v, &in);
    EXPECT_TRUE(same(view.at(100 + 22, 100 - 8), map.at(127 + 22, 127 - 8)));
    // A slide offset of -22 (the move east) shows the map one room step to the right.
    in.scroll_x = -22;
    xirr_automap_draw_view(&view.v, &in);
    EXPECT_TRUE(same(view.at(100 + 22, 100 - 8), map.at(127, 127 - 8)));
}

TEST(automap_draw, view_is_black_out_of_play_and_shows_squares_while_zooming)
{
    grid_builder b;
    b.room(11, 11, 31);
    canvas map = render(b);
    canvas view(18 * C + 3);
    xirr_automap_view_input in = view_input(&b.g, &map.v);
    in.in_play = 0;
    xirr_automap_draw_view(&view.v, &in);
    EXPECT_EQ(count_colour(view, kBlack, 0, 0, 200, 200), 201 * 201);
    in.in_play = 1;
    in.zoom_step = 2;  // s = 22: the square runs from 78 to 122, three lines thick
    xirr_automap_draw_view(&view.v, &in);
    EXPECT_TRUE(same(view.at(78, 78), kWhite));
    EXPECT_TRUE(same(view.at(100, 80), kWhite));
    EXPECT_TRUE(same(view.at(100, 81), kBlack));
    EXPECT_TRUE(same(view.at(122, 100), kWhite));
    EXPECT_TRUE(same(view.at(100, 100), kBlack)) << "no map and no marker while zooming";
}

TEST(automap_draw, compass_arrow_colours_follow_exits_and_hover)
{
    struct row {
        int32_t exits, hover;
        xirr_rgb fill;
    } rows[] = {
        {0, 0, {32, 32, 32}}, {4, 0, {32, 64, 32}}, {4, 1, {64, 160, 64}}, {0, 1, {64, 32, 32}}, {2, 8, {32, 32, 32}},
    };
    grid_builder b;
    canvas map = render(b);
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.exits) + " hover " + std::to_string(r.hover));
        canvas view(18 * C + 3);
        xirr_automap_view_input in = view_input(&b.g, &map.v);
        in.mouse_inside = 1;
        in.exits = r.exits;
        in.hover_sector = r.hover;
        xirr_automap_draw_view(&view.v, &in);
        // The east arrow sits at (cc + r, cc) = (182, 100) and points right; its head is filled.
        EXPECT_TRUE(same(view.at(186, 100), r.fill)) << str(view.at(186, 100));
    }
    canvas view(18 * C + 3);
    xirr_automap_view_input in = view_input(&b.g, &map.v);
    xirr_automap_draw_view(&view.v, &in);
    EXPECT_TRUE(same(view.at(186, 100), kBlack)) << "no compass without the mouse";
}

TEST(automap_draw, compass_sectors)
{
    const int V = 18 * C + 3;  // 201, centre 100
    // By angle: a point at that exact angle, found on a ring around the centre.
    struct angle_row {
        int angle, sector;
    } angles[] = {
        {0, 1},   {22, 1},   {23, 2},   {67, 2},   {68, 3},   {90, 3},   {180, 5},  {270, 7},
        {292, 7}, {293, 8},  {337, 8},  {338, 1},  {359, 1},  {135, 4},  {225, 6},  {315, 8},
    };
    for (const auto &a : angles) {
        SCOPED_TRACE(a.angle);
        bool found = false;
        for (int dx = -60; dx <= 60 && !found; dx++)
            for (int dy = -60; dy <= 60 && !found; dy++) {
                if (std::abs(dx) < 20 && std::abs(dy) < 20) continue;
                if (xirr_direction_angle(dx, dy) != a.angle) continue;
                EXPECT_EQ(xirr_automap_sector_at(100 + dx, 100 + dy, V, C), a.sector) << dx << "," << dy;
                found = true;
            }
        EXPECT_TRUE(found);
    }
    // By place: the centre box, the corner regions for down and up, and just outside them.
    struct place_row {
        int x, y, sector;
    } places[] = {
        {100, 100, 0}, {112, 88, 0},  {88, 112, 0},  {113, 100, 1}, {100, 87, 7},
        {190, 190, 9}, {168, 168, 9}, {200, 0, 10},  {168, 32, 10}, {167, 190, 2}, {190, 100, 1},
    };
    for (const auto &p : places) EXPECT_EQ(xirr_automap_sector_at(p.x, p.y, V, C), p.sector) << p.x << "," << p.y;

    const char *words[XIRR_AUTOMAP_SECTORS] = {nullptr, "east", "southeast", "south", "southwest", "west",
                                               "northwest", "north", "northeast", "down", "up"};
    for (int s = 0; s < XIRR_AUTOMAP_SECTORS; s++)
        EXPECT_STREQ(xirr_automap_sector_command(s), words[s]) << s;
    EXPECT_EQ(xirr_automap_sector_command(11), nullptr);
    EXPECT_EQ(xirr_automap_sector_command(-1), nullptr);
}

namespace {

xirr_automap_grid busy_grid(int c, int salt)
{
    xirr_automap_grid g;
    xirr_automap_parse_result r;
    std::string record = qtest::busy_map_record('@', salt);
    xirr_automap_parse(record.data(), (int32_t)record.size(), c, &g, &r);
    return g;
}

}  // namespace

#if defined(__GLIBC__)
// The textures were drawn with the C library's rand: its sequence, reproduced, keeps every picture the
// same. Seeds come from room seeds (bytes below 64 give negative ones) and their combinations.
TEST(automap_draw, texture_generator_draws_the_c_librarys_rand_sequence)
{
    const uint32_t seeds[] = {0, 1, 2, 7, 12345, 127773, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu,
                              (uint32_t)-64, (uint32_t)-128};
    for (uint32_t seed : seeds) {
        srand(seed);
        xirr_automap_texture_srand(seed);
        for (int i = 0; i < 1000; i++) {
            const int expected = rand();
            ASSERT_EQ(xirr_automap_texture_rand(), expected) << "seed " << seed << ", draw " << i;
        }
    }
}
#endif

// A large map is rendered a part at a time: each part must be the whole map's pixels there, wherever its
// edges cut rooms, blends (3-pixel gradients, cut across), roads or the map's own edge.
TEST(automap_draw, a_part_of_the_map_has_the_whole_maps_pixels)
{
    for (int c : {5, 7, 11, 15, 21}) {
        const xirr_automap_grid g = busy_grid(c, c);
        const int side = 23 * c + 1, h = c / 2;
        qtest::pixels whole(side, side);
        xirr_automap_render_map(&whole.view, &g, c, 1);
        struct part {
            const char *what;
            int x, y, w, h;
        } parts[] = {
            {"the whole map", 0, 0, side, side},
            {"one pixel inside a room", 3 * c + 2, 5 * c + 3, 1, 1},
            {"across rooms, passages and corners", 3 * c + 1, 5 * c - 2, 4 * c + 3, 3 * c},
            {"columns cutting the blends between rooms in a row", 4 * c + h + 1, 0, 2, side},
            {"rows cutting the blends between rooms in a column", 0, 6 * c + h + 1, side, 2},
            {"reaching past the map's far corner", side - 2 * c, side - c, 3 * c, 2 * c},
            {"starting before the map", -c, -2, 2 * c, c},
        };
        for (const part &p : parts) {
            qtest::pixels got(p.w, p.h);
            xirr_automap_render_part(&got.view, p.x, p.y, &g, c, 1);
            EXPECT_EQ(qtest::rgb_differences(got, 0, 0, whole, p.x, p.y, p.w, p.h), 0)
                << "cell size " << c << ": " << p.what;
        }
    }
}

// The view is drawn a part at a time too, from the whole map or from a part of it that covers the view
// part. Parts whose left edge is the view's carry the compass; others are checked without it (the
// arrows' fill may move by a pixel there).
TEST(automap_draw, a_part_of_the_view_has_the_whole_views_pixels)
{
    for (int c : {7, 11, 15}) {
        const xirr_automap_grid g = busy_grid(c, 1);
        const int side = 23 * c + 1, V = 18 * c + 3;
        qtest::pixels map(side, side);
        xirr_automap_render_map(&map.view, &g, c, 1);
        struct state {
            const char *what;
            int32_t scroll_x, scroll_y, zoom_step, mouse_inside;
        } states[] = {
            {"at rest", 0, 0, 0, 0},
            {"mid-slide", -c, 2 * c - 1, 0, 0},
            {"with the compass", 2 * c / 3, 0, 0, 1},
            {"zooming", 0, 0, 4, 0},
        };
        struct part {
            int x, y, w, h;
        } parts[] = {{0, 0, V, V}, {0, c + 3, V / 2, V / 3}, {V / 3, V / 4, V / 2, V / 2}, {V - 9, V - 7, 9, 7}};
        for (const state &st : states) {
            xirr_automap_view_input in = {};
            in.in_play = 1;
            in.view_size = V;
            in.cell_size = c;
            in.map_size = 23 * c;
            in.scroll_x = st.scroll_x;
            in.scroll_y = st.scroll_y;
            in.zoom_step = st.zoom_step;
            in.mouse_inside = st.mouse_inside;
            in.hover_sector = 3;
            in.exits = 1 | 4 | 256;
            in.grid = &g;
            in.map = &map.view;
            qtest::pixels whole(V, V);
            xirr_automap_draw_view(&whole.view, &in);
            for (const part &p : parts) {
                if (st.mouse_inside && p.x != 0) continue;
                xirr_automap_view_input at = in;
                at.origin_x = p.x;
                at.origin_y = p.y;
                qtest::pixels got(p.w, p.h);
                xirr_automap_draw_view(&got.view, &at);
                EXPECT_EQ(qtest::rgb_differences(got, 0, 0, whole, p.x, p.y, p.w, p.h), 0)
                    << c << " " << st.what << " part at " << p.x << ", " << p.y;
                // The same from a part of the map: the one under the view part, with a margin.
                const int mx = p.x - (V / 2 - 23 * c / 2 - st.scroll_x - 1) - 2;
                const int my = p.y - (V / 2 - 23 * c / 2 - st.scroll_y - 1) - 2;
                qtest::pixels map_part(p.w + 4, p.h + 4);
                xirr_automap_render_part(&map_part.view, mx, my, &g, c, 1);
                at.map = &map_part.view;
                at.map_x = mx;
                at.map_y = my;
                qtest::pixels from_part(p.w, p.h);
                xirr_automap_draw_view(&from_part.view, &at);
                EXPECT_EQ(qtest::rgb_differences(from_part, 0, 0, whole, p.x, p.y, p.w, p.h), 0)
                    << c << " " << st.what << " from a map part";
            }
        }
    }
}
