// sim_map.cpp - rooms, exits and the automap payload of morvane-sim's world (see sim_map.h).
//
// The automap payload describes a 23 x 23 grid around the player: rooms at odd x and odd y (the
// player at 11, 11), passages between them and corners. Every value is sent as a byte at or above
// 64, so no record byte is ever ";" or a control character.
//
// East of the Town Gate lie the Atlas Fields, laid out so the map shows everything a payload can
// carry: one room of each of the 35 terrain types, walls, green (open) and red (locked) doors on
// straight and diagonal passages, open diagonals, roads (straight and diagonal), trails, a star and
// the up and down markers of a watchtower and a cellar. Only the fields have diagonal lanes.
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
    // The Atlas Fields: terrain type t at (5 + t % 7, t / 7 - 1).
    /* 13 */ {"Ashen Flats", 5, -1, 0, 0, 0,
             "The Atlas Fields: ashen flats.", -1, -1},
    /* 14 */ {"Flagstones", 6, -1, 0, 1, 0,
             "The Atlas Fields: flagstones.", -1, -1},
    /* 15 */ {"Packed Earth", 7, -1, 0, 2, 0,
             "The Atlas Fields: packed earth.", -1, -1},
    /* 16 */ {"Spring Meadow", 8, -1, 0, 3, RM_ROAD,
             "The Atlas Fields: spring meadow.", -1, -1},
    /* 17 */ {"Standing Stone", 9, -1, 0, 4, RM_STAR,
             "A lichen-covered stone stands alone in the grass.", -1, -1},
    /* 18 */ {"Thicket", 10, -1, 0, 5, 0,
             "The Atlas Fields: thicket.", -1, -1},
    /* 19 */ {"Dark Grove", 11, -1, 0, 6, 0,
             "The Atlas Fields: dark grove.", -1, -1},
    /* 20 */ {"Slate Hills", 5, 0, 0, 7, 0,
             "The Atlas Fields: slate hills.", -1, -1},
    /* 21 */ {"Sage Heath", 6, 0, 0, 8, 0,
             "The Atlas Fields: sage heath.", -1, -1},
    /* 22 */ {"Golden Sands", 7, 0, 0, 9, RM_ROAD,
             "The Atlas Fields: golden sands.", -1, -1},
    /* 23 */ {"Limestone Ridge", 8, 0, 0, 10, 0,
             "The Atlas Fields: limestone ridge.", -1, -1},
    /* 24 */ {"Grey Scree", 9, 0, 0, 11, 0,
             "The Atlas Fields: grey scree.", -1, -1},
    /* 25 */ {"Yellow Dunes", 10, 0, 0, 12, 0,
             "The Atlas Fields: yellow dunes.", -1, -1},
    /* 26 */ {"Heather Moor", 11, 0, 0, 13, 0,
             "The Atlas Fields: heather moor.", -1, -1},
    /* 27 */ {"Pale Sands", 5, 1, 0, 14, RM_ROAD,
             "The Atlas Fields: pale sands.", -1, -1},
    /* 28 */ {"Fern Hollow", 6, 1, 0, 15, RM_ROAD,
             "The Atlas Fields: fern hollow.", -1, -1},
    /* 29 */ {"Salt Pan", 7, 1, 0, 16, RM_ROAD,
             "The Atlas Fields: salt pan.", -1, -1},
    /* 30 */ {"Watchtower Stair", 8, 1, 0, 17, RM_ROAD | RM_UP,
             "Worn steps climb the old watchtower.", 48, -1},
    /* 31 */ {"Deep Water", 9, 1, 0, 18, RM_ROAD,
             "The Atlas Fields: deep water.", -1, -1},
    /* 32 */ {"Shallow Ford", 10, 1, 0, 19, RM_ROAD,
             "The Atlas Fields: shallow ford.", -1, -1},
    /* 33 */ {"Blue Lake", 11, 1, 0, 20, RM_ROAD,
             "The Atlas Fields: blue lake.", -1, -1},
    /* 34 */ {"Night Tarn", 5, 2, 0, 21, 0,
             "The Atlas Fields: night tarn.", -1, -1},
    /* 35 */ {"Old Ruins", 6, 2, 0, 22, 0,
             "The Atlas Fields: old ruins.", -1, -1},
    /* 36 */ {"Black Pit", 7, 2, 0, 23, 0,
             "The Atlas Fields: black pit.", -1, -1},
    /* 37 */ {"Snowfield", 8, 2, 0, 24, 0,
             "The Atlas Fields: snowfield.", -1, -1},
    /* 38 */ {"Lava Crust", 9, 2, 0, 25, 0,
             "The Atlas Fields: lava crust.", -1, -1},
    /* 39 */ {"Cellar Steps", 10, 2, 0, 26, RM_DOWN,
             "Steps lead down into a cool cellar.", -1, 49},
    /* 40 */ {"Ash Field", 11, 2, 0, 27, RM_TRAIL,
             "The Atlas Fields: ash field.", -1, -1},
    /* 41 */ {"Tilled Field", 5, 3, 0, 28, RM_TRAIL,
             "The Atlas Fields: tilled field.", -1, -1},
    /* 42 */ {"Jade Marsh", 6, 3, 0, 29, RM_TRAIL,
             "The Atlas Fields: jade marsh.", -1, -1},
    /* 43 */ {"Chalk Down", 7, 3, 0, 30, RM_TRAIL,
             "The Atlas Fields: chalk down.", -1, -1},
    /* 44 */ {"White Salt", 8, 3, 0, 31, RM_TRAIL,
             "The Atlas Fields: white salt.", -1, -1},
    /* 45 */ {"Indigo Mere", 9, 3, 0, 32, RM_TRAIL,
             "The Atlas Fields: indigo mere.", -1, -1},
    /* 46 */ {"Granite Steps", 10, 3, 0, 33, RM_TRAIL,
             "The Atlas Fields: granite steps.", -1, -1},
    /* 47 */ {"Pine Wood", 11, 3, 0, 34, RM_TRAIL,
             "The Atlas Fields: pine wood.", -1, -1},
    /* 48 */ {"Watchtower Top", 8, 1, 1, 10, RM_DOWN,
             "Wind whistles round the battlements.", -1, 30},
    /* 49 */ {"Root Cellar", 10, 2, -1, 22, RM_UP,
             "Sacks of turnips line the damp walls.", 39, -1},
};
const int world_room_count = (int)(sizeof world_rooms / sizeof world_rooms[0]);
const int world_start_room = 0;
const int world_rat_room = 10;

#define FIELD_FIRST 13
#define FIELD_LAST 47
#define FIELD_ROOM(x, y) (FIELD_FIRST + ((y) + 1) * 7 + ((x) - 5))

// Walls between neighbouring rooms (both directions); in the fields also closed diagonals.
static const int world_walls[][2] = {
    {0, 6}, {7, 8}, {2, 9},
    {FIELD_ROOM(6, 2), FIELD_ROOM(7, 2)}, {FIELD_ROOM(9, 0), FIELD_ROOM(9, 1)}, {FIELD_ROOM(5, -1), FIELD_ROOM(6, 0)},
};

// Doors: 2 green (open, passable), 3 red (locked).
static const struct {
    int a, b, colour;
} world_doors[] = {
    {FIELD_ROOM(5, 0), FIELD_ROOM(6, 0), 2},   // straight, between columns
    {FIELD_ROOM(10, 0), FIELD_ROOM(10, 1), 3}, // straight, between rows
    {FIELD_ROOM(9, 2), FIELD_ROOM(10, 3), 2},  // diagonal NW-SE
    {FIELD_ROOM(6, 3), FIELD_ROOM(7, 2), 3},   // diagonal SW-NE
};

static int door_between(int a, int b)
{
    for (const auto &d : world_doors)
        if ((d.a == a && d.b == b) || (d.a == b && d.b == a))
            return d.colour;
    return 0;
}

static bool in_fields(int r) { return r >= FIELD_FIRST && r <= FIELD_LAST; }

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
    int n = room_at(rm.x + dir_dx[d], rm.y + dir_dy[d], rm.z);
    if (d >= DIR_NE && !(in_fields(r) && in_fields(n)))
        return -1;  // the lanes of Thornwick only run straight
    if (n < 0 || walled(r, n) || door_between(r, n) == 3)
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
    return z < 0 ? "Under Thornwick" : z > 0 ? "The Watchtower" : "Thornwick Vale";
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

// The value of the passage or diagonal between two known rooms: a door's colour, 0 when open, 4 when
// closed.
static int passage_value(int ra, int rb, direction d)
{
    if (ra < 0 || rb < 0)
        return 4;
    int door = door_between(ra, rb);
    if (door)
        return door;
    return room_exit(ra, d) == rb ? 0 : 4;
}

std::string map_payload(int r, char letter, char mode)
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
                // Corners: the low value is the NW-SE diagonal, the high value the SW-NE one.
                int rx = me.x + (gx - 12) / 2, ry = me.y + (gy - 12) / 2;
                int nw = room_at(rx, ry, me.z), se = room_at(rx + 1, ry + 1, me.z);
                int ne = room_at(rx + 1, ry, me.z), sw = room_at(rx, ry + 1, me.z);
                int low = passage_value(nw, se, DIR_SE), high = passage_value(sw, ne, DIR_NE);
                grid[gx][gy][4] = low | (high << 16);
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
            int value = 4;
            if (a_known && b_known) {
                int ra = room_at(me.x + (ax - 11) / 2, me.y + (ay - 11) / 2, me.z);
                int rb = room_at(me.x + (bx - 11) / 2, me.y + (by - 11) / 2, me.z);
                value = passage_value(ra, rb, d);
            }
            grid[gx][gy][4] = value;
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
    if (mode)
        out += mode;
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
