// window_placement.cpp - the placement of a floating window inside the screen's work area: the pure
// arithmetic, and the shell that asks the toolkit for the work area and moves the window.
#include "window_placement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

#include "debug_log.h"

// One axis: start and length of the window against start and length of the area.
static void fit_axis(int64_t *start, int64_t *length, int64_t area_start, int64_t area_length, int fit)
{
    if (*length < 1) *length = 1;
    if (*length > area_length) {
        if (fit == XIRR_PLACE_MAY_SHRINK) *length = area_length;
        *start = area_start;  // the title bar and the left edge stay on the screen
        return;
    }
    if (*start + *length > area_start + area_length) *start = area_start + area_length - *length;
    if (*start < area_start) *start = area_start;
}

xirr_place_rect xirr_place_inside_area(xirr_place_rect want, xirr_place_rect area, int fit)
{
    if (area.w < 1 || area.h < 1) return want;
    int64_t x = want.x, y = want.y, w = want.w, h = want.h;
    fit_axis(&x, &w, area.x, area.w, fit);
    fit_axis(&y, &h, area.y, area.h, fit);
    // Every value is now between the area's bounds (themselves int32) or a size of at most INT32_MAX.
    xirr_place_rect out;
    out.x = (int32_t)x;
    out.y = (int32_t)y;
    out.w = (int32_t)w;
    out.h = (int32_t)h;
    return out;
}

xirr_place_rect xirr_work_area_of(wxWindow *window)
{
    xirr_place_rect area;
    unsigned count = wxDisplay::GetCount();
    if (count == 0) return area;
    int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    // A window not yet shown has no display of its own: its parent's is where it will appear.
    if (index == wxNOT_FOUND && window && window->GetParent()) index = wxDisplay::GetFromWindow(window->GetParent());
    if (index == wxNOT_FOUND || (unsigned)index >= count) index = 0;
    wxRect r = wxDisplay((unsigned)index).GetClientArea();
    area.x = r.x;
    area.y = r.y;
    area.w = r.width;
    area.h = r.height;
    return area;
}

int xirr_place_window(wxTopLevelWindow *window, int32_t x, int32_t y, int fit)
{
    if (!window) return 0;
    wxSize size = window->GetSize();
    xirr_place_rect want;
    want.x = x;
    want.y = y;
    want.w = size.x;
    want.h = size.y;
    xirr_place_rect area = xirr_work_area_of(window);
    xirr_place_rect got = xirr_place_inside_area(want, area, fit);
    if (got.w != want.w || got.h != want.h) window->SetSize(got.w, got.h);
    window->Move(got.x, got.y);
    int changed = got.x != want.x || got.y != want.y || got.w != want.w || got.h != want.h;
    if (changed)
        XIRR_LOG(2, "xirr_place_window() - %d, %d (%d x %d) kept inside the work area %d, %d (%d x %d): now %d, %d (%d x %d).\n",
                 (int)want.x, (int)want.y, (int)want.w, (int)want.h, (int)area.x, (int)area.y, (int)area.w,
                 (int)area.h, (int)got.x, (int)got.y, (int)got.w, (int)got.h);
    return changed;
}

int xirr_keep_window_inside(wxTopLevelWindow *window, int fit)
{
    if (!window) return 0;
    wxPoint at = window->GetPosition();
    return xirr_place_window(window, at.x, at.y, fit);
}
