// attach_automap.cpp - making the automap panel and its floating frame, and its entry in the frame's list
// of panels: placed by the layout, fed the automap's records ("map", "walkfail", "areaname", "combat",
// "ncombat"). Showing and hiding the map and its sizes are frame operations (display_toggles.cpp).
#include "automap_display.h"
#include "config_record.h"
#include "frame_layout.h"
#include "frame_panel.h"
#include "main_window.h"
#include "qconfig.h"
#include "record_parsers.h"

namespace {

class automap_entry final : public xirr_frame_panel_of<xirr_automap_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        in.automap_display = c->get_automap_display() && get() != nullptr;
        if (get()) get()->get_size(&in.automap_width, &in.automap_height);
    }
    void apply_layout(const xirr_layout_result &r) override { place(get(), r.automap); }
    void apply_main_font(const wxFont &font) override { get()->set_font(font); }
    void apply_button_font() override { get()->change_button_font(); }
    void apply_theme() override { get()->change_theme(); }
    // The frame shows or hides the map from the settings itself (show_automap).
    void reset_for_connection() override { get()->clear(); }
    xirr_config_flash flash_kind() override { return XIRR_CONFIG_FLASH_AUTOMAP; }
    void flash() override { get()->flash(); }
    int take_record(xirr_record_kind kind, const char *, const char *data, int32_t length) override
    {
        switch (kind) {
        case XIRR_RECORD_MAP: get()->queue_socket_data(data, length); return 1;
        case XIRR_RECORD_WALKFAIL: get()->walk_fail(data, length); return 1;
        case XIRR_RECORD_AREANAME: get()->set_area_name(data); return 1;
        case XIRR_RECORD_COMBAT: get()->set_combat(); return 1;
        case XIRR_RECORD_NCOMBAT: get()->clear_combat(); return 1;  // the enemy bar is the dispatcher's
        default: return 0;
        }
    }
};

}  // namespace

xirr_frame_panel *xirr_automap_entry(xirr_automap_api **slot) { return new automap_entry(slot); }

// The floating frame is made hidden; the panel is handed to the main window (text) as its automap overlay.
void xirr_attach_automap(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                         xirr_main_window *text)
{
    xirr_automap_frame *floating = new xirr_automap_frame(parent, wxID_ANY, "Morvane Map", services);
    floating->Hide();
    xirr_automap_display *display = new xirr_automap_display(parent, wxID_ANY, "main automap", services);
    display->set_floating_frame(floating);
    frame->automap = display;
    if (text) text->set_automap_overlay(display);
}
