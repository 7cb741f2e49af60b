// qconfig_effects.cpp - the installed effects and font hooks of the configuration store, and the menu
// bar helpers an effects implementation uses.
#include "qconfig_effects.h"

#include <wx/menu.h>

#include "fixed_string.h"
#include "font.h"
#include "size_commands.h"
#include "wx_text.h"

// ---- [the toolkit fonts] ------------------------------------------------------------------------
// The hooks installed unless a test installs its own

static int32_t describe(xirr_font *f, xirr_fixed_string *out)
{
    if (!f || !out) return 0;
    xirr_wxstring_to_text(f->GetNativeFontInfoDesc(), out);
    return f->GetPointSize();
}

static int32_t describe_main(xirr_fixed_string *out) { return describe(main_font, out); }
static int32_t describe_button(xirr_fixed_string *out) { return describe(button_font, out); }

static int apply_toolkit_font(int which, const char *description, int32_t point_size)
{
    xirr_font *target = which == XIRR_QCFG_FONT_MAIN     ? main_font
                        : which == XIRR_QCFG_FONT_BUTTON ? button_font
                        : which == XIRR_QCFG_FONT_LABEL  ? label_font
                                                         : nullptr;
    if (!target) return 0;
    wxFont f;
    const int accepted =
        description && description[0] && f.SetNativeFontInfo(wxString::FromUTF8(description)) && f.IsOk();
    // The main and button fonts change one way only, whoever asks (the button font's way takes the label
    // font along; the label's own step below then changes nothing); the store has the frame hand them
    // out afterwards.
    if (which == XIRR_QCFG_FONT_MAIN) {
        xirr_change_main_font(nullptr, point_size, accepted ? &f : nullptr);
        return accepted;
    }
    if (which == XIRR_QCFG_FONT_BUTTON) {
        xirr_change_button_font(nullptr, point_size, accepted ? &f : nullptr);
        return accepted;
    }
    if (point_size < XIRR_FONT_RENDER_MIN) point_size = XIRR_FONT_RENDER_MIN;
    if (point_size > XIRR_FONT_RENDER_MAX) point_size = XIRR_FONT_RENDER_MAX;
    if (accepted) {
        f.SetPointSize(point_size);
        target->copy_attributes(f);
        return 1;
    }
    if (target->GetPointSize() != point_size) target->SetPointSize(point_size);   // a login keeps the glyphs
    return 0;
}

static const xirr_qconfig_font_hooks toolkit_font_hooks = {describe_main, describe_button, apply_toolkit_font};

static xirr_qconfig_effects nothing_effects;
static xirr_qconfig_effects *installed_effects;
static xirr_qconfig_font_hooks installed_font_hooks = toolkit_font_hooks;

void xirr_qconfig_set_effects(xirr_qconfig_effects *effects) { installed_effects = effects; }

xirr_qconfig_effects *xirr_qconfig_get_effects() { return installed_effects ? installed_effects : &nothing_effects; }

void xirr_qconfig_set_font_hooks(const xirr_qconfig_font_hooks *hooks)
{
    if (hooks)
        installed_font_hooks = *hooks;
    else
        installed_font_hooks = toolkit_font_hooks;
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
