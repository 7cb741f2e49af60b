// clipboard.cpp - the toolkit clipboard behind copy and paste. Copies go to both X11 selections: the
// primary selection alone would leave copied text unpasteable with Ctrl+V in other programs. A paste
// takes text in whichever form the program holding the clipboard offers it.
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

// The clipboard's text in format, decoded from its bytes with encoding; empty when there is none. Bytes
// that are not in that encoding are read as Latin-1 (the cleaning makes each such byte a "."), so a
// malformed paste is not lost whole.
static wxString read_text(const wxDataFormat &format, const wxMBConv &encoding)
{
    wxCustomDataObject data{format};
    if (!wxTheClipboard->GetData(data) || data.GetSize() == 0) return wxString();
    const char *bytes = (const char *)data.GetData();
    wxString text(bytes, encoding, data.GetSize());
    if (text.empty()) text = wxString(bytes, wxConvISO8859_1, data.GetSize());
    return text;
}

int get_clipboard_data(wxString &out)
{
    wxLogNull quiet;
    if (!wxTheClipboard->Open()) {
        XIRR_LOG(2, "Error in get_clipboard_data(), unable to open clipboard.\n");
        return 0;
    }
    wxTheClipboard->UsePrimarySelection(false);
    // Programs offer text as UTF8_STRING, as STRING (Latin-1 by the X conventions), or as both; some
    // offer UTF8_STRING alone. Both are read as bytes and decoded here: the toolkit's text formats say
    // yes to UTF8_STRING for a clipboard that offers STRING alone, and its text object decodes STRING in
    // the locale's encoding, where a Latin-1 letter fails and the whole paste comes out empty. Each
    // question is a round trip to the program that holds the clipboard.
    const wxDataFormat utf8("UTF8_STRING"), latin1(wxDF_TEXT);
    wxString text;
    if (wxTheClipboard->IsSupported(utf8)) {
        text = read_text(utf8, wxConvUTF8);
    } else if (wxTheClipboard->IsSupported(latin1)) {
        text = read_text(latin1, wxConvISO8859_1);
    } else {
        wxTheClipboard->Close();
        return 0;
    }
    wxTheClipboard->Close();
    out = xirr_sanitize_wxstring(text);
    return 1;
}
