// clipboard.h - copy text to the system clipboard through the toolkit, and paste text from the clipboard
// or the primary selection without ever stopping or freezing the program. Text is cleaned of control
// characters both ways (TAB, LF and CR stay).
//
// On X11 a copy sets both the clipboard (Ctrl+V in other programs) and the primary selection (middle
// click). A paste reads the selection itself (selection_reader.h), never through the toolkit's
// clipboard, whose read waits for the other program with the whole interface stopped (for as long as the
// toolkit's own time limit, or the program, holds out) and meets an empty or refused answer with an
// assertion. A paste gives at most XIRR_PASTE_MAX_CHARS characters; a bigger text is cut, and a holder
// that has not sent its text within XIRR_SELECTION_DEADLINE_MS pastes nothing; both are noted in the
// debug log at level 1. When the toolkit runs on a display that is not X11, a paste reads the selections
// of the X server that DISPLAY names (a Wayland desktop's X bridge keeps them in step), and pastes
// nothing without one.
//
// Main thread only.
#pragma once

#include <cstdint>

class wxString;

// The most a paste gives: the longest line the input line sends (line_edit.cpp).
#define XIRR_PASTE_MAX_CHARS 4999

// Puts the cleaned text on the clipboard and the primary selection. No result: a copy the toolkit
// refuses is not reported; toolkit logging is off meanwhile, so it shows no message either.
void set_clipboard_data(const wxString &text);

// Reads the clipboard's text into out (replaced by the cleaned text, possibly empty), waiting for the
// program that holds it at most XIRR_SELECTION_DEADLINE_MS; meanwhile the toolkit handles its clipboard
// events only (this program may hold the clipboard itself) and holds back input and drawing. For callers
// that need the text at once; the input line pastes with xirr_clipboard_paste, which does not wait. 1
// when the clipboard gave text (UTF8_STRING when offered, else STRING, which is Latin-1); 0 when nobody
// holds it, the holder refused both, did not answer in time, or the display could not be reached ("Error
// in get_clipboard_data(), unable to open clipboard." at level 2); out is then unchanged.
int get_clipboard_data(wxString &out);

// The end of a paste: got 1 with the cleaned text (possibly empty), 0 with no text (text empty). Called
// from the main loop, once per begun paste; the paste may be begun again from inside it.
typedef void (*xirr_paste_done)(void *context, int got, const wxString &text);

// One paste at a time, asked for and then awaited from the main loop (a timer steps the read every few
// milliseconds while it waits), so the program goes on drawing and taking keys meanwhile.
class xirr_clipboard_paste {
public:
    xirr_clipboard_paste() = default;
    // Gives up a paste still waiting, without calling its done.
    ~xirr_clipboard_paste();
    xirr_clipboard_paste(const xirr_clipboard_paste &) = delete;
    xirr_clipboard_paste &operator=(const xirr_clipboard_paste &) = delete;

    // Gives up a paste still waiting (its done is not called) and asks for the text of the clipboard
    // (primary 0) or of the primary selection (primary 1). 1: asked, and done(context, ...) comes later;
    // 0: nothing to wait for (nobody holds the selection, or the display could not be reached: logged as
    // for get_clipboard_data), and done is not called.
    int begin(int primary, xirr_paste_done done, void *context);
    // 1 while a begun paste waits for its text.
    int pending() const;
    // Gives up a paste still waiting; its done is not called.
    void cancel();

private:
    struct state;
    state *s = nullptr;  // owned; made at the first begin
};
