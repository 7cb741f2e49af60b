// status_bar.h - the thin bar at the bottom of the main frame: five status icons, the sky bar, the
// in-game time, the ping figure and, while the main display is scroll-locked, the padlock.
//
// The "skystate" and "icons" parsers, the ping average, the layout, the drawing and the tooltip ranges
// are plain functions (tested without a display); xirr_status_bar keeps the state and calls them.
// The pictures are the client's built-in images, handed over with set_images (the panel does not own
// them). Main thread only.
#pragma once

#include <cstdint>

#include "fixed_string.h"
#include "panel_interfaces.h"
#include "pixel_view.h"
#include "sky_bar.h"
#include "status_display.h"

#define XIRR_STATUS_ICONS 5

// ---- [pure side] --------------------------------------------------------------------------------

// One "skystate" record.
struct xirr_sky_record {
    int32_t in_open = 0, visible = 0, overcast = 0;
    int32_t terrain = 0, minute = 0;
    xirr_fixed_string time_text;  // the fourth word to the end of its line, at most 5999 characters
};
// 1 with *out filled; 0 when the terrain or the minute is not a number (logged at level 2 with the
// field's name; *out is then unspecified and nothing should change). NULL reads as "".
int xirr_status_parse_sky(const char *payload, xirr_sky_record *out);
// Flag k is on when the payload has more than k characters and character k is '1'. NULL turns all off.
void xirr_status_parse_icons(const char *payload, int32_t flags[XIRR_STATUS_ICONS]);

// The last four ping times. Samples are clamped to 0..99999 ms and summed in 64 bits.
struct xirr_ping_ring {
    int32_t average = 0;
    int32_t count = 0;  // 0 to 4
    int32_t next = 0;   // 0 to 3
    int32_t samples[4] = {0, 0, 0, 0};
};
void xirr_ping_add(xirr_ping_ring *ring, int64_t milliseconds);

struct xirr_status_bar_layout {
    int32_t text_y = 0;
    int32_t ping_x = 0, ping_right = 0;
    int32_t time_left = 0, time_right = 0;
    int32_t lock_x = 0;
    int32_t width = 0;
    int32_t sky_right = 0;  // the sky bar spans x = 100 to this end
};
// w x h the bar's size, lock_width the padlock's width; widths measured from the glyph table (NULL: 0).
void xirr_status_bar_layout_compute(int32_t w, int32_t h, int32_t lock_width, const xirr_glyph_coverage *const *glyphs,
                                    xirr_status_bar_layout *out);

// What the bar shows, for drawing.
struct xirr_status_bar_view {
    const xirr_ping_ring *ping;
    const char *time_text;
    xirr_rgb time_colour;
    const int32_t *icons;                              // XIRR_STATUS_ICONS flags
    int32_t locked;                                    // the main display is scroll-locked
    const xirr_pixel_view *lock_image;                 // NULL: not drawn
    const xirr_pixel_view *icon_images[XIRR_STATUS_ICONS];  // NULL entries: not drawn
    int32_t edge_mask, blink_remaining;
};
void xirr_status_bar_render(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs,
                            const xirr_status_bar_view *s, const xirr_status_bar_layout *l, int32_t w, int32_t h);

// Tooltip ranges of the bar.
enum xirr_status_bar_tip {
    XIRR_BAR_TIP_NONE = 0,
    XIRR_BAR_TIP_ICON1,  // ... to XIRR_BAR_TIP_ICON1 + 4
    XIRR_BAR_TIP_PING = XIRR_BAR_TIP_ICON1 + XIRR_STATUS_ICONS,
    XIRR_BAR_TIP_TIME,
    XIRR_BAR_TIP_LOCK,
};
int xirr_status_bar_tip_at(const xirr_status_bar_layout *l, const int32_t icons[XIRR_STATUS_ICONS], int32_t locked,
                           int32_t x);
const char *xirr_status_bar_tip_text(int tip);

// ---- [toolkit side] -----------------------------------------------------------------------------

class xirr_status_bar : public xirr_status_display_base, public xirr_status_bar_api {
public:
    // Makes the sky bar as a child, edge mask 15, then reset (hidden). services is not owned.
    xirr_status_bar(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);
    ~xirr_status_bar() override;

    // The padlock and the five icons (not owned; any may be NULL and is then not drawn).
    void set_images(xirr_bitmap *lock, xirr_bitmap *const icons[XIRR_STATUS_ICONS]);

    // ---- [xirr_status_bar_api] ------------------------------------------------------------------
    void set_geometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void set_visible(int visible) override { Show(visible != 0); }
    void repaint() override { refresh(); }
    void change_theme() override { refresh(); }
    // No ping, no time, grey time colour, no icons, hidden; the sky bar follows the sky_bar setting.
    void reset() override;
    void update_sky_display(const char *data) override;
    void update_icons(const char *data) override;
    void add_ping_sample(int64_t milliseconds) override { xirr_ping_add(&ping, milliseconds); }
    void set_sky_bar_visible(int visible) override;
    void change_button_font() override { xirr_status_display_base::change_button_font(); }
    void flash() override { xirr_status_display_base::flash(); }

    void resized(int size_changed) override;
    void repaint_internal(xirr_bitmap *bitmap) override;
    void mouse_handler(wxMouseEvent &event);

    xirr_ping_ring ping;
    xirr_status_bar_layout layout;
    xirr_fixed_string time_text;
    xirr_rgb time_colour = {191, 191, 191};
    xirr_sky_bar *sky_bar;  // child window, destroyed with the bar
    int32_t icons[XIRR_STATUS_ICONS] = {0, 0, 0, 0, 0};

private:
    int locked() const;
    xirr_bitmap *lock_image = nullptr;
    xirr_bitmap *icon_images[XIRR_STATUS_ICONS] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    int tip = XIRR_BAR_TIP_NONE;
    wxDECLARE_EVENT_TABLE();
};
