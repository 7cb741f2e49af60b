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

bool xirr_frame::SendIdleEvents(wxIdleEvent &event)
{
    if (!IsShown() && !HasExtraStyle(wxWS_EX_PROCESS_IDLE)) return false;
    return wxFrame::SendIdleEvents(event);
}

void xirr_frame::paint_without_erase()
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The defaults, looked up once and kept as the frame's own: only the drawing contexts read them. Set
    // through the base class, so GTK gets no style of ours for them (a colour set on the frame would pass
    // to the menu bar's labels), and not inherited by the frame's children.
    const wxFont font = GetFont();
    const wxColour text = GetForegroundColour();
    wxWindowBase::SetFont(font);
    m_inheritFont = false;
    wxWindowBase::SetForegroundColour(text);
    m_inheritFgCol = false;
}

wxIconBundle *xirr_get_frame_icon_bundle() { return frame_icon_set ? &frame_icons : nullptr; }

void xirr_set_frame_icon(const wxIcon &icon)
{
    frame_icons.AddIcon(icon);
    frame_icon_set = 1;
}
