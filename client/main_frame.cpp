// main_frame.cpp - construction of the main frame, applying the layout, the 20 ms tick, the ping and
// save timers, and the resize, focus and close handlers.
//
// Index:
//   [construction]     the frame's windows, menus, panels and timers, and their tear-down
//   [layout]           the computed layout applied, the automap and group display placed, fonts
//   [tick and timers]  the 20 ms tick, waiting messages, the exit, the ping and save timers
//   [handlers]         resize, focus, close, and the background left to the frame's own painting
#include "main_frame.h"

#include <wx/menu.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bitmap.h"
#include "ansi_display.h"
#include "animation.h"
#include "attach_audio.h"
#include "certificate_dialog.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "debug_log.h"
#include "font.h"
#include "frame_panel.h"
#include "input_services.h"
#include "input_window.h"
#include "main_window.h"
#include "menu_bar.h"
#include "outgoing_buffer.h"
#include "qconfig.h"
#include "threads.h"
#include "window_placement.h"

// Where the floating map first opens: this far right of the frame, at its top; or, without room there,
// in the frame's client area this far left of its right edge (the direction and hint buttons' column and
// a little air) and this far down.
#define FLOATING_MAP_GAP 4
#define FLOATING_MAP_RIGHT_MARGIN 110
#define FLOATING_MAP_TOP 8

xirr_mw *main_frame;
int32_t frame_constructed;
int32_t focus_pending;

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_mw, xirr_frame)
    EVT_TIMER(MW_TICK_TIMER_ID, xirr_mw::OnTimer)
    EVT_TIMER(MW_PING_TIMER_ID, xirr_mw::ping_timer_handler)
    EVT_TIMER(MW_SAVE_TIMER_ID, xirr_mw::save_timer_handler)
    EVT_SIZE(xirr_mw::OnResize)
    EVT_SET_FOCUS(xirr_mw::focus_handler)
    EVT_CLOSE(xirr_mw::close_handler)
    EVT_ERASE_BACKGROUND(xirr_mw::erase_background_handler)
    EVT_PAINT(xirr_mw::repaint_handler)
    EVT_MOUSE_EVENTS(xirr_mw::mouse_handler)
    EVT_MENU_RANGE(XIRR_MENU_ID_FIRST, XIRR_MENU_ID_LAST, xirr_mw::menu_handler)
wxEND_EVENT_TABLE()
// clang-format on
// The identifiers the client adds come after the timers, so no menu item is taken for a timer.
static_assert(MW_TICK_TIMER_ID > XIRR_MENU_ID_LAST && MW_PING_TIMER_ID > XIRR_MENU_ID_LAST &&
                  MW_SAVE_TIMER_ID > XIRR_MENU_ID_LAST && MW_TICK_TIMER_ID < XIRR_MENU_ID_ADDED_FIRST &&
                  MW_PING_TIMER_ID < XIRR_MENU_ID_ADDED_FIRST && MW_SAVE_TIMER_ID < XIRR_MENU_ID_ADDED_FIRST,
              "the frame's timers lie between the fixed menu identifiers and the added ones");

// ---- [construction] -----------------------------------------------------------------------------

xirr_mw::xirr_mw(const wxString &title, const wxPoint &position, const wxSize &size)
    : xirr_frame(nullptr, wxID_ANY, title, position, size, wxDEFAULT_FRAME_STYLE),
      connection(this),
      tick_timer(this, MW_TICK_TIMER_ID),
      save_timer(this, MW_SAVE_TIMER_ID),
      ping_timer(this, MW_PING_TIMER_ID)
{
    main_frame = this;
    login_state = XIRR_LOGIN_NONE;
#ifdef __WXGTK__
    // The toolkit's first show of a frame would wait for the window manager's frame sizes with the window
    // realized at a width of 2 pixels, and then lays out the menu bar in those 2 pixels (a Gtk-CRITICAL
    // under window managers that report frame sizes). Shown at once, the frame is laid out at its size.
    m_deferShow = false;
#endif
    xirr_install_frame_effects(this);
    xirr_install_input_services(this);
    connection.known_servers.set_directory(xirr_client_get_config_directory());
    connection.set_consent_hook(xirr_certificate_dialog_hook, this);

    input_window = new xirr_input_window(this, wxID_ANY, "main input window");
    main_window = new xirr_main_window(this, wxID_ANY, "");
    output_target = main_window;
    // The tick reads on when the server's text has painted (socket_handler).
    main_window->get_textctrl()->Bind(wxEVT_PAINT, &xirr_mw::main_text_painted, this);
    // Reading goes on between ticks while the server's data waits (socket_idle_read). No other window of
    // the client takes idle events: the toolkit sends them only where asked (it ran each window's event
    // tables at every pass of its loop, some tenth of the client's time with steady text).
    Bind(wxEVT_IDLE, &xirr_mw::socket_idle_read, this);
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    // Nor does any window of the client update its state from idle time (menu marks are set by the
    // settings): the toolkit would otherwise send each of its hundred windows an update event at every
    // pass of its loop, fifty times a second with nothing to show.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    // The identifiers the client adds go to the menu handler too; bound only when there is one, as an
    // empty range (115 to 114) is no range at all to the toolkit.
    if (XIRR_MENU_ID_NEXT > XIRR_MENU_ID_ADDED_FIRST)
        Bind(wxEVT_MENU, &xirr_mw::menu_handler, this, XIRR_MENU_ID_ADDED_FIRST, XIRR_MENU_ID_NEXT - 1);

    menu_bar = new wxMenuBar;
    create_exit_dialogs();

    SetBackgroundColour(*wxBLACK);
    paint_without_erase();
    if (main_font) {
        input_window->change_font(main_font);
        main_window->set_font(main_font);
    }
    input_window->SetFocus();
    build_menu_bar();
    // Narrower than its menu bar the toolkit cannot lay the frame out and fails an assertion on every
    // layout: the least client size (keep_least_size) is never narrower.
    menu_least_width = menu_bar ? menu_bar->GetBestSize().x : 0;

    xirr_create_panels(this, this, panel_services(), main_window);
    place_automap();
    place_group_display();
    show_automap();
    if (direction_buttons) direction_buttons->setup_buttons();
    enable_map_size_menu_items();

    layout();
    Refresh();
    frame_constructed = 1;
    xirr_attach_audio(this);

    tick_timer.Start(MW_TICK_MS, wxTIMER_CONTINUOUS);
    ping_timer.Start(MW_PING_MS, wxTIMER_CONTINUOUS);
    save_timer.Start(MW_SAVE_MS, wxTIMER_CONTINUOUS);
}

xirr_mw::~xirr_mw()
{
    xirr_detach_soundpack_notices(this);
    tick_timer.Stop();
    ping_timer.Stop();
    save_timer.Stop();
    if (connection.socket.get_state() != XIRR_TCP_UNCONNECTED) connection.socket.close();
    xirr_install_frame_effects(nullptr);
    xirr_install_input_services(nullptr);
    // Panels keep the services pointer until they go: destroy them first.
    DestroyChildren();
    release_panel_services();
    delete background_tiles;
    delete background_paint_bitmap;
    if (main_frame == this) main_frame = nullptr;
    frame_constructed = 0;
}

// ---- [layout] -----------------------------------------------------------------------------------

xirr_layout_input xirr_mw::layout_input()
{
    QConfig *c = QConfig::get();
    xirr_layout_input in;
    GetClientSize(&in.width, &in.height);
    in.last_width = last_client_width;
    in.last_height = last_client_height;
    in.current_layout = c->get_current_layout();
    in.automap_docked = c->get_automap_docked();
    in.input_height = c->get_input_height() > 0 ? c->get_input_height() : 48;
    in.login_state = login_state;
    for (xirr_frame_panel *p : panels) p->layout_input(in, c);
    return in;
}

// The panels first, then the frame's own two windows; the main window last, as it follows its text.
void xirr_mw::apply_layout_result(const xirr_layout_result &r)
{
    panels.each([&r](xirr_frame_panel *p) { p->apply_layout(r); });
    if (input_window) input_window->set_position_and_size(r.input_window.x, r.input_window.y, r.input_window.w, r.input_window.h);
    if (main_window) {
        main_window->set_position_and_size(r.main_window.x, r.main_window.y, r.main_window.w, r.main_window.h);
        main_window->unlock_scroll();
    }
}

// The window manager keeps the frame at least as large as its menu bar and as the layout fills
// (xirr_layout_least_size), within the work area of its screen. The toolkit makes the hints from a client
// size with the decorations and the menu bar's height as it knows them at the time: set before the frame
// was shown, they came out short by those (a frame narrower than its menu bar under a window manager with
// side borders, a client area under the layout's rows), so they are set again whenever the least size or
// the decorations change.
void xirr_mw::keep_least_size(const xirr_layout_input &in)
{
    int32_t w = 0, h = 0;
    xirr_layout_least_size(in, &w, &h);
    if (w < menu_least_width) w = menu_least_width;
    const wxSize wanted(w, h), decorations = GetSize() - GetClientSize();
    // Most layouts change neither (a resize, a panel's new contents): nothing to ask of the display.
    if (wanted == least_wanted && decorations == least_decorations) return;
    least_wanted = wanted;
    least_decorations = decorations;
    const xirr_place_rect area = xirr_work_area_of(this);
    if (area.w > 0 && w > area.w - decorations.x) w = area.w - decorations.x;
    if (area.h > 0 && h > area.h - decorations.y) h = area.h - decorations.y;
    SetMinClientSize(wxSize(w > 1 ? w : 1, h > 1 ? h : 1));
}

void xirr_mw::layout()
{
    build_background(0);
    // The floating map frame takes the panel's own size as its client size.
    if (automap && automap->floating_frame() && !QConfig::get()->get_automap_docked()) {
        int32_t w = 1, h = 1;
        automap->get_size(&w, &h);
        automap->floating_frame()->SetClientSize(w > 1 ? w : 1, h > 1 ? h : 1);
        automap->set_geometry(0, 0, w > 1 ? w : 1, h > 1 ? h : 1);
        // A larger map must not grow off the screen.
        if (automap->floating_frame()->IsShown()) show_floating_map();
    }
    const xirr_layout_input in = layout_input();
    keep_least_size(in);
    apply_layout_result(xirr_compute_frame_layout(in));
}

void xirr_mw::place_automap()
{
    if (!automap) return;
    QConfig *c = QConfig::get();
    automap->set_visible(c->get_automap_display());
    wxWindow *floating = automap->floating_frame();
    if (!c->get_automap_docked() && floating) {
        int32_t w = 1, h = 1;
        automap->get_size(&w, &h);
        automap->reparent(floating);
        automap->set_geometry(0, 0, w > 1 ? w : 1, h > 1 ? h : 1);
        if (c->get_automap_display()) show_floating_map();
        else floating->Hide();
        floating->Refresh();
        return;
    }
    if (main_window)
        automap->reparent(c->get_current_layout() == 0 ? (wxWindow *)main_window->text_window() : (wxWindow *)this);
    if (floating) floating->Hide();
}

void xirr_mw::place_group_display()
{
    if (!group_display) return;
    int layout_kind = QConfig::get()->get_current_layout();
    if (layout_kind == 1 || layout_kind == 2) {
        group_display->reparent(this);
        group_display->set_mode(1);
    } else if (main_window) {
        group_display->reparent(main_window->text_window());
        group_display->set_mode(2);
    }
}

void xirr_mw::show_automap()
{
    if (!automap) return;
    QConfig *c = QConfig::get();
    wxWindow *floating = automap->floating_frame();
    if (!c->get_automap_display()) {
        automap->set_visible(0);
        if (floating) floating->Hide();
        return;
    }
    if (floating && !c->get_automap_docked()) show_floating_map();
    automap->set_visible(1);
}

void xirr_mw::show_floating_map()
{
    wxTopLevelWindow *floating = automap ? wxDynamicCast(automap->floating_frame(), wxTopLevelWindow) : nullptr;
    if (!floating) return;
    // The frame takes the panel's size before it is placed or shown. Placed with the size it was made with,
    // the room beside the main frame was judged for the wrong width (and found wanting); and resized
    // between Show and the window manager's map, the frame is mapped without the position it was given,
    // so a placing window manager puts it in the screen's top-left corner.
    int32_t pw = 1, ph = 1;
    automap->get_size(&pw, &ph);
    floating->SetClientSize(pw > 1 ? pw : 1, ph > 1 ? ph : 1);
    if (!floating_map_placed) {
        // Left to itself the window manager may put it anywhere, partly below the screen included. Beside
        // the frame's right edge it covers no text; where the screen has no room there, inside the frame at
        // the top right of the text.
        floating_map_placed = 1;
        wxRect frame_rect = GetScreenRect();
        xirr_place_rect area = xirr_work_area_of(this);
        int32_t w = floating->GetSize().x;
        wxPoint at(frame_rect.GetRight() + 1 + FLOATING_MAP_GAP, frame_rect.y);
        if (area.w > 0 && (int64_t)at.x + w > (int64_t)area.x + area.w) {
            int cw = 0, ch = 0;
            GetClientSize(&cw, &ch);
            at = ClientToScreen(wxPoint(cw - w - FLOATING_MAP_RIGHT_MARGIN, FLOATING_MAP_TOP));
        }
        xirr_place_window(floating, at.x, at.y, XIRR_PLACE_KEEP_SIZE);
    } else {
        xirr_keep_window_inside(floating, XIRR_PLACE_KEEP_SIZE);
    }
    floating->Show();
}

void xirr_mw::apply_main_font()
{
    if (!main_font) return;
    if (main_window) main_window->change_font(main_font);
    if (input_window) input_window->change_font(main_font);
    QConfig::get()->set_font_description(*main_font);
    const wxFont &font = *main_font;
    panels.each([&font](xirr_frame_panel *p) { p->apply_main_font(font); });
}

void xirr_mw::apply_button_font()
{
    if (!button_font) return;
    QConfig::get()->set_button_font_description(*button_font);
    panels.each([](xirr_frame_panel *p) { p->apply_button_font(); });
}

// ---- [tick and timers] --------------------------------------------------------------------------

void xirr_mw::print_pending_messages()
{
    if (main_window) {
        main_window->unlock_scroll();
        main_window->reset_colors();
        main_window->append_plain_text("\n");
    }
    connection.framing.reset_to_text();
    if (main_window) {
        main_window->append_plain_text(pending_messages.text);
        main_window->refresh_display();
    }
    pending_messages_waiting = 0;
    pending_messages.clear();
}

void xirr_mw::OnTimer(wxTimerEvent &)
{
    if (!frame_constructed) {
        XIRR_LOG(2, "xirr_mw::OnTimer() - constructor not finished?\n");
        return;
    }
    if (focus_pending) {
        if (input_window) input_window->SetFocus();
        Raise();
        focus_pending = 0;
    }
    socket_handler();
    xirr_frame_poll_sounds();
    run_widget_animations(MW_TICK_MS);
    if (login_state == XIRR_LOGIN_PLAYING && client_status_dirty) send_client_status();
    if (pending_messages_waiting) print_pending_messages();
    if (connect_requested) {
        connect_requested = 0;
        socket_connect(0);
    }
    open_pending_url();
    if (shrunk_at_us && xirr_gettimeofday_useconds() - shrunk_at_us >= MW_GIVE_BACK_US) {
        shrunk_at_us = 0;
        give_back_memory();
    }
    if (main_window && main_window->has_partial_line()) {
        if (++partial_line_ticks >= 3) {
            main_window->flush_partial_line();
            partial_line_ticks = 0;
        }
    } else {
        partial_line_ticks = 0;
    }
    if (exit_countdown > 0) {
        exit_countdown--;
        if (exit_countdown == 1) {
            XIRR_LOG(2, "xirr_mw::shutdown - requested exit\n");
            shutdown_now();
        }
    }
}

void xirr_mw::shutdown_now()
{
    tick_timer.Stop();
    ping_timer.Stop();
    save_timer.Stop();
    xirr_frame_release_audio();
    if (popup_manager) popup_manager->destroy_all_windows();
    save_system_config();
    XIRR_LOG(2, "xirr_mw::shutdown - exit forced to prevent hang due to close dialogs.\n");
    Destroy();
    // The updater thread may still be running: end without static destructors under its feet.
    fflush(nullptr);
    void (*exit_process)(int) = xirr_get_client_hooks()->exit_process;
    (exit_process ? exit_process : _exit)(0);
}

void xirr_mw::ping_timer_handler(wxTimerEvent &)
{
    if (login_state != XIRR_LOGIN_PLAYING) return;
    append_outgoing_line("qxping");
    last_ping_time = xirr_gettimeofday_useconds();
}

void xirr_mw::save_timer_handler(wxTimerEvent &)
{
    if (popup_manager) popup_manager->save_window_geometry();
    save_system_config();
}

// ---- [handlers] ---------------------------------------------------------------------------------

void xirr_mw::OnResize(wxSizeEvent &)
{
    if (!frame_constructed) {
        XIRR_LOG(2, "xirr_mw::OnResize() - windows bug triggered, constructor not yet finished.  Ignoring.\n");
        return;
    }
    int w, h;
    GetClientSize(&w, &h);
    if (w == last_client_width && h == last_client_height) {
        XIRR_LOG(2, "xirr_mw::OnResize() - ignoring double resize.\n");
        // The window manager's decorations may be what changed.
        keep_least_size(layout_input());
        return;
    }
    if (w && h) {
        if ((last_client_width > 0 && w < last_client_width) || (last_client_height > 0 && h < last_client_height))
            shrunk_at_us = xirr_gettimeofday_useconds();
        last_client_width = w;
        last_client_height = h;
    }
    layout();
    Refresh();
}

void xirr_mw::focus_handler(wxFocusEvent &)
{
    if (input_window) input_window->SetFocus();
}

void xirr_mw::close_handler(wxCloseEvent &event)
{
    if (event.CanVeto() && exit_countdown != 1) {
        event.Veto();
        verify_program_exit();
        return;
    }
    tick_timer.Stop();
    xirr_frame_release_audio();
    if (popup_manager) popup_manager->destroy_all_windows();
    save_system_config();
    Destroy();
}

void xirr_mw::erase_background_handler(wxEraseEvent &) {}
