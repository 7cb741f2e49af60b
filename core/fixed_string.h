// fixed_string.h - xirr_fixed_string, the inline 6000-byte text every message and command is built in.
//
// Layout is fixed: 6000 bytes of text followed by a 32-bit length. Appends stop at the capacity
// silently: a text append that runs into it keeps 5999 characters and leaves the length at 6000, which
// marks the string full (never index text[length] without checking is_full()). No heap, no failure.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstring>

#define XIRR_FIXED_STRING_SIZE 6000

struct xirr_fixed_string {
    char text[XIRR_FIXED_STRING_SIZE];
    int32_t length;

    xirr_fixed_string() { clear(); }
    explicit xirr_fixed_string(const char *s) { clear(); append(s); }
    xirr_fixed_string(const xirr_fixed_string &o) { memcpy(text, o.text, (size_t)o.size() + 1); length = o.length; }
    xirr_fixed_string &operator=(const xirr_fixed_string &o) {
        if (this != &o) { memcpy(text, o.text, (size_t)o.size() + 1); length = o.length; }
        return *this;
    }
    // A string used after its end shows the marker.
    ~xirr_fixed_string() {
        text[0] = 'd'; text[1] = 'e'; text[2] = 'a'; text[3] = 'd'; text[4] = 0;
        length = 4;
    }

    void clear() { length = 0; text[0] = 0; }
    bool is_full() const { return length >= XIRR_FIXED_STRING_SIZE; }
    // Number of characters actually held (5999 when full).
    int32_t size() const { return length >= XIRR_FIXED_STRING_SIZE ? XIRR_FIXED_STRING_SIZE - 1 : length; }
    const char *c_str() const { return text; }

    // Appends src ("(null)" for NULL) up to the capacity.
    void append(const char *src) {
        if (!src) src = "(null)";
        if (length >= XIRR_FIXED_STRING_SIZE) return;
        while (length < XIRR_FIXED_STRING_SIZE) {
            char c = *src++;
            text[length] = c;
            if (!c) return;
            length++;
        }
        text[XIRR_FIXED_STRING_SIZE - 1] = 0;
    }
    // Appends n bytes of src (NUL bytes included as they are) up to the capacity.
    void append_bytes(const char *src, int n) {
        for (int i = 0; i < n && length < XIRR_FIXED_STRING_SIZE - 1; i++) text[length++] = src[i];
        if (length < XIRR_FIXED_STRING_SIZE) text[length] = 0;
    }
    // Appends one character while fewer than 5999 are held; dropped otherwise.
    void append_char(char c) {
        if (length < XIRR_FIXED_STRING_SIZE - 1) {
            text[length++] = c;
            text[length] = 0;
        }
    }
    // Copies the word at src (up to NUL, TAB, LF or space) onto the end; a full string goes back to 5999.
    void copy_word(const char *src) {
        if (length >= XIRR_FIXED_STRING_SIZE) length = XIRR_FIXED_STRING_SIZE - 1;
        if (src) {
            while (*src && *src != '\t' && *src != '\n' && *src != ' ' && length < XIRR_FIXED_STRING_SIZE - 1)
                text[length++] = *src++;
        }
        text[length] = 0;
    }
    // printf-style append (our own convenience); output past the capacity is cut and marks the string full.
    void appendf(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void vappendf(const char *format, va_list ap) __attribute__((format(printf, 2, 0)));
};
