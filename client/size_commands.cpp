// size_commands.cpp - the ANSI palette items, the main font size, the two font dialogs, the automap
// cell size and the input and channel window heights, and the size keys' hook.
//
// Index:
//   [palettes]
//   [main font size and the font dialogs]
//   [automap size]
//   [window heights]
//   [the size keys]
#include "size_commands.h"

#include <wx/fontdlg.h>

#include <cstdint>

#include "ansi_parser.h"
#include "debug_log.h"
#include "font.h"
#include "input_services.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "qconfig_effects.h"

// ---- [palettes] ---------------------------------------------------------------------------------

// Palette index (and font_colors_setting value), its Font Colors item and its name in the message.
struct palette_row {
    int32_t value;
    int item;
    const char *name;
};

static const palette_row palette_rows[] = {
    {0, 61, "default"},
    {1, 64, "bright"},
    {2, 62, "ZMud-style"},
    {3, 63, "GMud-style"},
};

static void select_palette(xirr_mw *frame, const palette_row &row)
{
    QConfig::get()->set_font_colors_setting(row.value);
    xirr_menu_bar_select_item(frame->menu_bar, row.item);
    xirr_select_ansi_palette(row.value);
    frame->announce_ansi_colors(row.name);
}

void xirr_mw::select_default_colors() { select_palette(this, palette_rows[0]); }
void xirr_mw::select_bright_colors() { select_palette(this, palette_rows[1]); }
void xirr_mw::select_zmud_colors() { select_palette(this, palette_rows[2]); }
void xirr_mw::select_gmud_colors() { select_palette(this, palette_rows[3]); }

void xirr_mw::announce_ansi_colors(const char *name)
{
    begin_client_message();
    print("\n");
    print("\n");
    print("Future text will now use ");
    print(name ? name : "");
    print(" ansi colors.\n");
    print("\n");
    if (main_window) main_window->refresh_display();
}

// ---- [main font size and the font dialogs] ------------------------------------------------------

int32_t xirr_clamp_font_size(int32_t points)
{
    if (points < XIRR_FONT_SIZE_MIN) return XIRR_FONT_SIZE_MIN;
    if (points > XIRR_FONT_SIZE_MAX) return XIRR_FONT_SIZE_MAX;
    return points;
}

// The size a font is rendered at for a stored size.
static int32_t render_size(int32_t points)
{
    if (points < XIRR_FONT_RENDER_MIN) return XIRR_FONT_RENDER_MIN;
    return points > XIRR_FONT_RENDER_MAX ? XIRR_FONT_RENDER_MAX : points;
}

// font takes face's attributes (NULL keeps its own) at points; it is rebuilt only when something differs.
static void restyle(xirr_font *font, int32_t points, const wxFont *face)
{
    if (!font) return;
    const int32_t rendered = render_size(points);
    if (face && face->IsOk()) {
        wxFont f(*face);
        f.SetPointSize(rendered);
        font->copy_attributes(f);
    } else if (font->GetPointSize() != rendered) {
        font->SetPointSize(rendered);
    }
}

int xirr_change_main_font(xirr_mw *frame, int32_t points, const wxFont *face)
{
    QConfig::get()->set_font_size(points);
    int rebuilt = 0;
    if (main_font) {
        const int builds = main_font->build_count();
        restyle(main_font, points, face);
        rebuilt = main_font->build_count() != builds;
    }
    if (frame) frame->apply_main_font();
    return rebuilt;
}

void xirr_change_button_font(xirr_mw *frame, int32_t points, const wxFont *face)
{
    QConfig::get()->set_button_font_size(points);
    restyle(button_font, points, face);
    restyle(label_font, points > INT32_MAX - 2 ? INT32_MAX : points + 2, face);  // the label two points larger
    if (frame) frame->apply_button_font();
}

// The main window goes back to its newest line before the text is wrapped again at the new size.
void xirr_mw::increase_font_size()
{
    const int32_t size = default_font_size();
    if (size >= XIRR_FONT_SIZE_MAX) {
        QConfig::get()->set_font_size(XIRR_FONT_SIZE_MAX);
        XIRR_LOG(2, "xirr_mw::increase_font_size() - already at %d points.\n", (int)XIRR_FONT_SIZE_MAX);
        return;
    }
    if (main_window) main_window->unlock_scroll();
    xirr_change_main_font(this, size + 1, nullptr);
}

void xirr_mw::decrease_font_size()
{
    // Through these commands the main font never gets smaller than 3 points; a smaller stored size is
    // only raised, not applied.
    const int32_t size = default_font_size();
    if (size <= XIRR_FONT_SIZE_MIN) {
        QConfig::get()->set_font_size(XIRR_FONT_SIZE_MIN);
        return;
    }
    if (main_window) main_window->unlock_scroll();
    // A size above the range (never loaded, but kept safe) comes down to the largest one.
    xirr_change_main_font(this, size > XIRR_FONT_SIZE_MAX ? XIRR_FONT_SIZE_MAX : size - 1, nullptr);
}

void xirr_apply_chosen_main_font(xirr_mw *frame, const wxFont &chosen)
{
    xirr_change_main_font(frame, xirr_clamp_font_size(chosen.GetPointSize()), &chosen);
}

void xirr_apply_chosen_button_font(xirr_mw *frame, const wxFont &chosen)
{
    xirr_change_button_font(frame, xirr_clamp_font_size(chosen.GetPointSize()), &chosen);
}

// The toolkit's font dialog over frame, starting from initial. 1 and the choice in chosen on OK.
static int run_font_dialog(xirr_mw *frame, const wxFont *initial, wxFont *chosen)
{
    wxFontData data;
    if (initial) data.SetInitialFont(*initial);
    wxFontDialog *dialog = new wxFontDialog(frame, data);
    int ok = dialog->ShowModal() == wxID_OK;
    if (ok) *chosen = dialog->GetFontData().GetChosenFont();
    dialog->Destroy();
    return ok && chosen->IsOk();
}

void xirr_mw::choose_main_font()
{
    wxFont chosen;
    if (run_font_dialog(this, main_font, &chosen)) xirr_apply_chosen_main_font(this, chosen);
}

void xirr_mw::choose_button_font()
{
    wxFont chosen;
    if (run_font_dialog(this, button_font, &chosen)) xirr_apply_chosen_button_font(this, chosen);
}

// ---- [automap size] -----------------------------------------------------------------------------

// The cell size commands (Big, Medium and Small Map, one step up or down, with the largest size a file
// may hold as the upper limit) live beside the map's showing and docking, in display_toggles.cpp; the
// menu items and the keys run the same bodies.

// ---- [window heights] ---------------------------------------------------------------------------

void xirr_mw::decrease_input_height()
{
    QConfig *c = QConfig::get();
    c->set_input_height(c->get_input_height() - XIRR_INPUT_HEIGHT_STEP);
    if (c->get_input_height() < XIRR_INPUT_HEIGHT_MIN) c->set_input_height(XIRR_INPUT_HEIGHT_MIN);
    layout();
    Refresh();
}

void xirr_mw::increase_input_height()
{
    QConfig *c = QConfig::get();
    int32_t h = c->get_input_height();
    if (h >= XIRR_INPUT_HEIGHT_MAX) {
        XIRR_LOG(2, "xirr_mw::increase_input_height() - already at %d.\n", (int)XIRR_INPUT_HEIGHT_MAX);
        return;
    }
    h += XIRR_INPUT_HEIGHT_STEP;
    c->set_input_height(h > XIRR_INPUT_HEIGHT_MAX ? XIRR_INPUT_HEIGHT_MAX : h);
    layout();
    Refresh();
}

void xirr_mw::increase_channel_window_height()
{
    QConfig *c = QConfig::get();
    int32_t h = c->get_channel_window_height() + XIRR_CHANNEL_HEIGHT_STEP;
    c->set_channel_window_height(h > XIRR_CHANNEL_HEIGHT_MAX ? XIRR_CHANNEL_HEIGHT_MAX : h);
    layout();
}

void xirr_mw::decrease_channel_window_height()
{
    QConfig *c = QConfig::get();
    int32_t h = c->get_channel_window_height() - XIRR_CHANNEL_HEIGHT_STEP;
    c->set_channel_window_height(h < XIRR_CHANNEL_HEIGHT_MIN ? XIRR_CHANNEL_HEIGHT_MIN : h);
    layout();
}

// ---- [the size keys] ----------------------------------------------------------------------------

// Plain functions rather than pointers to members of the frame: the frame has several bases, and a
// call through such a pointer is what the undefined-behaviour checker cannot follow.
#define SIZE_OP(op) [](xirr_mw *f) { f->op(); }
static void (*const size_actions[XIRR_SIZE_ACTION_COUNT])(xirr_mw *) = {
    SIZE_OP(increase_font_size),     SIZE_OP(decrease_font_size),
    SIZE_OP(increase_channel_window_height), SIZE_OP(decrease_channel_window_height),
    SIZE_OP(increase_automap_size),  SIZE_OP(decrease_automap_size),
    SIZE_OP(increase_input_height),  SIZE_OP(decrease_input_height),
};
#undef SIZE_OP

void xirr_run_size_action(xirr_mw *frame, xirr_input_size_action action)
{
    if (!frame || action < 0 || action >= XIRR_SIZE_ACTION_COUNT) return;
    size_actions[action](frame);
}
