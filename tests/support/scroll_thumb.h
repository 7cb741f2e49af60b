// scroll_thumb.h - what a scroll bar shows the player, as the toolkit itself lays it out, and a size
// change made from outside the toolkit, as a window manager makes one: for the toolkit tests of the
// displays' scroll bars (only in *_wxtest.cpp files).
//
// The thumb is read from GTK (gtk_range_get_slider_range, the slider it draws), not from the values
// handed to the toolkit (wxScrollBar::GetThumbSize): the two can differ, and what is drawn counts. The
// GTK and GDK calls are looked up at run time, so the tests need no GTK headers; the toolkit is built on
// GTK 3 here (libwxgtk3.2).
#pragma once

class wxScrollBar;
class wxWindow;

namespace qtest {

// The thumb of bar as drawn: its first and last pixel along the track (*start, *end, end exclusive) and
// the track's length (the bar's height), once GTK has laid the bar out at the size the toolkit gave it
// (pumping the toolkit for at most 20 s). false when GTK does not say, or never laid it out so.
bool scroll_thumb(wxScrollBar *bar, int *start, int *end, int *track);
// Resizes the shown top-level window to width x height from outside the toolkit (its X window, with
// Xlib), as a window manager does, and pumps the toolkit until it has laid the window out at that size
// (the whole window: the tests' X server has no window manager to frame it) or 20 s have passed; true
// when it has.
bool resize_from_outside(wxWindow *top_level, int width, int height);
// The same through the toolkit (SetSize), pumped the same way.
bool resize_by_toolkit(wxWindow *top_level, int width, int height);

}  // namespace qtest
