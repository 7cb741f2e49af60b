// ansi_scan_test.cpp - the word-at-a-time scan for the end of plain text agrees with the byte-wise rule
// for every byte value at every position of a word, and next to bytes that would carry.
#include <gtest/gtest.h>

#include <string>

#include "ansi_scan.h"

TEST(AnsiScan, StopsAtTheFirstByteOutsideItsClassForEveryValueAndPosition)
{
    for (int with_del = 0; with_del <= 1; with_del++) {
        for (int b = 0; b < 256; b++) {
            bool plain = b >= 32 && (with_del ? b < 127 : b < 128);
            for (size_t len = 1; len <= 35; len++) {
                for (size_t at = 0; at < len; at++) {
                    // neighbours that sit at the edges of the class (0x7f, 0x20, 0x7e) and after it (0xff)
                    std::string s(len, with_del ? '~' : '\x7f');
                    if (at + 1 < len) s[at + 1] = '\xff';
                    if (at > 0) s[at - 1] = ' ';
                    s[at] = (char)b;
                    const unsigned char *p = (const unsigned char *)s.data();
                    const unsigned char *got = with_del ? xirr_scan_printable(p, p + len) : xirr_scan_plain7(p, p + len);
                    size_t want = plain ? (at + 1 < len ? at + 1 : len) : at;
                    ASSERT_EQ((size_t)(got - p), want) << "byte " << b << " at " << at << " of " << len
                                                        << (with_del ? " (printable)" : " (plain7)");
                }
            }
        }
    }
}

TEST(AnsiScan, EmptyAndAllPlainRangesRunToTheEnd)
{
    std::string s(100, 'x');
    const unsigned char *p = (const unsigned char *)s.data();
    EXPECT_EQ(xirr_scan_printable(p, p), p);
    EXPECT_EQ(xirr_scan_printable(p, p + 100), p + 100);
    EXPECT_EQ(xirr_scan_plain7(p + 3, p + 100), p + 100);
}
