// ansi_display.h - xirr_ansi_display, the scrollback display of the client (main output window, every
// channel, every popup), and its scrollbar.
//
// A self-drawing window that is also the toolkit-free ANSI model (ansi_parser.h): the model parses the
// server's text, keeps the render list and decides the scroll lock; this class owns the text control
// and the scrollbar as child windows, lays them out, draws the two-line frame (red while scroll-locked,
// blinking during the "flash" signal) and turns the model's requests into repaints, scrollbar updates
// and focus changes. Main thread only.
#pragma once

#include <wx/scrolbar.h>

#include <cstdio>

#include "ansi_parser.h"
#include "embedded_window.h"
#include "textctrl.h"

class wxScrollEvent;
class wxMouseEvent;
class wxFocusEvent;

// The vertical scrollbar at the display's right edge ("scrollBar"); it hands the keyboard focus back to
// the input line.
class xirr_ansi_scrollbar : public wxScrollBar {
public:
    xirr_ansi_scrollbar(wxWindow *parent, wxWindowID id);
    void focus_handler(wxFocusEvent &event);
};

// Where a display of width x height puts its two children. The scrollbar stands at the right edge,
// sb_width wide, as tall as the display but never shorter than sb_min_height: a native scroll bar given
// less than its own minimum makes the toolkit fail an assertion on every layout (it computes a negative
// size for its parts), while one taller than a tiny display is simply clipped by it. The text control
// fills the rest inside the frame's inset (2 when framed), at least 1 x 1. No size below 1, whatever
// the display's size (0 or negative while a frame is first laid out). Cannot fail.
struct xirr_ansi_display_layout {
    int32_t scrollbar_x = 0, scrollbar_y = 0, scrollbar_w = 1, scrollbar_h = 1;
    int32_t text_x = 0, text_y = 0, text_w = 1, text_h = 1;
};
xirr_ansi_display_layout xirr_layout_ansi_display(int32_t width, int32_t height, int framed, int scrollbar_shown,
                                                  int32_t sb_width, int32_t sb_min_height);

class xirr_ansi_display : public xirr_embedded_window, public xirr_ansi_model {
public:
    // A 20 x 20 child of parent with its text control (same id and name) and scrollbar; white text.
    xirr_ansi_display(wxWindow *parent, wxWindowID id, const wxString &name);
    ~xirr_ansi_display() override;

    // xirr_embedded_window. The display's own picture is its two-line frame around the text control and
    // beside the scrollbar: a paint draws it part by part, never into a bitmap of the display's size.
    void resized(int size_changed) override;
    void repaint_internal(xirr_bitmap *bitmap) override;
    int draws_parts() const override { return 1; }
    void paint_part(const xirr_pixel_view *view, int left, int top) override;
    int animation_callback(int ms) override;

    // xirr_ansi_model hooks
    void request_repaint() override;
    void sync_scrollbar() override;
    void focus_to_input() override;

    void set_scrollbar_enabled(int flag);
    int get_scrollbar_width();
    void set_font(xirr_font *font);
    void change_font(xirr_font *font);
    // Repaint request for the text control, then the scrollbar follows the view (follow_scrollbar).
    void refresh_display();
    // After text came or the oldest lines went: sync_scrollbar when the thumb would move by a pixel or
    // more since the scrollbar was last set, else nothing. A line at the end of a long scrollback moves
    // the thumb by a small part of a pixel, and each setting of the scroll bar costs the toolkit a new
    // layout of the frame and a paint of the frame and the display under the bar.
    void follow_scrollbar() override;
    // Repaint requests for the display and its text control.
    void refresh();
    int32_t get_scroll_position();
    // The attention signal: 16 half-periods of 200 ms of a white and black frame.
    void flash();
    // Writes 100000 lines of random words straight into the text control (the //debugfill command).
    void debug_fill();
    // The text view's bitmap gives back whatever pixels it holds (a hidden view holds none; one drawn
    // straight into its own window never takes any).
    void give_back_pixels();

    // Toolkit events.
    void scroll_handler(wxScrollEvent &event);
    void mouse_wheel_handler(wxMouseEvent &event);
    void focus_handler(wxFocusEvent &event);

    xirr_textctrl *get_textctrl() { return textctrl; }
    xirr_ansi_scrollbar *get_scrollbar() { return scrollbar; }

    int32_t scrollbar_shown = 1;

private:
    // The frame's eight lines into v, whose top-left corner is the display's (left, top).
    void draw_frame(const xirr_pixel_view *v, int left, int top);

    // Has GTK lay out the display's children (the scroll bar) again once its present layout pass is over.
    void lay_out_scrollbar_later();
    // Where the thumb lies along a track of the scroll bar's length with these values: its top and
    // length in pixels, as fractions (the toolkit's own track is a little shorter).
    void thumb_place(int32_t position, int32_t range, int32_t page, double *top, double *length);

    xirr_textctrl *textctrl;          // child window, destroyed with the display
    xirr_ansi_scrollbar *scrollbar;   // child window, destroyed with the display
    // The values sync_scrollbar last gave the scroll bar, and the length of the bar then (-1: none yet).
    int32_t synced_position = 0, synced_range = 0, synced_page = 0, synced_length = -1;
    int32_t scrollbar_layout_owed = 0;  // 1: lay_out_scrollbar_later has a call on its way
};
