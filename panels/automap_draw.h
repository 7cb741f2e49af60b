// automap_draw.h - the automap's pictures: the map image rendered from the grid in five passes, and the
// view shown on every repaint (a window onto the map, the player's marker, the clickable compass).
//
// Everything draws on a plain xirr_pixel_view with the primitives of pixel_view.h, so rendering and its
// tests need no display. Textures (speckles, road wiggles) come from the platform's rand sequence
// (reproduced here, xirr_automap_texture_rand), reseeded per room or pair of rooms from the seeds the
// server sends: every redraw of one grid gives the same picture. Main thread only (the generator is one
// per process).
//
// Parts: the map and the view can each be drawn a part at a time. A part is a pixel view whose pixel
// (0, 0) shows the whole picture's (x, y); it gets exactly the pixels the whole picture has there (but
// see the compass arrows below, and the map's edges). Drawing a part costs about its own area, not the picture's: cells
// whose drawings cannot reach it are skipped.
#pragma once

#include <cstdint>

#include "automap_payload.h"
#include "pixel_view.h"

// Fixed colours of the map.
extern const xirr_rgb xirr_automap_black;
extern const xirr_rgb xirr_automap_white;
extern const xirr_rgb xirr_automap_door_red;    // (192, 0, 0), passage value 3
extern const xirr_rgb xirr_automap_door_green;  // (0, 128, 0), passage value 2
extern const xirr_rgb xirr_automap_road_dark;   // (92, 51, 23), road centre and trail dots
extern const xirr_rgb xirr_automap_road_light;  // (131, 90, 34), road edges

#define XIRR_AUTOMAP_TERRAIN_TYPES 35

// The three colours of a terrain type. A type outside 0 to 34 (negative ones too) gets type 0's base
// (64, 64, 64) with derived shadow and highlight. Any output may be NULL. Cannot fail.
void xirr_automap_terrain_colors(int32_t type, xirr_rgb *shadow, xirr_rgb *base, xirr_rgb *highlight);

// Clears v to black and, when in_play, draws the five passes for cell size c (odd, at least 5) in order:
// terrain, corners, roads, markers, walls. v should be 23 * c + 1 pixels square; anything outside it is
// clipped. The passes are also offered one by one.
void xirr_automap_render_map(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c, int in_play);
// The same for the part of the map whose top-left pixel is (x, y): v (any size) gets the pixels that
// xirr_automap_render_map gives the map there (beyond the map's edges, whatever the drawing reaches
// there, which the whole map cuts off).
void xirr_automap_render_part(const xirr_pixel_view *v, int32_t x, int32_t y, const xirr_automap_grid *g,
                              int32_t c, int in_play);

// The texture generator: the platform C library's srand and rand sequence (glibc's), drawn by the passes.
// Offered so that the sequence can be checked against the library's own.
void xirr_automap_texture_srand(uint32_t seed);
int32_t xirr_automap_texture_rand();
void xirr_automap_draw_terrain(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c);
void xirr_automap_draw_corners(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c);
void xirr_automap_draw_roads(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c);
void xirr_automap_draw_markers(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c);
void xirr_automap_draw_walls(const xirr_pixel_view *v, const xirr_automap_grid *g, int32_t c);

// Compass sectors (hover_sector): 0 the centre, 1 east, then clockwise to 8 northeast; 9 down, 10 up.
#define XIRR_AUTOMAP_SECTORS 11
// The command word a click on the sector sends ("east" ... "up"); NULL for 0 or out of range.
const char *xirr_automap_sector_command(int sector);
// The sector under (x, y) in the view's own pixels, for view side view_size and cell size c.
int32_t xirr_automap_sector_at(int32_t x, int32_t y, int32_t view_size, int32_t c);

// What the view draws from.
struct xirr_automap_view_input {
    int in_play;                                  // login state 2
    int32_t view_size, cell_size, map_size;       // V, c, 23 * c
    int32_t scroll_x, scroll_y, zoom_step;
    int32_t exits;                                // exit mask of the player's room
    int mouse_inside;
    int32_t hover_sector;
    const xirr_automap_grid *grid;
    const xirr_pixel_view *map;                   // the rendered map, or a part of it; NULL draws no map
    const xirr_glyph_coverage *const *font;       // compass labels; NULL draws arrows without text
    int32_t map_x, map_y;                         // the map pixel at map's (0, 0); 0, 0 for the whole map
    int32_t origin_x, origin_y;                   // the view pixel at dst's (0, 0); 0, 0 for the whole view
};

// Draws the view into dst: the whole view (view_size pixels square) with origin 0, 0, else the part of
// it at the origin, dst's size. What the map part does not cover is black. Takes nothing from the
// toolkit. The compass arrows of a part whose left edge is not the view's may differ from the whole
// view's by a pixel at an arrow's edge (their fill works in floating point).
void xirr_automap_draw_view(const xirr_pixel_view *dst, const xirr_automap_view_input *in);

// A seven-point arrow at (x, y) toward angle (whole degrees, 0 up, 90 right) with a black halo.
void xirr_automap_draw_arrow(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t angle, int32_t size,
                             const xirr_rgb *outline, const xirr_rgb *fill);
// One compass label: the arrow in the state's colours, then text centred by the half extents.
void xirr_automap_draw_compass_label(const xirr_pixel_view *v, const xirr_glyph_coverage *const *font, int32_t x,
                                     int32_t y, int32_t half_width, int32_t half_height, int32_t angle, int32_t size,
                                     int hovered, int lit, const char *text);
