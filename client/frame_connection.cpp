// frame_connection.cpp - the frame's side of the game connection: the operations other parts call
// (connect, the tick's poll, close), the window half of the connection events (messages, panel resets) and
// the routing of framed text to the displays. The socket, framing and flags live in xirr_game_connection.
#include <wx/app.h>
#include <wx/utils.h>

#include "ansi_display.h"
#include "frame_panel.h"
#include "input_window.h"
#include "main_frame.h"
#include "main_window.h"
#include "outgoing_buffer.h"
#include "qconfig.h"
#include "threads.h"

// ---- [operations] -------------------------------------------------------------------------------

void xirr_mw::socket_connect(int32_t port) { connection.connect(port); }

// Reading gets what painting leaves. The toolkit paints only when no timer is due, so ticks that run
// late one after another (a burst of records that each lay the frame out) would starve the paint and
// the keys behind it. A tick whose reading framed something therefore owes a paint of the main text;
// when the next tick comes right after the last reading ended (the loop had no time to paint) and that
// paint has not been done, the tick only writes and the paint goes first. It never skips two ticks in
// a row (a hidden window does not paint), so a starved flood at worst reads on every other tick; while
// the loop keeps up, every tick reads.
void xirr_mw::socket_handler()
{
    int starved = paint_owed == MW_PAINT_OWED && xirr_gettimeofday_useconds() - last_read_end_us < MW_STARVED_GAP_US;
    if (starved) paint_owed = MW_PAINT_READ_SKIPPED;
    int64_t framed = connection.bytes_framed;
    connection.poll(read_budget_us, !starved);
    if (!starved) {
        int owed = connection.bytes_framed != framed;
        last_read_end_us = xirr_gettimeofday_useconds();
        if (owed && paint_owed == MW_PAINT_NOT_OWED) paint_owed_since_us = last_read_end_us;
        paint_owed = owed ? MW_PAINT_OWED : MW_PAINT_NOT_OWED;
    }
}

// The tick alone would read for MW_READ_BUDGET_US of every MW_TICK_MS and leave the rest of the
// period waiting, so a flood would be taken at half speed with the thread half idle. The toolkit sends
// idle events only when nothing else is due (input, timers, the paints it has queued), so reading on
// in idle time takes the flood at the speed the thread allows while keys and paints still go first:
// a paint waits for at most one slice of MW_READ_BUDGET_US. The toolkit may still put its paint off
// (it paces paints itself), so once the main text has owed a paint for MW_PAINT_WAIT_US, idle time
// stops reading until that paint comes and wakes it again; the ticks read on meanwhile.
void xirr_mw::socket_idle_read(wxIdleEvent &event)
{
    event.Skip();
    if (!connection.more_to_read) return;
    if (paint_owed != MW_PAINT_NOT_OWED && xirr_gettimeofday_useconds() - paint_owed_since_us >= MW_PAINT_WAIT_US) {
        idle_waits_for_paint = 1;
        return;
    }
    int64_t framed = connection.bytes_framed;
    connection.read_more(read_budget_us);
    if (connection.bytes_framed != framed) {
        last_read_end_us = xirr_gettimeofday_useconds();
        if (paint_owed == MW_PAINT_NOT_OWED) paint_owed_since_us = last_read_end_us;
        paint_owed = MW_PAINT_OWED;
    }
    if (connection.more_to_read) event.RequestMore();
}

void xirr_mw::main_text_painted(wxPaintEvent &event)
{
    paint_owed = MW_PAINT_NOT_OWED;
    if (idle_waits_for_paint) {
        idle_waits_for_paint = 0;
        wxWakeUpIdle();
    }
    event.Skip();  // the text control paints as ever
}

void xirr_mw::connection_closed(const char *reason) { connection.close(reason); }

void xirr_mw::reset_stream_state()
{
    connection.framing.set_text_state();
    xirr_outgoing_buffer_clear();
}

void close_game_socket()
{
    if (!main_frame) return;
    main_frame->connection.close_quietly();
}

// ---- [connection events] ------------------------------------------------------------------------
// The window half

void xirr_mw::show_connecting()
{
    panels.each([](xirr_frame_panel *p) { p->show_connecting(); });
    begin_client_message();
    print("\n");
    print("Connecting to server...\n");
}

void xirr_mw::show_connected(const char *notice)
{
    if (notice && notice[0]) {
        begin_client_message();
        print(notice);
        print("\n");
    }
    if (main_window) main_window->refresh_display();
    if (input_window) input_window->history_select_set(1);
}

void xirr_mw::show_connection_closed(const char *reason)
{
    if (input_window) input_window->history_select_set(0);
    login_state = XIRR_LOGIN_NONE;
    SetTitle("Morvane");

    // Game text must never reach a display that is about to go, and a login screen after a reconnect
    // must not vanish into a hidden channel window: back to the main window first, then every panel
    // back to its logged-out state (channel diversion off, popup windows closed, buttons reset).
    output_target = main_window;
    channel_divert_active = 0;
    panels.each([](xirr_frame_panel *p) { p->reset_for_connection(); });
    show_automap();

    if (main_window) {
        main_window->apply_ansi_pair(0, 55);
        main_window->append_plain_text("\n\n");
        main_window->append_plain_text(reason ? reason : "(null)");
        main_window->append_plain_text("\n\n");
        main_window->append_plain_text("To log in again, type '");
        main_window->apply_ansi_pair(1, 51);
        main_window->append_plain_text("connect");
        main_window->apply_ansi_pair(0, 55);
        main_window->append_plain_text("' or use the ");
        main_window->apply_ansi_pair(1, 51);
        main_window->append_plain_text("File / Connect");
        main_window->apply_ansi_pair(0, 55);
        main_window->append_plain_text(" menu option.\n");
        main_window->append_plain_text("\n");
        main_window->refresh_display();
    }

    layout();
    Refresh();
}

// ---- [framing and routing] ----------------------------------------------------------------------

void xirr_mw::route_text(const char *text, int32_t length)
{
    if (channel_divert_active && channel_window) {
        // Text no channel of its own took (its channel beyond the limit) is never left to "(all)" alone.
        int taken = channel_window->display_socket_data(text, length);
        if (taken && QConfig::get()->get_channel_window_enable() && !QConfig::get()->get_channel_window_dupe()) return;
        if (main_window) main_window->process_ansi_text(text, length);
        return;
    }
    if (output_target) output_target->process_ansi_text(text, length);
}

void xirr_mw::set_normal_entry()
{
    if (input_window) input_window->set_normal_entry();
}

void xirr_mw::set_hidden_entry()
{
    if (input_window) input_window->set_hidden_entry();
}

void xirr_mw::ring_bell() { wxBell(); }

void xirr_mw::clear_changed_displays()
{
    if (main_window) main_window->changed = 0;
    if (output_target && output_target != main_window) output_target->changed = 0;
    if (channel_window) channel_window->begin_socket_batch();
}

void xirr_mw::refresh_changed_displays()
{
    if (main_window && main_window->changed) main_window->refresh_display();
    if (output_target && output_target != main_window && output_target->changed) output_target->refresh_display();
    if (channel_window) channel_window->end_socket_batch();
}

// The connection brackets a tick's whole reading once, and a piece framed outside it on its own. The
// main window's text is locked once for the batch rather than once per coloured run appended.
void xirr_mw::begin_socket_batch()
{
    clear_changed_displays();
    if (main_window && !batch_text) {
        batch_text = main_window->text;
        batch_text->begin_append_batch();
    }
}

void xirr_mw::end_socket_batch()
{
    if (batch_text) {
        batch_text->end_append_batch();
        batch_text = nullptr;
    }
    refresh_changed_displays();
}
