// http_receive.cpp - the receiving side of xirr_http_data_processor_oline: line assembly, start-line and
// header parsing, the body decision, and body reading by length, by chunks or until the close.
//
// Index:
//   [Helpers]
//   [Object lifetime]
//   [Content types]
//   [Line assembly and the receive loop]
//   [Body phase]
//   [Start lines and headers]
//   [Callback wrappers]
#include "http_data_processor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "http_cookie.h"
#include "words.h"

// ---- [Helpers] ----------------------------------------------------------------------------------

static int is_blank_byte(char c) { return c == ' ' || c == '\t'; }
// A word ends at a blank, a tab, a newline or the terminator. word_length counts up to the first
// of these, so a header name such as "Content-Length:" is only seen whole when a blank or the line
// end follows its colon.
static int is_word_end(char c) { return c == 0 || c == ' ' || c == '\t' || c == '\n'; }

static char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// 1 when the n bytes at a equal the text b (all of it) without regard to ASCII case.
static int span_equals_nocase(const char *a, int n, const char *b)
{
    // Example: the 13 bytes "content-type:" match "Content-Type:". Against "Content-Type: x" they
    // fail, because b still has bytes when i reaches n. A shorter b fails on its terminator inside
    // the loop.
    int i = 0;
    for (; i < n; i++) {
        if (!b[i] || lower_ascii(a[i]) != lower_ascii(b[i])) return 0;
    }
    return b[i] == 0;
}

// Unlike span_equals_nocase, text may run on past the prefix: "http/1.1 200" starts with "HTTP/".
// A text that ends before the prefix does fails.
static int starts_with_nocase(const char *text, const char *prefix)
{
    for (; *prefix; prefix++, text++) {
        if (!*text || lower_ascii(*text) != lower_ascii(*prefix)) return 0;
    }
    return 1;
}

static const char *skip_blanks(const char *p)
{
    while (is_blank_byte(*p)) p++;
    return p;
}

static int word_length(const char *p)
{
    int n = 0;
    while (!is_word_end(p[n])) n++;
    return n;
}

// Copies n bytes of src into dest (size bytes), cut to size - 1; always terminated.
static void copy_span(char *dest, int size, const char *src, int n)
{
    // Cutting to size - 1 leaves room for the terminator; a negative n copies nothing, so dest
    // becomes empty.
    if (n > size - 1) n = size - 1;
    if (n < 0) n = 0;
    memcpy(dest, src, (size_t)n);
    dest[n] = 0;
}

static void copy_text(char *dest, int size, const char *src) { copy_span(dest, size, src, (int)strlen(src)); }

// Turns commas and semicolons into blanks in place, so the word loops below can treat "close, te"
// or "chunked;x" as blank-separated words.
static void blank_separators(char *text)
{
    for (; *text; text++) {
        if (*text == ',' || *text == ';') *text = ' ';
    }
}

// Optional sign then decimal digits, 64-bit with overflow refused; trailing blanks allowed, nothing
// else. 1 with *out set, 0 when the text is not such a number.
static int parse_int64_strict(const char *text, int64_t *out)
{
    const char *p = text;
    int negative = 0;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        p++;
    }
    // At least one digit must follow the optional sign, so "", "+" and " 5" (leading blank) are
    // refused, while "+5 " gives 5.
    if (*p < '0' || *p > '9') return 0;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (uint64_t)(*p - '0');
        if (v > (uint64_t)INT64_MAX) return 0;
        p++;
    }
    // Blanks after the digits are allowed, but anything else, as in "12abc", makes the whole text
    // fail and leaves *out untouched.
    p = skip_blanks(p);
    if (*p) return 0;
    *out = negative ? -(int64_t)v : (int64_t)v;
    return 1;
}

// A null text is printed as "(null)", so the warning never dereferences it.
static void warn_with_line(const char *prefix, const char *text, const char *suffix, uint32_t mask)
{
    xirr_warningf(mask, XIRR_SUB_HTTP, "%s%s%s", prefix, text ? text : "(null)", suffix);
}

// ---- [Object lifetime] --------------------------------------------------------------------------

xirr_http_data_processor_oline::xirr_http_data_processor_oline()
{
    send_expect_continue = 0;
    use_http_1_0 = 0;
    allow_chunked_send = 0;
    user_data = nullptr;
    connection_close = nullptr;
    message_received = nullptr;
    message_complete = nullptr;
    content_data_received = nullptr;
    content_body_get_tx_data = nullptr;
    auth_user[0] = 0;
    auth_password[0] = 0;
    cookie_prefix[0] = 0;
    incoming_cookies = nullptr;
    outgoing_cookies = nullptr;
    // clear_flags resets the connection-level state and reset_message_fields the per-message
    // fields, so every field the two cover starts from the same idle values as after reset().
    clear_flags();
    reset_message_fields();
    tx_queue.max_blocks = -1;
}

xirr_http_data_processor_oline::~xirr_http_data_processor_oline()
{
    // The engine owns both cookie lists and frees them here as well as in reset().
    xirr_http_cookie::delete_list(&incoming_cookies);
    xirr_http_cookie::delete_list(&outgoing_cookies);
    tx_queue.clear();
    line.clear();
    line.append("dead");
    start_line.clear();
    start_line.append("dead");
}

// Connection-level state: the broken and discard flags, close requests, send and receive framing,
// and the partial line with its pending CR/LF byte. The per-message fields are left to
// reset_message_fields.
void xirr_http_data_processor_oline::clear_flags()
{
    broken = 0;
    discard_input = 0;
    is_client = 0;
    tx_body_remaining = 0;
    close_after_send = 0;
    connection_closing = 0;
    close_requested = 0;
    tx_chunked = 0;
    rx_chunked = 0;
    in_body = 0;
    body_received = 0;
    sent_method[0] = 0;
    line.clear();
    line_complete = 0;
    previous_byte = 0;
}

// Returns the engine to its newly built state for another connection: flags and message fields
// cleared, both cookie lists freed, queued output dropped. Callbacks, user_data, credentials and
// cookie_prefix are kept.
void xirr_http_data_processor_oline::reset()
{
    clear_flags();
    reset_message_fields();
    xirr_http_cookie::delete_list(&incoming_cookies);
    xirr_http_cookie::delete_list(&outgoing_cookies);
    tx_queue.clear();
    tx_queue.max_blocks = -1;
}

// Runs at each new start line (see header_line_parse), so nothing of the previous message, such as
// its length or chunked framing, carries into the next one.
void xirr_http_data_processor_oline::reset_message_fields()
{
    rx_chunked = 0;
    chunk_state = 0;
    chunk_remaining = 0;
    version_text[0] = 0;
    // 20 is the value for an unknown or newer version; it compares as at least 1.1 in the version
    // checks below.
    version = 20;
    expect_continue = 0;
    transfer_encoding[0] = 0;
    content_type_text[0] = 0;
    content_type = 0;
    status = 0;
    reason[0] = 0;
    method[0] = 0;
    host[0] = 0;
    path[0] = 0;
    query[0] = 0;
    // -1 means no Content-Length was seen. message_has_body and body_runs_until_close depend on
    // telling this apart from 0.
    content_length = -1;
    line_count = 0;
    start_line_seen = 0;
    start_line.clear();
}

// ---- [Content types] ----------------------------------------------------------------------------

struct http_content_type_row {
    int code;
    const char *text;
};

// The same rows serve both lookups below, text to code and code to text.
static const http_content_type_row content_type_table[] = {
    {1, "text/plain"},
    {2, "text/html"},
    {10, "application/x-www-form-urlencoded"},
    {11, "application/xml"},
    {12, "application/rss+xml"},
    {13, "application/json"},
    {14, "application/octet-stream"},
};

int xirr_http_content_type_code(const char *text)
{
    if (!text) return XIRR_HTTP_CONTENT_UNKNOWN;
    int n = 0;
    while (n < XIRR_FIXED_STRING_SIZE - 1 && text[n] && text[n] != '\t' && text[n] != ' ' && text[n] != ';') n++;
    for (const auto &row : content_type_table) {
        if (span_equals_nocase(text, n, row.text)) return row.code;
    }
    return XIRR_HTTP_CONTENT_UNKNOWN;
}

// A code absent from the table yields "binary/unknown".
const char *xirr_http_content_type_text(int code)
{
    for (const auto &row : content_type_table) {
        if (row.code == code) return row.text;
    }
    return "binary/unknown";
}

// ---- [Line assembly and the receive loop] -------------------------------------------------------

// Takes bytes into line until a line ends; returns the bytes consumed and sets line_complete. A line
// ended by a lone CR or LF is only seen complete when the next byte arrives. Runs of ordinary bytes are
// appended in one step.
int xirr_http_data_processor_oline::assemble_line(const char *data, int length)
{
    // line_complete is cleared on entry, so it is only set when this call ended a line.
    // previous_byte carries a trailing CR or LF across calls.
    int used = 0;
    line_complete = 0;
    while (used < length) {
        int b = (unsigned char)data[used];
        int p = previous_byte;
        // CRLF or LFCR: the second byte is consumed and the line ends at once. Example: "ab\r\n"
        // appends "ab", takes the CR, then the LF here, returning 4 with line "ab".
        if ((b == '\n' && p == '\r') || (b == '\r' && p == '\n')) {
            used++;
            previous_byte = 0;
            line_complete = 1;
            return used;
        }
        // A lone CR or LF followed by another byte: the line ended at the earlier byte, and the
        // current byte is not consumed, so it begins the next line. Example: "ab\n" returns 3 with
        // no line complete; a later "c" returns 0 with the line complete.
        if (p == '\n' || p == '\r') {
            previous_byte = 0;
            line_complete = 1;
            return used;
        }
        // Line-end bytes are never stored in line; they only set previous_byte, so the next byte
        // can decide whether they pair up.
        if (b != '\r' && b != '\n') {
            int run = 1;
            while (used + run < length && data[used + run] != '\r' && data[used + run] != '\n') run++;
            line.append_bytes(data + used, run);
            used += run;
            previous_byte = (unsigned char)data[used - 1];
        } else {
            used++;
            previous_byte = b;
        }
    }
    return used;
}

// Feeds a buffer through process_received_data until it is used up. It returns -1 on empty input
// or a failure, 0 once the engine discards input, and 1 otherwise. A step that consumed nothing
// still ended a line or a message, so the loop offers the same bytes again.
int xirr_http_data_processor_oline::process_all_received_data(const char *data, int length)
{
    if (length < 1 || !data) return -1;
    int offset = 0;
    while (offset < length) {
        int r = process_received_data(data + offset, length - offset);
        if (r < 0) return -1;
        if (r == 0 && discard_input) return 0;
        offset += r;
    }
    return 1;
}

// One parsing step: it consumes at most one line or one body piece and returns the bytes used, so
// callers must loop. Bytes past the end of a message stay unconsumed for the next message.
int xirr_http_data_processor_oline::process_received_data(const char *data, int length)
{
    if (length < 1 || !data || broken) return -1;
    // While discarding (set below after a 400), everything received counts as consumed.
    if (discard_input) return length;
    if (in_body) return process_body(data, length);

    int used = assemble_line(data, length);
    if (!line_complete) return used;
    line_complete = 0;

    // The line excludes its CR/LF. header_line_parse returns 0 for an accepted line, 1 for a
    // malformed one and 2 for a questionable one.
    if (line.size() > 0) {
        line_count++;
        int r = header_line_parse(line.c_str());
        line.clear();
        // A server answers any nonzero result with a 400, closes after sending and ignores the
        // rest of the input; only a failure to queue the 400 is fatal here.
        if (!is_client) {
            if (r != 0) {
                if (!send_response_400(nullptr)) {
                    broken = 1;
                    return -1;
                }
                close_after_send = 1;
                discard_input = 1;
                return 0;
            }
        } else if (r == 1) {
            broken = 1;
            return -1;
        }
        return used;
    }

    // An empty line: nothing of a message yet, or the end of the headers.
    if (line_count == 0) return used;
    // Empty lines before any start line were skipped; this one ends the headers. A client must
    // have parsed a status line by now, and a server must not have received one.
    line_count++;
    if (is_client && status < 1) {
        broken = 1;
        return -1;
    }
    if (!is_client && status > 0) {
        broken = 1;
        return -1;
    }
    int body = message_has_body();
    if (body) {
        // in_body is set before end_of_request_headers, so message_received already sees the body
        // phase. previous_byte is cleared so a line-end byte left from the headers cannot pair
        // with the first body byte.
        in_body = 1;
        body_received = 0;
        line.clear();
        previous_byte = 0;
    }
    // The "100 continue" answer a server owes, then message_received; a refusal of either is fatal.
    if (!end_of_request_headers()) {
        broken = 1;
        return -1;
    }
    // A callback may mark the engine broken without refusing. Returning 0 hands control back, and
    // the next call fails on broken.
    if (broken) return 0;
    if (body) {
        start_line_seen = 0;
        line.clear();
        return used;
    }
    // With no body, the message is complete at the empty line itself.
    int c = complete_message();
    if (c < 0) return -1;
    if (c == 0) return 0;
    return used;
}

// 1 done, 0 the engine broke inside the callback, -1 the callback refused.
int xirr_http_data_processor_oline::complete_message()
{
    // A missing message_complete callback counts as a refusal, so the owner must accept every
    // complete message.
    if (!message_complete || !message_complete(this, user_data)) {
        broken = 1;
        return -1;
    }
    if (broken) return 0;
    // The Connection header sets connection_closing only on responses. An interim 1xx response
    // does not end the connection; the final response after it does.
    if (connection_closing && !(status >= 100 && status <= 199)) {
        if (connection_close) connection_close(this, user_data);
        close_after_send = 0;
        connection_closing = 0;
        close_requested = 0;
    }
    start_line_seen = 0;
    line.clear();
    return 1;
}

void xirr_http_data_processor_oline::finish()
{
    // When a body of unknown length (negative remaining) is being sent in chunks, the terminating
    // zero-size chunk is queued here.
    if (tx_chunked && tx_body_remaining < 0) {
        tx_queue.append_string("0\r\n\r\n");
        tx_body_remaining = 0;
    }
    // Only a body that the close delimits is complete now; a length or chunks left unfinished mean the
    // body was cut short, and that is never reported as a complete message.
    if (in_body && body_runs_until_close() && body_received > 0) {
        // A body of zero bytes ended by the close is not reported, and the result of
        // call_message_complete is not used.
        in_body = 0;
        call_message_complete();
        start_line_seen = 0;
    }
}

// True only for a body with neither chunked framing nor a Content-Length, which message_has_body
// allows for responses.
int xirr_http_data_processor_oline::body_runs_until_close() const
{
    return in_body && !rx_chunked && content_length < 0;
}

// ---- [Body phase] -------------------------------------------------------------------------------

int xirr_http_data_processor_oline::process_body(const char *data, int length)
{
    if (rx_chunked) return process_chunked(data, length);
    // take is capped at what the announced length still needs. Example: content_length 10, 6
    // received, 8 bytes arriving: take is 4 and the message completes. The 4 bytes left over are
    // parsed by the next call as the next message.
    int64_t take = length;
    if (content_length >= 0) {
        int64_t left = content_length - body_received;
        if (take > left) take = left;
    }
    if (take > 0) {
        if (!content_data_received || !content_data_received(this, user_data, data, (int)take)) {
            broken = 1;
            return -1;
        }
        if (broken) return 0;
        body_received += take;
    }
    // Without a length, every byte is body and the body only ends in finish().
    if (content_length < 0 || body_received < content_length) return (int)take;
    start_line_seen = 0;
    in_body = 0;
    int c = complete_message();
    if (c < 0) return -1;
    if (c == 0) return 0;
    return (int)take;
}

// Reads the chunk size at the start of text: hexadecimal digits after optional blanks, anything after
// them ignored. 1 with *size set; 0 for no digits, more than 20 digits or a size past 63 bits.
static int parse_chunk_size(const char *text, int64_t *size)
{
    // Chunk extensions after the digits are ignored, so "1a;name=v" gives 26. The check before the
    // shift keeps v within 63 bits, so the cast stays non-negative. The 20-digit cap bounds runs
    // of leading zeros.
    const char *p = skip_blanks(text);
    uint64_t v = 0;
    int digits = 0;
    for (;; p++) {
        int d = xirr_hex_digit_value((unsigned char)*p);
        if (d < 0) break;
        if (++digits > 20) return 0;
        if (v > ((uint64_t)INT64_MAX >> 4)) return 0;
        v = (v << 4) | (uint64_t)d;
    }
    if (!digits) return 0;
    *size = (int64_t)v;
    return 1;
}

// chunk_state 1 awaits a size line, 2 passes chunk data, 3 awaits the empty line after the data,
// and 4 reads trailer lines until the empty line that ends the message. Example:
// "4\r\nWiki\r\n0\r\n\r\n" goes 1, 2, 3, 1, 4 and completes.
int xirr_http_data_processor_oline::process_chunked(const char *data, int length)
{
    // Chunk data is passed on raw, without line assembly, so CR and LF inside it are body bytes.
    // take stops at the chunk's end, and the rest of the buffer is left for the next call.
    if (chunk_state == 2) {
        int64_t take = length;
        if (take > chunk_remaining) take = chunk_remaining;
        if (take > 0) {
            if (!content_data_received || !content_data_received(this, user_data, data, (int)take)) {
                broken = 1;
                return -1;
            }
            if (broken) return 0;
            body_received += take;
            chunk_remaining -= take;
        }
        if (chunk_remaining <= 0) chunk_state = 3;
        return (int)take;
    }

    int used = assemble_line(data, length);
    if (!line_complete) return used;
    line_complete = 0;
    if (chunk_state == 1) {
        int64_t size = 0;
        int ok = line.size() > 0 && parse_chunk_size(line.c_str(), &size);
        line.clear();
        // A framing error is fatal: read on, the engine would take whatever follows for chunk sizes and
        // hand it on as body.
        if (!ok) {
            broken = 1;
            return -1;
        }
        // A size of zero marks the last chunk; only trailer lines and the final empty line follow
        // it.
        if (size > 0) {
            chunk_remaining = size;
            chunk_state = 2;
        } else {
            chunk_state = 4;
        }
        return used;
    }
    // A chunk's data must be followed directly by an empty line; anything else is a framing error.
    if (chunk_state == 3) {
        int empty = line.size() == 0;
        line.clear();
        if (!empty) {
            broken = 1;
            return -1;
        }
        chunk_state = 1;
        return used;
    }
    if (chunk_state == 4) {
        int empty = line.size() == 0;
        line.clear();
        if (!empty) return used;  // a trailer line, ignored
        start_line_seen = 0;
        in_body = 0;
        int c = complete_message();
        if (c < 0) return -1;
        if (c == 0) return 0;
        return used;
    }
    // Any other state, including 0 as set by reset_message_fields, is not valid while reading a
    // chunked body.
    line.clear();
    broken = 1;
    return -1;
}

// ---- [Start lines and headers] ------------------------------------------------------------------

int xirr_http_data_processor_oline::try_extract_http_version_number(const char *text)
{
    // Returns 10 or 11 for those versions and 0 for a number below 1.0 such as "HTTP/0.9".
    // Everything else gives 20: a missing prefix (with a warning) as well as "HTTP/2" or
    // "HTTP/1.2".
    if (!text || !starts_with_nocase(text, "HTTP/")) {
        warn_with_line("Warning in xirr_http_data_processor_oline::try_extract_http_version_number(), got bad http version '",
                       text ? text : "(null)", "'.", XIRR_WARN_MALFORMED);
        return 20;
    }
    const char *v = text + 5;
    int n = word_length(v);
    if (span_equals_nocase(v, n, "1.0")) return 10;
    if (span_equals_nocase(v, n, "1.1")) return 11;
    double d = strtod(v, nullptr);
    if (d <= 0) return 20;
    if (d < 1.0 - 0.000001) return 0;
    return 20;
}

int xirr_http_data_processor_oline::parse_request_line(const char *text)
{
    start_line.clear();
    start_line.append(text);
    const char *p = skip_blanks(text);
    int n = word_length(p);
    // method is stored before the line is checked, so a refused line can leave it set.
    copy_span(method, (int)sizeof(method), p, n);
    const char *target = skip_blanks(p + n);
    int target_len = word_length(target);
    if (n == 0 || target_len == 0) return 0;
    const char *vers = skip_blanks(target + target_len);
    int vers_len = word_length(vers);
    if (vers_len == 0) return 0;

    while (target_len > 0 && *target == '/') {
        target++;
        target_len--;
    }
    // The query is split off first, so a '?' never becomes part of the path or host. A '?' with
    // nothing after it leaves query empty.
    const char *q = (const char *)memchr(target, '?', (size_t)target_len);
    if (q) {
        int qlen = target_len - (int)(q - target) - 1;
        if (qlen > 0) copy_span(query, (int)sizeof(query), q + 1, qlen);
        target_len = (int)(q - target);
    }
    // The bound i + 3 < target_len makes "://" count as a scheme separator only when at least one
    // byte follows it.
    const char *scheme_end = nullptr;
    for (int i = 0; i + 3 < target_len; i++) {
        if (target[i] == ':' && target[i + 1] == '/' && target[i + 2] == '/') {
            scheme_end = target + i + 3;
            break;
        }
    }
    if (scheme_end) {
        int rest = target_len - (int)(scheme_end - target);
        const char *slash = (const char *)memchr(scheme_end, '/', (size_t)rest);
        int host_len = slash ? (int)(slash - scheme_end) : rest;
        copy_span(host, (int)sizeof(host), scheme_end, host_len);
        if (slash) {
            int path_len = rest - host_len - 1;
            if (path_len > 0) copy_span(path, (int)sizeof(path), slash + 1, path_len);
        }
    } else {
        copy_span(path, (int)sizeof(path), target, target_len);
    }
    copy_span(version_text, (int)sizeof(version_text), vers, vers_len);
    version = try_extract_http_version_number(version_text);
    return 1;
}

// Example: "HTTP/1.1 200 OK" gives version 11, status 200 and reason "OK". A missing code, a code
// of zero or past INT32_MAX, and a line with no reason phrase are refused.
int xirr_http_data_processor_oline::parse_status_line(const char *text)
{
    start_line.clear();
    start_line.append(text);
    const char *p = skip_blanks(text);
    int n = word_length(p);
    copy_span(version_text, (int)sizeof(version_text), p, n);
    version = try_extract_http_version_number(version_text);
    const char *code = skip_blanks(p + n);
    int code_len = word_length(code);
    if (code_len == 0) return 0;
    // Decimal digits with a range check; anything after them in the word is ignored.
    int64_t v = 0;
    int i = 0;
    // Digits end the code, so "200x" reads as 200, while a code whose first byte after an optional
    // '+' is not a digit is refused.
    if (code[0] == '+') i = 1;
    if (i >= code_len || code[i] < '0' || code[i] > '9') return 0;
    for (; i < code_len && code[i] >= '0' && code[i] <= '9'; i++) {
        v = v * 10 + (code[i] - '0');
        if (v > INT32_MAX) return 0;
    }
    if (v < 1) return 0;
    const char *rest = skip_blanks(code + code_len);
    if (!*rest || *rest == '\n') return 0;
    status = (int32_t)v;
    copy_text(reason, (int)sizeof(reason), rest);
    return 1;
}

// The first line of each message is its start line: a status line when it begins with "HTTP/", a
// request line otherwise. Every later line is a header.
int xirr_http_data_processor_oline::header_line_parse(const char *text)
{
    if (!text) return 1;
    if (!start_line_seen) {
        // A new message: every per-message field starts over, in one place.
        reset_message_fields();
        // reset_message_fields zeroes line_count, but process_received_data has already counted
        // this line, so it is put back to 1.
        line_count = 1;
        start_line_seen = 1;
        if (starts_with_nocase(text, "HTTP/")) {
            if (!parse_status_line(text)) {
                status = 0;
                warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), failed to parse response line '",
                               text, "'.", XIRR_WARN_MALFORMED);
                return 1;
            }
            return 0;
        }
        return parse_request_line(text) ? 0 : 1;
    }

    // The name is the whole first word with its colon, so "Content-Length:12" without a blank
    // matches no name below and is ignored like any unknown header.
    int name_len = word_length(text);
    const char *value = skip_blanks(text + name_len);
    int empty = (*value == 0);

    if (span_equals_nocase(text, name_len, "Content-Length:")) {
        int64_t v = 0;
        // A repeated Content-Length overwrites the earlier one. "+5" and "12 " are accepted, while
        // "12abc" or a negative value makes the line malformed.
        if (empty || !parse_int64_strict(value, &v) || v < 0) {
            warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), got bad content length, line: ",
                           text, "", XIRR_WARN_MALFORMED);
            return 1;
        }
        content_length = v;
        return 0;
    }
    if (span_equals_nocase(text, name_len, "Content-Type:")) {
        if (empty) {
            warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), got bad content type line: ",
                           text, "", XIRR_WARN_MALFORMED);
            return 2;
        }
        copy_text(content_type_text, (int)sizeof(content_type_text), value);
        content_type = xirr_http_content_type_code(content_type_text);
        return 0;
    }
    if (span_equals_nocase(text, name_len, "Connection:")) {
        if (empty) {
            warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), got bad Connection: line: ",
                           text, "", XIRR_WARN_MALFORMED);
            return 2;
        }
        // The value is cut to 255 bytes before its words are read. "close" on a request (no status
        // yet) asks for a close after the reply is sent; on a response it marks the connection as
        // closing once the message completes.
        char words[256];
        copy_text(words, (int)sizeof(words), value);
        blank_separators(words);
        for (const char *w = skip_blanks(words); *w; w = skip_blanks(w)) {
            int wl = word_length(w);
            if (wl == 0) break;
            if (span_equals_nocase(w, wl, "close")) {
                if (status < 1) {
                    close_after_send = 1;
                    close_requested = 1;
                } else {
                    connection_closing = 1;
                }
            } else if (!span_equals_nocase(w, wl, "te") && !span_equals_nocase(w, wl, "keep-alive")) {
                warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), got questionable Connection: line: ",
                               text, "", XIRR_WARN_HANDSHAKE);
            }
            w += wl;
        }
        return 0;
    }
    // The first word whose part before any ';' is "100-continue" sets expect_continue. An Expect
    // with no such word is questionable (2).
    if (span_equals_nocase(text, name_len, "Expect:")) {
        for (const char *w = skip_blanks(value); *w; w = skip_blanks(w)) {
            int wl = word_length(w);
            if (wl == 0) break;
            const char *semi = (const char *)memchr(w, ';', (size_t)wl);
            int cut = semi ? (int)(semi - w) : wl;
            if (span_equals_nocase(w, cut, "100-continue")) {
                expect_continue = 1;
                return 0;
            }
            w += wl;
        }
        warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), got bad Expect: line: ", text, "",
                       XIRR_WARN_MALFORMED);
        return 2;
    }
    // Only the first listed coding decides chunked framing: "chunked, gzip" is read in chunks,
    // "gzip, chunked" is not. The blanked copy stays in transfer_encoding for message_has_body.
    if (span_equals_nocase(text, name_len, "Transfer-Encoding:")) {
        if (empty) {
            warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), got bad transfer encoding line: ",
                           text, "", XIRR_WARN_MALFORMED);
            return 2;
        }
        copy_text(transfer_encoding, (int)sizeof(transfer_encoding), value);
        blank_separators(transfer_encoding);
        const char *first = skip_blanks(transfer_encoding);
        if (span_equals_nocase(first, word_length(first), "chunked")) {
            rx_chunked = 1;
            chunk_state = 1;
        }
        return 0;
    }
    if (span_equals_nocase(text, name_len, "Host:")) {
        if (empty) {
            warn_with_line("Warning in xirr_http_data_processor_oline::header_line_parse(), got empty host line '", text,
                           "'.", XIRR_WARN_HANDSHAKE);
            return 2;
        }
        char value_copy[256];
        copy_text(value_copy, (int)sizeof(value_copy), value);
        // The first Host value, or the host of an absolute request target, is kept. A later Host
        // must equal it byte for byte, case included, or the line is questionable.
        if (!host[0]) {
            copy_text(host, (int)sizeof(host), value_copy);
            return 0;
        }
        return strcmp(host, value_copy) == 0 ? 0 : 2;
    }
    // An empty Cookie header is questionable but logs no warning; otherwise its cookies are parsed
    // into the engine.
    if (span_equals_nocase(text, name_len, "Cookie:")) {
        if (empty) return 2;
        xirr_http_cookie::parse_cookie_header(this, value);
        return 0;
    }
    return 0;
}

// Decides whether a body follows the headers. Example: a response with neither length nor chunking
// returns 1 and runs until the close, while a request like that returns 0.
int xirr_http_data_processor_oline::message_has_body()
{
    // No body for 1xx, 204 and 304 responses, or for any response when sent_method is HEAD.
    if (status > 0) {
        if ((status >= 100 && status <= 199) || status == 204 || status == 304) return 0;
        if (span_equals_nocase(sent_method, (int)strlen(sent_method), "HEAD")) return 0;
    }
    // From HTTP/1.1 on, any Transfer-Encoding without the word "identity" means a body, whatever
    // Content-Length says.
    if (version >= 11 && transfer_encoding[0]) {
        int identity = 0;
        for (const char *w = skip_blanks(transfer_encoding); *w; w = skip_blanks(w)) {
            int wl = word_length(w);
            if (wl == 0) break;
            if (span_equals_nocase(w, wl, "identity")) identity = 1;
            w += wl;
        }
        if (!identity) return 1;
    }
    if (content_length > 0) return 1;
    if (content_length == 0) return 0;
    return status > 0 ? 1 : 0;
}

// ---- [Callback wrappers] ------------------------------------------------------------------------

int xirr_http_data_processor_oline::call_message_complete()
{
    // Unlike complete_message, these wrappers report a missing callback as 0 and do not mark the
    // engine broken.
    if (!message_complete) return 0;
    return message_complete(this, user_data);
}

int xirr_http_data_processor_oline::call_content_data_received(const char *data, int length)
{
    if (!content_data_received) return 0;
    return content_data_received(this, user_data, data, length);
}

// The close flags and start_line_seen are cleared only when a connection_close callback is set.
int xirr_http_data_processor_oline::call_connection_close()
{
    if (!connection_close) return 0;
    connection_close(this, user_data);
    close_after_send = 0;
    connection_closing = 0;
    close_requested = 0;
    start_line_seen = 0;
    return 1;
}

int xirr_http_data_processor_oline::end_of_request_headers()
{
    // A server on HTTP/1.1 or later runs send_response_100 before message_received when the
    // request expects it or the method is PUT or POST. use_http_1_0 suppresses this, and a client
    // never runs it.
    if (!is_client && version >= 11 && !use_http_1_0 &&
        (expect_continue || span_equals_nocase(method, (int)strlen(method), "PUT") ||
         span_equals_nocase(method, (int)strlen(method), "POST"))) {
        if (!send_response_100()) return 0;
    }
    // A missing message_received callback fails the headers, which process_received_data treats as
    // fatal.
    if (!message_received) return 0;
    return message_received(this, user_data);
}
