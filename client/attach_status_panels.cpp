// attach_status_panels.cpp - makes the status panels (group display, status display, status bar with its
// sky bar) and hands them to the frame, which from then on places, feeds and resets them through the
// interfaces of panel_interfaces.h.
#include "builtin_images.h"
#include "group_display.h"
#include "main_frame.h"
#include "main_window.h"
#include "status_bar.h"
#include "status_display.h"

void attach_status_panels(xirr_mw *frame, xirr_panel_services *services)
{
    xirr_group_display *group = new xirr_group_display(frame, wxID_ANY, "main group display", services);
    if (frame->main_window) frame->main_window->set_group_overlay(group);
    group->Hide();
    frame->group_display = group;

    frame->status_display = new xirr_status_display(frame, wxID_ANY, "main status display", services);

    xirr_status_bar *bar = new xirr_status_bar(frame, wxID_ANY, "main status bar", services);
    bar->set_images(scroll_lock_image, status_icon_images);
    bar->Hide();
    frame->status_bar_panel = bar;
}
