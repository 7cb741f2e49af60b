// hint_buttons.h - xirr_hint_buttons, the column of twelve command buttons whose labels and commands the
// server sets with the button records ("b1" to "b12", cleared with "bclear"). Offline the column offers
// "Connect" and "Quit".
//
// Only enabled buttons are shown, stacked from the top: 97 x 26 each, 33 pixels apart, with 16 more
// pixels above every run of present buttons. The record parsing and the stacking are pure functions
// tested without a display. Commands from the server run as server-defined lines (button_sink.h).
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "button_panel.h"
#include "button_sink.h"
#include "panel_interfaces.h"

class xirr_command_button;
class xirr_panel_services;

#define XIRR_HINT_BUTTONS 12
#define XIRR_HINT_COLUMN_WIDTH 97

// A parsed button record.
struct xirr_hint_record {
    int32_t number;       // the N of "bN" (INT32_MAX when too large); valid buttons are 1 to 12
    int32_t ignored;      // 1: a 't' follows the digits, the record changes nothing
    char label[6000];     // the payload's first line, at most 5999 characters
    const char *command;  // everything after the first LF (points into the payload); "" when none
};

// Parses tag name ("b" and digits) and payload (NULL is empty) into *out. Returns 1 when the number is a
// button of the column, 0 when it is not (out->number still says which). Cannot fail.
int xirr_parse_hint_record(const char *name, const char *data, xirr_hint_record *out);

// The stacking: present[i] says whether button i + 1 is shown; out[i] gets its rectangle (undefined
// for absent buttons). Cannot fail.
void xirr_hint_button_layout(int32_t x, int32_t y, const int present[XIRR_HINT_BUTTONS],
                             xirr_button_rect out[XIRR_HINT_BUTTONS]);

class xirr_hint_buttons : public xirr_button_panel<xirr_hint_buttons_api, xirr_command_button, XIRR_HINT_BUTTONS> {
public:
    // Twelve blank, disabled buttons (children of parent, which outlives them). services not owned.
    xirr_hint_buttons(wxWindow *parent, xirr_panel_services *services);
    ~xirr_hint_buttons() override;

    // Blanks every button, then re-stacks when visible.
    void reset() override;
    // Button 1 "Connect" ("connect") and button 12 "Quit" ("quit"), enabled and lit.
    void set_defaults() override;
    // A button record: tag name "bN", payload label LF command.
    void setup_button(const char *name, const char *data) override;
    // The "bclear" record: blanks every button, re-stacks when visible.
    void clear_all() override;
    // Blinks the outline of all twelve.
    void flash_all() override;
    int32_t get_width() { return XIRR_HINT_COLUMN_WIDTH; }

    // A flag of exactly 1 stacks (showing only present buttons); any other shows (not 0) or hides all.
    void show(int flag) override;
    // Stacks the present buttons; only while the column is visible.
    void layout() override;

    xirr_panel_button_sink sink;
};
