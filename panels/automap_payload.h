// automap_payload.h - the automap grid and the server's "map" and "walkfail" payloads.
//
// The server describes the 23 x 23 cells around the player in one "map" record: rooms at odd x and odd y
// (the player's room at 11, 11), passages between neighbouring rooms at one odd and one even coordinate,
// and corners at even x and even y. Parsing is a single pass over the bytes with no allocation; what it
// cannot read is logged and left 0, so any payload gives a usable grid. Pure functions, no toolkit.
#pragma once

#include <cstdint>

#define XIRR_AUTOMAP_GRID    23   // cells per side
#define XIRR_AUTOMAP_VALUES  5    // values per cell
#define XIRR_AUTOMAP_CENTRE  11   // the player's room

// Values of a cell. Rooms use 0 to 3, passages and corners only XIRR_AMV_WALL.
#define XIRR_AMV_TERRAIN 0  // terrain type, 0 to 34 (others draw as type 0's colours)
#define XIRR_AMV_MARKERS 1  // marker bits below
#define XIRR_AMV_SEED    2  // texture seed; nonzero means the room is known and drawn
#define XIRR_AMV_SPARE   3  // sent, never drawn
#define XIRR_AMV_WALL    4  // passage value (0 open, 2 green door, 3 red door, 4 wall) or corner pair

#define XIRR_AM_MARK_STAR  1
#define XIRR_AM_MARK_ROAD  2
#define XIRR_AM_MARK_TRAIL 4
#define XIRR_AM_MARK_UP    8
#define XIRR_AM_MARK_DOWN  16

struct xirr_automap_grid {
    int32_t cell[XIRR_AUTOMAP_GRID][XIRR_AUTOMAP_GRID][XIRR_AUTOMAP_VALUES];  // [x][y][value]
};

// The one way every drawing pass reads the grid: value v of cell (x, y), 0 for any x, y or v outside
// the grid, so a pass may ask for the neighbours of an edge cell. Cannot fail.
int32_t xirr_automap_cell(const xirr_automap_grid *grid, int x, int y, int v);
// 1 when (x, y) is a room cell whose seed is nonzero.
int xirr_automap_room_drawn(const xirr_automap_grid *grid, int x, int y);
// Every value 0.
void xirr_automap_grid_clear(xirr_automap_grid *grid);

// What a "map" record says besides the grid.
struct xirr_automap_parse_result {
    int32_t scroll_x, scroll_y;  // starting slide offsets, in pixels, from the scroll letter
    int has_mode;                // a mode byte followed the rooms
    int32_t zoom_mode;           // mode byte - 64 (0 without one)
    int32_t zoom_step;           // 1 for mode 'A', 9 for 'B', else 0
};

// Parses one "map" record of length bytes (text need not be terminated; NULL or length <= 0 is an empty
// record) into grid, which is cleared first. cell_size scales the slide offsets (two cells per room).
// Lines that are too long and records cut short are logged at level 2 with the section and the code of
// the first byte not taken (0 when the record ended); what was read stays. Cannot fail.
void xirr_automap_parse(const char *text, int32_t length, int32_t cell_size, xirr_automap_grid *grid,
                        xirr_automap_parse_result *out);

// The slide offsets of a scroll letter ('A' north ... 'H' northwest, anything else none) for cell size c.
void xirr_automap_scroll_offsets(int letter, int32_t c, int32_t *scroll_x, int32_t *scroll_y);

// A "walkfail" record: 1 and the jolt offsets (two thirds of a cell toward the wall) when text is a
// number from 0 to 7, else 0 and the outputs untouched.
int xirr_automap_walkfail_offsets(const char *text, int32_t c, int32_t *scroll_x, int32_t *scroll_y);
