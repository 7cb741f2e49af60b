// xml_file_test.cpp - the configuration files' XML dialect: exact bytes written, round trips, refused
// bytes recovered in step, CDATA, declaration checks, and a save that fails being reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_env.h"
#include "xml_file.h"
#include "xml_memory.h"

namespace {

using string_reader = qtest::xml_string_reader;

// Writer into memory, optionally failing after a number of writes; out() is what it wrote.
struct string_writer : xirr_xml_memory_writer {
    // -1 lets every write through, a positive count is the number of writes still allowed, and 0
    // makes each further write fail; with 2, the first two writes reach the memory writer and the
    // third returns 0.
    int writes_left = -1;
    // A refused write returns 0 before the base class is called, so the refused text is never
    // stored and out() keeps only what came before.
    int write_raw(const char *text) override
    {
        if (writes_left == 0) return 0;
        if (writes_left > 0) writes_left--;
        return xirr_xml_memory_writer::write_raw(text);
    }
    std::string out() const { return qtest::written(*this); }
};

// Writes through fill into out.xml under the test directory, checks that close_file reports
// success and that no write failed, then returns the file's bytes.
std::string write_file_and_read_back(void (*fill)(xirr_xml_writer &))
{
    std::string p = qtest::path("out.xml");
    FILE *f = fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    {
        xirr_xml_file_writer w(f);
        fill(w);
        EXPECT_EQ(w.close_file(), 1);
        EXPECT_EQ(w.failed(), 0);
    }
    return qtest::read_file(p);
}

}  // namespace

TEST(XmlFile, ExampleFileWrittenByteForByteAndReadBack)
{
    std::string bytes = write_file_and_read_back([](xirr_xml_writer &w) {
        // The second argument of write_tag decides the layout: 1 puts the children on their own
        // lines, indented two spaces per level, and 0 keeps the content and closing tag on the
        // tag's line, as the expected bytes show.
        w.write_header();
        w.write_tag("cfg", 1);
        w.write_tag("name", 0);
        // The writer turns &, < and > into entities.
        w.write_string("A&B<C>");
        // A null name closes the innermost open tag.
        w.end_tag(nullptr, 0);
        w.end_tag(nullptr, 1);
    });
    EXPECT_EQ(bytes,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<cfg>\n"
              "  <name>A&amp;B&lt;C&gt;</name>\n"
              "</cfg>\n");

    FILE *f = fopen(qtest::path("out.xml").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char line[200];
    // fgets takes the declaration line off the stream, so the reader starts at <cfg> and the
    // declaration is checked as a plain string.
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    {
        xirr_xml_file_reader r(f);
        EXPECT_EQ(r.check_xml_header_string(line), 1);
        char buf[100];
        // An opening tag returns 1 and leaves its name in buf without brackets.
        EXPECT_EQ(r.read_tag(buf, sizeof buf), 1);
        EXPECT_STREQ(buf, "cfg");
        EXPECT_EQ(r.read_tag(buf, sizeof buf), 1);
        EXPECT_STREQ(buf, "name");
        // read_data decodes the entities and also consumes </name>, which is why the depth is back
        // to 1.
        EXPECT_EQ(r.read_data(buf, sizeof buf), 1);
        EXPECT_STREQ(buf, "A&B<C>");
        EXPECT_EQ(r.depth(), 1);
        // A closing tag returns 0 with a leading slash in buf, and end of input also returns 0.
        EXPECT_EQ(r.read_tag(buf, sizeof buf), 0);  // </cfg>
        EXPECT_STREQ(buf, "/cfg");
        EXPECT_EQ(r.depth(), 0);
        EXPECT_EQ(r.read_tag(buf, sizeof buf), 0);  // end of input
    }
    fclose(f);
    EXPECT_FALSE(qtest::log_has("Warning"));
}

TEST(XmlFile, EntityTextRoundTripsOnceNotTwice)
{
    string_writer w;
    w.write_tag("v", 0);
    // The writer escapes the & of text that already looks like an entity, so "&lt;" is written as
    // "&amp;lt;".
    w.write_string("A&lt;B");
    w.end_tag(nullptr, 0);
    EXPECT_EQ(w.out(), "<v>A&amp;lt;B</v>\n");

    string_reader r(w.out());
    char buf[100];
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(r.read_data(buf, sizeof buf), 1);
    // The reader decodes once, giving back exactly the text that was written.
    EXPECT_STREQ(buf, "A&lt;B");
    EXPECT_EQ(r.depth(), 0);
}

TEST(XmlFile, BytesOutsidePrintableRoundTripAsNumericReferences)
{
    // A Latin-1 letter and a TAB, in a name and in a value.
    const char name[] = "Caf\xE9\tx";
    string_writer w;
    w.write_tag("list", 1);
    // Tag names go through the same escaping as values, so the TAB becomes &#9; and 0xE9 becomes
    // &#233;.
    w.write_tag(name, 0);
    w.write_string(name);
    w.end_tag(name, 0);
    w.end_tag(nullptr, 1);
    EXPECT_EQ(w.out(), "<list>\n  <Caf&#233;&#9;x>Caf&#233;&#9;x</Caf&#233;&#9;x>\n</list>\n");
    // Apart from newlines, every written byte is printable ASCII.
    for (unsigned char c : w.out()) EXPECT_TRUE(c == '\n' || (c >= 32 && c <= 126));

    string_reader r(w.out());
    char buf[100];
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, name);
    ASSERT_EQ(r.read_data(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, name);
    EXPECT_EQ(r.read_tag(buf, sizeof buf), 0);
    EXPECT_EQ(r.depth(), 0);
    EXPECT_FALSE(qtest::log_has("Warning"));
}

TEST(XmlFile, EveryByteValueRoundTrips)
{
    std::string all;
    // Starts at 1 because a NUL would end the C string passed to write_string.
    for (int c = 1; c < 256; c++) all += (char)c;
    string_writer w;
    w.write_tag("v", 0);
    w.write_string(all.c_str());
    w.end_tag(nullptr, 0);
    string_reader r(w.out());
    // Large enough for all 255 decoded bytes.
    char buf[2000];
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(r.read_data(buf, sizeof buf), 1);
    EXPECT_EQ(std::string(buf), all);
}

TEST(XmlFile, RefusedRawByteIsSkippedAndFollowingElementsStayInStep)
{
    // Each value holds one raw byte the reader refuses: a TAB, a Latin-1 byte or DEL.
    for (const char *bad : {"a\tb", "caf\xE9", "x\x7Fy"}) {
        SCOPED_TRACE(bad);
        std::string doc = std::string("<cfg>\n  <name>") + bad + "</name>\n  <size>12</size>\n</cfg>\n";
        string_reader r(doc);
        char buf[100];
        ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
        ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
        // A refused value returns 0, keeps the raw text in buf and leaves </name> unread, so the
        // depth is still 2.
        EXPECT_EQ(r.read_data(buf, sizeof buf), 0);
        EXPECT_STREQ(buf, bad);  // raw text kept
        EXPECT_EQ(r.depth(), 2);  // closing tag not consumed
        // skip_data consumes the rest of the element, closing tag included, which keeps the next
        // read_tag in step at <size>.
        r.skip_data();
        EXPECT_EQ(r.depth(), 1);
        ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
        EXPECT_STREQ(buf, "size");
        int32_t size = 0;
        EXPECT_EQ(r.read_data(&size), 1);
        EXPECT_EQ(size, 12);
        EXPECT_EQ(r.read_tag(buf, sizeof buf), 0);
        EXPECT_EQ(r.depth(), 0);
    }
    // No mismatch warning shows that skip_data popped the right tag.
    EXPECT_FALSE(qtest::log_has("did not match"));
}

TEST(XmlFile, RefusedNumberIsSkippedInStep)
{
    string_reader r("<a><n>1\t2</n><m>7</m></a>");
    char buf[100];
    int32_t v = 99;
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    // A refused byte inside a number leaves v untouched and the closing tag unread, so skip_data
    // is needed before the next element.
    EXPECT_EQ(r.read_data(&v), 0);
    EXPECT_EQ(v, 99);
    r.skip_data();
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "m");
    EXPECT_EQ(r.read_data(&v), 1);
    EXPECT_EQ(v, 7);
}

TEST(XmlFile, NonNumberConsumesClosingTag)
{
    // Unlike a refused byte, text that is simply not a number has its closing tag consumed: the
    // depth is already 0 after the failed read.
    string_reader r("<n>abc</n><m>-5</m>");
    char buf[100];
    int32_t v = 3;
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    EXPECT_EQ(r.read_data(&v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(r.depth(), 0);
    EXPECT_TRUE(qtest::log_has("Warning in xirr_xml_reader::read_data(int) - got non-number'abc'."));
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    EXPECT_EQ(r.read_data(&v), 1);
    EXPECT_EQ(v, -5);
}

TEST(XmlFile, UnknownEntityStaysAndIsReported)
{
    // &quot; is not decoded, &#0; and &#256; are not decoded, and &#65 without its semicolon is
    // not decoded; each is kept as written and the read still returns 1, with a warning in the
    // log.
    string_reader r("<v>&quot;x&#0;&#256;&#65</v>");
    char buf[100];
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(r.read_data(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "&quot;x&#0;&#256;&#65");
    EXPECT_TRUE(qtest::log_has("Warning in xirr_xml_reader::compact_string(), unknown '&' conversion found?"));
}

TEST(XmlFile, MismatchedClosingTagIsReportedAndPopped)
{
    // The reader warns that </c> does not match b but pops it anyway, leaving only <a> open.
    string_reader r("<a><b>x</c></a>");
    char buf[100];
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    EXPECT_EQ(r.read_data(buf, sizeof buf), 1);
    EXPECT_TRUE(qtest::log_has(
        "Warning in xirr_xml_reader::pop_stack_entry() - popped tag 'c' did not match expected tag 'b'."));
    EXPECT_EQ(r.depth(), 1);
    EXPECT_EQ(r.read_tag(buf, sizeof buf), 0);
    EXPECT_EQ(r.depth(), 0);

    // A closing tag with nothing open is reported against the name "(null)".
    string_reader empty("</z>");
    EXPECT_EQ(empty.read_tag(buf, sizeof buf), 0);
    EXPECT_TRUE(qtest::log_has("popped tag 'z' did not match expected tag '(null)'."));
}

TEST(XmlFile, SkipDataPassesNestedElements)
{
    // After the opening tag of unknown, skip_data passes the nested x, y and z elements and the
    // loose text, and stops after </unknown>.
    string_reader r("<root><unknown><x>1</x><y><z>2</z></y>text</unknown><known>ok</known></root>");
    char buf[100];
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    r.skip_data();
    EXPECT_EQ(r.depth(), 1);
    ASSERT_EQ(r.read_tag(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "known");
    ASSERT_EQ(r.read_data(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "ok");

    // An inner element of the same name does not end the skip early.
    string_reader same("<a><a><a>x</a></a></a><b>y</b>");
    // The skip follows depth rather than names, so the inner </a> tags do not end it early.
    ASSERT_EQ(same.read_tag(buf, sizeof buf), 1);
    same.skip_data();
    EXPECT_EQ(same.depth(), 0);
    ASSERT_EQ(same.read_tag(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "b");

    // An element holding a CDATA block (line ends inside) is skipped whole.
    string_writer w;
    w.write_tag("root", 1);
    w.write_tag("blob", 1);
    // The CDATA block holds line ends, which skip_data must pass like any other content.
    w.write_cdata("\x01\x02\x03", 3);
    w.end_tag(nullptr, 1);
    w.write_tag("after", 0);
    w.write_string("yes");
    w.end_tag(nullptr, 0);
    w.end_tag(nullptr, 1);
    string_reader blob(w.out());
    ASSERT_EQ(blob.read_tag(buf, sizeof buf), 1);
    ASSERT_EQ(blob.read_tag(buf, sizeof buf), 1);
    blob.skip_data();
    EXPECT_EQ(blob.depth(), 1);
    ASSERT_EQ(blob.read_tag(buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "after");
    EXPECT_FALSE(qtest::log_has("unable to read block"));

    // skip_data with no tag open only logs an error.
    string_reader none("text");
    none.skip_data();
    EXPECT_TRUE(qtest::log_has("Error in xirr_xml_reader::skip_data() - you must read at least the opening tag"));
}

TEST(XmlFile, ReadBlockFaults)
{
    char buf[10];
    string_reader r("abc");
    // A null destination or a zero size returns 0 with an error and reads nothing.
    EXPECT_EQ(r.read_block(nullptr, 10, 1), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_xml_reader::read_block(), NULL dest?"));
    EXPECT_EQ(r.read_block(buf, 0, 1), 0);
    EXPECT_TRUE(qtest::log_has("Error in xirr_xml_reader::read_block(), dest is too small?"));
    // The input ends before any '>', so the call returns 0 but buf still holds the bytes read.
    EXPECT_EQ(r.read_block(buf, sizeof buf, 1), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_TRUE(qtest::log_has("got EOF before trailing bracket."));

    string_reader second("ab<cd>");
    // A second '<' ends the block early; the bytes before it are returned with 1.
    EXPECT_EQ(second.read_block(buf, sizeof buf, 1), 1);
    EXPECT_STREQ(buf, "ab");
    EXPECT_TRUE(qtest::log_has("Warning in xirr_xml_reader::read_block(), got second open bracket?"));

    // Bytes beyond size - 1 are read and dropped; the block still ends at its bracket.
    string_reader longer("0123456789abcdef>next>");
    // Size 5 stores "0123" and the NUL; the rest up to '>' is read and dropped, so the next block
    // starts at "next".
    EXPECT_EQ(longer.read_block(buf, 5, 1), 1);
    EXPECT_STREQ(buf, "0123");
    EXPECT_EQ(longer.read_block(buf, sizeof buf, 1), 1);
    EXPECT_STREQ(buf, "next");
}

TEST(XmlFile, WriterFaults)
{
    string_writer w;
    // Closing with an empty tag stack still writes a placeholder closing tag and logs an error.
    w.end_tag(nullptr, 1);
    EXPECT_EQ(w.out(), "</_BOGUS_ENDING_TAG_>\n");
    EXPECT_TRUE(qtest::log_has("Error in xirr_xml_writer::end_tag(), tag stack empty.\n"));

    string_writer w2;
    // A null tag name writes nothing and returns 0.
    EXPECT_EQ(w2.write_tag(nullptr, 1), 0);
    EXPECT_EQ(w2.out(), "");
    EXPECT_TRUE(qtest::log_has("Error in xirr_xml_writer::write_tag(), NULL tag.\n"));
    w2.write_tag("a", 0);
    // The wrong name only draws a warning; the open tag "a" is the one closed.
    w2.end_tag("b", 0);
    EXPECT_EQ(w2.out(), "<a></a>\n");
    EXPECT_TRUE(qtest::log_has("Warning in xirr_xml_writer::end_tag(), tried to close wrong tag.\n"));

    string_writer w3;
    w3.write_tag("list", 1);
    // The attribute text follows the name after one space, and an empty tag ends with " />".
    w3.write_empty_tag("item", "k=\"1\"");
    w3.write_tag("t", 0, "x=\"2\"");
    w3.end_tag(nullptr, 0);
    w3.end_tag("list", 1);
    EXPECT_EQ(w3.out(), "<list>\n  <item k=\"1\" />\n  <t x=\"2\"></t>\n</list>\n");
    EXPECT_EQ(w3.failed(), 0);
}

TEST(XmlFile, FailedWriteIsSticky)
{
    string_writer w;
    // Two writes are allowed, so write_tag fails on its third write.
    w.writes_left = 2;
    w.write_tag("a", 1);  // indentation writes nothing at depth 0; "<", "a" succeed
    EXPECT_EQ(w.failed(), 1);
    w.writes_left = -1;
    // After the limit is lifted, writes still return 0: the failure flag, once set, stays set.
    EXPECT_EQ(w.write_string("more"), 0);
    EXPECT_EQ(w.failed(), 1);
}

TEST(XmlFile, MemoryWriterStopsAtItsCapAndKeepsWhatFitted)
{
    // A cap of 12 bytes: "<ab>" uses 4 and "12345678" the other 8.
    xirr_xml_memory_writer w(12);
    w.write_tag("ab", 0);  // "<ab>": 4 bytes
    w.write_string("12345678");  // 12 in all: fits exactly
    EXPECT_EQ(w.failed(), 0);
    // One byte past the cap fails the write and sets the flag, while the 12 bytes already written
    // are kept.
    EXPECT_EQ(w.write_string("x"), 0);
    EXPECT_EQ(w.failed(), 1);
    EXPECT_EQ(qtest::written(w), "<ab>12345678");
    EXPECT_TRUE(qtest::log_has("Error in xirr_xml_memory_writer::write_raw(), the text passes the writer's cap."));
}

TEST(XmlFile, WritingToDevFullIsReportedAsFailure)
{
    // Opening /dev/full succeeds, but every write to it fails for lack of space; buffered output
    // may fail only when flushed, and close_file reports that with 0.
    FILE *f = fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    xirr_xml_file_writer w(f);
    w.write_header();
    w.write_tag("system_config_list", 1);
    w.write_tag("uuid", 0);
    w.write_string("0123456789abcdef");
    w.end_tag(nullptr, 0);
    w.end_tag(nullptr, 1);
    EXPECT_EQ(w.close_file(), 0);
    EXPECT_EQ(w.failed(), 1);

    // A null handle logs an error at construction, and the writer counts as failed from the start.
    xirr_xml_file_writer none(nullptr);
    EXPECT_TRUE(qtest::log_has("Error in xirr_xml_file_writer::xirr_xml_file_writer(), NULL file handle.\n"));
    EXPECT_EQ(none.write_tag("a", 1), 0);
    EXPECT_EQ(none.failed(), 1);

    // A reader without a file returns 0 from read_tag.
    xirr_xml_file_reader nothing(nullptr);
    char buf[10];
    EXPECT_EQ(nothing.read_tag(buf, sizeof buf), 0);
}

TEST(XmlFile, CdataBlock)
{
    unsigned char bytes[33];
    // The cast wraps modulo 256: i = 0 gives 200, i = 8 gives 256, stored as 0.
    for (int i = 0; i < 33; i++) bytes[i] = (unsigned char)(i * 7 + 200);
    string_writer w;
    w.write_tag("d", 1);
    w.write_cdata(bytes, 33);
    w.end_tag(nullptr, 1);
    std::string expect_line1;
    char hex[3];
    // CDATA holds lowercase hex pairs, 32 bytes per line, so 33 bytes make one line of 64
    // characters and a second line with one pair.
    for (int i = 0; i < 32; i++) {
        snprintf(hex, sizeof hex, "%02x", bytes[i]);
        expect_line1 += hex;
    }
    snprintf(hex, sizeof hex, "%02x", bytes[32]);
    // The block sits on its own lines, between the header and the trailer, inside <d>.
    EXPECT_EQ(w.out(), "<d>\n<![CDATA[\n" + expect_line1 + "\n" + hex + "\n]]>\n</d>\n");

    // Size 40 leaves spare room and 33 is exact; both return 33, leave the reader in step, and
    // only the exact size logs the closing-bracket message, once.
    for (int size : {40, 33}) {
        SCOPED_TRACE(size);
        qtest::clear_log();
        string_reader r(w.out() + "<next>n</next>");
        char tag[20];
        unsigned char out[40];
        memset(out, 0, sizeof out);
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_EQ(r.read_cdata(out, size), 33);
        EXPECT_EQ(memcmp(out, bytes, 33), 0);
        EXPECT_EQ(r.depth(), 0);
        std::string log = qtest::log_text();
        size_t n = 0;
        // Counts every occurrence of the message, not just whether it appears.
        for (size_t at = 0; (at = log.find("skip_chunk(), got closing bracket?", at)) != std::string::npos; at++) n++;
        EXPECT_EQ(n, size == 33 ? 1u : 0u);
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_STREQ(tag, "next");
    }

    // Never stores more than size bytes.
    string_reader small(w.out());
    unsigned char four[4];
    char tag[20];
    ASSERT_EQ(small.read_tag(tag, sizeof tag), 1);
    // With room for 4, only four bytes are stored and 4 is returned.
    EXPECT_EQ(small.read_cdata(four, 4), 4);
    EXPECT_EQ(four[3], bytes[3]);

    string_writer empty;
    // Zero bytes give the header and trailer with no hex line.
    empty.write_cdata(bytes, 0);
    EXPECT_EQ(empty.out(), "<![CDATA[\n]]>\n");
    string_writer exact;
    // Exactly 32 bytes fill one hex line and add no empty line, so there are three newlines in
    // all.
    exact.write_cdata(bytes, 32);
    const std::string exact_out = exact.out();
    EXPECT_EQ(std::count(exact_out.begin(), exact_out.end(), '\n'), 3);
}

TEST(XmlFile, CdataHeaderComparedWhole)
{
    // A tiny buffer still needs the full header.
    for (int size : {1, 2, 100}) {
        // "CDATX" differs in the last letter of the header, which buffers of size 1 and 2 must
        // still check.
        string_reader r("<d><![CDATX[\n61\n]]></d>");
        char tag[10];
        unsigned char out[100];
        ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
        EXPECT_EQ(r.read_cdata(out, size), 0);
    }
    EXPECT_TRUE(qtest::log_has("Warning in xirr_xml_reader::read_cdata(), did not get ![CDATA[ header."));
    string_reader ok("<d><![CDATA[\n61\n]]></d>");
    char tag[10];
    unsigned char out[2];
    ASSERT_EQ(ok.read_tag(tag, sizeof tag), 1);
    // The hex pair 61 decodes to the byte 0x61, 'a'.
    EXPECT_EQ(ok.read_cdata(out, 1), 1);
    EXPECT_EQ(out[0], 'a');
}

TEST(XmlFile, DeclarationCheckTable)
{
    struct {
        const char *line;
        int result;
        // Each case is checked only for this message being present in the log.
        const char *message;  // tail of the one warning, or NULL
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 1, nullptr},
        {"<?XML encoding=\"x\" version=\"y\"?>", 1, nullptr},
        {"<?xml version = \"1.0\"   encoding  =  \"u\"", 1, nullptr},
        {"xml version=\"1.0\"", 0, "missing opening '<?xml' tag."},
        {"<?xml version = \"1.0\"?>", 0, "didn't get encoding."},
        {"<?xml encoding=\"1.0\"?>", 0, "didn't get version."},
        {"<?xml", 0, "didn't get either version or encoding."},
        {"<?xml version=\"1\" standalone=\"yes\"?>", 0, "unknown tag found."},
        {"<?xml version \"1\"", 0, "'version' tag found, but no version."},
        {"<?xml encoding=1", 0, "'encoding' tag found, but no opening encoding quote."},
        {"<?xml version=\"1", 0, "'version' tag found, but no closing version quote."},
        {"<?xml encoding \"1\"", 0, "'encoding' tag found, but no encoding."},
        {"<?xml version=1", 0, "'version' tag found, but no opening version quote."},
        {"<?xml encoding=\"ab", 0, "'encoding' tag found, but no closing encoding quote."},
        {"<?xml Version=\"1\" encoding=\"a\"", 0, "unknown tag found."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        qtest::clear_log();
        // The check parses only the string it is given, so the reader's own input can be empty.
        string_reader r("");
        // From the table: the "<?xml" keyword is matched regardless of case while "Version" is
        // unknown, version and encoding may come in either order with spaces around '=', and the
        // closing "?>" is not required.
        EXPECT_EQ(r.check_xml_header_string(c.line), c.result);
        if (c.message)
            EXPECT_TRUE(qtest::log_has(std::string("Warning in xirr_xml_reader::check_xml_header_string(), ") +
                                       c.message));
        else
            EXPECT_FALSE(qtest::log_has("check_xml_header_string"));
    }
}

// A value at its buffer's full length comes back whole however much of it the writer escaped (the
// reader's limit counts decoded bytes, not the longer escaped text), and the element after it is read in
// step. One byte more is cut to the buffer, never split inside an entity.
TEST(XmlFile, ValueAtFullBufferLengthRoundTripsWhateverItEscapes)
{
    // The fills cover every character the writer escapes, a control byte, 0xFF and DEL, so escaped
    // text can be up to several times longer than the value.
    const char *fills[] = {"&", "<", ">", "\"", "'", "\x01", "\xff", "a&b<c>d\"e\x7f"};
    // Size 2 leaves a value of a single byte.
    const int sizes[] = {2, 100, 1000, 10000};
    for (int size : sizes)
        for (const char *fill : fills) {
            std::string value;
            while ((int)value.size() < size - 1) value += fill[value.size() % strlen(fill)];
            for (int extra = 0; extra <= 1; extra++) {
                // With extra set, the written value is one byte longer than the buffer can hold,
                // and the read must cut it to size - 1 bytes.
                std::string written = value + (extra ? std::string(1, fill[0]) : "");
                string_writer w;
                w.write_tag("root", 1);
                w.write_tag("v", 0);
                w.write_string(written.c_str());
                w.end_tag("v", 0);
                w.write_tag("after", 0);
                w.write_string("7");
                w.end_tag("after", 0);
                w.end_tag("root", 1);
                string_reader r(w.out());
                // Filled with 'x', so the comparison below fails unless the reader writes its own
                // NUL.
                std::vector<char> buf(size, 'x');
                char tag[1000];
                ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
                ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
                // A value cut to fit the buffer still returns 1.
                ASSERT_EQ(r.read_data(buf.data(), size), 1) << size << " " << fill;
                // In both passes the result is the first size - 1 decoded bytes, so the cut falls
                // between whole characters, never inside an entity.
                EXPECT_EQ(std::string(buf.data()), value) << "size " << size << " fill '" << fill << "' extra " << extra;
                int32_t after = 0;
                ASSERT_EQ(r.read_tag(tag, sizeof tag), 1);
                EXPECT_STREQ(tag, "after");
                EXPECT_EQ(r.read_data(&after), 1);
                EXPECT_EQ(after, 7);
                // Only <root> is still open, which shows the cut value's closing tag was consumed.
                EXPECT_EQ(r.depth(), 1);
            }
        }
}
