// typed_keys.cpp - key presses of GTK's kind for toolkit tests (see typed_keys.h).
#include "typed_keys.h"

#include <wx/window.h>

#include <gtk/gtk.h>

#include <cstring>
#include <string>

namespace qtest {

namespace {

// The widget of the window that takes its keys: a multi-line text control's view inside its scrolled
// window.
GtkWidget *key_widget(wxWindow *window)
{
    // A multi-line text control's handle is a scrolled window; its GtkBin child is the text view
    // that takes keys, so that child is used instead.
    GtkWidget *w = window ? (GtkWidget *)window->GetHandle() : nullptr;
    if (w && GTK_IS_SCROLLED_WINDOW(w)) w = gtk_bin_get_child(GTK_BIN(w));
    return w;
}

// Event timestamps, raised by one per event so each press and release is later than the one
// before.
guint32 next_time = 1000;

// The window is referenced because gdk_event_free releases the event's window reference.
void send(GtkWidget *top, GdkEventType type, guint keyval, guint state)
{
    GdkWindow *w = gtk_widget_get_window(top);
    GdkDisplay *display = gdk_window_get_display(w);
    GdkEvent *e = gdk_event_new(type);
    e->key.window = (GdkWindow *)g_object_ref(w);
    e->key.send_event = FALSE;
    e->key.time = next_time++;
    e->key.state = state;
    e->key.keyval = keyval;
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    // The hardware keycode and group come from the first keymap entry for the keyval; a keyval
    // with no entry leaves both at 0.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) && n > 0) {
        e->key.hardware_keycode = (guint16)keys[0].keycode;
        e->key.group = (guint8)keys[0].group;
    }
    g_free(keys);
    GdkSeat *seat = gdk_display_get_default_seat(display);
    if (seat) gdk_event_set_device(e, gdk_seat_get_keyboard(seat));
    // Dispatched at once, as an event from the X server would be, before this returns.
    gtk_main_do_event(e);
    gdk_event_free(e);
}

}  // namespace

// Returns false while the widget is not realized yet. Focus counts when the widget has it or is
// the toplevel's focus widget, since the first may be false while the toplevel is not the active
// window.
bool ready_for_keys(wxWindow *window)
{
    wxWindow *frame = window ? wxGetTopLevelParent(window) : nullptr;
    if (frame) frame->Show();
    GtkWidget *w = key_widget(window);
    if (!w || !gtk_widget_get_realized(w)) return false;
    gtk_widget_grab_focus(w);
    return gtk_widget_has_focus(w) || gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(w))) == w;
}

bool typed_key(wxWindow *window, const char *name)
{
    GtkWidget *w = key_widget(window);
    if (!w || !name) return false;
    guint state = 0;
    std::string rest = name;
    // Modifier prefixes are taken in any order until none is left: "ctrl+shift+Left" sets Control
    // and Shift and leaves "Left".
    for (;;) {
        if (rest.compare(0, 5, "ctrl+") == 0) {
            state |= GDK_CONTROL_MASK;
            rest.erase(0, 5);
        } else if (rest.compare(0, 6, "shift+") == 0) {
            state |= GDK_SHIFT_MASK;
            rest.erase(0, 6);
        } else if (rest.compare(0, 4, "alt+") == 0) {
            state |= GDK_MOD1_MASK;
            rest.erase(0, 4);
        } else {
            break;
        }
    }
    guint keyval = gdk_keyval_from_name(rest.c_str());
    // gdk_keyval_from_name gives GDK_KEY_VoidSymbol for a name it does not know.
    if (keyval == GDK_KEY_VoidSymbol || keyval == 0) return false;
    // Shift makes a letter a capital, as the X server reports it.
    if (state & GDK_SHIFT_MASK) keyval = gdk_keyval_to_upper(keyval);
    // Both events go to the toplevel, which hands them to its focus widget, so the target needs
    // the focus that ready_for_keys gives it.
    GtkWidget *top = gtk_widget_get_toplevel(w);
    send(top, GDK_KEY_PRESS, keyval, state);
    send(top, GDK_KEY_RELEASE, keyval, state);
    return true;
}

void typed_text(wxWindow *window, const char *text)
{
    // A null text types nothing. A capital such as 'Q' is sent as "shift+q", which typed_key turns
    // back into the keyval for Q. Results are ignored, so a character whose one-character string
    // is no key name sends no key.
    for (const char *c = text; c && *c; c++) {
        if (*c == ' ') {
            typed_key(window, "space");
        } else if (*c >= 'A' && *c <= 'Z') {
            const char lower[] = {'s', 'h', 'i', 'f', 't', '+', (char)(*c - 'A' + 'a'), 0};
            typed_key(window, lower);
        } else {
            const char one[] = {*c, 0};
            typed_key(window, one);
        }
    }
}

}  // namespace qtest
