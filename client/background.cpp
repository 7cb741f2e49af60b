// background.cpp - the frame background: the painters and the composition of a paint (plain pixel code),
// then the frame's side: building the bitmap, the paint handler and the logo click.
//
// Index:
//   [painters]   the six styles over a pixel view
//   [placement]  bitmap size, logo placement, hit test
//   [compose]    one paint: background, logo, caption, edge
//   [frame]      xirr_mw::build_background, repaint_handler, mouse_handler
#include "background.h"

#include <wx/dcclient.h>
#include <wx/event.h>
#include <wx/region.h>

#include "bitmap.h"
#include "builtin_images.h"
#include "debug_log.h"
#include "embedded_window.h"
#include "font.h"
#include "http_web_host.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "random.h"
#include "themes.h"
#include "web_links.h"
#include "window_placement.h"

// ---- [painters] ---------------------------------------------------------------------------------

// The painters' own generator: built-in seed, never seeded otherwise, main thread only.
static xirr_random background_random;

static const xirr_rgb black = {0, 0, 0};

// Rewinds the generator to its seed and mixes in the row's number: the draws that follow depend only on it.
static void reset_for_row(uint32_t value)
{
    background_random.restore_seed();
    background_random.mix_seed(value);
}

// Maze1, Maze2: a step of 5 pixels in one of four directions from each cell corner.
static void paint_maze_walk(const xirr_pixel_view *v, const xirr_rgb shades[3], int two_colours)
{
    for (int32_t y = 0; y < v->height; y += 5) {
        reset_for_row((uint32_t)y);
        for (int32_t x = 0; x < v->width; x += 5) {
            uint32_t r = background_random.next_u32();
            const xirr_rgb *c = (two_colours && (r & 0x1C) == 0) ? &shades[0] : &shades[1];
            switch (r & 3) {
            case 0: xirr_pv_draw_line(v, x, y, x + 5, y, c); break;
            case 1: xirr_pv_draw_line(v, x, y, x, y + 5, c); break;
            case 2: xirr_pv_draw_line(v, x, y, x - 5, y, c); break;
            default: xirr_pv_draw_line(v, x, y, x, y - 5, c); break;
            }
        }
    }
}

// Maze3: one diagonal per cell.
static void paint_diagonal_maze(const xirr_pixel_view *v, const xirr_rgb shades[3])
{
    for (int32_t y = 0; y < v->height; y += 5) {
        reset_for_row((uint32_t)y);
        for (int32_t x = 0; x < v->width; x += 5) {
            uint32_t r = background_random.next_u32();
            const xirr_rgb *c = (r & 2) ? &shades[1] : &shades[0];
            if (r & 1)
                xirr_pv_draw_line(v, x, y, x + 5, y + 5, c);
            else
                xirr_pv_draw_line(v, x + 5, y, x, y + 5, c);
        }
    }
}

// Bubbles: four layers of one-pixel rings, dark, dark, middle, light.
static void paint_bubbles(const xirr_pixel_view *v, const xirr_rgb shades[3])
{
    const xirr_rgb *layer_colour[4] = {&shades[2], &shades[2], &shades[1], &shades[0]};
    for (uint32_t layer = 0; layer < 4; layer++) {
        for (int32_t y0 = 0; y0 < v->height; y0 += 16) {
            reset_for_row(((uint32_t)y0 + 137u) * (layer + 1234567u));
            for (int32_t x0 = -16; x0 < v->width; x0 += 16) {
                int32_t a = (int32_t)(background_random.next_u32() & 15);
                int32_t b = (int32_t)(background_random.next_u32() & 15);
                int32_t c = (int32_t)((background_random.next_u32() >> 2) & 3);
                xirr_pv_fill_circle(v, x0 + a, y0 + b, c + 2, layer_colour[layer]);
                xirr_pv_fill_circle(v, x0 + a, y0 + b, c + 1, &black);
            }
        }
    }
}

void xirr_paint_background_style(const xirr_pixel_view *view, int32_t style, const xirr_rgb shades[3])
{
    if (!view || !view->data || !shades) return;
    switch (style) {
    case XIRR_BG_STYLE_NONE:
        xirr_pv_clear(view, &black);
        break;
    case XIRR_BG_STYLE_SOLID:
        xirr_pv_clear(view, &shades[2]);
        break;
    case XIRR_BG_STYLE_MAZE1:
        xirr_pv_clear(view, &black);
        paint_maze_walk(view, shades, 0);
        break;
    case XIRR_BG_STYLE_BUBBLES:
        xirr_pv_clear(view, &black);
        paint_bubbles(view, shades);
        break;
    case XIRR_BG_STYLE_MAZE3:
        xirr_pv_clear(view, &black);
        paint_diagonal_maze(view, shades);
        break;
    case XIRR_BG_STYLE_MAZE2:
    default:
        xirr_pv_clear(view, &black);
        paint_maze_walk(view, shades, 1);
        break;
    }
}

// ---- [placement] --------------------------------------------------------------------------------

int32_t xirr_background_side(int32_t n, int32_t old)
{
    if (n < 0) n = 0;
    int64_t side = ((int64_t)n + 256) & ~(int64_t)255;
    if (side > INT32_MAX) side = (int64_t)INT32_MAX & ~(int64_t)255;
    return (int32_t)(side > old ? side : old);
}

xirr_logo_placement xirr_place_logo(int32_t layout, int32_t w, int32_t h, int32_t tw, int32_t th, int32_t lw,
                                    int32_t lh)
{
    xirr_logo_placement p;
    int32_t rw = tw > lw ? tw : lw;
    int32_t rh = th + lh - 5;
    int32_t half = rw / 2;
    p.rect.width = rw;
    p.rect.height = rh;
    switch (layout) {
    case 2:  // Left Bottom: the panels are below, the logo goes top left
        p.logo_x = half - lw / 2;
        p.logo_y = 0;
        p.caption_x = half - tw / 2;
        p.caption_y = lh - 5;
        p.rect.x = 0;
        p.rect.y = 0;
        break;
    case 1:  // Left Top: bottom left
        p.logo_x = half - lw / 2;
        p.logo_y = h - th - lh + 10;
        p.caption_x = half - tw / 2;
        p.caption_y = h - th;
        p.rect.x = 0;
        p.rect.y = h - rh;
        break;
    default:  // Embedded: bottom right
        p.logo_x = w - half - lw / 2;
        p.logo_y = h - th - lh + 10;
        p.caption_x = w - half - tw / 2;
        p.caption_y = h - th;
        p.rect.x = w - rw;
        p.rect.y = h - rh;
        break;
    }
    return p;
}

int xirr_point_in_rect(const xirr_rect32 *r, int32_t x, int32_t y)
{
    if (!r) return 0;
    return x > r->x && (int64_t)x < (int64_t)r->x + r->width && y > r->y && (int64_t)y < (int64_t)r->y + r->height;
}

void xirr_pv_blend_over(const xirr_pixel_view *dst, const xirr_pixel_view *src, int32_t x, int32_t y)
{
    if (!dst || !src || !dst->data || !src->data) return;
    int32_t sx0 = x < 0 ? -x : 0, sy0 = y < 0 ? -y : 0;
    int64_t sx1 = src->width, sy1 = src->height;
    if ((int64_t)x + sx1 > dst->width) sx1 = (int64_t)dst->width - x;
    if ((int64_t)y + sy1 > dst->height) sy1 = (int64_t)dst->height - y;
    for (int64_t sy = sy0; sy < sy1; sy++) {
        const uint8_t *s = src->data + sy * src->stride + (int64_t)sx0 * 4;
        uint8_t *d = dst->data + (sy + y) * dst->stride + ((int64_t)sx0 + x) * 4;
        for (int64_t sx = sx0; sx < sx1; sx++, s += 4, d += 4) {
            uint32_t a = s[src->alpha_offset];
            if (a == 0) continue;
            uint32_t na = 255 - a;
            d[dst->red_offset] = (uint8_t)((s[src->red_offset] * a + d[dst->red_offset] * na) / 255);
            d[dst->green_offset] = (uint8_t)((s[src->green_offset] * a + d[dst->green_offset] * na) / 255);
            d[dst->blue_offset] = (uint8_t)((s[src->blue_offset] * a + d[dst->blue_offset] * na) / 255);
        }
    }
}

// ---- [compose] ----------------------------------------------------------------------------------

xirr_logo_placement xirr_compose_background(const xirr_pixel_view *out, const xirr_background_paint *paint)
{
    if (!out) return xirr_logo_placement{};
    return xirr_compose_background_part(out, paint, out->width, out->height, 0, 0);
}

xirr_logo_placement xirr_compose_background_part(const xirr_pixel_view *out, const xirr_background_paint *paint,
                                                 int32_t client_w, int32_t client_h, int32_t left, int32_t top)
{
    xirr_logo_placement none = {};
    if (!out || !out->data || !paint) return none;
    const int32_t w = client_w, h = client_h;
    const int64_t l = left, t = top;

    // The pattern is built at least as large as the client area (xirr_background_side), so it usually
    // covers every pixel: the black clear is only for what it leaves. The screen copy is opaque whatever
    // alpha the pattern carries, set in the copy's own pass.
    const xirr_pixel_view *bg = paint->background && paint->background->data ? paint->background : nullptr;
    if (!bg || bg->width < l + out->width || bg->height < t + out->height) xirr_pv_clear(out, &black);
    if (bg) xirr_pv_blit_opaque(out, bg, (int32_t)-l, (int32_t)-t);

    int32_t tw = 0, th = 0;
    if (paint->glyphs && paint->caption) xirr_glyph_text_extent(paint->glyphs, paint->caption, &tw, &th);
    int32_t lw = XIRR_LOGO_WIDTH, lh = XIRR_LOGO_HEIGHT;
    if (paint->logo && paint->logo->data) {
        lw = paint->logo->width;
        lh = paint->logo->height;
    }
    xirr_logo_placement p = xirr_place_logo(paint->layout, w, h, tw, th, lw, lh);

    if (paint->logo && paint->logo->data)
        xirr_pv_blend_over(out, paint->logo, (int32_t)(p.logo_x - l), (int32_t)(p.logo_y - t));
    if (paint->glyphs && paint->caption) {
        static const xirr_rgb white = {255, 255, 255};
        xirr_pv_draw_text(out, paint->glyphs, paint->caption, (int32_t)(p.caption_x - l), (int32_t)(p.caption_y - t),
                          &white, &black);
    }

    // No line along the top: the menu bar is there.
    xirr_pv_draw_two_line_edge(out, w, h, l, t, &paint->edge_inner, &paint->edge_outer);
    return p;
}

// ---- [frame] ------------------------------------------------------------------------------------

int32_t last_background_style = -1;
int32_t last_background_theme = -1;

// Made on the first paint, kept for the run.
static xirr_font *logo_font;

static void background_shades(xirr_rgb shades[3])
{
    static const xirr_rgb fallback[3] = {{160, 160, 160}, {96, 96, 96}, {32, 32, 32}};
    for (int i = 0; i < 3; i++)
        shades[i] = active_background_theme ? active_background_theme->colours[i] : fallback[i];
}

void xirr_mw::build_background(int force)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    QConfig *c = QConfig::get();
    int32_t style = c->get_theme_bg_setting();
    int32_t theme = c->get_current_background_theme();
    if (!force && background_bitmap && w <= background_width && h <= background_height &&
        style == last_background_style && theme == last_background_theme)
        return;

    // Built once for the whole work area of the screen: a growth of the frame within the screen then never
    // builds it again (painting the pattern for 1500 x 960 took 30-44 ms in the middle of the first resize
    // to that size, with eight busy loops on the client's two cores). It costs the area's pixels from the
    // start (7.3 MB for a 1600 x 1200 area, where a 984 x 728 frame needs 3 MB) and a larger pattern to
    // paint at start-up.
    const xirr_place_rect area = xirr_work_area_of(this);
    int32_t new_w = xirr_background_side(w, background_width);
    int32_t new_h = xirr_background_side(h, background_height);
    if (new_w < area.w) new_w = area.w;
    if (new_h < area.h) new_h = area.h;
    // A screen bitmap, only ever read by the composition: the style paints every pixel (alpha included), so
    // nothing is cleared before it, and a rebuild at another size reuses the buffer where it fits.
    if (!background_bitmap) background_bitmap = new xirr_bitmap(new_w, new_h, XIRR_BITMAP_SCREEN);
    else background_bitmap->resize(new_w, new_h);
    background_width = new_w;
    background_height = new_h;

    xirr_rgb shades[3];
    background_shades(shades);
    {
        xirr_bitmap_pixels px(*background_bitmap);
        if (px.ok()) {
            xirr_paint_background_style(&px.view, style, shades);
        } else {
            XIRR_LOG(2, "Error in xirr_mw::build_background() - no pixel data for a %d x %d bitmap.\n", (int)new_w,
                     (int)new_h);
        }
    }
    last_background_style = style;
    last_background_theme = theme;
}

void xirr_mw::compose_background(xirr_bitmap *out, int32_t left, int32_t top)
{
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (!out || !background_bitmap || w <= 0 || h <= 0) return;
    if (!logo_font)
        logo_font = new xirr_font(9, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, true, wxEmptyString,
                                  wxFONTENCODING_DEFAULT);
    xirr_web_host host;
    xirr_get_web_host(&host);
    xirr_background_paint paint = {};
    paint.glyphs = logo_font->coverage_table();
    paint.caption = host.name;
    paint.layout = QConfig::get()->get_current_layout();
    if (active_button_theme) {
        paint.edge_inner = active_button_theme->colours[XIRR_BTN_LIT_FACE];
        paint.edge_outer = active_button_theme->colours[XIRR_BTN_FRAME_EDGE];
    }
    xirr_bitmap_pixels bg(*background_bitmap);
    std::optional<xirr_bitmap_pixels> logo;
    if (logo_image) logo.emplace(*logo_image);
    paint.background = bg.ok() ? &bg.view : nullptr;
    paint.logo = (logo && logo->ok()) ? &logo->view : nullptr;
    xirr_bitmap_pixels px(*out);
    if (!px.ok()) return;  // logged by the bitmap
    // Where the logo is does not depend on the part: a click finds it after any paint.
    logo_rect = xirr_compose_background_part(&px.view, &paint, w, h, left, top).rect;
}

void xirr_mw::repaint_handler(wxPaintEvent &)
{
    wxPaintDC dc(this);
    if (!background_bitmap) {
        XIRR_LOG(2, "Error in xirr_mw::repaint_handler() - no background image?\n");
        return;
    }
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    if (w <= 0 || h <= 0) return;
    // The toolkit sends the frame a paint whenever it repaints a panel on it (the text view on every tick
    // with text): only damage that reaches the background between the panels is composed and shown, one
    // rectangle at a time into one small bitmap (resized within its buffer): the strips between panels
    // and the logo cost what they show, and no bitmap of the whole client area is ever made.
    wxRegion area;
    const int covered = xirr_window_own_area(this, &area);
    if (covered) {
        area.Intersect(GetUpdateRegion());
        if (area.IsEmpty()) return;
    } else {
        area = wxRegion(0, 0, w, h);
    }
    if (!background_paint_bitmap) background_paint_bitmap = new xirr_bitmap(1, 1, XIRR_BITMAP_SCREEN);
    for (wxRegionIterator r(area); r; ++r) {
        const wxRect rect = r.GetRect();
        background_paint_bitmap->resize(rect.width, rect.height);
        compose_background(background_paint_bitmap, rect.x, rect.y);
        const wxRegion only(rect);
        background_paint_bitmap->blit_to_paint_dc(dc, &only, rect.x, rect.y);
    }
}

void xirr_mw::mouse_handler(wxMouseEvent &event)
{
    if (!event.ButtonDown() && !event.ButtonDClick()) {
        event.Skip();
        return;
    }
    // A press on the frame's own area (the background, the logo, the empty parts of the panels and button
    // rows) leaves the keyboard in the input line, and is not passed on: the toolkit would focus the frame
    // for it, and the frame hands the focus on to the next window in tab order (the input window's border,
    // or the main text), where the lines typed next went nowhere.
    transfer_focus_main(this, this);
    // Once per press: a drag that stays on the logo must not open the page again for every movement.
    if (event.LeftDown() && xirr_point_in_rect(&logo_rect, event.GetX(), event.GetY())) open_web_page();
}
