// clipboard.cpp - copy through the toolkit's clipboard; paste through our own selection reader, stepped
// by a timer (or, for get_clipboard_data, by a bounded loop of its own).
//
// Copies go to both X11 selections: the primary selection alone would leave copied text unpasteable with
// Ctrl+V in other programs. A paste takes text in whichever form the program holding the selection
// offers it, decodes it here and cleans it.
#include "clipboard.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <poll.h>
#include <time.h>

#include "debug_log.h"
#include "selection_reader.h"
#include "wx_text.h"

// How often a waiting paste looks for the holder's answer: a local program answers within a few
// milliseconds, and a key typed meanwhile waits at most this much longer for it.
#define PASTE_STEP_MS 5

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

static int64_t now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// The toolkit's connection to the X server, so the paste asks the same server; NULL when the toolkit
// runs on another kind of display (the reader then tries the X server DISPLAY names).
static _XDisplay *toolkit_x_display()
{
    const wxDisplayInfo info = wxGetDisplayInfo();
    return info.type == wxDisplayX11 ? (_XDisplay *)info.dpy : nullptr;
}

// What a finished read gives: 1 with the cleaned text in out, 0 without text. A text cut to the input
// line's length, a holder that did not answer in time and an unreachable display go to the debug log.
static int paste_outcome(const xirr_selection_reader &r, xirr_selection_name which, wxString &out)
{
    const char *what = which == XIRR_SELECTION_PRIMARY ? "primary selection" : "clipboard";
    switch (r.state) {
    case XIRR_SELECTION_TEXT: {
        char clean[XIRR_PASTE_MAX_CHARS + 1];
        size_t used = 0;
        const size_t n = xirr_clean_text_bytes(r.bytes, r.size, r.latin1 ? 0 : 1, clean, sizeof clean, &used);
        if (r.cut || used < r.size)
            XIRR_LOG(1, "Paste: the %s held more text than the input line takes; pasted its first %d characters.\n",
                     what, (int)n);
        out = wxString::FromAscii(clean, n);
        return 1;
    }
    case XIRR_SELECTION_TIMED_OUT:
        XIRR_LOG(1, "Paste: the program holding the %s sent no text within %d ms; pasted nothing.\n", what,
                 XIRR_SELECTION_DEADLINE_MS);
        return 0;
    case XIRR_SELECTION_FAILED:
        XIRR_LOG(2, "Error in get_clipboard_data(), unable to open clipboard.\n");
        return 0;
    default:
        return 0;
    }
}

int get_clipboard_data(wxString &out)
{
    xirr_selection_reader *reader = new xirr_selection_reader;  // 20 KB: not on the stack
    int32_t state = reader->begin(toolkit_x_display(), XIRR_SELECTION_CLIPBOARD, now_ms());
    // This program may hold the clipboard itself: its toolkit must answer the question meanwhile, from
    // the running event loop, or from one of this call's own before any runs (tests, start-up).
    wxEventLoop own_loop;
    wxEventLoopBase *loop = wxEventLoopBase::GetActive();
    while (state == XIRR_SELECTION_WAITING) {
        if (loop) {
            loop->YieldFor(wxEVT_CATEGORY_CLIPBOARD);
        } else {
            wxEventLoopActivator active(&own_loop);
            own_loop.YieldFor(wxEVT_CATEGORY_CLIPBOARD);
        }
        struct pollfd p = {reader->fd(), POLLIN, 0};
        poll(&p, 1, PASTE_STEP_MS);
        state = reader->step(now_ms());
    }
    wxString text;
    const int got = paste_outcome(*reader, XIRR_SELECTION_CLIPBOARD, text);
    delete reader;
    if (got) out = text;
    return got;
}

struct xirr_clipboard_paste::state : public wxTimer {
    xirr_selection_reader reader;
    xirr_selection_name which = XIRR_SELECTION_CLIPBOARD;
    xirr_paste_done done = nullptr;
    void *context = nullptr;

    void Notify() override
    {
        if (reader.step(now_ms()) == XIRR_SELECTION_WAITING) return;
        Stop();
        wxString text;
        const int got = paste_outcome(reader, which, text);
        // The callback may begin the next paste on this same state: nothing here is touched after it.
        xirr_paste_done call = done;
        void *with = context;
        done = nullptr;
        if (call) call(with, got, text);
    }
};

xirr_clipboard_paste::~xirr_clipboard_paste()
{
    cancel();
    delete s;
}

int xirr_clipboard_paste::begin(int primary, xirr_paste_done done, void *context)
{
    cancel();
    if (!s) s = new state;
    s->which = primary ? XIRR_SELECTION_PRIMARY : XIRR_SELECTION_CLIPBOARD;
    if (s->reader.begin(toolkit_x_display(), s->which, now_ms()) != XIRR_SELECTION_WAITING) {
        wxString none;
        paste_outcome(s->reader, s->which, none);  // logs an unreachable display
        return 0;
    }
    s->done = done;
    s->context = context;
    s->Start(PASTE_STEP_MS);
    return 1;
}

int xirr_clipboard_paste::pending() const { return s && s->IsRunning() ? 1 : 0; }

void xirr_clipboard_paste::cancel()
{
    if (!s) return;
    s->Stop();
    s->reader.end();
    s->done = nullptr;
}
