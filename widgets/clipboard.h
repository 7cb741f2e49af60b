// clipboard.h - copy text to and paste text from the system clipboard through the toolkit, cleaned of
// control characters (TAB, LF and CR stay). Toolkit logging is off during both, so clipboard trouble
// never shows a toolkit message; failures to open the clipboard go to the debug log at level 2.
//
// On X11 a copy sets both the clipboard (Ctrl+V in other programs) and the primary selection (middle
// click); a paste reads the clipboard. Main thread only.
#pragma once

class wxString;

// Puts the cleaned text on the clipboard and the primary selection. No result: a copy the toolkit
// refuses is not reported.
void set_clipboard_data(const wxString &text);
// Reads text from the clipboard into out (replaced by the cleaned text): UTF8_STRING when offered, else
// STRING (Latin-1). 1 when the clipboard offered text; 0 when it could not be opened or holds no text
// (out unchanged).
int get_clipboard_data(wxString &out);
