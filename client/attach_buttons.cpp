// attach_buttons.cpp - the frame's button panels (direction, hint and function-key buttons) and their
// entries in the frame's list of panels; freed with the frame. The hint buttons take "bclear" and the
// "b" records, the function-key row the "bf" records, through their entries.
#include <wx/window.h>

#include "config_record.h"
#include "direction_buttons.h"
#include "fkey_buttons.h"
#include "frame_layout.h"
#include "frame_panel.h"
#include "hint_buttons.h"
#include "qconfig.h"
#include "record_parsers.h"

namespace {

// The three button panels are shown or hidden by the layout itself.
class direction_buttons_entry final : public xirr_frame_panel_of<xirr_direction_buttons_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        in.direction_button_enable = c->get_direction_button_enable() && get() != nullptr;
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        get()->set_visible(r.direction_buttons.shown);
        place(get(), r.direction_buttons);
    }
    void apply_theme() override { get()->change_theme(); }
    void reset_for_connection() override { get()->disable_all(); }
};

class hint_buttons_entry final : public xirr_frame_panel_of<xirr_hint_buttons_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        in.hint_button_enable = c->get_hint_button_enable() && get() != nullptr;
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        get()->set_visible(r.hint_buttons.shown);
        place(get(), r.hint_buttons);
    }
    // The buttons draw their labels in the button font.
    void apply_button_font() override { get()->change_theme(); }
    void apply_theme() override { get()->change_theme(); }
    void show_connecting() override { get()->reset(); }
    void reset_for_connection() override
    {
        get()->reset();
        get()->set_defaults();
    }
    xirr_config_flash flash_kind() override { return XIRR_CONFIG_FLASH_HINT_BUTTONS; }
    void flash() override { get()->flash_all(); }
    int take_record(xirr_record_kind kind, const char *name, const char *data, int32_t) override
    {
        switch (kind) {
        case XIRR_RECORD_BCLEAR: get()->clear_all(); return 1;
        case XIRR_RECORD_HINT_BUTTON: get()->setup_button(name, data); return 1;
        default: return 0;
        }
    }
};

class fkey_buttons_entry final : public xirr_frame_panel_of<xirr_fkey_manager_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        in.fkey_button_display = c->get_fkey_button_display() && get() != nullptr;
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        get()->set_visible(r.fkey_row.shown);
        place(get(), r.fkey_row);
    }
    void apply_button_font() override { get()->change_theme(); }
    void apply_theme() override { get()->change_theme(); }
    void reset_for_connection() override { get()->set_active(0); }
    int take_record(xirr_record_kind kind, const char *name, const char *data, int32_t) override
    {
        if (kind != XIRR_RECORD_FKEY_BUTTON) return 0;
        get()->setup_button(name, data);
        return 1;
    }
};

// The panels are plain objects whose buttons are child windows of the frame. This hidden child owns
// them: the frame destroys its children in its destructor, and this one then deletes the panels and
// clears the frame's pointers. A panel's destructor never touches its buttons, so the order in which the
// children go does not matter.
class button_panels_owner : public wxWindow {
public:
    button_panels_owner(wxWindow *parent, xirr_frame_panels *frame, xirr_direction_buttons *d, xirr_hint_buttons *h,
                        xirr_fkey_manager *f)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(1, 1), 0, "button panels"), frame(frame),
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
    xirr_frame_panels *frame;
    xirr_direction_buttons *directions;  // owned
    xirr_hint_buttons *hints;            // owned
    xirr_fkey_manager *fkeys;            // owned
};

}  // namespace

xirr_frame_panel *xirr_direction_buttons_entry(xirr_direction_buttons_api **slot)
{
    return new direction_buttons_entry(slot);
}
xirr_frame_panel *xirr_hint_buttons_entry(xirr_hint_buttons_api **slot) { return new hint_buttons_entry(slot); }
xirr_frame_panel *xirr_fkey_buttons_entry(xirr_fkey_manager_api **slot) { return new fkey_buttons_entry(slot); }

// The panels are deleted with parent, after its child windows (the buttons) are gone.
void xirr_attach_buttons(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services)
{
    xirr_direction_buttons *directions = new xirr_direction_buttons(parent, services);
    xirr_hint_buttons *hints = new xirr_hint_buttons(parent, services);
    xirr_fkey_manager *fkeys = new xirr_fkey_manager(parent, services);
    frame->direction_buttons = directions;
    frame->hint_buttons = hints;
    frame->fkey_manager = fkeys;
    new button_panels_owner(parent, frame, directions, hints, fkeys);
}
