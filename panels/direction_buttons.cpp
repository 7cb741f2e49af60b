// direction_buttons.cpp - the walking buttons: their table, the pure layout and exit lighting, and the
// thin panel that applies them to eleven command buttons (the shared plumbing is button_panel.h).
#include "direction_buttons.h"

#include "command_button.h"

const xirr_direction_button_def xirr_direction_button_table[XIRR_DIRECTION_BUTTONS] = {
    {"NW", "nwest", 128}, {"N", "north", 1},  {"NE", "neast", 2}, {"W", "west", 64},  {"Out", "out", 0},
    {"E", "east", 4},     {"SW", "swest", 32}, {"S", "south", 16}, {"SE", "seast", 8}, {"Up", "up", 256},
    {"Down", "down", 512},
};

// Index of "Out" in the table: the one button lit whatever the exits.
#define OUT_BUTTON 4
#define UP_BUTTON 9
#define DOWN_BUTTON 10

void xirr_direction_button_layout(int32_t x, int32_t y, xirr_button_rect out[XIRR_DIRECTION_BUTTONS])
{
    // The compass is a 3 x 3 grid of 31-pixel squares two pixels apart, under a row holding Down and Up.
    for (int i = 0; i < 9; i++) out[i] = {x + (i % 3) * 33, y + 33 + (i / 3) * 33, 31, 31};
    out[DOWN_BUTTON] = {x, y, 48, 31};
    out[UP_BUTTON] = {x + 49, y, 48, 31};
}

int xirr_direction_button_lit(int i, int32_t mask)
{
    if (i < 0 || i >= XIRR_DIRECTION_BUTTONS) return 0;
    if (i == OUT_BUTTON) return 1;
    return (mask & xirr_direction_button_table[i].exit_bit) ? 1 : 0;
}

xirr_direction_buttons::xirr_direction_buttons(wxWindow *parent_window, xirr_panel_services *services)
    : xirr_button_panel(parent_window), sink(services)
{
    for (int i = 0; i < XIRR_DIRECTION_BUTTONS; i++) buttons[i] = new xirr_command_button(parent_window, &sink);
}

// The buttons belong to the parent window, which deletes them.
xirr_direction_buttons::~xirr_direction_buttons() {}

void xirr_direction_buttons::setup_buttons()
{
    for (int i = 0; i < XIRR_DIRECTION_BUTTONS; i++)
        buttons[i]->set_label_and_command(xirr_direction_button_table[i].label, xirr_direction_button_table[i].command, 0);
    buttons[OUT_BUTTON]->set_highlight(1);
    disable_all();
}

void xirr_direction_buttons::enable_all()
{
    for (xirr_command_button *b : buttons) b->set_enabled(1);
}

void xirr_direction_buttons::disable_all()
{
    for (xirr_command_button *b : buttons) b->set_enabled(0);
}

void xirr_direction_buttons::set_exits(int32_t mask)
{
    for (int i = 0; i < XIRR_DIRECTION_BUTTONS; i++) {
        if (i == OUT_BUTTON) continue;
        const int lit = xirr_direction_button_lit(i, mask);
        if (buttons[i]->highlight != lit) buttons[i]->set_highlight(lit);  // re-rendering costs a little
    }
}

void xirr_direction_buttons::show(int flag)
{
    if (flag == 1) layout();
    show_buttons(flag);
}

void xirr_direction_buttons::layout()
{
    xirr_button_rect r[XIRR_DIRECTION_BUTTONS];
    xirr_direction_button_layout(x, y, r);
    for (int i = 0; i < XIRR_DIRECTION_BUTTONS; i++) buttons[i]->set_position_and_size(r[i].x, r[i].y, r[i].w, r[i].h);
}
