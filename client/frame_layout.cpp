// frame_layout.cpp - the main frame's panel arithmetic: right button column, left column by layout,
// bottom button row, status bar, input line, status display, channel window and the main window between.
#include "frame_layout.h"

#define DIRECTION_BLOCK_W 97
#define DIRECTION_BLOCK_H 130
#define BUTTON_ROW_H 46
#define STATUS_BAR_H 21
#define LEFT_COLUMN_W 160
#define FIRST_HINT_BUTTON_H 42  // the gap over the hint block's first button and its height (hint_buttons.cpp)

int32_t xirr_fkey_row_width(int32_t height) { return 8 * height - 10; }

static int32_t at_least_1(int32_t v) { return v < 1 ? 1 : v; }

static void place(xirr_layout_rect &r, int32_t x, int32_t y, int32_t w, int32_t h)
{
    r.x = x;
    r.y = y;
    r.w = at_least_1(w);
    r.h = at_least_1(h);
    r.placed = true;
}

xirr_layout_result xirr_compute_frame_layout(const xirr_layout_input &in)
{
    xirr_layout_result out;
    int32_t W = in.width, H = in.height;
    if (W == 0 || H == 0) {
        W = in.last_width;
        H = in.last_height;
    }
    out.width = W;
    out.height = H;

    // Right column.
    int32_t R = W;
    out.direction_buttons.shown = in.direction_button_enable != 0;
    out.hint_buttons.shown = in.hint_button_enable != 0;
    if (in.direction_button_enable || in.hint_button_enable) {
        int32_t dw = DIRECTION_BLOCK_W, dh = DIRECTION_BLOCK_H;
        int32_t top = 2;
        if (in.direction_button_enable) {
            place(out.direction_buttons, W - dw - 2, 2, dw, dh);
            top = dh + 4;
        }
        if (in.hint_button_enable) place(out.hint_buttons, W - dw - 2, top, dw, H - top);
        R = W - dw - 4;
    }

    // Left column.
    bool automap_in_column = in.automap_docked && in.automap_display;
    bool bottom_row = in.fkey_button_display || in.popup_display;
    if (in.current_layout == 1) {
        int32_t column_w = LEFT_COLUMN_W, top = 2;
        if (automap_in_column) {
            place(out.automap, 2, 2, in.automap_width, in.automap_height);
            out.automap.shown = true;
            column_w = in.automap_width;
            top = in.automap_height + 12;
        }
        if (in.group_status_display != 0) place(out.group_display, 2, top, column_w, in.group_required_height);
    } else if (in.current_layout == 2) {
        int32_t column_w = LEFT_COLUMN_W, bottom;
        if (automap_in_column) {
            place(out.automap, 2, H - 2 - in.automap_height, in.automap_width, in.automap_height);
            out.automap.shown = true;
            column_w = in.automap_width;
            bottom = H - 2 - in.automap_height - 10;
        } else {
            bottom = H - (bottom_row ? BUTTON_ROW_H : 0) - 2;
        }
        if (in.group_status_display != 0)
            place(out.group_display, 2, bottom - in.group_required_height, column_w, in.group_required_height);
    }

    int32_t L = 0;
    if (in.current_layout == 1 || in.current_layout == 2) {
        if (automap_in_column) L = in.automap_width + 4;
        else if (in.group_status_display != 0) L = LEFT_COLUMN_W + 4;
    }
    if (R <= L) R = L + 1;
    out.left = L;
    out.right = R;

    // Bottom row.
    int32_t B = H - (bottom_row ? BUTTON_ROW_H : 0);
    int32_t x2 = L;
    out.fkey_row.shown = in.fkey_button_display != 0;
    if (in.fkey_button_display) {
        int32_t fw = xirr_fkey_row_width(BUTTON_ROW_H);
        place(out.fkey_row, L, B, fw, BUTTON_ROW_H);
        x2 = L + fw;
    }
    out.popup_buttons.shown = in.popup_display != 0;
    if (in.popup_display) place(out.popup_buttons, x2, B, W - x2, BUTTON_ROW_H);

    if (in.status_bar) {
        B -= STATUS_BAR_H;
        place(out.status_bar, L, B, R - L, STATUS_BAR_H);
    }

    place(out.input_window, L, B - in.input_height, R - L, in.input_height);
    int32_t I = B - in.input_height;

    int32_t S = I;
    if (in.enemy_hpbar_enable) {
        int32_t h = in.hpbar_enable ? 42 : 21;
        place(out.status_display, L, I - h, R - L, h);
        S = I - h;
    } else if (in.hpbar_enable || in.exp_display) {
        place(out.status_display, L, I - 21, R - L, 21);
        S = I - 21;
    }

    int32_t C = 0;
    if (in.login_state == XIRR_LOGIN_PLAYING && in.channel_window_enable) {
        C = (int32_t)((int64_t)in.channel_window_height * S / 100);
        if (C < 1) C = 1;
        place(out.channel_window, L, 0, R - L, C);
        out.channel_window.shown = true;
    }

    place(out.main_window, L, C, R - L, S - C);
    return out;
}

void xirr_layout_least_size(const xirr_layout_input &in, int32_t *width, int32_t *height)
{
    const bool automap_in_column = in.automap_docked && in.automap_display;
    const bool bottom_row = in.fkey_button_display || in.popup_display;
    const int32_t row_h = bottom_row ? BUTTON_ROW_H : 0;
    const int32_t group_h = in.group_status_display != 0 ? in.group_required_height : 0;

    // The left column: its width is the middle area's left edge, its blocks stacked as the layout puts
    // them (layout 0 lays the automap and the group over the main text instead).
    int32_t left_w = 0, left_h = 0;
    if (in.current_layout == 1 || in.current_layout == 2) {
        if (automap_in_column) {
            left_w = in.automap_width + 4;
            left_h = 2 + in.automap_height + (group_h ? 10 + group_h : 0) + 2;
        } else if (in.group_status_display != 0) {
            left_w = LEFT_COLUMN_W + 4;
            left_h = 2 + group_h + 2 + (in.current_layout == 2 ? row_h : 0);
        }
    }
    // The right column: the direction block and the first hint button, above the bottom row (which runs
    // under the rest of the hint block).
    int32_t right_w = 0, right_h = 0;
    if (in.direction_button_enable || in.hint_button_enable) {
        right_w = DIRECTION_BLOCK_W + 4;
        right_h = (in.direction_button_enable ? DIRECTION_BLOCK_H + 4 : 2) +
                  (in.hint_button_enable ? FIRST_HINT_BUTTON_H : 0) + row_h;
    }
    // The middle: the main text over the status display, the input line, the status bar and the row.
    int32_t bars_h = in.enemy_hpbar_enable ? (in.hpbar_enable ? 42 : 21) : (in.hpbar_enable || in.exp_display ? 21 : 0);
    int32_t middle_h = XIRR_LAYOUT_LEAST_TEXT_H + bars_h + (in.input_height > 0 ? in.input_height : 0) +
                       (in.status_bar ? STATUS_BAR_H : 0) + row_h;
    int32_t w = left_w + XIRR_LAYOUT_LEAST_TEXT_W + right_w;
    // The function keys run from the middle's left edge, under the right column if need be.
    if (in.fkey_button_display && left_w + xirr_fkey_row_width(BUTTON_ROW_H) + 1 > w)
        w = left_w + xirr_fkey_row_width(BUTTON_ROW_H) + 1;
    int32_t h = middle_h;
    if (left_h > h) h = left_h;
    if (right_h > h) h = right_h;
    *width = w;
    *height = h;
}
