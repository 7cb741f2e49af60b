// line_readers.h - readers of text files line by line, of "~"- and ";"-ended strings, and of rows of
// numbers (a number block is one line of up to 12 numbers; a row file holds label, row number and up to
// 10 numbers per row). All work on their arguments only; the FILE belongs to the caller.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads one line into buffer (size bytes), without its LF; CR bytes are dropped and a NUL byte ends
// the line. 0 at the end of the file before any byte. Otherwise the number of characters stored plus
// one. When size - 1 characters fill the buffer before the line ends, the next byte is consumed and
// lost, the overflow is logged and the result is size. A size below 1 writes nothing (result 1).
int fget_line(FILE *file, char *buffer, int size);
// Up to the end of the file, a NUL or ";" (one byte after those is dropped), at most 4200 characters
// (logged). buffer holds at least 4201 bytes. Characters stored plus one.
int fget_long(FILE *file, char *buffer);
// Up to the end of the file or a "~" followed by a byte other than "~" or "A".."Z" (both consumed);
// "~~" and "~X" are kept as they stand. At most about 3990 characters; buffer holds at least 3992
// bytes. Characters stored plus one.
int fget_tilde_string(FILE *file, char *buffer);
// Drops one byte, stores up to the end of the file, ";" or 3999 characters, drops one more byte.
// buffer holds at least 4000 bytes. Characters stored plus one.
int fget_semicolon_string(FILE *file, char *buffer);
// Skips through the next "#" and stores the rest of the line (up to LF, CR or the end of the file) in
// buffer (size bytes; a longer rest is read and dropped through its end). 0 when no "#" follows or
// size is below 1; otherwise characters stored plus one.
int fget_hash_line(FILE *file, char *buffer, int size);
// The same for one word (ended by TAB, LF, CR, space or the end of the file).
int fget_hash_word(FILE *file, char *buffer, int size);
// Reads one line (2048 bytes at most) and returns has_prefix of it; 0 for a NULL prefix.
int fget_line_has_prefix(FILE *file, const char *prefix);
// Reads up to 12 numbers of one line (a blank before the line end lets the scan go on into the next
// line); after 12 the rest of the line is skipped. Entries after the last number read are set to 0.
// The number of numbers read. Values beyond the 32-bit range are clamped.
int fget_block(FILE *file, int32_t values[12]);
int fget_dblock(FILE *file, double values[12]);
// Writes values in rows of 10: label and row number ("%s%d"), " %d" per value, LF; then one more LF.
void fput_block(FILE *file, const char *label, const int32_t *values, int count);
void fput_cblock(FILE *file, const char *label, const int8_t *values, int count);
// Reads one row (fget_block) and copies its numbers to values[row * 10 ...] within length entries.
// 1 when the row fitted, 0 otherwise (nothing copied).
int fget_block_row(FILE *file, const char *row_text, int32_t *values, int length);
// The same, each value stored as its low 8 bits.
int fget_cblock_row(FILE *file, const char *row_text, int8_t *values, int length);
