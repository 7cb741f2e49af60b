// transparent_window.cpp - the layout group base: stored geometry and visibility handed to the subclass.
#include "transparent_window.h"

xirr_transparent_window::xirr_transparent_window(wxWindow *parent_window)
    : x(0), y(0), width(10), height(10), visible(1), parent(parent_window)
{
}

xirr_transparent_window::~xirr_transparent_window() {}

void xirr_transparent_window::set_geometry(int new_x, int new_y, int new_width, int new_height)
{
    x = new_x;
    y = new_y;
    width = new_width;
    height = new_height;
    layout();
}

void xirr_transparent_window::set_visible(int flag)
{
    visible = flag;
    show(flag);
}
