// overlay_layout.h - where the main output window puts the docked automap and the group display over the
// right edge of its text, as a pure function so it can be tested without a display.
#pragma once

#include <cstdint>

struct xirr_overlay_input {
    int32_t text_width = 0;          // the text control's width
    int has_automap = 0;             // an automap display is attached
    int automap_docked = 0;          // its parent is this display's text control
    int32_t automap_width = 0, automap_height = 0, automap_cell_size = 0;
    int in_play = 0;                 // the frame's login state is 2
    int automap_display = 1;         // character setting
    int has_group = 0;               // a group display is attached
    int group_docked = 0;            // its parent is this display's text control
    int32_t group_status_display = 0;
    int32_t group_member_count = 0;
    int32_t group_required_height = 0;
};

struct xirr_overlay_result {
    int automap_placed = 0, automap_shown = 0;
    int32_t automap_x = 0, automap_y = 0, automap_w = 1, automap_h = 1;
    int group_placed = 0, group_hidden = 0;  // group_hidden: hide it now (showing it is the group's business)
    int32_t group_x = 0, group_y = 0, group_w = 1, group_h = 1;
};

// Cannot fail; every placed width and height is at least 1.
xirr_overlay_result xirr_compute_overlay_layout(const xirr_overlay_input &in);
