// exit_dialogs.h - the five small modeless dialogs asked before leaving or disconnecting while a
// character is in play or being created, and the logoff sequence their "Logoff" buttons send.
//
// The frame makes one of each, hidden, and keeps them for its whole life (a button hides its dialog,
// never destroys it). "&Cancel", the close box and Escape only hide the dialog (the toolkit's own
// behaviour). Each button's handler logs its name at debug level 2, acts on the frame (the dialog's parent)
// and hides the dialog. The texts, titles and button identifiers are data (xirr_exit_dialog_specs).
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class xirr_mw;

// Which dialog (index into xirr_exit_dialog_specs).
enum xirr_exit_dialog_kind : int32_t {
    XIRR_DLG_NEWBIE_QUIT = 0,
    XIRR_DLG_SAVE_QUIT,
    XIRR_DLG_PGM_EXIT,
    XIRR_DLG_NEWBIE_DISCONNECT,
    XIRR_DLG_DISCONNECT,
    XIRR_DLG_COUNT
};

// Button identifiers: the toolkit's standard OK, Cancel and No.
#define XIRR_DLG_ID_OK 5100
#define XIRR_DLG_ID_CANCEL 5101
#define XIRR_DLG_ID_NO 5104

struct xirr_exit_dialog_button {
    int32_t id;         // 5100 affirmative, 5104 negative, 5101 cancel; 0 ends the list
    const char *label;
};

struct xirr_exit_dialog_spec {
    const char *title;
    const char *text;
    xirr_exit_dialog_button buttons[4];  // in creation order, ended by id 0
    int32_t bordered_buttons;            // the button row gets a border of 10
    // The button Enter presses (made default and given the focus when shown), or 0 for none: the
    // choice that loses nothing ("Logoff", "Save and Quit"; "Cancel" while a character is being
    // created). Left to the toolkit, Enter pressed whichever button the platform put first, "Exit
    // Program" among them, which left the character link-dead in the game.
    int32_t default_id;
};
extern const xirr_exit_dialog_spec xirr_exit_dialog_specs[XIRR_DLG_COUNT];

// One line of a logoff sequence: run through xirr_mw::process_input_line with this echo flag.
struct xirr_logoff_line {
    const char *line;
    int32_t echo;
};
#define XIRR_LOGOFF_LINES 5
// The five lines: "", "recall", quit word, "recall", quit word. The save-quit and program-exit
// dialogs (echo_last 0, quit word "quit -f") send all without echo; the disconnect dialog (quit word
// "quit", echo_last 1) echoes only the last. out gets XIRR_LOGOFF_LINES entries.
void xirr_logoff_sequence(const char *quit_word, int echo_last, xirr_logoff_line out[XIRR_LOGOFF_LINES]);

// The shared construction (title, centred text, the button row); the subclasses add their handlers.
class xirr_exit_dialog : public wxDialog {
public:
    xirr_exit_dialog(wxWindow *parent, wxWindowID id, const wxString &title, xirr_exit_dialog_kind kind);
    // The five dialogs live hidden for the whole session: the toolkit's visit at every pass of its loop
    // (half of all its visits, to their buttons and texts) is made only while one is shown.
    bool SendIdleEvents(wxIdleEvent &event) override;

protected:
    // The frame the dialog belongs to: its parent (NULL when the parent is no frame; the handlers then
    // do nothing).
    xirr_mw *frame();
    // Runs the logoff sequence through the frame.
    void send_logoff_sequence(const char *quit_word, int echo_last);
    // "//disconnect" through the frame, without echo; the frame's shutdown.
    void run_disconnect();
    void run_shutdown();
};

class xirr_save_quit_dialog : public xirr_exit_dialog {
public:
    xirr_save_quit_dialog(wxWindow *parent, wxWindowID id, const wxString &title);
    void logoff_handler(wxCommandEvent &event);
    wxDECLARE_EVENT_TABLE();
};

class xirr_pgm_exit_dialog : public xirr_exit_dialog {
public:
    xirr_pgm_exit_dialog(wxWindow *parent, wxWindowID id, const wxString &title);
    void logoff_handler(wxCommandEvent &event);
    void quit_handler(wxCommandEvent &event);
    wxDECLARE_EVENT_TABLE();
};

class xirr_disconnect_dialog : public xirr_exit_dialog {
public:
    xirr_disconnect_dialog(wxWindow *parent, wxWindowID id, const wxString &title);
    void logoff_handler(wxCommandEvent &event);
    void disconnect_handler(wxCommandEvent &event);
    wxDECLARE_EVENT_TABLE();
};

class xirr_newbie_disconnect_dialog : public xirr_exit_dialog {
public:
    xirr_newbie_disconnect_dialog(wxWindow *parent, wxWindowID id, const wxString &title);
    void disconnect_handler(wxCommandEvent &event);
    wxDECLARE_EVENT_TABLE();
};

class xirr_newbie_quit_dialog : public xirr_exit_dialog {
public:
    xirr_newbie_quit_dialog(wxWindow *parent, wxWindowID id, const wxString &title);
    void quit_handler(wxCommandEvent &event);
    wxDECLARE_EVENT_TABLE();
};
