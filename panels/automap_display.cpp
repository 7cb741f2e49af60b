// automap_display.cpp - the toolkit side of the automap: the renderer window (view, mouse, focus), the
// panel with its title strip and border flash, and the floating frame.
//
// Index:
//   [mouse]     the pure mouse decision
//   [title]     the pure title strip drawing
//   [renderer]  xirr_automap_renderer
//   [display]   xirr_automap_display
//   [frame]     xirr_automap_frame
#include "automap_display.h"

#include "automap_draw.h"
#include "debug_log.h"
#include "font.h"
#include "themes.h"

// ---- [mouse] --------------------------------------------------------------------------------------

const char *xirr_automap_mouse(xirr_automap_state *s, int in_play, int kind, int32_t x, int32_t y, int *repaint)
{
    if (repaint) *repaint = 0;
    if (!s || !in_play) return nullptr;
    int32_t sector = xirr_automap_sector_at(x, y, s->view_size, s->cell_size);
    const char *command = nullptr;
    int crossed = 0;
    if (kind == XIRR_AM_MOUSE_ENTER) {
        s->mouse_inside = 1;
        s->hover_sector = 0;
        crossed = 1;
    } else if (kind == XIRR_AM_MOUSE_LEAVE) {
        s->mouse_inside = 0;
        s->hover_sector = 0;
        crossed = 1;
    } else if (kind == XIRR_AM_MOUSE_LEFT_DOWN) {
        command = xirr_automap_sector_command(sector);
    }
    if (sector != s->hover_sector) {
        s->hover_sector = sector;
        crossed = 1;
    }
    if (repaint) *repaint = crossed;
    return command;
}

// ---- [title] --------------------------------------------------------------------------------------

void xirr_automap_draw_title(const xirr_pixel_view *v, const xirr_glyph_coverage *const *font, int32_t w, int32_t h,
                             int in_play, int combat, const char *title, const xirr_rgb *border)
{
    static const xirr_rgb black = {0, 0, 0}, white = {255, 255, 255}, light_red = {255, 128, 128};
    xirr_pv_fill_rect(v, 1, 1, w - 2, 20, &black);
    int32_t tw = 0, th = 0;
    if (font) xirr_glyph_text_extent(font, "Combat!", &tw, &th);
    int32_t y = (20 - th) / 2 + 1;
    int32_t x = w / 2 - tw / 2;
    if (x < 5) x = 5;
    if (font) {
        if (!in_play)
            xirr_pv_draw_text_transparent(v, font, "  Map  ", x, y, &white);
        else if (combat)
            xirr_pv_draw_text_transparent(v, font, "Combat!", x, y, &light_red);
        else
            xirr_pv_draw_text_transparent(v, font, title ? title : "", 4, y, &white);
    }
    const xirr_rgb *b = border ? border : &white;
    xirr_pv_draw_line(v, 0, 0, w - 1, 0, b);
    xirr_pv_draw_line(v, 0, 0, 0, h - 1, b);
    xirr_pv_draw_line(v, 0, h - 1, w - 1, h - 1, b);
    xirr_pv_draw_line(v, w - 1, 0, w - 1, h - 1, b);
    xirr_pv_draw_line(v, 0, 21, w - 1, 21, b);
    xirr_pv_set_pixel(v, 0, 0, &black);
    xirr_pv_set_pixel(v, w - 1, 0, &black);
    xirr_pv_set_pixel(v, 0, h - 1, &black);
    xirr_pv_set_pixel(v, w - 1, h - 1, &black);
}

// ---- [renderer] -----------------------------------------------------------------------------------

namespace {

int services_in_play(void *context)
{
    return context && static_cast<xirr_panel_services *>(context)->login_state() == 2;
}

void services_store_size(void *context, int32_t size)
{
    if (context) static_cast<xirr_panel_services *>(context)->set_automap_size(size);
}

xirr_automap_hooks hooks_for(xirr_panel_services *services)
{
    return {services_in_play, services_store_size, services};
}

int32_t stored_size(xirr_panel_services *services) { return services ? services->setting("automap_size") : 0; }

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_automap_renderer, xirr_embedded_window)
    EVT_MOUSE_EVENTS(xirr_automap_renderer::mouse_handler)
    EVT_SET_FOCUS(xirr_automap_renderer::focus_handler)
wxEND_EVENT_TABLE()
// clang-format on

xirr_automap_renderer::xirr_automap_renderer(wxWindow *parent, wxWindowID id, const wxString &name,
                                             xirr_panel_services *services)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      state(stored_size(services), hooks_for(services)),
      services(services)
{
}

void xirr_automap_renderer::repaint_internal(xirr_bitmap *b)
{
    xirr_bitmap_pixels px(*b);
    if (!px.ok()) return;
    xirr_automap_view_input in = {};
    in.in_play = services_in_play(services);
    in.view_size = state.view_size;
    in.cell_size = state.cell_size;
    in.map_size = state.map_size;
    in.scroll_x = state.scroll_x;
    in.scroll_y = state.scroll_y;
    in.zoom_step = state.zoom_step;
    in.exits = state.exits;
    in.mouse_inside = state.mouse_inside;
    in.hover_sector = state.hover_sector;
    in.grid = &state.grid;
    in.map = state.map_view();
    in.font = main_font ? main_font->coverage_table() : nullptr;
    xirr_automap_draw_view(&px.view, &in);
}

void xirr_automap_renderer::mouse_handler(wxMouseEvent &event)
{
    int kind = XIRR_AM_MOUSE_MOVE;
    if (event.Entering())
        kind = XIRR_AM_MOUSE_ENTER;
    else if (event.Leaving())
        kind = XIRR_AM_MOUSE_LEAVE;
    else if (event.LeftDown())
        kind = XIRR_AM_MOUSE_LEFT_DOWN;
    int repaint = 0;
    const char *command =
        xirr_automap_mouse(&state, services_in_play(services), kind, event.GetX(), event.GetY(), &repaint);
    if (command && services) services->process_input_line(command, 1, XIRR_PANEL_INPUT_FROM_PLAYER);
    if (repaint) refresh();
}

void xirr_automap_renderer::focus_handler(wxFocusEvent &event)
{
    if (!services || !services->transfer_focus_main(this)) event.Skip();
}

// ---- [display] ------------------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_automap_display, xirr_embedded_window)
    EVT_SET_FOCUS(xirr_automap_display::focus_handler)
wxEND_EVENT_TABLE()
// clang-format on

xirr_automap_display::xirr_automap_display(wxWindow *parent, wxWindowID id, const wxString &name,
                                           xirr_panel_services *services)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      renderer(new xirr_automap_renderer(this, id, name, services)),
      services(services)
{
    renderer->SetName(name + " renderer");
    title.clear();
    refit();
    start_animation();
}

int32_t xirr_automap_display::get_width() { return GetSize().x; }
int32_t xirr_automap_display::get_height() { return GetSize().y; }

void xirr_automap_display::get_size(int32_t *width, int32_t *height)
{
    wxSize s = GetSize();
    if (width) *width = s.x;
    if (height) *height = s.y;
}

void xirr_automap_display::refit()
{
    const int32_t V = renderer->state.view_size;
    set_size(V + 2, V + 23);
    renderer->set_position_and_size(1, 22, V, V);
    refresh();
}

void xirr_automap_display::set_geometry(int32_t x, int32_t y, int32_t width, int32_t height)
{
    set_position_and_size(x, y, width, height);
}

void xirr_automap_display::set_visible(int visible) { Show(visible != 0); }

void xirr_automap_display::reparent(wxWindow *parent)
{
    if (parent && GetParent() != parent) Reparent(parent);
}

void xirr_automap_display::set_map_size(int32_t n)
{
    renderer->state.set_cell_size(n);
    refit();
}

void xirr_automap_display::increase_map_size()
{
    renderer->state.increase_cell_size();
    refit();
}

void xirr_automap_display::decrease_map_size()
{
    renderer->state.decrease_cell_size();
    refit();
}

void xirr_automap_display::clear()
{
    combat = 0;
    title.clear();
    renderer->state.clear();
    renderer->refresh();
    refresh();
}

void xirr_automap_display::queue_socket_data(const char *data, int32_t length)
{
    renderer->state.queue_socket_data(data, length);
    renderer->refresh();
}

void xirr_automap_display::walk_fail(const char *data, int32_t)
{
    if (renderer->state.walk_fail(data)) renderer->refresh();
}

void xirr_automap_display::set_exits(int32_t mask)
{
    renderer->state.exits = mask;
    if (renderer->state.mouse_inside) renderer->refresh();
}

void xirr_automap_display::set_area_name(const char *name)
{
    title.clear();
    title.append(name ? name : "(null)");
    refresh();
}

void xirr_automap_display::set_combat()
{
    combat = 1;
    refresh();
}

void xirr_automap_display::clear_combat()
{
    combat = 0;
    refresh();
}

int xirr_automap_display::animation_callback(int ms)
{
    if (renderer->state.animation_step()) renderer->refresh();
    if (flash_shown != flash_remaining) {
        flash_shown = flash_remaining;
        refresh();
    }
    if (flash_remaining > 0) {
        flash_elapsed_ms += ms;
        if (flash_elapsed_ms >= flash_period_ms) {
            flash_elapsed_ms = flash_period_ms > ms ? flash_elapsed_ms - flash_period_ms : 0;
            flash_remaining--;
        }
    }
    return 1;
}

void xirr_automap_display::repaint_internal(xirr_bitmap *b)
{
    xirr_bitmap_pixels px(*b);
    if (!px.ok()) return;
    xirr_rgb border = active_button_theme ? active_button_theme->colours[0] : xirr_rgb{255, 255, 255};
    if (flash_remaining > 0) border = (flash_remaining & 1) ? xirr_rgb{255, 255, 255} : xirr_rgb{0, 0, 0};
    int in_play = services && services->login_state() == 2;
    xirr_automap_draw_title(&px.view, label_font ? label_font->coverage_table() : nullptr, px.view.width,
                            px.view.height, in_play, combat, title.c_str(), &border);
}

void xirr_automap_display::focus_handler(wxFocusEvent &event)
{
    if (!services || !services->transfer_focus_main(this)) event.Skip();
}

// ---- [frame] --------------------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_automap_frame, xirr_frame)
    EVT_CLOSE(xirr_automap_frame::close_handler)
    EVT_SIZE(xirr_automap_frame::size_handler)
wxEND_EVENT_TABLE()
// clang-format on

xirr_automap_frame::xirr_automap_frame(wxWindow *parent, wxWindowID id, const wxString &title,
                                       xirr_panel_services *services)
    : xirr_frame(parent, id, title, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxCLOSE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU | wxFRAME_TOOL_WINDOW |
                     wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN),
      services(services)
{
    SetBackgroundColour(*wxBLACK);
}

// The toolkit would stretch a frame's only child over its client area; the panel keeps its own size
// (the main frame sizes this frame to the panel instead).
void xirr_automap_frame::size_handler(wxSizeEvent &) {}

void xirr_automap_frame::close_handler(wxCloseEvent &event)
{
    // Only a close the player can take back is the player's "map off"; a forced one (the session
    // ending) leaves the setting alone. Either way the frame is hidden, never destroyed here.
    if (event.CanVeto()) {
        event.Veto();
        if (services) services->set_automap_display(0);
    }
    Hide();
}
