// hint_buttons.cpp - the server's hint buttons: record parsing and stacking as pure functions, and the
// thin panel over twelve command buttons.
#include "hint_buttons.h"

#include <cstring>

#include "command_button.h"
#include "debug_log.h"

int xirr_parse_hint_record(const char *name, const char *data, xirr_hint_record *out)
{
    // The record is reset first, so a failed parse logs number 0 unless a number was read.
    out->number = 0;
    out->ignored = 0;
    out->label[0] = 0;
    out->command = "";
    const char *end = nullptr;
    // Names look like "b3" for button 3; a 't' straight after the number, as in "b3t", marks the
    // record to be ignored.
    if (!name || name[0] != 'b' || !xirr_button_tag_number(name + 1, &out->number, &end)) return 0;
    if (out->number < 1 || out->number > XIRR_HINT_BUTTONS) return 0;
    if (*end == 't') out->ignored = 1;
    if (!data) data = "";
    size_t n = 0;
    while (data[n] && data[n] != '\n' && n < sizeof out->label - 1) n++;
    memcpy(out->label, data, n);
    out->label[n] = 0;
    // The command is everything after the first LF; data with no LF gives an empty command, which
    // clears the button.
    const char *lf = strchr(data, '\n');
    if (lf) out->command = lf + 1;
    return 1;
}

void xirr_hint_button_layout(int32_t x, int32_t y, const int present[XIRR_HINT_BUTTONS],
                             xirr_button_rect out[XIRR_HINT_BUTTONS])
{
    int32_t p = y;
    for (int i = 0; i < XIRR_HINT_BUTTONS; i++) {
        if (!present[i]) {
            out[i] = {x, p, 0, 0};
            continue;
        }
        // A run of present buttons starts 16 pixels lower; buttons are 26 high on a 33-pixel step.
        // With buttons 1, 2 and 4 present, they sit at y + 16, y + 49 and y + 98.
        if (i == 0 || !present[i - 1]) p += 16;  // a gap above each run of present buttons
        out[i] = {x, p, XIRR_HINT_COLUMN_WIDTH, 26};
        p += 33;
    }
}

xirr_hint_buttons::xirr_hint_buttons(wxWindow *parent_window, xirr_panel_services *services)
    : xirr_button_panel(parent_window), sink(services)
{
    // All twelve buttons share the one command sink.
    for (int i = 0; i < XIRR_HINT_BUTTONS; i++) buttons[i] = new xirr_command_button(parent_window, &sink);
}

// The buttons belong to the parent window, which deletes them.
xirr_hint_buttons::~xirr_hint_buttons() {}

void xirr_hint_buttons::reset()
{
    // Every button is emptied, then the stack is laid out again so the gaps close.
    for (xirr_command_button *b : buttons) b->set_label_and_command("", "", 0);
    if (visible) layout();
}

void xirr_hint_buttons::set_defaults()
{
    buttons[0]->set_label_and_command("Connect", "connect", 1);
    buttons[0]->set_highlight(1);
    buttons[XIRR_HINT_BUTTONS - 1]->set_label_and_command("Quit", "quit", 1);
    buttons[XIRR_HINT_BUTTONS - 1]->set_highlight(1);
    if (visible) layout();
}

void xirr_hint_buttons::setup_button(const char *name, const char *data)
{
    // Large enough for a 5999-character label; records arrive one at a time on the main thread.
    static xirr_hint_record r;
    if (!xirr_parse_hint_record(name, data, &r)) {
        // The logged number is 0 when the name did not parse, else the out-of-range number.
        XIRR_LOG(2, "Warning in xirr_hint_buttons::setup_button(), requested button number %d is bogus.  Ignoring.\n",
                 r.number);
        return;
    }
    if (r.ignored) return;
    xirr_command_button *b = buttons[r.number - 1];
    // A command gives the button its label and a highlight; an empty command empties the button
    // and drops the highlight.
    if (r.command[0]) {
        b->set_label_and_command(r.label, r.command, 1);
        b->set_highlight(1);
    } else {
        b->set_label_and_command("", "", 0);
        b->set_highlight(0);
    }
    if (visible) layout();
}

void xirr_hint_buttons::clear_all()
{
    for (xirr_command_button *b : buttons) b->blank();
    if (visible) layout();
}

void xirr_hint_buttons::flash_all()
{
    for (xirr_command_button *b : buttons) b->flash();
}

void xirr_hint_buttons::show(int flag)
{
    // Flag 1 only lays the buttons out; every other flag goes to show_buttons.
    if (flag == 1) {
        layout();
        return;
    }
    show_buttons(flag);
}

void xirr_hint_buttons::layout()
{
    if (!visible) return;
    int present[XIRR_HINT_BUTTONS];
    // A button counts as present unless its state is disabled, and only present buttons are
    // stacked.
    for (int i = 0; i < XIRR_HINT_BUTTONS; i++) present[i] = buttons[i]->state != XIRR_BUTTON_DISABLED;
    xirr_button_rect r[XIRR_HINT_BUTTONS];
    xirr_hint_button_layout(x, y, present, r);
    for (int i = 0; i < XIRR_HINT_BUTTONS; i++) {
        // Absent buttons are hidden, so their zero-sized rectangles are never applied.
        buttons[i]->Show(present[i] != 0);
        if (!present[i]) continue;
        buttons[i]->set_position_and_size(r[i].x, r[i].y, r[i].w, r[i].h);
        buttons[i]->refresh();
    }
}
