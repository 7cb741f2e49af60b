// attach_buttons.h - makes the direction, hint and function-key button panels for the main frame.
#pragma once

class xirr_mw;
class xirr_panel_services;

// Makes the three button panels as children of frame, stores them in its direction_buttons,
// hint_buttons and fkey_manager pointers, and deletes them when the frame is destroyed (after its child
// windows, the buttons, are gone). services is the frame's own; not owned.
void xirr_attach_buttons(xirr_mw *frame, xirr_panel_services *services);
