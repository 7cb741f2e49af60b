// main_window.h - xirr_main_window, the large scrollback in the middle of the main frame. It is an ANSI
// display that can carry two overlay panels over the right edge of its text: the docked automap and the
// group display.
//
// The overlays are not owned (they are toolkit windows whose parent, while docked, is this display's text
// control). The character settings it reads come through xirr_main_window_hooks, which the client
// installs; without hooks the settings read as their defaults and the frame as not in play.
#pragma once

#include <cstdint>

#include "ansi_display.h"

class wxWindow;

// What the main window needs of an overlay panel.
class xirr_overlay_panel {
public:
    virtual ~xirr_overlay_panel() = default;
    virtual wxWindow *overlay_window() = 0;
    virtual int32_t overlay_cell_size() { return 0; }        // the automap's cell size
    virtual int32_t overlay_required_height() { return 0; }  // the group display's height
    virtual int32_t overlay_member_count() { return 0; }     // the group display's members
    // Moves and sizes the overlay in its parent. A self-drawing panel does it through its own placement,
    // so its picture follows the new size; the default moves and sizes the window.
    virtual void place_overlay(int32_t x, int32_t y, int32_t width, int32_t height);
};

// The settings and the frame's state the main window reads, each handed back context (the frame, once
// the client installs it; not owned). A null hook reads as its default.
struct xirr_main_window_hooks {
    int (*mw_scrollbar_enable)(void *context);   // default 1
    int (*automap_display)(void *context);       // default 1
    int (*group_status_display)(void *context);  // default 1
    int (*in_play)(void *context);               // the frame is in play; default 0
    void *context;
};
void xirr_set_main_window_hooks(const xirr_main_window_hooks *hooks);
// The installed hooks (never null).
const xirr_main_window_hooks *xirr_get_main_window_hooks();

class xirr_main_window : public xirr_ansi_display {
public:
    xirr_main_window(wxWindow *parent, wxWindowID id, const wxString &name);

    // The resized operation: the scrollbar from the setting (or when forced), then the overlays.
    void resized(int size_changed) override;
    void layout_overlays(int forced);
    void line_completed(xirr_fixed_string *line) override {}

    void set_automap_overlay(xirr_overlay_panel *panel) { automap_overlay = panel; }
    void set_group_overlay(xirr_overlay_panel *panel) { group_overlay = panel; }
    // The window overlays are docked into (the text control).
    wxWindow *text_window();

    int is_following() const { return following; }
    int has_selection();
    void clear_selection();

private:
    xirr_overlay_panel *automap_overlay = nullptr;
    xirr_overlay_panel *group_overlay = nullptr;
};

// Returns 1 when text matches pattern ("*" a run, shortest that lets the rest match; several "*" count as
// one; everything else exact, case included). The runs of the first four "*" go to the out strings that
// are not null; the run of a final "*" ends at a line feed.
int wildcard_match(const char *pattern, const char *text, xirr_fixed_string *out1 = nullptr,
                   xirr_fixed_string *out2 = nullptr, xirr_fixed_string *out3 = nullptr,
                   xirr_fixed_string *out4 = nullptr);
