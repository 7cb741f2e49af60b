// wx_text_wxtest.cpp - toolkit strings to program text: the cleaning table, the fixed string's limit,
// strings the UTF-8 converter refuses, and the lenient UTF-8 decoder.
#include <gtest/gtest.h>
#include <wx/string.h>

#include <cstring>
#include <string>

#include "fixed_string.h"
#include "wx_text.h"

static wxString from_codepoints(std::initializer_list<uint32_t> cps)
{
    wxString s;
    for (uint32_t cp : cps) s += wxUniChar(cp);
    return s;
}

TEST(WxText, ConversionTable)
{
    struct {
        const char *name;
        wxString source;
        const char *text;
    } cases[] = {
        {"ascii", wxString("abc"), "abc"},
        {"tab lf cr stay", wxString("a\tb\nc\rd"), "a\tb\nc\rd"},
        {"bell", from_codepoints({'x', 7, 'y'}), "x.y"},
        {"escape", from_codepoints({27, '[', '1', 'm'}), ".[1m"},
        {"del", from_codepoints({'a', 127}), "a."},
        {"latin-1 letter", from_codepoints({'c', 'a', 'f', 0xE9}), "caf."},
        {"euro", from_codepoints({0x20AC}), "."},
        {"outside the basic plane", from_codepoints({'<', 0x1F600, '>'}), "<.>"},
        {"c1 control", from_codepoints({0x85}), "."},
        {"embedded nul stops", from_codepoints({'a', 0, 'b'}), "a"},
        {"empty", wxString(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        xirr_fixed_string fs("pre:");
        xirr_wxstring_to_text(c.source, &fs);
        EXPECT_EQ(std::string(fs.text), std::string("pre:") + c.text);
        wxString into("pre:");
        xirr_sanitize_wxstring_into(c.source, into);
        EXPECT_EQ(std::string(into.utf8_str().data()), std::string("pre:") + c.text);
        EXPECT_EQ(std::string(xirr_sanitize_wxstring(c.source).utf8_str().data()), std::string(c.text));
    }
}

TEST(WxText, FixedStringLimitAndWideDestination)
{
    wxString big(wxUniChar('z'), 7000);
    xirr_fixed_string fs;
    xirr_wxstring_to_text(big, &fs);
    EXPECT_EQ(fs.size(), 5999);
    EXPECT_FALSE(fs.is_full());  // one-character appends never mark it full
    wxString wide;
    xirr_sanitize_wxstring_into(big, wide);
    EXPECT_EQ(wide.length(), 7000u);
    xirr_wxstring_to_text(big, nullptr);  // no destination: nothing happens
}

TEST(WxText, TextTheConverterRefusesIsKept)
{
    wxString cases[] = {
        from_codepoints({'a', 'b', 0xD800, 'c', 'd'}),          // unpaired surrogate
        from_codepoints({'a', 'b', 0xDC00, 0xD800, 'c', 'd'}),  // surrogates out of order
        from_codepoints({'a', 'b', 0x110000, 'c', 'd'}),        // beyond Unicode: the converter gives nothing
    };
    for (const wxString &s : cases) {
        xirr_fixed_string fs;
        xirr_wxstring_to_text(s, &fs);
        EXPECT_EQ(std::string(fs.text, 2), "ab");
        EXPECT_EQ(std::string(fs.text + fs.size() - 2), "cd");
        EXPECT_EQ(strspn(fs.text + 2, "."), (size_t)fs.size() - 4);
        wxString clean = xirr_sanitize_wxstring(s);
        EXPECT_EQ(clean.length(), (size_t)fs.size());
    }
}

TEST(WxText, Utf8Decoder)
{
    struct {
        const char *bytes;
        uint32_t cp;
        int advance;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xBF", 0x3F, 1},           // continuation without a lead
        {"\xC3" "A", 0x03, 1},       // lead without its continuation
        {"\xE2\x82" "A", 0x82, 2},   // two of three
        {"\xF0\x9F", 0x1F, 2},       // cut by the end of the text
        {"\xF8\x80", '.', 1},
        {"\xFF", '.', 1},
        {"\xC0\x81", 0x01, 2},       // overlong form of an ASCII character
        {"\xED\xA0\x80", 0xD800, 3}, // surrogate not refused
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        uint32_t cp = 0;
        const char *next = xirr_utf8_next_codepoint(c.bytes, &cp);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(cp, c.cp);
        EXPECT_EQ(next - c.bytes, c.advance);
    }
    uint32_t cp = 5;
    EXPECT_EQ(xirr_utf8_next_codepoint("", &cp), nullptr);
    EXPECT_EQ(xirr_utf8_next_codepoint(nullptr, &cp), nullptr);
}

// The bytes of a paste: strict UTF-8 character by character, each byte of no well-formed character one
// ".", so one bad byte never costs the text around it (nor turns it into other letters, as the lenient
// decoder's partial values would); NUL a control character like the others, not the end of the text.
TEST(WxText, PastedBytesAreCleanedCharacterByCharacter)
{
    struct {
        const char *name;
        std::string bytes;
        int utf8;
        const char *text;
    } cases[] = {
        {"ascii", "say north", 1, "say north"},
        {"tab lf cr stay, escape goes", "a\tb\nc\rd\x1b[0m", 1, "a\tb\nc\rd.[0m"},
        {"nul is a control character", std::string("a\0b\0", 4), 1, "a.b."},
        {"one character each", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80!", 1, "caf. . .!"},
        {"a stray continuation byte", "a\xA9z", 1, "a.z"},
        {"a lead without its continuation", "\xC3" "A\xE2\x82" "B", 1, ".A..B"},
        {"cut by the end", "ok\xF0\x9F\x98", 1, "ok..."},
        {"overlong forms", "\xC0\x81\xC1\xBF\xE0\x80\x80\xF0\x80\x80\x80", 1, "..........."},
        {"a surrogate", "\xED\xA0\x80x", 1, "...x"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", 1, "......"},
        {"the last code point", "\xF4\x8F\xBF\xBF", 1, "."},
        {"latin-1", std::string("caf\xE9 \x85\0z", 8), 0, "caf. ..z"},
        {"empty", "", 1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        char out[64];
        size_t used = 99;
        const size_t n = xirr_clean_text_bytes(c.bytes.data(), c.bytes.size(), c.utf8, out, sizeof out, &used);
        EXPECT_EQ(std::string(out), c.text);
        EXPECT_EQ(n, strlen(c.text));
        EXPECT_EQ(used, c.bytes.size());
    }

    // A full destination: characters up to its size less the NUL, and the bytes they took.
    char small[4];
    size_t used = 0;
    EXPECT_EQ(xirr_clean_text_bytes("\xC3\xA9" "abcdef", 8, 1, small, sizeof small, &used), 3u);
    EXPECT_EQ(std::string(small), ".ab");
    EXPECT_EQ(used, 4u);
    EXPECT_EQ(xirr_clean_text_bytes("abc", 3, 1, small, 1, &used), 0u);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(xirr_clean_text_bytes("abc", 3, 1, small, 0, nullptr), 0u);
}
