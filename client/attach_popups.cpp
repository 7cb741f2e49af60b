// attach_popups.cpp - makes the popup manager and the channel window for the frame with their entries in
// the frame's list of panels, and keeps the frame's Popups menu in step with the manager.
//
// The two groups are layout groups, not windows, so a hidden owner window (a child of the frame) deletes
// them when the frame destroys its children, and clears the frame's pointers. The channel window is a
// widget that knows nothing of the frame's interfaces; channel_window_adapter puts it behind
// xirr_channel_window_api.
//
// The Popups menu: whatever menu bar the frame has installed, its menu titled "&Popups" is changed here
// (entries 94 to 109 for windows, 110 the disabled placeholder, 111 the reset). The frame's menu events
// for those identifiers go to the manager by identifier, never by label.
#include "attach_popups.h"

#include <wx/menu.h>
#include <wx/window.h>

#include "channel_window.h"
#include "debug_log.h"
#include "font.h"
#include "frame_panel.h"
#include "main_frame.h"
#include "popup_manager.h"
#include "qconfig.h"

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
    void reset_for_connection() override { get()->clear_divert_channel(); }
};

// Deletes the two groups when the frame destroys its children (before its panel services go).
class popup_group_owner final : public wxWindow {
public:
    // Made before the groups, so the frame destroys it before any of their widgets.
    explicit popup_group_owner(xirr_mw *frame) : wxWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(0, 0)), frame(frame)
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

    xirr_popup_manager *popups = nullptr;
    channel_window_adapter *channels = nullptr;

private:
    xirr_mw *frame;
};

wxMenu *popups_menu(wxMenuBar *bar, int *index)
{
    if (!bar) return nullptr;
    int i = bar->FindMenu("&Popups");
    if (i == wxNOT_FOUND) i = bar->FindMenu("Popups");
    if (i == wxNOT_FOUND) return nullptr;
    if (index) *index = i;
    return bar->GetMenu((size_t)i);
}

}  // namespace

void xirr_popups_menu_reset(xirr_mw *frame)
{
    frame->popup_menu_count = 0;
    int index = 0;
    wxMenu *old = popups_menu(frame->menu_bar, &index);
    if (!old) return;
    wxString title = frame->menu_bar->GetMenuLabel((size_t)index);
    wxMenu *fresh = new wxMenu;
    fresh->Append(XIRR_POPUP_MENU_NOT_CONNECTED, "Not Connected");
    fresh->Enable(XIRR_POPUP_MENU_NOT_CONNECTED, false);
    wxMenu *removed = frame->menu_bar->Replace((size_t)index, fresh, title);
    delete removed;
}

void xirr_popups_menu_add(xirr_mw *frame, int32_t id, const char *label, int32_t count)
{
    wxMenu *menu = popups_menu(frame->menu_bar, nullptr);
    if (!menu) return;
    if (menu->FindItem(XIRR_POPUP_MENU_NOT_CONNECTED)) menu->Destroy(XIRR_POPUP_MENU_NOT_CONNECTED);
    if (!menu->FindItem(XIRR_POPUP_MENU_RESET)) {
        menu->AppendSeparator();
        menu->Append(XIRR_POPUP_MENU_RESET, "&Reset Window Positions");
    }
    // A server may name a window "" (or only control bytes, which the label drops); the toolkit
    // refuses an empty label with an assertion dialog that stops the client, so the entry shows a blank.
    menu->Insert(0, id, wxString::From8BitData(label && *label ? label : " "), "", wxITEM_CHECK);
    frame->popup_menu_count = count;
}

void xirr_popups_menu_check(xirr_mw *frame, int32_t id, int on)
{
    wxMenu *menu = popups_menu(frame->menu_bar, nullptr);
    if (!menu) return;
    if (wxMenuItem *item = menu->FindItem(id)) {
        if (item->IsCheckable()) item->Check(on != 0);
    }
}

void attach_popups(xirr_mw *frame, xirr_panel_services *services)
{
    popup_group_owner *owner = new popup_group_owner(frame);
    owner->popups = new xirr_popup_manager(frame, services);
    owner->channels = new channel_window_adapter(frame);
    frame->popup_manager = owner->popups;
    frame->channel_window = owner->channels;
    frame->panels.add(new popup_manager_entry(&frame->popup_manager));
    frame->panels.add(new channel_window_entry(&frame->channel_window));
}
