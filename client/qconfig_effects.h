// qconfig_effects.h - the one way the configuration store reaches the rest of the running client.
//
// A setter of the store (qconfig.h) stores a value and then has an effect on the client: a menu mark,
// a relayout, the status mark, a panel shown or hidden, sound switched, a theme or the fonts applied.
// The store makes all of these calls through xirr_qconfig_effects, which the main frame implements and
// installs. The base class does nothing for every operation, so the store works (and is tested) with no
// frame, no menu bar and no panels; an implementation overrides what exists.
//
// The fonts are reached the same way, through xirr_qconfig_font_hooks: describing the global fonts and
// applying a stored description to them. The hooks installed at start are the toolkit's own (the global
// fonts of font.h); while those fonts do not exist a record gets empty descriptions and nothing is
// applied, so no display is needed. Tests may install their own.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "login_state.h"

class wxMenuBar;
struct xirr_fixed_string;

// Panels a setter shows or hides (set_panel_visible; each panel kind's entry in the frame's list of
// panels acts on the values that name it in show_for_setting, frame_panel.h). A setting's row in the
// menu tree names its panel (menu_bar.h); a panel kind a new setting shows is a name just before
// XIRR_QCFG_PANEL_NEXT, which gives it the next number (the frame's panel test fails naming the number
// until it has its row there).
enum xirr_qcfg_panel : int32_t {
    XIRR_QCFG_PANEL_NONE = 0,            // no panel: a row that shows none
    XIRR_QCFG_PANEL_STATUS_BAR = 1,      // the frame's status bar panel
    XIRR_QCFG_PANEL_SKY_BAR = 2,         // the sky bar inside the status bar
    XIRR_QCFG_PANEL_STATUS_DISPLAY = 3,  // the health / experience / enemy bars
    XIRR_QCFG_PANEL_GROUP_DISPLAY = 4,   // the group display (only ever hidden by a setter)
    XIRR_QCFG_PANEL_CHANNEL_WINDOW = 5,  // the tabbed channel window
    XIRR_QCFG_PANEL_NEXT,                // one past the last
};

// Flags of the status display (set_status_display_flag).
#define XIRR_QCFG_BAR_HP    1
#define XIRR_QCFG_BAR_EXP   2
#define XIRR_QCFG_BAR_ENEMY 3

class xirr_qconfig_effects {
public:
    virtual ~xirr_qconfig_effects() {}

    // The check mark of the menu item with identifier id: set when on is not 0, cleared otherwise.
    // An item that does not exist is left alone.
    virtual void check_menu_item(int id, int32_t on) {}
    // Selects the radio item id in its group. An item that does not exist is left alone.
    virtual void select_menu_item(int id) {}
    // Lays the frame out again and repaints all of it.
    virtual void relayout() {}
    // Repaints the whole frame (no layout).
    virtual void repaint() {}
    // Sets the frame's client_status_dirty, so the client status goes to the server at the next tick.
    virtual void mark_status() {}
    // The frame's login_state (XIRR_LOGIN_PLAYING while playing); XIRR_LOGIN_NONE without a frame.
    virtual int32_t login_state() { return XIRR_LOGIN_NONE; }
    // Shows (on != 0) or hides a panel, XIRR_QCFG_PANEL_*. A panel that does not exist is left alone.
    virtual void set_panel_visible(int which, int32_t on) {}
    // One of the status display's bar flags, XIRR_QCFG_BAR_*.
    virtual void set_status_display_flag(int which, int32_t on) {}
    // Starts audio output: 1 when it runs, 0 when it could not be started. The base has nothing to start
    // and says 1, so the switch is only stored until the frame installs its effects.
    virtual int start_audio() { return 1; }
    virtual void stop_audio() {}
    // The frame's apply_theme; rebuild_background 1 rebuilds the background too.
    virtual void apply_theme(int rebuild_background) {}
    // The frame's apply_layout (panels placed for the current layout kind).
    virtual void apply_layout() {}
    // The main font and the button font handed to every panel again.
    virtual void apply_main_font() {}
    virtual void apply_button_font() {}
    virtual void apply_scrollbar_setting() {}
    // Enables the map size items from automap_display.
    virtual void enable_map_size_menu_items() {}
    virtual void show_automap() {}
    // The automap's cell size in pixels.
    virtual void set_automap_map_size(int32_t size) {}
    // Switches the ANSI palette of the text displays: 0 default, 1 bright, 2 ZMud-style, 3 GMud-style.
    virtual void apply_font_colors(int32_t setting) {}
};

// Installs the effects (not owned; NULL goes back to doing nothing). The object must outlive its
// installation: the frame installs itself when built and installs NULL when destroyed.
void xirr_qconfig_set_effects(xirr_qconfig_effects *effects);
// The installed effects, or a shared object that does nothing. Never NULL.
xirr_qconfig_effects *xirr_qconfig_get_effects();

// Menu marks on a toolkit menu bar: a helper for an effects implementation. Both do nothing for a NULL
// menu bar or an identifier the bar does not hold, and check_menu_item touches only check items.
void xirr_menu_bar_check_item(wxMenuBar *menu_bar, int id, int32_t on);
void xirr_menu_bar_select_item(wxMenuBar *menu_bar, int id);

// The fonts, as function pointers (each may be NULL: that step is then skipped).
struct xirr_qconfig_font_hooks {
    // Appends the toolkit's native description of the global main font (or button font) to out and
    // returns its point size. 0 when the font does not exist yet (out untouched).
    int32_t (*describe_main_font)(xirr_fixed_string *out);
    int32_t (*describe_button_font)(xirr_fixed_string *out);
    // Gives one global font (XIRR_QCFG_FONT_*) the stored description at point_size: when the toolkit
    // accepts the description the font takes over all of its attributes at that size, else only its
    // point size changes. Returns 1 when the description was accepted, 0 otherwise.
    int (*apply_font)(int which, const char *description, int32_t point_size);
};

#define XIRR_QCFG_FONT_MAIN   1
#define XIRR_QCFG_FONT_BUTTON 2
#define XIRR_QCFG_FONT_LABEL  3

// Installs the hooks (copied). NULL goes back to the toolkit's hooks.
void xirr_qconfig_set_font_hooks(const xirr_qconfig_font_hooks *hooks);
// The installed hooks. Never NULL.
const xirr_qconfig_font_hooks *xirr_qconfig_get_font_hooks();
