// base64.h - base64 coding with the standard alphabet and "=" fill (RFC 4648): the HTTP engine's Basic
// authorization header and random base64 strings.
#pragma once

#include <cstdint>

struct xirr_fixed_string;

// The alphabet character of value 0..63; "=" for any other value. Cannot fail.
char xirr_base64_encode_char(int value);
// Appends the encoding of count bytes to out. 1 when out then holds fewer than 5999 characters; 0 when
// it filled up (output past 5999 characters is lost), or for NULL out or bytes.
int xirr_base64_encode(xirr_fixed_string *out, const void *bytes, int count);
// xirr_base64_encode of text up to its NUL.
int xirr_base64_encode_string(xirr_fixed_string *out, const char *text);
// Decodes text into out (size bytes), stopping at "=" or the end of the text; characters outside the
// alphabet count as "A" (zero bits). The number of bytes decoded; 0 for NULL or empty text, a size
// below 1, or when the text goes on after size bytes (never more than size bytes are stored).
int xirr_base64_decode(unsigned char *out, int size, const char *text);
// Decodes text the same way and appends each byte to out. 1 when out then holds fewer than 5999
// characters; 0 otherwise, or for NULL out or text.
int xirr_base64_decode_string(xirr_fixed_string *out, const char *text);
