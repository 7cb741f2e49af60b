// automap_display.h - the automap panel: xirr_automap_renderer (the map window), xirr_automap_display
// (title strip, border and the renderer below it) and xirr_automap_frame (the floating "Morvane Map"
// frame that holds the panel while the map is not docked).
//
// The toolkit classes are thin: records, animation and geometry live in xirr_automap_state
// (automap_state.h), every picture is drawn by the pure functions of automap_draw.h and by
// xirr_automap_draw_title below, each into a bitmap's pixels taken once per paint.
//
// Geometry, with V = 18 * cell size + 3: the renderer is V x V; the panel is (V + 2) x (V + 23) with a
// 20-pixel title strip in rows 1 to 20, a separator in row 21 and the renderer at (1, 22).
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
#include "frame_base.h"
#include "main_window.h"
#include "panel_interfaces.h"
#include "panel_services.h"

class xirr_automap_renderer : public xirr_embedded_window {
public:
    // Cell size from the stored "automap_size" setting (at least 5); default position, 20 x 20.
    xirr_automap_renderer(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);

    void resized(int size_changed) override {}
    void repaint_internal(xirr_bitmap *bitmap) override;

    void mouse_handler(wxMouseEvent &event);
    void focus_handler(wxFocusEvent &event);

    xirr_automap_state state;

private:
    xirr_panel_services *services;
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

class xirr_automap_display : public xirr_embedded_window, public xirr_automap_api, public xirr_overlay_panel {
public:
    // Makes the renderer (named name + " renderer"), fits the panel and joins the animation list for good.
    xirr_automap_display(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);

    void resized(int size_changed) override {}
    void repaint_internal(xirr_bitmap *bitmap) override;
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
    int32_t overlay_cell_size() override { return renderer->state.cell_size; }

    void focus_handler(wxFocusEvent &event);

    xirr_automap_renderer *renderer;  // child window, destroyed with the panel
    xirr_fixed_string title;
    int32_t combat = 0;

private:
    xirr_panel_services *services;
    wxWindow *floating = nullptr;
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
