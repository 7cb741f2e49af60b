// overlay_layout.cpp - the docked automap sits in the top right corner of the text, a margin of two cells
// in; the group display sits 10 pixels below a visible automap (or where it would be), one fifth of the
// text wide when there is no automap.
#include "overlay_layout.h"

static int32_t at_least_1(int32_t v) { return v < 1 ? 1 : v; }

xirr_overlay_result xirr_compute_overlay_layout(const xirr_overlay_input &in)
{
    xirr_overlay_result out;
    int32_t W = in.text_width;
    int32_t overlay_w = W / 5, overlay_h = 0;
    int32_t x, y;
    if (in.has_automap) {
        int32_t margin = 2 * in.automap_cell_size;
        overlay_w = in.automap_width;
        overlay_h = in.automap_height;
        x = W - overlay_w - margin;
        y = margin;
        if (in.automap_docked) {
            out.automap_placed = 1;
            out.automap_x = x;
            out.automap_y = margin;
            out.automap_w = at_least_1(in.automap_width);
            out.automap_h = at_least_1(in.automap_height);
            if (in.in_play && in.automap_display) {
                out.automap_shown = 1;
                y = margin + in.automap_height + 10;
            }
        }
    } else {
        x = W - 10 - W / 5;
        y = 10;
    }
    (void)overlay_h;
    if (in.has_group && in.group_docked) {
        out.group_hidden = in.group_status_display == 0 || in.group_member_count == 0;
        out.group_placed = 1;
        out.group_x = x;
        out.group_y = y;
        out.group_w = at_least_1(overlay_w);
        out.group_h = at_least_1(in.group_required_height);
    }
    return out;
}
