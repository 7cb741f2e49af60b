// button_sink.h - what the button panels hand their command buttons: the frame's input-line processor
// behind the panel services, and the rectangle type of the panels' pure layout functions.
//
// Every line a command button runs is passed on as a server-defined line (XIRR_INPUT_FROM_SERVER):
// the hint buttons' commands come from the server, and the direction buttons' fixed walking words lose
// nothing by it. Such lines go to the server and never run the client's local file and memory commands.
// Main thread only.
#pragma once

#include <cstdint>

#include "command_button.h"
#include "panel_services.h"

// One placed button: position and size in the parent window's pixels.
struct xirr_button_rect {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

class xirr_panel_button_sink : public xirr_button_command_sink {
public:
    // services is not owned and may be NULL (then every click is dropped).
    explicit xirr_panel_button_sink(xirr_panel_services *services) : services(services) {}
    void run_button_command(const char *line, int echo) override
    {
        if (services) services->process_input_line(line, echo, XIRR_INPUT_FROM_SERVER);
    }
    void transfer_focus_main(wxWindow *window) override
    {
        if (services) services->transfer_focus_main(window);
    }
    void unlock_scroll() override
    {
        if (services) services->unlock_scroll();
    }

    xirr_panel_services *services;
};

// The number after a button record's prefix ("3" of "b3", "12t" of "b12t"): decimal digits read with a
// range check, so a number too large for 32 bits becomes INT32_MAX (never wraps to a small button
// number). *end (may be NULL) gets the first character after the digits. Returns 1 when at least one
// digit was read, 0 otherwise (*number then 0). Cannot fail.
int xirr_button_tag_number(const char *digits, int32_t *number, const char **end);
