// wx_text.h - the one crossing from toolkit strings to program text. Every wxString that becomes 8-bit
// text (typed lines, font names, file names from dialogs, clipboard text) is decoded from UTF-8 and
// cleaned so it is safe to show and to send: TAB, LF and CR stay, printable ASCII stays, every other
// control character and every character of code 127 and above becomes one ".".
//
// Main thread only (the toolkit string is read where it lives).
#pragma once

#include <cstdint>

class wxString;
struct xirr_fixed_string;

// Appends the cleaned characters of source to destination; past 5999 characters decoding stops. A
// string the UTF-8 converter refuses (an unpaired surrogate) is cleaned character by character, so no
// text is dropped. NULL destination does nothing.
void xirr_wxstring_to_text(const wxString &source, xirr_fixed_string *destination);
// Appends the cleaned characters of source to destination as wide characters.
void xirr_sanitize_wxstring_into(const wxString &source, wxString &destination);
// A new string holding the cleaned characters of source.
wxString xirr_sanitize_wxstring(const wxString &source);
// Decodes one code point at p into *out and returns the pointer after it; NULL at the terminating NUL
// (or for NULL p). Lenient: a stray continuation byte gives its low six bits, a truncated sequence its
// partial value, bytes 0xF8..0xFF give "."; overlong forms and surrogates are not refused. Never reads
// past a NUL.
const char *xirr_utf8_next_codepoint(const char *p, uint32_t *out);
