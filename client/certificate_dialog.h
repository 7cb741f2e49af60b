// certificate_dialog.h - the question put to the player when the game server's certificate cannot be
// verified and the server is not known: trust it from now on, or not connect.
//
// The text is built by a pure function (testable without a display); the dialog is a thin modal shell
// around it with "&Yes" and "&No", where No is the default button, has the focus, and is what Escape
// and the close box answer. Only an explicit Yes trusts the certificate. The game connection reaches
// the dialog through its consent hook (game_connection.h); xirr_certificate_dialog_hook is the hook the
// frame installs.
#pragma once

#include <wx/dialog.h>

#include "fixed_string.h"
#include "game_connection.h"

#define XIRR_CERTIFICATE_DIALOG_TITLE "Certificate not verified"

// The dialog's message for question: host, port, why it did not verify, the SHA-256 fingerprint, what
// is at stake and what Yes does. Foreign parts are copied as text, never used as a format.
void xirr_certificate_question_text(const xirr_certificate_question *question, xirr_fixed_string *out);

class xirr_certificate_dialog : public wxDialog {
public:
    // A hidden dialog for question (copied into the text); parent may be NULL.
    xirr_certificate_dialog(wxWindow *parent, const xirr_certificate_question *question);
    // Shows it modally. 1 when the player pressed Yes; 0 for No, Escape or the close box.
    int ask();
    wxButton *yes_button = nullptr;  // owned by the dialog
    wxButton *no_button = nullptr;   // owned by the dialog
};

// The consent hook for xirr_game_connection: asks with a modal dialog over context (a wxWindow *, may
// be NULL). 1 yes, 0 no.
int xirr_certificate_dialog_hook(const xirr_certificate_question *question, void *context);
