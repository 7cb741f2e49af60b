// wx_text.cpp - toolkit string to 8-bit program text: a lenient UTF-8 decoder and the cleaning rule.
#include "wx_text.h"

#include <wx/string.h>

#include "fixed_string.h"

const char *xirr_utf8_next_codepoint(const char *p, uint32_t *out)
{
    if (!p) return nullptr;
    uint32_t b0 = (unsigned char)p[0];
    uint32_t cp;
    if (b0 == 0) return nullptr;
    if (b0 < 0x80) {
        cp = b0;
        p += 1;
    } else if (b0 < 0xC0) {
        cp = b0 & 0x3F;
        p += 1;
    } else if (b0 >= 0xF8) {
        cp = '.';
        p += 1;
    } else {
        int continuations;
        if (b0 < 0xE0) {
            cp = b0 & 0x1F;
            continuations = 1;
        } else if (b0 < 0xF0) {
            cp = b0 & 0x0F;
            continuations = 2;
        } else {
            cp = b0 & 0x07;
            continuations = 3;
        }
        p += 1;
        // A NUL is no continuation byte, so this never runs past the end of the text.
        for (int i = 0; i < continuations && ((unsigned char)*p & 0xC0) == 0x80; i++) {
            cp = cp * 64 + ((unsigned char)*p & 0x3F);
            p++;
        }
    }
    if (out) *out = cp;
    return p;
}

// The cleaning rule: one character for every code point.
static inline char clean_codepoint(uint32_t cp)
{
    if (cp == '\t' || cp == '\n' || cp == '\r') return (char)cp;
    if (cp < 32 || cp >= 127) return '.';
    return (char)cp;
}

// The length of the well-formed UTF-8 sequence at p (of n bytes) and its code point; 0 when the bytes
// there begin none. The ranges are those of the Unicode standard's table of well-formed sequences: the
// second byte's range after E0, ED, F0 and F4 shuts out overlong forms, surrogates and values beyond
// U+10FFFF.
static size_t utf8_sequence(const unsigned char *p, size_t n, uint32_t *cp)
{
    const uint32_t b0 = p[0];
    if (b0 < 0x80) {
        *cp = b0;
        return 1;
    }
    size_t length;
    uint32_t value, low = 0x80, high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (n < length) return 0;
    for (size_t i = 1; i < length; i++) {
        if (p[i] < low || p[i] > high) return 0;
        low = 0x80;
        high = 0xBF;
        value = value * 64 + (p[i] & 0x3F);
    }
    *cp = value;
    return length;
}

size_t xirr_clean_text_bytes(const char *bytes, size_t size, int utf8, char *out, size_t out_size, size_t *used)
{
    size_t written = 0, at = 0;
    const unsigned char *b = (const unsigned char *)bytes;
    if (!b) size = 0;
    while (at < size && written + 1 < out_size) {
        uint32_t cp = b[at];
        size_t length = 1;
        if (utf8) {
            length = utf8_sequence(b + at, size - at, &cp);
            if (length == 0) {
                cp = '.';
                length = 1;
            }
        }
        out[written++] = clean_codepoint(cp);
        at += length;
    }
    if (out_size > 0) out[written] = 0;
    if (used) *used = at;
    return written;
}

// 1 when the toolkit's UTF-8 converter takes every character: a surrogate out of order or a value
// beyond U+10FFFF makes it fail (an empty or null buffer, and an assertion in debug builds).
static int converter_accepts(const wxString &source)
{
    for (wxString::const_iterator it = source.begin(); it != source.end(); ++it) {
        uint32_t v = (uint32_t)(*it).GetValue();
        if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;
    }
    return 1;
}

// Calls sink(character) for each cleaned character of source until sink returns false. Walks the UTF-8
// form; a string the converter refuses is walked character by character instead (the same result per
// character), so its text is never dropped.
template <class Sink> static void clean_each(const wxString &source, Sink sink)
{
    wxScopedCharBuffer utf8;
    if (converter_accepts(source)) utf8 = source.utf8_str();
    const char *p = utf8.data();
    if (p && (utf8.length() > 0 || source.empty())) {
        uint32_t cp = 0;
        while ((p = xirr_utf8_next_codepoint(p, &cp)) != nullptr && cp != 0)
            if (!sink(clean_codepoint(cp))) return;
        return;
    }
    for (wxString::const_iterator it = source.begin(); it != source.end(); ++it) {
        uint32_t cp = (uint32_t)(*it).GetValue();
        if (cp == 0) return;
        if (!sink(clean_codepoint(cp))) return;
    }
}

void xirr_wxstring_to_text(const wxString &source, xirr_fixed_string *destination)
{
    if (!destination) return;
    clean_each(source, [destination](char c) {
        if (destination->length >= XIRR_FIXED_STRING_SIZE - 1) return false;
        destination->append_char(c);
        return true;
    });
}

void xirr_sanitize_wxstring_into(const wxString &source, wxString &destination)
{
    clean_each(source, [&destination](char c) {
        destination += wxUniChar((unsigned)(unsigned char)c);
        return true;
    });
}

wxString xirr_sanitize_wxstring(const wxString &source)
{
    wxString result;
    result.reserve(source.length());
    xirr_sanitize_wxstring_into(source, result);
    return result;
}
