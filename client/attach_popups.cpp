// attach_popups.cpp - the popup manager and the channel window for the frame, and their entries in
// the frame's list of panels: the manager takes "window_create" records, the channel window "chdiv" and
// "chudiv" (the dispatcher keeps the frame's own mark of the diversion).
//
// The two groups are layout groups, not windows, so a hidden owner window (a child of the frame) deletes
// them when the frame destroys its children, and clears the frame's pointers. The channel window is a
// widget that knows nothing of the frame's interfaces; channel_window_adapter puts it behind
// xirr_channel_window_api. The Popups menu the manager keeps in step is the frame's (frame_adapters.cpp).
#include <wx/window.h>

#include "channel_window.h"
#include "config_record.h"
#include "font.h"
#include "frame_layout.h"
#include "frame_panel.h"
#include "popup_manager.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "record_parsers.h"

namespace {

class channel_window_adapter final : public xirr_channel_window_api {
public:
    explicit channel_window_adapter(wxWindow *parent) : w(parent) {}

    void set_geometry(int32_t x, int32_t y, int32_t width, int32_t height) override { w.set_geometry(x, y, width, height); }
    void set_visible(int visible) override { w.set_visible(visible); }
    void repaint() override { w.show(w.visible); }
    void change_theme() override { w.change_theme(); }
    int display_socket_data(const char *text, int32_t length) override { return w.display_socket_data(text, length); }
    void set_divert_channel(const char *name) override { w.set_divert_channel(name); }
    void clear_divert_channel() override { w.clear_divert_channel(); }
    void end_diversion() override { w.end_diversion(); }
    void clear_all() override { w.clear_all(); }
    void clear_selection() override { w.clear_selection(); }
    void set_scroll_unlocked(int unlocked) override { w.set_scroll_unlocked(unlocked); }
    int is_scroll_unlocked() override { return w.is_scroll_unlocked(); }
    void set_font(const wxFont &font) override
    {
        xirr_font *f = dynamic_cast<xirr_font *>(const_cast<wxFont *>(&font));
        w.change_font(f ? f : main_font);
    }
    void change_button_font() override { w.change_button_font(); }
    void begin_socket_batch() override { w.clear_changed_flags(); }
    void end_socket_batch() override { w.refresh_changed_displays(); }

    xirr_channel_window w;
};

class popup_manager_entry final : public xirr_frame_panel_of<xirr_popup_manager_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        in.popup_display = c->get_popup_display() && get() != nullptr;
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        get()->set_visible(r.popup_buttons.shown);
        place(get(), r.popup_buttons);
    }
    void apply_main_font(const wxFont &font) override { get()->change_font(font); }
    // The row's buttons draw their labels in the button font.
    void apply_button_font() override { get()->change_theme(); }
    void apply_theme() override { get()->change_theme(); }
    void reset_for_connection() override { get()->destroy_all_windows(); }
    xirr_config_flash flash_kind() override { return XIRR_CONFIG_FLASH_POPUP_BUTTONS; }
    void flash() override { get()->flash_all(); }
    int take_record(xirr_record_kind kind, const char *, const char *data, int32_t) override
    {
        if (kind != XIRR_RECORD_WINDOW_CREATE) return 0;
        get()->create_window(data);
        return 1;
    }
};

class channel_window_entry final : public xirr_frame_panel_of<xirr_channel_window_api> {
public:
    using xirr_frame_panel_of::xirr_frame_panel_of;
    void layout_input(xirr_layout_input &in, QConfig *c) override
    {
        in.channel_window_enable = c->get_channel_window_enable() && get() != nullptr;
        in.channel_window_height = c->get_channel_window_height();
    }
    void apply_layout(const xirr_layout_result &r) override
    {
        place(get(), r.channel_window);
        get()->set_visible(r.channel_window.shown);
    }
    void apply_main_font(const wxFont &font) override { get()->set_font(font); }
    void apply_button_font() override { get()->change_button_font(); }
    void apply_theme() override { get()->change_theme(); }
    // Not "chudiv": most sessions end outside a diversion, which is no error.
    void reset_for_connection() override { get()->end_diversion(); }
    void show_for_setting(int which, int32_t on) override
    {
        if (which == XIRR_QCFG_PANEL_CHANNEL_WINDOW) get()->set_visible(on);
    }
    int take_record(xirr_record_kind kind, const char *, const char *data, int32_t) override
    {
        switch (kind) {
        case XIRR_RECORD_CHDIV: get()->set_divert_channel(data); return 1;
        case XIRR_RECORD_CHUDIV: get()->clear_divert_channel(); return 1;
        default: return 0;
        }
    }
};

// Deletes the two groups when the frame destroys its children (before its panel services go).
class popup_group_owner final : public wxWindow {
public:
    // Made before the groups, so the frame destroys it before any of their widgets.
    popup_group_owner(wxWindow *parent, xirr_frame_panels *frame)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0)), frame(frame)
    {
        SetName("popup and channel owner");
        Hide();
    }
    ~popup_group_owner() override
    {
        if (frame->popup_manager == popups) frame->popup_manager = nullptr;
        if (frame->channel_window == channels) frame->channel_window = nullptr;
        delete popups;
        delete channels;
    }

    xirr_popup_manager *popups = nullptr;      // owned
    channel_window_adapter *channels = nullptr;  // owned

private:
    xirr_frame_panels *frame;
};

}  // namespace

xirr_frame_panel *xirr_popup_manager_entry(xirr_popup_manager_api **slot) { return new popup_manager_entry(slot); }
xirr_frame_panel *xirr_channel_window_entry(xirr_channel_window_api **slot) { return new channel_window_entry(slot); }

void xirr_attach_popups(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services)
{
    popup_group_owner *owner = new popup_group_owner(parent, frame);
    owner->popups = new xirr_popup_manager(parent, services);
    owner->channels = new channel_window_adapter(parent);
    frame->popup_manager = owner->popups;
    frame->channel_window = owner->channels;
}
