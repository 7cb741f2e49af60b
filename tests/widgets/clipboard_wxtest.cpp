// clipboard_wxtest.cpp - copy and paste through the toolkit clipboard under Xvfb: control characters
// cleaned (TAB and LF kept), a second copy replacing the first, the primary selection set too, a
// clipboard holding an image pasting nothing, text pasted from another program whichever text targets
// it offers, and whatever that program does: an empty text, a refusal, no answer at all, a text in
// pieces, a text of 50 MB.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "clipboard.h"
#include "progress_wait.h"
#include "selection_reader.h"
#include "test_env.h"
#include "x_clipboard_owner.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define HEAP_FROM_SANITIZER 1
#endif
#endif

static std::string utf8(const wxString &s) { return std::string(s.utf8_str().data()); }

// Bytes this process holds allocated now (the sanitizer's allocator keeps its own count).
static size_t heap_in_use()
{
#ifdef HEAP_FROM_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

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

// Whatever the program holding the clipboard does, the paste comes back within its bound, with text or
// without, and never with more than the input line sends. A refusal is followed by the question for
// STRING; a holder that never answers costs the bound and a line in the debug log, as does a text too
// long for the line (of which the holder is not made to send more than the start). A NUL is cleaned like
// any control character, and a byte that is not UTF-8 costs one "." and not the text around it.
TEST(Clipboard, PasteOfWhateverTheHolderDoesEndsWithinItsBound)
{
    using namespace qtest;
    const int both = X_CLIPBOARD_UTF8_STRING | X_CLIPBOARD_STRING;
    const std::string huge = "say huge " + std::string(50 * 1024 * 1024, 'h');
    const std::string large = "say large " + std::string(2 * 1024 * 1024, 'l');
    std::string in_pieces;
    for (int i = 0; in_pieces.size() < 3000; i++) in_pieces += "piece " + std::to_string(i) + " ";
    static const char mixed[] = "say a\0b caf\xC3\xA9 \xFF\xE2\x82 \xED\xA0\x80 end";
    const size_t whole = 1 << 30;  // a piece size that sends any of these texts at once
    struct row {
        const char *what;
        std::string held;
        int targets;
        x_clipboard_answer answer;
        size_t piece;
        int got;              // get_clipboard_data's result
        std::string pasted;   // what out holds after it ("untouched": as before)
        const char *logged;   // a line the debug log must hold; nullptr: no paste note at all
        const char *asked;    // the targets asked for, in order
    };
    const row rows[] = {
        {"empty text", "", X_CLIPBOARD_UTF8_STRING, X_CLIPBOARD_SENDS, whole, 1, "", nullptr, "UTF8_STRING"},
        {"refused", "say no", both, X_CLIPBOARD_REFUSES, whole, 0, "untouched", nullptr, "UTF8_STRING STRING"},
        {"never answered", "say nothing", both, X_CLIPBOARD_SILENT, whole, 0, "untouched",
         "sent no text within 1000 ms; pasted nothing", "UTF8_STRING"},
        {"listed but never sent", "say nothing", X_CLIPBOARD_UTF8_STRING, X_CLIPBOARD_WITHHOLDS, whole, 0,
         "untouched", "sent no text within 1000 ms; pasted nothing", "UTF8_STRING"},
        {"in pieces of 100 bytes", in_pieces, X_CLIPBOARD_UTF8_STRING, X_CLIPBOARD_SENDS, 100, 1, in_pieces,
         nullptr, "UTF8_STRING"},
        {"50 MB in pieces", huge, both, X_CLIPBOARD_SENDS, 256 * 1024, 1, huge.substr(0, XIRR_PASTE_MAX_CHARS),
         "held more text than the input line takes; pasted its first 4999 characters", "UTF8_STRING"},
        {"2 MB at once", large, X_CLIPBOARD_UTF8_STRING, X_CLIPBOARD_SENDS, whole, 1,
         large.substr(0, XIRR_PASTE_MAX_CHARS), "pasted its first 4999 characters", "UTF8_STRING"},
        {"a NUL and bytes that are not UTF-8", std::string(mixed, sizeof mixed - 1), X_CLIPBOARD_UTF8_STRING,
         X_CLIPBOARD_SENDS, whole, 1, "say a.b caf. ... ... end", nullptr, "UTF8_STRING"},
        {"a NUL in STRING", std::string("say a\0b", 7), X_CLIPBOARD_STRING, X_CLIPBOARD_SENDS, whole, 1, "say a.b",
         nullptr, "UTF8_STRING STRING"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        qtest::clear_log();
        x_clipboard_owner owner;
        x_clipboard_options options;
        options.answer = r.answer;
        options.piece = r.piece;
        ASSERT_TRUE(owner.start(r.held, r.targets, options));
        wxString out("untouched");
        EXPECT_EQ(get_clipboard_data(out), r.got);
        EXPECT_EQ(utf8(out), r.pasted);
        std::string asked;
        for (const std::string &t : owner.asked()) asked += (asked.empty() ? "" : " ") + t;
        EXPECT_EQ(asked, r.asked);
        if (r.logged)
            EXPECT_TRUE(qtest::log_has(r.logged)) << qtest::log_text();
        else
            EXPECT_FALSE(qtest::log_has("Paste:")) << qtest::log_text();
        // Of a long text in pieces, the holder sends no more than the first piece.
        if (r.held.size() > XIRR_SELECTION_MAX_BYTES && r.held.size() > r.piece) EXPECT_LE(owner.sent(), r.piece);
    }
}

// Any program on the X server may send the reader's window as many events as it likes while a paste
// waits (here the holder itself, which learns the window from the question). A flood of property
// changes on the window, or of selection events that answer nothing, costs each step of the read a
// bounded share: no step takes more than XIRR_SELECTION_STEP_MAX events and answers, every event of the
// flood is taken and dropped, the memory this process holds does not grow with the flood, and the read
// still ends with the holder's text, which came after the flood. The reader is stepped with the time of
// its question: the number of steps is bounded by the work, never by the clock.
TEST(Clipboard, AFloodOnTheReadersWindowCostsEachStepABoundedShare)
{
    using namespace qtest;
    const int flood = 20000;
    const struct {
        const char *what;
        x_clipboard_flood kind;
    } rows[] = {
        {"property changes", X_CLIPBOARD_PROPERTY_CHANGES},
        {"selection events", X_CLIPBOARD_SELECTION_EVENTS},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        x_clipboard_owner owner;
        x_clipboard_options options;
        options.flood = flood;
        options.flood_kind = r.kind;
        ASSERT_TRUE(owner.start("say through", X_CLIPBOARD_UTF8_STRING, options));
        xirr_selection_reader *reader = new xirr_selection_reader;
        const int64_t asked_at = 1000;
        ASSERT_EQ(reader->begin(nullptr, XIRR_SELECTION_CLIPBOARD, asked_at), XIRR_SELECTION_WAITING);
        for (helper_wait wait{std::chrono::seconds(20)}; owner.flooded() == 0; usleep(1000))
            ASSERT_TRUE(wait.go_on()) << "the holder did not flood the window";
        const size_t heap_before = heap_in_use();
        size_t heap_most = heap_before;
        int32_t most = 0;
        int64_t taken = 0, steps = 0;
        int32_t state = XIRR_SELECTION_WAITING;
        for (helper_wait wait{std::chrono::seconds(20)}; state == XIRR_SELECTION_WAITING;) {
            ASSERT_TRUE(wait.go_on(taken)) << taken << " events and answers taken in " << steps << " steps";
            state = reader->step(asked_at);
            steps++;
            most = std::max(most, reader->last_step_taken);
            taken += reader->last_step_taken;
            heap_most = std::max(heap_most, heap_in_use());
            if (state == XIRR_SELECTION_WAITING && reader->last_step_taken == 0) {
                struct pollfd p = {reader->fd(), POLLIN, 0};
                poll(&p, 1, 10);
            }
        }
        EXPECT_LE(most, XIRR_SELECTION_STEP_MAX);
        EXPECT_GT(taken, flood) << "the flood, then the answer";
        EXPECT_EQ(state, XIRR_SELECTION_TEXT);
        EXPECT_EQ(std::string(reader->bytes, reader->size), "say through");
        EXPECT_LT(heap_most - heap_before, (size_t)256 * 1024) << "held at most, over the flood";
        delete reader;
    }
}
