// frame_panel.h - the frame's one list of its panels: an entry per panel kind saying what the frame's
// loops (layout, main and button fonts, themes, connection resets, flashes) do with that kind.
//
// The loops walk the list and never name a panel: a panel kind brings its entry (a small class next to
// its attach function), and the attach function adds the entry when it makes the panel. The frame keeps
// its typed pointer to each panel (the record dispatcher and the services reach the panel through it);
// an entry reads that pointer at every call, so a panel that has gone (or a test's fake put in its place)
// is seen at once. Main thread only.
#pragma once

#include <cstdint>

#include "config_record.h"
#include "frame_layout.h"

class QConfig;
class wxFont;
class xirr_panel_geometry;

class xirr_frame_panel {
public:
    virtual ~xirr_frame_panel() = default;

    // The panel as the frame holds it now; NULL when it was not made or has gone. The list's each()
    // skips an entry whose panel is NULL; layout_input is called either way.
    virtual xirr_panel_geometry *panel() = 0;

    // Layout: the kind's inputs (from the settings c and the panel's own size; with no panel, the inputs
    // that say it is absent) and, after the arithmetic, its rectangle from r.
    virtual void layout_input(xirr_layout_input &in, QConfig *c)
    {
        (void)in;
        (void)c;
    }
    virtual void apply_layout(const xirr_layout_result &r) { (void)r; }

    // The main font or the button font changed (the font is already the current one).
    virtual void apply_main_font(const wxFont &font) { (void)font; }
    virtual void apply_button_font() {}
    // The theme changed.
    virtual void apply_theme() {}
    // The connection: a connect starts; the connection closed (the frame is back to logged out).
    virtual void show_connecting() {}
    virtual void reset_for_connection() {}
    // The "config" record's flash: the flash this kind answers to, and the flash itself.
    virtual xirr_config_flash flash_kind() { return XIRR_CONFIG_FLASH_NONE; }
    virtual void flash() {}

protected:
    // Places p at r when the layout placed it (the frame's child windows keep their place otherwise).
    static void place(xirr_panel_geometry *p, const xirr_layout_rect &r);
};

// An entry over one of the frame's typed panel pointers (slot points at the frame's member; the frame
// outlives the entry).
template <class T> class xirr_frame_panel_of : public xirr_frame_panel {
public:
    explicit xirr_frame_panel_of(T **slot) : slot(slot) {}
    xirr_panel_geometry *panel() override { return *slot; }

protected:
    T *get() const { return *slot; }

private:
    T **slot;
};

#define XIRR_FRAME_PANELS_MAX 16

// The list, owned by the frame; it owns its entries.
class xirr_frame_panel_list {
public:
    xirr_frame_panel_list() = default;
    xirr_frame_panel_list(const xirr_frame_panel_list &) = delete;
    xirr_frame_panel_list &operator=(const xirr_frame_panel_list &) = delete;
    ~xirr_frame_panel_list() { clear(); }

    // Appends entry and takes it. 1 added; 0 when the list is full or entry is NULL (logged; entry deleted).
    int add(xirr_frame_panel *entry);
    // Deletes every entry. Cannot fail.
    void clear();
    int32_t size() const { return count; }

    // Calls f(entry) for each entry whose panel exists, in the order they were added.
    template <class F> void each(F f) const
    {
        for (int32_t i = 0; i < count; i++)
            if (entries[i]->panel()) f(entries[i]);
    }
    xirr_frame_panel *const *begin() const { return entries; }
    xirr_frame_panel *const *end() const { return entries + count; }

    // Starts the flash which names. 1 started; 0 when no entry answers to it or its panel does not exist.
    int flash(xirr_config_flash which) const;

private:
    xirr_frame_panel *entries[XIRR_FRAME_PANELS_MAX] = {};
    int32_t count = 0;
};
