// scrollback_export_test.cpp - saving the scrollback as HTML and as plain text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "scrollback_export.h"
#include "test_env.h"
#include "text_fixture.h"

using namespace textfix;

namespace {

void feed(xirr_ansi_model &d, const std::string &bytes)
{
    d.process_ansi_text(bytes.data(), (int32_t)bytes.size());
}

struct captured {
    int result = -1;
    std::string text;
};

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

struct export_fixture {
    recording_model text{80, 5};
    recording_display display{&text};
    export_fixture()
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
    captured html() { return capture([&](FILE *f) { return xirr_export_html(flush(), f, 0); }); }
    captured plain() { return capture([&](FILE *f) { return display.write_text_log(f); }); }
    const xirr_render_list *flush()
    {
        if (display.pending_length() > 0) display.rerender_flush();
        return display.render_head;
    }
};

}  // namespace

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

TEST(ScrollbackExport, EmptyScrollbackWritesOnlyTheFrame)
{
    export_fixture f;
    EXPECT_EQ(f.html().text, std::string(golden_head) + golden_tail);
    captured t = f.plain();
    EXPECT_EQ(t.result, 1);
    EXPECT_EQ(t.text, "");
}

TEST(ScrollbackExport, PaletteOneStillExportsPaletteZeroColours)
{
    xirr_select_ansi_palette(1);
    export_fixture f;
    feed(f.display, "\x1b[1mX");
    captured h = f.html();
    xirr_select_ansi_palette(0);
    EXPECT_EQ(h.text, std::string(golden_head) + "<span class=\"bwhite\">X</span>" + golden_tail);
}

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

TEST(ScrollbackExport, TwoColoursOfOneWordAreJustItsBytes)
{
    export_fixture f;
    feed(f.display, "\x1b[31mfi\x1b[32mve\x1b[1mw\n");
    EXPECT_EQ(f.plain().text, "fivew\n");
}

TEST(ScrollbackExport, ControlCharactersBecomeDots)
{
    export_fixture f;
    f.display.append_plain_text("tab\there\x1b!\x1f.\xe9\r\n");
    EXPECT_EQ(f.plain().text, "tab\there.!...\r\n");
}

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
