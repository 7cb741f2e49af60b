// ansi_display.cpp - the toolkit side of the ANSI display: child windows, layout, frame, scrollbar.
#include "ansi_display.h"

#include <wx/event.h>

#include <gtk/gtk.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "bitmap.h"
#include "debug_log.h"
#include "random.h"
#include "text_hooks.h"

// ---- [scrollbar] --------------------------------------------------------------------------------

xirr_ansi_scrollbar::xirr_ansi_scrollbar(wxWindow *parent, wxWindowID id)
    : wxScrollBar(parent, id, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL, wxDefaultValidator, "scrollBar")
{
    Bind(wxEVT_SET_FOCUS, &xirr_ansi_scrollbar::focus_handler, this);
}

void xirr_ansi_scrollbar::focus_handler(wxFocusEvent &event)
{
    if (!xirr_text_hook_transfer_focus_main(this)) event.Skip();
}

// ---- [display] ----------------------------------------------------------------------------------

// The text control is created while the model base is initialised (the model needs it from its first
// colour on); the display's own window already exists then and is its parent.
xirr_ansi_display::xirr_ansi_display(wxWindow *parent, wxWindowID id, const wxString &name)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      xirr_ansi_model(new xirr_textctrl(static_cast<wxWindow *>(static_cast<xirr_embedded_window *>(this)), id, name))
{
    textctrl = static_cast<xirr_textctrl *>(text);
    scrollbar = new xirr_ansi_scrollbar(this, id);
    scrollbar->Bind(wxEVT_SCROLL_TOP, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_BOTTOM, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_LINEUP, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_LINEDOWN, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_PAGEUP, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_PAGEDOWN, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_THUMBTRACK, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_THUMBRELEASE, &xirr_ansi_display::scroll_handler, this);
    scrollbar->Bind(wxEVT_SCROLL_CHANGED, &xirr_ansi_display::scroll_handler, this);
    Bind(wxEVT_MOUSEWHEEL, &xirr_ansi_display::mouse_wheel_handler, this);
    Bind(wxEVT_SET_FOCUS, &xirr_ansi_display::focus_handler, this);
}

xirr_ansi_display::~xirr_ansi_display() = default;

int xirr_ansi_display::get_scrollbar_width()
{
    return scrollbar_shown ? scrollbar->GetSize().x : 0;
}

void xirr_ansi_display::set_scrollbar_enabled(int flag)
{
    if (flag == scrollbar_shown) return;
    scrollbar_shown = flag;
    resized(1);
}

static int32_t at_least_1(int64_t v) { return v < 1 ? 1 : v > INT32_MAX ? INT32_MAX : (int32_t)v; }

xirr_ansi_display_layout xirr_layout_ansi_display(int32_t width, int32_t height, int framed, int scrollbar_shown,
                                                  int32_t sb_width, int32_t sb_min_height)
{
    xirr_ansi_display_layout out;
    int64_t w = width, h = height;
    out.scrollbar_w = at_least_1(sb_width);
    out.scrollbar_h = at_least_1(h > sb_min_height ? h : sb_min_height);
    out.scrollbar_x = (int32_t)(w - out.scrollbar_w);  // w is at most INT32_MAX, the scrollbar at least 1 wide
    out.scrollbar_y = 0;
    int32_t inset = framed ? 2 : 0;
    out.text_x = inset;
    out.text_y = inset;
    out.text_w = at_least_1(w - 2 * inset - (scrollbar_shown ? out.scrollbar_w : 0));
    out.text_h = at_least_1(h - 2 * inset);
    return out;
}

void xirr_ansi_display::resized(int size_changed)
{
    wxSize size = GetSize();
    // The scroll bar's own size is what it asks for (its width, and the least height its arrows and thumb
    // need); the toolkit keeps the answer.
    wxSize least = scrollbar->GetBestSize();
    int sbw = scrollbar->GetSize().x;
    if (sbw < least.x) sbw = least.x;
    xirr_ansi_display_layout l = xirr_layout_ansi_display(size.x, size.y, framed, scrollbar_shown, sbw, least.y);
    // Every resize returns the display to the newest text.
    resized_unlock();
    scrollbar->Show(scrollbar_shown != 0);
    textctrl->set_position_and_size(l.text_x, l.text_y, l.text_w, l.text_h);
    // A width change lays the text out again; a top-down view keeps its place there (its view line is its
    // scroll position).
    if (textctrl->top_down) scroll_position = textctrl->view_line;
    // The scroll bar takes its values for the new size before the size itself. A display sized while the
    // toolkit lays its window out (a popup's size event, when a window manager maximises, restores or
    // sizes it in one step) has the scroll bar laid out the moment it is sized, and values set after that
    // are not laid out again in that pass: the thumb stayed as the previous size had it (a full track
    // after a restore) until the next scroll moved it.
    sync_scrollbar();
    scrollbar->SetSize(l.scrollbar_x, l.scrollbar_y, l.scrollbar_w, l.scrollbar_h);
    lay_out_scrollbar_later();
}

// A resize comes in the middle of the toolkit's layout of the window (a popup's size event when it is
// shown again, maximised or restored): what the scroll bar's new values ask of the layout then is taken
// as done when that pass ends, and GTK drops every later request of the bar as already made, so the
// thumb stayed where it was, whatever the view showed, until the window's size changed again. Once the
// pass is over, the display asks GTK to lay its whole window out again (one more pass, where nothing
// else has changed).
void xirr_ansi_display::lay_out_scrollbar_later()
{
    if (scrollbar_layout_owed) return;
    scrollbar_layout_owed = 1;
    CallAfter([this] {
        scrollbar_layout_owed = 0;
        GtkWidget *widget = (GtkWidget *)GetHandle();
        GtkWidget *top = widget ? gtk_widget_get_toplevel(widget) : nullptr;
        if (top && gtk_widget_is_toplevel(top)) gtk_widget_queue_resize(top);
    });
}

void xirr_ansi_display::draw_frame(const xirr_pixel_view *v, int left, int top)
{
    wxSize size = GetSize();
    const int64_t w = size.x - (scrollbar_shown ? scrollbar->GetSize().x : 0);
    const int64_t h = size.y;
    uint32_t outer[3], inner[3];
    frame_colors(!following, flash_remaining, outer, inner);
    xirr_rgb o = {outer[0], outer[1], outer[2]}, i = {inner[0], inner[1], inner[2]};
    const int64_t l = left, t = top;
    xirr_pv_draw_line(v, 0 - l, 0 - t, w - 1 - l, 0 - t, &o);
    xirr_pv_draw_line(v, 0 - l, h - 1 - t, w - 1 - l, h - 1 - t, &o);
    xirr_pv_draw_line(v, 0 - l, 0 - t, 0 - l, h - 1 - t, &o);
    xirr_pv_draw_line(v, w - 1 - l, 0 - t, w - 1 - l, h - 1 - t, &o);
    xirr_pv_draw_line(v, 1 - l, 1 - t, w - 2 - l, 1 - t, &i);
    xirr_pv_draw_line(v, 1 - l, h - 2 - t, w - 2 - l, h - 2 - t, &i);
    xirr_pv_draw_line(v, 1 - l, 1 - t, 1 - l, h - 2 - t, &i);
    xirr_pv_draw_line(v, w - 2 - l, 1 - t, w - 2 - l, h - 2 - t, &i);
}

void xirr_ansi_display::repaint_internal(xirr_bitmap *bmp)
{
    xirr_bitmap_pixels px(*bmp);
    draw_frame(&px.view, 0, 0);
}

// What the text control and the scrollbar leave free is the frame, and black wherever a display too small
// for its scrollbar leaves a gap.
void xirr_ansi_display::paint_part(const xirr_pixel_view *view, int left, int top)
{
    static const xirr_rgb black = {0, 0, 0};
    xirr_pv_clear(view, &black);
    draw_frame(view, left, top);
}

void xirr_ansi_display::flash()
{
    flash_start();
}

int xirr_ansi_display::animation_callback(int ms)
{
    int32_t shown = flash_shown;
    int alive = flash_tick(ms);
    if (flash_shown != shown) sync_scrollbar();
    return alive;
}

void xirr_ansi_display::request_repaint()
{
    xirr_embedded_window::refresh();
    textctrl->xirr_embedded_window::refresh();
}

void xirr_ansi_display::give_back_pixels()
{
    if (textctrl && textctrl->bitmap && textctrl->bitmap->screen_bytes() > 0) textctrl->bitmap->release_pixels();
}

void xirr_ansi_display::refresh()
{
    request_repaint();
}

void xirr_ansi_display::refresh_display()
{
    textctrl->xirr_embedded_window::refresh();
    follow_scrollbar();
}

void xirr_ansi_display::sync_scrollbar()
{
    int32_t position = 0, range = 0, page = 0;
    textctrl->get_view_range(&position, &range, &page);
    scrollbar->SetScrollbar(position - 1, page, range, page, false);
    scrollbar->SetScrollbar(position, page, range, page, false);
    scrollbar->Refresh(false);
    synced_position = position;
    synced_range = range;
    synced_page = page;
    synced_length = scrollbar->GetSize().y;
}

void xirr_ansi_display::thumb_place(int32_t position, int32_t range, int32_t page, double *top, double *length)
{
    const double track = synced_length > 0 ? synced_length : 0;
    if (range <= 0 || page >= range) {
        *top = 0;
        *length = track;
        return;
    }
    *length = track * page / range;
    const double last = (double)range - page;
    double at = position < 0 ? 0 : position > last ? last : position;
    *top = (track - *length) * at / last;
}

void xirr_ansi_display::follow_scrollbar()
{
    int32_t position = 0, range = 0, page = 0;
    textctrl->get_view_range(&position, &range, &page);
    if (position == synced_position && range == synced_range && page == synced_page) return;
    if (synced_length < 0 || scrollbar->GetSize().y != synced_length) {
        sync_scrollbar();
        return;
    }
    double was_top = 0, was_length = 0, top = 0, length = 0;
    thumb_place(synced_position, synced_range, synced_page, &was_top, &was_length);
    thumb_place(position, range, page, &top, &length);
    // The thumb's ends, each where it stood when the bar was last set, or within a pixel of it: the
    // toolkit's track is no longer than the bar, so the thumb it draws has not moved a pixel either.
    if (fabs(top - was_top) < 1 && fabs(top + length - (was_top + was_length)) < 1) return;
    sync_scrollbar();
}

void xirr_ansi_display::focus_to_input()
{
    if (!xirr_text_hook_transfer_focus_main(this)) SetFocus();
}

int32_t xirr_ansi_display::get_scroll_position()
{
    return scrollbar->GetThumbPosition();
}

void xirr_ansi_display::set_font(xirr_font *font)
{
    textctrl->set_font(font);
}

void xirr_ansi_display::change_font(xirr_font *font)
{
    textctrl->set_font(font);
    reapply_color();
    sync_scrollbar();
    request_repaint();
}

void xirr_ansi_display::scroll_handler(wxScrollEvent &event)
{
    scroll_to_position(scrollbar->GetThumbPosition());
}

void xirr_ansi_display::mouse_wheel_handler(wxMouseEvent &event)
{
    mouse_wheel(event.GetWheelRotation());
}

void xirr_ansi_display::focus_handler(wxFocusEvent &event)
{
    if (!xirr_text_hook_transfer_focus_main(this)) event.Skip();
}

void xirr_ansi_display::debug_fill()
{
    int64_t characters = 0;
    char word[16];
    for (int line = 0; line < 100000; line++) {
        int words = random_range(50);
        for (int k = 0; k < words; k++) {
            int n = random_range(10);
            int len = 0;
            for (int c = n + 1; c >= 1; c--) word[len++] = (char)('a' + c);
            word[len++] = ' ';
            word[len] = 0;
            uint32_t fg[3], bg[3];
            for (int c = 0; c < 3; c++) fg[c] = (uint32_t)random_range(255);
            for (int c = 0; c < 3; c++) bg[c] = (uint32_t)random_range(255);
            textctrl->set_colors(fg, bg);
            textctrl->append_text(word);
            characters += len;
        }
        textctrl->append_text("\n");
    }
    char summary[96];
    snprintf(summary, sizeof(summary), "%d characters written (%d kb).\n", (int)characters, (int)(characters / 1000));
    textctrl->append_text(summary);
    printf("size of xirr_textctrl_chunk %5d\n", (int)sizeof(xirr_textctrl_chunk));
    printf("size of xirr_textctrl_line  %5d\n", (int)sizeof(xirr_textctrl_line));
    printf("size of wxString            %5d\n", (int)sizeof(wxString));
    // The render list is folded into the text control's runs: each run's header is what a node costs.
    printf("size of xirr_render_list    %5d\n", (int)xirr_text_model::run_header_bytes());
    printf("entries in render list   %8d\n", render_count);
    refresh_display();
}
