// stream_framing.cpp - the game stream state machine: text runs, tagged records, telnet echo, bell.
//
// The hot path is plain text: the text state scans ahead sixteen bytes at a time for the three bytes
// that mean something (";", BEL, IAC), and the data state for ";" and CR, so most bytes cost a fraction
// of an instruction. A stretch of text that starts a run and is handed on whole where it ends (at a
// record, IAC or the end of the piece; not at BEL, after which the run goes on) goes to the sink
// straight from the caller's piece, in the same runs of at most 2560 bytes, without a copy; only
// stretches that join others in one run (around ";;", BEL, a stray ";") are copied into the run.
// Nothing here allocates.
//
// A reader with a time budget (process_socket_data_until) reads the clock only where a stop is
// allowed: after each record (a record's handler can cost milliseconds: a login lays the frame out)
// and after each full text run of 2560 bytes, so the check costs a few nanoseconds per record and
// nothing per text byte.
#include "stream_framing.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "debug_log.h"
#include "threads.h"

namespace {

constexpr unsigned char BYTE_BEL = 0x07;
constexpr unsigned char BYTE_CR = 0x0D;
constexpr unsigned char TELNET_IAC = 0xFF;
constexpr unsigned char TELNET_WILL = 0xFB;
constexpr unsigned char TELNET_DO = 0xFD;
constexpr unsigned char TELNET_DONT = 0xFE;
constexpr unsigned char TELNET_OPT_ECHO = 0x01;

// The first byte in [p, end) that is a, b or c; end when there is none. Sixteen bytes per step where
// the machine has SSE2 (every x86-64), one at a time for the rest.
inline const unsigned char *find_any_of3(const unsigned char *p, const unsigned char *end, unsigned char a,
                                         unsigned char b, unsigned char c)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8((char)a), vb = _mm_set1_epi8((char)b), vc = _mm_set1_epi8((char)c);
    while (end - p >= 16) {
        __m128i x = _mm_loadu_si128((const __m128i *)p);
        __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)), _mm_cmpeq_epi8(x, vc));
        unsigned mask = (unsigned)_mm_movemask_epi8(hit);
        if (mask) return p + __builtin_ctz(mask);
        p += 16;
    }
#endif
    while (p < end && *p != a && *p != b && *p != c) p++;
    return p;
}

// Bytes that end a stretch of plain text, and of record data.
inline const unsigned char *find_text_stop(const unsigned char *p, const unsigned char *end)
{
    return find_any_of3(p, end, (unsigned char)';', BYTE_BEL, TELNET_IAC);
}
inline const unsigned char *find_data_stop(const unsigned char *p, const unsigned char *end)
{
    return find_any_of3(p, end, (unsigned char)';', BYTE_CR, BYTE_CR);
}

// The warning dump shows at most this many bytes of the piece.
constexpr int32_t DUMP_MAX = 5999;

// The deadline of an unbounded call: the clock is never read.
constexpr int64_t NO_DEADLINE = INT64_MAX;

}  // namespace

// The text run of one call: filled from the piece, handed on whenever it is full, before anything
// that is not text is reported, and at the end of the call.
struct xirr_stream_framing::text_run {
    xirr_stream_sink *sink;
    int32_t length = 0;
    char text[XIRR_STREAM_RUN_SIZE];

    explicit text_run(xirr_stream_sink *s) : sink(s) {}

    void flush() {
        if (length > 0) {
            sink->route_text(text, length);
            length = 0;
        }
    }
    void append(const char *src, int32_t n) {
        while (n > 0) {
            int32_t take = XIRR_STREAM_RUN_SIZE - length;
            if (take > n) take = n;
            memcpy(text + length, src, (size_t)take);
            length += take;
            src += take;
            n -= take;
            if (length >= XIRR_STREAM_RUN_SIZE) flush();
        }
    }
    void append_char(char c) {
        text[length++] = c;
        if (length >= XIRR_STREAM_RUN_SIZE) flush();
    }
};

xirr_stream_framing::xirr_stream_framing(xirr_stream_sink *s) : sink(s)
{
    stream_state = STREAM_TEXT;
    telnet_command = 0;
    start_tag_name[0] = 0;
    end_tag_name[0] = 0;
    tag_length = 0;
    tag_data[0] = 0;
}

void xirr_stream_framing::reset_to_text()
{
    stream_state = STREAM_TEXT;
    start_tag_name[0] = 0;
    end_tag_name[0] = 0;
}

// Appends c to a record name at tag_length, keeping it NUL-terminated. 1 while the name still fits in
// 63 bytes; 0 when this was the 64th byte (the name then holds those 64 bytes) or the length was
// already out of range, in which case nothing is written past the array.
int xirr_stream_framing::append_name_byte(char *name, unsigned char c)
{
    if (tag_length < 0 || tag_length > XIRR_STREAM_NAME_MAX) {
        name[XIRR_STREAM_NAME_SIZE - 1] = 0;
        return 0;
    }
    name[tag_length++] = (char)c;
    name[tag_length] = 0;
    return tag_length <= XIRR_STREAM_NAME_MAX;
}

// W4 and the start of the piece it was found in. The piece may be any size and need not be
// terminated, so at most 5999 bytes of it are shown (fewer when it holds a NUL).
void xirr_stream_framing::log_semicolon_warning()
{
    int32_t n = piece_count < DUMP_MAX ? piece_count : DUMP_MAX;
    if (n < 0 || !piece) n = 0;
    XIRR_LOG(2, "Warning in xirr_mw::process_socket_data(), semicolon found?\n");
    XIRR_LOG(2, "Current string data ->%.*s<-\n", (int)n, piece ? piece : "");
}

void xirr_stream_framing::semicolon_byte(text_run &run, unsigned char c)
{
    switch (c) {
    case ';':
        run.append_char(';');
        stream_state = STREAM_TEXT;
        break;
    case 's':
    case 't':
        if (start_tag_name[0])
            XIRR_LOG(2, "Warning in xirr_mw::process_socket_data(), double start tags?  Previous was '%s'.\n",
                     start_tag_name);
        tag_length = 0;
        start_tag_name[0] = 0;
        end_tag_name[0] = 0;
        stream_state = c == 's' ? STREAM_START_NAME : STREAM_SHORT_NAME;
        break;
    case 'e':
        if (end_tag_name[0])
            XIRR_LOG(2, "Warning in xirr_mw::process_socket_data(), double end tags?  Previous was '%s'.\n",
                     end_tag_name);
        if (!start_tag_name[0])
            XIRR_LOG(2, "Warning in xirr_mw::process_socket_data(), end tag '%s' without start tag.\n", end_tag_name);
        tag_length = 0;
        end_tag_name[0] = 0;
        stream_state = STREAM_END_NAME;
        break;
    default:
        stream_state = STREAM_TEXT;
        log_semicolon_warning();
        run.append_char(';');
        run.append_char((char)c);
        break;
    }
}

void xirr_stream_framing::process_socket_data(const char *bytes, int32_t count)
{
    process_socket_data_until(bytes, count, NO_DEADLINE);
}

// ---- [the states] -------------------------------------------------------------------------------

// One handler a state: each takes the bytes from p on (p < end), advances p past what it used, and
// returns 1 where a bounded reader may stop (a record was handed on, or a full run of text).
// The two that loop over many bytes are forced inline: called, they keep p in memory, which cost the
// framing 3.5% more instructions per byte (callgrind over bench/framing_bench); inline, 2% fewer than
// the single function they came from.

// Plain text up to the next ";", BEL or IAC: the hot path.
[[gnu::always_inline]] inline int xirr_stream_framing::text_bytes(text_run &run, const unsigned char *&p, const unsigned char *end,
                                           bool bounded)
{
    int may_stop = 0;
    const unsigned char *start = p;
    // Bounded, a stretch ends where the run is full, so the clock is read once per run.
    const unsigned char *limit = end;
    int32_t room = XIRR_STREAM_RUN_SIZE - run.length;
    if (bounded && end - p > room) limit = p + room;
    p = find_text_stop(p, limit);
    if (p > start) {
        int32_t n = (int32_t)(p - start);
        if (run.length == 0 && (p == limit || *p != BYTE_BEL)) {
            // The stretch is handed on whole here (full runs, then what the stop or the end of the
            // piece would flush): straight from the piece.
            const char *from = (const char *)start;
            for (int32_t left = n; left > 0;) {
                int32_t take = left < XIRR_STREAM_RUN_SIZE ? left : XIRR_STREAM_RUN_SIZE;
                sink->route_text(from, take);
                from += take;
                left -= take;
            }
            if (n % XIRR_STREAM_RUN_SIZE == 0) may_stop = 1;  // ended with a full run
        } else {
            run.append((const char *)start, n);
            if (run.length == 0) may_stop = 1;  // the run was full and has been handed on
        }
    }
    if (p == limit) return may_stop;
    unsigned char c = *p++;
    if (c == BYTE_BEL) {
        sink->ring_bell();
    } else {
        run.flush();
        stream_state = c == ';' ? STREAM_SEMICOLON : STREAM_TELNET_COMMAND;
    }
    return may_stop;
}

// The byte after IAC: WILL, WONT, DO and DONT take an option byte; anything else is dropped.
inline void xirr_stream_framing::telnet_command_byte(unsigned char c)
{
    telnet_command = c;
    stream_state = (c >= TELNET_WILL && c <= TELNET_DONT) ? STREAM_TELNET_OPTION : STREAM_TEXT;
}

// The option byte: only ECHO means something (DO: visible entry, DONT: hidden entry).
inline void xirr_stream_framing::telnet_option_byte(text_run &run, unsigned char c)
{
    if (c == TELNET_OPT_ECHO) {
        run.flush();
        if (telnet_command == TELNET_DO) {
            sink->set_normal_entry();
        } else if (telnet_command == TELNET_DONT) {
            sink->route_text("\n", 1);
            sink->set_hidden_entry();
        }
    }
    stream_state = STREAM_TEXT;
}

// A byte of the name after ";s" or ";t". The ";" that ends a short record's name hands the record on.
inline int xirr_stream_framing::start_name_byte(unsigned char c)
{
    if (c == ';') {
        if (tag_length < 0 || tag_length > XIRR_STREAM_NAME_MAX) tag_length = XIRR_STREAM_NAME_MAX;
        start_tag_name[tag_length] = 0;
        tag_length = 0;
        if (stream_state == STREAM_START_NAME) {
            stream_state = STREAM_DATA;
            return 0;
        }
        sink->process_tagged_data(start_tag_name, "", 0);
        start_tag_name[0] = 0;
        tag_length = 0;
        stream_state = STREAM_TEXT;
        return 1;
    }
    if (!append_name_byte(start_tag_name, c)) {
        XIRR_LOG(2, "Warning in xirr_mw::process_socket_data(), %s tag '%s' too long?\n",
                 stream_state == STREAM_START_NAME ? "qxs" : "qxt", start_tag_name);
        start_tag_name[0] = 0;
        tag_length = 0;
        stream_state = STREAM_TEXT;
    }
    return 0;
}

// A record's data up to its ";" (carriage returns dropped); the record is handed on there.
[[gnu::always_inline]] inline int xirr_stream_framing::data_bytes(const unsigned char *&p, const unsigned char *end)
{
    // A length out of range (only if someone wrote the public field) counts as full.
    if (tag_length < 0 || tag_length >= XIRR_STREAM_DATA_SIZE) tag_length = XIRR_STREAM_DATA_SIZE - 1;
    for (;;) {
        const unsigned char *start = p;
        int32_t room = XIRR_STREAM_DATA_SIZE - tag_length;
        const unsigned char *limit = end - p > room ? p + room : end;
        p = find_data_stop(p, limit);
        if (p > start) {
            memcpy(tag_data + tag_length, start, (size_t)(p - start));
            tag_length += (int32_t)(p - start);
        }
        if (tag_length >= XIRR_STREAM_DATA_SIZE) {
            XIRR_LOG(2, "Warning in xirr_mw::process_socket_data(), tagged data was too long, discarding.\n");
            tag_data[0] = 0;
            tag_length = 0;
            end_tag_name[0] = 0;
            stream_state = STREAM_TEXT;
            return 0;
        }
        if (p == end) return 0;
        unsigned char c = *p++;
        if (c == BYTE_CR) continue;
        // c is the ";" that ends the data; it also starts the end marker.
        tag_data[tag_length] = 0;
        sink->process_tagged_data(start_tag_name, tag_data, tag_length);
        stream_state = STREAM_SEMICOLON;
        return 1;
    }
}

// A byte of the name after ";e": only compared with the start name, then back to text.
inline void xirr_stream_framing::end_name_byte(unsigned char c)
{
    if (c == ';') {
        if (tag_length < 0 || tag_length > XIRR_STREAM_NAME_MAX) tag_length = XIRR_STREAM_NAME_MAX;
        end_tag_name[tag_length] = 0;
        stream_state = STREAM_TEXT;
        if (strcmp(end_tag_name, start_tag_name) != 0)
            XIRR_LOG(2, "Warning xirr_mw::process_socket_data(), qxe tag '%s' does not match qxs tag '%s'.\n",
                     end_tag_name, start_tag_name);
        tag_length = 0;
        start_tag_name[0] = 0;
        end_tag_name[0] = 0;
    } else if (!append_name_byte(end_tag_name, c)) {
        XIRR_LOG(2, "Warning in xirr_mw::process_socket_data(), qxe tag '%s' too long?\n", end_tag_name);
        stream_state = STREAM_TEXT;
        tag_length = 0;
        end_tag_name[0] = 0;
    }
}

int32_t xirr_stream_framing::process_socket_data_until(const char *bytes, int32_t count, int64_t deadline_us)
{
    int32_t used = 0;
    sink->begin_socket_batch();
    if (bytes && count > 0) {
        text_run run(sink);
        piece = bytes;
        piece_count = count;
        const unsigned char *p = (const unsigned char *)bytes;
        const unsigned char *end = p + count;
        const bool bounded = deadline_us != NO_DEADLINE;

        while (p < end) {
            int may_stop = 0;
            switch (stream_state) {
            case STREAM_TEXT: may_stop = text_bytes(run, p, end, bounded); break;
            case STREAM_TELNET_COMMAND: telnet_command_byte(*p++); break;
            case STREAM_TELNET_OPTION: telnet_option_byte(run, *p++); break;
            case STREAM_SEMICOLON: semicolon_byte(run, *p++); break;
            case STREAM_START_NAME:
            case STREAM_SHORT_NAME: may_stop = start_name_byte(*p++); break;
            case STREAM_DATA: may_stop = data_bytes(p, end); break;
            case STREAM_END_NAME: end_name_byte(*p++); break;
            default: stream_state = STREAM_TEXT; break;  // only if someone stored a value that is not a state
            }
            if (may_stop && bounded && xirr_gettimeofday_useconds() >= deadline_us) break;
        }
        run.flush();
        used = (int32_t)(p - (const unsigned char *)bytes);
        piece = nullptr;
        piece_count = 0;
    }
    sink->end_socket_batch();
    return used;
}
