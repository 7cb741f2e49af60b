// automap_state.h - xirr_automap_state, everything the automap renderer knows without the toolkit: the
// grid, the cell size and the geometry it gives, the rendered map image, the slide, bump and zoom
// offsets, and the queue of "map" records that wait for the running animation to end.
//
// Order policy: records are shown in the order they came. A record is parsed at once only when nothing
// animates and nothing waits; otherwise it joins the end of the queue, and each waiting record is parsed
// when the animation before it has ended, so no move is skipped and a newer map never overtakes an older
// one. The queue holds at most XIRR_AUTOMAP_QUEUE_MAX records: a flood drops the oldest waiting record
// (logged), never the newest, and never grows memory without bound. While two or more wait, each slide
// runs faster (speed_bonus).
//
// The cell size is odd and kept within XIRR_AUTOMAP_CELL_MIN to XIRR_AUTOMAP_CELL_MAX (the range the
// settings file accepts). The map image lives in plain memory owned here, bounded at every cell size:
// - while the map is at most XIRR_AUTOMAP_WHOLE_MAP_SIDE pixels a side (cell sizes up to 44, every
//   size the menus offer), the image is the whole map, (23 * cell size + 1) pixels square, rendered
//   once per record;
// - a larger map (337 MB at cell size 399) is rendered only where a paint shows it (paint_view), plus
//   the rest of the running slide, into an image of at most XIRR_AUTOMAP_IMAGE_MAX_PIXELS; the image is
//   kept until the grid changes or a paint shows map outside it. A paint that shows more than fits is
//   drawn in bands, each rendered in turn. Either way a record costs about what is on screen.
// When the image cannot be allocated the map is simply not drawn (logged), nothing aborts.
//
// The state reaches the rest of the client through two hooks given at construction (either may be NULL):
// whether the player is in play and where the cell size is stored; the wall-bump sound is the installed
// xirr_automap_sound_hooks. Main thread only.
#pragma once

#include <cstdint>

#include "automap_draw.h"
#include "automap_payload.h"
#include "pixel_view.h"

#define XIRR_AUTOMAP_RECORD_MAX  4079  // bytes kept of a queued record
#define XIRR_AUTOMAP_QUEUE_MAX   64    // records that may wait
#define XIRR_AUTOMAP_CELL_MIN    5
#define XIRR_AUTOMAP_CELL_MAX    399   // the largest odd size the settings file accepts (1 to 400)
#define XIRR_AUTOMAP_WHOLE_MAP_SIDE 1024          // the largest map kept whole, pixels a side (4 MiB)
#define XIRR_AUTOMAP_IMAGE_MAX_PIXELS (8 << 20)   // the largest image of part of a map (32 MiB): a
                                                  // 2560 x 1440 screen of map and a whole slide's travel

// The automap's sounds, shaped like the text hooks: one installed copy, installed by the client when it
// attaches audio; tests install recorders.
struct xirr_automap_sound_hooks {
    // Plays the wall bump once and lets it go. Null: a failed move makes no sound.
    void (*wall_bump)(void);
};

// Replaces the installed hooks with a copy of *hooks (NULL installs all null).
void xirr_automap_set_sound_hooks(const xirr_automap_sound_hooks *hooks);
// The installed hooks (never NULL).
const xirr_automap_sound_hooks *xirr_automap_get_sound_hooks();

struct xirr_automap_hooks {
    int (*in_play)(void *context);                       // login state 2; NULL reads as not in play
    void (*store_cell_size)(void *context, int32_t size);  // the character's automap size; NULL stores nothing
    void *context;
};

class xirr_automap_state {
public:
    // Cell size from stored_size (raised to at least 5, made odd, clamped), geometry and a black map.
    xirr_automap_state(int32_t stored_size, const xirr_automap_hooks &hooks);
    ~xirr_automap_state();  // frees the queue and the map image
    xirr_automap_state(const xirr_automap_state &) = delete;
    xirr_automap_state &operator=(const xirr_automap_state &) = delete;

    // ---- [records] ------------------------------------------------------------------------------
    // A "map" record of length bytes (NULL or length <= 0: an empty record). Parsed now when nothing
    // animates or waits, else queued (cut to 4079 bytes, logged).
    void queue_socket_data(const char *text, int32_t length);
    // Always queues a copy (same cut and message).
    void queue_socket_copy(const char *text, int32_t length);
    // A "walkfail" record: ignored during an animation or unless a number 0 to 7. Jolts the view two
    // thirds of a cell toward the wall and plays the bump. 1 when taken.
    int walk_fail(const char *text);
    // Parses one record into the grid at once, redraws the map and starts its slide (and zoom).
    void display_socket_data(const char *text, int32_t length);
    // Parses and frees the oldest waiting record; 1 when there was one.
    int take_next_record();

    // ---- [animation] ----------------------------------------------------------------------------
    // One 20 ms tick; 1 when a repaint is wanted (only while animating).
    int animation_step();
    int is_animating() const { return scroll_x != 0 || scroll_y != 0 || zoom_step != 0; }

    // ---- [size] ---------------------------------------------------------------------------------
    void set_cell_size(int32_t n);  // n with its lowest bit set, clamped; resize and redraw
    void increase_cell_size();      // + 2 up to the largest size
    void decrease_cell_size();      // - 2 down to 5
    // Geometry from cell_size, stores the size through the hook, and a new black map image (a whole
    // map), or the memory for parts of a larger one, rendered by the paints.
    void resize_map();

    // ---- [resets] -------------------------------------------------------------------------------
    void clear();       // offsets, zoom, grid, queue; then redraw
    void clear_grid();  // grid 0, scroll_x and zoom_step 0
    void free_queue();
    // Renders the grid into the map image (black unless in play); leaves animating set. A map too large
    // to keep whole is rendered by the next paint instead, with the in-play state of this call.
    void redraw_map();

    // ---- [painting] -----------------------------------------------------------------------------
    // Draws the part of the view whose top-left is in->origin_x, in->origin_y into dst (dst's size;
    // origin 0, 0 and view_size square for the whole view), with in as for xirr_automap_draw_view
    // except for map, map_x and map_y, which this fills. Renders first the part of a large map that
    // the view part shows and the image does not hold. Cannot fail: without memory the map is black.
    void paint_view(const xirr_pixel_view *dst, xirr_automap_view_input *in);
    // Renders now what the view part at in->origin_x, in->origin_y of width x height shows of a large
    // map, when it fits the image: a paint that draws that part in pieces then renders nothing more.
    void prepare_view(const xirr_automap_view_input *in, int32_t width, int32_t height);
    // 1 while the whole map is kept (see above).
    int whole_map() const { return map_size + 1 <= XIRR_AUTOMAP_WHOLE_MAP_SIDE; }

    int32_t queued() const { return queue_count; }
    // The map image as a pixel view (data NULL when there is none): the whole map, or the part of it at
    // map_image_x(), map_image_y() that the last paint rendered.
    const xirr_pixel_view *map_view() const { return &map; }
    int32_t map_image_x() const { return map_x; }
    int32_t map_image_y() const { return map_y; }
    // Bytes held for the map image.
    int64_t map_image_bytes() const { return map_capacity * 4; }
    // Renders of the map image so far (whole or in part).
    int64_t map_renders() const { return renders_done; }

    int32_t speed_bonus = 0;
    int32_t cell_size = XIRR_AUTOMAP_CELL_MIN;
    int32_t view_size = 0;  // 18 * cell_size + 3
    int32_t map_size = 0;   // 23 * cell_size
    int32_t animating = 0;
    int32_t scroll_x = 0, scroll_y = 0;
    int32_t exits = 0;
    int32_t mouse_inside = 0;
    int32_t hover_sector = 0;
    int32_t zoom_mode = 0;
    int32_t zoom_step = 0;
    xirr_automap_grid grid;

private:
    struct node {
        node *next;
        int32_t length;
        char text[XIRR_AUTOMAP_RECORD_MAX + 1];
    };
    node *queue_head = nullptr, *queue_tail = nullptr;  // owned list, oldest first
    int32_t queue_count = 0;
    node *unlink_first();

    xirr_automap_hooks hooks;
    uint32_t *map_pixels = nullptr;  // owned, map_capacity pixels: new[] for a whole map, else mapped
    int64_t map_capacity = 0;        // (map_size + 1) squared, or XIRR_AUTOMAP_IMAGE_MAX_PIXELS for parts
    int map_parts = 0;               // map_pixels is the mapping for parts of a large map
    xirr_pixel_view map = {};
    int32_t map_x = 0, map_y = 0;    // the map pixel at the image's (0, 0)
    int map_current = 0;             // a part image holds the latest grid
    int render_in_play = 0;          // in play when redraw_map last ran: what a part is rendered with
    int in_play() const { return hooks.in_play ? hooks.in_play(hooks.context) : 0; }
    void free_map();
    int64_t renders_done = 0;
    // Renders the map part [x0, x1) x [y0, y1) (at most XIRR_AUTOMAP_IMAGE_MAX_PIXELS) into the image;
    // 0 without memory.
    int render_part(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    // The map rectangle {x0, y0, x1, y1} under the view part at in's origin of w x h, cut to the map;
    // 0 when the part shows none of the map.
    int map_under(const xirr_automap_view_input *in, int64_t w, int64_t h, int64_t r[4]) const;
    // 1 when the image holds the latest grid's map in rectangle r.
    int holds(const int64_t r[4]) const;
    // Renders r, with the rest of the slide's travel while that fits; 0 when r is larger than the image
    // may be, or there is no memory.
    int hold(const int64_t r[4]);
};
