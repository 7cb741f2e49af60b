// size_commands.h - the colour, font and size commands: the ANSI palette, the main font size, the two
// font dialogs, the automap cell size and the heights of the input and channel windows. They are frame
// operations (main_frame.h, implemented in size_commands.cpp and display_toggles.cpp), reached from the
// Themes and Maps menus and from the input line's size keys through the frame's input services
// (input_services.cpp). Each palette item (select_default_colors and its three sisters) stores
// font_colors_setting, selects its menu item, makes its palette current and says so in the main window.
//
// Every size these commands make stays inside the range a character file may hold, so a size the player
// reaches is never thrown away at the next load: the main font between 3 and 150 points (the font dialogs
// clamp their choice the same way), the automap cell at most 400, the input window 24 to 800 and the
// channel window 10 to 80. At a limit the command changes nothing (logged at debug level 2).
#pragma once

#include <cstdint>

#include "input_hooks.h"

class wxFont;
class xirr_mw;

#define XIRR_FONT_SIZE_START 10  // the main font's size before any character's record is current
#define XIRR_FONT_SIZE_MIN 3
#define XIRR_FONT_SIZE_MAX 150
#define XIRR_AUTOMAP_SIZE_MAX 400
#define XIRR_AUTOMAP_SIZE_MIN 5
#define XIRR_INPUT_HEIGHT_MIN 24
#define XIRR_INPUT_HEIGHT_MAX 800
#define XIRR_INPUT_HEIGHT_STEP 12
#define XIRR_CHANNEL_HEIGHT_MIN 10
#define XIRR_CHANNEL_HEIGHT_MAX 80
#define XIRR_CHANNEL_HEIGHT_STEP 5
// The sizes a font is handed to the toolkit at: a stored size is kept as it is in the record (and so in
// default_font_size), but a font is only ever rendered at a size it can be (a hostile file must not ask for 0
// or 100000 points).
#define XIRR_FONT_RENDER_MIN 1
#define XIRR_FONT_RENDER_MAX 400

// A point size from a font dialog brought into XIRR_FONT_SIZE_MIN..XIRR_FONT_SIZE_MAX. Cannot fail.
int32_t xirr_clamp_font_size(int32_t points);

// The one way the main font changes, whoever asks: the size keys and the Bigger and Smaller Font items,
// the font dialog, and a character's fonts applied at login (the configuration store's font hook).
// The current record's font_size, the size's one home (default_font_size() reads it), takes points;
// main_font takes the face name, style, weight and underline of face (NULL keeps its own) and points
// (brought into XIRR_FONT_RENDER_MIN..MAX), its glyphs built again only when one of them changed. With
// a frame, every panel that draws with the main font then takes it once (xirr_mw::apply_main_font):
// glyph widths, line height, wrapping and each display's kept bitmap follow the new glyphs, and the
// record stores the font's description. The store's hook passes no frame: the store applies the
// record's fonts first and has the frame hand them out afterwards (its apply_main_font effect), so a
// login also updates the displays once. Returns 1 when the glyphs were built again, 0 when the font
// was already so (or there is no main font).
int xirr_change_main_font(xirr_mw *frame, int32_t points, const wxFont *face);

// The same one way for the button font, whoever asks (the button font dialog, a character's fonts
// applied at login): the current record's button_font_size takes points; button_font takes face's
// attributes (NULL keeps its own) at points and label_font at points + 2 (both brought into
// XIRR_FONT_RENDER_MIN..MAX), each rebuilt only when something changed; with a frame, every panel that
// draws with them takes them (xirr_mw::apply_button_font), and the record stores the description.
void xirr_change_button_font(xirr_mw *frame, int32_t points, const wxFont *face);

// What the font dialogs do on OK, apart from the dialog itself: the main font or the button and label
// fonts (the label two points larger), the size clamped, through xirr_change_main_font or
// xirr_change_button_font. frame must not be NULL.
void xirr_apply_chosen_main_font(xirr_mw *frame, const wxFont &chosen);
void xirr_apply_chosen_button_font(xirr_mw *frame, const wxFont &chosen);

// Runs one of the input line's size keys on frame (the input services call it). A NULL frame or an
// action outside the enumeration does nothing.
void xirr_run_size_action(xirr_mw *frame, xirr_input_size_action action);
