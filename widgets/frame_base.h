// frame_base.h - xirr_frame, the top-level frame base of the main frame, the automap frame and the
// popup windows: an internal name built from the title, and the shared icon bundle.
#pragma once

#include <wx/frame.h>
#include <wx/iconbndl.h>

class xirr_frame : public wxFrame {
public:
    // Creates the toolkit frame with these values (its name at first the title), renames it
    // "xirr frame " followed by the title, and applies the shared icon bundle when an icon was set.
    xirr_frame(wxWindow *parent, wxWindowID id, const wxString &title, const wxPoint &position = wxDefaultPosition,
               const wxSize &size = wxDefaultSize, long style = wxDEFAULT_FRAME_STYLE);
    virtual ~xirr_frame();
    // The toolkit's visit at every pass of its loop, made only while the frame is shown (or asks for idle
    // events itself): a hidden frame's windows have nothing for idle time, and a window that was moved
    // into it while hidden is shown on the first pass after the frame is.
    bool SendIdleEvents(wxIdleEvent &event) override;

protected:
    // For a frame whose paint handler covers its whole client area: the toolkit neither erases it
    // before each paint nor, making each paint's drawing context, asks GTK for the theme's font and
    // text colour (a frame left to its defaults paid for two GTK style lookups in every paint, and
    // for an erase context with two more: some tenth of the client's time with steady text).
    void paint_without_erase();
};

// The shared bundle once an icon has been added to it, else NULL. Owned by this module, lives until exit.
wxIconBundle *xirr_get_frame_icon_bundle();
// Adds icon to the shared bundle; frames constructed afterwards get it.
void xirr_set_frame_icon(const wxIcon &icon);
