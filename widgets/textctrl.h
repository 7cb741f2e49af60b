// textctrl.h - xirr_textctrl, the scrollback text surface inside every ANSI display.
//
// A self-drawing window that is also the toolkit-free text model (text_model.h): the model keeps the
// runs, lines, selection and flashes; this class only measures the font into the model's width table,
// passes sizes and mouse events in, paints the model's rows into the window's bitmap in one pixel pass,
// and carries out the model's requests (repaint, animation list, mouse capture, clipboard).
//
// Main thread only for the toolkit side; appending and painting also take the model's text mutex.
#pragma once

#include "embedded_window.h"
#include "pixel_view.h"
#include "text_model.h"

class xirr_font;
class wxMouseEvent;
class wxMouseCaptureLostEvent;
class wxFocusEvent;

class xirr_textctrl : public xirr_embedded_window, public xirr_text_model {
public:
    // A child of parent; the text colour is white on black, word wrap on, and main_font (when it exists)
    // is applied.
    xirr_textctrl(wxWindow *parent, wxWindowID id, const wxString &name, const wxPoint &pos = wxDefaultPosition,
                  const wxSize &size = wxDefaultSize, long style = 0);
    ~xirr_textctrl() override;

    // Stores the font (not owned; null keeps the current metrics), rebuilds the width table and the line
    // height (one pixel less with compact_mode) and lays everything out again, unless the widths and the
    // line height came out as they were (then only a repaint is requested). Whoever changes the font's
    // size or face calls it afterwards: the glyphs themselves (and their ink boxes) are always read
    // from the font as it is, but wrapping follows only the width table made here.
    void set_font(xirr_font *f);
    // The width table and line height of the current font, without a new layout.
    void rebuild_width_table();
    xirr_font *get_font() const { return font; }

    // xirr_embedded_window
    void resized(int size_changed) override;
    // Draws the whole view into bitmap (any bitmap of the view's size).
    void repaint_internal(xirr_bitmap *bitmap) override;
    // A paint of the window's own bitmap draws only what changed since the last one: nothing when the
    // view shows what it showed; when lines came in at the end, the rows already drawn move up by a
    // copy and only the rows of the newest lines are drawn. Anything else (a scroll, a selection, a
    // resize, a relayout, colours, the font, dropped lines) draws it whole. The result is always the
    // bitmap repaint_internal would draw.
    void update_bitmap(xirr_bitmap *bitmap) override;
    int animation_callback(int ms) override;

    // xirr_text_model hooks
    void request_repaint() override;
    void join_animation_list() override;
    void capture_mouse() override;
    void release_mouse() override;
    int has_mouse_capture() override;
    void set_clipboard(const char *text, int32_t len) override;

    // Toolkit events.
    void process_mouse(wxMouseEvent &event);
    void mouse_event_handler(wxMouseCaptureLostEvent &event);
    void focus_handler(wxFocusEvent &event);

    // What the paints did since construction (tests and benchmarks read them).
    struct paint_counts {
        int64_t whole;     // paints that drew the whole view
        int64_t partial;   // paints that drew a band (rows moved up first when the view followed)
        int64_t idle;      // paints that found nothing changed and drew nothing
        int64_t rows_drawn;
        int64_t rows_moved;
    };
    paint_counts paints = {0, 0, 0, 0, 0};

private:
    // What the bitmap shows: everything a paint depends on other than the lines before the current one,
    // which appends never change (anything that does goes through request_repaint or is compared here).
    struct shown_state {
        const xirr_bitmap *bitmap;
        uint32_t pixels_generation;  // the bitmap's: a resize or a buffer given back draws it whole
        int32_t width, height;
        int32_t view_width, view_height, line_height;
        const xirr_glyph_coverage *const *glyphs;
        int32_t glyph_builds;   // the font's build_count: its glyphs change in place
        uint32_t background[3];
        int32_t relayout_count;
        int64_t lines_dropped;
        int32_t top_down, view_line, current_line;
        int32_t selection_present;
        xirr_text_point sel_start, sel_end;
        // The current line, which appends may still change: its pieces' count, bytes, width, last piece.
        int32_t current_pieces, current_bytes, current_width;
        const void *current_last;
    };
    void take_shown_state(const xirr_bitmap *bmp, shown_state *s);
    // Clears rows [top, bottom) of view and draws the text there; 1 when it could.
    void paint_band(const xirr_pixel_view *view, int32_t top, int32_t bottom);
    int paint_changes(xirr_bitmap *bmp, const shown_state &now);

    xirr_font *font = nullptr;   // not owned
    shown_state shown = {};
    int32_t shown_valid = 0;     // 0: the next paint of the own bitmap draws it whole
    xirr_text_blend_cache blends = {};
};
