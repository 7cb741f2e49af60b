// textctrl.h - xirr_textctrl, the scrollback text surface inside every ANSI display.
//
// A self-drawing window that is also the toolkit-free text model (text_model.h): the model keeps the
// runs, lines, selection and flashes; this class only measures the font into the model's width table,
// passes sizes and mouse events in, paints the model's rows, and carries out the model's requests
// (repaint, animation list, mouse capture, clipboard).
//
// On an X display the view is a window of its own in the X server (native_view.h) and keeps no
// picture: a paint moves what is already on the screen and draws only the rows that changed, in strips
// of a small shared buffer, straight into the window. A new line at the live end costs its own rows
// whatever the window's size; scrolling back moves the picture the other way; a selection redraws the
// lines it changed; anything else (a resize, the font, colours, a flash) draws the view whole, still
// in strips. Without such a display the view paints into its bitmap and blits it, as other widgets do.
//
// Main thread only for the toolkit side; appending and painting also take the model's text mutex.
#pragma once

#include "embedded_window.h"
#include "native_view.h"
#include "pixel_view.h"
#include "text_model.h"

class xirr_font;
class wxMouseEvent;
class wxMouseCaptureLostEvent;
class wxFocusEvent;

// The most child windows a view drawn straight follows over it; more are not expected (two are).
#define XIRR_TEXT_CHILDREN_MAX 8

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
    // On an X display: brings the view's own window up to date (see above) whatever part the toolkit
    // asked for, and answers 1; 0 when the view draws through its bitmap.
    int paint_straight(const wxRegion &damage) override;
    // A view drawn straight asks the toolkit for a paint (of one pixel: the paint works out what changed
    // since the last one). Answers 1 then, else 0.
    int refresh_straight() override;
    // The toolkit realised the view: it gets its own X window where the display allows (native).
    void GTKHandleRealized() override;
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
    // The bitmap is drawn whole; the view's own window works out what the scroll or selection changed.
    void request_view_repaint() override;
    void join_animation_list() override;
    void capture_mouse() override;
    void release_mouse() override;
    int has_mouse_capture() override;
    void set_clipboard(const char *text, int32_t len) override;

    // Toolkit events.
    void process_mouse(wxMouseEvent &event);
    void mouse_event_handler(wxMouseCaptureLostEvent &event);
    void focus_handler(wxFocusEvent &event);

    // What the paints did since construction (tests and benchmarks read them): into the bitmap, or
    // straight into the view's window (then native.counts has what the X server was handed).
    struct paint_counts {
        int64_t whole;     // paints that drew the whole view
        int64_t partial;   // paints that drew a band (rows moved up first when the view followed)
        int64_t idle;      // paints that found nothing changed and drew nothing
        int64_t rows_drawn;
        int64_t rows_moved;
    };
    paint_counts paints = {0, 0, 0, 0, 0};
    // The view's own window; ready() once the toolkit has realised the view on an X display.
    xirr_native_view native;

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
    // Clears band (view rows [top, top + band height)) and draws the text there; the right end of the
    // text drawn (0 when none).
    int64_t draw_rows(const xirr_pixel_view *band, int32_t top);
    int paint_changes(xirr_bitmap *bmp, const shown_state &now);
    // 1 when a paint can start from what `was` shows and reach `now` by moves and rows; 0 when the view
    // must be drawn whole (size, metrics, glyphs, colours, relayout, dropped lines, mode).
    static int same_frame(const shown_state &was, const shown_state &now);
    // Draws view rows [top, bottom) in strips straight into the window.
    void put_rows(int32_t top, int32_t bottom);

    xirr_font *font = nullptr;   // not owned
    shown_state shown = {};
    int32_t shown_valid = 0;     // 0: the next paint of the own bitmap draws it whole
    shown_state on_screen = {};  // what the view's own window shows (paint_straight)
    int32_t on_screen_valid = 0; // 0: the next straight paint draws the view whole
    int32_t text_reach = 0;      // no text drawn in the window reaches past this column (moves stop there)
    // The child windows over the view at the last straight paint (shown ones, at most
    // XIRR_TEXT_CHILDREN_MAX: the docked map and the group display).
    xirr_native_rect children_seen[XIRR_TEXT_CHILDREN_MAX] = {};
    int32_t children_shown = 0;
    xirr_text_blend_cache blends = {};
};
