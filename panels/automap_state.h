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
// settings file accepts). The map image is (23 * cell size + 1) pixels square in plain memory owned here;
// when it cannot be allocated the map is simply not drawn (logged), nothing aborts.
//
// The state reaches the rest of the client through two hooks given at construction (either may be NULL):
// whether the player is in play and where the cell size is stored; the wall-bump sound is the installed
// xirr_automap_sound_hooks. Main thread only.
#pragma once

#include <cstdint>

#include "automap_payload.h"
#include "pixel_view.h"

#define XIRR_AUTOMAP_RECORD_MAX  4079  // bytes kept of a queued record
#define XIRR_AUTOMAP_QUEUE_MAX   64    // records that may wait
#define XIRR_AUTOMAP_CELL_MIN    5
#define XIRR_AUTOMAP_CELL_MAX    399   // the largest odd size the settings file accepts (1 to 400)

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

    // ---- records ----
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

    // ---- animation ----
    // One 20 ms tick; 1 when a repaint is wanted (only while animating).
    int animation_step();
    int is_animating() const { return scroll_x != 0 || scroll_y != 0 || zoom_step != 0; }

    // ---- size ----
    void set_cell_size(int32_t n);  // n with its lowest bit set, clamped; resize and redraw
    void increase_cell_size();      // + 2 up to the largest size
    void decrease_cell_size();      // - 2 down to 5
    // Geometry from cell_size, stores the size through the hook, and a new black map image.
    void resize_map();

    // ---- resets ----
    void clear();       // offsets, zoom, grid, queue; then redraw
    void clear_grid();  // grid 0, scroll_x and zoom_step 0
    void free_queue();
    // Renders the grid into the map image (black unless in play); leaves animating set.
    void redraw_map();

    int32_t queued() const { return queue_count; }
    // The map image as a pixel view (data NULL when there is none).
    const xirr_pixel_view *map_view() const { return &map; }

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
    node *queue_head = nullptr, *queue_tail = nullptr;
    int32_t queue_count = 0;
    node *unlink_first();

    xirr_automap_hooks hooks;
    uint32_t *map_pixels = nullptr;  // owned, map_size + 1 squared
    xirr_pixel_view map = {};
    int in_play() const { return hooks.in_play ? hooks.in_play(hooks.context) : 0; }
};
