// attach_automap.cpp - the frame's side of the automap: making the panel and its floating frame, its
// entry in the frame's list of panels, showing and hiding the map, and the map size operations the Maps
// menu and the size keys are bound to.
#include "automap_display.h"
#include "debug_log.h"
#include "frame_panel.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "size_commands.h"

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
};

}  // namespace

// Makes the floating frame "Morvane Map" (hidden) and the panel "main automap" as the frame's children,
// stores the panel in frame->automap and hands it to the main window as its automap overlay.
void attach_automap(xirr_mw *frame, xirr_panel_services *services)
{
    xirr_automap_frame *floating = new xirr_automap_frame(frame, wxID_ANY, "Morvane Map", services);
    floating->Hide();
    xirr_automap_display *display = new xirr_automap_display(frame, wxID_ANY, "main automap", services);
    display->set_floating_frame(floating);
    frame->automap = display;
    frame->panels.add(new automap_entry(&frame->automap));
    if (frame->main_window) frame->main_window->set_automap_overlay(display);
}

void xirr_mw::set_automap_display(int on)
{
    QConfig *c = QConfig::get();
    c->set_automap_display(on ? 1 : 0);
    xirr_qconfig_get_effects()->check_menu_item(69, c->get_automap_display());
    xirr_qconfig_get_effects()->enable_map_size_menu_items();
    if (automap) {
        wxWindow *floating = automap->floating_frame();
        if (on) {
            if (floating && !c->get_automap_docked()) show_floating_map();
            automap->set_visible(1);
        } else {
            automap->set_visible(0);
            if (floating) floating->Hide();
        }
    }
    layout();
}

// The size operations: the panel resizes itself and stores the size; then the frame is laid out again.
void xirr_mw::set_automap_size(int32_t cells)
{
    if (!automap) return;
    automap->set_map_size(cells);
    layout();
    Refresh();
}

void xirr_mw::set_big_map() { set_automap_size(15); }
void xirr_mw::set_medium_map() { set_automap_size(11); }
void xirr_mw::set_small_map() { set_automap_size(7); }

void xirr_mw::increase_automap_size()
{
    if (!automap) return;
    // A character file holds at most XIRR_AUTOMAP_SIZE_MAX: a larger map would be lost at the next load.
    if (automap->cell_size() + 2 > XIRR_AUTOMAP_SIZE_MAX) {
        XIRR_LOG(2, "xirr_mw::increase_automap_size() - already at the largest map size.\n");
        return;
    }
    automap->increase_map_size();
    layout();
    Refresh();
}

void xirr_mw::decrease_automap_size()
{
    if (!automap) return;
    automap->decrease_map_size();
    layout();
    Refresh();
}
