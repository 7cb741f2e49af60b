// channel_window.h - xirr_channel_window, the tabbed window of conversation channels: one tab and one
// ANSI display per channel the server diverts text to ("chdiv" ... "chudiv"), plus "(all)" that shows
// every diverted text together.
//
// Channels are kept sorted by name in byte order ("(all)" before letters, upper case before lower case)
// and lie on two tab pages; the paging button at the right switches pages and the small button on each
// tab moves its channel to the other page. A tab whose channel got text while not shown is marked (red
// label) until it is clicked. The tab geometry is decided by xirr_channel_compute_layout (no toolkit);
// the window is a layout group (xirr_transparent_window) whose tabs and displays are children of the
// parent window. Main thread only.
#pragma once

#include <cstdint>

#include "ansi_display.h"
#include "command_button.h"
#include "transparent_window.h"

class xirr_channel_window;
class xirr_channel_button;
struct xirr_channel;

// A channel name keeps at most this many characters; longer names are cut, and the cut name is the
// channel's name everywhere.
#define XIRR_CHANNEL_NAME_MAX 39
#define XIRR_CHANNEL_ALL "(all)"

// At most this many channels besides "(all)": two pages of tabs, sixteen to a page, where a tab of a
// window a thousand pixels wide is down to about six characters of label. Text the server diverts to a
// channel beyond the limit goes to "(all)" and to the main window (see display_socket_data), and the
// refusal is logged once until the channels are cleared.
#define XIRR_CHANNEL_MAX 32
// Each channel's display (and "(all)") keeps at most this many lines and bytes of text: a conversation
// log of a few months of a busy channel. The displays also share the text budget (text_budget.h).
#define XIRR_CHANNEL_MAX_LINES 200000
#define XIRR_CHANNEL_MAX_BYTES ((int64_t)32 << 20)

// Tab states (the button state each one uses).
#define XIRR_TAB_SHOWN 0   // the channel on show: lit face, white edges
#define XIRR_TAB_UNSEEN 1  // text arrived while not shown: red label
#define XIRR_TAB_OTHER 2   // any other channel: grey label

// ---- [layout] -----------------------------------------------------------------------------------

// Where the window's parts go for a window at (x, y) of width x height, a label extent tw x th (of
// "123456789012345678" in the label font) and n channels on the current page (below 1 counts 1).
struct xirr_channel_layout {
    int32_t paging_x, paging_y, paging_side;  // the paging button (its y is 2 whatever the window's y)
    int32_t tab_width, tab_height;
    int32_t tab_x0, tab_y, tab_step;           // tab k stands at (tab_x0 + k * tab_step, tab_y)
    int32_t display_x, display_y, display_width, display_height;
};
void xirr_channel_compute_layout(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tw, int32_t th, int32_t n,
                                 xirr_channel_layout *out);

// The state a tab takes after a change of its shown flag: shown, else unseen text, else other.
inline int32_t xirr_channel_tab_state(int32_t shown, int32_t new_text)
{
    return shown ? XIRR_TAB_SHOWN : new_text ? XIRR_TAB_UNSEEN : XIRR_TAB_OTHER;
}

// ---- [widgets] ----------------------------------------------------------------------------------

// The window's paging button (channel NULL) and each tab's page-move button (its channel). Toggle look:
// normal = lit face with a white frame and a "\" stroke, every other look = pressed face with a light grey
// frame and a "/" stroke.
class xirr_channel_paging_button : public xirr_button {
public:
    xirr_channel_paging_button(wxWindow *parent, xirr_channel_window *window, xirr_channel *channel);
    void render_states() override;
    // Left press only: a tab's button moves its channel to the other page, the window's switches page.
    void mouse_handler(wxMouseEvent &event);

    xirr_channel *channel;  // not owned; NULL for the window's paging button
    xirr_channel_window *window;
};

class xirr_channel_button : public xirr_button {
public:
    // A hidden tab with its page-move button (a child of the tab).
    xirr_channel_button(wxWindow *parent, xirr_channel_window *window, xirr_channel *channel);
    ~xirr_channel_button() override;

    // Both also place the page-move button at (width + 2 - height, 3): sides height - 3 here,
    // height - 6 for set_size (which the layout uses).
    void set_position_and_size(int x, int y, int width, int height) override;
    void set_size(int width, int height) override;
    // The three tab looks (see XIRR_TAB_*), drawn into the normal, pressed and disabled bitmaps.
    void render_states() override;
    void set_new_text(int32_t flag);
    void set_shown(int32_t flag);
    // The tab's state and its page-move button's, together.
    void set_tab_state(int32_t s);
    // Left press only: its channel is shown, and the unseen mark goes.
    void mouse_handler(wxMouseEvent &event);

    xirr_channel_window *window;
    xirr_channel *channel;                    // NULL for the placeholder tab
    xirr_channel_paging_button *page_move;    // child window of the tab
    int32_t new_text = 0;
    int32_t shown = 0;
};

// A channel's display: the ANSI display whose top frame lines leave a gap under its tab.
class xirr_channel_display : public xirr_ansi_display {
public:
    xirr_channel_display(wxWindow *parent, const wxString &name, xirr_channel_button *tab);
    void repaint_internal(xirr_bitmap *bitmap) override;
    // Its frame depends on where the tab stands: drawn whole into the display's bitmap.
    int draws_parts() const override { return 0; }
    xirr_channel_button *tab;  // not owned; NULL draws a closed top
};

// One channel: owned by the window with its tab and display.
struct xirr_channel {
    char name[XIRR_CHANNEL_NAME_MAX + 1];
    xirr_channel_button *tab;
    xirr_channel_display *display;
    xirr_channel *next;
    int32_t page;
};

// ---- [window] -----------------------------------------------------------------------------------

class xirr_channel_window : public xirr_transparent_window {
public:
    // Not visible, page 0, no channels; the placeholder tab "(no channel)" and display "Blank Channel
    // Tab" and the paging button are made as children of parent.
    explicit xirr_channel_window(wxWindow *parent);
    // Deletes every channel's tab, display and record, the placeholder tab and display and the paging
    // button.
    ~xirr_channel_window() override;

    void show(int visible) override;
    void layout() override;
    void change_theme() override;

    // "chdiv": "(all)" made when missing, then the named channel (found or made) becomes the divert
    // channel, which is returned. NULL for a NULL name (no diversion then) and for a new channel beyond
    // XIRR_CHANNEL_MAX (the diversion then goes on without a channel of its own: see
    // display_socket_data).
    xirr_channel *set_divert_channel(const char *name);
    // "chudiv": no divert channel (logged at level 1 when there was none).
    void clear_divert_channel();
    // The connection closed: no divert channel, whether or not there was one (nothing logged: a session
    // that ends outside a diversion is the ordinary case).
    void end_diversion();
    // NULL for a NULL name, and for a new channel (not "(all)") beyond XIRR_CHANNEL_MAX, logged once.
    xirr_channel *find_or_add_channel(const char *name, int all);
    xirr_channel *find_channel(const char *name);
    // Diverted text to the divert channel and "(all)", marking their tabs when not shown; 1 then. 0 when
    // no channel of its own took it, and the caller shows it in the main window: the diversion's channel
    // was beyond the limit (the text went to "(all)" only), or there is no diversion (logged at level 1).
    int display_socket_data(const char *bytes, int32_t length);
    // Deletes every channel ("//chanclear"); the placeholder returns. A diversion that is active stays
    // active: its channel (and "(all)") are made again, empty, so the text that follows still arrives.
    void clear_all();
    void clear_changed_flags();
    void refresh_changed_displays();
    // Every channel display and the placeholder display take font (NULL: nothing changes).
    void change_font(xirr_font *font);
    // The label font changed: layout (tab sizes follow it), then every tab, the placeholder's too, is
    // drawn again with it.
    void change_button_font();
    int is_scroll_unlocked();
    void set_scroll_unlocked(int flag);
    void clear_selection();
    void show_channel(const char *name);
    void select_page_channel();
    void toggle_page();

    // Mouse actions of the tabs and paging buttons.
    void tab_clicked(xirr_channel_button *tab);
    void page_move_clicked(xirr_channel *channel);
    void paging_clicked();

    // The display the keys act on: the shown channel's, else the placeholder's.
    xirr_ansi_display *key_display();

    xirr_channel *channels = nullptr;   // owned list (delete_channels), sorted by name, byte order
    xirr_channel *shown_channel = nullptr;
    xirr_channel_button *placeholder_tab;
    xirr_ansi_display *placeholder_display;
    xirr_channel *divert_channel = nullptr;
    int32_t divert_refused = 0;    // the diversion's channel is beyond the limit
    int32_t limit_logged = 0;      // the limit was logged since the channels were last cleared
    int32_t channel_count = 0;     // channels besides "(all)"
    xirr_channel *all_channel = nullptr;
    xirr_channel *other_page_channel = nullptr;
    int32_t page = 0;
    xirr_channel_paging_button *paging_button;

private:
    void mark_tab(xirr_channel *c);
    char diverted_name[XIRR_CHANNEL_NAME_MAX + 1] = "";   // the diversion's channel, made or refused
    void delete_channels();
};
