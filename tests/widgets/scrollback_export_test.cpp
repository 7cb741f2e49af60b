// scrollback_export_test.cpp - saving the scrollback as HTML and as plain text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <ctime>
#include <string>
#include <vector>

#include "scrollback_export.h"
#include "test_env.h"
#include "text_fixture.h"

using namespace textfix;

namespace {

// The whole string goes to the parser in one call, with its length cast to int32_t, so a fed
// string must stay under 2 GiB.
void feed(xirr_ansi_model &d, const std::string &bytes)
{
    d.process_ansi_text(bytes.data(), (int32_t)bytes.size());
}

// What one export returned (left at -1 until the writer runs) and the bytes it wrote.
struct captured {
    int result = -1;
    std::string text;
};

// open_memstream sets buf and len only when the stream is flushed or closed, so fclose must come
// before the bytes are copied; the buffer belongs to the caller and is freed here.
template <class F> captured capture(F write)
{
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    captured c;
    c.result = write(f);
    fclose(f);
    c.text.assign(buf, len);
    free(buf);
    return c;
}

// The title's date is the ctime form of time zero in UTC, which the fixture's TZ setting and the 0
// passed to xirr_export_html_of give. The class list is the palette-zero set, which the
// palette-one test expects too.
const char *const golden_head =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<html>\n<head>\n<title>Morvane Logfile - Thu Jan  1 00:00:00 1970\n</title>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n"
    "<style type=\"text/css\">\n"
    "body     {background-color:#000000}\n"
    ".dwhite  {color:#606060}\n"
    ".white   {color:#a0a0a0}\n"
    ".bwhite  {color:#ffffff}\n"
    ".dred    {color:#550000}\n"
    ".red     {color:#aa0000}\n"
    ".bred    {color:#ff5555}\n"
    ".dyellow {color:#774000}\n"
    ".yellow  {color:#aa8800}\n"
    ".byellow {color:#ffff55}\n"
    ".dgreen  {color:#005500}\n"
    ".green   {color:#00aa00}\n"
    ".bgreen  {color:#55ff55}\n"
    ".dcyan   {color:#008060}\n"
    ".cyan    {color:#0080aa}\n"
    ".bcyan   {color:#40ffff}\n"
    ".dblue   {color:#000088}\n"
    ".blue    {color:#0000cc}\n"
    ".bblue   {color:#5050ff}\n"
    ".dpurple {color:#550088}\n"
    ".purple  {color:#aa00cc}\n"
    ".bpurple {color:#ff40ff}\n"
    "</style>\n"
    "</head>\n"
    "<body><pre><tt>\n";
const char *const golden_tail = "\n</tt></pre></body>\n</html>\n";

// TZ is set and tzset called before any export, so the title's local time is UTC whatever zone the
// machine uses.
struct export_fixture {
    recording_model text{80, 5};
    recording_display display{&text};
    export_fixture()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    captured html() { return capture([&](FILE *f) { return xirr_export_html_of(display, f, 0); }); }
    captured plain() { return capture([&](FILE *f) { return display.write_text_log(f); }); }
};

}  // namespace

// Traced: <, & and > are escaped only in the HTML; bold red gives bred, dim cyan gives dcyan, and
// blink and reverse each open a new cyan span. The plain text drops every escape and has no final
// line feed, since the input ends without one.
TEST(ScrollbackExport, GoldenHtmlAndTextOfASmallScrollback)
{
    export_fixture f;
    feed(f.display, "a<b & c>d\n\x1b[1m\x1b[31mbold red\x1b[0m plain\x1b[2m\x1b[36m dim\n\x1b[5mblink\x1b[7m rev");
    captured h = f.html();
    EXPECT_EQ(h.result, 1);
    EXPECT_EQ(h.text, std::string(golden_head) +
                          "<span class=\"white\">a&lt;b &amp; c&gt;d\n</span>"
                          "<span class=\"bred\">bold red</span>"
                          "<span class=\"white\"> plain</span>"
                          "<span class=\"dcyan\"> dim\n</span>"
                          "<span class=\"cyan\">blink</span>"
                          "<span class=\"cyan\"> rev</span>" +
                          golden_tail);
    captured t = f.plain();
    EXPECT_EQ(t.result, 1);
    EXPECT_EQ(t.text, "a<b & c>d\nbold red plain dim\nblink rev");
}

// Even with nothing fed, the HTML keeps its head and tail and the plain save succeeds with no
// bytes.
TEST(ScrollbackExport, EmptyScrollbackWritesOnlyTheFrame)
{
    export_fixture f;
    EXPECT_EQ(f.html().text, std::string(golden_head) + golden_tail);
    captured t = f.plain();
    EXPECT_EQ(t.result, 1);
    EXPECT_EQ(t.text, "");
}

// The palette goes back to 0 before the check, so later tests see palette zero either way; bold in
// the default colour is bwhite.
TEST(ScrollbackExport, PaletteOneStillExportsPaletteZeroColours)
{
    xirr_select_ansi_palette(1);
    export_fixture f;
    feed(f.display, "\x1b[1mX");
    captured h = f.html();
    xirr_select_ansi_palette(0);
    EXPECT_EQ(h.text, std::string(golden_head) + "<span class=\"bwhite\">X</span>" + golden_tail);
}

// 20000 bytes of one colour come out as one span, not cut into pieces.
TEST(ScrollbackExport, ALongSingleColourRunExportsWhole)
{
    export_fixture f;
    std::string run;
    for (int i = 0; i < 20000; i++) run += (char)('a' + i % 26);
    feed(f.display, run);
    captured t = f.plain();
    EXPECT_EQ(t.text, run);
    captured h = f.html();
    EXPECT_EQ(h.text, std::string(golden_head) + "<span class=\"white\">" + run + "</span>" + golden_tail);
}

// Colour and bold changes inside a word leave only its five bytes and the line feed.
TEST(ScrollbackExport, TwoColoursOfOneWordAreJustItsBytes)
{
    export_fixture f;
    feed(f.display, "\x1b[31mfi\x1b[32mve\x1b[1mw\n");
    EXPECT_EQ(f.plain().text, "fivew\n");
}

// Traced: the tab and CR LF stay; ESC, 0x1f and 0xe9 each become a dot, while '!' and the literal
// '.' stay, giving ".!...".
TEST(ScrollbackExport, ControlCharactersBecomeDots)
{
    export_fixture f;
    f.display.append_plain_text("tab\there\x1b!\x1f.\xe9\r\n");
    EXPECT_EQ(f.plain().text, "tab\there.!...\r\n");
}

// Code 99 has no class, so the span gets "bogus" and the renderer logs the bad code; the log level
// is set before the export whose log line is checked.
TEST(ScrollbackExport, UnknownColourCodeGivesTheBogusClass)
{
    qtest::set_log_level(2);
    export_fixture f;
    f.display.set_run_color_quiet(0x123456, 99, 0);
    f.display.append_plain_text("odd");
    captured h = f.html();
    EXPECT_NE(h.text.find("<span class=\"bogus\">odd</span>"), std::string::npos);
    EXPECT_TRUE(qtest::log_has("error in render_get_html_color() - bad color '99'?\n"));
}

// On Linux /dev/full opens, but every write to it fails. clearerr drops the error flag the first
// save left, so the HTML save fails by its own write.
TEST(ScrollbackExport, WriteErrorsReachTheCaller)
{
    FILE *full = fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    export_fixture f;
    feed(f.display, "some text that cannot be written\n");
    qtest::set_log_level(2);
    EXPECT_EQ(f.display.write_text_log(full), 0);
    clearerr(full);
    EXPECT_EQ(f.display.write_html_log(full), 0);
    fclose(full);
    EXPECT_TRUE(qtest::log_has("Error in xirr_ansi_display::write_text_log(), write failed"));
}

// ---- [golden files] -----------------------------------------------------------------------------
//
// A varied scrollback (bold, dim, blink, reverse, every colour, links, long wrapped lines, runs longer
// than one append, 8-bit characters, TABs, control bytes, empty lines, leading line feeds, client
// messages, a screen clear, a rebuild, a suspended batch, an earlier save) exported as HTML and as plain
// text must stay byte for byte what the files in tests/widgets/golden hold. QUILLET_WRITE_GOLDEN=1 writes
// the files instead of comparing (only when the export is meant to change).

namespace {

// The path is built from QUILLET_SOURCE_DIR, so it does not depend on the working directory.
std::string golden_path(const char *name)
{
    return std::string(QUILLET_SOURCE_DIR) + "/tests/widgets/golden/" + name;
}

// A missing file gives a marker naming the path instead of an empty string, so an empty export
// cannot match it by accident.
std::string read_file(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return "<missing " + path + ">";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Only the exact value "1" writes; a write run passes without comparing. Sizes are compared first
// with ASSERT, then the bytes with EXPECT_TRUE, so a mismatch reports without printing both large
// strings.
void check_golden(const char *name, const std::string &got)
{
    std::string path = golden_path(name);
    const char *write = getenv("QUILLET_WRITE_GOLDEN");
    if (write && strcmp(write, "1") == 0) {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        ASSERT_EQ(fwrite(got.data(), 1, got.size(), f), got.size());
        ASSERT_EQ(fclose(f), 0);
        return;
    }
    std::string want = read_file(path);
    ASSERT_EQ(got.size(), want.size()) << name;
    EXPECT_TRUE(got == want) << name << " differs from its golden file";
}

// Feeds bytes in reads of the given sizes (cycled), so escapes and runs split across reads.
void feed_split(xirr_ansi_model &d, const std::string &bytes, std::initializer_list<int> sizes)
{
    // Sizes repeat in turn and the last read is clipped to what is left; for example {7, 1, 64}
    // feeds reads of 7, 1, 64, 7, and so on. The list needs at least one value, and a zero would
    // never advance.
    std::vector<int> cut(sizes);
    size_t at = 0, k = 0;
    while (at < bytes.size()) {
        size_t n = (size_t)cut[k++ % cut.size()];
        if (n > bytes.size() - at) n = bytes.size() - at;
        d.process_ansi_text(bytes.data() + at, (int32_t)n);
        at += n;
    }
}

// The message goes in through append_plain_text between apply_ansi_pair and reapply_color, not
// through the ANSI parser, so its tab, 8-bit byte and angles are not parsed.
void client_message(xirr_ansi_model &d, const char *text)
{
    d.apply_ansi_pair(1, 0x33);
    d.append_plain_text(text);
    d.reapply_color();
}

void varied_scrollback(xirr_ansi_model &d)
{
    std::string a;
    a += "\n\nWelcome to \x1b[1m\x1b[33mMorvane\x1b[0m, traveller!\r\n\r\n\r\n";
    a += "See http://www.example.org/maps?x=1&y=<2> and www.morvane.test/help for help.\r\n";
    a += "\x1b[32m";
    for (int i = 0; i < 40; i++) a += "grass" + std::to_string(i) + " ";
    a += "\x1b[0m\r\n";
    a += "Caf\xe9 na\xefve \xa9 \x80\xff end\r\n";
    a += "col1\tcol2\t\tend\r\n";
    a += "\x07" "bell\x1c\x1f\x7f del\r\n";
    a += "\x1b[2m\x1b[34mdim blue \x1b[5mblink \x1b[7mreverse\x1b[0m back\r\n";
    a += "\x1b[37mwhite \x1b[0mdefault \x1b[1mbold default\x1b[22m unbold\r\n";
    a += "\x1b[31mred\x1b[32mgreen\x1b[33myellow\x1b[34mblue\x1b[35mmagenta\x1b[36mcyan\x1b[37mwhite\x1b[0m\r\n";
    a += "\x1b[1m\x1b[31mR\x1b[32mG\x1b[33mY\x1b[34mB\x1b[35mM\x1b[36mC\x1b[37mW\x1b[2m\x1b[31mr\x1b[32mg\x1b[0m\r\n";
    a += "odd \x1b[?25h escapes \x1b[38m and \x1b[1;31m here\x1bZ\r\n";
    // These read sizes cut escapes and lines across reads: a one-byte read can fall between ESC
    // and '['.
    feed_split(d, a, {7, 1, 64, 3, 300});

    client_message(d, "\nA client message with\ttab, \xe9 and <angles> & more.\n");

    std::string b = "\x1b[36m";
    for (int i = 0; i < 7000; i++) b += (char)('a' + i % 26);
    b += "\r\n\x1b[0m";
    for (int i = 0; i < 5; i++) b += "\r\n";
    // "\x1b" and "c" are separate literals so the c is not read as a hex digit; together they give
    // the screen clear between the two texts.
    b += "before clear\x1b" "cafter clear\r\n";
    feed_split(d, b, {4096});

    // an earlier save closes the stretch in progress
    captured early = capture([&](FILE *f) { return d.write_text_log(f); });
    EXPECT_EQ(early.result, 1);
    feed_split(d, "same colour after the save\r\n\x1b[1m\x1b[35mbold magenta ", {5});

    // Turning word wrap off and on again rebuilds the layout around text already held.
    d.set_word_wrap(0);
    feed_split(d, "unwrapped after a rebuild, still bold magenta\r\n", {11});
    d.set_word_wrap(1);

    d.suspend_updates();
    feed_split(d, "\x1b[0mbatched\tline one\r\n\x1b[33mbatched line two\r\n", {9});
    d.resume_updates();

    // Palette one is chosen for this last stretch only and reset at once, so later tests run with
    // palette zero.
    xirr_select_ansi_palette(1);
    feed_split(d, "\x1b[31mpalette one red \x1b[1mbold\x1b[0m\r\nlast line without a line feed", {13});
    xirr_select_ansi_palette(0);
}

}  // namespace

TEST(ScrollbackExport, GoldenFilesOfAVariedColouredScrollback)
{
    export_fixture f;
    varied_scrollback(f.display);
    captured h = capture([&](FILE *file) { return xirr_export_html_of(f.display, file, 0); });
    EXPECT_EQ(h.result, 1);
    check_golden("varied.html", h.text);
    captured t = f.plain();
    EXPECT_EQ(t.result, 1);
    check_golden("varied.txt", t.text);
    // exporting changes nothing: a second save is the same
    captured again = f.plain();
    EXPECT_EQ(again.text, t.text);
}
