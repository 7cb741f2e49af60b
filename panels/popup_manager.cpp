// popup_manager.cpp - the popup manager and its buttons.
//
// Index:
//   [definition]  the "window_create" payload, menu labels, the opening position check
//   [button]      xirr_popup_button: open, close, menu check, looks
//   [manager]     create, find, toggle, geometry, menu, destruction
#include "popup_manager.h"

#include <wx/app.h>
#include <wx/event.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ansi_display.h"
#include "bitmap.h"
#include "debug_log.h"
#include "font.h"
#include "panel_services.h"
#include "popup_window.h"
#include "themes.h"
#include "window_placement.h"
#include "words.h"

// ---- [definition] -------------------------------------------------------------------------------

// Copies one line (up to LF or the end) into out, 5999 characters at most. Returns the position after
// the LF, or NULL when the line had none.
static const char *take_line(const char *p, xirr_fixed_string *out)
{
    // Each call replaces the previous contents of out, so a caller may reuse one string for
    // several lines.
    out->clear();
    const char *lf = strchr(p, '\n');
    int32_t len = lf ? (int32_t)(lf - p) : (int32_t)strlen(p);
    out->append_bytes(p, len);
    // A last line without a LF is still copied, but NULL tells the caller that no line ended
    // there; the definition parser counts that as the line missing.
    return lf ? lf + 1 : nullptr;
}

// A decimal word as int32; anything else (no digits, trailing junk, out of range) counts 0.
static int32_t size_word(const char *word)
{
    // A NULL word, as left when there is no further word, gives 0.
    if (!word) return 0;
    while (*word == ' ' || *word == '\t') word++;
    char *end = nullptr;
    // errno is cleared first so that ERANGE can only come from this strtol call.
    errno = 0;
    long v = strtol(word, &end, 10);
    // Where long is 64 bits, strtol accepts values that do not fit int32; these are rejected too.
    if (end == word || errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return 0;
    // The number may end only at a space, tab or the end, so in "80 24" the first word gives 80,
    // while "12x" gives 0.
    if (*end && *end != ' ' && *end != '\t') return 0;
    return (int32_t)v;
}

// The payload is name LF title LF size LF command LF and an optional options line. Returns 1 when
// all four required lines end in a LF. Otherwise returns 0 and sets *error to the message for the
// first line that did not.
int xirr_parse_window_definition(const char *data, xirr_window_definition *out, const char **error)
{
    // The messages are indexed by the required line that ran out: 0 name, 1 title, 2 size, 3
    // command.
    static const char *const messages[4] = {
        "Error in xirr_popup_manager::create_window(), no name.\n",
        "Error in xirr_popup_manager::create_window(), no title.\n",
        "Error in xirr_popup_manager::create_window(), no size.\n",
        "Error in xirr_popup_manager::create_window(), no command.\n",
    };
    xirr_fixed_string size;
    xirr_fixed_string *lines[4] = {&out->name, &out->title, &size, &out->command};
    // With NULL data the first take_line finds no LF, which gives the "no name" error.
    const char *p = data ? data : "";
    for (int i = 0; i < 4; i++) {
        p = take_line(p, lines[i]);
        // A command line that is the end of the payload, with no LF after it, also fails here with
        // "no command".
        if (!p) {
            if (error) *error = messages[i];
            return 0;
        }
    }
    // The size line holds columns and then rows: "80 24" gives 80 and 24, and "80" alone gives
    // rows 0.
    out->columns = size_word(size.text);
    const char *second = next_arg(size.text);
    out->rows = second ? size_word(second) : 0;

    xirr_fixed_string options;
    // The options line is optional: its LF is not required, and with nothing after the command it
    // is empty.
    take_line(p, &options);
    // The flags are cleared here because nothing else clears them, so a reused out starts with all
    // of them off.
    out->noscroll = out->nowrap = out->menuonly = 0;
    // Options are whitespace-separated words. Unknown words are skipped, and a word may repeat
    // without effect.
    for (const char *w = options.text; w && *w; w = next_arg(w)) {
        while (*w == ' ' || *w == '\t') w++;
        // Trailing blanks leave an empty word, which ends the scan.
        if (!*w) break;
        if (is_same_word(w, "noscroll")) out->noscroll = 1;
        else if (is_same_word(w, "nowrap")) out->nowrap = 1;
        else if (is_same_word(w, "menuonly")) out->menuonly = 1;
    }
    if (error) *error = nullptr;
    return 1;
}

// Builds a menu label from a window name. Control characters and DEL are dropped, and each '&' is
// doubled, which is how the toolkit's menus show a literal ampersand. The result is always
// terminated.
void xirr_popup_menu_label(const char *name, char *out, int32_t size)
{
    if (!out || size < 1) return;
    int32_t n = 0;
    for (const unsigned char *p = (const unsigned char *)(name ? name : ""); *p; p++) {
        if (*p < 32 || *p == 127) continue;
        int32_t need = *p == '&' ? 2 : 1;
        // A doubled '&' is written whole or not at all. For example, with size 4 the name "a&b"
        // gives "a&&", and the b no longer fits.
        if (n + need > size - 1) break;
        out[n++] = (char)*p;
        if (*p == '&') out[n++] = '&';
    }
    out[n] = 0;
}

// x is kept while the window's middle falls within the screen: 1 - w/2 <= x < screen_w - w/2. For
// w 400 on a 1024-wide screen, that is -199 to 823. y must lie in 0 to screen_h - 21. Each value
// out of range becomes 48 and sets bit 1 (x) or bit 2 (y) of the result.
int xirr_popup_check_position(int32_t *x, int32_t *y, int32_t w, int32_t screen_w, int32_t screen_h)
{
    int reset = 0;
    // 64-bit arithmetic keeps the bounds from overflowing for positions near the int32 limits.
    int64_t half = w / 2;
    if (!((int64_t)*x >= 1 - half && (int64_t)*x < (int64_t)screen_w - half)) {
        *x = 48;
        reset |= 1;
    }
    if (!(*y >= 0 && (int64_t)*y < (int64_t)screen_h - 20)) {
        *y = 48;
        reset |= 2;
    }
    return reset;
}

// ---- [button] -----------------------------------------------------------------------------------

xirr_popup_button::xirr_popup_button(wxWindow *parent, xirr_popup_window *window, xirr_popup_manager *manager)
    : xirr_button(parent, wxID_ANY), window(window), manager(manager)
{
    name[0] = 0;
    toggle_mode = 1;
    SetName("popup button");
    // Every click goes to toggle_state, which opens or closes the window depending on whether it
    // is shown.
    Bind(wxEVT_BUTTON, &xirr_popup_button::button_handler, this);
}

xirr_popup_button::~xirr_popup_button()
{
    // Unlinking from the manager first means no list and no menu slot still reaches this button
    // while it is torn down.
    if (manager) manager->forget_button(this);
    // w keeps the pointer, because release may reach unlink_window and clear window before Destroy
    // is called.
    if (xirr_popup_window *w = window) {
        w->release();  // unlinks this button and reports the display as going
        window = nullptr;
        w->Destroy();
    }
}

void xirr_popup_button::set_menu_check(int on)
{
    // menu_id is -1 when the button holds no menu slot (release_menu_entry, reset_popup_menu), and
    // then the menu is left alone.
    if (menu_id >= 0 && manager && manager->services) manager->services->popup_menu_check(menu_id, on);
}

void xirr_popup_button::toggle_state()
{
    if (!window) {
        XIRR_LOG(2, "Error in xirr_popup_button::toggle_state(), no target?\n");
        return;
    }
    xirr_popup_manager *m = manager;  // this button may be gone by the end
    xirr_panel_services *services = m ? m->services : nullptr;
    // The enter/leave pair raises the manager's busy count. While it is raised, a
    // destroy_all_windows reached from the commands run below only dooms the buttons, so this
    // button and its window outlive this call.
    if (m) m->enter_handler();
    if (window->IsShown()) {
        set_menu_check(0);
        set_state(XIRR_BUTTON_NORMAL);
        close_window();
        // A button doomed while its close command ran is no longer offered, so the focus is left
        // alone.
        if (services && !doomed) services->transfer_focus_main(this);
    } else {
        set_menu_check(1);
        set_state(XIRR_BUTTON_PRESSED);
        if (services) {
            xirr_fixed_string line;
            line.append("qxlwindow open ");
            line.append(name);
            // The open notice goes out with the server origin, without echo.
            services->process_input_line(line.text, 0, XIRR_INPUT_FROM_SERVER);
            // The window is checked again because processing the line may have released it.
            if (!doomed && window) window->send_open_command();
        }
        if (!doomed && window) {
            // Shown without activation: a window manager activates a newly mapped frame when it maps it,
            // which may be after the focus was handed back below and after the tick's second hand-back,
            // and keys typed meanwhile (or from then on) went to the popup. Its Show still restores a
            // minimised popup.
            window->ShowWithoutActivating();
            wxPoint pos = window->GetPosition();
            wxSize size = window->GetSize();
            XIRR_LOG(2, "xirr_popup_button::toggle_state(), position %d, %d.\n", pos.x, pos.y);
            // Without services, the check uses a 640 x 480 screen.
            int32_t sw = 640, sh = 480;
            if (services) services->screen_size(&sw, &sh);
            int32_t x = pos.x, y = pos.y;
            int reset = xirr_popup_check_position(&x, &y, size.x, sw, sh);
            if (reset & 1)
                XIRR_LOG(2, "Warning in xirr_popup_button::toggle_state(), X value %d too near display edge %d, resetting.\n",
                         pos.x, sw);
            if (reset & 2)
                XIRR_LOG(2, "Warning in xirr_popup_button::toggle_state(), Y value %d too near display edge %d, resetting.\n",
                         pos.y, sh);
            // All of it on the screen (a saved place from a larger or another screen included): a window
            // partly off it may have lost the very title bar that moves it.
            xirr_place_window(window, x, y, XIRR_PLACE_MAY_SHRINK);
            // The popup was shown without activation, and here the keyboard focus returns to the
            // input line.
            if (services) services->transfer_focus_main(this);
        }
    }
    // The busy count is dropped last: at zero, leave_handler deletes doomed buttons, this one
    // included.
    if (m) m->leave_handler();  // may delete this button: nothing after it
}

void xirr_popup_button::close_window()
{
    if (!window) return;
    xirr_popup_manager *m = manager;
    // The same bracket as in toggle_state, so that a destroy triggered by the close command cannot
    // delete this button mid-call.
    if (m) m->enter_handler();
    xirr_panel_services *services = m ? m->services : nullptr;
    if (services) {
        xirr_fixed_string line;
        line.append("qxlwindow close ");
        line.append(name);
        services->process_input_line(line.text, 0, XIRR_INPUT_FROM_SERVER);
    }
    set_menu_check(0);
    set_state(XIRR_BUTTON_NORMAL);
    // The window is checked again because the close command may have released it.
    if (window) window->Hide();
    if (m) m->leave_handler();  // may delete this button: nothing after it
}

void xirr_popup_button::unlink_window(xirr_popup_window *w)
{
    // Only the window this button controls is unlinked; any other pointer is logged and ignored.
    if (w != window) {
        XIRR_LOG(2, "Error in xirr_popup_button::unlink_window(), bad target?\n");
        return;
    }
    window = nullptr;
}

void xirr_popup_button::change_theme()
{
    if (!window) {
        XIRR_LOG(2, "Error in xirr_popup_button::change_theme(), no target?\n");
        return;
    }
    render_states();
    window->Refresh(false);
    window->display->refresh();
}

void xirr_popup_button::change_font(xirr_font *font)
{
    if (!window) {
        XIRR_LOG(2, "Error in xirr_popup_button::change_font(), no target?\n");
        return;
    }
    window->change_font(font);
}

void xirr_popup_button::button_handler(wxCommandEvent &) { toggle_state(); }

// ---- [manager] ----------------------------------------------------------------------------------

xirr_popup_manager::xirr_popup_manager(wxWindow *parent, xirr_panel_services *services)
    : xirr_transparent_window(parent), services(services)
{
}

static void delete_list(xirr_popup_button **list)
{
    while (xirr_popup_button *b = *list) {
        *list = b->next;
        // The head is removed before Destroy, so the loop always advances even though
        // forget_button searches the lists again.
        b->Destroy();  // a child window: gone now; leaves the lists and its menu entry through forget_button
    }
}

xirr_popup_manager::~xirr_popup_manager()
{
    delete_list(&visible_list);
    delete_list(&menu_only_list);
    // Doomed buttons left from a handler still pending are destroyed along with the rest.
    delete_list(&doomed_list);
}

void xirr_popup_manager::set_geometry(int32_t x, int32_t y, int32_t width, int32_t height)
{
    xirr_transparent_window::set_geometry(x, y, width, height);
}

void xirr_popup_manager::set_visible(int v) { xirr_transparent_window::set_visible(v); }

void xirr_popup_manager::repaint()
{
    // Only the visible list is repainted and shown by show(); menu-only buttons stay hidden
    // throughout.
    for (xirr_popup_button *b = visible_list; b; b = b->next) b->refresh();
}

void xirr_popup_manager::change_theme()
{
    for (xirr_popup_button *b = visible_list; b; b = b->next) b->change_theme();
    for (xirr_popup_button *b = menu_only_list; b; b = b->next) b->change_theme();
}

void xirr_popup_manager::show(int v)
{
    for (xirr_popup_button *b = visible_list; b; b = b->next) b->Show(v != 0);
}

void xirr_popup_manager::layout()
{
    // Buttons are squares, 7 pixels less than the panel's height, laid left to right 4 pixels
    // apart. With height 30 the side is 23, and buttons start at x+4, x+31 and x+58. Because
    // create_window prepends, the newest button is leftmost.
    int32_t side = height - 7;
    if (side < 1) side = 1;
    int64_t bx = (int64_t)x + 4;
    for (xirr_popup_button *b = visible_list; b; b = b->next) {
        b->set_position_and_size((int)bx, y + 4, side, side);
        bx += side + 4;
    }
}

int32_t xirr_popup_manager::window_count() const
{
    // Doomed buttons are not counted, so windows pending deletion do not hold places under
    // XIRR_POPUP_WINDOW_MAX.
    int32_t n = 0;
    for (xirr_popup_button *b = visible_list; b; b = b->next) n++;
    for (xirr_popup_button *b = menu_only_list; b; b = b->next) n++;
    return n;
}

xirr_popup_window *xirr_popup_manager::find_window(const char *name)
{
    // Doomed buttons and buttons whose window was released are never found. Once a window is
    // released, its name can be created again at once.
    if (!name) return nullptr;
    for (xirr_popup_button *b = visible_list; b; b = b->next)
        if (b->window && !strcmp(b->name, name)) return b->window;
    for (xirr_popup_button *b = menu_only_list; b; b = b->next)
        if (b->window && !strcmp(b->name, name)) return b->window;
    return nullptr;
}

xirr_ansi_display *xirr_popup_manager::find_display(const char *name)
{
    xirr_popup_window *w = find_window(name);
    return w ? w->display : nullptr;
}

void xirr_popup_manager::create_window(const char *data)
{
    xirr_window_definition *def = new xirr_window_definition;  // 24 KB: kept off the stack
    const char *error = nullptr;
    if (!xirr_parse_window_definition(data, def, &error)) {
        XIRR_LOG(2, "%s", error);
        delete def;
        return;
    }
    const char *name = def->name.text;
    // A second definition for a name already open is ignored, and the existing window keeps its
    // size and command.
    if (find_window(name)) {
        delete def;
        return;
    }
    if (def->name.size() > XIRR_POPUP_NAME_MAX) {
        XIRR_LOG(2, "Error in xirr_popup_manager::create_window(), name of %d characters is longer than %d.\n",
                 (int)def->name.size(), XIRR_POPUP_NAME_MAX);
        delete def;
        return;
    }
    if (window_count() >= XIRR_POPUP_WINDOW_MAX) {
        XIRR_LOG(2, "Error in xirr_popup_manager::create_window(), too many popup windows (%d), '%s' refused.\n",
                 XIRR_POPUP_WINDOW_MAX, name);
        delete def;
        return;
    }

    xirr_popup_window *window = new xirr_popup_window(parent, wxID_ANY, wxString::From8BitData(def->title.text), services);
    xirr_popup_geometry g = services ? services->get_popup_geometry(name) : xirr_popup_geometry();
    // Columns and rows always come from the new definition, never from the stored record.
    g.columns = def->columns;
    g.rows = def->rows;
    // A stored outer size wins. With width 0, as for a name never stored, the window is sized from
    // columns x rows.
    if (g.width != 0) window->set_outer_size(g.width, g.height);
    else window->set_size_in_cells(g.columns, g.rows);
    window->set_command(def->command.text);

    xirr_ansi_display *d = window->display;
    d->framed = 0;
    d->scroll_lock_disabled = 1;
    d->get_textctrl()->top_down = 1;
    d->text->max_lines = XIRR_POPUP_MAX_LINES;
    d->text->max_text_bytes = XIRR_POPUP_MAX_BYTES;
    // The display is laid out again after its limits and direction change.
    d->force_relayout();

    // Hidden until opened: the saved place is checked against the screen when the window opens.
    window->Move(g.x, g.y);
    // Storing the geometry here records the current columns and rows, which reset_window_positions
    // later sizes from.
    if (services) services->set_popup_geometry(name, g);

    if (def->noscroll) d->set_scrollbar_enabled(0);
    if (def->nowrap) d->set_word_wrap(0);

    // The button is a child of the manager's parent, placed by layout() over the manager's area.
    xirr_popup_button *button = new xirr_popup_button(parent, window, this);
    // The controller link lets the window's close box act through the button; destroy_all_windows
    // clears it.
    window->controller = button;
    safe_strcpy(button->name, name, (int)sizeof(button->name));
    button->set_label(name);
    // Visible and menu-only windows alike get a menu entry, as long as slots remain.
    add_popup_menu_item(button);
    if (!def->menuonly) {
        button->next = visible_list;
        visible_list = button;
        // The button is shown only while the panel is visible.
        button->Show(visible != 0);
        layout();
    } else {
        button->next = menu_only_list;
        menu_only_list = button;
        // A menu-only window is reached through the Popups menu or toggle_window.
        button->Hide();
    }
    delete def;
}

void xirr_popup_manager::add_popup_menu_item(xirr_popup_button *button)
{
    // At most 16 entries exist between menu resets. Entries freed by forget_button are not reused,
    // because the count never goes down.
    if (popup_menu_count >= XIRR_POPUP_MENU_ENTRIES) {
        XIRR_LOG(2, "xirr_mw::add_popup_menu_item : too many popup windows!\n");
        return;
    }
    // The k-th entry since the reset gets id 94 + k; the third, for example, gets 96.
    int32_t id = XIRR_POPUP_MENU_FIRST + popup_menu_count;
    menu_entries[popup_menu_count] = button;
    button->menu_id = id;
    popup_menu_count++;
    // The buffer has room for XIRR_BUTTON_TEXT_MAX characters, each doubled, plus the terminator.
    char shown[XIRR_BUTTON_TEXT_MAX * 2 + 1];
    xirr_popup_menu_label(button->name, shown, (int32_t)sizeof(shown));
    if (services) services->popup_menu_add(id, shown, popup_menu_count);
}

void xirr_popup_manager::forget_button(xirr_popup_button *button)
{
    // The button is looked for in all three lists, so this works for doomed buttons as well.
    for (xirr_popup_button **list : {&visible_list, &menu_only_list, &doomed_list})
        for (xirr_popup_button **p = list; *p; p = &(*p)->next)
            if (*p == button) {
                *p = button->next;
                break;
            }
    button->next = nullptr;
    // The menu slot is emptied, so choosing its entry afterwards does nothing.
    release_menu_entry(button);
}

void xirr_popup_manager::release_menu_entry(xirr_popup_button *button)
{
    for (int i = 0; i < XIRR_POPUP_MENU_ENTRIES; i++)
        if (menu_entries[i] == button) menu_entries[i] = nullptr;
    button->menu_id = -1;
}

void xirr_popup_manager::menu_selected(int32_t id)
{
    if (id == XIRR_POPUP_MENU_RESET) {
        reset_window_positions();
        return;
    }
    // For example, id 96 maps to slot 2. Ids outside 94 to 109, empty slots and windowless buttons
    // are ignored.
    int32_t k = id - XIRR_POPUP_MENU_FIRST;
    if (k < 0 || k >= XIRR_POPUP_MENU_ENTRIES) return;
    if (xirr_popup_button *b = menu_entries[k])
        if (b->window) b->toggle_state();
}

void xirr_popup_manager::toggle_window(int n)
{
    // n counts from 1 over windowed buttons: the visible list first, newest first, then the
    // menu-only list.
    if (n < 1) return;
    int i = 0;
    for (xirr_popup_button *list : {visible_list, menu_only_list})
        for (xirr_popup_button *b = list; b; b = b->next) {
            if (!b->window) continue;
            if (++i == n) {
                b->toggle_state();
                return;
            }
        }
}

void xirr_popup_manager::save_window_geometry()
{
    if (!services) return;
    for (xirr_popup_button *list : {visible_list, menu_only_list})
        for (xirr_popup_button *b = list; b; b = b->next) {
            if (!b->window) continue;
            // The stored record is read first so that its columns and rows are kept; only the
            // position and outer size are overwritten. Hidden windows are saved too.
            xirr_popup_geometry g = services->get_popup_geometry(b->name);
            wxPoint pos = b->window->GetPosition();
            wxSize size = b->window->GetSize();
            g.x = pos.x;
            g.y = pos.y;
            g.width = size.x;
            g.height = size.y;
            services->set_popup_geometry(b->name, g);
        }
}

void xirr_popup_manager::reset_window_positions()
{
    for (xirr_popup_button *list : {visible_list, menu_only_list})
        for (xirr_popup_button *b = list; b; b = b->next) {
            if (!b->window) continue;
            xirr_popup_geometry g = services ? services->get_popup_geometry(b->name) : xirr_popup_geometry();
            b->window->Move(48, 48);
            // The window is resized from the stored columns and rows, and width 0 is stored so
            // that a later create_window also sizes it from cells.
            b->window->set_size_in_cells(g.columns, g.rows);
            g.x = g.y = g.width = g.height = 0;
            if (services) services->set_popup_geometry(b->name, g);
        }
}

void xirr_popup_manager::reset_popup_menu()
{
    // Back to 0, so the next entries are numbered from 94 again.
    popup_menu_count = 0;
    for (int i = 0; i < XIRR_POPUP_MENU_ENTRIES; i++) {
        if (menu_entries[i]) menu_entries[i]->menu_id = -1;
        menu_entries[i] = nullptr;
    }
    if (services) services->popup_menu_reset();
}

void xirr_popup_manager::destroy_all_windows()
{
    // Geometry is saved first, while every window still exists.
    save_window_geometry();
    if (busy > 0) {
        // A handler of one of these buttons or windows is running: unlink everything now, so nothing
        // finds the windows any more and no text reaches their displays, and delete after it returns.
        for (xirr_popup_button **list : {&visible_list, &menu_only_list})
            while (xirr_popup_button *b = *list) {
                *list = b->next;
                // The doomed flag makes a running toggle_state skip its focus hand-back and the
                // showing of the window.
                b->doomed = 1;
                b->Hide();
                if (b->window) {
                    b->window->Hide();
                    b->window->controller = nullptr;  // its close box now only hides
                    b->window->release();
                }
                // Doomed buttons wait on doomed_list until the outermost leave_handler deletes
                // them.
                b->next = doomed_list;
                doomed_list = b;
            }
    } else {
        delete_list(&visible_list);
        delete_list(&menu_only_list);
    }
    // The menu is reset in both cases, so old ids no longer reach any button.
    reset_popup_menu();
}

void xirr_popup_manager::leave_handler()
{
    // Only the outermost handler's leave, with busy back at 0, deletes anything.
    if (--busy > 0 || !doomed_list) return;
    // Windows go through the toolkit's pending deletes (one may be inside its own close event); a button
    // inside its own click is deleted once that returns.
    while (xirr_popup_button *b = doomed_list) {
        doomed_list = b->next;
        // Clearing manager keeps the button's destructor from calling back into the manager.
        b->manager = nullptr;
        if (xirr_popup_window *w = b->window) {
            // Clearing window first keeps the button's destructor from destroying the window a
            // second time.
            b->window = nullptr;
            w->Destroy();
        }
        b->destroy_deferred();
    }
}

void xirr_popup_manager::change_font(const wxFont &font)
{
    // The font is used directly when it is an xirr_font. Otherwise main_font is used, and nothing
    // happens when neither exists.
    xirr_font *f = dynamic_cast<xirr_font *>(const_cast<wxFont *>(&font));
    if (!f) f = main_font;
    if (!f) return;
    for (xirr_popup_button *list : {visible_list, menu_only_list})
        for (xirr_popup_button *b = list; b; b = b->next) b->change_font(f);
}

void xirr_popup_manager::flash_all()
{
    // Only visible buttons blink; menu-only buttons are hidden.
    for (xirr_popup_button *b = visible_list; b; b = b->next) b->flash();
}
