// input_window.h - xirr_input_window, the thin self-drawn panel at the bottom of the main frame that holds
// the input line (xirr_line_edit) and draws a border round it, which blinks on the server's "flash".
//
// The frame calls history_select_set, set_normal_entry, set_hidden_entry, echo_enabled, change_font,
// history_list, SetFocus and the window base's set_position_and_size on it. Main thread only.
#pragma once

#include "embedded_window.h"
#include "line_edit.h"

class xirr_font;

class xirr_input_window : public xirr_embedded_window {
public:
    // 20 x 20 without border; the line edit inside is named name + " input window".
    xirr_input_window(wxWindow *parent, wxWindowID id, const wxString &name);

    void resized(int size_changed) override;
    void repaint_internal(xirr_bitmap *bitmap) override;
    int animation_callback(int ms) override;
    // Focus goes on to the line edit; so does a focus the toolkit gives the panel itself.
    void SetFocus() override;

    // The standard 16-step blink of the border.
    void flash();

    void history_select_set(int set) { line_edit->history_select_set(set); }
    void history_list() { line_edit->history_list(); }
    void set_normal_entry() { line_edit->set_normal_entry(); }
    void set_hidden_entry() { line_edit->set_hidden_entry(); }
    int echo_enabled() const { return line_edit->echo_enabled(); }
    // The main font (not owned).
    void change_font(xirr_font *font);

    // Owned by the toolkit as a child of this window.
    xirr_line_edit *line_edit = nullptr;
};
