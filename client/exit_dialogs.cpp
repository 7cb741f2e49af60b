// exit_dialogs.cpp - the five exit and disconnect dialogs: their texts as data, the shared construction,
// the logoff sequence and the button handlers.
#include "exit_dialogs.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "debug_log.h"
#include "main_frame.h"

// clang-format off
const xirr_exit_dialog_spec xirr_exit_dialog_specs[XIRR_DLG_COUNT] = {
    {"Quit Morvane?",
     "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\nAre you sure?",
     {{XIRR_DLG_ID_OK, "&Quit"}, {XIRR_DLG_ID_CANCEL, "&Cancel"}, {0, nullptr}}, 0, XIRR_DLG_ID_CANCEL},
    {"Save and Leave Morvane?",
     "Log off and save your character?",
     {{XIRR_DLG_ID_OK, "&Save and Quit"}, {XIRR_DLG_ID_CANCEL, "&Cancel"}, {0, nullptr}}, 1, XIRR_DLG_ID_OK},
    {"Logoff Warning",
     "You are currently connected to the game.\n\nLog off and save your character?",
     {{XIRR_DLG_ID_OK, "&Logoff"}, {XIRR_DLG_ID_NO, "&Exit Program"}, {XIRR_DLG_ID_CANCEL, "&Cancel"}, {0, nullptr}}, 1, XIRR_DLG_ID_OK},
    {"Disconnect Warning",
     "If you disconnect now, your new character may be lost!\n\nAre you sure?",
     {{XIRR_DLG_ID_OK, "&Disconnect"}, {XIRR_DLG_ID_CANCEL, "&Cancel"}, {0, nullptr}}, 0, XIRR_DLG_ID_CANCEL},
    {"Disconnect Warning",
     "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off your "
     "character instead of disconnecting.\nOtherwise, your character may be stranded in\nthe game world without "
     "you controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf you really just want to "
     "disconnect, click 'Disconnect'.",
     {{XIRR_DLG_ID_OK, "&Logoff"}, {XIRR_DLG_ID_NO, "&Disconnect"}, {XIRR_DLG_ID_CANCEL, "&Cancel"}, {0, nullptr}}, 0, XIRR_DLG_ID_OK},
};
// clang-format on

static_assert(XIRR_DLG_ID_OK == wxID_OK && XIRR_DLG_ID_CANCEL == wxID_CANCEL && XIRR_DLG_ID_NO == wxID_NO,
              "the dialogs use the toolkit's standard identifiers");

// Fills out with five entries in order, storing quit_word as a pointer rather than a copy, so the
// caller's string must outlast their use. For example, quit_word "quit" with echo_last 1 gives
// {"",0}, {"recall",0}, {"quit",0}, {"recall",0}, {"quit",1}.
void xirr_logoff_sequence(const char *quit_word, int echo_last, xirr_logoff_line out[XIRR_LOGOFF_LINES])
{
    out[0] = {"", 0};
    out[1] = {"recall", 0};
    out[2] = {quit_word, 0};
    out[3] = {"recall", 0};
    // Any nonzero echo_last becomes 1, so echo_last 7 still gives echo 1; only this last entry can
    // ever be echoed.
    out[4] = {quit_word, echo_last ? 1 : 0};
}

// ---- [construction] -----------------------------------------------------------------------------

bool xirr_exit_dialog::SendIdleEvents(wxIdleEvent &event)
{
    // A hidden dialog neither asks for more idle time nor passes the idle event down to its
    // buttons and text; once shown, the base class handles it as usual.
    if (!IsShown()) return false;
    return wxDialog::SendIdleEvents(event);
}

// kind indexes xirr_exit_dialog_specs directly, so it must be below XIRR_DLG_COUNT. The window
// title comes from the title argument; spec.title is not read here.
xirr_exit_dialog::xirr_exit_dialog(wxWindow *parent, wxWindowID id, const wxString &title, xirr_exit_dialog_kind kind)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    const xirr_exit_dialog_spec &spec = xirr_exit_dialog_specs[kind];
    wxBoxSizer *box = new wxBoxSizer(wxVERTICAL);
    // The dialog takes ownership of the sizer, and the sizer later sets the dialog's size.
    SetSizer(box);
    wxStaticText *text = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(spec.text), wxDefaultPosition,
                                          wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL, "staticText");
    box->Add(text, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    wxStdDialogButtonSizer *buttons = new wxStdDialogButtonSizer();
    // Only the save-quit and program-exit specs set bordered_buttons, which gives their button row
    // a 10-pixel margin. The other three dialogs place the row directly under the text's border.
    if (spec.bordered_buttons)
        box->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    else
        box->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    // The list ends at the first id of 0, so a spec holds at most three buttons in its four slots.
    for (const xirr_exit_dialog_button *b = spec.buttons; b->id; b++) {
        wxButton *button = new wxButton(this, b->id, wxString::FromUTF8(b->label), wxDefaultPosition, wxDefaultSize,
                                        0, wxDefaultValidator, "button");
        // A default_id of 0 never matches, because the loop stops before the terminator. For
        // XIRR_DLG_NEWBIE_QUIT, default_id is XIRR_DLG_ID_CANCEL, so Enter presses "&Cancel".
        if (b->id == spec.default_id) button->SetDefault();
        // Any id other than OK or No takes the cancel role. This lets the standard sizer place
        // each button where the platform expects it.
        if (b->id == XIRR_DLG_ID_OK)
            buttons->SetAffirmativeButton(button);
        else if (b->id == XIRR_DLG_ID_NO)
            buttons->SetNegativeButton(button);
        else
            buttons->SetCancelButton(button);
    }
    // Realize arranges the buttons by role in the platform's order, so the order in the spec is
    // not necessarily the order on screen.
    buttons->Realize();
    // Makes the text plus the button row the minimum size, and Fit then shrinks the dialog to
    // exactly that size.
    box->SetSizeHints(this);
    Fit();
}

// dynamic_cast yields null when there is no parent or the parent is some other window type.
xirr_mw *xirr_exit_dialog::frame() { return dynamic_cast<xirr_mw *>(GetParent()); }

void xirr_exit_dialog::send_logoff_sequence(const char *quit_word, int echo_last)
{
    xirr_mw *f = frame();
    // Without a frame, no line of the sequence is sent.
    if (!f) return;
    xirr_logoff_line lines[XIRR_LOGOFF_LINES];
    xirr_logoff_sequence(quit_word, echo_last, lines);
    // Lines go through the frame one at a time in sequence order, each with its own echo flag.
    for (const xirr_logoff_line &l : lines) f->process_input_line(l.line, l.echo);
}

// Each handler does its work through the frame, then hides its dialog.
void xirr_exit_dialog::run_disconnect()
{
    // The same command path a typed line takes, with echo 0.
    if (xirr_mw *f = frame()) f->process_input_line("//disconnect", 0);
}

void xirr_exit_dialog::run_shutdown()
{
    if (xirr_mw *f = frame()) f->system_shutdown_handler();
}

// ---- [the five dialogs] -------------------------------------------------------------------------

// clang-format off
wxBEGIN_EVENT_TABLE(xirr_save_quit_dialog, wxDialog)
    EVT_BUTTON(XIRR_DLG_ID_OK, xirr_save_quit_dialog::logoff_handler)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(xirr_pgm_exit_dialog, wxDialog)
    EVT_BUTTON(XIRR_DLG_ID_NO, xirr_pgm_exit_dialog::quit_handler)
    EVT_BUTTON(XIRR_DLG_ID_OK, xirr_pgm_exit_dialog::logoff_handler)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(xirr_disconnect_dialog, wxDialog)
    EVT_BUTTON(XIRR_DLG_ID_NO, xirr_disconnect_dialog::disconnect_handler)
    EVT_BUTTON(XIRR_DLG_ID_OK, xirr_disconnect_dialog::logoff_handler)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(xirr_newbie_disconnect_dialog, wxDialog)
    EVT_BUTTON(XIRR_DLG_ID_OK, xirr_newbie_disconnect_dialog::disconnect_handler)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(xirr_newbie_quit_dialog, wxDialog)
    EVT_BUTTON(XIRR_DLG_ID_OK, xirr_newbie_quit_dialog::quit_handler)
wxEND_EVENT_TABLE()
// clang-format on

xirr_save_quit_dialog::xirr_save_quit_dialog(wxWindow *parent, wxWindowID id, const wxString &title)
    : xirr_exit_dialog(parent, id, title, XIRR_DLG_SAVE_QUIT)
{
}

void xirr_save_quit_dialog::logoff_handler(wxCommandEvent &)
{
    XIRR_LOG(2, "xirr_save_quit_dialog::logoff_handler()\n");
    // The "&Save and Quit" button sends "quit -f" twice, with nothing echoed.
    send_logoff_sequence("quit -f", 0);
    Hide();
}

xirr_pgm_exit_dialog::xirr_pgm_exit_dialog(wxWindow *parent, wxWindowID id, const wxString &title)
    : xirr_exit_dialog(parent, id, title, XIRR_DLG_PGM_EXIT)
{
}

void xirr_pgm_exit_dialog::logoff_handler(wxCommandEvent &)
{
    XIRR_LOG(2, "xirr_pgm_exit_dialog::logoff_handler()\n");
    // The "&Logoff" button sends the same unechoed "quit -f" sequence as the save-quit dialog.
    send_logoff_sequence("quit -f", 0);
    Hide();
}

void xirr_pgm_exit_dialog::quit_handler(wxCommandEvent &)
{
    XIRR_LOG(2, "xirr_pgm_exit_dialog::quit_handler()\n");
    // The "&Exit Program" button (XIRR_DLG_ID_NO) shuts down without sending any logoff lines.
    run_shutdown();
    Hide();
}

xirr_disconnect_dialog::xirr_disconnect_dialog(wxWindow *parent, wxWindowID id, const wxString &title)
    : xirr_exit_dialog(parent, id, title, XIRR_DLG_DISCONNECT)
{
}

void xirr_disconnect_dialog::logoff_handler(wxCommandEvent &)
{
    XIRR_LOG(2, "xirr_disconnect_dialog::logoff_handler()\n");
    // The "&Logoff" button uses plain "quit" and echoes only the final "quit".
    send_logoff_sequence("quit", 1);
    Hide();
}

void xirr_disconnect_dialog::disconnect_handler(wxCommandEvent &)
{
    XIRR_LOG(2, "xirr_disconnect_dialog::disconnect_handler()\n");
    // The "&Disconnect" button (XIRR_DLG_ID_NO) sends "//disconnect" with no logoff first.
    run_disconnect();
    Hide();
}

xirr_newbie_disconnect_dialog::xirr_newbie_disconnect_dialog(wxWindow *parent, wxWindowID id, const wxString &title)
    : xirr_exit_dialog(parent, id, title, XIRR_DLG_NEWBIE_DISCONNECT)
{
}

void xirr_newbie_disconnect_dialog::disconnect_handler(wxCommandEvent &)
{
    XIRR_LOG(2, "xirr_newbie_disconnect_dialog::disconnect_handler()\n");
    // In this dialog the affirmative button, labelled "&Disconnect", disconnects at once, and
    // "&Cancel" is its default.
    run_disconnect();
    Hide();
}

xirr_newbie_quit_dialog::xirr_newbie_quit_dialog(wxWindow *parent, wxWindowID id, const wxString &title)
    : xirr_exit_dialog(parent, id, title, XIRR_DLG_NEWBIE_QUIT)
{
}

void xirr_newbie_quit_dialog::quit_handler(wxCommandEvent &)
{
    XIRR_LOG(2, "xirr_newbie_quit_dialog::quit_handler()\n");
    // The affirmative "&Quit" button shuts down immediately; nothing is sent to save the character
    // being created.
    run_shutdown();
    Hide();
}
