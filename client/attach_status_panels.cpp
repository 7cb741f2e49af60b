// attach_status_panels.cpp - makes the status panels (group display, status display, status bar with its
// sky bar) and hands them to the frame, which from then on places, feeds and resets them through the
// interfaces of panel_interfaces.h and the entries below in its list of panels. The group display takes
// "group" records and the status bar "skystate" and "icons" through their entries; the status display's
// figures are parsed by the dispatcher, which reaches it through its pointer.
#include "builtin_images.h"
#include "config_record.h"
#include "frame_layout.h"
#include "frame_panel.h"
#include "group_display.h"
#include "main_window.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "record_parsers.h"
#include "status_bar.h"
#include "status_display.h"

namespace {

class group_display_entry final : public xirr_frame_panel_of<xirr_group_display_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        xirr_group_display_api *g = get();
        in.group_status_display = g ? c->get_group_status_display() : 0;
        in.group_required_height = g ? g->get_required_height() : 0;
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        if (!r.group_display.placed) return;
        place(get(), r.group_display);
        get()->repaint();
    }
    void apply_button_font() override { get()->change_button_font(); }
    void reset_for_connection() override { get()->reset(); }
    void show_for_setting(int which, int32_t on) override
    {
        if (which == XIRR_QCFG_PANEL_GROUP_DISPLAY) get()->set_visible(on);
    }
    int take_record(xirr_record_kind kind, const char *, const char *data, int32_t) override
    {
        if (kind != XIRR_RECORD_GROUP) return 0;
        get()->parse_update(data);
        return 1;
    }
};

class status_display_entry final : public xirr_frame_panel_of<xirr_status_display_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        int bars = get() != nullptr;
        in.hpbar_enable = bars && c->get_hpbar_enable();
        in.exp_display = bars && c->get_exp_display();
        in.enemy_hpbar_enable = bars && c->get_enemy_hpbar_enable();
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        QConfig *c = QConfig::get();
        get()->set_edge_mask(15);
        get()->set_bar_flags(c->get_hpbar_enable(), c->get_exp_display(), c->get_enemy_hpbar_enable());
        if (!r.status_display.placed) return;
        place(get(), r.status_display);
        get()->repaint();
    }
    void apply_button_font() override { get()->change_button_font(); }
    void apply_theme() override { get()->change_theme(); }
    void reset_for_connection() override
    {
        get()->reset();
        get()->repaint();
    }
    void show_for_setting(int which, int32_t on) override
    {
        if (which == XIRR_QCFG_PANEL_STATUS_DISPLAY) get()->set_visible(on);
    }
    xirr_config_flash flash_kind() override { return XIRR_CONFIG_FLASH_STATUS_DISPLAY; }
    void flash() override { get()->flash(); }
};

class status_bar_entry final : public xirr_frame_panel_of<xirr_status_bar_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        in.status_bar = c->get_status_bar() && get() != nullptr;
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        if (!r.status_bar.placed) return;
        place(get(), r.status_bar);
        get()->repaint();
    }
    void apply_button_font() override { get()->change_button_font(); }
    void reset_for_connection() override { get()->reset(); }
    void show_for_setting(int which, int32_t on) override
    {
        if (which == XIRR_QCFG_PANEL_STATUS_BAR) get()->set_visible(on);
        if (which == XIRR_QCFG_PANEL_SKY_BAR) get()->set_sky_bar_visible(on);
    }
    int take_record(xirr_record_kind kind, const char *, const char *data, int32_t) override
    {
        switch (kind) {
        case XIRR_RECORD_SKYSTATE: get()->update_sky_display(data); return 1;
        case XIRR_RECORD_ICONS: get()->update_icons(data); return 1;
        default: return 0;
        }
    }
};

}  // namespace

xirr_frame_panel *xirr_group_display_entry(xirr_group_display_api **slot) { return new group_display_entry(slot); }
xirr_frame_panel *xirr_status_display_entry(xirr_status_display_api **slot) { return new status_display_entry(slot); }
xirr_frame_panel *xirr_status_bar_entry(xirr_status_bar_api **slot) { return new status_bar_entry(slot); }

// The group display is handed to the main window (text) as its group overlay; it and the status bar
// start hidden.
void xirr_attach_status_panels(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                               xirr_main_window *text)
{
    xirr_group_display *group = new xirr_group_display(parent, wxID_ANY, "main group display", services);
    if (text) text->set_group_overlay(group);
    group->Hide();
    frame->group_display = group;

    frame->status_display = new xirr_status_display(parent, wxID_ANY, "main status display", services);

    xirr_status_bar *bar = new xirr_status_bar(parent, wxID_ANY, "main status bar", services);
    bar->set_images(scroll_lock_image, status_icon_images);
    bar->Hide();
    frame->status_bar_panel = bar;
}
