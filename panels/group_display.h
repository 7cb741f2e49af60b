// group_display.h - the group display: one row per member of the player's group, each a name and three
// bars (health, mana, movement), fed whole by the "group" record.
//
// The parsing, the row heights, the drawing and the tooltip hit test are plain functions over a member
// list and a pixel view, so they run and are tested without a display; xirr_group_display is the thin
// toolkit shell that owns the list and calls them. The row drawing (group_member::draw) is shared with
// the status display's single "Health" row.
//
// The panel sits either beside the output (placement 1, the "Left Top" and "Left Bottom" layouts) or as
// an overlay at the right edge of the main window's text (placement 2, the "Embedded" layout). Main
// thread only.
#pragma once

#include <cstdint>

#include "embedded_window.h"
#include "fixed_string.h"
#include "main_window.h"
#include "panel_interfaces.h"
#include "pixel_view.h"

class xirr_panel_services;
class wxFocusEvent;
class wxMouseEvent;

// Row modes.
#define XIRR_GROUP_ROW_NORMAL 0     // a full row
#define XIRR_GROUP_ROW_COMPACT 1    // '.' before the name: health and movement only
#define XIRR_GROUP_ROW_SEPARATED 2  // '-' before the name: compact, after a separator line

// The two settings that shape a row: group_status_display (0 off, 1 vertical, 2 horizontal) and
// group_status_inverted_bars (draw the part lost rather than the part left).
struct xirr_group_style {
    int32_t display = 1;
    int32_t inverted = 0;
};

// One member. The list is singly linked through next and owned by whoever holds its head.
// <unistd.h> declares a function group_member(gid_t), which hides the type's plain name: outside the
// struct it is always written "struct group_member".
struct group_member {
    int32_t health = 0, health_max = 0;
    int32_t mana = 0, mana_max = 0;
    int32_t movement = 0, movement_max = 0;
    int32_t mode = XIRR_GROUP_ROW_NORMAL;
    xirr_fixed_string name;  // at most 5999 characters
    struct group_member *next = nullptr;

    group_member() = default;
    ~group_member() = default;  // the name's own destructor leaves "dead" behind
    group_member(const struct group_member &) = delete;
    struct group_member &operator=(const struct group_member &) = delete;

    // Draws the row into v at (x, y), w x h, with the name in the glyph table's font (no text when
    // glyphs is NULL). placement 1 fills bars from the left, anything else from the right.
    void draw(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs, int32_t x, int32_t y, int32_t w,
              int32_t h, int32_t placement, const xirr_group_style &style) const;
    // One bar: nothing when current and maximum are both below 1; fill = current * w / max(maximum, 1)
    // in 64 bits, limited to 0..w. middle draws the grey middle line and the full frame.
    static void draw_bar(const xirr_pixel_view *v, const xirr_rgb *dark, const xirr_rgb *bright, int32_t current,
                         int32_t maximum, int32_t x, int32_t y, int32_t w, int32_t h, int32_t placement,
                         int32_t inverted, int32_t middle);
};

// Parses one member line (ends at LF or NUL; never reads into the next line). Returns a new member the
// caller owns, or NULL for a null or empty line or one whose first six words are not all numbers (then
// "xirr_group_display::parse_update_line() - bad value at offset N." is logged at level 2).
struct group_member *xirr_group_parse_line(const char *line);
// Parses a whole payload: members in order until an empty line, the end, or the first bad line. NULL
// when the first line fails. *count (may be NULL) gets the number of members.
struct group_member *xirr_group_parse_payload(const char *data, int32_t *count);
// Frees a list. NULL is fine.
void xirr_group_free(struct group_member *list);
// n + c + n * large + c * small, plus 7 with compact rows and 1 without (n normal rows, c compact).
int32_t xirr_group_required_height(const struct group_member *list, int32_t large_height, int32_t small_height);
// The whole panel, w x h: black, the rows from y = 1, the separator before the first '-' row, the frame
// in frame_colour last.
void xirr_group_render(const xirr_pixel_view *v, const xirr_glyph_coverage *const *glyphs, const struct group_member *list,
                       int32_t w, int32_t h, int32_t large_height, int32_t small_height, int32_t placement,
                       const xirr_group_style &style, const xirr_rgb *frame_colour);
// The member under the pointer's y, or NULL.
const struct group_member *xirr_group_hit(const struct group_member *list, int32_t y, int32_t large_height, int32_t small_height);

class xirr_group_display : public xirr_embedded_window, public xirr_group_display_api, public xirr_overlay_panel {
public:
    // Hidden, empty, row heights measured in label_font. services is not owned and outlives the panel.
    xirr_group_display(wxWindow *parent, wxWindowID id, const wxString &name, xirr_panel_services *services);
    ~xirr_group_display() override;

    // ---- [xirr_group_display_api] ---------------------------------------------------------------
    void set_geometry(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void set_visible(int visible) override;
    void repaint() override { refresh(); }
    void change_theme() override { refresh(); }
    // Hides the panel and frees the list.
    void reset() override;
    void parse_update(const char *data) override { update(data); }
    int32_t get_required_height() override;
    int32_t member_count() override { return count; }
    void set_mode(int mode) override { placement = mode; }
    void reparent(wxWindow *parent) override;
    // Measures the row heights again, fits the height and repaints.
    void change_button_font() override;

    // ---- [xirr_overlay_panel] -------------------------------------------------------------------
    wxWindow *overlay_window() override { return this; }
    int32_t overlay_required_height() override { return get_required_height(); }
    int32_t overlay_member_count() override { return count; }
    // Its rows are drawn to its width: a new size is drawn again whole.
    void place_overlay(int32_t x, int32_t y, int32_t width, int32_t height) override;

    // The "group" record: replaces the list; 1 when the panel's height changed.
    int update(const char *data);
    // Gives the panel its required height, keeping x, width and the top edge (the bottom edge under the
    // "Left Bottom" layout). 1 when the height changed.
    int fit_height();

    void resized(int size_changed) override {}
    void repaint_internal(xirr_bitmap *bitmap) override;

    void focus_handler(wxFocusEvent &event);
    void mouse_handler(wxMouseEvent &event);

    const struct group_member *members() const { return list; }
    int32_t placement = 0;       // 0 at construction, then 1 beside the output or 2 over it
    int32_t large_height = 24;   // 2 * th - 6, th the height of "Abcdefg" in label_font
    int32_t small_height = 13;   // th - 2

private:
    void measure_rows();
    xirr_group_style style() const;

    xirr_panel_services *services;
    struct group_member *list = nullptr;  // owned (xirr_group_free), in the record's order
    int32_t count = 0;
    const struct group_member *tip_member = nullptr;  // the member whose tooltip is shown
    wxDECLARE_EVENT_TABLE();
};
