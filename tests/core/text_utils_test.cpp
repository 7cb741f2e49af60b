// text_utils_test.cpp - base64 vectors and bounds, the URL finder's cases (links, trims, mail addresses,
// host names, injection-shaped text), direction angles, and the bounded line and number-row readers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base64.h"
#include "direction.h"
#include "fixed_string.h"
#include "line_readers.h"
#include "test_env.h"
#include "url_finder.h"
#include "url_opener.h"

// Each vector checks that output is padded to a multiple of four characters: "abc" needs no '=',
// "ab" needs one and "a" needs two. Empty input gives empty text and still returns 1.
TEST(Base64, EncodeVectors)
{
    struct {
        const char *in, *out;
    } cases[] = {{"abc", "YWJj"}, {"ab", "YWI="}, {"a", "YQ=="}, {"", ""}, {"Aladdin:open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="}};
    for (const auto &c : cases) {
        xirr_fixed_string s;
        EXPECT_EQ(xirr_base64_encode_string(&s, c.in), 1);
        EXPECT_STREQ(s.text, c.out);
    }
    // Index 64, one past the 64-letter alphabet, maps to the pad character.
    EXPECT_EQ(xirr_base64_encode_char(0), 'A');
    EXPECT_EQ(xirr_base64_encode_char(63), '/');
    EXPECT_EQ(xirr_base64_encode_char(64), '=');
    xirr_fixed_string s;
    EXPECT_EQ(xirr_base64_encode(&s, nullptr, 3), 0);
    // The bytes 0xFF 0x00 0xFE form the bits 111111 110000 000011 111110. Those are the indices
    // 63, 48, 3 and 62, which encode as '/', 'w', 'D' and '+'.
    const unsigned char bin[] = {0xFF, 0x00, 0xFE};
    EXPECT_EQ(xirr_base64_encode(&s, bin, 3), 1);
    EXPECT_STREQ(s.text, "/wD+");

    // Output past 5999 characters is lost and reported.
    std::string big(4500, 'x');
    xirr_fixed_string full;
    // 4500 bytes make 1500 groups of four characters, 6000 in all, which is one more than the
    // string holds. The call returns 0 and keeps the first 5999.
    EXPECT_EQ(xirr_base64_encode_string(&full, big.c_str()), 0);
    EXPECT_EQ(full.size(), 5999);
}

TEST(Base64, DecodeChecksRoom)
{
    unsigned char out[16];
    memset(out, 0x55, sizeof out);
    // The decoder returns the number of bytes it stored. "YWI=" carries one pad, so it yields 2
    // bytes.
    EXPECT_EQ(xirr_base64_decode(out, 10, "YWI="), 2);
    EXPECT_EQ(memcmp(out, "ab", 2), 0);
    memset(out, 0x55, sizeof out);
    // "YWJj" needs 3 bytes, so a size of 2 fails the whole decode with 0 instead of storing a
    // shorter result.
    EXPECT_EQ(xirr_base64_decode(out, 2, "YWJj"), 0);
    EXPECT_EQ(out[2], 0x55);  // nothing stored past the size
    EXPECT_EQ(xirr_base64_decode(out, 3, "YWJj"), 3);
    EXPECT_EQ(memcmp(out, "abc", 3), 0);
    EXPECT_EQ(xirr_base64_decode(out, 3, "Y W"), 2);  // spaces decode as zero bits
    // Y is 24 and W is 22, so the bits are 011000 000000 010110. The first eight give 0x60 and the
    // next eight give 0x05; the last two bits fill no byte.
    EXPECT_EQ(out[0], 0x60);
    EXPECT_EQ(out[1], 0x05);  // the W's bits after six zero bits
    // Empty text, null text and a zero size each return 0.
    EXPECT_EQ(xirr_base64_decode(out, 10, ""), 0);
    EXPECT_EQ(xirr_base64_decode(out, 10, nullptr), 0);
    EXPECT_EQ(xirr_base64_decode(out, 0, "YWJj"), 0);
    memset(out, 0x55, sizeof out);
    // The two pads leave exactly one byte, so a size of 1 is enough and out[1] keeps its fill
    // value.
    EXPECT_EQ(xirr_base64_decode(out, 1, "YQ=="), 1);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(out[1], 0x55);

    xirr_fixed_string s;
    EXPECT_EQ(xirr_base64_decode_string(&s, "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="), 1);
    EXPECT_STREQ(s.text, "Aladdin:open sesame");
    EXPECT_EQ(xirr_base64_decode_string(&s, nullptr), 0);
}

namespace {
struct url_case {
    const char *line;
    int pos;          // index in line
    const char *url;  // expected link, or NULL for none
};

std::string find_url(const char *line, int pos, int *start = nullptr, int *end = nullptr)
{
    xirr_fixed_string url;
    if (!xirr_find_url_in_line(&url, line, pos, start, end)) return "<none>";
    return url.text;
}
}  // namespace

TEST(UrlFinder, CasesTable)
{
    // Trailing commas, periods and '?' are trimmed, and outer brackets and quotes are dropped. A
    // bare host needs a dot followed by lower-case letters, so "1.2", "end." and "EXAMPLE.ORG"
    // give no link.
    const url_case cases[] = {
        {"see www.example.org/x, then", 4, "www.example.org/x"},
        {"see www.example.org/x, then", 21, "<none>"},  // on the trimmed comma
        {"(www.example.org/a_(b))", 5, "www.example.org/a_(b)"},
        {"see:http://example.org/x)", 10, "http://example.org/x)"},
        {"see:http://example.org/x)", 1, "<none>"},  // "see:" alone has no dot
        {"mail joe@example.org now", 8, "<none>"},
        {"http://joe@example.org", 3, "http://joe@example.org"},
        {"example.org", 0, "example.org"},
        {"example.org:8080/x", 2, "example.org:8080/x"},
        {"example.org:080", 2, "<none>"},
        {"a..example.org", 0, "<none>"},
        {"file.txt", 0, "file.txt"},
        {"version 1.2", 0, "<none>"},
        {"version 1.2", 9, "<none>"},
        {"https://a.b/c?", 5, "https://a.b/c"},
        {"ftp://files.example.org/pub.", 3, "ftp://files.example.org/pub"},
        {"go to [www.x.org].", 8, "www.x.org"},
        {"{www.x.org}", 3, "www.x.org"},
        {"end.", 0, "<none>"},
        {"no link here", 3, "<none>"},
        {"x example.toolong y", 3, "<none>"},  // five letters after the dot
        {"EXAMPLE.ORG", 0, "<none>"},  // the host test wants lower-case letters
        {"www.example.org\xE9more", 2, "www.example.org"},  // bytes of 128 and above break a link
        // Text shaped like shell injection: quotes, backticks and "!" break the link; what remains
        // is one literal argument for the opener, never a command line.
        {"http://evil.org/`reboot`", 8, "http://evil.org/"},
        {"http://evil.org/';rm -rf ~'", 8, "http://evil.org/"},
        {"http://evil.org/$(id)|sh", 8, "http://evil.org/$(id)|sh"},
        {"www.evil.org;touch${IFS}x", 2, "www.evil.org;touch${IFS}x"},
        {"\"www.evil.org\"", 3, "www.evil.org"},
        {"-oProxyCommand=x.org", 3, "-oProxyCommand=x.org"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.line) + " @" + std::to_string(c.pos));
        int start = -1, end = -1;
        std::string got = find_url(c.line, c.pos, &start, &end);
        EXPECT_EQ(got, c.url);
        if (got != "<none>") {
            EXPECT_EQ(std::string(c.line + start, (size_t)(end - start + 1)), got);
            EXPECT_LE(start, c.pos);
            EXPECT_GE(end, c.pos);
        }
    }
    xirr_fixed_string url;
    // A cursor of -1, or one equal to the line length (9 here, the terminator), lies outside the
    // line and finds nothing.
    EXPECT_EQ(xirr_find_url_in_line(&url, "www.a.org", -1, nullptr, nullptr), 0);
    EXPECT_EQ(xirr_find_url_in_line(&url, "www.a.org", 9, nullptr, nullptr), 0);
    EXPECT_EQ(xirr_find_url_in_line(&url, "a b.org", 1, nullptr, nullptr), 0);  // on a space
}

// Angles are in degrees, counterclockwise from the positive x axis, with positive dy pointing up.
// For example, (3,4) gives 53.13, reported as 53, and (-5,-12) gives 247.38, reported as 247. The
// point (1000,-1) gives 359.94, which comes out as 0, so a result of 360 wraps to 0. The zero
// vector is fixed at 90.
TEST(Direction, Angles)
{
    struct {
        int dx, dy, angle;
    } cases[] = {{0, 0, 90},    {1, 0, 0},      {0, 1, 90},   {-1, 0, 180}, {0, -1, 270},
                 {1, -1, 315},  {-1, -1, 225},  {3, 4, 53},   {-1, 1, 135}, {1, 1, 45},
                 {1000, -1, 0}, {-5, -12, 247}};
    for (const auto &c : cases) EXPECT_EQ(xirr_direction_angle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;

    // The double form gives the same fixed 90 for (0,0) and unrounded values elsewhere.
    EXPECT_DOUBLE_EQ(xirr_direction_angle_double(0, -3), 270.0);
    EXPECT_DOUBLE_EQ(xirr_direction_angle_double(0, 0), 90.0);
    EXPECT_DOUBLE_EQ(xirr_direction_angle_double(2, 0), 0.0);
    EXPECT_NEAR(xirr_direction_angle_double(1, 1), 45.0, 1e-6);
    EXPECT_NEAR(xirr_direction_angle_double(-1, -1), 225.0, 1e-6);
    EXPECT_NEAR(xirr_direction_angle_double(1, -1), 315.0, 1e-6);
    EXPECT_NEAR(xirr_direction_angle_double(-1, 0), 180.0, 1e-6);
}

namespace {
// Builds a temporary file holding exactly the given bytes and rewinds it for reading. Embedded
// NULs survive only if the std::string was built with an explicit length.
FILE *file_with(const std::string &content)
{
    FILE *f = tmpfile();
    fwrite(content.data(), 1, content.size(), f);
    rewind(f);
    return f;
}
}  // namespace

TEST(LineReaders, FgetLine)
{
    // Built from a plain literal, the text stops at the "\0", so this file ends with "y". The
    // second file, built with an explicit length, covers the NUL case.
    FILE *f = file_with("abcd\nabcdef\nx\r\ny\0z\nlast");
    char buf[5];
    // The return value is the stored length plus one. When the buffer fills, the reader consumes
    // one more byte and drops it, and logs a warning. Here that byte is the newline, so even an
    // exact fit of four characters counts as an overflow.
    EXPECT_EQ(fget_line(f, buf, 5), 5);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_TRUE(qtest::log_has("Warning in fget_line(), string overflow.  String was:\nabcd\n"));
    EXPECT_EQ(fget_line(f, buf, 5), 5);
    EXPECT_STREQ(buf, "abcd");  // "e" is lost
    EXPECT_EQ(fget_line(f, buf, 5), 2);
    EXPECT_STREQ(buf, "f");
    EXPECT_EQ(fget_line(f, buf, 5), 2);
    EXPECT_STREQ(buf, "x");  // CR dropped
    fclose(f);

    f = file_with(std::string("y\0z\nlast", 8));
    // The 8 bytes give the line "y", then "z", then "last" with no newline, which returns 5. The
    // next call returns 0.
    EXPECT_EQ(fget_line(f, buf, 5), 2);  // NUL ends the line
    EXPECT_STREQ(buf, "y");
    EXPECT_EQ(fget_line(f, buf, 5), 2);
    EXPECT_STREQ(buf, "z");
    EXPECT_EQ(fget_line(f, buf, 5), 5);
    EXPECT_EQ(fget_line(f, buf, 5), 0);  // end of file
    fclose(f);

    // Sizes of 1 and below: nothing written past the buffer.
    f = file_with("abc\n");
    char one[2] = {'q', 'q'};
    // A size of 1 stores only the terminator and returns 1. Sizes of 0 and below store nothing but
    // still return 1.
    EXPECT_EQ(fget_line(f, one, 1), 1);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 'q');
    one[0] = 'q';
    EXPECT_EQ(fget_line(f, one, 0), 1);
    EXPECT_EQ(one[0], 'q');
    EXPECT_EQ(fget_line(f, one, -5), 1);
    EXPECT_EQ(one[0], 'q');
    fclose(f);
}

TEST(LineReaders, TerminatedStrings)
{
    char big[4300];
    FILE *f = file_with(std::string("one;Xtwo\0Ythree", 15));
    // The string ends at ';' or NUL. The byte after each terminator (X, then Y) is absent from the
    // next string.
    EXPECT_EQ(fget_long(f, big), 4);
    EXPECT_STREQ(big, "one");
    EXPECT_EQ(fget_long(f, big), 4);
    EXPECT_STREQ(big, "two");
    EXPECT_EQ(fget_long(f, big), 6);
    EXPECT_STREQ(big, "three");
    fclose(f);
    f = file_with(std::string(5000, 'a'));
    // The 5000-byte run is cut to 4200 characters, returning 4201, and an overflow warning is
    // logged.
    EXPECT_EQ(fget_long(f, big), 4201);
    EXPECT_TRUE(qtest::log_has("Warning in fget_long(), string overflow.  String was:"));
    fclose(f);

    f = file_with("a~~b~Cc~\nnext~");
    char tilde[3992];
    // The tildes inside "a~~b~Cc" stay verbatim, and the tilde before the newline ends the string.
    // The second read ends at the tilde before end of file.
    EXPECT_EQ(fget_tilde_string(f, tilde), 8);
    EXPECT_STREQ(tilde, "a~~b~Cc");
    EXPECT_EQ(fget_tilde_string(f, tilde), 5);
    EXPECT_STREQ(tilde, "next");
    fclose(f);
    // The 3989 letters plus two tildes fill 3991 characters. Together with the terminator, that is
    // the 3992-byte buffer, and the remaining tildes do not land in it.
    f = file_with(std::string(3989, 'a') + "~~~~~~");
    EXPECT_LE(fget_tilde_string(f, tilde), 3992);
    EXPECT_EQ(strlen(tilde), 3991u);
    fclose(f);

    f = file_with(" hello;\nworld");
    char semi[4000];
    // The leading space is skipped and ';' ends the string. The second read returns "orld", so
    // neither the newline nor the 'w' after the semicolon is kept.
    EXPECT_EQ(fget_semicolon_string(f, semi), 6);
    EXPECT_STREQ(semi, "hello");
    EXPECT_EQ(fget_semicolon_string(f, semi), 5);
    EXPECT_STREQ(semi, "orld");
    fclose(f);
}

TEST(LineReaders, HashReadersTakeTheBufferSize)
{
    FILE *f = file_with("junk #rest of line\n#word next\n#0123456789abcdef tail\n#x");
    char buf[8];
    // The reader skips to '#', then keeps what fits in 8 bytes: "rest of", returning 8. The rest
    // of that line is dropped, so the next call starts at "#word".
    EXPECT_EQ(fget_hash_line(f, buf, sizeof buf), 8);
    EXPECT_STREQ(buf, "rest of");
    EXPECT_EQ(fget_hash_word(f, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "word");
    // The reader skips " next" and the newline to reach the next '#'.
    EXPECT_EQ(fget_hash_word(f, buf, sizeof buf), 8);  // cut at the buffer, rest of the word dropped
    EXPECT_STREQ(buf, "0123456");
    // A size of 0 returns 0. The final "#x" has no newline and still reads as "x".
    EXPECT_EQ(fget_hash_line(f, buf, 0), 0);
    EXPECT_EQ(fget_hash_line(f, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "x");
    EXPECT_EQ(fget_hash_line(f, buf, sizeof buf), 0);
    fclose(f);

    f = file_with("#version 2\nplain\n");
    // Each call consumes one line and reports whether it starts with the prefix. A null prefix
    // returns 0.
    EXPECT_EQ(fget_line_has_prefix(f, "#version"), 1);
    EXPECT_EQ(fget_line_has_prefix(f, "#version"), 0);
    EXPECT_EQ(fget_line_has_prefix(f, nullptr), 0);
    fclose(f);
}

TEST(LineReaders, NumberBlocksAndRows)
{
    FILE *f = file_with("1 2 3\n1 2 3 4 5 6 7 8 9 10 11 12 13 14\n-7 99999999999 x\n1.5 -2e3\n");
    int32_t v[12];
    for (int i = 0; i < 12; i++) v[i] = 77;
    // The block reader fills at most 12 ints from one line, zeroes the unused slots and returns
    // the count.
    EXPECT_EQ(fget_block(f, v), 3);
    EXPECT_EQ(v[2], 3);
    for (int i = 3; i < 12; i++) EXPECT_EQ(v[i], 0);
    EXPECT_EQ(fget_block(f, v), 12);  // 13 and 14 skipped with the rest of the line
    EXPECT_EQ(v[11], 12);
    EXPECT_EQ(fget_block(f, v), 2);
    EXPECT_EQ(v[0], -7);
    EXPECT_EQ(v[1], INT32_MAX);  // clamped, never undefined
    // The 'x' stops the third block without consuming the rest of its line. The test skips to the
    // newline itself before reading the doubles.
    int c;
    while ((c = getc(f)) != '\n' && c != EOF) {
    }
    double d[12];
    // "-2e3" shows that exponent notation is accepted.
    EXPECT_EQ(fget_dblock(f, d), 2);
    EXPECT_DOUBLE_EQ(d[0], 1.5);
    EXPECT_DOUBLE_EQ(d[1], -2000.0);
    // At end of file the double reader returns 0 and logs an error.
    EXPECT_EQ(fget_dblock(f, d), 0);
    EXPECT_TRUE(qtest::log_has("Error in fget_dblock(), EOF encountered."));
    fclose(f);

    // Rows written and read back into their places.
    int32_t values[25];
    for (int i = 0; i < 25; i++) values[i] = i * 3 - 20;
    FILE *w = tmpfile();
    // Rows hold ten values each, prefixed by the label and the row index, and a blank line ends
    // the block. So 25 values give rows 0 and 1 in full, then row 2 with five values.
    fput_block(w, "r", values, 25);
    rewind(w);
    char text[400];
    size_t n = fread(text, 1, sizeof text - 1, w);
    text[n] = 0;
    EXPECT_STREQ(text,
                 "r0 -20 -17 -14 -11 -8 -5 -2 1 4 7\n"
                 "r1 10 13 16 19 22 25 28 31 34 37\n"
                 "r2 40 43 46 49 52\n\n");
    rewind(w);
    int32_t back[25] = {0};
    // The test consumes the label and the one-digit row number itself. The reader then stores row
    // n's values from index n*10; row 2, for example, fills indices 20 to 24.
    for (int row = 0; row < 3; row++) {
        ASSERT_EQ(getc(w), 'r');
        char num[4] = {(char)getc(w), 0};
        EXPECT_EQ(fget_block_row(w, num, back, 25), 1);
    }
    EXPECT_EQ(memcmp(back, values, sizeof values), 0);
    fclose(w);

    FILE *e = tmpfile();
    // With no values, only the closing newline is written.
    fput_block(e, "x", values, 0);
    rewind(e);
    EXPECT_EQ(getc(e), '\n');
    EXPECT_EQ(getc(e), EOF);
    fclose(e);

    // Rows outside the array copy nothing, however large the number.
    f = file_with("5 6\n5 6\n5 6\n5 6\n");
    int32_t small[10] = {0};
    // Row 1 would start at index 10, past the 10-element array. 429496730 times 10 is 4294967300,
    // which modulo 2^32 is 4, an in-range index, yet that row must still be refused.
    EXPECT_EQ(fget_block_row(f, "1", small, 10), 0);
    EXPECT_EQ(fget_block_row(f, "-1", small, 10), 0);
    EXPECT_EQ(fget_block_row(f, "429496730", small, 10), 0);  // row * 10 wraps in 32 bits
    EXPECT_EQ(fget_block_row(f, "99999999999999999999", small, 10), 0);
    for (int i = 0; i < 10; i++) EXPECT_EQ(small[i], 0);
    fclose(f);

    int8_t bytes[12];
    int8_t cvals[12] = {1, -2, 3, -128, 127, 0, 5, 6, 7, 8, 9, 10};
    FILE *cw = tmpfile();
    // With an empty label, each row starts directly with its digit. The 12 values split into row 0
    // with ten values and row 1 with two.
    fput_cblock(cw, "", cvals, 12);
    rewind(cw);
    EXPECT_EQ(getc(cw), '0');
    EXPECT_EQ(fget_cblock_row(cw, "0", bytes, 12), 1);
    EXPECT_EQ(getc(cw), '1');
    EXPECT_EQ(fget_cblock_row(cw, "1", bytes, 12), 1);
    EXPECT_EQ(memcmp(bytes, cvals, 12), 0);
    fclose(cw);
    FILE *lb = file_with("300 -300\n");
    EXPECT_EQ(fget_cblock_row(lb, "0", bytes, 12), 1);
    // 300 is 0x12C, whose low byte 0x2C is 44; -300 likewise becomes -44.
    EXPECT_EQ(bytes[0], (int8_t)44);  // low 8 bits
    EXPECT_EQ(bytes[1], (int8_t)-44);
    fclose(lb);
}

// Links found in game text go only to the safe opener: an injection-shaped link arrives as one literal
// argument or is refused, never run by a shell.
TEST(UrlFinder, FoundLinksReachTheOpenerAsOneLiteralArgument)
{
    std::string script = qtest::path("no-url-opener");
    std::string record = qtest::path("opened.txt");
    // The opener script records its argument count and first argument as "count|argument". A
    // record of "1|..." therefore shows that the link arrived as exactly one argument.
    ASSERT_TRUE(qtest::write_file(script, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record + "'\n"));
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    setenv("QUILLET_URL_OPENER", script.c_str(), 1);

    struct {
        const char *line;
        int pos;
        const char *argument;  // what the opener receives, or NULL when the opener refuses it
    } cases[] = {
        {"go http://evil.org/$(touch${IFS}pwned)|sh now", 5, "http://evil.org/$(touch${IFS}pwned)|sh"},
        {"see www.evil.org/a;id", 5, "http://www.evil.org/a;id"},
        {"x www.evil.org;touch${IFS}pwned", 3, nullptr},
        {"-oProxyCommand=x.org", 3, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        xirr_fixed_string url;
        ASSERT_EQ(xirr_find_url_in_line(&url, c.line, c.pos, nullptr, nullptr), 1);
        unlink(record.c_str());
        // A null expected argument means the opener call must return 0 and leave no record.
        int opened = xirr_http_fork(url.text);
        if (!c.argument) {
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(qtest::read_file(record), "");
            continue;
        }
        EXPECT_EQ(opened, 1);
        std::string got;
        // The opener runs in another process, so the test polls the record for up to 200 times 10
        // ms.
        for (int i = 0; i < 200 && (got = qtest::read_file(record)).empty(); i++) usleep(10000);
        EXPECT_EQ(got, std::string("1|") + c.argument);
    }
    struct stat st;
    // No "pwned" file in the test directory or the working directory shows that the $(touch...)
    // text was never executed.
    EXPECT_NE(stat(qtest::path("pwned").c_str(), &st), 0);
    EXPECT_NE(stat("pwned", &st), 0);
}
