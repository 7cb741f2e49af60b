// wx_text.h - the one crossing from toolkit strings to program text. Every wxString that becomes 8-bit
// text (typed lines, font names, file names from dialogs, clipboard text) is decoded from UTF-8 and
// cleaned so it is safe to show and to send: TAB, LF and CR stay, printable ASCII stays, every other
// control character and every character of code 127 and above becomes one ".". The bytes of a paste,
// which come from another program and are no toolkit string, are cleaned by the same rule.
//
// Main thread only (the toolkit string is read where it lives); xirr_clean_text_bytes works on its
// arguments only.
#pragma once

#include <cstddef>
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

// Cleans text bytes from another program (a paste) into out by the rule above, at most out_size - 1
// characters and a terminating NUL (nothing when out_size is 0). utf8 1: decoded as UTF-8 character by
// character, strictly: one character for each well-formed sequence, one "." for each byte that belongs
// to none (a stray continuation byte, a lead byte without its continuation bytes, an overlong form, a
// surrogate, a value beyond U+10FFFF), so one bad byte costs one "." and not the text around it. utf8 0:
// each byte is one Latin-1 character. NUL is a control character like the others: it becomes "." and
// the text goes on after it. Returns the characters written; *used (when not NULL) gets the bytes they
// came from, less than size when out filled up first.
size_t xirr_clean_text_bytes(const char *bytes, size_t size, int utf8, char *out, size_t out_size, size_t *used);
