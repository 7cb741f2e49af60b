// attach_buttons.h - makes the direction, hint and function-key button panels for the main frame.
#pragma once

class wxWindow;
class xirr_panel_services;
struct xirr_frame_panels;

// Makes the three button panels with their buttons as children of parent (the frame), stores them in
// frame's direction_buttons, hint_buttons and fkey_manager pointers with their entries, and deletes them
// when parent is destroyed (after its child windows, the buttons, are gone). services is the frame's
// own; not owned.
void xirr_attach_buttons(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services);
