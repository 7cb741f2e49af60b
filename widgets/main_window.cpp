// main_window.cpp - the main output window's overlay placement and the wildcard matcher offered with it.
#include "main_window.h"

#include <wx/window.h>

#include <cstring>

#include "overlay_layout.h"
#include "textctrl.h"

// Hook table shared by every main window; it starts empty, and setting() falls back for each hook
// left unset.
static xirr_main_window_hooks hooks;

void xirr_overlay_panel::place_overlay(int32_t x, int32_t y, int32_t width, int32_t height)
{
    wxWindow *w = overlay_window();
    if (w) w->SetSize(x, y, width, height);
}

void xirr_set_main_window_hooks(const xirr_main_window_hooks *h)
{
    // A copy of the caller's table is kept, so the caller's struct need not outlive the call; NULL
    // empties the table and every setting returns to its fallback.
    if (h) hooks = *h;
    else hooks = xirr_main_window_hooks{};
}

const xirr_main_window_hooks *xirr_get_main_window_hooks() { return &hooks; }

// Calls the hook with the table's context, or returns fallback when that hook is absent.
static int setting(int (*fn)(void *), int fallback) { return fn ? fn(hooks.context) : fallback; }

xirr_main_window::xirr_main_window(wxWindow *parent, wxWindowID id, const wxString &name)
    : xirr_ansi_display(parent, id, name)
{
    // The player's own scrollback: popups and channels give up their text to the shared budget first.
    text->budget_yields = 0;
}

wxWindow *xirr_main_window::text_window() { return get_textctrl(); }

int xirr_main_window::has_selection() { return get_textctrl() ? get_textctrl()->has_selection() : 0; }

void xirr_main_window::clear_selection()
{
    if (!get_textctrl()) return;
    get_textctrl()->clear_selection();
    get_textctrl()->Refresh(false);
}

void xirr_main_window::resized(int size_changed)
{
    layout_overlays(size_changed);
}

void xirr_main_window::layout_overlays(int forced)
{
    int want_scrollbar = setting(hooks.mw_scrollbar_enable, 1) ? 1 : 0;
    // The scrollbar and base resize are redone only when the setting changed or the caller forces
    // it; otherwise only the overlays are placed.
    if (scrollbar_shown != want_scrollbar || forced) {
        set_scrollbar_enabled(want_scrollbar);
        xirr_ansi_display::resized(1);
    }
    wxWindow *text = text_window();
    if (!text) return;

    xirr_overlay_input in;
    int th;
    text->GetClientSize(&in.text_width, &th);
    in.in_play = setting(hooks.in_play, 0);
    in.automap_display = setting(hooks.automap_display, 1);
    in.group_status_display = setting(hooks.group_status_display, 1);
    wxWindow *map = automap_overlay ? automap_overlay->overlay_window() : nullptr;
    if (map) {
        in.has_automap = 1;
        // An overlay counts as docked when its parent is the text window itself rather than a
        // floating window.
        in.automap_docked = map->GetParent() == text;
        map->GetSize(&in.automap_width, &in.automap_height);
        in.automap_cell_size = automap_overlay->overlay_cell_size();
    }
    wxWindow *group = group_overlay ? group_overlay->overlay_window() : nullptr;
    if (group) {
        in.has_group = 1;
        in.group_docked = group->GetParent() == text;
        in.group_member_count = group_overlay->overlay_member_count();
        in.group_required_height = group_overlay->overlay_required_height();
    }
    // Placement is computed without toolkit calls from the gathered sizes and settings; this code
    // only applies the result.
    xirr_overlay_result r = xirr_compute_overlay_layout(in);
    if (map && r.automap_placed) {
        automap_overlay->place_overlay(r.automap_x, r.automap_y, r.automap_w, r.automap_h);
        map->Show(r.automap_shown != 0);
    }
    if (group && r.group_placed) {
        // A hidden group panel is still given its place, so its geometry stays current.
        if (r.group_hidden) group->Hide();
        group_overlay->place_overlay(r.group_x, r.group_y, r.group_w, r.group_h);
    }
}

// ---- [wildcard_match] ---------------------------------------------------------------------------

static void store_run(xirr_fixed_string *out, const char *start, size_t len)
{
    if (!out) return;
    out->clear();
    // Each capture is capped at 5999 bytes.
    out->append_bytes(start, (int)(len > 5999 ? 5999 : len));
}

// Literal characters must match exactly; a run of stars counts as one capture, and only the first
// four captures are stored. Example: pattern "a*c*" on "abbcx\ny" stores "bb" in out1 and "x" in
// out2, and returns 1.
int wildcard_match(const char *pattern, const char *text, xirr_fixed_string *out1, xirr_fixed_string *out2,
                   xirr_fixed_string *out3, xirr_fixed_string *out4)
{
    if (!pattern || !text) return 0;
    xirr_fixed_string *outs[4] = {out1, out2, out3, out4};
    int star = 0;
    const char *p = pattern, *t = text;
    while (*p) {
        if (*p != '*') {
            if (*t != *p) return 0;
            p++;
            t++;
            continue;
        }
        while (*p == '*') p++;
        xirr_fixed_string *out = star < 4 ? outs[star] : nullptr;
        star++;
        if (!*p) {
            // A final "*" takes the rest up to a line feed.
            const char *end = strchr(t, '\n');
            size_t len = end ? (size_t)(end - t) : strlen(t);
            store_run(out, t, len);
            return 1;
        }
        // The shortest run after which the next literal part matches.
        const char *lit = p;
        size_t lit_len = strcspn(lit, "*");
        const char *found = nullptr;
        for (const char *s = t; *s; s++) {
            if (!strncmp(s, lit, lit_len)) {
                found = s;
                break;
            }
        }
        if (!found) return 0;
        store_run(out, t, (size_t)(found - t));
        t = found;
    }
    // A pattern that ends in a literal succeeds only when the text ends exactly there.
    return *t == 0;
}
