// native_keys.cpp - the toolkit's key press copied and delivered again (see native_keys.h): GTK's
// current event, and its propagation from the text control's widget up to the frame.
#include "native_keys.h"

#include <wx/event.h>
#include <wx/window.h>

#include <gtk/gtk.h>

struct xirr_native_key {
    GdkEvent *event;  // owned: a copy of the key press
};

xirr_native_key *xirr_native_key_now(const wxKeyEvent &event)
{
    GdkEvent *now = gtk_get_current_event();
    if (!now) return nullptr;
    // The toolkit fills its key events from the press it is delivering: the key symbol as the raw code and
    // the press's time. An event made by the program carries neither, so it never matches.
    if (gdk_event_get_event_type(now) != GDK_KEY_PRESS || now->key.keyval != event.GetRawKeyCode() ||
        now->key.time != (guint32)event.GetTimestamp()) {
        gdk_event_free(now);
        return nullptr;
    }
    return new xirr_native_key{now};
}

void xirr_native_key_free(xirr_native_key *key)
{
    if (!key) return;
    gdk_event_free(key->event);
    delete key;
}

int xirr_native_key_deliver(wxWindow *line, const xirr_native_key *key)
{
    if (!line || !key) return 0;
    GtkWidget *widget = (GtkWidget *)line->GetHandle();
    // A multi-line control is a text view inside a scrolled window: the view takes the keys.
    if (widget && GTK_IS_SCROLLED_WINDOW(widget)) widget = gtk_bin_get_child(GTK_BIN(widget));
    if (!widget || !gtk_widget_get_realized(widget)) return 0;
    GtkWidget *top = gtk_widget_get_toplevel(widget);
    if (!top || !GTK_IS_WINDOW(top) || !gtk_widget_get_realized(top)) return 0;

    GdkEvent *event = gdk_event_copy(key->event);
    // A key pressed in a floating window went to that window: it is typed in the line's frame now.
    GdkWindow *frame_window = gtk_widget_get_window(top);
    if (event->key.window != frame_window) {
        if (event->key.window) g_object_unref(event->key.window);
        event->key.window = (GdkWindow *)g_object_ref(frame_window);
    }
    // The order the frame gives a typed key (the toolkit's top-level windows take it so): the widget
    // holding the keyboard and its parents, then the menu accelerators, then the frame's key bindings.
    // Each widget is held across its handlers, which may take it away.
    g_object_ref(top);
    gboolean taken = FALSE;
    GtkWidget *at = (GtkWidget *)g_object_ref(widget);
    while (!taken && at && at != top && gtk_widget_is_sensitive(at)) {
        taken = gtk_widget_event(at, event);
        GtkWidget *up = taken ? nullptr : gtk_widget_get_parent(at);
        if (up) g_object_ref(up);
        g_object_unref(at);
        at = up;
    }
    if (at) g_object_unref(at);
    if (!taken && gtk_widget_get_realized(top)) taken = gtk_window_activate_key(GTK_WINDOW(top), &event->key);
    if (!taken && gtk_widget_get_realized(top)) gtk_bindings_activate_event(G_OBJECT(top), &event->key);
    g_object_unref(top);
    gdk_event_free(event);
    return 1;
}
