// panel_probes_test.cpp - pixel probes of what the panels draw where a slip would otherwise pass every
// other test: the map's rising (SW-NE) diagonal walls and its door marks, the group display's horizontal
// rows, the sky's sunset glow and the enemy's name on the status display. Each case draws the panel
// into plain memory and checks pixels at positions worked out from the drawing rules by hand (cell
// middles, bar columns, text origins), not read back from the drawing code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "automap_draw.h"
#include "group_display.h"
#include "panel_pixels.h"
#include "sky_bar.h"
#include "status_display.h"

namespace {

using qtest::hex;

const qtest::block_font font;

std::string hex_of(const xirr_rgb &c) { return hex(c.red, c.green, c.blue); }

// Text is drawn in white: full ink leaves every channel near 255.
bool ink(const qtest::pixels &px, int32_t x, int32_t y)
{
    xirr_rgb c = px.at(x, y);
    return c.red >= 240 && c.green >= 240 && c.blue >= 240;
}

// Channel value i steps into a gradient of n steps from a to b, in 8.8 fixed point with a truncated
// step: the rule every gradient primitive follows (the end colour itself is never reached).
uint32_t gradient_channel(uint32_t a, uint32_t b, int32_t n, int32_t i)
{
    int32_t step = ((int32_t)b * 256 - (int32_t)a * 256) / n;
    return (uint32_t)(((int32_t)a * 256 + i * step) >> 8);
}
xirr_rgb gradient(const xirr_rgb &a, const xirr_rgb &b, int32_t n, int32_t i)
{
    return {gradient_channel(a.red, b.red, n, i), gradient_channel(a.green, b.green, n, i),
            gradient_channel(a.blue, b.blue, n, i)};
}

// ---- [automap] ----------------------------------------------------------------------------------
// The rising diagonal through a corner

const xirr_rgb white = {255, 255, 255};

struct map_grid {
    xirr_automap_grid g;
    map_grid()
    {
        memset(&g, 0, sizeof g);
        for (int x = 0; x < 23; x += 2)
            for (int y = 0; y < 23; y += 2) g.cell[x][y][XIRR_AMV_WALL] = 4 | (4 << 16);
    }
    void room(int x, int y, int terrain)
    {
        g.cell[x][y][XIRR_AMV_TERRAIN] = terrain;
        g.cell[x][y][XIRR_AMV_SEED] = 11 + x * 23 + y;
    }
};

enum door_kind { NO_DOOR, RED_DOOR, GREEN_DOOR };

// Corner (10, 10) with its four diagonal rooms NW (9, 9), NE (11, 9), SW (9, 11), SE (11, 11) and its
// four passages north (10, 9), south (10, 11), west (9, 10), east (11, 10).
struct diagonal_case {
    const char *name;
    bool ne, sw, nw, se;
    int32_t north, south, west, east;
    int32_t low, high;   // the corner's two diagonal values; high belongs to the SW-NE diagonal
    bool upper_left, lower_right;  // which side walls the rising diagonal must draw
    door_kind door;
};

const diagonal_case diagonal_cases[] = {
    {"open diagonal between NE and SW", true, true, false, false, 0, 0, 0, 0, 4, 0, true, true, NO_DOOR},
    {"red door across it", true, true, false, false, 0, 0, 0, 0, 4, 3, true, true, RED_DOOR},
    {"green door across it", true, true, false, false, 0, 0, 0, 0, 4, 2, true, true, GREEN_DOOR},
    {"one room is enough to open it", false, true, false, false, 0, 0, 0, 0, 4, 3, true, true, RED_DOOR},
    {"NW room with an open north passage takes the upper-left wall and the door", true, true, true, false, 0, 4, 4, 4,
     4, 3, false, true, NO_DOOR},
    {"NW room walled off on both sides keeps both", true, true, true, false, 4, 0, 4, 0, 4, 3, true, true, RED_DOOR},
    {"SE room with an open east passage takes the lower-right wall and the door", true, true, false, true, 4, 4, 4, 0,
     4, 2, true, false, NO_DOOR},
    {"high value 4: no rising diagonal", true, true, false, false, 0, 0, 0, 0, 4, 4, false, false, NO_DOOR},
    {"the low value never opens the rising diagonal", true, true, false, false, 0, 0, 0, 0, 3, 4, false, false,
     NO_DOOR},
};

TEST(panel_probes, map_rising_diagonal_walls_and_door_marks)
{
    const int sw_terrain = 9, ne_terrain = 18, side_terrain = 26;  // yellow, dark blue, greyish brown
    xirr_rgb sw_colour, ne_colour, side[3];
    xirr_automap_terrain_colors(sw_terrain, nullptr, &sw_colour, nullptr);
    xirr_automap_terrain_colors(ne_terrain, nullptr, &ne_colour, nullptr);
    xirr_automap_terrain_colors(side_terrain, &side[0], &side[1], &side[2]);
    const xirr_rgb black = {0, 0, 0};

    for (int32_t c : {7, 11, 15}) {  // the small, medium and big map
        const int32_t h = c / 2, q = c / 4;
        const int32_t y0 = c * 10, xm = c * 10 + h, ym = c * 10 + h;
        for (const diagonal_case &k : diagonal_cases) {
            SCOPED_TRACE(std::string(k.name) + ", cell size " + std::to_string(c));
            map_grid m;
            if (k.ne) m.room(11, 9, ne_terrain);
            if (k.sw) m.room(9, 11, sw_terrain);
            if (k.nw) m.room(9, 9, side_terrain);
            if (k.se) m.room(11, 11, side_terrain);
            m.g.cell[10][9][XIRR_AMV_WALL] = k.north;
            m.g.cell[10][11][XIRR_AMV_WALL] = k.south;
            m.g.cell[9][10][XIRR_AMV_WALL] = k.west;
            m.g.cell[11][10][XIRR_AMV_WALL] = k.east;
            m.g.cell[10][10][XIRR_AMV_WALL] = k.low | (k.high << 16);
            qtest::pixels px(23 * c + 1, 23 * c + 1);
            xirr_automap_render_map(&px.view, &m.g, c, 1);

            // The middle of the second white line of each side: (xm + 1 - h, ym) to (xm, y0 + 1) on the
            // upper left, (xm + 2, ym + h + 1) to (xm + 1 + h, ym + 2) on the lower right.
            const int32_t ulx = xm + 1 - h + h / 2, uly = ym - h / 2;
            const int32_t lrx = xm + 2 + h / 2, lry = ym + h + 1 - h / 2;
            EXPECT_EQ(px.hex(ulx, uly) == hex_of(white), k.upper_left) << "upper-left wall at " << ulx << "," << uly;
            EXPECT_EQ(px.hex(lrx, lry) == hex_of(white), k.lower_right) << "lower-right wall at " << lrx << "," << lry;
            if (k.upper_left) {
                // Both ends of that line, and the first line's far end at the top.
                EXPECT_EQ(px.hex(xm + 1 - h, ym), hex_of(white));
                EXPECT_EQ(px.hex(xm, y0 + 1), hex_of(white));
                EXPECT_EQ(px.hex(xm + 1, y0 + 1), hex_of(white));
                // The corridor beside it: a gradient line from (xm + 1 - h, ym + 2), in the SW room's
                // colour, to (xm + 2, y0 + 1), h + 2 pixels long, toward the NE room's.
                const xirr_rgb sw = k.sw ? sw_colour : black, ne = k.ne ? ne_colour : black;
                EXPECT_EQ(px.hex(xm + 1 - h, ym + 2), hex_of(sw)) << "corridor starts in the SW colour";
                EXPECT_EQ(px.hex(xm + 2, y0 + 1), hex_of(gradient(sw, ne, h + 2, h + 1))) << "and runs toward NE";
            } else if (k.nw) {
                // The NW room shows through (its base colour or one of its speckles).
                std::string at = px.hex(ulx, uly);
                EXPECT_TRUE(at == hex_of(side[0]) || at == hex_of(side[1]) || at == hex_of(side[2])) << at;
            }
            if (k.lower_right) {
                EXPECT_EQ(px.hex(xm + 2, ym + h + 1), hex_of(white));
                EXPECT_EQ(px.hex(xm + 1 + h, ym + 2), hex_of(white));
                EXPECT_EQ(px.hex(xm + 2 + h, ym + 3), hex_of(white)) << "the outer line reaches one further";
            }

            // The door mark runs across the rising diagonal: (xm + 2 - q, ym + 2 - q) to (xm + q, ym + q)
            // and (xm + 2 - q, ym + 1 - q) to (xm + 1 + q, ym + q).
            const xirr_rgb door = k.door == RED_DOOR ? xirr_automap_door_red : xirr_automap_door_green;
            const int32_t probes[4][2] = {
                {xm + 2 - q, ym + 2 - q}, {xm + q, ym + q}, {xm + 2 - q, ym + 1 - q}, {xm + 1 + q, ym + q}};
            for (const auto &p : probes) {
                std::string at = px.hex(p[0], p[1]);
                if (k.door == NO_DOOR) {
                    EXPECT_NE(at, hex_of(xirr_automap_door_red)) << p[0] << "," << p[1];
                    EXPECT_NE(at, hex_of(xirr_automap_door_green)) << p[0] << "," << p[1];
                } else {
                    EXPECT_EQ(at, hex_of(door)) << p[0] << "," << p[1];
                }
            }
        }
    }
}

// ---- [group display] ----------------------------------------------------------------------------
// Horizontal rows

const xirr_rgb frame_grey = {100, 100, 100};
const std::string health_bright = hex(255, 64, 128), health_dark = hex(160, 0, 0);
const std::string mana_bright = hex(64, 128, 255), mana_dark = hex(0, 64, 160);
const std::string move_bright = hex(255, 255, 128), move_dark = hex(192, 192, 0);
const std::string bar_grey = hex(128, 128, 128);

// A 160-pixel panel: rows are 158 wide from x = 1, so each bar is (158 - 3) / 3 - 3 = 48 long and the
// three stand at x = 4, 55 and 106. A normal row at y = 1 that is 24 high puts its bars, 24 / 4 = 6
// high, at y = 1 + 24 - 9 = 16, with the middle line on row 16 + 3 - 1 = 18.
TEST(panel_probes, group_rows_side_by_side_fill_toward_their_edge)
{
    struct group_member *list = xirr_group_parse_payload("50 100 30 60 10 40 Ann", nullptr);
    ASSERT_NE(list, nullptr);
    xirr_group_style horizontal;
    horizontal.display = 2;
    struct bar {
        int32_t x, fill;
        std::string bright, dark;
    } bars[] = {
        {4, 24, health_bright, health_dark}, {55, 24, mana_bright, mana_dark}, {106, 12, move_bright, move_dark}};
    const int32_t top = 16, L = 48;

    for (int32_t placement : {1, 2}) {
        SCOPED_TRACE(placement == 1 ? "beside the output: fills from the left"
                                    : "over the output: fills from the right");
        qtest::pixels px(160, xirr_group_required_height(list, 24, 13));
        ASSERT_EQ(px.h, 26);
        xirr_group_render(&px.view, font.table, list, px.w, px.h, 24, 13, placement, horizontal, &frame_grey);
        for (const bar &b : bars) {
            SCOPED_TRACE("bar at " + std::to_string(b.x));
            // The filled columns and the black notch where the fill ends.
            const int32_t first = placement == 1 ? b.x : b.x + L - b.fill;
            const int32_t last = first + b.fill - 1;
            const int32_t notch = placement == 1 ? last : first;
            const int32_t inside = (first + last) / 2;
            EXPECT_EQ(px.hex(inside, top), b.bright);
            EXPECT_EQ(px.hex(inside, top + 1), b.dark);
            EXPECT_EQ(px.hex(inside, top + 4), b.dark);
            EXPECT_EQ(px.hex(notch, top), "000000");
            EXPECT_EQ(px.hex(notch, top + 4), "000000");
            // The empty part: black, crossed by the grey middle line.
            const int32_t empty = placement == 1 ? last + 5 : first - 5;
            EXPECT_EQ(px.hex(empty, top + 1), "000000");
            EXPECT_EQ(px.hex(empty, top + 2), bar_grey);
            // The grey sides: x - 1 and x + L - 1 from the left, x and x + L from the right.
            const int32_t left_side = placement == 1 ? b.x - 1 : b.x, right_side = left_side + L;
            EXPECT_EQ(px.hex(left_side, top + 1), bar_grey);
            EXPECT_EQ(px.hex(right_side, top + 1), bar_grey);
            EXPECT_EQ(px.hex(inside, top - 2), "000000") << "nothing above the bar";
        }
        // The name on the row's first line: at x = 3 beside the output, right-aligned (158 - 18) over it.
        const int32_t name_x = placement == 1 ? 3 : 140;
        EXPECT_TRUE(ink(px, name_x, 1));
        EXPECT_TRUE(ink(px, name_x + 17, 10));
        EXPECT_FALSE(ink(px, name_x - 1, 5));
        EXPECT_FALSE(ink(px, name_x + 18, 5));
        EXPECT_FALSE(ink(px, name_x, 11));
    }
    xirr_group_free(list);
}

TEST(panel_probes, group_compact_rows_in_horizontal_mode)
{
    xirr_group_style horizontal;
    horizontal.display = 2;
    struct row {
        const char *payload;
        int32_t name_x;  // max(158 - name width, 48 + 6)
        int32_t name_width;
    } rows[] = {
        {"50 50 40 40 30 30 .Fido.", 158 - 24, 24},
        {"50 50 40 40 30 30 .Bartholomew the Bold", 54, 120},  // too long to right-align: kept off the bars
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.payload);
        struct group_member *list = xirr_group_parse_payload(r.payload, nullptr);
        ASSERT_NE(list, nullptr);
        qtest::pixels px(160, xirr_group_required_height(list, 24, 14));
        ASSERT_EQ(px.h, 1 + 14 + 7);
        xirr_group_render(&px.view, font.table, list, px.w, px.h, 24, 14, 2, horizontal, &frame_grey);
        // A compact row at y = 1, 14 high: health at y = 2 and movement (14 - 3) / 2 + 1 = 6 below, both
        // full, both filling the 48 columns from 4 to 51.
        EXPECT_EQ(px.hex(20, 2), health_bright);
        EXPECT_EQ(px.hex(20, 3), health_dark);
        EXPECT_EQ(px.hex(20, 5), health_dark);
        EXPECT_EQ(px.hex(20, 8), move_bright);
        EXPECT_EQ(px.hex(20, 9), move_dark);
        EXPECT_EQ(px.hex(51, 11), move_dark);
        // The name is centred in the row's height: (14 - 10) / 2 = 2 below its top, so from y = 3.
        EXPECT_TRUE(ink(px, r.name_x, 3));
        EXPECT_TRUE(ink(px, std::min(r.name_x + r.name_width - 1, 157), 12)) << "clipped at the row's end";
        EXPECT_FALSE(ink(px, r.name_x - 1, 7));
        EXPECT_FALSE(ink(px, r.name_x, 2));
        xirr_group_free(list);
    }
}

// ---- [sky] --------------------------------------------------------------------------------------
// The sunset glow

// A 200 x 20 sky with every star below the picture. The glow fills columns 175 (200 - 200 / 8) to 199
// from the sky colour to the glow colour; the white side line then covers column 199. The sun and moon
// sit on the middle rows, so the probes stay on rows 2 and 3.
TEST(panel_probes, sky_sunset_glow_on_the_right_edge)
{
    xirr_sky_stars stars;
    for (int i = 0; i < XIRR_SKY_STARS; i++) {
        stars.x[i] = 0.5f;
        stars.y[i] = 0.9f;
        stars.red[i] = stars.green[i] = stars.blue[i] = 255;
    }
    struct row {
        int32_t minute, overcast;
        xirr_rgb sky, glow;  // worked out from the daylight level L and the glow level g
    } rows[] = {
        {1100, 0, {85, 170, 255}, {142, 170, 255}},  // full day, g = 510 - 66300 / 180 = 142
        {1140, 0, {68, 136, 204}, {255, 136, 204}},  // L = 204, g = 45900 / 180 = 255: the strongest
        {1140, 1, {55, 110, 166}, {255, 127, 166}},  // overcast: L = 60 * 208 / 75 = 166
        {1170, 0, {34, 68, 102}, {170, 85, 102}},    // L = 102, g = 170
        {1215, 0, {0, 0, 0}, {42, 21, 14}},          // after dark, g = 42
    };
    for (const row &r : rows) {
        SCOPED_TRACE("minute " + std::to_string(r.minute) + (r.overcast ? " overcast" : " clear"));
        xirr_sky_state state;
        state.visible = state.in_open = 1;
        state.overcast = r.overcast;
        state.minute = r.minute;
        qtest::pixels px(200, 20);
        xirr_sky_render(&px.view, &state, &stars, 200, 20);
        for (int32_t y : {2, 3}) {
            EXPECT_EQ(px.hex(174, y), hex_of(r.sky)) << "left of the glow";
            EXPECT_EQ(px.hex(100, y), hex_of(r.sky));
            EXPECT_EQ(px.hex(5, y), hex_of(r.sky)) << "no glow on the left at sunset";
            for (int32_t x : {175, 187, 198})
                EXPECT_EQ(px.hex(x, y), hex_of(gradient(r.sky, r.glow, 26, x - 174))) << x;
            EXPECT_EQ(px.hex(199, y), hex_of(white));
        }
    }
}

// ---- [status display] ---------------------------------------------------------------------------
// The enemy's name

// With the block font the long sample labels are 16 + 18 + 18 characters, 312 pixels, so an 800-pixel
// panel with the enemy bar (three bars in a row) gets bars of (800 - 20 - 312) / 3 = 156 from x1 = 10;
// at 100 pixels the labels are dropped and the bars are (100 - 50) / 3 = 16 wide. The name, after a
// space, starts at x1 + bar width + 1, on the top text row: (h / 2 - 10) / 2 with two rows of bars,
// (h - 10) / 2 with one.
TEST(panel_probes, status_enemy_name_beside_its_bar)
{
    struct row {
        const char *what;
        int32_t w, h, health_shown, enemy_shown;
        int32_t name_x, name_y;  // the first pixel of the name's first letter; -1 when no name is drawn
    } rows[] = {
        {"above the health bars", 800, 42, 1, 1, 167 + 6, 5},
        {"enemy bar alone", 800, 21, 0, 1, 167 + 6, 5},
        {"without labels the name still shows", 100, 42, 1, 1, 27 + 6, 5},
        {"no enemy bar, no name", 800, 42, 1, 0, -1, 5},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        xirr_status_figures f;
        f.health_shown = r.health_shown;
        f.enemy_shown = r.enemy_shown;
        f.enemy_percent = 40;
        f.enemy_name.clear();
        f.enemy_name.append("a rat");
        xirr_status_layout l;
        xirr_status_layout_compute(&f, r.w, r.h, font.table, &l);
        qtest::pixels px(r.w, r.h);
        xirr_status_render(&px.view, font.table, &f, &l, r.w, r.h, 0, 0, 0, &frame_grey, xirr_group_style());
        if (r.name_x < 0) {
            for (int32_t x = 167; x < 167 + 36; x++) ASSERT_FALSE(ink(px, x, 8)) << x;
            continue;
        }
        // " a rat": 'a' from name_x, a space, then "rat" from name_x + 12 to name_x + 29.
        const int32_t x = r.name_x, y = r.name_y;
        EXPECT_FALSE(ink(px, x - 3, y + 4)) << "the leading space";
        EXPECT_TRUE(ink(px, x, y));
        EXPECT_TRUE(ink(px, x + 5, y + 9));
        EXPECT_FALSE(ink(px, x + 8, y + 4)) << "the space between the words";
        EXPECT_TRUE(ink(px, x + 12, y + 4));
        EXPECT_TRUE(ink(px, x + 29, y + 9));
        EXPECT_FALSE(ink(px, x + 30, y + 4)) << "nothing after the name";
        EXPECT_FALSE(ink(px, x, y - 1));
        EXPECT_FALSE(ink(px, x, y + 10));
    }
}

}  // namespace
