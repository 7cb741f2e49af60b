// button_panel.h - xirr_button_panel, the plumbing the three button panels (direction, hint and
// function-key buttons) share: a transparent window over a fixed array of buttons that are children of
// the parent window, placed, shown, re-themed and repainted as one.
//
// Api is the panel's interface from panel_interfaces.h (each derives virtually from
// xirr_panel_geometry); Button is the button class (xirr_command_button or xirr_fkey_button: anything
// with render_states, refresh and the toolkit's Show); N is how many buttons. The panel itself keeps
// only what is its own: which buttons, where they go and what its records do. Main thread only.
#pragma once

#include <cstdint>

#include "transparent_window.h"

template <class Api, class Button, int N>
class xirr_button_panel : public xirr_transparent_window, public Api {
public:
    // The subclass fills buttons[] in its constructor; the buttons are children of parent, which
    // outlives them and deletes them.
    explicit xirr_button_panel(wxWindow *parent) : xirr_transparent_window(parent) {}
    ~xirr_button_panel() override {}

    // xirr_panel_geometry
    void set_geometry(int32_t gx, int32_t gy, int32_t gw, int32_t gh) override
    {
        xirr_transparent_window::set_geometry(gx, gy, gw, gh);
    }
    void set_visible(int flag) override { xirr_transparent_window::set_visible(flag); }
    // Every button drawn again from its current looks.
    void repaint() override
    {
        for (Button *b : buttons) b->refresh();
    }
    // Every button's looks rendered again from the current button theme, then drawn.
    void change_theme() override
    {
        for (Button *b : buttons) {
            b->render_states();
            b->refresh();
        }
    }

    Button *buttons[N] = {};  // children of parent; the toolkit deletes them

protected:
    // Every button shown (flag not 0) or hidden.
    void show_buttons(int flag)
    {
        for (Button *b : buttons) b->Show(flag != 0);
    }
};
