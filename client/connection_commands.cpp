// connection_commands.cpp - the decision table of the File commands, saving the scrollback, and the
// frame's operations that carry them out (connect, disconnect, save log, save and quit, exit, clear).
#include "connection_commands.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ansi_parser.h"
#include "debug_log.h"
#include "exit_dialogs.h"
#include "fixed_string.h"
#include "frame_adapters.h"
#include "main_frame.h"
#include "main_window.h"
#include "web_links.h"
#include "wx_text.h"

// ---- [decisions] --------------------------------------------------------------------------------

xirr_file_action xirr_decide_file_command(xirr_file_command command, int link, int32_t login_state)
{
    // A connect under way cannot be told "not connected": Disconnect is how the player stops waiting.
    if (link == XIRR_LINK_CONNECTING && command == XIRR_FILE_DISCONNECT) return XIRR_ACT_CANCEL_CONNECT;
    // Only a finished connection counts as connected. A connect under way acts as offline for
    // every command but Disconnect, which was handled above.
    int connected = link == XIRR_LINK_CONNECTED;
    switch (command) {
    case XIRR_FILE_CONNECT:
        return connected ? XIRR_ACT_SAY_ALREADY_CONNECTED : XIRR_ACT_CONNECT;
    case XIRR_FILE_DISCONNECT:
        if (!connected) return XIRR_ACT_SAY_NOT_CONNECTED;
        // Connected before login (0) or after the server's logoff (3): no character is at stake,
        // so the disconnect happens at once without a dialog.
        if (login_state == XIRR_LOGIN_CREATING) return XIRR_ACT_NEWBIE_DISCONNECT_DIALOG;
        if (login_state == XIRR_LOGIN_PLAYING) return XIRR_ACT_DISCONNECT_DIALOG;
        return XIRR_ACT_DISCONNECT_NOW;
    case XIRR_FILE_SAVE_AND_QUIT:
        // A dialog appears only when connected with a character playing or being created. Offline,
        // or connected at login state 0 or 3, the program shuts down directly.
        if (connected && login_state == XIRR_LOGIN_PLAYING) return XIRR_ACT_SAVE_QUIT_DIALOG;
        if (connected && login_state == XIRR_LOGIN_CREATING) return XIRR_ACT_NEWBIE_QUIT_DIALOG;
        return XIRR_ACT_SHUTDOWN;
    case XIRR_FILE_EXIT:
    // An out-of-range command value follows Exit's rules.
    default:
        // Exit differs from Save and Quit only while playing: the server is asked for a quit check
        // as well as the dialog being shown.
        if (connected && login_state == XIRR_LOGIN_PLAYING) return XIRR_ACT_QUIT_CHECK_AND_EXIT_DIALOG;
        if (connected && login_state == XIRR_LOGIN_CREATING) return XIRR_ACT_NEWBIE_QUIT_DIALOG;
        return XIRR_ACT_SHUTDOWN;
    }
}

void xirr_centre_position(int32_t x, int32_t y, int32_t w, int32_t h, int32_t dw, int32_t dh, int32_t *out_x,
                          int32_t *out_y)
{
    // 64-bit sums: a frame far off screen cannot overflow.
    if (out_x) *out_x = (int32_t)((int64_t)x + ((int64_t)w - dw) / 2);
    // Example: frame x=100, w=800, dialog dw=300 gives 100 + 500/2 = 350. A dialog wider than the
    // frame goes left of it: w=100, dw=301 gives (-201)/2 = -100, so x-100.
    if (out_y) *out_y = (int32_t)((int64_t)y + ((int64_t)h - dh) / 2);
}

// ---- [saving the scrollback] --------------------------------------------------------------------

static void say_not_saved(xirr_text_sink *out, const char *what, const char *shown_path)
{
    out->print(what);
    out->print(shown_path);
    out->print("'.\nLogfile was not saved!\n\n");
}

int xirr_save_scrollback(xirr_ansi_model *model, const char *fs_path, const char *shown_path, int format,
                         xirr_text_sink *out)
{
    if (!model || !fs_path || !out) return 0;
    // Without a name to show, the file system path itself is printed.
    if (!shown_path) shown_path = fs_path;
    // O_TRUNC empties an existing file first, so a failed save can leave it shorter than before.
    // O_CLOEXEC keeps the descriptor out of any child process.
    int fd = open(fs_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FILE *file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        // errno is saved before close() can change it, so the logged reason is that of the failed
        // open or fdopen.
        int err = errno;
        if (fd >= 0) close(fd);
        XIRR_LOG(1, "Error in xirr_save_scrollback() - unable to open '%s': %s.\n", shown_path, strerror(err));
        say_not_saved(out, "\n\nError - unable to open file '", shown_path);
        return 0;
    }
    // Any format value other than XIRR_SAVE_LOG_TEXT writes HTML.
    int text = format == XIRR_SAVE_LOG_TEXT;
    int written = text ? model->write_text_log(file) : model->write_html_log(file);
    // The close flushes what stdio still holds: a full device often shows only here.
    errno = 0;
    int closed = fclose(file) == 0;
    // A failed write or a failed close gives the same "unable to write" message. The file is not
    // removed.
    if (!written || !closed) {
        XIRR_LOG(1, "Error in xirr_save_scrollback() - writing '%s' failed: %s.\n", shown_path,
                 strerror(errno ? errno : EIO));
        say_not_saved(out, "\n\nError - unable to write file '", shown_path);
        return 0;
    }
    out->print(text ? "\n\nPlain text log saved to file '" : "\n\nHTML log saved to file '");
    out->print(shown_path);
    out->print("'.\n\n");
    return 1;
}

// ---- [the frame's operations] -------------------------------------------------------------------

int xirr_mw::socket_is_connected() { return connection.is_connected(); }

// The connection's state for the File commands (XIRR_LINK_*).
static int link_state(xirr_game_connection &connection)
{
    // Connecting is checked first, so an attempt under way maps to XIRR_LINK_CONNECTING rather
    // than to either of the other two states.
    if (connection.is_connecting()) return XIRR_LINK_CONNECTING;
    return connection.is_connected() ? XIRR_LINK_CONNECTED : XIRR_LINK_OFFLINE;
}

void xirr_mw::refresh_main_display()
{
    if (main_window) main_window->refresh_display();
}

void xirr_mw::create_exit_dialogs()
{
    // Made hidden, kept for the frame's life; destroyed with it as its children.
    newbie_quit_dialog = new xirr_newbie_quit_dialog(this, wxID_ANY, "Quit Morvane?");
    save_quit_dialog = new xirr_save_quit_dialog(this, wxID_ANY, "Save and Leave Morvane?");
    pgm_exit_dialog = new xirr_pgm_exit_dialog(this, wxID_ANY, "Logoff Warning");
    newbie_disconnect_dialog = new xirr_newbie_disconnect_dialog(this, wxID_ANY, "Disconnect Warning");
    disconnect_dialog = new xirr_disconnect_dialog(this, wxID_ANY, "Disconnect Warning");
}

void xirr_mw::show_dialog_centered(wxDialog *dialog)
{
    // A null dialog is ignored.
    if (!dialog) return;
    int x = 0, y = 0, w = 0, h = 0, dw = 0, dh = 0;
    GetPosition(&x, &y);
    GetSize(&w, &h);
    dialog->GetSize(&dw, &dh);
    int32_t nx, ny;
    xirr_centre_position(x, y, w, h, dw, dh, &nx, &ny);
    dialog->Move(nx, ny);
    // An open dialog is hidden and shown again at its new place, rather than only moved.
    if (dialog->IsShown()) dialog->Hide();
    dialog->Show();
    // When the dialog has a default item, it takes the keyboard focus.
    if (wxWindow *preferred = dialog->GetDefaultItem()) preferred->SetFocus();
}

// Carries out a decided action; the handlers that print refresh afterwards themselves.
void xirr_mw::run_file_action(int32_t action)
{
    switch (action) {
    case XIRR_ACT_SAY_ALREADY_CONNECTED:
        begin_client_message();
        print("\nYou are already connected to the server.\n");
        break;
    case XIRR_ACT_CONNECT:
        process_input_line("connect", 0);
        break;
    case XIRR_ACT_SAY_NOT_CONNECTED:
        begin_client_message();
        print("\nYou are not connected to the server.\n");
        break;
    case XIRR_ACT_DISCONNECT_NOW:
        process_input_line("//disconnect", 0);
        break;
    case XIRR_ACT_NEWBIE_DISCONNECT_DIALOG:
        show_dialog_centered(newbie_disconnect_dialog);
        break;
    case XIRR_ACT_DISCONNECT_DIALOG:
        show_dialog_centered(disconnect_dialog);
        break;
    case XIRR_ACT_SAVE_QUIT_DIALOG:
        show_dialog_centered(save_quit_dialog);
        break;
    case XIRR_ACT_NEWBIE_QUIT_DIALOG:
        show_dialog_centered(newbie_quit_dialog);
        break;
    case XIRR_ACT_QUIT_CHECK_AND_EXIT_DIALOG:
        // The check goes to the server before the dialog appears. The dialog is shown whatever the
        // server answers.
        process_input_line("quit -check", 0);
        show_dialog_centered(pgm_exit_dialog);
        break;
    case XIRR_ACT_CANCEL_CONNECT:
        XIRR_LOG(2, "xirr_mw::verify_disconnect - the connect under way is cancelled.\n");
        // Ends the attempt with the cancelled reason. No message is printed here.
        connection.close(XIRR_GAME_CLOSED_CANCELLED);
        break;
    case XIRR_ACT_SHUTDOWN:
    default:
        // An unknown action value shuts down, like XIRR_ACT_SHUTDOWN.
        system_shutdown_handler();
        break;
    }
}

void xirr_mw::menu_file_connect()
{
    run_file_action(xirr_decide_file_command(XIRR_FILE_CONNECT, link_state(connection), login_state));
    // Refreshes after every action, since the printing cases of run_file_action do not refresh
    // themselves.
    refresh_main_display();
}

void xirr_mw::verify_disconnect()
{
    int32_t action = xirr_decide_file_command(XIRR_FILE_DISCONNECT, link_state(connection), login_state);
    // The trace line is written only when a dialog is about to appear, not for the messages, the
    // direct disconnect or a cancel.
    if (action == XIRR_ACT_NEWBIE_DISCONNECT_DIALOG || action == XIRR_ACT_DISCONNECT_DIALOG)
        XIRR_LOG(2, "xirr_mw::verify_disconnect\n");
    run_file_action(action);
    refresh_main_display();
}

void xirr_mw::raise_disconnect_dialog()
{
    XIRR_LOG(2, "xirr_mw::verify_disconnect\n");
    // Bypasses the decision table. Offline, nothing happens and nothing is printed. When
    // connected, the creating state gets the newbie dialog and every other login state gets the
    // ordinary one, even 0 and 3, where the table would disconnect at once.
    if (!socket_is_connected()) return;
    show_dialog_centered(login_state == XIRR_LOGIN_CREATING ? (wxDialog *)newbie_disconnect_dialog : (wxDialog *)disconnect_dialog);
}

void xirr_mw::menu_file_save_and_quit()
{
    XIRR_LOG(2, "xirr_mw::menu_file_save_and_quit()\n");
    // Unlike connect and disconnect, no refresh follows here.
    run_file_action(xirr_decide_file_command(XIRR_FILE_SAVE_AND_QUIT, link_state(connection), login_state));
}

void xirr_mw::menu_file_exit() { verify_program_exit(); }

void xirr_mw::verify_program_exit()
{
    XIRR_LOG(2, "xirr_mw::verify_program_exit()\n");
    int32_t action = xirr_decide_file_command(XIRR_FILE_EXIT, link_state(connection), login_state);
    if (action == XIRR_ACT_NEWBIE_QUIT_DIALOG)
        XIRR_LOG(2, "xirr_mw::verify_program_exit() - raising dialog for newbie create mode\n");
    run_file_action(action);
}

void xirr_mw::clear_scrollback()
{
    // Both windows are emptied before the notice is printed, so the notice is what the emptied
    // main window then holds.
    if (main_window) main_window->clear();
    if (channel_window) channel_window->clear_all();
    begin_client_message();
    print("\n");
    print("\n");
    print("Scrollback cleared.\n");
    print("\n");
    refresh_main_display();
}

int xirr_mw::save_logfile_to(const wxString &path, int filter_index)
{
    // Without a main window there is no scrollback: 0, nothing printed.
    if (!main_window) return 0;
    // Shown as 8-bit text; opened by the bytes the file system itself uses for the name, so folders
    // named with letters outside ASCII work.
    xirr_fixed_string shown;
    xirr_wxstring_to_text(path, &shown);
    wxCharBuffer fs_name = path.fn_str();
    // When the file-system conversion gives no bytes, the UTF-8 form of the name is used instead.
    if (!fs_name.data() || !fs_name.data()[0]) fs_name = path.utf8_str();
    xirr_main_text<xirr_text_sink> sink(this);
    // Filter index 1 writes plain text. Every other index, including 0 and any unexpected one,
    // writes HTML.
    return xirr_save_scrollback(main_window, fs_name.data(), shown.text,
                                filter_index == 1 ? XIRR_SAVE_LOG_TEXT : XIRR_SAVE_LOG_HTML, &sink);
}

void xirr_mw::save_logfile()
{
    wxFileDialog *dialog = new wxFileDialog(this, "Save Logfile", "", "", "Save as HTML|*.html|Save as Plain Text|*.txt",
                                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                                            "filedlg");
    // On cancel the dialog is destroyed, nothing is saved and the display is not refreshed.
    if (dialog->ShowModal() != wxID_OK) {
        dialog->Destroy();
        return;
    }
    // The result is not needed here: the sink has already printed success or failure to the main
    // text.
    save_logfile_to(dialog->GetPath(), dialog->GetFilterIndex());
    dialog->Destroy();
    refresh_main_display();
}
