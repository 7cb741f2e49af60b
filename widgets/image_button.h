// image_button.h - xirr_image_button, the base of every button: five prepared state bitmaps, the mouse
// state machine that turns presses into a click event and a click sound, the outline blink, and the
// face, bevel and label-fitting helpers the button renderers share.
//
// The mouse state machine and the label fitting are pure functions (xirr_button_mouse_step,
// xirr_fit_label_glyphs) so they are tested from event tables without a display; the toolkit class only
// maps toolkit events onto them and picks the bitmap to blit.
//
// The click goes out at the press, never the release: a toolkit command event of the button-clicked type
// (id 0, event object the button) processed by the button itself first, so a subclass's handler or the
// parents see it before the mouse handler goes on. A handler may end with the button destroyed (a
// command that closes the window holding it): the mouse handler holds a weak reference around the click
// and touches nothing of the button once it is gone. Owners that remove a button from inside its own
// click use destroy_deferred, which hides it now and leaves the delete to the toolkit's pending-delete
// list, run at the next idle time, after the handler has returned.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "bitmap.h"
#include "embedded_window.h"

class xirr_font;

// Values of xirr_image_button::state.
enum xirr_button_state : int32_t { XIRR_BUTTON_NORMAL = 0, XIRR_BUTTON_PRESSED = 1, XIRR_BUTTON_DISABLED = 2 };

// Bevel styles of draw_face and draw_bevel.
enum xirr_bevel_style : int32_t { XIRR_BEVEL_NONE = 0, XIRR_BEVEL_RAISED = 1, XIRR_BEVEL_SUNKEN = 2 };

// The mouse events the state machine tells apart.
enum xirr_button_mouse : int32_t {
    XIRR_MOUSE_ENTER,
    XIRR_MOUSE_LEAVE,
    XIRR_MOUSE_LEFT_DOWN,
    XIRR_MOUSE_LEFT_UP,
    XIRR_MOUSE_OTHER_DOWN,    // middle, right or an extra button pressed
    XIRR_MOUSE_OTHER_UP,
    XIRR_MOUSE_DOUBLE_CLICK,  // the toolkit's report of a quick second press: not a press
    XIRR_MOUSE_MOTION,
    XIRR_MOUSE_WHEEL
};

// One step of the state machine: the new state and hover, whether a click (event and sound) goes out,
// and whether the button must be repainted (state or hover changed).
struct xirr_button_step {
    int32_t state;
    int32_t hover;
    int32_t click;
    int32_t repaint;
};

// The button's answer to one mouse event. A disabled button (state 2) ignores everything. Enter and
// leave set the hover. In toggle mode any button-down flips between normal and pressed and clicks;
// otherwise a left press goes to pressed and clicks, a left release or leaving goes back to normal.
// Cannot fail.
xirr_button_step xirr_button_mouse_step(int32_t state, int32_t hover, int32_t toggle_mode, xirr_button_mouse event);

// How many leading characters of text fit in width - 2 pixels when measured with the glyph table
// (characters without a glyph are 0 wide): at least 1, at most 254. NULL or empty text gives 1.
int32_t xirr_fit_label_glyphs(const xirr_glyph_coverage *const *glyphs, const char *text, int32_t width);

// The two bevel shades of a face colour: dark = c / 2, light = min(255, (3c + 96) / 2) per channel.
void xirr_bevel_colours(const xirr_rgb *face, xirr_rgb *light, xirr_rgb *dark);

// One of the five looks a button renders: theme colour entries for its face, frame (-1 none) and text
// (-1 none), and its bevel (xirr_bevel_style).
struct xirr_button_look {
    int8_t face, frame, text, bevel;
};

// The click sound. The client installs a function that starts one click (it makes the sound object,
// which registers itself for playing; widgets never include audio); NULL, the default, keeps the
// buttons silent.
typedef void (*xirr_click_sound_fn)(void);
void xirr_set_button_click_sound(xirr_click_sound_fn play);
xirr_click_sound_fn xirr_get_button_click_sound(void);

class xirr_image_button : public xirr_embedded_window {
public:
    // An embedded window named "image button", 20 x 20 at the default position, no border; state normal,
    // no hover, toggle mode off, five 16 x 16 bitmaps.
    xirr_image_button(wxWindow *parent, wxWindowID id);
    virtual ~xirr_image_button();

    // hover = 0; state normal when flag is nonzero, else disabled; repaint.
    void set_enabled(int flag);
    // Stores state (0, 1 or 2) as given; repaint.
    void set_state(int32_t new_state);
    // Each stores an independent copy; the two hover setters also mark their look as present. Repaint.
    void set_normal_bitmap(const xirr_bitmap &b);
    void set_normal_hover_bitmap(const xirr_bitmap &b);
    void set_pressed_bitmap(const xirr_bitmap &b);
    void set_pressed_hover_bitmap(const xirr_bitmap &b);
    void set_disabled_bitmap(const xirr_bitmap &b);

    // Clears the hover (a hidden button reappears in its plain look), then the toolkit's Show.
    bool Show(bool show = true) override;
    // Starts the standard outline blink (16 steps of 200 ms, white on odd steps, black on even).
    void flash();

    // Clears target to face and draws the bevel, sized by the button's current window size.
    void draw_face(xirr_bitmap *target, const xirr_rgb *face, int32_t style);
    // Renders the five state bitmaps at the current window size, in the order pressed, pressed under the
    // mouse, normal, normal under the mouse, disabled: each look's face, bevel and frame from colours
    // (the theme's table), then draw_text(context, bitmap, the look's text colour or NULL) for the
    // owner's text. One scratch bitmap serves all five; each is stored as its setter stores it.
    void render_looks(const xirr_rgb *colours, const xirr_button_look looks[5],
                      void (*draw_text)(void *context, xirr_bitmap *target, const xirr_rgb *colour), void *context);
    // The two-pixel bevel of a w x h face: style 0 nothing, 1 raised (light top and left), any other
    // sunken. The corner pixel (0, 0) keeps the face colour.
    static void draw_bevel(xirr_bitmap *target, int32_t w, int32_t h, const xirr_rgb *face, int32_t style);
    // xirr_fit_label_glyphs with the font's glyphs; a NULL font gives 1.
    static int32_t fit_label_length(const xirr_font *font, const char *text, int32_t width);

    // Runs one mouse event through the state machine: click event, click sound, repaint as it says.
    // handle_mouse maps toolkit events onto this; tests call it directly.
    void apply_mouse(xirr_button_mouse event);
    void handle_mouse(wxMouseEvent &event);

    // Destroys the button now, or, while its own mouse handler is running, hides it and schedules the
    // delete on the toolkit's pending-delete list (run at the next idle time).
    void destroy_deferred();

    void repaint_internal(xirr_bitmap *target) override;
    int animation_callback(int ms) override;

    // The bitmap the current state and hover select (never NULL).
    const xirr_bitmap *current_bitmap() const;

    xirr_bitmap normal_bitmap;
    xirr_bitmap normal_hover_bitmap;
    int32_t has_normal_hover;
    xirr_bitmap pressed_bitmap;
    xirr_bitmap pressed_hover_bitmap;
    int32_t has_pressed_hover;
    xirr_bitmap disabled_bitmap;
    int32_t toggle_mode;  // nonzero: every press flips normal and pressed; owners set it after construction
    int32_t state;        // xirr_button_state
    int32_t hover;        // nonzero while the mouse is over the button
    int32_t handler_depth;  // mouse handlers running on this button (destroy_deferred waits for 0)

private:
    wxDECLARE_EVENT_TABLE();
};
