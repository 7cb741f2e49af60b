// themes.h - the nine colour themes (Red, Brown, Yellow, YGreen, Green, Cyan, Blue, Purple, Grey), each
// as a button theme of 26 colours and a background theme of 3 shades, and the two pointers in force.
//
// Renderers read active_button_theme and active_background_theme at draw time, so a theme change is a
// switch of the pointers followed by a repaint. The tables are built once and never change.
// Main thread only.
#pragma once

#include <cstdint>

#include "pixel_view.h"

// Button theme indices (what each colour is for).
enum xirr_button_colour {
    XIRR_BTN_FRAME_EDGE = 0,        // outer line of the frame and popup edge; automap border
    XIRR_BTN_PANEL_OUTLINE = 1,     // outline of the group display and the health row
    XIRR_BTN_LIT_PAIR = 2,          // paired with face 3; not drawn
    XIRR_BTN_LIT_FACE = 3,          // face of a lit button; inner line of the frame edge; paging button
    XIRR_BTN_LIT_LABEL = 4,
    XIRR_BTN_LIT_HOVER_FRAME = 5,
    XIRR_BTN_LIT_HOVER_FACE = 6,
    XIRR_BTN_LIT_HOVER_LABEL = 7,
    XIRR_BTN_UNLIT_PAIR = 8,        // paired with face 9; not drawn
    XIRR_BTN_UNLIT_FACE = 9,
    XIRR_BTN_UNLIT_LABEL = 10,
    XIRR_BTN_UNLIT_HOVER_FRAME = 11,
    XIRR_BTN_UNLIT_HOVER_FACE = 12,
    XIRR_BTN_UNLIT_HOVER_LABEL = 13,
    XIRR_BTN_HELD_HOVER_FRAME = 14,
    XIRR_BTN_HELD_FACE = 15,
    XIRR_BTN_HELD_LABEL = 16,
    XIRR_BTN_PRESSED_PAIR = 17,     // paired with face 18; not drawn
    XIRR_BTN_PRESSED_FACE = 18,
    XIRR_BTN_PRESSED_LABEL = 19,
    XIRR_BTN_PRESSED_HOVER_FRAME = 20,
    XIRR_BTN_PRESSED_HOVER_FACE = 21,
    XIRR_BTN_PRESSED_HOVER_LABEL = 22,
    XIRR_BTN_DISABLED_PAIR = 23,    // paired with face 24; not drawn
    XIRR_BTN_DISABLED_FACE = 24,
    XIRR_BTN_DISABLED_LABEL = 25,
    XIRR_BUTTON_THEME_COLOURS = 26
};

// Background theme indices.
enum xirr_background_colour { XIRR_BG_LIGHT = 0, XIRR_BG_MIDDLE = 1, XIRR_BG_DARK = 2, XIRR_BACKGROUND_THEME_COLOURS = 3 };

// The themes in the order they are built.
enum xirr_theme_id {
    XIRR_THEME_RED = 0,
    XIRR_THEME_BROWN,
    XIRR_THEME_YELLOW,
    XIRR_THEME_YGREEN,
    XIRR_THEME_GREEN,
    XIRR_THEME_CYAN,
    XIRR_THEME_BLUE,
    XIRR_THEME_PURPLE,
    XIRR_THEME_GREY,
    XIRR_THEME_COUNT
};

struct xirr_button_theme {
    xirr_rgb colours[XIRR_BUTTON_THEME_COLOURS];
};

struct xirr_background_theme {
    xirr_rgb colours[XIRR_BACKGROUND_THEME_COLOURS];
};

// The tables in force; NULL until the first switch. Not owned (the tables live until exit).
extern const xirr_button_theme *active_button_theme;
extern const xirr_background_theme *active_background_theme;

// Builds the nine button themes, then the nine background themes. Called once at start-up.
void build_themes();
// Reads the configured value through the theme settings (theme_settings.h) and sets the pointer to the
// matching table; without built tables it falls back to Blue and logs at level 2.
void switch_background_theme();
void switch_button_theme();
// switch_background_theme, then switch_button_theme.
void switch_themes();

// The theme a configured value selects: 0 Yellow, 2 Red, 40 Brown, 50 YGreen, 60 Green, 70 Cyan,
// 80 Purple, 90 Grey, anything else (the menu stores 1) Blue. Cannot fail.
xirr_theme_id xirr_theme_for_value(int32_t value);
// The built tables by theme id; NULL before build_themes or for an id out of range.
const xirr_button_theme *xirr_button_theme_table(int id);
const xirr_background_theme *xirr_background_theme_table(int id);
// The theme's name ("Red" ... "Grey"); "" for an id out of range.
const char *xirr_theme_name(int id);
