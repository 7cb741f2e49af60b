// ansi_scan.h - finding the end of a stretch of plain text sixteen or eight bytes at a time, for the ANSI
// parser and the text control's filter (their hot paths: nearly every byte of game text is printable ASCII).
//
// Each function returns the first byte in [p, end) outside its class, or end. Words are read with
// memcpy (no alignment needed); the per-byte tests work on each byte's low seven bits, so no carry or
// borrow crosses from one byte into the next and the result is exact.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define XIRR_SCAN_ONES 0x0101010101010101ull
#define XIRR_SCAN_HIGH 0x8080808080808080ull

// The high bit of each byte of the word that is below 32 or at least 128 (also 127 when with_del).
static inline uint64_t xirr_scan_nonprintable(uint64_t x, int with_del)
{
    uint64_t low7 = x & ~XIRR_SCAN_HIGH;
    uint64_t below_32 = ~(low7 + 0x60 * XIRR_SCAN_ONES) & XIRR_SCAN_HIGH;   // low7 + 0x60 < 0x80
    uint64_t bad = (x & XIRR_SCAN_HIGH) | below_32;
    if (with_del) bad |= (low7 + XIRR_SCAN_ONES) & XIRR_SCAN_HIGH;            // low7 == 0x7f
    return bad;
}

static inline const unsigned char *xirr_scan_text(const unsigned char *p, const unsigned char *end, int with_del)
{
#if defined(__SSE2__)
    // Sixteen bytes at a time where SSE2 is there (every x86-64): as signed bytes, the class is 32..126
    // (or 32..127), and every byte of 128 and above is negative, so below 32.
    const __m128i space = _mm_set1_epi8(32);
    const __m128i del = _mm_set1_epi8(127);
    while (end - p >= 16) {
        __m128i x = _mm_loadu_si128((const __m128i *)p);
        __m128i bad = _mm_cmplt_epi8(x, space);
        if (with_del) bad = _mm_or_si128(bad, _mm_cmpeq_epi8(x, del));
        int mask = _mm_movemask_epi8(bad);
        if (mask) return p + __builtin_ctz((unsigned)mask);
        p += 16;
    }
#endif
    while (end - p >= 8) {
        uint64_t x;
        memcpy(&x, p, 8);
        uint64_t bad = xirr_scan_nonprintable(x, with_del);
        if (bad) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return p + (__builtin_ctzll(bad) >> 3);
#else
            return p + (__builtin_clzll(bad) >> 3);
#endif
        }
        p += 8;
    }
    if (with_del)
        while (p < end && *p >= 32 && *p < 127) p++;
    else
        while (p < end && *p >= 32 && *p < 128) p++;
    return p;
}

// Printable ASCII 32..126: the ANSI parser's plain text.
static inline const unsigned char *xirr_scan_printable(const unsigned char *p, const unsigned char *end)
{
    return xirr_scan_text(p, end, 1);
}

// 32..127: bytes the text control stores unchanged.
static inline const unsigned char *xirr_scan_plain7(const unsigned char *p, const unsigned char *end)
{
    return xirr_scan_text(p, end, 0);
}
