// channel_window.cpp - the tabbed channel window.
//
// Index:
//   [layout]   the pure tab geometry
//   [widgets]  paging buttons, tabs, channel displays
//   [window]   channels, diversion, text, show and layout, mouse actions
#include "channel_window.h"

#include <wx/event.h>

#include <cstring>

#include "bitmap.h"
#include "debug_log.h"
#include "font.h"
#include "themes.h"
#include "words.h"

// ---- [layout] -----------------------------------------------------------------------------------

void xirr_channel_compute_layout(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tw, int32_t th, int32_t n,
                                 xirr_channel_layout *out)
{
    // A page with no channels still divides the room by one, so the placeholder tab gets a whole
    // slot and the division below never divides by zero.
    if (n < 1) n = 1;
    // The tab room is the width less the square paging button (side th) and five pixels of margin,
    // kept at least 1 for very narrow windows. Example: width 1000 and th 16 give room 979 and the
    // paging button at x + 981.
    int32_t room = width - th - 5;
    if (room < 1) room = 1;
    out->paging_x = x + room + 2;
    out->paging_y = 2;
    out->paging_side = th;
    // Each tab takes an even share of the room less a two-pixel gap, but never more than the
    // sample label extent plus th for its page-move button. Example: room 979, n 4, tw 120, th 16:
    // per = 244 - 2 = 242, tab_width = min(242, 136) = 136, tab_step = 138.
    int32_t per = room / n - 2;
    out->tab_width = per < tw + th ? per : tw + th;
    out->tab_height = th + 4;
    out->tab_x0 = x + 1;
    out->tab_y = y + 1;
    out->tab_step = out->tab_width + 2;
    out->display_x = x;
    // The display starts one pixel below the tabs (tab height th + 4), and its height shrinks by
    // the same th + 5. In a short window the height can reach zero or less; layout raises it to 1
    // only for its size comparison.
    out->display_y = y + th + 5;
    out->display_width = width;
    out->display_height = height - th - 5;
}

// ---- [widgets] ----------------------------------------------------------------------------------

static const xirr_rgb white = {255, 255, 255}, grey = {128, 128, 128}, light_grey = {192, 192, 192},
                      red = {255, 0, 0}, black = {0, 0, 0};

// Tabs and paging buttons take every mouse event themselves and act on the left press only, so the base
// button's own state machine never runs for them.
template <class T> static void bind_mouse(T *button)
{
    static const wxEventTypeTag<wxMouseEvent> types[] = {
        wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,      wxEVT_LEFT_DCLICK,   wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
        wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,      wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN,
        wxEVT_AUX1_UP,     wxEVT_AUX1_DCLICK,  wxEVT_AUX2_DOWN,     wxEVT_AUX2_UP,     wxEVT_AUX2_DCLICK,
        wxEVT_MOTION,      wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,  wxEVT_MOUSEWHEEL,
    };
    // Each event type is bound to T::mouse_handler on this button, and the handlers never call
    // Skip, so each event ends there.
    for (const auto &t : types) button->Bind(t, &T::mouse_handler, button);
}

xirr_channel_paging_button::xirr_channel_paging_button(wxWindow *parent, xirr_channel_window *window,
                                                       xirr_channel *channel)
    : xirr_button(parent, wxID_ANY), channel(channel), window(window)
{
    toggle_mode = 1;
    SetName("channel paging button");
    bind_mouse(this);
}

void xirr_channel_paging_button::render_states()
{
    const xirr_button_theme *t = xirr_current_button_theme();
    // With no current theme nothing is drawn, and the button keeps the bitmaps it had.
    if (!t) return;
    const wxSize size = GetSize();
    int w = size.x, h = size.y;
    // One bitmap is drawn twice. The normal look is set first. The bitmap is then cleared and
    // drawn as the pressed look, which also serves pressed-hover and disabled, so each set call
    // comes before the next Clear.
    xirr_bitmap look(w, h);
    look.Clear(&t->colours[XIRR_BTN_LIT_FACE]);
    draw_widget_frame(&look, &white, w, h);
    look.DrawLine(3, 3, w - 4, h - 4, &white);
    set_normal_bitmap(look);
    look.Clear(&t->colours[XIRR_BTN_PRESSED_FACE]);
    draw_widget_frame(&look, &light_grey, w, h);
    look.DrawLine(3, h - 4, w - 4, 3, &light_grey);
    set_pressed_bitmap(look);
    set_pressed_hover_bitmap(look);
    set_disabled_bitmap(look);
}

void xirr_channel_paging_button::mouse_handler(wxMouseEvent &event)
{
    // A null window makes every press do nothing. Otherwise the channel decides what a press does:
    // a tab's button calls page_move_clicked, and the window's own button, with a null channel,
    // calls paging_clicked.
    if (event.GetEventType() != wxEVT_LEFT_DOWN || !window) return;
    if (channel) window->page_move_clicked(channel);
    else window->paging_clicked();
}

xirr_channel_button::xirr_channel_button(wxWindow *parent, xirr_channel_window *window, xirr_channel *channel)
    : xirr_button(parent, wxID_ANY), window(window), channel(channel)
{
    SetName("channel tab");
    // The page-move button is a child of the tab and carries the tab's channel. The placeholder
    // passes a null channel, so its button would reach paging_clicked; the window hides it for
    // that reason.
    page_move = new xirr_channel_paging_button(this, window, channel);
    bind_mouse(this);
}

xirr_channel_button::~xirr_channel_button() = default;

void xirr_channel_button::set_position_and_size(int x, int y, int width, int height)
{
    xirr_button::set_position_and_size(x, y, width, height);
    if (page_move) page_move->set_position_and_size(width + 2 - height, 3, height - 3, height - 3);
}

void xirr_channel_button::set_size(int width, int height)
{
    xirr_button::set_size(width, height);
    // Example: a tab of 136 x 20 places its page-move button at (118, 3) with sides 14, ending
    // four pixels inside the tab's right edge.
    if (page_move) page_move->set_position_and_size(width + 2 - height, 3, height - 6, height - 6);
}

void xirr_channel_button::render_states()
{
    const xirr_button_theme *t = xirr_current_button_theme();
    if (!t) return;
    const wxSize size = GetSize();
    int w = size.x, h = size.y;
    struct tab_look {
        const xirr_rgb *face, *text, *edge;
    };
    // The looks are listed in the order of the XIRR_TAB_* values, so index i is also the state
    // whose bitmaps it fills. Shown fills normal and normal-hover, unseen fills pressed and
    // pressed-hover, and other fills disabled.
    const tab_look looks[3] = {
        {&t->colours[XIRR_BTN_LIT_FACE], &t->colours[XIRR_BTN_LIT_LABEL], &white},  // shown
        {&t->colours[XIRR_BTN_PRESSED_FACE], &red, &grey},                          // unseen text
        {&t->colours[XIRR_BTN_PRESSED_FACE], &light_grey, &grey},                   // other
    };
    xirr_bitmap look(w, h);
    for (int i = 0; i < 3; i++) {
        look.Clear(looks[i].face);
        draw_widget_edges(&look, w, h, XIRR_EDGE_TOP | XIRR_EDGE_RIGHT | XIRR_EDGE_LEFT, looks[i].edge);
        draw_centered_label(&look, label, looks[i].text);
        // On the second row, the pixel two in from each side takes the edge colour. The two top
        // corner pixels go black, cutting the tab's outer corners.
        look.SetPixel(2, 1, looks[i].edge);
        look.SetPixel(w - 3, 1, looks[i].edge);
        look.SetPixel(0, 0, &black);
        look.SetPixel(w - 1, 0, &black);
        if (i == XIRR_TAB_SHOWN) {
            set_normal_bitmap(look);
            set_normal_hover_bitmap(look);
        } else if (i == XIRR_TAB_UNSEEN) {
            set_pressed_bitmap(look);
            set_pressed_hover_bitmap(look);
        } else {
            set_disabled_bitmap(look);
        }
    }
}

void xirr_channel_button::set_tab_state(int32_t s)
{
    // The page-move button takes the same state number, so its look changes together with the
    // tab's.
    set_state(s);
    if (page_move) page_move->set_state(s);
}

void xirr_channel_button::set_new_text(int32_t flag)
{
    new_text = flag;
    // Shown wins over unseen text. Example: shown 0 with new_text 1 gives XIRR_TAB_UNSEEN; shown 1
    // gives XIRR_TAB_SHOWN whatever new_text is.
    set_tab_state(xirr_channel_tab_state(shown, new_text));
}

void xirr_channel_button::set_shown(int32_t flag)
{
    shown = flag;
    set_tab_state(xirr_channel_tab_state(shown, new_text));
}

void xirr_channel_button::mouse_handler(wxMouseEvent &event)
{
    if (event.GetEventType() != wxEVT_LEFT_DOWN || !window) return;
    window->tab_clicked(this);
}

xirr_channel_display::xirr_channel_display(wxWindow *parent, const wxString &name, xirr_channel_button *tab)
    : xirr_ansi_display(parent, wxID_ANY, name), tab(tab)
{
}

void xirr_channel_display::repaint_internal(xirr_bitmap *bmp)
{
    bmp->Clear(&black);
    wxSize size = GetSize();
    int w = size.x - get_scrollbar_width();
    int h = size.y;
    int tx = 1, tr = 1;
    if (tab) {
        // Tab and display are children of the same parent, so the difference of their positions
        // gives the tab's left edge tx and right edge tr in display coordinates. Example: the
        // first tab stands at x + 1 and the display at x, so a 136-wide tab gives tx 1 and tr 137.
        // The outer top line then covers 0..3 and 135..w, leaving a gap under the tab.
        tx = tab->GetPosition().x - GetPosition().x;
        tr = tx + tab->GetSize().x;
    }
    uint32_t outer[3], inner[3];
    // frame_colors gets the inverse of following and the remaining flash count, and fills the
    // outer and inner frame colours.
    frame_colors(!following, flash_remaining, outer, inner);
    xirr_rgb o = {outer[0], outer[1], outer[2]}, i = {inner[0], inner[1], inner[2]};
    // Top lines with a gap under the tab, so tab and display look joined.
    bmp->DrawLine(0, 0, tx + 2, 0, &o);
    bmp->DrawLine(tr - 2, 0, w, 0, &o);
    bmp->DrawLine(1, 1, tx + 1, 1, &i);
    bmp->DrawLine(tr - 1, 1, w - 1, 1, &i);
    bmp->DrawLine(0, h - 1, w - 1, h - 1, &o);
    bmp->DrawLine(0, 0, 0, h - 1, &o);
    bmp->DrawLine(w - 1, 0, w - 1, h - 1, &o);
    bmp->DrawLine(1, h - 2, w - 2, h - 2, &i);
    bmp->DrawLine(1, 1, 1, h - 2, &i);
    bmp->DrawLine(w - 2, 1, w - 2, h - 2, &i);
}

// ---- [window] -----------------------------------------------------------------------------------

xirr_channel_window::xirr_channel_window(wxWindow *parent) : xirr_transparent_window(parent)
{
    visible = 0;
    // The paging button, placeholder tab and placeholder display are children of parent, not of
    // this window, like every channel's tab and display. All start hidden until show makes the
    // window visible.
    paging_button = new xirr_channel_paging_button(parent, this, nullptr);
    paging_button->Hide();
    placeholder_tab = new xirr_channel_button(parent, this, nullptr);
    placeholder_tab->set_label("(no channel)");
    placeholder_tab->shown = 1;
    // The placeholder has no channel, so its page-move button would act as a second paging button;
    // it stays hidden for good.
    placeholder_tab->page_move->Hide();
    placeholder_tab->SetToolTip("There are no channels to display yet. When there are,\n"
                                "use the buttons here to switch between channels.");
    placeholder_tab->Hide();
    placeholder_display = new xirr_ansi_display(parent, wxID_ANY, "Blank Channel Tab");
    placeholder_display->append_plain_text(" \n(Tabbed channel window - messages from other players will appear here.)\n");
    placeholder_display->SetToolTip("There are no channels to display yet. When\nthere are, they will be displayed here.");
    placeholder_display->Hide();
}

void xirr_channel_window::delete_channels()
{
    // Each record is unlinked before its widgets are destroyed and it is deleted. Every pointer
    // into the list is cleared afterwards. limit_logged is left for clear_all to reset.
    while (xirr_channel *c = channels) {
        channels = c->next;
        c->display->Destroy();
        c->tab->Destroy();
        delete c;
    }
    shown_channel = other_page_channel = divert_channel = all_channel = nullptr;
    channel_count = 0;
}

xirr_channel_window::~xirr_channel_window()
{
    delete_channels();
    placeholder_tab->Destroy();
    placeholder_display->Destroy();
    paging_button->Destroy();
}

xirr_channel *xirr_channel_window::find_channel(const char *name)
{
    if (!name) return nullptr;
    char cut[XIRR_CHANNEL_NAME_MAX + 1];
    // The name is cut to XIRR_CHANNEL_NAME_MAX characters, the same way find_or_add_channel stores
    // it, so an over-long name finds the channel made from it.
    safe_strcpy(cut, name, (int)sizeof(cut));
    for (xirr_channel *c = channels; c; c = c->next)
        if (!strcmp(c->name, cut)) return c;
    return nullptr;
}

xirr_channel *xirr_channel_window::find_or_add_channel(const char *name, int all)
{
    if (!name) return nullptr;
    // An existing channel is returned even at the limit, and "(all)" never counts in
    // channel_count, so only new ordinary channels are refused. limit_logged keeps the refusal to
    // one log line until clear_all.
    if (xirr_channel *found = find_channel(name)) return found;
    if (!all && channel_count >= XIRR_CHANNEL_MAX) {
        if (!limit_logged) {
            limit_logged = 1;
            XIRR_LOG(1, "The channel window holds its limit of %d channels: text for channel '%s' and any other new "
                        "channel goes to the main window and to " XIRR_CHANNEL_ALL " (logged once).\n",
                     XIRR_CHANNEL_MAX, name);
        }
        return nullptr;
    }

    xirr_channel *c = new xirr_channel;
    safe_strcpy(c->name, name, (int)sizeof(c->name));
    // A new channel goes onto the page currently on show.
    c->page = page;
    c->next = nullptr;
    c->tab = new xirr_channel_button(parent, this, c);
    c->tab->Hide();
    c->tab->set_label(c->name);
    // From8BitData turns each byte into one character, so every name converts, control bytes
    // included.
    wxString wname = wxString::From8BitData(c->name);
    c->display = new xirr_channel_display(parent, wname, c->tab);
    c->display->Hide();
    c->display->text->max_lines = XIRR_CHANNEL_MAX_LINES;
    c->display->text->max_text_bytes = XIRR_CHANNEL_MAX_BYTES;
    if (!all) channel_count++;
    if (main_font) c->display->change_font(main_font);
    if (all) {
        c->tab->SetToolTip("Display of all channels combined.");
        c->display->SetToolTip("Display of all channels combined.");
        c->display->append_plain_text(" \nTabbed display for all channels combined.\n");
    } else {
        // The name is an argument of the format, never part of it.
        wxString tip = wxString::Format("Tabbed display for channel '%s'.", wname);
        c->tab->SetToolTip(tip);
        c->display->SetToolTip(tip);
        c->display->append_plain_text(" \nTabbed display for channel '");
        c->display->append_plain_text(c->name);
        c->display->append_plain_text("'\n");
    }

    // The walk stops at the first name not below the new one in strcmp order, which keeps the list
    // sorted. Example: with "(all)" and "chat" present, "b" passes "(all)" ('(' sorts below 'b')
    // and goes before "chat".
    xirr_channel **at = &channels;
    while (*at && strcmp((*at)->name, c->name) < 0) at = &(*at)->next;
    c->next = *at;
    *at = c;

    // Only the first channel ever made takes the view; later channels appear as other tabs.
    if (!shown_channel) {
        shown_channel = c;
        c->tab->shown = 1;
        c->tab->set_tab_state(XIRR_TAB_SHOWN);
    }
    // layout places the new tab and display, and show(visible) hides or shows them and picks a
    // channel for the page.
    layout();
    show(visible);
    return c;
}

xirr_channel *xirr_channel_window::set_divert_channel(const char *name)
{
    // "(all)" is made first. On the first diversion after start-up or a clear, "(all)" is
    // therefore the shown channel.
    if (!all_channel) all_channel = find_or_add_channel(XIRR_CHANNEL_ALL, 1);
    divert_channel = find_or_add_channel(name, 0);
    // divert_refused is set only when a name was given and no channel came back (the limit).
    // diverted_name keeps the name, even a refused one, so clear_all can divert to it again.
    divert_refused = name && !divert_channel;
    safe_strcpy(diverted_name, name ? name : "", (int)sizeof(diverted_name));
    return divert_channel;
}

void xirr_channel_window::clear_divert_channel()
{
    if (!divert_channel && !divert_refused)
        XIRR_LOG(1, "Error in xirr_channel_window::clear_divert_channel(), null divert channel?\n");
    divert_channel = nullptr;
    divert_refused = 0;
}

void xirr_channel_window::end_diversion()
{
    divert_channel = nullptr;
    divert_refused = 0;
}

void xirr_channel_window::mark_tab(xirr_channel *c)
{
    xirr_channel_button *tab = c->tab;
    // Only the first mark changes the state, so more text into an already marked tab does not set
    // its state again. A shown tab keeps its shown look while new_text records the text.
    if (tab->new_text != 1) {
        tab->new_text = 1;
        tab->set_tab_state(tab->shown ? XIRR_TAB_SHOWN : XIRR_TAB_UNSEEN);
    }
    tab->set_highlight(1);
}

int xirr_channel_window::display_socket_data(const char *bytes, int32_t length)
{
    // A refused diversion sends its text to "(all)" alone and returns 0, so the caller also shows
    // it in the main window.
    if (divert_refused && all_channel) {
        all_channel->display->process_ansi_text(bytes, length);
        if (all_channel != shown_channel) mark_tab(all_channel);
        return 0;
    }
    if (!divert_channel || !all_channel) {
        XIRR_LOG(1, "Error in xirr_channel_window::display_socket_data(), null divert channel?\n");
        return 0;
    }
    // The divert channel gets the text first, then "(all)". Each tab not on show is marked.
    divert_channel->display->process_ansi_text(bytes, length);
    if (divert_channel != shown_channel) mark_tab(divert_channel);
    all_channel->display->process_ansi_text(bytes, length);
    if (all_channel != shown_channel) mark_tab(all_channel);
    return 1;
}

void xirr_channel_window::clear_all()
{
    // Keep a running diversion alive: its text must not be dropped for the rest of the block (a channel
    // that was beyond the limit gets its tab now).
    char diverted[XIRR_CHANNEL_NAME_MAX + 1];
    // diverted_name is copied out first because set_divert_channel writes diverted_name while
    // reading its name argument. delete_channels also clears divert_channel, so the flag must be
    // taken before it runs.
    int was_diverting = divert_channel != nullptr || divert_refused;
    if (was_diverting) safe_strcpy(diverted, diverted_name, (int)sizeof(diverted));
    delete_channels();
    limit_logged = 0;
    // divert_refused is cleared so set_divert_channel decides again. channel_count is now 0, so a
    // channel refused before is made this time.
    divert_refused = 0;
    if (was_diverting) set_divert_channel(diverted);
    show(visible);
}

void xirr_channel_window::clear_changed_flags()
{
    // Paired with refresh_changed_displays: between the two calls, only displays whose changed
    // flag gets set are redrawn.
    for (xirr_channel *c = channels; c; c = c->next) c->display->changed = 0;
}

void xirr_channel_window::refresh_changed_displays()
{
    for (xirr_channel *c = channels; c; c = c->next)
        if (c->display->changed) c->display->refresh_display();
}

void xirr_channel_window::change_font(xirr_font *font)
{
    // A null font leaves every display unchanged, the placeholder's too.
    if (!font) return;
    for (xirr_channel *c = channels; c; c = c->next) c->display->change_font(font);
    placeholder_display->change_font(font);
}

// Tabs whose size the layout changed are drawn again by their resize; the others still show their
// labels in the old font, so every tab is drawn again too (the placeholder's label as well).
void xirr_channel_window::change_button_font()
{
    layout();
    change_theme();
    placeholder_tab->render_states();
}

xirr_ansi_display *xirr_channel_window::key_display()
{
    return shown_channel ? static_cast<xirr_ansi_display *>(shown_channel->display) : placeholder_display;
}

int xirr_channel_window::is_scroll_unlocked() { return key_display()->following; }

void xirr_channel_window::set_scroll_unlocked(int flag)
{
    if (flag) key_display()->unlock_scroll();
    else key_display()->lock_scroll();
}

void xirr_channel_window::clear_selection() { key_display()->get_textctrl()->clear_selection(); }

void xirr_channel_window::change_theme()
{
    for (xirr_channel *c = channels; c; c = c->next) {
        c->tab->render_states();
        c->tab->page_move->render_states();
    }
}

void xirr_channel_window::layout()
{
    int32_t tw = 0, th = 0;
    // The tab height and the widest label come from an 18-character sample in the label font. With
    // no label font both stay 0.
    if (label_font) label_font->get_text_extent("123456789012345678", &tw, &th);
    int32_t n = 0;
    for (xirr_channel *c = channels; c; c = c->next) {
        // n counts only this page's channels, but every channel's display is refreshed, on either
        // page.
        if (c->page == page) n++;
        c->display->refresh();
    }
    xirr_channel_layout l;
    xirr_channel_compute_layout(x, y, width, height, tw, th, n, &l);
    paging_button->set_position_and_size(l.paging_x, l.paging_y, l.paging_side, l.paging_side);
    placeholder_tab->set_position_and_size(l.tab_x0, l.tab_y, l.tab_width, l.tab_height);
    placeholder_display->set_position_and_size(l.display_x, l.display_y, l.display_width, l.display_height);
    // Every display has the same place, whatever the number of channels: only one not there yet (a new
    // channel, or all of them after the window moved or changed size) is laid out, so a new channel costs
    // the same however many there are, and a display the player scrolled back in is not unlocked by it.
    const wxPoint display_at(l.display_x, l.display_y);
    const wxSize display_size(l.display_width < 1 ? 1 : l.display_width, l.display_height < 1 ? 1 : l.display_height);
    // k counts the tabs placed so far on this page, so tab k stands at tab_x0 + k * tab_step.
    // Example: step 138 puts the third tab (k 2) at x + 277. Tabs on the other page are not moved
    // here; show hides them.
    int64_t k = 0;
    for (xirr_channel *c = channels; c; c = c->next) {
        if (c->display->GetPosition() != display_at || c->display->GetSize() != display_size)
            c->display->set_position_and_size(l.display_x, l.display_y, l.display_width, l.display_height);
        if (c->page != page) continue;
        c->tab->Move((int)(l.tab_x0 + k * l.tab_step), l.tab_y);
        // set_size also places the tab's page-move button.
        c->tab->set_size(l.tab_width, l.tab_height);
        k++;
    }
}

void xirr_channel_window::select_page_channel()
{
    // The shown channel stays when it is on this page. Otherwise the first channel of this page in
    // name order takes the view. With none, shown_channel is left as it is, and show then displays
    // the placeholder.
    if (shown_channel && shown_channel->page == page) return;
    for (xirr_channel *c = channels; c; c = c->next)
        if (c->page == page) {
            shown_channel = c;
            return;
        }
}

void xirr_channel_window::show(int v)
{
    // The page's channel is chosen before anything is shown. A channel on the other page, chosen
    // by show_channel or moved by page_move_clicked, is replaced here by this page's first
    // channel.
    select_page_channel();
    int any_on_page = 0;
    for (xirr_channel *c = channels; c; c = c->next) {
        if (c->page != page) {
            c->display->Hide();
            c->display->give_back_pixels();
            c->tab->Hide();
            continue;
        }
        any_on_page = 1;
        c->display->Show(v && c == shown_channel);
        // Hidden views give back whatever pixels they hold, so however many channels there are, at most
        // one holds any.
        if (!(v && c == shown_channel)) c->display->give_back_pixels();
        int32_t now_shown = c == shown_channel;
        // The state is set again only when the shown flag changes, so a marked tab keeps its
        // unseen mark until it is clicked or shown.
        if (now_shown != c->tab->shown) {
            c->tab->shown = now_shown;
            c->tab->set_tab_state(xirr_channel_tab_state(now_shown, c->tab->new_text));
        }
        c->tab->Show(v != 0);
        c->tab->refresh();
    }
    // The placeholder appears only while the window is visible and this page has no channel.
    placeholder_tab->Show(v && !any_on_page);
    placeholder_display->Show(v && !any_on_page);
    if (!(v && !any_on_page)) placeholder_display->give_back_pixels();
    paging_button->Show(v != 0);
}

void xirr_channel_window::show_channel(const char *name)
{
    // An unknown name leaves the shown channel unchanged, but show still runs.
    if (xirr_channel *c = find_channel(name)) shown_channel = c;
    show(visible);
}

void xirr_channel_window::toggle_page()
{
    // Swapping shown_channel and other_page_channel lets each page return to the channel it last
    // showed. If that channel has since moved pages, or there is none, the page's first channel is
    // used, or null on an empty page. paging_clicked does the layout and show.
    page = page ? 0 : 1;
    xirr_channel *was = shown_channel;
    shown_channel = other_page_channel;
    other_page_channel = was;
    if (!shown_channel || shown_channel->page != page) {
        shown_channel = nullptr;
        for (xirr_channel *c = channels; c; c = c->next)
            if (c->page == page) {
                shown_channel = c;
                break;
            }
    }
    paging_button->set_state(page ? XIRR_BUTTON_PRESSED : XIRR_BUTTON_NORMAL);
}

void xirr_channel_window::tab_clicked(xirr_channel_button *tab)
{
    // The placeholder tab and any tab without a channel do nothing.
    if (tab == placeholder_tab || !tab->channel) return;
    // By the record, not the label: a label drops control characters that a name may hold.
    shown_channel = tab->channel;
    // show runs first and sets this tab's shown flag, so clearing new_text below gives
    // XIRR_TAB_SHOWN. XIRR_TAB_OTHER is used only if the tab was not made shown.
    show(visible);
    if (tab->new_text) {
        tab->new_text = 0;
        tab->set_tab_state(tab->shown ? XIRR_TAB_SHOWN : XIRR_TAB_OTHER);
    }
}

void xirr_channel_window::page_move_clicked(xirr_channel *channel)
{
    // If the moved channel was the shown one, show's select_page_channel gives the view to the
    // first channel left on this page.
    channel->page = channel->page ? 0 : 1;
    layout();
    show(visible);
}

void xirr_channel_window::paging_clicked()
{
    toggle_page();
    // toggle_page only switches the page and its shown channel; layout then places this page's
    // tabs, and show hides the other page's.
    layout();
    show(visible);
}
