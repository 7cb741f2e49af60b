// qconfig_effects.cpp - the installed effects and font hooks of the configuration store, and the menu
// bar helpers an effects implementation uses.
#include "qconfig_effects.h"

#include <wx/menu.h>

static xirr_qconfig_effects nothing_effects;
static xirr_qconfig_effects *installed_effects;
static xirr_qconfig_font_hooks installed_font_hooks;

void xirr_qconfig_set_effects(xirr_qconfig_effects *effects) { installed_effects = effects; }

xirr_qconfig_effects *xirr_qconfig_get_effects() { return installed_effects ? installed_effects : &nothing_effects; }

void xirr_qconfig_set_font_hooks(const xirr_qconfig_font_hooks *hooks)
{
    if (hooks)
        installed_font_hooks = *hooks;
    else
        installed_font_hooks = xirr_qconfig_font_hooks{};
}

const xirr_qconfig_font_hooks *xirr_qconfig_get_font_hooks() { return &installed_font_hooks; }

void xirr_menu_bar_check_item(wxMenuBar *menu_bar, int id, int32_t on)
{
    if (!menu_bar) return;
    wxMenuItem *item = menu_bar->FindItem(id);
    if (item && item->IsCheck()) item->Check(on != 0);
}

void xirr_menu_bar_select_item(wxMenuBar *menu_bar, int id)
{
    if (!menu_bar) return;
    wxMenuItem *item = menu_bar->FindItem(id);
    if (item && item->IsRadio()) item->Check(true);
}
