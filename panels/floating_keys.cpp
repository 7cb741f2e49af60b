// floating_keys.cpp - the keys a floating window hands to the input line (see floating_keys.h).
#include "floating_keys.h"

#include <wx/event.h>
#include <wx/window.h>

#include "line_edit.h"
#include "panel_services.h"

void xirr_floating_keys::watch_keys(wxWindow *window)
{
    if (window) window->Bind(wxEVT_CHAR_HOOK, &xirr_floating_keys::key_hook, this);
}

void xirr_floating_keys::watch_characters(wxWindow *window)
{
    if (window) window->Bind(wxEVT_CHAR, &xirr_floating_keys::character, this);
}

void xirr_floating_keys::key_hook(wxKeyEvent &event)
{
    // A key the input line left to its text control: its character comes next, in this same report.
    character_due = 0;
    if (services && xirr_key_for_input_line(xirr_key_facts_of(event))) {
        if (services->input_line_key(event)) return;
        character_due = 1;
    }
    event.Skip();
}

void xirr_floating_keys::character(wxKeyEvent &event)
{
    if (!character_due || !services) {
        event.Skip();
        return;
    }
    character_due = 0;
    services->input_line_char(event);
}
