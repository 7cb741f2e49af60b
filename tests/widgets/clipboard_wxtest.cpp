// clipboard_wxtest.cpp - copy and paste through the toolkit clipboard under Xvfb: control characters
// cleaned (TAB and LF kept), a second copy replacing the first, the primary selection set too, and a
// clipboard holding an image pasting nothing.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "clipboard.h"
#include "test_env.h"

static std::string utf8(const wxString &s) { return std::string(s.utf8_str().data()); }

TEST(Clipboard, RoundTripOfTabEscapeAndLineFeed)
{
    wxString text = wxString("a\tb") + wxUniChar(27) + wxString("[0m\nc");
    set_clipboard_data(text);
    wxString out("untouched");
    ASSERT_EQ(get_clipboard_data(out), 1);
    EXPECT_EQ(utf8(out), "a\tb.[0m\nc");

    set_clipboard_data(wxString("second"));
    ASSERT_EQ(get_clipboard_data(out), 1);
    EXPECT_EQ(utf8(out), "second");

    // The clipboard is closed after every call: it opens again at once.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Close();
}

TEST(Clipboard, CopySetsThePrimarySelectionToo)
{
    set_clipboard_data(wxString("both selections"));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->UsePrimarySelection(true);
    wxTextDataObject primary;
    bool got = wxTheClipboard->IsSupported(wxDataFormat(wxDF_TEXT)) && wxTheClipboard->GetData(primary);
    wxTheClipboard->UsePrimarySelection(false);
    wxTheClipboard->Close();
    ASSERT_TRUE(got);
    EXPECT_EQ(utf8(primary.GetText()), "both selections");
}

TEST(Clipboard, ImageOnTheClipboardPastesNothing)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->UsePrimarySelection(false);
    wxBitmap bitmap(8, 8);
    wxTheClipboard->SetData(new wxBitmapDataObject(bitmap));
    wxTheClipboard->Close();

    wxString out("untouched");
    EXPECT_EQ(get_clipboard_data(out), 0);
    EXPECT_EQ(utf8(out), "untouched");
}
