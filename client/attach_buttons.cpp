// attach_buttons.cpp - the frame's button panels: made in xirr_mw::create_panels, freed with the frame.
#include "attach_buttons.h"

#include <wx/window.h>

#include "direction_buttons.h"
#include "fkey_buttons.h"
#include "hint_buttons.h"
#include "main_frame.h"

namespace {

// The panels are plain objects whose buttons are child windows of the frame. This hidden child owns
// them: the frame destroys its children in its destructor, and this one then deletes the panels and
// clears the frame's pointers. A panel's destructor never touches its buttons, so the order in which the
// children go does not matter.
class button_panels_owner : public wxWindow {
public:
    button_panels_owner(xirr_mw *frame, xirr_direction_buttons *d, xirr_hint_buttons *h, xirr_fkey_manager *f)
        : wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0, "button panels"), frame(frame),
          directions(d), hints(h), fkeys(f)
    {
        Hide();
    }
    ~button_panels_owner() override
    {
        if (frame->direction_buttons == directions) frame->direction_buttons = nullptr;
        if (frame->hint_buttons == hints) frame->hint_buttons = nullptr;
        if (frame->fkey_manager == fkeys) frame->fkey_manager = nullptr;
        delete directions;
        delete hints;
        delete fkeys;
    }

private:
    xirr_mw *frame;
    xirr_direction_buttons *directions;
    xirr_hint_buttons *hints;
    xirr_fkey_manager *fkeys;
};

}  // namespace

void xirr_attach_buttons(xirr_mw *frame, xirr_panel_services *services)
{
    xirr_direction_buttons *directions = new xirr_direction_buttons(frame, services);
    xirr_hint_buttons *hints = new xirr_hint_buttons(frame, services);
    xirr_fkey_manager *fkeys = new xirr_fkey_manager(frame, services);
    frame->direction_buttons = directions;
    frame->hint_buttons = hints;
    frame->fkey_manager = fkeys;
    new button_panels_owner(frame, directions, hints, fkeys);
}
