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
    // line height came out as they were (then only a repaint is requested).
    void set_font(xirr_font *f);
    // The width table and line height of the current font, without a new layout.
    void rebuild_width_table();
    xirr_font *get_font() const { return font; }

    // xirr_embedded_window
    void resized(int size_changed) override;
    void repaint_internal(xirr_bitmap *bitmap) override;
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

private:
    xirr_font *font = nullptr;   // not owned
};
