// attach_popups.h - the popup manager and the channel window for the frame (see attach_popups.cpp).
#pragma once

class wxWindow;
class xirr_panel_services;
struct xirr_frame_panels;

// Makes both groups as children of parent (the frame), stores them in frame->popup_manager and
// frame->channel_window with their entries (deleted with parent's children). services is the frame's
// own; not owned.
void attach_popups(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services);
