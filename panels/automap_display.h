// automap_display.h - the automap panel: xirr_automap_renderer (the map window), xirr_automap_display
// (title strip, border and the renderer below it) and xirr_automap_frame (the floating "Morvane Map"
// frame that holds the panel while the map is not docked).
//
// The toolkit classes are thin: records, animation and geometry live in xirr_automap_state
// (automap_state.h), every picture is drawn by the pure functions of automap_draw.h and by
// xirr_automap_draw_title below, each into a bitmap's pixels taken once per paint.
//
// Floating, the map keeps the keyboard after a click in it, and the keys that type or edit a line go on
// to the input line (floating_keys.h); docked, it hands the keyboard back at once.
//
// Geometry, with V = 18 * cell size + 3: the renderer is V x V; the panel is (V + 2) x (V + 23) with a
// 20-pixel title strip in rows 1 to 20, a separator in row 21 and the renderer at (1, 22).
//
// Large maps: a window of more than XIRR_AUTOMAP_WHOLE_BITMAP_PIXELS (the panel and its renderer from cell
// size 81 on; together 413 MB at cell size 399) keeps no bitmap of its whole size. Each of its paints
// draws only what is both damaged and on screen (inside every parent and the screens), in pieces of at
// most XIRR_AUTOMAP_PIECE_SIDE pixels a side, each drawn and blitted where it belongs. A smaller window
// paints as every embedded window does, from a bitmap of its own size.
//
// Ownership: the panel owns its renderer (a child window) and, through it, the state with its queue and
// map image, all freed when the panel goes. The floating frame is the main frame's child and outlives
// closes; the panel keeps a pointer to it (not owned). The services pointer is the frame's and must
// outlive the panel. Main thread only.
#pragma once

#include <cstdint>

#include "automap_state.h"
#include "embedded_window.h"
#include "fixed_string.h"
#include "floating_keys.h"
#include "frame_base.h"
#include "main_window.h"
#include "panel_interfaces.h"
#include "panel_services.h"

#define XIRR_AUTOMAP_WHOLE_BITMAP_PIXELS (2 << 20)  // 8 MiB: a window up to 1448 pixels square
#define XIRR_AUTOMAP_PIECE_SIDE 2048                // 16 MiB at most for one piece of a larger one

// 1 when a window of width x height keeps a bitmap of its whole size (see above).
int xirr_automap_keeps_whole_bitmap(int width, int height);

class xirr_automap_renderer : public xirr_embedded_window {
public:
    // Cell size from the stored "automap_size" setting (at least 5); default position, 20 x 20.
    xirr_automap_renderer(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);
    ~xirr_automap_renderer();

    void resized(int size_changed) override {}
    // The whole view into bitmap (any window size).
    void repaint_internal(xirr_bitmap *bitmap) override;
    // Slots 4 and 5: as the base's, without a whole-size bitmap for a large window.
    void set_position_and_size(int x, int y, int width, int height) override;
    void set_size(int width, int height) override;
    // The part of the view whose top-left is (x, y) into v (v's size).
    void draw_part(const xirr_pixel_view *v, int32_t x, int32_t y);
    // Renders what the view part at (x, y) of width x height shows of a large map, before its pieces.
    void prepare_part(int32_t x, int32_t y, int32_t width, int32_t height);

    // The paint: the base's while the window keeps a whole bitmap, else in pieces (see above).
    void paint_parts(wxPaintEvent &event);
    void mouse_handler(wxMouseEvent &event);
    void focus_handler(wxFocusEvent &event);

    xirr_automap_state state;

private:
    xirr_panel_services *services;
    xirr_bitmap *piece = nullptr;  // owned: the last piece painted while the window is large
    // What the view drawing needs of the state and the frame, for the part at (x, y).
    xirr_automap_view_input view_input(int32_t x, int32_t y);
    wxDECLARE_EVENT_TABLE();
};

// What a mouse event on the map did: the command a click sends (NULL for none) and whether the map must
// be repainted. kind is one of XIRR_AM_MOUSE_*. Ignored (no command, no repaint) unless in_play.
#define XIRR_AM_MOUSE_MOVE      0
#define XIRR_AM_MOUSE_ENTER     1
#define XIRR_AM_MOUSE_LEAVE     2
#define XIRR_AM_MOUSE_LEFT_DOWN 3
const char *xirr_automap_mouse(xirr_automap_state *state, int in_play, int kind, int32_t x, int32_t y, int *repaint);

// The panel's frame and title strip into v (w x h): the title ("  Map  " out of play, "Combat!" in a
// fight, else the area name from x = 4), the border and separator in border, black corners.
void xirr_automap_draw_title(const xirr_pixel_view *v, const xirr_glyph_coverage *const *label_font, int32_t w,
                             int32_t h, int in_play, int combat, const char *title, const xirr_rgb *border);
// The same for the part of the panel whose top-left is (x, y): v (any size) gets the pixels that
// xirr_automap_draw_title gives the whole panel there (it draws nothing over the renderer's place).
void xirr_automap_draw_title_part(const xirr_pixel_view *v, int32_t x, int32_t y,
                                  const xirr_glyph_coverage *const *label_font, int32_t w, int32_t h, int in_play,
                                  int combat, const char *title, const xirr_rgb *border);

class xirr_automap_display : public xirr_embedded_window, public xirr_automap_api, public xirr_overlay_panel {
public:
    // Makes the renderer (named name + " renderer"), fits the panel and joins the animation list for good.
    xirr_automap_display(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);
    ~xirr_automap_display();

    void resized(int size_changed) override {}
    // The whole panel into bitmap (any window size).
    void repaint_internal(xirr_bitmap *bitmap) override;
    // Slots 4 and 5: as the base's, without a whole-size bitmap for a large window.
    void set_position_and_size(int x, int y, int width, int height) override;
    void set_size(int width, int height) override;
    // The part of the panel whose top-left is (x, y) into v (v's size).
    void draw_part(const xirr_pixel_view *v, int32_t x, int32_t y);
    // The paint: the base's while the window keeps a whole bitmap, else in pieces (see above).
    void paint_parts(wxPaintEvent &event);
    // Drives the renderer's animation and the border flash; always 1.
    int animation_callback(int ms) override;

    int32_t get_width();
    int32_t get_height();
    void refit();
    void set_floating_frame(wxWindow *frame) { floating = frame; }

    // xirr_panel_geometry
    void set_geometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void set_visible(int visible) override;
    void repaint() override { refresh(); }
    void change_theme() override { refresh(); }
    // xirr_automap_api
    void clear() override;
    void queue_socket_data(const char *data, int32_t length) override;
    void walk_fail(const char *data, int32_t length) override;
    void set_exits(int32_t mask) override;
    void set_area_name(const char *name) override;
    void set_combat() override;
    void clear_combat() override;
    void get_size(int32_t *width, int32_t *height) override;
    int32_t cell_size() override { return renderer->state.cell_size; }
    void reparent(wxWindow *parent) override;
    void set_font(const wxFont &) override { refresh(); }
    void set_map_size(int32_t n) override;
    void increase_map_size() override;
    void decrease_map_size() override;
    void flash() override { flash_start(); }
    void change_button_font() override { refresh(); }
    wxWindow *floating_frame() override { return floating; }
    // xirr_overlay_panel
    wxWindow *overlay_window() override { return this; }
    void place_overlay(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        set_position_and_size(x, y, width, height);
    }
    int32_t overlay_cell_size() override { return renderer->state.cell_size; }

    void focus_handler(wxFocusEvent &event);

    xirr_automap_renderer *renderer;  // child window, destroyed with the panel
    xirr_fixed_string title;
    int32_t combat = 0;

private:
    xirr_panel_services *services;
    wxWindow *floating = nullptr;
    xirr_bitmap *piece = nullptr;  // owned: the last piece painted while the window is large
    // The keys the map does not use go to the input line (it holds the keyboard only while floating).
    xirr_floating_keys keys;
    // The title strip and border of a w x h panel, the part at (x, y) into v.
    void draw_title_into(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t w, int32_t h);
    wxDECLARE_EVENT_TABLE();
};

class xirr_automap_frame : public xirr_frame {
public:
    // A small tool frame without resize border or maximize box, floating on parent, black; hidden.
    xirr_automap_frame(wxWindow *parent, wxWindowID id, const wxString &title, xirr_panel_services *services);
    // Closing switches the automap off; the frame is only hidden, never destroyed by a close.
    void close_handler(wxCloseEvent &event);
    void size_handler(wxSizeEvent &event);

private:
    xirr_panel_services *services;
    wxDECLARE_EVENT_TABLE();
};
