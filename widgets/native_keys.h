// native_keys.h - a key press kept as the toolkit's own event and delivered again to the input line,
// so that a key held while a paste waits runs, when its turn comes, the way a key typed then would:
// through the line's key table first and then through the text control's own editing (Control+A, the
// word moves and deletes, Shift with the arrows, Insert's overwrite), which only the toolkit knows.
//
// Main thread only.
#pragma once

class wxKeyEvent;
class wxWindow;

// A copy of one key press of the toolkit (opaque here; its own event record inside).
struct xirr_native_key;

// The key press the toolkit is delivering at this moment, copied, when event is its report (the key-down
// or the key hook it made of it). NULL when event was made by the program (a test's, or one a handler
// built) or no key press is being delivered: such an event has no toolkit record to deliver again. The
// copy is the caller's, freed with xirr_native_key_free.
xirr_native_key *xirr_native_key_now(const wxKeyEvent &event);

// Delivers key to line, a text control, as the toolkit delivers a key typed there: to the control's own
// widget (where the line's key-down handler sees it first, then the control edits), up through the
// widgets holding it until one takes it, then to the frame's accelerators and key bindings. 1: delivered
// (taken or not); 0: line has no realized widget, and nothing was done. The key stays the caller's.
int xirr_native_key_deliver(wxWindow *line, const xirr_native_key *key);

// Frees a copy made by xirr_native_key_now; NULL does nothing.
void xirr_native_key_free(xirr_native_key *key);
