// frame_layout.h - where the main frame puts its panels, as a pure function of its size and settings.
//
// The frame (main_frame.cpp) fills an xirr_layout_input from the current character's settings and the
// panels' own sizes, calls xirr_compute_frame_layout, and applies the rectangles to its child windows. Keeping
// the arithmetic here lets it be tested without a display.
#pragma once

#include <cstdint>

#include "login_state.h"

struct xirr_layout_rect {
    int32_t x = 0, y = 0, w = 1, h = 1;
    bool placed = false;  // false: the panel is left where it is
    bool shown = false;   // meaningful only where the layout decides visibility (see below)
};

struct xirr_layout_input {
    int32_t width = 0, height = 0;                   // the frame's client size
    int32_t last_width = -1, last_height = -1;       // used when a side is 0
    // Settings of the current character.
    int32_t current_layout = 0;                      // 0 embedded, 1 left top, 2 left bottom
    int32_t automap_docked = 1, automap_display = 1;
    int32_t automap_width = 0, automap_height = 0;   // the automap display's own size
    int32_t direction_button_enable = 1, hint_button_enable = 1;
    int32_t group_status_display = 0;
    int32_t group_required_height = 0;
    int32_t fkey_button_display = 1, popup_display = 1;
    int32_t status_bar = 1;
    int32_t input_height = 48;
    int32_t hpbar_enable = 1, exp_display = 1, enemy_hpbar_enable = 1;
    int32_t login_state = XIRR_LOGIN_NONE;
    int32_t channel_window_enable = 0, channel_window_height = 25;
};

struct xirr_layout_result {
    int32_t width = 0, height = 0;      // the size the layout used
    int32_t left = 0, right = 0;        // L and R of the middle area
    xirr_layout_rect automap;           // placed in layouts 1 and 2 when docked and shown
    xirr_layout_rect direction_buttons; // shown = direction_button_enable
    xirr_layout_rect hint_buttons;      // shown = hint_button_enable
    xirr_layout_rect group_display;     // placed in layouts 1 and 2 when group_status_display != 0
    xirr_layout_rect fkey_row;          // shown = fkey_button_display
    xirr_layout_rect popup_buttons;     // shown = popup_display
    xirr_layout_rect status_bar;        // placed when status_bar is on (visibility is not decided here)
    xirr_layout_rect input_window;      // always placed
    xirr_layout_rect status_display;    // placed when any of its three bars is on
    xirr_layout_rect channel_window;    // shown only while playing with the channel window enabled
    xirr_layout_rect main_window;       // always placed
};

// Width of the function-key row for a given height.
int32_t xirr_fkey_row_width(int32_t height);

// Computes every rectangle. Cannot fail; every width and height is at least 1.
xirr_layout_result xirr_compute_frame_layout(const xirr_layout_input &in);

// The least main text the frame leaves room for: a few lines, and the status bar's icons, sky and time.
#define XIRR_LAYOUT_LEAST_TEXT_W 240
#define XIRR_LAYOUT_LEAST_TEXT_H 48

// The least client size the layout fills with the settings of in (its width and height are not read):
// at that size or larger no panel reaches past the frame or over another's place, the right column and
// the left column keep their blocks, the bottom row holds the function keys, and the main text keeps at
// least XIRR_LAYOUT_LEAST_TEXT_W x XIRR_LAYOUT_LEAST_TEXT_H. Smaller, the layout still places every
// panel (each side at least 1), but panels overlap or are cut. Cannot fail.
void xirr_layout_least_size(const xirr_layout_input &in, int32_t *width, int32_t *height);
