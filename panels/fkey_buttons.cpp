// fkey_buttons.cpp - the function-key row.
//
// Index:
//   [record]  parsing "bfN" records
//   [split]   the label over two lines
//   [button]  xirr_fkey_button: looks and click
//   [row]     xirr_fkey_manager
#include "fkey_buttons.h"

#include <wx/weakref.h>

#include <cstdio>
#include <cstring>

#include "command_button.h"
#include "debug_log.h"
#include "font.h"
#include "panel_services.h"
#include "themes.h"

// ---- [record] -----------------------------------------------------------------------------------

xirr_fkey_record_kind xirr_parse_fkey_record(const char *name, const char *data, int32_t *number, char *label,
                                             size_t label_size)
{
    // Both outputs are cleared first, so a bogus record leaves an empty label; *number keeps
    // whatever the tag parse put there (0 when no digit was read, or "bf" is missing).
    label[0] = 0;
    *number = 0;
    // The name must be "bf" followed by at least one digit; characters after the digits are not
    // checked, so "bf3x" reads as 3.
    if (!name || name[0] != 'b' || name[1] != 'f' || !xirr_button_tag_number(name + 2, number, nullptr))
        return XIRR_FKEY_RECORD_BOGUS;
    // A number clamped to INT32_MAX by the tag parse, as for "bf99999999999", lands here as bogus.
    if (*number < 1 || *number > 12) return XIRR_FKEY_RECORD_BOGUS;
    // Numbers 9 to 12 are well formed but name no button of this row, which holds only
    // XIRR_FKEY_BUTTONS.
    if (*number > XIRR_FKEY_BUTTONS) return XIRR_FKEY_RECORD_IGNORE;
    const char *p = data ? data : "";
    while (*p == '\n') p++;
    // Copies up to the next LF or the end, keeping room for the terminator: "\n\nHello\nmore" with
    // label_size 6 skips both LFs and gives "Hello".
    size_t n = 0;
    while (p[n] && p[n] != '\n' && n + 1 < label_size) n++;
    memcpy(label, p, n);
    label[n] = 0;
    // A first line left empty after the leading LFs, or a NULL payload, asks for a clear.
    return n ? XIRR_FKEY_RECORD_SET : XIRR_FKEY_RECORD_CLEAR;
}

// ---- [split] ------------------------------------------------------------------------------------

static int is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Copies at most n characters of text into out (cap bytes), TAB and LF as spaces.
static void copy_spaced(char *out, size_t cap, const char *text, size_t n)
{
    // k + 1 < cap keeps room for the NUL, and the text[k] test lets n exceed the string's length.
    size_t k = 0;
    while (k < n && k + 1 < cap && text[k]) {
        out[k] = (text[k] == '\t' || text[k] == '\n') ? ' ' : text[k];
        k++;
    }
    out[k] = 0;
}

// Line 1 is as much of the label as fits, broken at a blank when the first word fits; line 2 is what
// fits of the rest, shortened to a space near its end so a word is not shown cut when that is cheap.
void xirr_fkey_split_label(const xirr_glyph_coverage *const *glyphs, const char *label, int32_t width, char *line1,
                           char *line2)
{
    line1[0] = 0;
    line2[0] = 0;
    if (!label || !label[0]) return;
    const size_t len = strlen(label);
    // n is the count of leading characters that xirr_fit_label_glyphs reports as fitting in width
    // pixels.
    const size_t n = (size_t)xirr_fit_label_glyphs(glyphs, label, width);
    size_t first_word = 0;
    while (label[first_word] && !is_blank(label[first_word])) first_word++;

    const char *rest = nullptr;
    if (first_word > n) {
        copy_spaced(line1, XIRR_FKEY_LINE1_MAX + 1, label, n);
        rest = label + first_word;
    } else if (n >= len) {
        copy_spaced(line1, XIRR_FKEY_LINE1_MAX + 1, label, len);
    } else {
        // Here first_word <= n < len, so label[first_word] is a blank and the walk back stops
        // there at the latest. For "Go north now" with n 8, it stops at the blank at 8, the trim
        // leaves k 8, and the lines are "Go north" and "now".
        size_t k = n;
        while (!is_blank(label[k])) k--;  // stops at the latest at the blank ending the first word
        while (k > 0 && is_blank(label[k - 1])) k--;
        copy_spaced(line1, XIRR_FKEY_LINE1_MAX + 1, label, k);
        rest = label + k;
    }
    if (!rest) return;
    while (is_blank(*rest)) rest++;
    const int32_t m = xirr_fit_label_glyphs(glyphs, rest, width);
    copy_spaced(line2, XIRR_FKEY_LINE2_MAX + 1, rest, (size_t)(m < XIRR_FKEY_LINE2_MAX ? m : XIRR_FKEY_LINE2_MAX));
    if (m >= 2) {
        for (int32_t pos = m - 1; pos >= m - 3; pos--) {
            if (pos >= 1 && (size_t)pos < strlen(line2) && line2[pos] == ' ') line2[pos] = 0;
        }
    }
}

xirr_button_rect xirr_fkey_button_rect(int32_t x, int32_t y, int32_t height, int k)
{
    // Squares of side height - 5 (at least 1), 3 pixels apart: with height 30 the side is 25 and
    // button 2 starts at x + 59.
    const int32_t s = height - 5 > 1 ? height - 5 : 1;
    return {x + 3 + k * (s + 3), y + 3, s, s};
}

// ---- [button] -----------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(xirr_fkey_button, xirr_image_button)
    EVT_BUTTON(wxID_ANY, xirr_fkey_button::button_handler)
wxEND_EVENT_TABLE()

xirr_fkey_button::xirr_fkey_button(wxWindow *parent, int32_t button_number, xirr_panel_services *services_)
    : xirr_image_button(parent, button_number), active(0), number(button_number), services(services_)
{
    // Every text buffer is a valid empty string before set_label splits and renders from them.
    label[0] = alias[0] = caption[0] = line1[0] = line2[0] = 0;
    set_label(nullptr, 0);
}

xirr_fkey_button::~xirr_fkey_button()
{
    snprintf(caption, sizeof caption, "dead");
    snprintf(line1, sizeof line1, "dead");
    snprintf(line2, sizeof line2, "dead");
}

void xirr_fkey_button::set_label(const char *text, int active_flag)
{
    size_t n = 0;
    if (text) {
        // At most 400 bytes are kept; bytes below 32 other than TAB, and 127, are dropped, while
        // bytes from 128 up are kept.
        for (const unsigned char *p = (const unsigned char *)text; *p && n < XIRR_FKEY_LABEL_MAX; p++) {
            if ((*p < 32 && *p != '\t') || *p == 127) continue;  // the split turns TAB into a space
            label[n++] = (char)*p;
        }
    }
    label[n] = 0;
    snprintf(alias, sizeof alias, "f%02d", number);
    snprintf(caption, sizeof caption, "F%d", number);
    active = active_flag;
    // The split uses the button's current width, which is why resized splits again.
    xirr_fkey_split_label(label_font ? label_font->coverage_table() : nullptr, label, GetSize().x, line1, line2);
    render_states();
}

void xirr_fkey_button::set_active(int flag)
{
    active = flag;
    render_states();
}

void xirr_fkey_button::resized(int size_changed)
{
    xirr_fkey_split_label(label_font ? label_font->coverage_table() : nullptr, label, GetSize().x, line1, line2);
    render_states();
}

void xirr_fkey_button::render_states()
{
    const xirr_button_theme *t = xirr_current_button_theme();
    // Without a theme the looks are left as they were.
    if (!t) return;
    const int on = active ? 1 : 0;
    // A look's text colour is the two label lines' (-1: no lines); the caption is always white.
    static const xirr_button_look normal[2] = {{24, -1, -1, XIRR_BEVEL_RAISED}, {3, -1, 4, XIRR_BEVEL_RAISED}};
    static const xirr_button_look normal_hover[2] = {{9, 11, -1, XIRR_BEVEL_RAISED}, {6, 5, 7, XIRR_BEVEL_RAISED}};
    const xirr_button_look looks[5] = {
        {15, 14, 16, XIRR_BEVEL_SUNKEN}, {15, 14, 16, XIRR_BEVEL_SUNKEN}, normal[on], normal_hover[on],
        {24, -1, 25, XIRR_BEVEL_RAISED},
    };
    // The caption's and the first line's heights, measured once for the five looks.
    struct text_place {
        xirr_fkey_button *b;
        int ch, l1;
    } place = {this, 0, 0};
    // The lambda captures nothing, so the button and both heights reach it through place, passed
    // as its context pointer.
    if (button_font) button_font->get_text_extent(caption, nullptr, &place.ch);
    if (label_font) label_font->get_text_extent(line1, nullptr, &place.l1);
    render_looks(t->colours, looks, [](void *context, xirr_bitmap *target, const xirr_rgb *colour) {
        static const xirr_rgb white = {255, 255, 255};
        const text_place *p = static_cast<const text_place *>(context);
        xirr_fkey_button *b = p->b;
        if (button_font) target->DrawTextTransparent(button_font, b->caption, 2, 2, &white);
        if (b->active && colour && label_font) {
            target->DrawTextTransparent(label_font, b->line1, 2, p->ch + 1, colour);
            target->DrawTextTransparent(label_font, b->line2, 2, p->ch + p->l1, colour);
        }
    }, &place);
}

void xirr_fkey_button::button_handler(wxCommandEvent &event)
{
    xirr_panel_services *s = services;
    if (!s) return;
    // alive becomes null if the button is destroyed while the line is processed, so the focus is
    // handed over only while it still exists.
    wxWeakRef<xirr_fkey_button> alive(this);
    if (s->login_state() == XIRR_LOGIN_PLAYING) {
        // The word is sent from a local copy, so it does not live in the button during processing.
        char word[sizeof alias];
        memcpy(word, alias, sizeof word);
        s->process_input_line(word, 0, XIRR_INPUT_FROM_PLAYER);
    }
    if (alive) s->transfer_focus_main(this);
    // It goes through the local s, so it runs even when the button is gone.
    s->unlock_scroll();
}

// ---- [row] --------------------------------------------------------------------------------------

xirr_fkey_manager::xirr_fkey_manager(wxWindow *parent_window, xirr_panel_services *services)
    : xirr_button_panel(parent_window)
{
    // Buttons are numbered 1 to 8, which is also their window id and the digits of their alias.
    for (int i = 0; i < XIRR_FKEY_BUTTONS; i++) buttons[i] = new xirr_fkey_button(parent_window, i + 1, services);
}

// The buttons belong to the parent window, which deletes them.
xirr_fkey_manager::~xirr_fkey_manager() {}

void xirr_fkey_manager::setup_button(const char *name, const char *data)
{
    static char label[6000];  // the first line, at most 5999 characters; main thread only
    int32_t n = 0;
    switch (xirr_parse_fkey_record(name, data, &n, label, sizeof label)) {
    case XIRR_FKEY_RECORD_BOGUS:
        // n is the number parsed, 0 when there were no digits.
        XIRR_LOG(2, "Warning in xirr_fkey_manager::setup_button(), requested button number %d is bogus.  Ignoring.\n", n);
        break;
    case XIRR_FKEY_RECORD_IGNORE:
        break;
    case XIRR_FKEY_RECORD_SET:
        // The parse returns SET or CLEAR only for numbers 1 to XIRR_FKEY_BUTTONS, so n - 1 indexes
        // a real button.
        buttons[n - 1]->set_label(label, 1);
        break;
    case XIRR_FKEY_RECORD_CLEAR:
        buttons[n - 1]->clear_label();
        break;
    }
}

void xirr_fkey_manager::set_active(int flag)
{
    for (xirr_fkey_button *b : buttons) b->set_active(flag);
}

void xirr_fkey_manager::clear_all()
{
    for (xirr_fkey_button *b : buttons) b->clear_label();
}

void xirr_fkey_manager::show(int flag) { show_buttons(flag); }

void xirr_fkey_manager::layout()
{
    // Every button is placed from the row's origin and height, so a change of row height reshapes
    // all eight.
    for (int k = 0; k < XIRR_FKEY_BUTTONS; k++) {
        const xirr_button_rect r = xirr_fkey_button_rect(x, y, height, k);
        buttons[k]->set_position_and_size(r.x, r.y, r.w, r.h);
    }
}
