// clipboard_wxtest.cpp - copy and paste through the toolkit clipboard under Xvfb: control characters
// cleaned (TAB and LF kept), a second copy replacing the first, the primary selection set too, a
// clipboard holding an image pasting nothing, and text pasted from another program whichever text
// targets it offers.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include "clipboard.h"
#include "test_env.h"
#include "x_clipboard_owner.h"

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

// Text another program holds on the clipboard is pasted whichever text targets it offers: UTF8_STRING
// alone (as xclip and some programs do), STRING alone (Latin-1, older programs), or both. Cleaned as
// any paste is: a letter beyond ASCII becomes ".", not the whole paste lost. (Run as ctest runs it, in a
// process of its own: after other clipboard tests in one process, the toolkit has been seen to answer the
// first question here with an answer left over from before.)
TEST(Clipboard, PastesTextFromAnOwnerOfferingUtf8StringOnlyStringOnlyOrBoth)
{
    using namespace qtest;
    struct row {
        const char *what;
        int targets;
        const char *held;    // UTF-8
        const char *pasted;  // UTF-8
    };
    const row rows[] = {
        {"UTF8_STRING only", X_CLIPBOARD_UTF8_STRING, "say caf\u00e9 \u2192 north\x1b[0m", "say caf. . north.[0m"},
        {"UTF8_STRING only, ASCII", X_CLIPBOARD_UTF8_STRING, "say north", "say north"},
        {"STRING only", X_CLIPBOARD_STRING, "say caf\u00e9\tnorth", "say caf.\tnorth"},
        {"STRING only, ASCII", X_CLIPBOARD_STRING, "say north", "say north"},
        {"both", X_CLIPBOARD_UTF8_STRING | X_CLIPBOARD_STRING, "say \u00e9t\u00e9 \u2192 up", "say .t. . up"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        x_clipboard_owner owner;
        ASSERT_TRUE(owner.start(r.held, r.targets));
        wxString out("untouched");
        EXPECT_EQ(get_clipboard_data(out), 1);
        EXPECT_EQ(utf8(out), r.pasted);
        // Read from the owner (not from anything this process held), as the target it offered.
        const std::string target = r.targets & X_CLIPBOARD_UTF8_STRING ? "UTF8_STRING" : "STRING";
        std::string asked;
        for (const std::string &t : owner.asked()) asked += t + " ";
        EXPECT_NE((" " + asked).find(" " + target + " "), std::string::npos) << "asked: " << asked;
        EXPECT_FALSE(owner.lost());
    }
}
