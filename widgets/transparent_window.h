// transparent_window.h - xirr_transparent_window, a layout group: a rectangle inside a toolkit window
// that owns no window of its own.
//
// Subclasses (channel window, popup manager, direction, hint and function-key buttons) create their
// widgets as children of `parent` and place them inside the rectangle. The group draws nothing, so the
// parent's background shows between its widgets. Main thread only.
#pragma once

#include <cstdint>

class wxWindow;

class xirr_transparent_window {
public:
    // Position 0, 0, size 10 x 10, visible. parent hosts the group's widgets; not owned.
    explicit xirr_transparent_window(wxWindow *parent);
    virtual ~xirr_transparent_window();

    // Show or hide every widget of the group.
    virtual void show(int visible) = 0;
    // Place the group's widgets inside (x, y, width, height).
    virtual void layout() = 0;
    // Re-render the group's widgets for the current colour theme.
    virtual void change_theme() = 0;

    // Stores the four values (any values, negative ones included), then layout(), even when unchanged.
    void set_geometry(int x, int y, int width, int height);
    // Stores the flag, then show(flag), even when unchanged.
    void set_visible(int flag);

    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t visible;
    wxWindow *parent;
};
