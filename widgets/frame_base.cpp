// frame_base.cpp - xirr_frame naming and the shared frame icon bundle.
#include "frame_base.h"

static wxIconBundle frame_icons;   // empty at start-up
static int frame_icon_set = 0;     // 1 once an icon was added

xirr_frame::xirr_frame(wxWindow *parent, wxWindowID id, const wxString &title, const wxPoint &position,
                       const wxSize &size, long style)
    : wxFrame(parent, id, title, position, size, style, title)
{
    SetName(wxString("xirr frame ") + title);
    if (frame_icon_set) SetIcons(frame_icons);
}

xirr_frame::~xirr_frame() {}

wxIconBundle *xirr_get_frame_icon_bundle() { return frame_icon_set ? &frame_icons : nullptr; }

void xirr_set_frame_icon(const wxIcon &icon)
{
    frame_icons.AddIcon(icon);
    frame_icon_set = 1;
}
