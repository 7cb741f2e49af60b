// certificate_dialog.cpp - the text of the certificate question and its modal Yes/No dialog.
#include "certificate_dialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdio>

#include "debug_log.h"

void xirr_certificate_question_text(const xirr_certificate_question *question, xirr_fixed_string *out)
{
    out->clear();
    if (!question) return;
    char port[16];
    // The port goes through a 16-byte buffer as decimal text, which is room enough for any int.
    snprintf(port, sizeof port, "%d", (int)question->port);
    out->append("The game server's certificate could not be verified.\n\n");
    out->append("Server: ");
    // Host, reason and fingerprint are appended as plain text, and a null part appends "", so a
    // missing field only leaves its label empty.
    out->append(question->host ? question->host : "");
    out->append(" port ");
    out->append(port);
    out->append("\nWhy: ");
    out->append(question->why ? question->why : "");
    out->append("\nSHA-256 fingerprint:\n");
    out->append(question->fingerprint ? question->fingerprint : "");
    out->append("\n\nSomeone on the network may be posing as the server to read your password. Say Yes only if "
                "you know that the server uses this certificate. Yes remembers it: you will not be asked "
                "again, and a different certificate will be refused. No does not connect and remembers "
                "nothing.\n\nTrust this certificate and connect?");
}

xirr_certificate_dialog::xirr_certificate_dialog(wxWindow *parent, const xirr_certificate_question *question)
    : wxDialog(parent, wxID_ANY, XIRR_CERTIFICATE_DIALOG_TITLE, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "certificate dialog")
{
    xirr_fixed_string text;
    xirr_certificate_question_text(question, &text);
    wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
    wxStaticText *message = new wxStaticText(this, wxID_ANY, wxEmptyString);
    // From8BitData keeps each byte of the built text as one character, and SetLabelText shows an
    // "&" from the server's text literally rather than as a mnemonic marker.
    message->SetLabelText(wxString::From8BitData(text.c_str()));
    // Wrapping at 520 pixels keeps a long reason or fingerprint from widening the dialog past
    // that.
    message->Wrap(520);
    column->Add(message, 0, wxALL, 12);
    wxBoxSizer *row = new wxBoxSizer(wxHORIZONTAL);
    yes_button = new wxButton(this, wxID_YES, "&Yes");
    no_button = new wxButton(this, wxID_NO, "&No");
    row->Add(yes_button, 0, wxRIGHT, 8);
    row->Add(no_button, 0);
    column->Add(row, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(column);
    // No is what Enter, Escape and the close box give: trusting takes a deliberate Yes.
    no_button->SetDefault();
    SetDefaultItem(no_button);
    SetEscapeId(wxID_NO);
    // The affirmative id is No as well, so the dialog's own accept handling (such as Enter) gives
    // wxID_NO and never wxID_YES.
    SetAffirmativeId(wxID_NO);
    // Each button ends the modal loop with its own id; ask turns only wxID_YES into 1, so every
    // other way out counts as No.
    yes_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_YES); });
    no_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_NO); });
    CentreOnParent();
}

int xirr_certificate_dialog::ask()
{
    // Focus goes to No just before showing, so a key already on its way when the dialog appears
    // lands on No.
    no_button->SetFocus();
    return ShowModal() == wxID_YES ? 1 : 0;
}

int xirr_certificate_dialog_hook(const xirr_certificate_question *question, void *context)
{
    // context is taken as the parent window; the dialog lives on the stack and is destroyed when
    // the hook returns, after the answer has been read.
    xirr_certificate_dialog dialog((wxWindow *)context, question);
    int yes = dialog.ask();
    XIRR_LOG(2, "xirr_certificate_dialog_hook() - the player answered %s.\n", yes ? "yes" : "no");
    return yes;
}
