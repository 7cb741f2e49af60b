// frame_panel.h - the seam between the frame and its panels: the frame's one list of its panels (an
// entry per panel kind saying what the frame's loops and the record path do with that kind),
// xirr_frame_panels (the typed panel pointers together with that list), and the attach functions that
// make the panels and fill both.
//
// The loops (layout, main and button fonts, themes, connection resets, flashes, the settings that show
// or hide a panel) and the record dispatcher walk the list and never name a panel: a panel kind brings
// its entry (a small class next to its attach function). The entry says which record kinds the panel
// takes and hands them to it, so a record the frame does not parse itself reaches its panel without a
// case of its own in the dispatcher. There is one way to hold a panel: a typed pointer, its slot in
// xirr_frame_panels, which the attach function fills and the entry reads at every call, so a panel that
// has gone (or a test's fake put in its place) is seen at once. The list of entries is built by one
// function, xirr_add_panel_entries, for the frame and for the dispatcher's test alike; it and
// xirr_create_panels close this header, so the frame names a kind in this one file (its entry and attach
// function are defined in its attach file).
//
// This header only declares what it names (no panel, record or layout header comes with it), so a new
// record kind or a change to one panel's interface rebuilds the files that use them and not every file
// of the frame. The attach files and the record path include this header, never the frame's. Main
// thread only.
#pragma once

#include <cstdint>

class QConfig;
class wxFont;
class wxWindow;
class xirr_main_window;
class xirr_panel_services;
class xirr_panel_geometry;
class xirr_group_display_api;
class xirr_status_display_api;
class xirr_status_bar_api;
class xirr_popup_manager_api;
class xirr_automap_api;
class xirr_fkey_manager_api;
class xirr_direction_buttons_api;
class xirr_hint_buttons_api;
class xirr_channel_window_api;
struct xirr_layout_input;
struct xirr_layout_result;
struct xirr_layout_rect;
enum xirr_record_kind : int32_t;   // record_parsers.h
enum xirr_config_flash : int32_t;  // config_record.h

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
    // A setter of the configuration store shows (on != 0) or hides a panel: which is one of
    // qconfig_effects.h's XIRR_QCFG_PANEL_*; a kind acts on the values that name it and ignores the rest.
    virtual void show_for_setting(int which, int32_t on)
    {
        (void)which;
        (void)on;
    }
    // The "config" record's flash: the flash this kind answers to, and the flash itself.
    virtual xirr_config_flash flash_kind();
    virtual void flash() {}
    // A record of the server stream: 1 when this kind takes records of kind and has handed this one to
    // its panel, 0 when it takes no such records. name is the record's name as sent (the button rows'
    // carry their number), data NUL-terminated (never NULL) and length its bytes. Called only while the
    // panel exists.
    virtual int take_record(xirr_record_kind kind, const char *name, const char *data, int32_t length)
    {
        (void)kind;
        (void)name;
        (void)data;
        (void)length;
        return 0;
    }

protected:
    // Places p at r when the layout placed it (the frame's child windows keep their place otherwise).
    static void place(xirr_panel_geometry *p, const xirr_layout_rect &r);
};

// An entry over one of the frame's typed panel pointers (slot points at the pointer in
// xirr_frame_panels; the owner of the pointers outlives the entry). Every kind's entry derives from it.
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
    // Hands a record to every entry whose panel exists and that takes its kind, in the order they were
    // added. 1 when one took it; 0 when none did (no such kind in the list, or its panel is gone): the
    // caller says so in the log.
    int take_record(xirr_record_kind kind, const char *name, const char *data, int32_t length) const;

private:
    xirr_frame_panel *entries[XIRR_FRAME_PANELS_MAX] = {};  // owned, the first count in use
    int32_t count = 0;
};

// The frame's typed panel pointers and its list: what the attach functions fill in and the record path
// reads. Each pointer is NULL while its panel is not made or has gone, and every use is guarded; the
// entries in `panels` read these same pointers. The frame is one (xirr_mw derives from it); tests make
// their own over fakes.
struct xirr_frame_panels {
    xirr_group_display_api *group_display = nullptr;
    xirr_status_display_api *status_display = nullptr;
    xirr_status_bar_api *status_bar_panel = nullptr;
    xirr_popup_manager_api *popup_manager = nullptr;
    xirr_automap_api *automap = nullptr;
    xirr_fkey_manager_api *fkey_manager = nullptr;
    xirr_direction_buttons_api *direction_buttons = nullptr;
    xirr_hint_buttons_api *hint_buttons = nullptr;
    xirr_channel_window_api *channel_window = nullptr;
    xirr_frame_panel_list panels;  // one entry per panel kind, in the order xirr_add_panel_entries adds them
};

// ---- [the panel kinds] --------------------------------------------------------------------------
// Every kind is named here and nowhere else in the frame: its slot above, its attach function and its
// entry below, and one line each in xirr_create_panels and xirr_add_panel_entries. A panel class
// (panels/) implements its interface of panel_interfaces.h and takes, when made, its parent window and
// the frame's xirr_panel_services; its attach function makes it and stores it in its slot; its entry
// says what the layout, the font and theme changes, the connection resets, the settings that show or
// hide it, the flashes and the records of its kinds do with it.

// The attach functions: each makes its group of panels as children of parent (the frame's window) and
// stores them in their slots of frame; the panels go with parent's child windows. services is the
// frame's services for panels (not owned), text the main window the automap and the group display lie
// over (may be NULL). A panel that is not made stays a null pointer and the frame goes on without it.
// The group display, the status display and the status bar with its sky bar (attach_status_panels.cpp).
void xirr_attach_status_panels(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                               xirr_main_window *text);
// The automap panel and its floating frame "Morvane Map" (attach_automap.cpp).
void xirr_attach_automap(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                         xirr_main_window *text);
// The direction, hint and function-key buttons (attach_buttons.cpp).
void xirr_attach_buttons(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services);
// The popup manager and the channel window (attach_popups.cpp).
void xirr_attach_popups(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services);

// The entry of each panel kind over its slot (defined beside the kind's attach function; the caller
// adds it to a list, which then owns it).
xirr_frame_panel *xirr_group_display_entry(xirr_group_display_api **slot);
xirr_frame_panel *xirr_status_display_entry(xirr_status_display_api **slot);
xirr_frame_panel *xirr_status_bar_entry(xirr_status_bar_api **slot);
xirr_frame_panel *xirr_automap_entry(xirr_automap_api **slot);
xirr_frame_panel *xirr_direction_buttons_entry(xirr_direction_buttons_api **slot);
xirr_frame_panel *xirr_hint_buttons_entry(xirr_hint_buttons_api **slot);
xirr_frame_panel *xirr_fkey_buttons_entry(xirr_fkey_manager_api **slot);
xirr_frame_panel *xirr_popup_manager_entry(xirr_popup_manager_api **slot);
xirr_frame_panel *xirr_channel_window_entry(xirr_channel_window_api **slot);

// Adds the entry of every panel kind over its slot in frame (frame->panels must be empty), in the order
// the loops and the record path walk them. The frame's one list; the dispatcher's test builds its own
// over its fakes with it.
inline void xirr_add_panel_entries(xirr_frame_panels *frame)
{
    frame->panels.add(xirr_group_display_entry(&frame->group_display));
    frame->panels.add(xirr_status_display_entry(&frame->status_display));
    frame->panels.add(xirr_status_bar_entry(&frame->status_bar_panel));
    frame->panels.add(xirr_automap_entry(&frame->automap));
    frame->panels.add(xirr_direction_buttons_entry(&frame->direction_buttons));
    frame->panels.add(xirr_hint_buttons_entry(&frame->hint_buttons));
    frame->panels.add(xirr_fkey_buttons_entry(&frame->fkey_manager));
    frame->panels.add(xirr_popup_manager_entry(&frame->popup_manager));
    frame->panels.add(xirr_channel_window_entry(&frame->channel_window));
}

// Makes every panel, each group by its attach function in the order the frame stacks them from top to
// bottom, then adds every entry. The frame's constructor calls it once.
inline void xirr_create_panels(wxWindow *parent, xirr_frame_panels *frame, xirr_panel_services *services,
                               xirr_main_window *text)
{
    xirr_attach_status_panels(parent, frame, services, text);  // status bar with sky bar, status and group displays
    xirr_attach_automap(parent, frame, services, text);        // automap display and its floating frame
    xirr_attach_buttons(parent, frame, services);              // direction, hint and function-key buttons
    xirr_attach_popups(parent, frame, services);               // popup manager and channel window
    xirr_add_panel_entries(frame);
}
