// typed_keys.h - keys typed into a window of a toolkit test as the toolkit's own key presses: events of
// GTK's kind, handed to its main event function as the X server's would be, so they reach the window's
// key handlers and, when those leave them on, the text control's own editing (which a key event made
// for the window's handlers alone never reaches).
#pragma once

class wxWindow;

namespace qtest {

// Shows the window's frame and gives the window the keyboard within it. false when the window has no
// widget that takes keys.
bool ready_for_keys(wxWindow *window);
// Presses and releases one key, named as the X server names it, with modifiers before it: "a", "Return",
// "BackSpace", "ctrl+a", "shift+Left", "ctrl+shift+Left". false when the name is unknown.
bool typed_key(wxWindow *window, const char *name);
// Types text of letters, digits and spaces, a key for each character (Shift with the capitals).
void typed_text(wxWindow *window, const char *text);

}  // namespace qtest
