// frame_panel_services.cpp - the frame's side of panels/panel_services.h, and the one place where the
// frame makes its panels.
//
// How a panel is attached: the panel class (panels/) implements its interface of panel_interfaces.h and
// takes, when made, its parent window and the frame's xirr_panel_services. xirr_mw::create_panels makes
// it, stores it in the frame's pointer for that interface and adds its entry (frame_panel.h) to the
// frame's list of panels; from then on the record dispatcher feeds it through that pointer, and the
// layout, font and theme changes, connection resets and flashes reach it by walking the list. A panel
// that is not made stays a null pointer and the frame goes on without it.
#include <cstring>

#include "app.h"
#include "attach_buttons.h"
#include "attach_popups.h"
#include "char_config.h"
#include "main_frame.h"
#include "main_window.h"
#include "panel_services.h"
#include "qconfig.h"
#include "record_dispatch.h"

namespace {

class frame_panel_services final : public xirr_panel_services {
public:
    explicit frame_panel_services(xirr_mw *frame) : frame(frame) {}

    void process_input_line(const char *line, int echo, int origin) override
    {
        frame->process_input_line(line, echo,
                                   origin == XIRR_PANEL_INPUT_FROM_SERVER ? INPUT_FROM_SERVER : INPUT_FROM_PLAYER);
    }
    int transfer_focus_main(wxWindow *window) override { return ::transfer_focus_main(window); }
    int32_t login_state() override { return frame->login_state; }
    int32_t setting(const char *key) override
    {
        char_config *c = QConfig::get()->current_char_cfg;
        const char_config_key *row = key ? char_config_find_key(key) : nullptr;
        if (!c || !row || !row->value) return 0;
        return c->*(row->value);
    }
    int is_scroll_unlocked() override { return frame->is_scroll_unlocked(); }
    void unlock_scroll() override { frame->unlock_scroll(); }
    void set_automap_size(int32_t size) override { QConfig::get()->set_automap_size(size); }
    void set_automap_display(int on) override { frame->set_automap_display(on); }

    // The stored entry is the geometry under a name: the name goes on the way in and off on the way out.
    xirr_popup_geometry get_popup_geometry(const char *name) override
    {
        return QConfig::get()->get_popup_window_geometry(name);
    }
    void set_popup_geometry(const char *name, const xirr_popup_geometry &g) override
    {
        popup_window_geometry stored;
        stored.set_name(name);
        static_cast<xirr_popup_geometry &>(stored) = g;
        QConfig::get()->set_popup_window_geometry(stored);
    }
    void screen_size(int32_t *width, int32_t *height) override
    {
        *width = screen_width > 0 ? screen_width : 640;
        *height = screen_height > 0 ? screen_height : 480;
    }
    void display_closing(xirr_ansi_display *display) override { xirr_record_display_closing(frame, display); }
    void popup_menu_reset() override { xirr_popups_menu_reset(frame); }
    void popup_menu_add(int32_t id, const char *label, int32_t count) override
    {
        xirr_popups_menu_add(frame, id, label, count);
    }
    void popup_menu_check(int32_t id, int on) override { xirr_popups_menu_check(frame, id, on); }

private:
    xirr_mw *frame;
};

}  // namespace

xirr_panel_services *xirr_mw::panel_services()
{
    if (!panel_services_adapter) panel_services_adapter = new frame_panel_services(this);
    return panel_services_adapter;
}

void xirr_mw::release_panel_services()
{
    delete panel_services_adapter;
    panel_services_adapter = nullptr;
}

void attach_status_panels(xirr_mw *frame, xirr_panel_services *services);  // attach_status_panels.cpp
void attach_automap(xirr_mw *frame, xirr_panel_services *services);        // attach_automap.cpp

// Each group of panels is made by its own attach function (one line each below), in the order the
// frame shows them from top to bottom of its stacking order.
void xirr_mw::create_panels()
{
    xirr_panel_services *services = panel_services();
    (void)services;

    // status panels: status bar with sky bar, status display, group display
    attach_status_panels(this, services);

    // automap display and its floating frame
    attach_automap(this, services);

    // direction, hint and function-key buttons
    xirr_attach_buttons(this, services);


    // popup manager and channel window
    attach_popups(this, services);


}
