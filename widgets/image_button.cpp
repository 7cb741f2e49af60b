// image_button.cpp - the image button: the pure mouse state machine and label fitting, the bevel
// painter, and the thin toolkit shell that maps mouse events and blits the chosen state bitmap.
#include "image_button.h"

#include <wx/app.h>
#include <wx/weakref.h>

#include "debug_log.h"
#include "font.h"

// ---- [pure decisions] ---------------------------------------------------------------------------

xirr_button_step xirr_button_mouse_step(int32_t state, int32_t hover, int32_t toggle_mode, xirr_button_mouse event)
{
    // The step starts as no change: a disabled button ignores every event, its hover included, so
    // it never clicks or repaints.
    xirr_button_step s = {state, hover, 0, 0};
    if (state == XIRR_BUTTON_DISABLED) return s;
    if (event == XIRR_MOUSE_LEAVE) s.hover = 0;
    if (event == XIRR_MOUSE_ENTER) s.hover = 1;
    // In toggle mode a press of any button flips between pressed and normal and clicks; releases
    // change nothing, so the button stays as the press left it.
    if (toggle_mode) {
        if (event == XIRR_MOUSE_LEFT_DOWN || event == XIRR_MOUSE_OTHER_DOWN) {
            s.state = state == XIRR_BUTTON_PRESSED ? XIRR_BUTTON_NORMAL : XIRR_BUTTON_PRESSED;
            s.click = 1;
        }
    } else {
        // Outside toggle mode only the left button acts, and the click comes on the press, not on
        // the release; other presses, releases, double clicks, wheel and motion change nothing
        // here.
        switch (event) {
        case XIRR_MOUSE_LEAVE:
            s.state = XIRR_BUTTON_NORMAL;  // moving out of a held button releases it without a second click
            s.hover = 0;
            break;
        case XIRR_MOUSE_LEFT_DOWN:
            s.state = XIRR_BUTTON_PRESSED;
            s.click = 1;
            break;
        case XIRR_MOUSE_LEFT_UP:
            s.state = XIRR_BUTTON_NORMAL;
            break;
        default:
            break;
        }
    }
    // Motion over a button already hovered gives no change and so no repaint.
    s.repaint = (s.state != state || s.hover != hover) ? 1 : 0;
    return s;
}

// Widths only grow as characters are added, so one pass summing glyph widths gives the same answer as
// measuring every prefix again.
int32_t xirr_fit_label_glyphs(const xirr_glyph_coverage *const *glyphs, const char *text, int32_t width)
{
    // NULL or empty text counts as 1 character.
    if (!text || !text[0]) return 1;
    // One pixel of room is kept at each side. With width 20 and glyphs 6 wide, "ABCD" sums 6, 12,
    // 18 (not above 18), then 24 at D, so 3 characters fit.
    const int64_t room = (int64_t)width - 2;
    int64_t used = 0;
    // At most 254 characters are measured; longer text that fits returns 254.
    for (int32_t n = 1; n <= 254; n++) {
        const unsigned char c = (unsigned char)text[n - 1];
        const xirr_glyph_coverage *g = (glyphs && c < XIRR_GLYPH_COUNT) ? glyphs[c] : nullptr;
        if (g) used += g->width;
        // At least 1 character is returned even when the first glyph alone is too wide; characters
        // without a glyph add no width.
        if (used > room) return n - 1 > 1 ? n - 1 : 1;
        if (!text[n]) return n;
    }
    return 254;
}

void xirr_bevel_colours(const xirr_rgb *face, xirr_rgb *light, xirr_rgb *dark)
{
    const uint32_t in[3] = {face->red, face->green, face->blue};
    uint32_t l[3], d[3];
    for (int i = 0; i < 3; i++) {
        const uint64_t c = in[i];
        // Dark is half the face and light is (3c + 96) / 2, capped at 255: a channel of 100 gives
        // dark 50 and light 198; 140 gives 516, which reaches 512, so 255.
        d[i] = (uint32_t)(c / 2);
        l[i] = 3 * c + 96 < 512 ? (uint32_t)((3 * c + 96) / 2) : 255;
    }
    *light = {l[0], l[1], l[2]};
    *dark = {d[0], d[1], d[2]};
}

// One hook for all buttons, played after every click's handlers; NULL plays nothing.
static xirr_click_sound_fn click_sound = nullptr;

void xirr_set_button_click_sound(xirr_click_sound_fn play) { click_sound = play; }

xirr_click_sound_fn xirr_get_button_click_sound(void) { return click_sound; }

// ---- [the toolkit class] ------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_image_button, xirr_embedded_window)
    EVT_MOUSE_EVENTS(xirr_image_button::handle_mouse)
wxEND_EVENT_TABLE()

xirr_image_button::xirr_image_button(wxWindow *parent, wxWindowID id)
    : xirr_embedded_window(parent, id, "image button", wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      has_normal_hover(0), has_pressed_hover(0), toggle_mode(0), state(XIRR_BUTTON_NORMAL), hover(0),
      handler_depth(0)
{
}

xirr_image_button::~xirr_image_button() {}

void xirr_image_button::set_enabled(int flag)
{
    // Enabling always returns to normal, also a button that was pressed in toggle mode.
    hover = 0;
    state = flag ? XIRR_BUTTON_NORMAL : XIRR_BUTTON_DISABLED;
    refresh();
}

void xirr_image_button::set_state(int32_t new_state)
{
    // The value is not checked: current_bitmap shows the disabled bitmap for any state other than
    // pressed or normal.
    state = new_state;
    refresh();
}

void xirr_image_button::set_normal_bitmap(const xirr_bitmap &b)
{
    normal_bitmap = b;
    refresh();
}

void xirr_image_button::set_normal_hover_bitmap(const xirr_bitmap &b)
{
    normal_hover_bitmap = b;
    // Until a hover bitmap is set, the hovered button shows its plain bitmap.
    has_normal_hover = 1;
    refresh();
}

void xirr_image_button::set_pressed_bitmap(const xirr_bitmap &b)
{
    pressed_bitmap = b;
    refresh();
}

void xirr_image_button::set_pressed_hover_bitmap(const xirr_bitmap &b)
{
    pressed_hover_bitmap = b;
    has_pressed_hover = 1;
    refresh();
}

void xirr_image_button::set_disabled_bitmap(const xirr_bitmap &b)
{
    disabled_bitmap = b;
    refresh();
}

void xirr_image_button::render_looks(const xirr_rgb *colours, const xirr_button_look looks[5],
                                     void (*draw_text)(void *context, xirr_bitmap *target, const xirr_rgb *colour),
                                     void *context)
{
    const wxSize size = GetSize();
    xirr_bitmap scratch(size.x, size.y);
    // Looks are taken in the order pressed, pressed-hover, normal, normal-hover, disabled; their
    // fields index colours, and a negative frame or text index draws no frame or passes no colour.
    // draw_face clears the scratch, so nothing of one look is left in the next.
    for (int i = 0; i < 5; i++) {
        const xirr_button_look &l = looks[i];
        draw_face(&scratch, &colours[l.face], l.bevel);
        if (l.frame >= 0) draw_widget_frame(&scratch, &colours[l.frame], size.x, size.y);
        if (draw_text) draw_text(context, &scratch, l.text >= 0 ? &colours[l.text] : nullptr);
        switch (i) {
        case 0: set_pressed_bitmap(scratch); break;
        case 1: set_pressed_hover_bitmap(scratch); break;
        case 2: set_normal_bitmap(scratch); break;
        case 3: set_normal_hover_bitmap(scratch); break;
        default: set_disabled_bitmap(scratch); break;
        }
    }
}

bool xirr_image_button::Show(bool show)
{
    // A button shown again draws its plain look until the mouse enters.
    hover = 0;
    return xirr_embedded_window::Show(show);
}

void xirr_image_button::flash() { flash_start(); }

void xirr_image_button::draw_face(xirr_bitmap *target, const xirr_rgb *face, int32_t style)
{
    if (!target || !face) return;
    const wxSize size = GetSize();
    target->Clear(face);
    // The face colour fills the whole bitmap first, then the bevel is drawn over its edges.
    draw_bevel(target, size.x, size.y, face, style);
}

void xirr_image_button::draw_bevel(xirr_bitmap *target, int32_t w, int32_t h, const xirr_rgb *face, int32_t style)
{
    // Raised puts the light colour top-left and the dark bottom-right; every other style but none
    // reverses them.
    if (!target || !face || style == XIRR_BEVEL_NONE) return;
    xirr_rgb light, dark;
    xirr_bevel_colours(face, &light, &dark);
    const xirr_rgb *top_left = style == XIRR_BEVEL_RAISED ? &light : &dark;
    const xirr_rgb *bottom_right = style == XIRR_BEVEL_RAISED ? &dark : &light;
    xirr_bitmap_pixels px(*target);
    const xirr_pixel_view *v = &px.view;
    // Two lines on each side: outer at 0 and w - 1 / h - 1, inner at 1 and w - 2 / h - 2. The
    // top-left lines start one pixel in, so pixel (0, 0) keeps the face colour.
    xirr_pv_draw_line(v, 0, 1, 0, h - 1, top_left);
    xirr_pv_draw_line(v, 1, 1, 1, h - 2, top_left);
    xirr_pv_draw_line(v, 1, 0, w - 1, 0, top_left);
    xirr_pv_draw_line(v, 1, 1, w - 2, 1, top_left);
    xirr_pv_draw_line(v, w - 1, 1, w - 1, h - 1, bottom_right);
    xirr_pv_draw_line(v, w - 2, 2, w - 2, h - 2, bottom_right);
    xirr_pv_draw_line(v, 1, h - 1, w - 1, h - 1, bottom_right);
    xirr_pv_draw_line(v, 2, h - 2, w - 2, h - 2, bottom_right);
}

int32_t xirr_image_button::fit_label_length(const xirr_font *font, const char *text, int32_t width)
{
    if (!font) return 1;
    return xirr_fit_label_glyphs(font->coverage_table(), text, width);
}

void xirr_image_button::apply_mouse(xirr_button_mouse event)
{
    const xirr_button_step s = xirr_button_mouse_step(state, hover, toggle_mode, event);
    state = s.state;
    hover = s.hover;
    if (s.click) {
        // The click's handlers may run a command that destroys this button (and the window it sits in):
        // hold a weak reference around them and touch nothing of the button once it is gone.
        wxWeakRef<xirr_image_button> alive(this);
        // While the depth is above 0, destroy_deferred only hides the button and schedules it for
        // destruction, so it outlives the handlers. The sound function is read before the check
        // and plays even when the button is gone.
        handler_depth++;
        wxCommandEvent click(wxEVT_BUTTON, 0);
        click.SetEventObject(this);
        ProcessWindowEvent(click);
        if (xirr_click_sound_fn play = click_sound) play();
        if (!alive) return;
        handler_depth--;
    }
    // The repaint follows the handlers, so a state they set through set_state has already
    // refreshed.
    if (s.repaint) refresh();
}

void xirr_image_button::handle_mouse(wxMouseEvent &event)
{
    xirr_button_mouse m;
    const wxEventType t = event.GetEventType();
    // Double clicks of every button become their own kind, which the step ignores; other presses
    // and releases map to the other-button kinds, and anything left counts as motion.
    if (t == wxEVT_ENTER_WINDOW) m = XIRR_MOUSE_ENTER;
    else if (t == wxEVT_LEAVE_WINDOW) m = XIRR_MOUSE_LEAVE;
    else if (t == wxEVT_LEFT_DOWN) m = XIRR_MOUSE_LEFT_DOWN;
    else if (t == wxEVT_LEFT_UP) m = XIRR_MOUSE_LEFT_UP;
    else if (t == wxEVT_LEFT_DCLICK || t == wxEVT_RIGHT_DCLICK || t == wxEVT_MIDDLE_DCLICK || t == wxEVT_AUX1_DCLICK ||
             t == wxEVT_AUX2_DCLICK)
        m = XIRR_MOUSE_DOUBLE_CLICK;
    else if (event.ButtonDown()) m = XIRR_MOUSE_OTHER_DOWN;
    else if (event.ButtonUp()) m = XIRR_MOUSE_OTHER_UP;
    else if (t == wxEVT_MOUSEWHEEL) m = XIRR_MOUSE_WHEEL;
    else m = XIRR_MOUSE_MOTION;
    apply_mouse(m);
}

void xirr_image_button::destroy_deferred()
{
    // Inside a click's handlers the button is hidden and left to the application to delete later;
    // without an application, or outside handlers, it is destroyed at once.
    if (handler_depth > 0) {
        Hide();
        if (wxTheApp) {
            wxTheApp->ScheduleForDestruction(this);
            return;
        }
    }
    Destroy();
}

const xirr_bitmap *xirr_image_button::current_bitmap() const
{
    if (state == XIRR_BUTTON_PRESSED) return (has_pressed_hover && hover) ? &pressed_hover_bitmap : &pressed_bitmap;
    if (state == XIRR_BUTTON_NORMAL) return (has_normal_hover && hover) ? &normal_hover_bitmap : &normal_bitmap;
    return &disabled_bitmap;
}

void xirr_image_button::repaint_internal(xirr_bitmap *target)
{
    if (!target) return;
    target->DrawBitmapIgnoreAlpha(const_cast<xirr_bitmap *>(current_bitmap()), 0, 0);
    // While a flash runs, a 1-pixel frame alternates with the steps left: 16 draws black, 15
    // white.
    if (flash_remaining > 0) {
        static const xirr_rgb white = {255, 255, 255}, black = {0, 0, 0};
        const wxSize size = GetSize();
        draw_widget_frame(target, (flash_remaining & 1) ? &white : &black, size.x, size.y);
    }
}

// Keeps the button in the animation list while flash steps remain.
int xirr_image_button::animation_callback(int ms) { return flash_tick(ms); }
