// frame_services.cpp - what panels, the input line, menus and dialogs ask of the main frame: client
// messages, focus, web pages, breaks, scrolling of the main window, selections and the exit request.
#include <wx/window.h>

#include <cstring>

#include "ansi_display.h"
#include "client_status.h"
#include "config_dir.h"
#include "debug_log.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "outgoing_buffer.h"
#include "url_opener.h"
#include "words.h"

// pending_url holds a copy of the last URL given to open_url, cut to XIRR_PENDING_URL_SIZE - 1
// bytes and always NUL-terminated; pending_url_waiting is set to 1 when a new one is stored.
char pending_url[XIRR_PENDING_URL_SIZE];
int32_t pending_url_waiting;

void xirr_mw::print(const char *text)
{
    if (text && main_window) main_window->append_plain_text(text);
}

// The message starts on a fresh line, with colours reset and the view following output again so it
// is seen, and the stream framing is put back to text.
void xirr_mw::begin_client_message()
{
    if (main_window) {
        main_window->unlock_scroll();
        main_window->reset_colors();
        main_window->append_plain_text("\n");
    }
    connection.framing.reset_to_text();
}

void xirr_mw::client_message(const char *text)
{
    begin_client_message();
    if (main_window) main_window->apply_ansi_pair(0, 55);
    print(text);
    if (main_window) main_window->refresh_display();
}

void xirr_mw::queue_message(const char *text)
{
    // A null text is queued as "(null)", and the waiting flag is raised on every call.
    pending_messages.append(text ? text : "(null)");
    pending_messages_waiting = 1;
}

// Returns 1 only when url is non-null and xirr_http_fork succeeds; otherwise the apology with the
// URL is queued and 0 is returned.
int xirr_mw::open_browser(const char *url)
{
    if (url && xirr_http_fork(url)) return 1;
    apologize_for_browser(url);
    return 0;
}

void xirr_mw::apologize_for_browser(const char *url)
{
    queue_message("\n");
    queue_message("\n");
    queue_message("Sorry, but I can't seem open your browser.\n");
    queue_message("\n");
    queue_message(url ? url : "(null)");
    queue_message("\n");
    queue_message("\n");
}

void open_url(const char *url)
{
    if (!url) return;
    size_t n = strlen(url);
    // If the size were 256, a 300-byte URL would keep its first 255 bytes, with the terminator in
    // the last slot.
    if (n > XIRR_PENDING_URL_SIZE - 1) n = XIRR_PENDING_URL_SIZE - 1;
    memcpy(pending_url, url, n);
    pending_url[n] = 0;
    XIRR_LOG(2, "open_url() - '%s'.\n", pending_url);
    pending_url_waiting = 1;
}

// Walks from window itself up through its parents. Reaching the frame focuses its input window,
// raises the frame, sets focus_pending and returns 1. Meeting a floating top-level window first
// returns 0 without moving focus. Otherwise the direct parent gets focus (1), or nothing does when
// there is none (0).
int transfer_focus_main(xirr_mw *frame, wxWindow *window)
{
    if (!window) {
        XIRR_LOG(2, "Error in transfer_focus_main() - null w?\n");
        return 0;
    }
    wxWindow *parent = window->GetParent();
    for (wxWindow *w = window; w; w = w->GetParent()) {
        if (frame && w == (wxWindow *)frame) {
            if (frame->input_window) frame->input_window->SetFocus();
            frame->Raise();
            focus_pending = 1;
            return 1;
        }
        // Only top-level windows carry the float-on-parent bit; on child windows the same bit is the
        // vertical scrollbar style.
        if (w->IsTopLevel() && (w->GetWindowStyleFlag() & wxFRAME_FLOAT_ON_PARENT)) return 0;
    }
    if (parent) {
        parent->SetFocus();
        return 1;
    }
    return 0;
}

void xirr_mw::send_break()
{
    // A full outgoing buffer is reported in the main window; the scroll is unlocked either way.
    if (!append_outgoing_line("\x03")) client_message("The break could not be queued: the outgoing buffer is full.\n");
    unlock_scroll();
}

void xirr_mw::send_abort()
{
    if (!append_outgoing_line("\x1a")) client_message("The abort could not be queued: the outgoing buffer is full.\n");
    unlock_scroll();
}

void xirr_mw::lock_scroll()
{
    if (main_window) main_window->lock_scroll();
}

void xirr_mw::unlock_scroll()
{
    if (main_window) main_window->unlock_scroll();
}

void xirr_mw::scroll_up(int32_t lines)
{
    if (!main_window) return;
    // Locking first stops the view from following new output, so the position just scrolled to
    // holds.
    main_window->lock_scroll();
    main_window->scroll_up(lines);
}

void xirr_mw::scroll_down(int32_t lines)
{
    if (!main_window) return;
    main_window->lock_scroll();
    main_window->scroll_down(lines);
}

void xirr_mw::page_up()
{
    if (!main_window) return;
    main_window->lock_scroll();
    main_window->page_up();
}

void xirr_mw::page_down()
{
    if (!main_window) return;
    main_window->lock_scroll();
    main_window->page_down();
}

int xirr_mw::is_scroll_unlocked() { return main_window ? main_window->is_following() : 1; }

void xirr_mw::refresh_status_bar()
{
    if (status_bar_panel) status_bar_panel->repaint();
}

int xirr_mw::main_window_has_selection() { return main_window ? main_window->has_selection() : 0; }

void xirr_mw::clear_main_window_selection()
{
    if (main_window) main_window->clear_selection();
}

void xirr_mw::apply_scrollbar_setting()
{
    if (!main_window) return;
    main_window->unlock_scroll();
    main_window->layout_overlays(1);
}

void xirr_mw::clear_channel_window_selection()
{
    if (channel_window) channel_window->clear_selection();
}

void xirr_mw::set_channel_window_scroll_unlocked(int unlocked)
{
    if (channel_window) channel_window->set_scroll_unlocked(unlocked);
}

int xirr_mw::is_channel_window_scroll_unlocked() { return channel_window ? channel_window->is_scroll_unlocked() : 1; }

void xirr_mw::toggle_popup_window(int n)
{
    // Ignored unless the player is playing and a popup manager exists.
    if (login_state == XIRR_LOGIN_PLAYING && popup_manager) popup_manager->toggle_window(n);
}

void xirr_mw::request_connect() { connect_requested = 1; }

void xirr_mw::system_shutdown_handler()
{
    XIRR_LOG(2, "xirr_mw system_shutdown_handler.\n");
    // Only sets the countdown; nothing is closed here.
    exit_countdown = 10;
}

void xirr_mw::send_client_status()
{
    // Cleared first: a setting changed while the line goes out marks it again.
    client_status_dirty = 0;
    xirr_fixed_string line;
    xirr_build_client_status_line(xirr_client_status_from_config(), &line);
    // The status line goes through the normal input path as if typed by the player, with echo 0.
    process_input_line(line.text, 0, XIRR_INPUT_FROM_PLAYER);
}
