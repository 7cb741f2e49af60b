// floating_keys.h - xirr_floating_keys, what a floating window (a popup window, the floating map) does
// with the keys it does not use: it hands them to the input line.
//
// A click in a floating window leaves the keyboard there, but the window types, edits and scrolls
// nothing by key: the printable characters, Enter, Backspace, the line's editing keys, the function keys,
// Control with a digit, the paging keys (the main text pages) and the paste keys (Control+V,
// Shift+Insert) (xirr_key_for_input_line) go to the input line, which takes the keyboard back. The first
// key is typed there too, so a line typed or pasted right after a click in the window reaches the server
// whole. Every other key (Escape, Tab, the other Control combinations, ...) stays with the window.
//
// The toolkit reports a key press first as a key hook, which every window from the one holding the
// keyboard up to its frame sees (watch_keys binds it), then as a key-down and, for a key that types, as
// the typed character, both only to the window holding the keyboard (watch_characters binds the
// character). The hook decides and runs the key in the input line; a key that types a character has its
// character handed on when it comes. Main thread only.
#pragma once

class wxKeyEvent;
class wxWindow;
class xirr_panel_services;

class xirr_floating_keys {
public:
    // services is not owned and must outlive the windows watched; NULL leaves every key with the window.
    explicit xirr_floating_keys(xirr_panel_services *services) : services(services) {}

    // The key hook of window and of every window inside it. window must not outlive this object.
    void watch_keys(wxWindow *window);
    // The characters typed while window holds the keyboard (the hook alone cannot tell them: it reports
    // letters in upper case and a key's plain character whatever the modifiers). window must not outlive
    // this object.
    void watch_characters(wxWindow *window);

    // The handlers, public so tests can drive them with synthetic events.
    void key_hook(wxKeyEvent &event);
    void character(wxKeyEvent &event);

private:
    xirr_panel_services *services;
    int character_due = 0;  // the key now being reported went to the input line, its character is to follow
};
