// sim_map.cpp - rooms, exits and the automap payload of morvane-sim's world (see sim_map.h).
//
// The automap payload describes a 23 x 23 grid around the player: rooms at odd x and odd y (the
// player at 11, 11), passages between them and corners. Every value is sent as a byte at or above
// 64, so no record byte is ever ";" or a control character.
#include "sim_map.h"

#include <cstring>

namespace sim {

#define RM_STAR 1
#define RM_ROAD 2
#define RM_TRAIL 4
#define RM_UP 8
#define RM_DOWN 16

const room world_rooms[] = {
    /* 0 */ {"Thornwick Square", 2, 1, 0, 11, RM_ROAD | RM_STAR,
             "Cobbles worn smooth ring an old stone well. Lanes lead off in every direction.", -1, -1},
    /* 1 */ {"West Lane", 1, 1, 0, 2, RM_ROAD, "A muddy lane between leaning cottages.", -1, -1},
    /* 2 */ {"East Lane", 3, 1, 0, 2, RM_ROAD, "The lane widens toward the town gate.", -1, -1},
    /* 3 */ {"Town Gate", 4, 1, 0, 10, RM_ROAD, "A heavy oak gate stands open to the eastern moors.", -1, -1},
    /* 4 */ {"Meadow", 0, 1, 0, 4, 0, "Tall grass sways in the wind.", -1, -1},
    /* 5 */ {"Old Forest", 1, 0, 0, 6, RM_TRAIL, "Ancient oaks crowd a narrow trail.", -1, -1},
    /* 6 */ {"Deep Forest", 2, 0, 0, 34, RM_TRAIL, "It is dark and very quiet here.", -1, -1},
    /* 7 */ {"Mill Pond", 1, 2, 0, 20, 0, "Still water reflects the grey sky. A fence keeps you from the lane.", -1, -1},
    /* 8 */ {"South Lane", 2, 2, 0, 2, RM_ROAD, "The lane runs south to a rusty sewer grate.", -1, -1},
    /* 9 */ {"Smithy", 3, 2, 0, 11, 0, "The forge is cold; tools hang on the walls.", -1, -1},
    /* 10 */ {"Sewer Grate", 2, 3, 0, 22, RM_DOWN, "A rusty grate leads down into the dark.", -1, 11},
    /* 11 */ {"Sewers", 2, 3, -1, 23, RM_UP, "Foul water trickles past your boots.", 10, -1},
    /* 12 */ {"Sewer Tunnel", 3, 3, -1, 22, 0, "The tunnel ends at a wall of old bricks.", -1, -1},
};
const int world_room_count = (int)(sizeof world_rooms / sizeof world_rooms[0]);
const int world_start_room = 0;
const int world_rat_room = 10;

// Walls between neighbouring rooms (both directions).
static const int world_walls[][2] = {{0, 6}, {7, 8}, {2, 9}};

static const struct {
    const char *words[3];
    direction d;
} direction_words[] = {
    {{"n", "north", nullptr}, DIR_N},       {{"e", "east", nullptr}, DIR_E},
    {{"s", "south", nullptr}, DIR_S},       {{"w", "west", nullptr}, DIR_W},
    {{"ne", "neast", "northeast"}, DIR_NE}, {{"se", "seast", "southeast"}, DIR_SE},
    {{"sw", "swest", "southwest"}, DIR_SW}, {{"nw", "nwest", "northwest"}, DIR_NW},
    {{"u", "up", nullptr}, DIR_UP},         {{"d", "down", nullptr}, DIR_DOWN},
};

static const int dir_dx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
static const int dir_dy[8] = {-1, 0, 1, 0, -1, 1, 1, -1};
static const int dir_bit[DIR_COUNT] = {1, 4, 16, 64, 2, 8, 32, 128, 256, 512};

direction parse_direction(const std::string &word)
{
    for (const auto &dw : direction_words)
        for (const char *w : dw.words)
            if (w && word == w)
                return dw.d;
    return DIR_COUNT;
}

const char *direction_name(direction d)
{
    static const char *names[DIR_COUNT] = {"north", "east", "south", "west", "northeast",
                                           "southeast", "southwest", "northwest", "up", "down"};
    return d < DIR_COUNT ? names[d] : "nowhere";
}

static int room_at(int x, int y, int z)
{
    for (int i = 0; i < world_room_count; i++)
        if (world_rooms[i].x == x && world_rooms[i].y == y && world_rooms[i].z == z)
            return i;
    return -1;
}

static bool walled(int a, int b)
{
    for (const auto &w : world_walls)
        if ((w[0] == a && w[1] == b) || (w[0] == b && w[1] == a))
            return true;
    return false;
}

int room_exit(int r, direction d)
{
    if (r < 0 || r >= world_room_count)
        return -1;
    const room &rm = world_rooms[r];
    if (d == DIR_UP)
        return rm.up;
    if (d == DIR_DOWN)
        return rm.down;
    if (d >= DIR_NE)
        return -1;  // the lanes of Thornwick only run straight
    int n = room_at(rm.x + dir_dx[d], rm.y + dir_dy[d], rm.z);
    if (n < 0 || walled(r, n))
        return -1;
    return n;
}

int room_exit_mask(int r)
{
    int mask = 0;
    for (int d = 0; d < DIR_COUNT; d++)
        if (room_exit(r, (direction)d) >= 0)
            mask |= dir_bit[d];
    return mask;
}

const char *area_name(int z)
{
    return z < 0 ? "Under Thornwick" : "Thornwick Vale";
}

char scroll_letter(direction d)
{
    switch (d) {
    case DIR_N: return 'A';
    case DIR_E: return 'B';
    case DIR_S: return 'C';
    case DIR_W: return 'D';
    case DIR_NE: return 'E';
    case DIR_SE: return 'F';
    case DIR_SW: return 'G';
    case DIR_NW: return 'H';
    default: return '@';
    }
}

std::string map_payload(int r, char letter)
{
    // grid[x][y][v]: v 0..3 room values, v 4 passage/corner value.
    static const int N = 23;
    int grid[N][N][5];
    memset(grid, 0, sizeof grid);
    const room &me = world_rooms[r];
    // Rooms in view.
    for (int i = 0; i < world_room_count; i++) {
        const room &o = world_rooms[i];
        if (o.z != me.z)
            continue;
        int gx = 11 + 2 * (o.x - me.x), gy = 11 + 2 * (o.y - me.y);
        if (gx < 1 || gx > 21 || gy < 1 || gy > 21)
            continue;
        grid[gx][gy][0] = o.terrain;
        grid[gx][gy][1] = o.markers;
        grid[gx][gy][2] = 1 + (i * 7 + 3) % 60;  // texture seed, never 0
        grid[gx][gy][3] = 0;
    }
    // Passages: 0 open, 4 wall (where at least one side is a known room).
    for (int gx = 0; gx < N; gx++) {
        for (int gy = 0; gy < N; gy++) {
            bool odd_x = gx & 1, odd_y = gy & 1;
            if (odd_x && odd_y)
                continue;
            if (!odd_x && !odd_y) {
                grid[gx][gy][4] = 4 | (4 << 16);  // corners: no diagonal passages
                continue;
            }
            int ax, ay, bx, by;
            direction d;
            if (odd_x) {  // between rooms above and below
                ax = bx = gx;
                ay = gy - 1;
                by = gy + 1;
                d = DIR_S;
            } else {      // between rooms left and right
                ay = by = gy;
                ax = gx - 1;
                bx = gx + 1;
                d = DIR_E;
            }
            bool a_known = ax >= 0 && ay >= 0 && ax < N && ay < N && grid[ax][ay][2] != 0;
            bool b_known = bx >= 0 && by >= 0 && bx < N && by < N && grid[bx][by][2] != 0;
            if (!a_known && !b_known)
                continue;
            int open = 0;
            if (a_known && b_known) {
                int ra = room_at(me.x + (ax - 11) / 2, me.y + (ay - 11) / 2, me.z);
                int rb = room_at(me.x + (bx - 11) / 2, me.y + (by - 11) / 2, me.z);
                open = ra >= 0 && rb >= 0 && room_exit(ra, d) == rb;
            }
            grid[gx][gy][4] = open ? 0 : 4;
        }
    }
    std::string out;
    out.reserve(1400);
    out += letter;
    for (int y = 0; y < N; y += 2) {          // section 1
        for (int x = 1; x < N; x += 2)
            out += (char)(64 + grid[x][y][4]);
        out += '\n';
    }
    for (int y = 1; y < N; y += 2) {          // section 2
        for (int x = 0; x < N; x += 2)
            out += (char)(64 + grid[x][y][4]);
        out += '\n';
    }
    for (int y = 0; y < N; y += 2) {          // section 2a: low diagonal values
        for (int x = 0; x < N; x += 2)
            out += (char)(64 | (grid[x][y][4] & 63));
        out += '\n';
    }
    for (int y = 0; y < N; y += 2) {          // section 2b: high diagonal values
        for (int x = 0; x < N; x += 2)
            out += (char)(64 | ((grid[x][y][4] >> 16) & 63));
        out += '\n';
    }
    for (int y = 1; y < N; y += 2) {          // section 3: rooms, four values each
        for (int x = 1; x < N; x += 2)
            for (int v = 0; v < 4; v++)
                out += (char)(64 + grid[x][y][v]);
        out += '\n';
    }
    return out;
}

std::string dirs_payload(int r, bool on)
{
    int mask = room_exit_mask(r);
    std::string out = on ? "on " : "off ";
    out += (char)('A' + ((mask >> 5) & 31));
    out += (char)('A' + (mask & 31));
    return out;
}

}  // namespace sim
