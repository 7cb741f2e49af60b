// frame_panel.cpp - the frame's list of panel entries (see frame_panel.h).
#include "frame_panel.h"

#include "config_record.h"
#include "debug_log.h"
#include "frame_layout.h"
#include "panel_interfaces.h"

// The default answers to no flash, and flash() returns 0 for that value before looking, so an
// entry keeping it can never be flashed.
xirr_config_flash xirr_frame_panel::flash_kind() { return XIRR_CONFIG_FLASH_NONE; }

void xirr_frame_panel::place(xirr_panel_geometry *p, const xirr_layout_rect &r)
{
    if (p && r.placed) p->set_geometry(r.x, r.y, r.w, r.h);
}

int xirr_frame_panel_list::add(xirr_frame_panel *entry)
{
    if (!entry) {
        XIRR_LOG(2, "Error in xirr_frame_panel_list::add() - null entry?\n");
        return 0;
    }
    // add() takes the entry even when it refuses it, so a full list deletes it here and the caller
    // must not use it again.
    if (count >= XIRR_FRAME_PANELS_MAX) {
        XIRR_LOG(2, "Error in xirr_frame_panel_list::add() - the list already holds %d panels.\n", (int)count);
        delete entry;
        return 0;
    }
    entries[count++] = entry;
    return 1;
}

void xirr_frame_panel_list::clear()
{
    // Nulling each slot and resetting count leaves an empty list that xirr_add_panel_entries can
    // fill again.
    for (int32_t i = 0; i < count; i++) {
        delete entries[i];
        entries[i] = nullptr;
    }
    count = 0;
}

int xirr_frame_panel_list::flash(xirr_config_flash which) const
{
    if (which == XIRR_CONFIG_FLASH_NONE) return 0;
    // Only the first entry answering to which counts: if its panel is gone, the search ends with 0
    // instead of trying later entries.
    for (int32_t i = 0; i < count; i++) {
        if (entries[i]->flash_kind() != which) continue;
        if (!entries[i]->panel()) return 0;
        entries[i]->flash();
        return 1;
    }
    return 0;
}

int xirr_frame_panel_list::take_record(xirr_record_kind kind, const char *name, const char *data,
                                       int32_t length) const
{
    int taken = 0;
    // There is no early return, so every entry that takes this kind and has a panel gets the
    // record.
    for (int32_t i = 0; i < count; i++)
        if (entries[i]->panel() && entries[i]->take_record(kind, name, data, length)) taken = 1;
    return taken;
}
