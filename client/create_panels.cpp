// create_panels.cpp - the one place where the frame makes its panels.
//
// How a panel is attached: the panel class (panels/) implements its interface of panel_interfaces.h and
// takes, when made, its parent window and the frame's xirr_panel_services. Its attach function makes it,
// stores it in its slot of xirr_frame_panels (frame_panel.h) and adds its entry to the frame's list of
// panels; from then on the layout, the font and theme changes, the connection resets, the flashes and the
// records of its kinds reach it by walking the list. A panel that is not made stays a null pointer and
// the frame goes on without it.
#include "attach_buttons.h"
#include "attach_popups.h"
#include "main_frame.h"

class xirr_main_window;
void attach_status_panels(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                          xirr_main_window *text);  // attach_status_panels.cpp
void attach_automap(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                    xirr_main_window *text);  // attach_automap.cpp

// Each group of panels is made by its own attach function (one line each below), in the order the
// frame shows them from top to bottom of its stacking order.
void xirr_mw::create_panels()
{
    xirr_panel_services *services = panel_services();

    // status panels: status bar with sky bar, status display, group display
    attach_status_panels(this, this, services, main_window);

    // automap display and its floating frame
    attach_automap(this, this, services, main_window);

    // direction, hint and function-key buttons
    xirr_attach_buttons(this, this, services);

    // popup manager and channel window
    attach_popups(this, this, services);
}
