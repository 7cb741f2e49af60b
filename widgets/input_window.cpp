// input_window.cpp - the input line's panel: placement of the line edit, its border and the flash.
#include "input_window.h"

#include "bitmap.h"
#include "font.h"

xirr_input_window::xirr_input_window(wxWindow *parent, wxWindowID id, const wxString &name)
    : xirr_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE)
{
    line_edit = new xirr_line_edit(this, id, name + " input window");
    // The border round the line can be given the focus by the toolkit (a click on it, or a focus moved
    // on from the frame); it never keeps it, as keys typed into the panel itself would go nowhere.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent &) { SetFocus(); });
}

void xirr_input_window::resized(int)
{
    int w, h;
    GetSize(&w, &h);
    int ew = w - 4, eh = h - 2;
    line_edit->SetSize(2, 1, ew < 1 ? 1 : ew, eh < 1 ? 1 : eh);
}

void xirr_input_window::repaint_internal(xirr_bitmap *b)
{
    if (!b) return;
    int w = 0, h = 0;
    GetClientSize(&w, &h);
    const xirr_rgb black = {0, 0, 0}, white = {255, 255, 255};
    b->Clear(&black);
    if (flash_remaining > 0) {
        draw_widget_edges(b, w, h, 15, (flash_remaining & 1) ? &white : &black);
    } else {
        draw_widget_edges(b, w, h, 15, nullptr);
    }
}

void xirr_input_window::flash() { flash_start(); }

int xirr_input_window::animation_callback(int ms) { return flash_tick(ms); }

void xirr_input_window::SetFocus()
{
    if (line_edit) line_edit->SetFocus();
}

void xirr_input_window::change_font(xirr_font *font) { line_edit->change_font(font); }
