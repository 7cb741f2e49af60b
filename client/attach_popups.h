// attach_popups.h - the popup manager and the channel window for the frame, and the frame's side of the
// Popups menu (see attach_popups.cpp).
#pragma once

#include <cstdint>

class xirr_mw;
class xirr_panel_services;

// Makes both groups, stores them in frame->popup_manager and frame->channel_window (deleted with the
// frame's children) and routes the Popups menu's events to the manager.
void attach_popups(xirr_mw *frame, xirr_panel_services *services);

// The frame's Popups menu, when its menu bar has one (nothing happens otherwise): back to the disabled
// "Not Connected" alone; one check entry at the top (placeholder removed, reset entry added after a
// separator when missing); the check mark of one entry. They keep frame->popup_menu_count.
void xirr_popups_menu_reset(xirr_mw *frame);
void xirr_popups_menu_add(xirr_mw *frame, int32_t id, const char *label, int32_t count);
void xirr_popups_menu_check(xirr_mw *frame, int32_t id, int on);
