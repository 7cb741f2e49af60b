// scroll_thumb.cpp - the drawn thumb of a scroll bar, read from GTK, and a size change made from outside
// the toolkit with Xlib (see scroll_thumb.h).
#include "scroll_thumb.h"

#include <dlfcn.h>
#include <wx/app.h>
#include <wx/scrolbar.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <functional>

#include <X11/Xlib.h>

namespace qtest {

namespace {

template <class F>
F gtk_call(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

struct gtk_rect {
    int x, y, width, height;  // GtkAllocation
};

// Where GTK has laid the window out (its allocation); false when GTK does not say.
bool gtk_allocation(wxWindow *window, gtk_rect *r)
{
    auto get = gtk_call<void (*)(void *, gtk_rect *)>("gtk_widget_get_allocation");
    if (!get || !window || !window->GetHandle()) return false;
    get(window->GetHandle(), r);
    return true;
}

// The X window of a shown top-level window, 0 when there is none.
unsigned long x_window_of(wxWindow *top_level)
{
    auto widget_window = gtk_call<void *(*)(void *)>("gtk_widget_get_window");
    auto xid = gtk_call<unsigned long (*)(void *)>("gdk_x11_window_get_xid");
    if (!widget_window || !xid || !top_level) return 0;
    void *gdk_window = widget_window(top_level->GetHandle());
    return gdk_window ? xid(gdk_window) : 0;
}

// Pumps the toolkit (at most 20 s) until done() holds.
bool pump_until(const std::function<bool()> &done)
{
    for (int i = 0; i < 2000; i++) {
        wxTheApp->Yield(true);
        if (done()) return true;
        wxMilliSleep(10);
    }
    return false;
}

// The toolkit has the window at width x height and has laid it out so (the size it reports changes at
// once, the layout comes on a later turn of its loop).
bool laid_out_at(wxWindow *top_level, int width, int height)
{
    gtk_rect r;
    return top_level->GetSize() == wxSize(width, height) && gtk_allocation(top_level, &r) && r.width == width &&
           r.height == height;
}

}  // namespace

bool scroll_thumb(wxScrollBar *bar, int *start, int *end, int *track)
{
    auto slider_range = gtk_call<void (*)(void *, int *, int *)>("gtk_range_get_slider_range");
    if (!slider_range || !bar || !bar->GetHandle()) return false;
    // Once GTK has laid the bar out where the toolkit put it.
    gtk_rect r;
    const wxRect placed = bar->GetRect();
    if (!pump_until([&] {
            return gtk_allocation(bar, &r) && r.width == placed.width && r.height == placed.height;
        }))
        return false;
    slider_range(bar->GetHandle(), start, end);
    *track = r.height;
    return true;
}

bool resize_from_outside(wxWindow *top_level, int width, int height)
{
    const unsigned long window = x_window_of(top_level);
    if (!window) return false;
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    XResizeWindow(d, window, (unsigned)width, (unsigned)height);
    XCloseDisplay(d);  // flushes the request
    return pump_until([&] { return laid_out_at(top_level, width, height); });
}

bool resize_by_toolkit(wxWindow *top_level, int width, int height)
{
    top_level->SetSize(width, height);
    return pump_until([&] { return laid_out_at(top_level, width, height); });
}

}  // namespace qtest
