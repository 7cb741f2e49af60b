// stream_framing_test.cpp - the game stream framing: a table of stream cases with the events and warnings
// each must give, and the property that a stream cut into pieces anywhere gives the same events.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "debug_log.h"
#include "stream_framing.h"
#include "test_env.h"
#include "threads.h"

namespace {

// Records every event as one string: "T:" text, "R:" name "|" data "|" length, "N" normal entry,
// "H" hidden entry, "B" bell, and "[" "]" for the batch brackets when asked.
struct recording_sink : xirr_stream_sink {
    std::vector<std::string> events;
    bool record_batches = false;
    int32_t longest_run = 0;

    void route_text(const char *text, int32_t length) override {
        if (length > longest_run) longest_run = length;
        events.push_back("T:" + std::string(text, (size_t)length));
    }
    void process_tagged_data(const char *name, const char *data, int32_t length) override {
        // The data must be terminated right after its length.
        EXPECT_EQ(data[length], 0);
        events.push_back("R:" + std::string(name) + "|" + std::string(data, (size_t)length) + "|" +
                         std::to_string(length));
    }
    void set_normal_entry() override { events.push_back("N"); }
    void set_hidden_entry() override { events.push_back("H"); }
    void ring_bell() override { events.push_back("B"); }
    void begin_socket_batch() override { if (record_batches) events.push_back("["); }
    void end_socket_batch() override { if (record_batches) events.push_back("]"); }
};

void feed(xirr_stream_framing &f, const std::vector<std::string> &pieces)
{
    for (const std::string &p : pieces) f.process_socket_data(p.data(), (int32_t)p.size());
}

std::string W1(const std::string &n) { return "Warning in xirr_mw::process_socket_data(), double start tags?  Previous was '" + n + "'.\n"; }
std::string W2(const std::string &n) { return "Warning in xirr_mw::process_socket_data(), double end tags?  Previous was '" + n + "'.\n"; }
std::string W3(const std::string &n) { return "Warning in xirr_mw::process_socket_data(), end tag '" + n + "' without start tag.\n"; }
const std::string W4 = "Warning in xirr_mw::process_socket_data(), semicolon found?\n";
std::string W5(const std::string &n) { return "Warning in xirr_mw::process_socket_data(), qxs tag '" + n + "' too long?\n"; }
std::string W6(const std::string &n) { return "Warning in xirr_mw::process_socket_data(), qxe tag '" + n + "' too long?\n"; }
std::string W7(const std::string &n) { return "Warning in xirr_mw::process_socket_data(), qxt tag '" + n + "' too long?\n"; }
const std::string W8 = "Warning in xirr_mw::process_socket_data(), tagged data was too long, discarding.\n";
std::string W9(const std::string &e, const std::string &s) { return "Warning xirr_mw::process_socket_data(), qxe tag '" + e + "' does not match qxs tag '" + s + "'.\n"; }

std::string rep(char c, size_t n) { return std::string(n, c); }
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b) s.push_back((char)c);
    return s;
}

const std::string name63 = rep('n', 63);
const std::string name64 = rep('n', 64);

struct framing_case {
    const char *behaviour;
    std::vector<std::string> pieces;
    std::vector<std::string> events;
    std::string log;  // the whole debug log these pieces must leave at level 2
};

std::vector<framing_case> framing_cases()
{
    return {
        {"two semicolons show one", {"a;;b"}, {"T:a", "T:;b"}, ""},
        {"semicolon and another byte show both and warn", {";x"}, {"T:;x"},
         W4 + "Current string data ->;x<-\n"},
        {"semicolon pair split across pieces shows one", {"a;", ";b"}, {"T:a", "T:;b"}, ""},
        {"record split across pieces is assembled", {";sfo", "o;da", "ta;e", "foo;"}, {"R:foo|data|4"}, ""},
        {"short record has empty data", {";tping;"}, {"R:ping||0"}, ""},
        {"carriage returns in data are dropped and not counted", {";sfoo;a\r\nb;efoo;"}, {"R:foo|a\nb|3"}, ""},
        {"mismatched end marker still acts on the record", {";sfoo;x;ebar;"}, {"R:foo|x|1"}, W9("bar", "foo")},
        {"63-byte name is accepted", {";s" + name63 + ";d;e" + name63 + ";"}, {"R:" + name63 + "|d|1"}, ""},
        {"64-byte start name abandons the record", {";s" + name64 + "xyz;;"}, {"T:xyz", "T:;"}, W5(name64)},
        {"64-byte short name abandons the record", {";t" + name64 + "xyz"}, {"T:xyz"}, W7(name64)},
        {"64-byte end name is abandoned, start name kept", {";sfoo;d;e" + name64 + "xyz;efoo;"},
         {"R:foo|d|1", "T:xyz"}, W6(name64)},
        {"data of 14999 bytes is accepted", {";sfoo;" + rep('d', 14999) + ";efoo;"},
         {"R:foo|" + rep('d', 14999) + "|14999"}, ""},
        {"carriage returns do not count towards the data limit", {";sfoo;" + rep('\r', 20) + rep('d', 14999) + ";efoo;"},
         {"R:foo|" + rep('d', 14999) + "|14999"}, ""},
        {"15000th data byte drops the record, the rest is text, the end marker is silent",
         {";sfoo;" + rep('d', 15000) + "tail;efoo;more"}, {"T:tail", "T:more"}, W8},
        {"2560 bytes of text are one run", {rep('a', 2560)}, {"T:" + rep('a', 2560)}, ""},
        {"2561 bytes of text are two runs", {rep('a', 2561)}, {"T:" + rep('a', 2560), "T:a"}, ""},
        {"bell rings and is not shown", {"a\x07" "b"}, {"B", "T:ab"}, ""},
        {"bell inside data stays in the data", {";sfoo;a\x07" "b;efoo;"}, {"R:foo|a\x07" "b|3"}, ""},
        {"semicolon and bell are both text, no ring", {";\x07"}, {"T:;\x07"}, W4 + "Current string data ->;\x07<-\n"},
        {"IAC IAC shows nothing", {"a" + bytes({0xFF, 0xFF}) + "b"}, {"T:a", "T:b"}, ""},
        {"IAC SB consumes two bytes only", {bytes({0xFF, 0xFA}) + "abc"}, {"T:abc"}, ""},
        {"IAC DONT ECHO: line feed, then hidden entry", {"abc" + bytes({0xFF, 0xFE, 0x01}) + "def"},
         {"T:abc", "T:\n", "H", "T:def"}, ""},
        {"IAC DO ECHO: normal entry", {"x" + bytes({0xFF, 0xFD, 0x01}) + "y"}, {"T:x", "N", "T:y"}, ""},
        {"telnet command split byte by byte", {"\xFF", "\xFE", "\x01"}, {"T:\n", "H"}, ""},
        {"IAC WILL ECHO and IAC WONT ECHO change nothing",
         {"a" + bytes({0xFF, 0xFB, 0x01}) + "b" + bytes({0xFF, 0xFC, 0x01}) + "c"}, {"T:a", "T:b", "T:c"}, ""},
        {"DO and DONT of another option are consumed",
         {"a" + bytes({0xFF, 0xFD, 0x03}) + "b" + bytes({0xFF, 0xFE, 0x1F}) + "c"}, {"T:a", "T:b", "T:c"}, ""},
        {"data's closing semicolon opens the next record", {";sfoo;data;sbar;x;ebar;"},
         {"R:foo|data|4", "R:bar|x|1"}, W1("foo")},
        {"end marker without a record", {";ebar;"}, {}, W3("") + W9("bar", "")},
        {"NUL bytes in text pass with their length", {std::string("a\0b", 3)}, {std::string("T:a\0b", 5)}, ""},
        {"text around a record", {"before;tx;after"}, {"T:before", "R:x||0", "T:after"}, ""},
    };
}

class framing_table : public testing::Test {
protected:
    void SetUp() override { qtest::set_log_level(2); }
};

TEST_F(framing_table, every_case_gives_its_events_and_warnings)
{
    for (const framing_case &c : framing_cases()) {
        SCOPED_TRACE(c.behaviour);
        qtest::clear_log();
        recording_sink sink;
        xirr_stream_framing f(&sink);
        feed(f, c.pieces);
        EXPECT_EQ(sink.events, c.events);
        EXPECT_EQ(qtest::log_text(), c.log);
        EXPECT_LE(sink.longest_run, XIRR_STREAM_RUN_SIZE);
    }
}

TEST_F(framing_table, warnings_stay_quiet_below_level_two)
{
    qtest::set_log_level(1);
    qtest::clear_log();
    recording_sink sink;
    xirr_stream_framing f(&sink);
    feed(f, {";x;ebar;;sfoo;" + rep('d', 15000) + ";t" + name64});
    EXPECT_EQ(sink.events.front(), "T:;x");
    EXPECT_EQ(qtest::log_text(), "");
}

TEST_F(framing_table, semicolon_warning_dumps_at_most_5999_bytes_of_the_piece)
{
    qtest::clear_log();
    recording_sink sink;
    xirr_stream_framing f(&sink);
    // The stray semicolon sits far beyond the dump; the dump still starts at the piece's first byte.
    std::string piece = rep('p', 7000) + ";x";
    f.process_socket_data(piece.data(), (int32_t)piece.size());
    EXPECT_EQ(qtest::log_text(), W4 + "Current string data ->" + rep('p', 5999) + "<-\n");
    // A piece that is not NUL-terminated is not read past its count.
    qtest::clear_log();
    char raw[4] = {';', 'q', 'Z', 'Z'};
    f.process_socket_data(raw, 2);
    EXPECT_EQ(qtest::log_text(), W4 + "Current string data ->;q<-\n");
}

TEST_F(framing_table, double_end_marker_names_the_previous_one)
{
    // The end name is always emptied when its marker ends, so only an abandoned marker state shows this.
    qtest::clear_log();
    recording_sink sink;
    xirr_stream_framing f(&sink);
    feed(f, {";sfoo;d;eold"});
    f.stream_state = STREAM_SEMICOLON;
    feed(f, {"efoo;"});
    EXPECT_EQ(qtest::log_text(), W2("old"));
    EXPECT_EQ(sink.events, std::vector<std::string>{"R:foo|d|1"});
}

TEST_F(framing_table, every_piece_is_bracketed_by_a_batch_even_when_empty)
{
    recording_sink sink;
    sink.record_batches = true;
    xirr_stream_framing f(&sink);
    f.process_socket_data("ab;tx;c", 7);
    f.process_socket_data("", 0);
    f.process_socket_data(nullptr, 5);
    f.process_socket_data("zz", -1);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"[", "T:ab", "R:x||0", "T:c", "]", "[", "]", "[", "]", "[", "]"}));
}

TEST_F(framing_table, client_message_reset_abandons_the_record_being_read)
{
    qtest::clear_log();
    recording_sink sink;
    xirr_stream_framing f(&sink);
    feed(f, {";sfoo;abc"});
    ASSERT_EQ(f.stream_state, STREAM_DATA);
    int32_t length_before = f.tag_length;
    f.reset_to_text();
    EXPECT_EQ(f.stream_state, STREAM_TEXT);
    EXPECT_STREQ(f.start_tag_name, "");
    EXPECT_EQ(f.tag_length, length_before);
    // The rest of the record reads as text; its end marker now has no start.
    feed(f, {"def;efoo;"});
    EXPECT_EQ(sink.events, std::vector<std::string>{"T:def"});
    EXPECT_EQ(qtest::log_text(), W3("") + W9("foo", ""));
}

// A record handler that prints a client message resets the framing from inside the call; the end
// marker that follows must still be consumed, never shown as text.
struct resetting_sink : recording_sink {
    xirr_stream_framing *framing = nullptr;
    void process_tagged_data(const char *name, const char *data, int32_t length) override {
        recording_sink::process_tagged_data(name, data, length);
        framing->reset_to_text();
    }
};

TEST_F(framing_table, reset_from_inside_a_record_handler_still_consumes_the_end_marker)
{
    qtest::clear_log();
    resetting_sink sink;
    xirr_stream_framing f(&sink);
    sink.framing = &f;
    feed(f, {";sconfig;x;econfig;after"});
    EXPECT_EQ(sink.events, (std::vector<std::string>{"R:config|x|1", "T:after"}));
}

TEST_F(framing_table, record_without_end_marker_keeps_its_name_until_the_next_record)
{
    qtest::clear_log();
    recording_sink sink;
    xirr_stream_framing f(&sink);
    feed(f, {";sfoo;d;", "plain text"});
    EXPECT_STREQ(f.start_tag_name, "foo");
    // A connect or close only returns to text.
    f.set_text_state();
    EXPECT_STREQ(f.start_tag_name, "foo");
    feed(f, {";tnext;"});
    EXPECT_EQ(sink.events, (std::vector<std::string>{"R:foo|d|1", "T:;plain text", "R:next||0"}));
    EXPECT_EQ(qtest::log_text(), W4 + "Current string data ->plain text<-\n" + W1("foo"));
}

// ---- [pieces versus the whole] ------------------------------------------------------------------

// A bell rings as it is read while the text of its run is handed on when the run ends, so where a bell
// falls among the text of one run depends on where the pieces were cut. Everything else must match
// exactly: adjacent text runs are joined, and bells are counted between the other events.
std::vector<std::string> normalise(const std::vector<std::string> &events)
{
    std::vector<std::string> out;
    std::string text;
    int bells = 0;
    auto close_segment = [&]() {
        if (!text.empty()) out.push_back("T:" + text);
        if (bells) out.push_back("B*" + std::to_string(bells));
        text.clear();
        bells = 0;
    };
    for (const std::string &e : events) {
        if (e.rfind("T:", 0) == 0) {
            text += e.substr(2);
        } else if (e == "B") {
            bells++;
        } else {
            close_segment();
            out.push_back(e);
        }
    }
    close_segment();
    return out;
}

// The log without the dumps that follow W4: they show the piece, so they depend on the cut.
std::string warnings_only(const std::string &log)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t dump = log.find("Current string data ->", pos);
        if (dump == std::string::npos) break;
        out += log.substr(pos, dump - pos);
        size_t close = log.find("<-\n", dump);
        if (close == std::string::npos) return out + "(unterminated dump)";
        pos = close + 3;
    }
    return out + log.substr(pos);
}

struct run_result {
    std::vector<std::string> events;
    std::string warnings;
    int32_t longest_run;
};

// What was logged after offset (the log is only appended to, so no truncation between runs). A repeat
// count still pending is written first, and the next line is compared with nothing: a run's warnings
// are its own whatever the run before logged.
std::string log_after(std::streamoff offset)
{
    xirr_client_debug_log_end_repeats();
    std::ifstream f(qtest::path("debug.log"), std::ios::binary);
    f.seekg(offset);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::streamoff log_size()
{
    xirr_client_debug_log_end_repeats();
    std::ifstream f(qtest::path("debug.log"), std::ios::binary | std::ios::ate);
    return f ? (std::streamoff)f.tellg() : 0;
}

run_result run_pieces(const std::string &corpus, const std::vector<size_t> &cuts)
{
    std::streamoff start = log_size();
    recording_sink sink;
    xirr_stream_framing f(&sink);
    size_t from = 0;
    for (size_t cut : cuts) {
        f.process_socket_data(corpus.data() + from, (int32_t)(cut - from));
        from = cut;
    }
    f.process_socket_data(corpus.data() + from, (int32_t)(corpus.size() - from));
    return {normalise(sink.events), warnings_only(log_after(start)), sink.longest_run};
}

// Text with ANSI escapes (whose own semicolons are stray ones), every record form, telnet commands,
// bells, names at and past the limit, and a run longer than one buffer.
std::string mixed_corpus()
{
    std::string c;
    c += "Welcome to \x1b[1;33mMorvane\x1b[0m!\r\n;;semicolons;;\r\n";
    c += ";tping;;sfoo;a\r\nb\x07;efoo;";
    c += "By what name are you known? " + bytes({0xFF, 0xFE, 0x01}) + "Password: " + bytes({0xFF, 0xFD, 0x01});
    c += "ding\x07 dong\x07\x07 " + bytes({0xFF, 0xFF}) + "x" + bytes({0xFF, 0xFA}) + "sb" + bytes({0xFF, 0xFB, 0x01});
    c += ";shp;10 20 30 40 50 60;ehp;;sfoo;x;ebar;;sa;1;sb;2;eb;;ebar;";
    c += ";s" + rep('k', 64) + "after long name;t" + name63 + ";";
    c += "\x1b[32m" + rep('g', 2700) + "\x07" + rep('h', 100) + "\x1b[0m\r\n";
    c += ";sdirs;on BA;edirs;" + bytes({0xFF, 0xFD, 0x03}) + "tail;";
    return c;
}

TEST(framing_pieces, every_single_cut_gives_the_events_of_the_whole)
{
    qtest::set_log_level(2);
    const std::string corpus = mixed_corpus();
    run_result whole = run_pieces(corpus, {});
    ASSERT_GT(whole.events.size(), 10u);
    ASSERT_NE(whole.warnings, "");
    for (size_t cut = 1; cut < corpus.size(); cut++) {
        run_result split = run_pieces(corpus, {cut});
        ASSERT_EQ(split.events, whole.events) << "cut at " << cut;
        ASSERT_EQ(split.warnings, whole.warnings) << "cut at " << cut;
        ASSERT_LE(split.longest_run, XIRR_STREAM_RUN_SIZE);
    }
}

TEST(framing_pieces, byte_by_byte_and_random_cuts_give_the_events_of_the_whole)
{
    qtest::set_log_level(2);
    const std::string corpus = mixed_corpus();
    run_result whole = run_pieces(corpus, {});
    std::vector<size_t> every;
    for (size_t i = 1; i < corpus.size(); i++) every.push_back(i);
    EXPECT_EQ(run_pieces(corpus, every).events, whole.events);
    std::mt19937 rng(104);
    for (int round = 0; round < 300; round++) {
        std::vector<size_t> cuts;
        size_t at = 0;
        for (;;) {
            at += 1 + rng() % 97;
            if (at >= corpus.size()) break;
            cuts.push_back(at);
        }
        run_result split = run_pieces(corpus, cuts);
        ASSERT_EQ(split.events, whole.events) << "round " << round;
        ASSERT_EQ(split.warnings, whole.warnings) << "round " << round;
    }
}

// A random stream made of the pieces the framing reacts to, in any order, including broken ones.
std::string random_corpus(std::mt19937 &rng)
{
    static const std::vector<std::string> tokens = {
        "text ", "more words", "\r\n", "\x1b[1m", "\x1b[0m", ";", ";;", ";s", ";e", ";t", "name", "hp",
        "1 2 3", "\x07", "\r", std::string(1, '\0'), "\xff", "\xff\xfe\x01", "\xff\xfd\x01", "\xff\xfb",
        "\xff\xff", "\xff\xfa", "\x01", "\xfe", "x", "s", "e", "t", std::string(70, 'L')};
    std::string c;
    int n = 20 + (int)(rng() % 60);
    for (int i = 0; i < n; i++) c += tokens[rng() % tokens.size()];
    return c;
}

TEST(framing_pieces, random_streams_cut_anywhere_give_the_events_of_the_whole)
{
    qtest::set_log_level(2);
    std::mt19937 rng(3104);
    for (int round = 0; round < 40; round++) {
        const std::string corpus = random_corpus(rng);
        run_result whole = run_pieces(corpus, {});
        for (size_t cut = 1; cut < corpus.size(); cut++) {
            run_result split = run_pieces(corpus, {cut});
            ASSERT_EQ(split.events, whole.events) << "round " << round << " cut at " << cut;
            ASSERT_EQ(split.warnings, whole.warnings) << "round " << round << " cut at " << cut;
        }
    }
}

TEST(framing_pieces, oversized_data_cut_near_its_limits_gives_the_events_of_the_whole)
{
    qtest::set_log_level(2);
    // One record at the data limit, one past it (dropped), both with carriage returns inside.
    std::string corpus = ";sok;" + rep('\r', 3) + rep('d', 14999) + ";eok;mid;sbig;" + rep('e', 7000) + "\r" +
                         rep('e', 8000) + "rest;ebig;end";
    run_result whole = run_pieces(corpus, {});
    ASSERT_EQ(whole.events, (std::vector<std::string>{"R:ok|" + rep('d', 14999) + "|14999", "T:midrestend"}));
    ASSERT_EQ(whole.warnings, W8);
    std::vector<size_t> points;
    for (size_t i = 1; i < corpus.size(); i += 37) points.push_back(i);
    for (size_t base : {size_t(5), size_t(15007), size_t(15020), size_t(30025)})
        for (size_t i = base - 8; i < base + 8; i++) points.push_back(i);
    for (size_t cut : points) {
        run_result split = run_pieces(corpus, {cut});
        ASSERT_EQ(split.events, whole.events) << "cut at " << cut;
        ASSERT_EQ(split.warnings, whole.warnings) << "cut at " << cut;
    }
}

// A reader whose time is up frames up to the first record or full text run of each call and comes back
// for the rest: the events, cut there, are exactly those of the whole stream framed at once.
struct bounded_result {
    std::vector<std::string> events;
    std::string warnings;
    std::string fault;  // the first call that stopped in the wrong place or made no progress
};

bounded_result run_bounded(const std::string &corpus, int64_t deadline_us)
{
    std::streamoff start = log_size();
    recording_sink sink;
    xirr_stream_framing f(&sink);
    bounded_result r;
    size_t at = 0;
    while (at < corpus.size() && r.fault.empty()) {
        size_t before = sink.events.size();
        int32_t used = f.process_socket_data_until(corpus.data() + at, (int32_t)(corpus.size() - at), deadline_us);
        if (used < 1 || (size_t)used > corpus.size() - at) {
            r.fault = "call at " + std::to_string(at) + " used " + std::to_string(used);
            break;
        }
        // Past the deadline, a call ends with its first record or full run (nothing after it).
        if (deadline_us == 1) {
            for (size_t i = before; i < sink.events.size(); i++) {
                const std::string &e = sink.events[i];
                bool stop = e.rfind("R:", 0) == 0 || e.size() == 2 + (size_t)XIRR_STREAM_RUN_SIZE;
                if (stop && i + 1 != sink.events.size())
                    r.fault = "call at " + std::to_string(at) + " went on after " + e.substr(0, 40);
            }
        }
        at += (size_t)used;
    }
    r.events = sink.events;
    r.warnings = warnings_only(log_after(start));
    return r;
}

// The scans for the bytes that end a stretch of text or of record data read sixteen bytes at a time: a
// stop at every offset across several blocks is found, and the text around it keeps its runs.
TEST(framing_scan, a_stop_at_any_offset_is_found)
{
    struct row {
        const char *behaviour;
        std::string stop;
        bool in_data;  // the stop sits inside a record's data
        std::vector<std::string> (*expected)(const std::string &x, const std::string &y);
    };
    const row rows[] = {
        {"two semicolons", ";;", false,
         [](const std::string &x, const std::string &y) { return std::vector<std::string>{"T:" + x, "T:;" + y}; }},
        {"bell", "\a", false,
         [](const std::string &x, const std::string &y) { return std::vector<std::string>{"B", "T:" + x + y}; }},
        {"IAC IAC", bytes({0xFF, 0xFF}), false,
         [](const std::string &x, const std::string &y) { return std::vector<std::string>{"T:" + x, "T:" + y}; }},
        {"carriage return in data", "\r", true,
         [](const std::string &x, const std::string &y) {
             return std::vector<std::string>{"R:n|" + x + y + "|" + std::to_string(x.size() + y.size())};
         }},
    };
    const std::string y = rep('y', 20);
    for (const row &r : rows) {
        for (size_t at = 0; at <= 40; at++) {
            std::string x = rep('x', at);
            std::string stream = x + r.stop + y;
            if (r.in_data) stream = ";sn;" + stream + ";en;";
            recording_sink sink;
            xirr_stream_framing f(&sink);
            feed(f, {stream});
            std::vector<std::string> want;
            for (const std::string &e : r.expected(x, y))
                if (e != "T:") want.push_back(e);
            EXPECT_EQ(sink.events, want) << r.behaviour << " after " << at << " bytes";
        }
    }
}

TEST(framing_bounded, a_reader_out_of_time_stops_after_each_record_or_full_run_and_resumes_in_order)
{
    qtest::set_log_level(2);
    std::mt19937 rng(2212);
    std::vector<std::string> corpora = {mixed_corpus(),
                                        // a burst of logins, the case that froze the window
                                        [] {
                                            std::string c;
                                            for (int i = 0; i < 400; i++) c += ";slogin;Kestrel;elogin;";
                                            return c + "after the burst\r\n";
                                        }(),
                                        "plain " + rep('p', 3 * XIRR_STREAM_RUN_SIZE + 17) + ";tx;" +
                                            rep('q', XIRR_STREAM_RUN_SIZE)};
    for (int i = 0; i < 20; i++) corpora.push_back(random_corpus(rng));
    for (const std::string &corpus : corpora) {
        recording_sink whole_sink;
        xirr_stream_framing whole(&whole_sink);
        std::streamoff start = log_size();
        whole.process_socket_data(corpus.data(), (int32_t)corpus.size());
        std::string whole_warnings = warnings_only(log_after(start));
        for (int64_t deadline : {int64_t(1), INT64_MAX - 1}) {
            bounded_result r = run_bounded(corpus, deadline);
            ASSERT_EQ(r.fault, "") << corpus.substr(0, 60);
            ASSERT_EQ(r.events, whole_sink.events) << "deadline " << deadline << ": " << corpus.substr(0, 60);
            ASSERT_EQ(r.warnings, whole_warnings) << corpus.substr(0, 60);
        }
    }
}

TEST(framing_bounded, a_reader_with_time_left_frames_the_whole_piece_in_one_call)
{
    recording_sink sink;
    xirr_stream_framing f(&sink);
    std::string corpus = mixed_corpus();
    int64_t later = xirr_gettimeofday_useconds() + 60LL * 1000 * 1000;
    EXPECT_EQ(f.process_socket_data_until(corpus.data(), (int32_t)corpus.size(), later), (int32_t)corpus.size());
    EXPECT_EQ(f.process_socket_data_until(corpus.data(), 0, 1), 0);
    EXPECT_EQ(f.process_socket_data_until(nullptr, 5, 1), 0);
}

}  // namespace
