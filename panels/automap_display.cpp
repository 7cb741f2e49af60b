// automap_display.cpp - the toolkit side of the automap: the renderer window (view, mouse, focus), the
// panel with its title strip and border flash, and the floating frame.
//
// Index:
//   [mouse]     the pure mouse decision
//   [title]     the pure title strip drawing
//   [large]     painting a window too large for a bitmap of its own size
//   [renderer]  xirr_automap_renderer
//   [display]   xirr_automap_display
//   [frame]     xirr_automap_frame
#include "automap_display.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/region.h>

#include <algorithm>

#include "automap_draw.h"
#include "debug_log.h"
#include "font.h"
#include "themes.h"

// ---- [mouse] ------------------------------------------------------------------------------------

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

// ---- [title] ------------------------------------------------------------------------------------

void xirr_automap_draw_title_part(const xirr_pixel_view *v, int32_t ox, int32_t oy,
                                  const xirr_glyph_coverage *const *font, int32_t w, int32_t h, int in_play,
                                  int combat, const char *title, const xirr_rgb *border)
{
    static const xirr_rgb black = {0, 0, 0}, white = {255, 255, 255}, light_red = {255, 128, 128};
    // Every coordinate below is the panel's, moved by the part's place.
    xirr_pv_fill_rect(v, 1 - ox, 1 - oy, w - 2 - ox, 20 - oy, &black);
    int32_t tw = 0, th = 0;
    if (font) xirr_glyph_text_extent(font, "Combat!", &tw, &th);
    int32_t y = (20 - th) / 2 + 1;
    int32_t x = w / 2 - tw / 2;
    if (x < 5) x = 5;
    if (font) {
        if (!in_play)
            xirr_pv_draw_text_transparent(v, font, "  Map  ", x - ox, y - oy, &white);
        else if (combat)
            xirr_pv_draw_text_transparent(v, font, "Combat!", x - ox, y - oy, &light_red);
        else
            xirr_pv_draw_text_transparent(v, font, title ? title : "", 4 - ox, y - oy, &white);
    }
    const xirr_rgb *b = border ? border : &white;
    xirr_pv_draw_line(v, -ox, -oy, w - 1 - ox, -oy, b);
    xirr_pv_draw_line(v, -ox, -oy, -ox, h - 1 - oy, b);
    xirr_pv_draw_line(v, -ox, h - 1 - oy, w - 1 - ox, h - 1 - oy, b);
    xirr_pv_draw_line(v, w - 1 - ox, -oy, w - 1 - ox, h - 1 - oy, b);
    xirr_pv_draw_line(v, -ox, 21 - oy, w - 1 - ox, 21 - oy, b);
    xirr_pv_set_pixel(v, -ox, -oy, &black);
    xirr_pv_set_pixel(v, w - 1 - ox, -oy, &black);
    xirr_pv_set_pixel(v, -ox, h - 1 - oy, &black);
    xirr_pv_set_pixel(v, w - 1 - ox, h - 1 - oy, &black);
}

void xirr_automap_draw_title(const xirr_pixel_view *v, const xirr_glyph_coverage *const *font, int32_t w, int32_t h,
                             int in_play, int combat, const char *title, const xirr_rgb *border)
{
    xirr_automap_draw_title_part(v, 0, 0, font, w, h, in_play, combat, title, border);
}

// ---- [large] ------------------------------------------------------------------------------------

int xirr_automap_keeps_whole_bitmap(int width, int height)
{
    return (int64_t)width * height <= XIRR_AUTOMAP_WHOLE_BITMAP_PIXELS;
}

namespace {

// Slots 4 and 5 of the automap's windows: the base's for a window that keeps a bitmap of its whole size.
// A large one keeps a 1 x 1 bitmap (the base needs some bitmap), and is only moved and sized.
void place_window(xirr_embedded_window *w, int x, int y, int width, int height, int move)
{
    if (xirr_automap_keeps_whole_bitmap(width, height)) {
        if (move)
            w->xirr_embedded_window::set_position_and_size(x, y, width, height);
        else
            w->xirr_embedded_window::set_size(width, height);
        return;
    }
    w->bitmap->resize(1, 1);
    w->bitmap->release_pixels();
    if (move)
        w->SetSize(x, y, width, height, wxSIZE_ALLOW_MINUS_ONE);
    else
        w->SetSize(wxSize(width, height));
    w->resized(1);
}

// The part of window's client area that is on screen, in its own coordinates: inside the client area
// of every parent up to the top-level window, and inside the screens. Empty when none of it is.
wxRect on_screen_part(wxWindow *window)
{
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    wxRect part(origin, window->GetClientSize());
    for (wxWindow *w = window; !w->IsTopLevel() && w->GetParent();) {
        w = w->GetParent();
        part.Intersect(wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize()));
    }
    wxRect screens;
    for (unsigned i = 0; i < wxDisplay::GetCount(); i++) screens.Union(wxDisplay(i).GetGeometry());
    if (!screens.IsEmpty()) part.Intersect(screens);
    part.Offset(-origin.x, -origin.y);
    return part;
}

// The paint of the automap's windows: the base's for a window that keeps a bitmap of its whole size.
// For a large one, what is damaged, on screen and not under a child window, in pieces of at most
// XIRR_AUTOMAP_PIECE_SIDE square, each drawn by draw(view, x, y) into *piece (resized to each part)
// and blitted where it belongs; prepare(box) first gets whatever the pieces share ready for the box
// around them all. Memory and time follow the screen, not the window.
template <class Prepare, class Draw>
void paint_window(xirr_embedded_window *w, wxPaintEvent &event, xirr_bitmap **piece, Prepare prepare, Draw draw)
{
    const wxSize size = w->GetSize();
    if (xirr_automap_keeps_whole_bitmap(size.x, size.y)) {
        w->paint_handler(event);
        return;
    }
    wxPaintDC dc(w);  // also validates the damaged region
    if (!w->IsShown()) return;
    wxRegion area;
    xirr_window_own_area(w, &area);
    area.Intersect(w->GetUpdateRegion());
    const wxRect shown = on_screen_part(w);
    if (shown.IsEmpty()) return;
    area.Intersect(shown);
    if (area.IsEmpty()) return;
    prepare(area.GetBox());
    for (wxRegionIterator r(area); r; ++r) {
        const wxRect rect = r.GetRect();
        for (int y = rect.y; y < rect.y + rect.height; y += XIRR_AUTOMAP_PIECE_SIDE)
            for (int x = rect.x; x < rect.x + rect.width; x += XIRR_AUTOMAP_PIECE_SIDE) {
                const wxRect part(x, y, std::min(XIRR_AUTOMAP_PIECE_SIDE, rect.x + rect.width - x),
                                  std::min(XIRR_AUTOMAP_PIECE_SIDE, rect.y + rect.height - y));
                if (!*piece) *piece = new xirr_bitmap(part.width, part.height, XIRR_BITMAP_SCREEN);
                else (*piece)->resize(part.width, part.height);  // within its buffer: nothing allocated
                {
                    xirr_bitmap_pixels px(**piece);
                    if (!px.ok()) continue;
                    draw(&px.view, part.x, part.y);
                }
                const wxRegion only(part);
                (*piece)->blit_to_paint_dc(dc, &only, part.x, part.y);
            }
    }
}

}  // namespace

// ---- [renderer] ---------------------------------------------------------------------------------

namespace {

int services_in_play(void *context)
{
    return context && static_cast<xirr_panel_services *>(context)->login_state() == XIRR_LOGIN_PLAYING;
}

void services_store_size(void *context, int32_t size)
{
    if (context) static_cast<xirr_panel_services *>(context)->store_automap_size(size);
}

xirr_automap_hooks hooks_for(xirr_panel_services *services)
{
    return {services_in_play, services_store_size, services};
}

int32_t stored_size(xirr_panel_services *services) { return services ? services->setting("automap_size") : 0; }

}  // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_automap_renderer, xirr_embedded_window)
    EVT_PAINT(xirr_automap_renderer::paint_parts)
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

xirr_automap_renderer::~xirr_automap_renderer() { delete piece; }

xirr_automap_view_input xirr_automap_renderer::view_input(int32_t x, int32_t y)
{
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
    in.font = main_font ? main_font->coverage_table() : nullptr;
    in.origin_x = x;
    in.origin_y = y;
    return in;
}

void xirr_automap_renderer::draw_part(const xirr_pixel_view *v, int32_t x, int32_t y)
{
    xirr_automap_view_input in = view_input(x, y);
    state.paint_view(v, &in);
}

void xirr_automap_renderer::prepare_part(int32_t x, int32_t y, int32_t width, int32_t height)
{
    xirr_automap_view_input in = view_input(x, y);
    state.prepare_view(&in, width, height);
}

void xirr_automap_renderer::repaint_internal(xirr_bitmap *b)
{
    xirr_bitmap_pixels px(*b);
    if (px.ok()) draw_part(&px.view, 0, 0);
}

void xirr_automap_renderer::set_position_and_size(int x, int y, int width, int height)
{
    place_window(this, x, y, width, height, 1);
}

void xirr_automap_renderer::set_size(int width, int height) { place_window(this, 0, 0, width, height, 0); }

void xirr_automap_renderer::paint_parts(wxPaintEvent &event)
{
    paint_window(
        this, event, &piece, [this](const wxRect &box) { prepare_part(box.x, box.y, box.width, box.height); },
        [this](const xirr_pixel_view *v, int32_t x, int32_t y) { draw_part(v, x, y); });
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
    if (command && services) services->process_input_line(command, 1, XIRR_INPUT_FROM_PLAYER);
    if (repaint) refresh();
}

void xirr_automap_renderer::focus_handler(wxFocusEvent &event)
{
    if (!services || !services->transfer_focus_main(this)) event.Skip();
}

// ---- [display] ----------------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_automap_display, xirr_embedded_window)
    EVT_PAINT(xirr_automap_display::paint_parts)
    EVT_SET_FOCUS(xirr_automap_display::focus_handler)
wxEND_EVENT_TABLE()
// clang-format on

xirr_automap_display::xirr_automap_display(wxWindow *parent, wxWindowID id, const wxString &name,
                                           xirr_panel_services *services)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      renderer(new xirr_automap_renderer(this, id, name, services)),
      services(services),
      keys(services)
{
    renderer->SetName(name + " renderer");
    // The panel (after a click on its title strip) or the renderer holds the keyboard in the floating map.
    keys.watch_keys(this);
    keys.watch_characters(this);
    keys.watch_characters(renderer);
    title.clear();
    refit();
    start_animation();
}

xirr_automap_display::~xirr_automap_display() { delete piece; }

void xirr_automap_display::set_position_and_size(int x, int y, int width, int height)
{
    place_window(this, x, y, width, height, 1);
}

void xirr_automap_display::set_size(int width, int height) { place_window(this, 0, 0, width, height, 0); }

void xirr_automap_display::paint_parts(wxPaintEvent &event)
{
    paint_window(
        this, event, &piece, [](const wxRect &) {},
        [this](const xirr_pixel_view *v, int32_t x, int32_t y) { draw_part(v, x, y); });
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

void xirr_automap_display::draw_title_into(const xirr_pixel_view *v, int32_t x, int32_t y, int32_t w, int32_t h)
{
    xirr_rgb border = active_button_theme ? active_button_theme->colours[0] : xirr_rgb{255, 255, 255};
    if (flash_remaining > 0) border = (flash_remaining & 1) ? xirr_rgb{255, 255, 255} : xirr_rgb{0, 0, 0};
    int in_play = services && services->login_state() == XIRR_LOGIN_PLAYING;
    xirr_automap_draw_title_part(v, x, y, label_font ? label_font->coverage_table() : nullptr, w, h, in_play, combat,
                                 title.c_str(), &border);
}

void xirr_automap_display::draw_part(const xirr_pixel_view *v, int32_t x, int32_t y)
{
    const wxSize size = GetSize();
    draw_title_into(v, x, y, size.x, size.y);
}

void xirr_automap_display::repaint_internal(xirr_bitmap *b)
{
    xirr_bitmap_pixels px(*b);
    if (px.ok()) draw_title_into(&px.view, 0, 0, px.view.width, px.view.height);
}

void xirr_automap_display::focus_handler(wxFocusEvent &event)
{
    if (!services || !services->transfer_focus_main(this)) event.Skip();
}

// ---- [frame] ------------------------------------------------------------------------------------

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
