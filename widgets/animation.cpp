// animation.cpp - the animation list and its tick (see animation.h).
//
// A tick may destroy widgets, its own included (a panel closing itself, a popup going away). The walk
// therefore keeps its cursor in globals that unlinking updates: removing the widget about to be visited
// moves the cursor on, and removing the widget being ticked marks it gone so the walk does not touch it.
#include "animation.h"

#include "embedded_window.h"

xirr_embedded_window *xirr_animation_list = nullptr;

static xirr_embedded_window *walk_next = nullptr;     // the widget the running walk visits next
static xirr_embedded_window *walk_current = nullptr;  // the widget being ticked; NULL once it is unlinked

int xirr_animation_contains(const xirr_embedded_window *widget)
{
    for (xirr_embedded_window *w = xirr_animation_list; w; w = w->next_animating)
        if (w == widget) return 1;
    return 0;
}

int xirr_animation_add(xirr_embedded_window *widget)
{
    if (!widget || xirr_animation_contains(widget)) return 0;
    widget->next_animating = xirr_animation_list;
    xirr_animation_list = widget;
    return 1;
}

int xirr_animation_remove(xirr_embedded_window *widget)
{
    if (!widget) return 0;
    xirr_embedded_window **link = &xirr_animation_list;
    while (*link && *link != widget) link = &(*link)->next_animating;
    if (!*link) return 0;
    *link = widget->next_animating;
    if (walk_next == widget) walk_next = widget->next_animating;
    if (walk_current == widget) walk_current = nullptr;
    widget->next_animating = nullptr;
    return 1;
}

void run_widget_animations(int ms)
{
    // A nested call (a tick that runs the list) would disturb the cursor; the outer walk covers it.
    static int running = 0;
    if (running) return;
    running = 1;
    walk_next = xirr_animation_list;
    while (walk_next) {
        xirr_embedded_window *w = walk_next;
        walk_next = w->next_animating;  // the successor is read before the call
        walk_current = w;
        const int keep = w->animation_callback(ms);
        if (walk_current && !keep) xirr_animation_remove(w);
    }
    walk_current = nullptr;
    running = 0;
}
