// ansi_ingest_test.cpp - the hot path of game text (escape parser into text model) gives one result
// however the text is cut into reads, and its shortcuts (colour sequences decoded in one step, colour
// applied once before the next text, runs stored without a filtering pass, appends inside a batch
// without the mutex) leave exactly what the general path leaves.
#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "test_env.h"
#include "text_fixture.h"

using namespace textfix;

namespace {

struct quiet_display : xirr_ansi_model {
    std::vector<std::string> lines;
    quiet_display(xirr_text_model *t, int listen) : xirr_ansi_model(t) { collect_lines = listen; }
    void line_completed(xirr_fixed_string *l) override { lines.emplace_back(l->text, (size_t)l->size()); }
};

void add_run(void *context, const xirr_text_run *r)
{
    std::string *out = (std::string *)context;
    char head[96];
    snprintf(head, sizeof head, "[%d f%d c%d a%d %02x%02x%02x raw%d]", r->length, r->flags, r->color_code,
             r->attributes, r->rgb[0], r->rgb[1], r->rgb[2], r->raw ? r->raw_length : -1);
    *out += head;
    out->append(r->text, (size_t)r->length);
    if (r->raw) out->append("|raw:").append(r->raw, (size_t)r->raw_length);
    *out += "\n";
}

// Everything the text model shows and saves, exactly: every line's pieces with their widths and colours,
// every kept run with its flags, colours and raw bytes, and the model's position and colours.
std::string model_state(xirr_text_model &m)
{
    std::string out;
    char buf[160];
    snprintf(buf, sizeof buf, "line %d view %d column %d runs %d text %u,%u,%u bg %u,%u,%u\n", m.current_line,
             m.view_line, m.column, m.source_chunk_count(), m.text_color[0], m.text_color[1], m.text_color[2],
             m.background[0], m.background[1], m.background[2]);
    out += buf;
    for (int32_t i = 0; i <= m.current_line; i++) {
        xirr_textctrl_line *l = m.line_record(i);
        if (!l) {
            out += "-\n";
            continue;
        }
        out += l->hard_newline ? "H:" : "W:";
        for (xirr_textctrl_chunk *p = l->first; p; p = p->next) {
            snprintf(buf, sizeof buf, "{%d %02x%02x%02x}", p->width, p->red, p->green, p->blue);
            out += buf;
            out.append(p->text, (size_t)p->length);
        }
        out += "\n";
    }
    m.walk_runs(add_run, &out);
    return out;
}

// What shows and what is saved, whatever pieces and runs the reads were cut into: each line's text with
// its colour changes and its width, and the saved stretches.
std::string shown_state(xirr_text_model &m)
{
    std::string out;
    char buf[160];
    snprintf(buf, sizeof buf, "line %d view %d column %d text %u,%u,%u bg %u,%u,%u\n", m.current_line, m.view_line,
             m.column, m.text_color[0], m.text_color[1], m.text_color[2], m.background[0], m.background[1],
             m.background[2]);
    out += buf;
    for (int32_t i = 0; i <= m.current_line; i++) {
        xirr_textctrl_line *l = m.line_record(i);
        if (!l) {
            out += "-\n";
            continue;
        }
        out += l->hard_newline ? "H:" : "W:";
        int32_t width = 0, last = -1;
        for (xirr_textctrl_chunk *p = l->first; p; p = p->next) {
            int32_t c = (p->red << 16) | (p->green << 8) | p->blue;
            if (c != last && p->length) {
                snprintf(buf, sizeof buf, "{%06x}", c);
                out += buf;
                last = c;
            }
            out.append(p->text, (size_t)p->length);
            width += p->width;
        }
        snprintf(buf, sizeof buf, " =%d\n", width);
        out += buf;
    }
    for (const stretch &st : stretches(m)) {
        snprintf(buf, sizeof buf, "[c%d a%d %06x]", st.color_code, st.attributes, packed(st.rgb));
        out += buf + st.text + "\n";
    }
    return out;
}

std::string display_state(quiet_display &d)
{
    char buf[256];
    snprintf(buf, sizeof buf,
             "state %d/%d attr %d code %d cur %d/%d/%06x run %d/%d/%06x pending %d stretches %d partial %d last %d/%d\n",
             d.parser_state, d.escape_substate, d.attributes, d.color_code, d.current_attributes,
             d.current_color_code, d.current_color, d.run_attributes, d.run_color_code, d.run_color,
             d.pending_length(), d.render_count, d.has_partial_line(), d.last_applied_attributes,
             d.last_applied_color_code);
    std::string out = buf;
    for (const std::string &l : d.lines) out += "<" + l + ">";
    return out + "\n" + shown_state(*d.text);
}

// Game text with every kind of byte the parser treats differently: colour pairs and resets, every
// attribute, codes it ignores, parameters too long to keep, an ESC c, an ESC with an unknown byte, TABs,
// the kept controls 28..31, CR, other controls, DEL, 8-bit bytes, a run longer than the parser's buffer,
// lines that wrap, and a read that ends inside a sequence.
std::string varied_transcript()
{
    std::string s = "\n\nfirst\r\n";
    s += "\x1b[1m\x1b[31mbold red\x1b[0m plain \x1b[2m\x1b[32mdim green\x1b[0m\r\n";
    s += "\x1b[5mblink\x1b[7m reverse\x1b[22m normal\x1b[0m\r\n";
    s += "\x1b[1m\x1b[0msame again\x1b[36m\x1b[37m\x1b[36mcyan\r\n";
    s += "\x1b[99mignored\x1b[99999999m\x1b[123456789m too long\x1b[3Zx\x1b[1;31mpair\x1b[m\r\n";
    s += "tab\there\x1c\x1d\x1e\x1f" "ctl\x01\x7f gone \xe9t\xe9 \xff\r\n";
    s += "\x1bxunknown escape\r\n";
    s += std::string(300, 'L') + "\r\n";
    for (int i = 0; i < 4; i++) s += "a long line of words that wraps past the edge of an eighty column view once ";
    s += "\r\n\x1b[33mbefore reset";
    s += "\x1b" "c";
    s += "after reset\x1b[1mtail \x1b[3";
    return s;
}

struct fed {
    recording_model text{80, 5};
    quiet_display display;
    explicit fed(int listen) : display(&text, listen) {}
};

}  // namespace

// The same text whole, one byte per read, and cut in two at every place, with and without a line
// listener: the parser's one-step paths only run when a sequence lies within one read, so this compares
// them with the byte-at-a-time path.
TEST(AnsiIngest, EveryCutOfTheReadsGivesTheSameModel)
{
    qtest::set_log_level(2);
    const std::string s = varied_transcript();
    for (int listen = 0; listen <= 1; listen++) {
        SCOPED_TRACE(listen ? "with a line listener" : "without a line listener");
        // The state and what was logged on the way (unknown codes with their values).
        qtest::clear_log();
        fed whole(listen);
        whole.display.process_ansi_text(s.data(), (int32_t)s.size());
        const std::string expect = display_state(whole.display) + qtest::log_text();
        ASSERT_NE(expect.find("{ff5555}bold red"), std::string::npos) << expect;
        ASSERT_NE(expect.find("{a0a0a0}after reset{ffffff}tail"), std::string::npos) << expect;
        ASSERT_NE(expect.find("bad value '2147483647'"), std::string::npos) << expect;

        qtest::clear_log();
        fed bytes(listen);
        for (size_t i = 0; i < s.size(); i++) bytes.display.process_ansi_text(s.data() + i, 1);
        EXPECT_EQ(display_state(bytes.display) + qtest::log_text(), expect) << "one byte per read";

        for (size_t cut = 1; cut < s.size(); cut++) {
            qtest::clear_log();
            fed two(listen);
            two.display.process_ansi_text(s.data(), (int32_t)cut);
            two.display.process_ansi_text(s.data() + cut, (int32_t)(s.size() - cut));
            std::string got = display_state(two.display) + qtest::log_text();
            if (got != expect) {
                ADD_FAILURE() << "cut at " << cut << "\n" << got << "\nexpected\n" << expect;
                break;
            }
        }
    }
}

// A run the caller vouches is printable ASCII (with a line feed at most at its end) is stored and laid out
// as the filtering path stores and lays it out: the same pieces, widths, wraps, saved runs and flags, at
// the start of the scrollback (leading line feeds dropped), across wraps, while layout is suspended, and
// when the line cap trims.
TEST(AnsiIngest, CleanRunsLeaveWhatTheFilteringPathLeaves)
{
    struct step {
        const char *text;
        int32_t flags;
        int suspend;   // 1: suspend layout before the run, 2: resume after it
    } steps[] = {
        {"\n", XIRR_RUN_EXPORT | XIRR_RUN_NODE_START, 0},   // dropped at the start of the scrollback
        {"first words", XIRR_RUN_EXPORT, 0},
        {" go\n", XIRR_RUN_EXPORT, 0},
        {"\n", XIRR_RUN_EXPORT | XIRR_RUN_NODE_START, 0},
        {"words that are long enough to be wrapped at the edge of a narrow view of text", XIRR_RUN_EXPORT, 0},
        {"andonewordwithoutanyblankthatisfartoowideforthisviewtoholdonasinglelinewhatever\n", 0, 0},
        {"kept aside ", XIRR_RUN_EXPORT, 1},
        {"while suspended\n", XIRR_RUN_EXPORT, 2},
        {"x", XIRR_RUN_EXPORT | XIRR_RUN_NODE_START, 0},
    };
    recording_model clean(30, 5), filtered(30, 5);
    clean.max_lines = filtered.max_lines = 12;
    const uint8_t rgb8[3] = {0x12, 0x34, 0x56};
    const uint32_t rgb[3] = {0x12, 0x34, 0x56};
    for (int round = 0; round < 4; round++) {
        for (const step &st : steps) {
            if (st.suspend == 1) {
                clean.suspend_layout();
                filtered.suspend_layout();
            }
            int32_t len = (int32_t)strlen(st.text);
            clean.append_clean_run(st.text, len, rgb8, 0x31 + round, round, st.flags);
            filtered.append_run(st.text, len, rgb, 0x31 + round, round, st.flags);
            if (st.suspend == 2) {
                clean.resume_layout();
                filtered.resume_layout();
            }
            ASSERT_EQ(model_state(clean), model_state(filtered)) << "round " << round << " after \"" << st.text << "\"";
        }
    }
    EXPECT_GT(filtered.lines_dropped, 0);
    EXPECT_EQ(clean.lines_dropped, filtered.lines_dropped);
}

// Colour sequences are applied once, before the next text; a pair that leads back to the colour in
// force still sets it again, as applying each in turn would (here over a colour set by hand), and one
// that changes nothing sets nothing.
TEST(AnsiIngest, ColourPairsApplyTheirEndColour)
{
    struct colour_case {
        const char *name;
        const char *bytes;
        uint32_t text_rgb;   // the text control's colour afterwards
        int32_t current_color;
    } cases[] = {
        {"bold then reset leads back to white", "\x1b[1m\x1b[0m", 0xa0a0a0, 0xa0a0a0},
        {"the same colour again changes nothing", "\x1b[0m", 0x010203, 0xa0a0a0},
        {"bold then a colour", "\x1b[1m\x1b[34m", 0x5050ff, 0x5050ff},
        {"a colour left at the end of a read", "x\x1b[2m\x1b[33m", 0x774000, 0x774000},
    };
    for (const colour_case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int split = 0; split <= 1; split++) {
            recording_model text(80, 5);
            quiet_display d(&text, 0);
            d.process_ansi_text("\x1b[0m", 4);
            const uint32_t by_hand[3] = {1, 2, 3};
            d.set_text_rgb(by_hand, 0);
            std::string b = c.bytes;
            if (split)
                for (char ch : b) d.process_ansi_text(&ch, 1);
            else
                d.process_ansi_text(b.data(), (int32_t)b.size());
            EXPECT_EQ(packed(text.text_color), (int32_t)c.text_rgb) << (split ? "byte by byte" : "whole");
            EXPECT_EQ(d.current_color, c.current_color);
        }
    }
}

namespace {

struct append_thread {
    xirr_text_model *model;
    std::atomic<int> done{0};
    static void *run(void *arg)
    {
        append_thread *t = (append_thread *)arg;
        t->model->append_text("from another thread\n");
        t->done = 1;
        return nullptr;
    }
};

}  // namespace

// Inside a batch the appending thread skips the mutex, but another thread appending to the same model
// waits for the batch to end; batches of two models nest, and each leaves its mutex free at its end.
TEST(AnsiIngest, BatchesKeepOtherThreadsOut)
{
    recording_model a(80, 5), b(80, 5);
    a.begin_append_batch();
    b.begin_append_batch();
    a.append_text("a in the batch\n");
    b.append_text("b in the batch\n");
    append_thread other{&a};
    pthread_t th;
    ASSERT_EQ(pthread_create(&th, nullptr, append_thread::run, &other), 0);
    usleep(100 * 1000);
    EXPECT_EQ(other.done.load(), 0) << "an append from another thread went in during the batch";
    b.end_append_batch();
    a.append_text("a still in the batch\n");
    a.end_append_batch();
    pthread_join(th, nullptr);
    EXPECT_EQ(other.done.load(), 1);
    EXPECT_EQ(a.all_lines(), (std::vector<std::string>{"a in the batch", "a still in the batch", "from another thread", ""}));

    // Both mutexes are free again: another thread can take them.
    append_thread after_a{&a}, after_b{&b};
    pthread_t ta, tb;
    ASSERT_EQ(pthread_create(&ta, nullptr, append_thread::run, &after_a), 0);
    ASSERT_EQ(pthread_create(&tb, nullptr, append_thread::run, &after_b), 0);
    pthread_join(ta, nullptr);
    pthread_join(tb, nullptr);
    EXPECT_EQ(b.all_lines(), (std::vector<std::string>{"b in the batch", "from another thread", ""}));
}
