// create_panels.cpp - the one place where the frame's panels are made and their entries listed.
//
// How a panel is attached: the panel class (panels/) implements its interface of panel_interfaces.h and
// takes, when made, its parent window and the frame's xirr_panel_services. Its attach function makes it
// and stores it in its slot of xirr_frame_panels (frame_panel.h); its entry, added here over that slot,
// says what the layout, the font and theme changes, the connection resets, the settings that show or
// hide it, the flashes and the records of its kinds do with it. A panel that is not made stays a null
// pointer and the frame goes on without it.
#include "frame_panel.h"

// Each group of panels is made by its own attach function (one line each below), in the order the
// frame shows them from top to bottom of its stacking order.
void xirr_create_panels(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                        xirr_main_window *text)
{
    // status panels: status bar with sky bar, status display, group display
    xirr_attach_status_panels(parent, frame, services, text);

    // automap display and its floating frame
    xirr_attach_automap(parent, frame, services, text);

    // direction, hint and function-key buttons
    xirr_attach_buttons(parent, frame, services);

    // popup manager and channel window
    xirr_attach_popups(parent, frame, services);

    xirr_add_panel_entries(frame);
}

// One entry per kind over its slot. The loops and the record path walk them in this order.
void xirr_add_panel_entries(xirr_frame_panels *frame)
{
    frame->panels.add(xirr_group_display_entry(&frame->group_display));
    frame->panels.add(xirr_status_display_entry(&frame->status_display));
    frame->panels.add(xirr_status_bar_entry(&frame->status_bar_panel));
    frame->panels.add(xirr_automap_entry(&frame->automap));
    frame->panels.add(xirr_direction_buttons_entry(&frame->direction_buttons));
    frame->panels.add(xirr_hint_buttons_entry(&frame->hint_buttons));
    frame->panels.add(xirr_fkey_buttons_entry(&frame->fkey_manager));
    frame->panels.add(xirr_popup_manager_entry(&frame->popup_manager));
    frame->panels.add(xirr_channel_window_entry(&frame->channel_window));
}
