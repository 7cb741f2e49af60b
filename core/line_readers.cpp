// line_readers.cpp - bounded readers of lines, terminated strings and number rows from stdio files.
#include "line_readers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "debug_log.h"
#include "words.h"

#define FGET_LONG_MAX 4200
#define FGET_TILDE_MAX 3990
#define FGET_SEMICOLON_MAX 3999
#define FGET_PREFIX_LINE 2048

// Logs two warnings, first the message and then the offending text as its own entry.
static void overflow_warning(const char *message, const char *text)
{
    xirr_warning(message, XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL);
    xirr_warning(text, XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL);
}

int fget_line(FILE *file, char *buffer, int size)
{
    // A null file or an end of file before any byte gives 0. This ends a `while (fget_line(...))`
    // loop. The first byte is read before the buffer checks, so a size below 2 still consumes it.
    if (!file) return 0;
    int c = getc(file);
    if (c == EOF) return 0;
    if (!buffer || size <= 1) {
        if (buffer && size == 1) buffer[0] = 0;
        overflow_warning("Warning in fget_line(), string overflow.  String was:", "");
        return 1;
    }
    int n = 0;
    // A NUL byte ends the line just like LF, and either terminator is consumed without being
    // stored. An end of file after some bytes still returns the partial line.
    for (; c != EOF && c != '\n' && c != 0; c = getc(file)) {
        // CR is dropped anywhere in the line, not only before LF, so "a\rb\n" reads as "ab".
        if (c == '\r') continue;
        buffer[n++] = (char)c;
        // With size 4 and the line "abcdef", the buffer gets "abc", 'd' is consumed and the result
        // is 4, so the next call starts at "ef".
        if (n == size - 1) {
            getc(file);  // the byte after a full buffer is lost
            buffer[n] = 0;
            overflow_warning("Warning in fget_line(), string overflow.  String was:", buffer);
            return size;
        }
    }
    buffer[n] = 0;
    // "ab\n" gives 3, and an empty line gives 1, which keeps it distinct from 0 at the end of the
    // file.
    return n + 1;
}

// file and buffer must both be valid, because neither is tested here.
int fget_long(FILE *file, char *buffer)
{
    int n = 0;
    for (;;) {
        int c = getc(file);
        if (c == EOF) break;
        // The byte that follows a NUL or ';' is consumed unread, so the next read starts one byte
        // later.
        if (c == 0 || c == ';') {
            getc(file);
            break;
        }
        buffer[n++] = (char)c;
        // After 4200 stored characters the rest of the field stays in the stream for the next
        // read.
        if (n >= FGET_LONG_MAX) {
            buffer[n] = 0;
            overflow_warning("Warning in fget_long(), string overflow.  String was:", buffer);
            break;
        }
    }
    buffer[n] = 0;
    return n + 1;
}

int fget_tilde_string(FILE *file, char *buffer)
{
    int n = 0;
    while (n < FGET_TILDE_MAX) {
        int c = getc(file);
        if (c == EOF) break;
        // A '~' followed by '~' or a capital letter is kept as both bytes. Any other follower ends
        // the string and is consumed: "ab~Xc~\n" gives "ab~Xc" and the LF is gone.
        if (c == '~') {
            int d = getc(file);
            if (d == '~' || (d >= 'A' && d <= 'Z')) {
                buffer[n++] = '~';
                buffer[n++] = (char)d;
                continue;
            }
            break;
        }
        buffer[n++] = (char)c;
    }
    buffer[n] = 0;
    return n + 1;
}

int fget_semicolon_string(FILE *file, char *buffer)
{
    // The first byte is dropped whatever it is. For ";abc;\n" the ';' goes, "abc" is stored, the
    // second ';' ends the loop, the LF is dropped here below, and the result is 4.
    getc(file);
    int n = 0;
    while (n < FGET_SEMICOLON_MAX) {
        int c = getc(file);
        if (c == EOF || c == ';') break;
        buffer[n++] = (char)c;
    }
    buffer[n] = 0;
    getc(file);
    return n + 1;
}

// Shared by the "#" readers: skip through "#", then store until a byte of stop_set; the rest of an
// over-long field is read and dropped through its end.
static int fget_after_hash(FILE *file, char *buffer, int size, const char *stop_set)
{
    // Returns 0 before reading anything when an argument is unusable.
    if (!file || !buffer || size < 1) return 0;
    int c;
    // Bytes before the '#' are discarded, and an end of file before any '#' gives 0.
    do {
        c = getc(file);
        if (c == EOF) return 0;
    } while (c != '#');
    int n = 0;
    for (;;) {
        c = getc(file);
        if (c == EOF) break;
        int stop = 0;
        for (const char *s = stop_set; *s; s++)
            if (c == *s) stop = 1;
        // The stop byte itself is consumed and not stored.
        if (stop) break;
        // Bytes past the buffer are read but not stored, so the stream still ends after the field.
        // With size 4, "#hello\n" gives "hel", the result is 4, and the stream is past the LF.
        if (n < size - 1) buffer[n++] = (char)c;
    }
    buffer[n] = 0;
    return n + 1;
}

// The line stops at CR as well as LF, so a CRLF line leaves its LF in the stream.
int fget_hash_line(FILE *file, char *buffer, int size) { return fget_after_hash(file, buffer, size, "\n\r"); }

int fget_hash_word(FILE *file, char *buffer, int size) { return fget_after_hash(file, buffer, size, "\t\n\r "); }

int fget_line_has_prefix(FILE *file, const char *prefix)
{
    if (!prefix) return 0;
    char line[FGET_PREFIX_LINE];
    // fget_line writes nothing at the end of the file, so the empty string set here is what
    // has_prefix then sees.
    line[0] = 0;
    fget_line(file, line, (int)sizeof(line));
    return has_prefix(line, prefix);
}

static void skip_rest_of_line(FILE *file)
{
    int c;
    // Consumes through the LF or NUL that ends the line.
    do c = getc(file);
    while (c != EOF && c != '\n' && c != 0);
}

int fget_block(FILE *file, int32_t values[12])
{
    int n = 0;
    while (n < 12) {
        int c = getc(file);
        // A line end met before a number ends the block and is consumed. Any other byte is pushed
        // back for fscanf, which skips leading blanks and line feeds on its own.
        if (c == '\n' || c == '\r') break;
        ungetc(c, file);
        long long v = 0;
        int r = fscanf(file, "%20lld", &v);
        if (r == EOF) {
            xirr_warning("Error in fget_block(), EOF encountered.", XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL);
            break;
        }
        // A byte that is not a number stops the block and stays in the stream.
        if (r != 1) break;
        // A value such as 3000000000 is clamped to 2147483647.
        if (v > INT32_MAX) v = INT32_MAX;
        if (v < INT32_MIN) v = INT32_MIN;
        values[n++] = (int32_t)v;
    }
    // Only a full block has a rest to skip, because a short one stopped at the line end or at a
    // non-number.
    if (n == 12) skip_rest_of_line(file);
    for (int i = n; i < 12; i++) values[i] = 0;
    return n;
}

int fget_dblock(FILE *file, double values[12])
{
    int n = 0;
    while (n < 12) {
        int c = getc(file);
        if (c == '\n' || c == '\r') break;
        ungetc(c, file);
        double v = 0;
        // Same scan as fget_block, but the values are doubles and are not clamped.
        int r = fscanf(file, "%20lf", &v);
        if (r == EOF) {
            xirr_warning("Error in fget_dblock(), EOF encountered.", XIRR_WARN_RUNTIME, XIRR_SUB_GENERAL);
            break;
        }
        if (r != 1) break;
        values[n++] = v;
    }
    if (n == 12) skip_rest_of_line(file);
    for (int i = n; i < 12; i++) values[i] = 0;
    return n;
}

template <class T> static void put_rows(FILE *file, const char *label, const T *values, int count)
{
    // A null label prints as nothing.
    if (!label) label = "";
    for (int i = 0; i < count; i++) {
        // A row header comes before every tenth value. With label "x" and 12 values the output is
        // "x0" plus ten values, LF, then "x1" plus two values, LF, and the final LF.
        if (i % 10 == 0) fprintf(file, "%s%d", label, i / 10);
        // Values go through int, so an int8_t prints as a signed number.
        fprintf(file, " %d", (int)values[i]);
        if (i % 10 == 9 || i == count - 1) fputc('\n', file);
    }
    // A blank line closes the block; with count 0 it is the only output.
    fputc('\n', file);
}

void fput_block(FILE *file, const char *label, const int32_t *values, int count) { put_rows(file, label, values, count); }

void fput_cblock(FILE *file, const char *label, const int8_t *values, int count) { put_rows(file, label, values, count); }

// The row number of row_text; out-of-range text gives -1 (no row).
static int64_t row_number(const char *row_text)
{
    if (!row_text) return -1;
    errno = 0;
    long long v = strtoll(row_text, nullptr, 10);
    // A number that overflows long long or 32 bits gives -1, which makes get_row reject the row.
    if (errno == ERANGE || v > INT32_MAX || v < INT32_MIN) return -1;
    return v;
}

template <class T> static int get_row(FILE *file, const char *row_text, T *values, int length)
{
    int64_t row = row_number(row_text);
    int32_t block[12];
    // The row is read before it is checked, so the stream moves past a rejected row too.
    int got = fget_block(file, block);
    (void)got;
    // 64-bit index arithmetic: a huge row number cannot wrap into the array.
    if (!values || row < 0 || row * 10 >= (int64_t)length) return 0;
    // With length 25, row 2 copies block[0..4] to values[20..24]. Row 3 has already been refused
    // above, since 30 >= 25.
    int64_t first = row * 10;
    int64_t n = (int64_t)length - first;
    if (n > 10) n = 10;
    for (int64_t i = 0; i < n; i++) values[first + i] = (T)block[i];
    return 1;
}

int fget_block_row(FILE *file, const char *row_text, int32_t *values, int length)
{
    return get_row(file, row_text, values, length);
}

int fget_cblock_row(FILE *file, const char *row_text, int8_t *values, int length)
{
    return get_row(file, row_text, values, length);
}
