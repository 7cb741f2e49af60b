// animation.h - the global list of self-drawing widgets that want a tick, driven by the main frame's
// 20 ms timer.
//
// A singly linked list through xirr_embedded_window::next_animating; new entries go to the front and a
// widget is in it at most once. A widget leaves it by returning 0 from its tick, by stop_animation, or
// by being destroyed (also from inside a tick: a destroyed widget is never ticked afterwards).
// Main thread only, no lock.
#pragma once

class xirr_embedded_window;

// The first widget of the list, NULL when empty.
extern xirr_embedded_window *xirr_animation_list;

// Ticks every widget in the list once with ms milliseconds, front to back; a widget whose tick returns
// 0 is unlinked. Widgets added during the walk are ticked from the next call on.
void run_widget_animations(int ms);

// Link maintenance used by xirr_embedded_window (start_animation, stop_animation, destructor).
// 1 when the widget was added (0 when it was already in the list).
int xirr_animation_add(xirr_embedded_window *widget);
// 1 when the widget was found and unlinked.
int xirr_animation_remove(xirr_embedded_window *widget);
// 1 when the widget is in the list.
int xirr_animation_contains(const xirr_embedded_window *widget);
