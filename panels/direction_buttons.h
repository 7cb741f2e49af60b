// direction_buttons.h - xirr_direction_buttons, the block of eleven walking buttons (compass points, Out,
// Up and Down). Each sends its walking word; the buttons of the current room's exits are lit.
//
// The "dirs" record switches the block on or off and gives the exit mask; the frame places the block
// (97 x 130) and disables it when the connection closes. Where each button goes is the pure function
// xirr_direction_button_layout, tested without a display. Main thread only.
#pragma once

#include <cstdint>

#include "button_panel.h"
#include "button_sink.h"
#include "panel_interfaces.h"

class xirr_command_button;
class xirr_panel_services;

#define XIRR_DIRECTION_BUTTONS 11
#define XIRR_DIRECTION_BLOCK_WIDTH 97
#define XIRR_DIRECTION_BLOCK_HEIGHT 130

// One row of the button table, in creation order: label, walking word, exit-mask bit (0: always lit).
struct xirr_direction_button_def {
    const char *label;
    const char *command;
    int32_t exit_bit;
};
extern const xirr_direction_button_def xirr_direction_button_table[XIRR_DIRECTION_BUTTONS];

// The rectangles of the eleven buttons (table order) for a block at (x, y). Cannot fail.
void xirr_direction_button_layout(int32_t x, int32_t y, xirr_button_rect out[XIRR_DIRECTION_BUTTONS]);
// Whether button i (table order) is lit for the exit mask: "Out" always, the others when their bit is set.
int xirr_direction_button_lit(int i, int32_t mask);

class xirr_direction_buttons
    : public xirr_button_panel<xirr_direction_buttons_api, xirr_command_button, XIRR_DIRECTION_BUTTONS> {
public:
    // Creates the eleven buttons (children of parent, which outlives them). services is not owned.
    xirr_direction_buttons(wxWindow *parent, xirr_panel_services *services);
    ~xirr_direction_buttons() override;

    // Labels and commands, "Out" lit, then all disabled. The frame calls it once after construction.
    void setup_buttons() override;
    void enable_all() override;
    void disable_all() override;
    // Lights each button but "Out" by its exit bit; clicks are not affected.
    void set_exits(int32_t mask) override;
    int32_t get_width() { return XIRR_DIRECTION_BLOCK_WIDTH; }
    int32_t get_height() { return XIRR_DIRECTION_BLOCK_HEIGHT; }

    // A flag of exactly 1 lays out first; then every button is shown (flag not 0) or hidden.
    void show(int flag) override;
    void layout() override;

    xirr_panel_button_sink sink;
};
