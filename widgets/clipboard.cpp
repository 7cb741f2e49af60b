// clipboard.cpp - the toolkit clipboard behind copy and paste. Copies go to both X11 selections: the
// primary selection alone would leave copied text unpasteable with Ctrl+V in other programs.
#include "clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>

#include "debug_log.h"
#include "wx_text.h"

void set_clipboard_data(const wxString &text)
{
    wxLogNull quiet;
    wxString clean = xirr_sanitize_wxstring(text);
    if (!wxTheClipboard->Open()) {
        XIRR_LOG(2, "Error in set_clipboard_data(), unable to open clipboard.\n");
        return;
    }
    wxTheClipboard->UsePrimarySelection(false);
    wxTheClipboard->SetData(new wxTextDataObject(clean));
    wxTheClipboard->UsePrimarySelection(true);
    wxTheClipboard->SetData(new wxTextDataObject(clean));
    wxTheClipboard->UsePrimarySelection(false);
    wxTheClipboard->Close();
}

int get_clipboard_data(wxString &out)
{
    wxLogNull quiet;
    if (!wxTheClipboard->Open()) {
        XIRR_LOG(2, "Error in get_clipboard_data(), unable to open clipboard.\n");
        return 0;
    }
    wxTheClipboard->UsePrimarySelection(false);
    if (!wxTheClipboard->IsSupported(wxDataFormat(wxDF_TEXT))) {
        wxTheClipboard->Close();
        return 0;
    }
    wxTextDataObject data;
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    out = xirr_sanitize_wxstring(data.GetText());
    return 1;
}

