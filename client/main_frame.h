// main_frame.h - xirr_mw, the client's one top-level window: it owns every panel, the game connection
// (game_connection.h: socket, framing, connect flags) and the three timers whose 20 ms tick drives the
// whole client.
//
// How a panel is attached (frame_panel.h's section on the panel kinds says it in full): the panel class
// (panels/) implements its interface of panel_interfaces.h and takes, when made, its parent window and
// the frame's xirr_panel_services; it never includes client headers nor uses the global main_frame. One
// line in xirr_create_panels calls the panel group's attach function, which makes the panel and stores
// it in its slot of xirr_frame_panels (frame_panel.h, which the frame is); one line in
// xirr_add_panel_entries adds its entry to the frame's list `panels`, which the layout, the font and
// theme changes, the connection resets, the settings that show or hide a panel, the "config" flashes
// and the records of the kinds the entry takes walk. A panel that is not made stays a null pointer and
// every call on it is guarded. The pure modules that decide for the frame (records,
// command lines, "config" records, menus, the input line's and the panels' services) reach it through
// the adapters of frame_adapters.cpp; hooks for later parts live in xirr_client_hooks (client_hooks.h).
//
// Index of the implementation files:
//   main_frame.cpp        construction, layout, tick, ping and save timers, resize, focus, close
//   frame_connection.cpp  the connection's window half: connect and close messages, panel resets,
//                         stream routing (the connection itself is game_connection.cpp)
//   frame_services.cpp    messages, focus transfer, web pages, breaks, scrolling, shutdown, status report
//   frame_adapters.cpp    the frame as host of the dispatcher, command processor, "config" and menu
//                         tables, the input line and the panels
//   display_toggles.cpp   the automap's showing, docking and sizes, the layout change
//   size_commands.cpp     colours, fonts and the input and channel heights
//   connection_commands.cpp  connect, disconnect, save log, save and quit, exit check, clear scrollback
//   web_links.cpp         web pages, keyboard help, server help, version
//   background.cpp        background painters, logo, edge, logo click
#pragma once

#include <wx/timer.h>

#include <cstdint>

#include "background.h"
#include "fixed_string.h"
#include "frame_base.h"
#include "frame_layout.h"
#include "frame_panel.h"
#include "game_connection.h"
#include "login_state.h"
#include "panel_interfaces.h"
#include "panel_services.h"

class wxMenuBar;
class xirr_ansi_display;
class xirr_main_window;
class xirr_input_window;
class xirr_bitmap;
class xirr_text_model;
class wxDialog;
class wxPaintEvent;
class wxIdleEvent;
class wxMouseEvent;
class xirr_newbie_quit_dialog;
class xirr_save_quit_dialog;
class xirr_pgm_exit_dialog;
class xirr_newbie_disconnect_dialog;
class xirr_disconnect_dialog;

#define MW_TICK_TIMER_ID 112
#define MW_PING_TIMER_ID 113
#define MW_SAVE_TIMER_ID 114

#define MW_TICK_MS 20
#define MW_PING_MS 15000
#define MW_SAVE_MS 300000
// Server data is read for at most this long per tick, so a flooding server slows the client down but
// never freezes the window; the rest waits in the socket for the next tick.
#define MW_READ_BUDGET_US 10000
// A tick that starts this soon after the last reading ended found the loop with no time to paint.
#define MW_STARVED_GAP_US 2000
// Reading in idle time waits for the main text's paint once that paint has been owed this long.
#define MW_PAINT_WAIT_US 40000
// What the frame held for a larger client area goes back this long after it last got smaller.
#define MW_GIVE_BACK_US 10000000

// What the main text owes the reading pace (paint_owed, socket_handler).
enum xirr_paint_owed : int32_t {
    MW_PAINT_NOT_OWED = 0,     // nothing owed: the main text has painted since the last framed data
    MW_PAINT_OWED = 1,         // the last reading framed server data and the main text has not painted since
    MW_PAINT_READ_SKIPPED = 2, // still owed, and a tick skipped its reading for that paint
};

// The frame is its own panel seam (xirr_frame_panels: the typed panel pointers and the list `panels`).
class xirr_mw : public xirr_frame, public xirr_stream_sink, public xirr_frame_panels {
public:
    xirr_mw(const wxString &title, const wxPoint &position, const wxSize &size);
    ~xirr_mw() override;

    // ---- [connection and session] ---------------------------------------------------------------
    // The game connection: socket, known servers, framing, connect flags. Its events come back here
    // through the stream sink.
    xirr_game_connection connection;
    int32_t login_state = XIRR_LOGIN_NONE;  // an xirr_login_state value (login_state.h)
    int32_t client_status_dirty = 0;        // the display settings changed: "qxlstatus" is owed while playing
    int64_t last_ping_time = 0;             // wall clock (us) when "qxping" was last sent; 0: never
    int32_t exit_countdown = 0;             // ticks to the forced exit; 0: none asked (1 ends the process)

    // ---- [the frame's own windows] --------------------------------------------------------------
    // Where text goes, the command line
    xirr_main_window *main_window = nullptr;    // made by the constructor; a child of the frame
    xirr_ansi_display *output_target = nullptr; // where game text goes: main_window or a popup's display
    int32_t saved_scroll_position = 0;          // the main window's place while a popup display is diverted
    int32_t channel_divert_active = 0;          // game text goes to the channel window ("channel" record)
    xirr_input_window *input_window = nullptr;  // made by the constructor; a child of the frame

    // ---- [menus] --------------------------------------------------------------------------------
    wxMenuBar *menu_bar = nullptr;  // made by the constructor, attached to the frame (menu_bar.cpp)
    int32_t popup_menu_count = 0;   // entries of the Popups menu (the popup manager keeps it)

    // ---- [timers] -------------------------------------------------------------------------------
    // The 20 ms tick, the 15 s ping, the 5 min save
    wxTimer tick_timer, save_timer, ping_timer;

    // ---- [reading and painting pace (frame_connection.cpp)] -------------------------------------
    int32_t paint_owed = MW_PAINT_NOT_OWED;  // an xirr_paint_owed value
    int64_t last_read_end_us = 0;            // wall clock when the last tick's reading ended
    int64_t paint_owed_since_us = 0;         // wall clock when paint_owed last left MW_PAINT_NOT_OWED
    int32_t idle_waits_for_paint = 0;        // idle reading stopped for an overdue paint (socket_idle_read)
    int64_t read_budget_us = MW_READ_BUDGET_US;  // one tick's or idle slice's reading (tests shorten it)

    // ---- [messages waiting for the tick] --------------------------------------------------------
    int32_t pending_messages_waiting = 0;  // pending_messages holds text; the next tick prints it

    // ---- [dialogs (connection_commands.cpp, exit_dialogs.h)] ------------------------------------
    // The five dialogs: made hidden by create_exit_dialogs, children of the frame for its whole life.
    xirr_newbie_quit_dialog *newbie_quit_dialog = nullptr;
    xirr_save_quit_dialog *save_quit_dialog = nullptr;
    xirr_pgm_exit_dialog *pgm_exit_dialog = nullptr;
    xirr_newbie_disconnect_dialog *newbie_disconnect_dialog = nullptr;
    xirr_disconnect_dialog *disconnect_dialog = nullptr;

    // ---- [background and logo (background.cpp)] -------------------------------------------------
    xirr_background_tiles *background_tiles = nullptr;  // the pattern, owned; null until the first layout
    xirr_bitmap *background_paint_bitmap = nullptr;     // one part of a paint being composed, owned
    int32_t background_width = -1, background_height = -1;  // the tiles' grid, multiples of 256
    // When the client area last got smaller on a side (microseconds, the wall clock); 0 when nothing held
    // for a larger size is waiting to go back.
    int64_t shrunk_at_us = 0;
    // Gives back what the frame held for a larger client area (background.cpp).
    void give_back_memory();
    xirr_rect32 logo_rect = {0, 0, 0, 0};               // set by every paint, read by the mouse handler

    // ---- [tick, layout and fonts (main_frame.cpp)] ----------------------------------------------
    void OnTimer(wxTimerEvent &event);
    void layout();
    void place_automap();
    void show_automap();
    void apply_main_font();
    void apply_button_font();
    // The layout's inputs from the current settings and panel sizes.
    xirr_layout_input layout_input();
    // Ends the process the way the exit countdown does (audio released, popups closed, settings saved).
    void shutdown_now();

    // ---- [game connection (frame_connection.cpp)] -----------------------------------------------
    // Closes the connection and resets the client's connection state and panels, with reason shown.
    void connection_closed(const char *reason);

    // ---- [framing sink] -------------------------------------------------------------------------
    void route_text(const char *text, int32_t length) override;
    void process_tagged_data(const char *name, const char *data, int32_t length) override;
    void set_normal_entry() override;
    void set_hidden_entry() override;
    void ring_bell() override;
    void begin_socket_batch() override;
    void end_socket_batch() override;
    // The connection's events: the window half of connecting and closing.
    void show_connecting() override;
    void show_connected(const char *notice) override;
    void show_connection_closed(const char *reason) override;

    // ---- [operations offered to panels, the input line, menus and dialogs] ----------------------
    // What they call on the frame, by the file that holds it. Panels and the input line reach these
    // through their services (frame_adapters.cpp), menu rows through the menu table (menu_bar.cpp).
    //
    // frame_services.cpp: client messages, web pages, breaks, the main and channel windows' scroll lock,
    // scrolling and selection, the popup keys, the exit request.
    void print(const char *text);
    void begin_client_message();
    // Prints a client message in white with the stream reset first (begin_client_message, print).
    void client_message(const char *text);
    void queue_message(const char *text);
    int open_browser(const char *url);
    void send_break();
    void send_abort();
    void lock_scroll();
    void unlock_scroll();  // and jump to the newest line
    void scroll_up(int32_t lines);
    void scroll_down(int32_t lines);
    void page_up();
    void page_down();
    int is_scroll_unlocked();
    void refresh_status_bar();
    int main_window_has_selection();
    void clear_main_window_selection();
    void apply_scrollbar_setting();
    void clear_channel_window_selection();
    void set_channel_window_scroll_unlocked(int unlocked);
    int is_channel_window_scroll_unlocked();
    void toggle_popup_window(int n);
    void system_shutdown_handler();
    // frame_adapters.cpp: runs one line: client "//" commands here, anything else to the server while
    // connected. origin is an xirr_input_origin value (input_origin.h: server lines never run the local
    // file or memory commands).
    void process_input_line(const char *line, int echo, int origin = XIRR_INPUT_FROM_PLAYER);
    // display_toggles.cpp: the automap on or off as the menu item does (setting, menu mark, panel and
    // floating frame, layout), docking, its sizes (Big 15, Medium 11, Small 7 cells, any cell size, one
    // step up or down), the layout change and "Default Color/Background".
    void set_automap_display(int on);
    void toggle_automap();
    void toggle_docked_map();
    void enable_map_size_menu_items();
    void set_big_map();
    void set_medium_map();
    void set_small_map();
    void set_automap_size(int32_t cells);
    void increase_automap_size();
    void decrease_automap_size();
    void apply_layout();
    void menu_default_colors();
    // size_commands.cpp: the four palettes of the Font Colors menu, the main font's size and the font
    // dialogs, the input and channel windows' heights.
    void select_default_colors();
    void select_bright_colors();
    void select_zmud_colors();
    void select_gmud_colors();
    void announce_ansi_colors(const char *name);
    void increase_font_size();
    void decrease_font_size();
    void choose_main_font();
    void choose_button_font();
    void increase_input_height();
    void decrease_input_height();
    void increase_channel_window_height();
    void decrease_channel_window_height();
    // connection_commands.cpp (the dialogs are exit_dialogs.h's): the File menu and the exit check.
    void menu_file_connect();
    void verify_disconnect();
    void save_logfile();
    // The saving step of save_logfile for a chosen path and filter (0 HTML, 1 plain text): 1 saved.
    int save_logfile_to(const wxString &path, int filter_index);
    void menu_file_save_and_quit();
    void menu_file_exit();
    void verify_program_exit();
    void clear_scrollback();
    int socket_is_connected();
    // web_links.cpp: the web pages (the main page, for the logo click; any page of the table by its id,
    // for the menu rows), the keyboard help, the server's help texts and the version.
    void open_web_page();
    void open_web_page_id(int32_t id);
    void show_keyboard_help();
    void show_basic_help();
    void show_more_help();
    void show_version();
    // background.cpp
    void build_background(int force);
    // The background as a paint shows it, for the part of the client area whose top-left corner is
    // (left, top), into out (out's size); sets logo_rect. What each paint composes for every rectangle
    // the panels leave free.
    void compose_background(xirr_bitmap *out, int32_t left, int32_t top);

    // Offered, and called by nothing in the client; each has a test of what it does.
    // The next tick connects with the server's own port (connect_requested).
    void request_connect();
    // The framing back to plain text and the outgoing buffer emptied, the connection left as it is.
    void reset_stream_state();
    // The dialog step of verify_disconnect alone: while connected, the newbie disconnect dialog while
    // a character is being created, the disconnect dialog in every other login state.
    void raise_disconnect_dialog();
    // One separator line (bright yellow, then white again), no line feed before it, no refresh.
    void print_separator_line();

private:
    // The adapters of frame_adapters.cpp run the frame's private operations for the modules they serve.
    friend struct xirr_frame_adapters;

    // ---- [used only by the frame's own files and its adapters] ----------------------------------
    void ping_timer_handler(wxTimerEvent &event);
    // Connects (port < 1: the server's own port); failures are reported like any close.
    void socket_connect(int32_t port);
    // The tick's poll: connect on the first call, read for at most MW_READ_BUDGET_US, write once.
    void socket_handler();
    // One "config" record (its data, a line of text).
    void config_cmd_process(const char *data);
    // The frame's services for panels (frame_adapters.cpp): made on first use, owned by the frame.
    xirr_panel_services *panel_services();

    // ---- [used only by the frame's own files] ---------------------------------------------------
    int32_t connect_requested = 0;  // request_connect: the next tick connects
    xirr_fixed_string pending_messages;  // client messages for the next tick (queue_message)
    int32_t last_client_width = -1, last_client_height = -1;  // the last size OnResize saw
    int32_t menu_least_width = 0;      // the menu bar's width: the client area is never narrower
    wxSize least_wanted{0, 0};         // the least client size last asked for (keep_least_size)
    wxSize least_decorations{-1, -1};  // the window's size less its client size then
    int32_t floating_map_placed = 0;  // the floating map has had its first placement (show_floating_map)
    int32_t partial_line_ticks = 0;   // ticks in a row the main window held an unfinished line
    xirr_panel_services *panel_services_adapter = nullptr;  // made by panel_services(), owned

    // ---- [used only by the frame's own members] -------------------------------------------------
    // Event handlers (the event table in main_frame.cpp).
    void save_timer_handler(wxTimerEvent &event);
    void OnResize(wxSizeEvent &event);
    void focus_handler(wxFocusEvent &event);
    void close_handler(wxCloseEvent &event);
    void erase_background_handler(wxEraseEvent &event);
    void menu_handler(wxCommandEvent &event);   // runs what the identifier is bound to (menu_bar.cpp)
    void repaint_handler(wxPaintEvent &event);   // background.cpp
    void mouse_handler(wxMouseEvent &event);     // background.cpp
    // Shows the floating map frame, at the panel's size, fully inside the screen's work area
    // (window_placement.h): where it was, moved in as far as needed; the first time beside the frame's
    // right edge (inside the frame at the top right of the text when the screen has no room there). Also
    // called when the map changes size, for a frame already shown.
    void show_floating_map();
    // Between ticks, when the last reading ran out of time with data still waiting: reads for another
    // MW_READ_BUDGET_US and asks for another idle call while more waits.
    void socket_idle_read(wxIdleEvent &event);
    void place_group_display();
    // Clear the displays' changed marks, and refresh the displays that changed since.
    void clear_changed_displays();
    void refresh_changed_displays();
    // Queues the "can't open your browser" apology with the URL (NULL shows "(null)").
    void apologize_for_browser(const char *url);
    // Sends the client's display settings to the server ("qxlstatus ...") and clears client_status_dirty.
    void send_client_status();
    // Builds the seven menus into menu_bar with their marks and attaches the bar (menu_bar.cpp).
    void build_menu_bar();
    void create_exit_dialogs();
    // Moves the dialog to the frame's centre and shows it (modeless); an open one is hidden first.
    void show_dialog_centered(wxDialog *dialog);
    void run_file_action(int32_t action);
    void refresh_main_display();
    // The tick's share of web pages: opens a link clicked in the text (open_url), and apologizes for
    // any started opener that turned out not to run.
    void open_pending_url();
    // The text whose lock a socket batch holds (begin_socket_batch); null outside a batch.
    xirr_text_model *batch_text = nullptr;

    void release_panel_services();
    void apply_layout_result(const xirr_layout_result &r);
    // Sets the frame's least client size from the menu bar and the layout when it changed (main_frame.cpp).
    void keep_least_size(const xirr_layout_input &in);
    void print_pending_messages();
    void main_text_painted(wxPaintEvent &event);
    wxDECLARE_EVENT_TABLE();
};

// The frame, set by its constructor before any panel exists; null before and after.
extern xirr_mw *main_frame;
extern int32_t frame_constructed;
extern int32_t focus_pending;

// The pending web page (opened by the next tick).
#define XIRR_PENDING_URL_SIZE 1024
extern char pending_url[XIRR_PENDING_URL_SIZE];
extern int32_t pending_url_waiting;
void open_url(const char *url);
// After a click in a panel, gives the keyboard focus back to frame's input line (1), except inside a
// floating frame (0, focus left alone); a window outside frame gives it to its parent. NULL window: 0.
int transfer_focus_main(xirr_mw *frame, wxWindow *window);

// An operation offered and called by nothing yet: closes the socket without the resets of
// connection_closed.
void close_game_socket();
