// fkey_buttons.h - the row of eight function-key buttons, F1 to F8. Each shows its caption and, once the
// server has set one with a "bfN" record, a short label split over two lines; a click sends the word
// the function key sends ("f01" to "f08") while playing.
//
// The record parsing and the label split are pure functions over a glyph table, tested without a
// display; xirr_fkey_button draws its five looks from the button theme into bitmaps and
// xirr_fkey_manager places the row. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "button_panel.h"
#include "button_sink.h"
#include "image_button.h"
#include "panel_interfaces.h"

class xirr_panel_services;

#define XIRR_FKEY_BUTTONS 8
#define XIRR_FKEY_LABEL_MAX 400
#define XIRR_FKEY_LINE1_MAX 255  // one line holds at most 254 fitting characters
#define XIRR_FKEY_LINE2_MAX 98

// What a "bfN" record asks for.
enum xirr_fkey_record_kind : int32_t {
    XIRR_FKEY_RECORD_BOGUS = -1,   // N of 0 or above 12 (or no number): logged, nothing changes
    XIRR_FKEY_RECORD_IGNORE = 0,   // N from 9 to 12: silently nothing
    XIRR_FKEY_RECORD_SET = 1,      // set the label of button N
    XIRR_FKEY_RECORD_CLEAR = 2     // empty payload (or only LFs): clear button N
};

// Parses tag name ("bf" and digits) and payload (NULL is empty). *number gets N (INT32_MAX when too
// large); label (label_size bytes, at least 1) gets the first line after any leading LFs, at most
// label_size - 1 characters. Cannot fail.
xirr_fkey_record_kind xirr_parse_fkey_record(const char *name, const char *data, int32_t *number, char *label,
                                             size_t label_size);

// Splits label over two lines for a button width pixels wide whose glyphs are given (see the split in
// the .cpp): line1 holds XIRR_FKEY_LINE1_MAX + 1 bytes, line2 XIRR_FKEY_LINE2_MAX + 1. Cannot fail.
void xirr_fkey_split_label(const xirr_glyph_coverage *const *glyphs, const char *label, int32_t width, char *line1,
                           char *line2);

// Button k (0 to 7) of a row at (x, y) that is height pixels high. Cannot fail.
xirr_button_rect xirr_fkey_button_rect(int32_t x, int32_t y, int32_t height, int k);

class xirr_fkey_button : public xirr_image_button {
public:
    // Button number (1 to 8, also its window id); empty label, inactive. services not owned.
    xirr_fkey_button(wxWindow *parent, int32_t number, xirr_panel_services *services);
    ~xirr_fkey_button() override;

    // Stores the text (NULL is empty; at most 400 characters, control characters other than TAB
    // dropped), the alias and caption, and the active flag; splits it and redraws the looks.
    void set_label(const char *text, int active_flag);
    void clear_label() { set_label(nullptr, 0); }
    void set_active(int flag);
    // Draws the five looks from the current button theme.
    void render_states();
    // The click: while playing, the alias goes to the input-line processor without echo; then, in
    // every case, the focus goes back to the input line and the main window leaves scroll lock.
    void button_handler(wxCommandEvent &event);

    // Every resize splits the label again and redraws.
    void resized(int size_changed) override;

    char label[XIRR_FKEY_LABEL_MAX + 1];
    char alias[8];     // "f%02d"
    int32_t active;    // the label lines are shown
    int32_t number;    // 1 to 8
    char caption[8];   // "F%d"
    char line1[XIRR_FKEY_LINE1_MAX + 1];
    char line2[XIRR_FKEY_LINE2_MAX + 1];
    xirr_panel_services *services;

private:
    wxDECLARE_EVENT_TABLE();
};

class xirr_fkey_manager : public xirr_button_panel<xirr_fkey_manager_api, xirr_fkey_button, XIRR_FKEY_BUTTONS> {
public:
    // The eight buttons, children of parent (which outlives and deletes them). services not owned.
    xirr_fkey_manager(wxWindow *parent, xirr_panel_services *services);
    ~xirr_fkey_manager() override;

    // A "bfN" record.
    void setup_button(const char *name, const char *data) override;
    // Every button's set_active: on at login, off when the connection closes.
    void set_active(int flag) override;
    void clear_all();
    // 8 x height - 10.
    int32_t get_width(int32_t row_height) override { return 8 * row_height - 10; }

    void show(int flag) override;
    void layout() override;
};
