// sim_map.h - the sim's small world: rooms on a grid (with a level below), their exits, terrain
// and area names, and the "map", "dirs" and "walkfail" payloads built from them.
#pragma once

#include <string>

namespace sim {

// Directions in the order of the walkfail numbers: 0 north, 1 east, 2 south, 3 west,
// 4 northeast, 5 southeast, 6 southwest, 7 northwest; then 8 up, 9 down.
enum direction { DIR_N, DIR_E, DIR_S, DIR_W, DIR_NE, DIR_SE, DIR_SW, DIR_NW, DIR_UP, DIR_DOWN, DIR_COUNT };

struct room {
    const char *name;
    int x, y, z;           // grid position; z 0 is the surface, -1 the level below
    int terrain;           // 0..34
    int markers;           // 1 star, 2 road, 4 trail, 8 way up, 16 way down
    const char *description;
    int up, down;          // room index reached by up/down, or -1
};

extern const room world_rooms[];
extern const int world_room_count;
extern const int world_start_room;
extern const int world_rat_room;

// Parses a movement word ("n", "north", "neast", "northeast", "u", ...). DIR_COUNT when none.
direction parse_direction(const std::string &word);
const char *direction_name(direction d);

// The room reached from room r going d, or -1 (a wall).
int room_exit(int r, direction d);

// Exit mask of a room (1 N, 2 NE, 4 E, 8 SE, 16 S, 32 SW, 64 W, 128 NW, 256 up, 512 down).
int room_exit_mask(int r);

// The area name of a level.
const char *area_name(int z);

// "map" payload around room r, with the scroll letter of the move that led there
// ('A' north ... 'H' northwest, '@' none) and, unless mode is 0, the mode byte after the rooms
// ('A' a growing zoom, 'B' a shrinking one).
std::string map_payload(int r, char scroll_letter, char mode = 0);

// "dirs" payload: "on" (or "off") and the two mask letters.
std::string dirs_payload(int r, bool on);

// Scroll letter for a move in direction d ('@' for up, down and diagonals).
char scroll_letter(direction d);

}  // namespace sim
