// command_button.cpp - the text button's state rendering from the theme table, and the command button's
// click.
#include "command_button.h"

#include <wx/weakref.h>

#include <cstring>

#include "debug_log.h"
#include "font.h"
#include "themes.h"

int32_t xirr_button_copy_label(char *out, const char *text)
{
    int32_t n = 0;
    if (text) {
        // The limit counts kept bytes, not bytes read: "a\tb" gives "ab" and returns 2. Bytes of
        // 128 and up pass through, so UTF-8 characters keep all their bytes.
        for (const unsigned char *p = (const unsigned char *)text; *p && n < XIRR_BUTTON_TEXT_MAX; p++) {
            if (*p < 32 || *p == 127) continue;
            out[n++] = (char)*p;
        }
    }
    out[n] = 0;
    return n;
}

const xirr_button_theme *xirr_current_button_theme(void)
{
    // Before any theme switch, active_button_theme is null, and the Blue table stands in for it.
    return active_button_theme ? active_button_theme : xirr_button_theme_table(XIRR_THEME_BLUE);
}

// ---- [xirr_button] ------------------------------------------------------------------------------

xirr_button::xirr_button(wxWindow *parent, wxWindowID id) : xirr_image_button(parent, id), highlight(1)
{
    memset(label, 0, sizeof label);
}

xirr_button::~xirr_button() {}

void xirr_button::set_label(const char *text)
{
    xirr_button_copy_label(label, text);
    render_states();
}

void xirr_button::set_highlight(int flag)
{
    highlight = flag;
    render_states();
}

void xirr_button::resized(int size_changed)
{
    if (size_changed) render_states();
}

void xirr_button::render_states()
{
    const xirr_button_theme *t = xirr_current_button_theme();
    if (!t) return;
    // held picks the pressed looks: index 0 for a toggle-mode button, index 1 for a push button.
    const int held = toggle_mode ? 0 : 1;
    const int lit = highlight ? 1 : 0;
    // Pressed, pressed under the mouse, normal, normal under the mouse, disabled.
    static const xirr_button_look pressed[2] = {{18, -1, 19, XIRR_BEVEL_SUNKEN}, {15, -1, 16, XIRR_BEVEL_SUNKEN}};
    static const xirr_button_look pressed_hover[2] = {{21, 20, 22, XIRR_BEVEL_SUNKEN}, {15, 14, 16, XIRR_BEVEL_SUNKEN}};
    static const xirr_button_look normal[2] = {{9, -1, 10, XIRR_BEVEL_RAISED}, {3, -1, 4, XIRR_BEVEL_RAISED}};
    static const xirr_button_look normal_hover[2] = {{12, 11, 13, XIRR_BEVEL_RAISED}, {6, 5, 7, XIRR_BEVEL_RAISED}};
    static const xirr_button_look disabled = {24, -1, 25, XIRR_BEVEL_RAISED};
    // For example, a lit push button (toggle_mode 0, highlight 1) takes pressed[1],
    // pressed_hover[1], normal[1] and normal_hover[1]. disabled is shared by all buttons.
    const xirr_button_look looks[5] = {pressed[held], pressed_hover[held], normal[lit], normal_hover[lit], disabled};
    // The lambda captures nothing, so it can be passed as a plain function, with this as its
    // context. It draws the label into each state bitmap in that look's colour.
    render_looks(t->colours, looks, [](void *self, xirr_bitmap *target, const xirr_rgb *colour) {
        xirr_button *b = static_cast<xirr_button *>(self);
        b->draw_centered_label(target, b->label, colour);
    }, this);
}

void xirr_button::draw_centered_label(xirr_bitmap *target, const char *text, const xirr_rgb *colour)
{
    if (!target || !text || !label_font) return;
    const wxSize size = GetSize();
    const int32_t n = fit_label_length(label_font, text, size.x);
    char shown[XIRR_BUTTON_TEXT_MAX + 1];
    int32_t k = 0;
    // n leading bytes fit the width. The copy also stops at the end of text and at the buffer's
    // size, so a short label or a large n cannot overrun shown.
    while (k < n && k < XIRR_BUTTON_TEXT_MAX && text[k]) {
        shown[k] = text[k];
        k++;
    }
    shown[k] = 0;
    int tw = 0, th = 0;
    target->GetTextExtent(label_font, shown, &tw, &th);
    // The text is centred on the middle. For example, a 100-wide button and 40-wide text give x =
    // 50 - 20 = 30. Text wider than the button would get a negative x, and the clamp below pins it
    // to the left edge.
    int x = size.x / 2 - tw / 2;
    int y = size.y / 2 - th / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    target->DrawTextTransparent(label_font, shown, x, y, colour);
}

// ---- [xirr_command_button] ----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_command_button, xirr_button)
    EVT_BUTTON(wxID_ANY, xirr_command_button::button_handler)
wxEND_EVENT_TABLE()

xirr_command_button::xirr_command_button(wxWindow *parent, xirr_button_command_sink *sink_)
    : xirr_button(parent, wxID_ANY), sink(sink_)
{
    memset(command, 0, sizeof command);
    // Until set_label_and_command enables it, a click forwards no command.
    set_enabled(0);
}

xirr_command_button::~xirr_command_button() {}

// Unlike labels, commands keep control characters. They are cut at XIRR_BUTTON_TEXT_MAX bytes, so
// out must hold one byte more.
static void copy_command(char *out, const char *text)
{
    size_t n = 0;
    if (text) {
        while (n < XIRR_BUTTON_TEXT_MAX && text[n]) n++;
        memcpy(out, text, n);
    }
    out[n] = 0;
}

void xirr_command_button::blank()
{
    set_label("");
    command[0] = 0;
    set_enabled(0);
}

void xirr_command_button::set_label_and_command(const char *text, const char *new_command, int enabled)
{
    set_label(text);
    copy_command(command, new_command);
    set_enabled(enabled);
}

void xirr_command_button::button_handler(wxCommandEvent &event)
{
    // The command may close the connection or the window holding this button: keep only the sink (which
    // outlives the buttons) and a weak reference across it.
    xirr_button_command_sink *s = sink;
    // If the command destroys this button, alive becomes null.
    wxWeakRef<xirr_command_button> alive(this);
    if (state != XIRR_BUTTON_DISABLED) {
        if (s) {
            char line[XIRR_BUTTON_TEXT_MAX + 1];
            // The command is copied into a stack buffer, so the line handed to the sink stays
            // valid even if the button is freed or changed while the command runs.
            copy_command(line, command);
            s->run_button_command(line, 1);
        } else {
            XIRR_LOG(2, "Warning in xirr_command_button::button_handler(), no place to send the command to.\n");
        }
    }
    // A disabled button still reaches the focus and scroll steps below. Only a button with no sink
    // skips them.
    if (!s) return;
    // this is passed only while the button still exists.
    if (alive) s->transfer_focus_main(this);
    s->unlock_scroll();
}
