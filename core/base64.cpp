// base64.cpp - base64 encoding into fixed strings and bounded decoding.
#include "base64.h"

#include <cstring>

#include "fixed_string.h"

static const char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Turns a 6-bit value into its alphabet character. Any value outside 0..63 gives the fill
// character, so 64 gives '='.
char xirr_base64_encode_char(int value)
{
    if (value < 0 || value > 63) return '=';
    return base64_alphabet[value];
}

int xirr_base64_encode(xirr_fixed_string *out, const void *bytes, int count)
{
    if (!out || !bytes) return 0;
    const unsigned char *b = (const unsigned char *)bytes;
    int i = 0;
    // Only whole three-byte groups are handled here, because i + 2 < count stops before a partial
    // group. With count 5 the loop runs once (i = 0) and leaves rest at 2.
    for (; i + 2 < count; i += 3) {
        // Three bytes make 24 bits, and each 6-bit slice taken from the top becomes one character.
        uint32_t v = ((uint32_t)b[i] << 16) | ((uint32_t)b[i + 1] << 8) | b[i + 2];
        out->append_char(base64_alphabet[(v >> 18) & 63]);
        out->append_char(base64_alphabet[(v >> 12) & 63]);
        out->append_char(base64_alphabet[(v >> 6) & 63]);
        out->append_char(base64_alphabet[v & 63]);
    }
    // One leftover byte gives two characters and "==", two give three characters and "=", and rest
    // 0 adds nothing. For example, "M" (77) gives slices 19 and 16, so "TQ==".
    int rest = count - i;
    if (rest == 1) {
        uint32_t v = (uint32_t)b[i] << 16;
        out->append_char(base64_alphabet[(v >> 18) & 63]);
        out->append_char(base64_alphabet[(v >> 12) & 63]);
        out->append_char('=');
        out->append_char('=');
    } else if (rest == 2) {
        uint32_t v = ((uint32_t)b[i] << 16) | ((uint32_t)b[i + 1] << 8);
        out->append_char(base64_alphabet[(v >> 18) & 63]);
        out->append_char(base64_alphabet[(v >> 12) & 63]);
        out->append_char(base64_alphabet[(v >> 6) & 63]);
        out->append_char('=');
    }
    // Success is judged only by the final length. A string that reached capacity counts as filled.
    return out->length < XIRR_FIXED_STRING_SIZE - 1;
}

int xirr_base64_encode_string(xirr_fixed_string *out, const char *text)
{
    if (!text) return 0;
    return xirr_base64_encode(out, text, (int)strlen(text));
}

// The inverse of the alphabet. Any other character, such as '-' or a space, gives 0 and never an
// error.
static int base64_value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return 0;  // anything else counts as "A"
}

int xirr_base64_decode(unsigned char *out, int size, const char *text)
{
    if (!out || !text || !*text || size < 1) return 0;
    uint32_t bits = 0;
    int nbits = 0;
    int count = 0;
    for (const char *p = text; *p && *p != '='; p++) {
        // At most one byte comes from each character, so room is checked before every store.
        if (count >= size) return 0;
        // Bits gather six at a time. Once eight or more are held, the top byte is stored and only
        // the low leftover bits are kept. "TQ" gives 19, then 1232 with 12 bits, which stores 77
        // and keeps 4 zero bits.
        bits = (bits << 6) | (uint32_t)base64_value(*p);
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            out[count++] = (unsigned char)(bits >> nbits);
            bits &= (1u << nbits) - 1;
        }
    }
    // Leftover bits that are fewer than eight are dropped.
    return count;
}

int xirr_base64_decode_string(xirr_fixed_string *out, const char *text)
{
    if (!out || !text) return 0;
    uint32_t bits = 0;
    int nbits = 0;
    // This is the same bit loop as xirr_base64_decode, but with no size limit: every byte goes to
    // out until the text ends or reaches '='.
    for (const char *p = text; *p && *p != '='; p++) {
        bits = (bits << 6) | (uint32_t)base64_value(*p);
        nbits += 6;
        if (nbits >= 8) {
            nbits -= 8;
            out->append_char((char)(bits >> nbits));
            bits &= (1u << nbits) - 1;
        }
    }
    return out->length < XIRR_FIXED_STRING_SIZE - 1;
}
