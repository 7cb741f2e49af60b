// http_send.cpp - the sending side of xirr_http_data_processor_oline: requests, responses, the common
// headers, Basic authorization, and the body pulled from the owner's callback, plain or chunked.
//
// Every head is built in one fixed string. A head that does not fit, or a field that holds CR or LF
// (which would let outside text add header lines), is refused whole: nothing is queued.
#include "http_data_processor.h"

#include <cstring>

#include "debug_log.h"
#include "http_cookie.h"

// Largest body piece asked of the callback, and the most one fill queues before handing back to the
// owner (a callback that never ends its body cannot grow the queue without bound in one call).
static const int tx_piece_size = 8192;
// Compared with the bytes queued after each whole piece, so one fill can overshoot by less than
// one piece; eight full pieces of 8192 bytes reach it exactly, and the fill then returns until the
// next call.
static const int64_t tx_fill_budget = 65536;

// A null text counts as holding no line break, so optional fields such as a missing location pass
// this check.
static int has_line_break(const char *text)
{
    return text && (strchr(text, '\r') || strchr(text, '\n'));
}

// Matches exactly "HEAD" in any letter case; the && chain stops at the first mismatch, so a
// shorter string is never read past its terminating NUL. m must not be null.
static int is_head_method(const char *m)
{
    return (m[0] == 'H' || m[0] == 'h') && (m[1] == 'E' || m[1] == 'e') && (m[2] == 'A' || m[2] == 'a') &&
           (m[3] == 'D' || m[3] == 'd') && m[4] == 0;
}

static void log_refusal(const char *name, const char *why)
{
    xirr_warningf(XIRR_WARN_MISUSE, XIRR_SUB_HTTP, "Error in xirr_http_data_processor_oline::%s(), %s", name, why);
}

// Standard base64 of n bytes appended to out.
static void append_base64(xirr_fixed_string *out, const unsigned char *bytes, int n)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Each group of three bytes becomes one 24-bit value split into four 6-bit indexes; a missing
    // second or third byte turns the matching output into '='. For "ab", v is 0x616200, the
    // indexes are 24, 22 and 8, and the output is "YWI=".
    for (int i = 0; i < n; i += 3) {
        uint32_t v = (uint32_t)bytes[i] << 16;
        if (i + 1 < n) v |= (uint32_t)bytes[i + 1] << 8;
        if (i + 2 < n) v |= bytes[i + 2];
        out->append_char(alphabet[(v >> 18) & 63]);
        out->append_char(alphabet[(v >> 12) & 63]);
        out->append_char(i + 1 < n ? alphabet[(v >> 6) & 63] : '=');
        out->append_char(i + 2 < n ? alphabet[v & 63] : '=');
    }
}

const char *xirr_http_data_processor_oline::get_http_version_text() const
{
    return use_http_1_0 ? "HTTP/1.0" : "HTTP/1.1";
}

// 1 means refuse. A closing or broken connection is refused without a warning; otherwise only a
// positive count of body bytes still owed blocks the new message, so a message of unknown length
// does not.
int xirr_http_data_processor_oline::refuse_new_message(const char *name)
{
    if (connection_closing || broken) return 1;
    if (tx_body_remaining >= 1) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP,
                      "Error in xirr_http_data_processor_oline, attempt to '%s' without completing previous message.",
                      name);
        return 1;
    }
    return 0;
}

int xirr_http_data_processor_oline::queue_head(const char *name, xirr_fixed_string *head)
{
    // A full fixed string means the head was cut short, so nothing at all is queued rather than a
    // truncated head.
    if (head->is_full()) {
        log_refusal(name, "message head too long, not sent.");
        return 0;
    }
    tx_queue.append_data(head->c_str(), head->size());
    return 1;
}

// Chooses the body framing from length: 0 gives Content-Length: 0; any other length is sent
// chunked when chunked sending is allowed and the peer is HTTP/1.1 or later; otherwise a positive
// length gives Content-Length and a negative one gives no length header. A response marks
// close_after_send, and a request sets connection_closing, which makes refuse_new_message turn
// away later messages.
void xirr_http_data_processor_oline::append_common_headers(xirr_fixed_string *head, int is_request, int64_t length)
{
    // Reset first so each message decides its own framing and fill_content_body never frames with
    // a previous message's setting.
    tx_chunked = 0;
    if (length == 0) {
        head->append("Content-Length: 0\r\n");
    } else if (allow_chunked_send && version >= 11 && !use_http_1_0) {
        tx_chunked = 1;
        head->append("Transfer-Encoding: chunked\r\n");
    } else if (length > 0) {
        head->appendf("Content-Length: %lld\r\n", (long long)length);
    }
    if (!is_request) {
        // A response of unknown length (negative) always closes afterwards, even when chunked
        // framing was chosen. For example, length -1 to an HTTP/1.0 peer gives no length header,
        // Connection: close and close_after_send set.
        if (close_requested || version < 11 || use_http_1_0 || length < 0) {
            head->append("Connection: close\r\n");
            close_after_send = 1;
        }
        return;
    }
    // The header is sent when either field is non-empty; both empty leaves it out. The
    // user:password pair is built in a separate fixed string and base64-encoded into the head.
    if (auth_user[0] || auth_password[0]) {
        xirr_fixed_string pair;
        pair.append(auth_user);
        pair.append(":");
        pair.append(auth_password);
        head->append("Authorization: Basic ");
        append_base64(head, (const unsigned char *)pair.c_str(), pair.size());
        head->append("\r\n");
    }
    head->append("Accept-Encoding: identity\r\n");
    if (send_expect_continue) head->append("Expect: 100-continue\r\n");
    if (close_requested || version < 11 || use_http_1_0) {
        head->append("Connection: close\r\n");
        connection_closing = 1;
    }
}

// The steps run in a fixed order: refuse if a message is in progress, check fields for CR or LF,
// save the flags, build the whole head, then either restore the flags and refuse, or record the
// method, queue the head and pull the body.
int xirr_http_data_processor_oline::start_request(const char *name, const char *method_name, const char *host_name,
                                                  const char *target, int escape, int content_type_code,
                                                  int64_t length)
{
    if (refuse_new_message(name)) return 0;
    if (!target || !target[0]) target = "/";
    // With escape set, CR and LF in the target are percent-encoded below, so only an unescaped
    // target needs this check.
    if (has_line_break(host_name) || (!escape && has_line_break(target))) {
        log_refusal(name, "host or path holds a line break, not sent.");
        return 0;
    }
    // The head's side effects on the flags are undone when it turns out not to fit.
    int32_t saved_chunked = tx_chunked, saved_closing = connection_closing, saved_close_after = close_after_send;

    xirr_fixed_string head;
    head.append(method_name);
    head.append(" ");
    if (escape) {
        for (const unsigned char *p = (const unsigned char *)target; *p; p++) {
            // Bytes outside '!'..'~' are percent-encoded in lower-case hex: "/a b" becomes
            // "/a%20b" and byte 0xC3 becomes "%c3".
            if (*p < 0x21 || *p >= 0x7F) head.appendf("%%%02x", *p);
            else head.append_char((char)*p);
        }
    } else {
        head.append(target);
    }
    head.append(" ");
    head.append(get_http_version_text());
    head.append("\r\n");
    head.append("Host: ");
    head.append(host_name);
    head.append("\r\n");
    // A negative code means no Content-Type header and, further down, no body.
    if (content_type_code >= 0) {
        head.append("Content-Type: ");
        head.append(xirr_http_content_type_text(content_type_code));
        head.append("; charset=utf-8\r\n");
    }
    append_common_headers(&head, 1, length);
    // A 0 from this call is reported as a line break in a cookie; the head is still finished so
    // the fullness check below sees the complete head.
    int cookies_ok = xirr_http_cookie::append_set_cookie_headers(this, &head);
    head.append("\r\n");
    // All three flags must be put back: a connection_closing left set by a refused head would make
    // refuse_new_message turn away every later message.
    if (!cookies_ok || head.is_full()) {
        tx_chunked = saved_chunked;
        connection_closing = saved_closing;
        close_after_send = saved_close_after;
        log_refusal(name, cookies_ok ? "message head too long, not sent." : "cookie holds a line break, not sent.");
        return 0;
    }
    {
        // Recorded only once the head is known to fit; longer method names are cut to fit
        // sent_method.
        size_t n = strlen(method_name);
        if (n >= sizeof(sent_method)) n = sizeof(sent_method) - 1;
        memcpy(sent_method, method_name, n);
        sent_method[n] = 0;
    }
    is_client = 1;
    if (!queue_head(name, &head)) return 0;
    // GET and HEAD pass -1, so they return here with no body pulled and tx_body_remaining left
    // unchanged.
    if (content_type_code < 0) return 1;
    // A negative length means unknown; fill_content_body keeps it negative and ends the body when
    // the callback returns -1.
    tx_body_remaining = length;
    return fill_content_body();
}

int xirr_http_data_processor_oline::start_http_GET(const char *host_name, const char *target)
{
    // Only GET percent-encodes its target; HEAD and POST send it as given after the line-break
    // check.
    return start_request("start_http_GET", "GET", host_name, target, 1, -1, 0);
}

int xirr_http_data_processor_oline::start_http_HEAD(const char *host_name, const char *target)
{
    return start_request("start_http_HEAD", "HEAD", host_name, target, 0, -1, 0);
}

int xirr_http_data_processor_oline::start_http_POST(const char *host_name, const char *target, int content_type_code,
                                                   int64_t length)
{
    // A POST always carries a Content-Type and a body, so a negative code becomes 0.
    if (content_type_code < 0) content_type_code = 0;
    return start_request("start_http_POST", "POST", host_name, target, 0, content_type_code, length);
}

// Sends a head with no body (Content-Length: 0). A null or empty reason_text takes the fallback
// text. Only close_after_send is saved, since a response head never sets connection_closing.
int xirr_http_data_processor_oline::send_fixed_response(const char *name, int status_code, const char *reason_text,
                                                        const char *fallback, const char *location)
{
    if (refuse_new_message(name)) return 0;
    if (!reason_text || !reason_text[0]) reason_text = fallback;
    if (has_line_break(reason_text) || has_line_break(location)) {
        log_refusal(name, "reason or location holds a line break, not sent.");
        return 0;
    }
    int32_t saved_close_after = close_after_send;
    xirr_fixed_string head;
    head.append(get_http_version_text());
    head.appendf(" %d ", status_code);
    head.append(reason_text);
    head.append("\r\n");
    // location goes into the head only for 301; the other callers pass null.
    if (status_code == 301) {
        head.append("Location: ");
        head.append(location);
        head.append("\r\n");
    }
    append_common_headers(&head, 0, 0);
    head.append("\r\n");
    // A head that does not fit must not leave a close pending; queue_head then logs the refusal
    // and queues nothing.
    if (head.is_full()) close_after_send = saved_close_after;
    return queue_head(name, &head);
}

int xirr_http_data_processor_oline::send_response_100()
{
    return send_fixed_response("send_response_100", 100, "continue", "continue", nullptr);
}

int xirr_http_data_processor_oline::send_response_400(const char *reason_text)
{
    // Set before the head is built, so the 400 carries Connection: close and the connection is
    // closed once it has been sent.
    close_requested = 1;
    return send_fixed_response("send_response_400", 400, reason_text, "Bad request", nullptr);
}

int xirr_http_data_processor_oline::send_response_301(const char *location)
{
    return send_fixed_response("send_response_301", 301, "Moved Permanently", "Moved Permanently", location);
}

int xirr_http_data_processor_oline::send_response_413(const char *reason_text)
{
    return send_fixed_response("send_response_413", 413, reason_text, "Content Body Too Large", nullptr);
}

int xirr_http_data_processor_oline::send_response_415(const char *reason_text)
{
    return send_fixed_response("send_response_415", 415, reason_text, "Content Body in Unsupported Format", nullptr);
}

int xirr_http_data_processor_oline::send_response_501()
{
    return send_fixed_response("send_response_501", 501, "Unimplemented", "Unimplemented", nullptr);
}

int xirr_http_data_processor_oline::send_response(int status_code, int content_type_code, int64_t length,
                                                 const char *reason_text)
{
    if (refuse_new_message("send_response")) return 0;
    if (has_line_break(reason_text)) {
        log_refusal("send_response", "reason holds a line break, not sent.");
        return 0;
    }
    int32_t saved_chunked = tx_chunked, saved_close_after = close_after_send;
    xirr_fixed_string head;
    head.append(get_http_version_text());
    head.appendf(" %d ", status_code);
    head.append(reason_text);
    head.append("\r\n");
    head.append("Content-Type: ");
    head.append(xirr_http_content_type_text(content_type_code));
    head.append("; charset=utf-8\r\n");
    append_common_headers(&head, 0, length);
    int cookies_ok = xirr_http_cookie::append_set_cookie_headers(this, &head);
    head.append("\r\n");
    if (!cookies_ok || head.is_full()) {
        tx_chunked = saved_chunked;
        close_after_send = saved_close_after;
        log_refusal("send_response", cookies_ok ? "message head too long, not sent." : "cookie holds a line break, not sent.");
        return 0;
    }
    // The head was already checked to fit, so this queues it and its result needs no check.
    queue_head("send_response", &head);
    // When the request being answered was HEAD, the head keeps its length or chunked header but no
    // body is pulled from the callback.
    tx_body_remaining = is_head_method(method) ? 0 : length;
    return fill_content_body();
}

// Pulls body pieces from the callback. The callback returns a byte count (cut to want), 0 for no
// data yet, -1 for the end of the body, or less than -1 for an error. Chunked pieces are framed as
// a hex size line, the data, and CRLF, ending with "0\r\n\r\n". Length 10000 unchunked asks for
// 8192 and then 1808, and returns once the count reaches 0.
int xirr_http_data_processor_oline::fill_content_body()
{
    if (tx_body_remaining == 0) return 1;
    if (!content_body_get_tx_data) {
        xirr_warning("Error in xirr_http_data_processor_oline::fill_content_body(), tx callback function was NULL.",
                     XIRR_WARN_RUNTIME, XIRR_SUB_HTTP);
        return 0;
    }
    char buffer[tx_piece_size];
    int64_t queued = 0;
    for (;;) {
        // Asks for exactly the remaining count when it is 1..8192; a larger count or an unknown
        // (negative) one asks for a full piece.
        int want = (tx_body_remaining >= 1 && tx_body_remaining <= tx_piece_size) ? (int)tx_body_remaining
                                                                                   : tx_piece_size;
        int n = content_body_get_tx_data(this, user_data, buffer, want);
        if (n < -1) return 0;
        // No data yet: the count is left as it is, so the next get_outgoing_data call asks again.
        if (n == 0) return 1;
        if (n == -1) {
            if (tx_chunked) {
                // In chunked mode an end from the callback always closes the body, even when a
                // positive count was still owed.
                tx_queue.append_string("0\r\n\r\n");
                tx_body_remaining = 0;
                return 1;
            }
            if (tx_body_remaining <= 0) {
                tx_body_remaining = 0;  // the body ended; the callback is not asked again
                return 1;
            }
            // The body ended short of its announced Content-Length; get_outgoing_data then returns
            // -1.
            return 0;
        }
        if (n > want) n = want;
        if (tx_chunked) {
            xirr_fixed_string size_line;
            // The size line is hex without leading zeros, for example "2000\r\n" for a full
            // 8192-byte piece.
            size_line.appendf("%x%s", (unsigned)n, "\r\n");
            tx_queue.append_data(size_line.c_str(), size_line.size());
        }
        tx_queue.append_data(buffer, n);
        queued += n;
        // Only a positive count is counted down; an unknown length stays negative until the
        // callback returns -1.
        if (tx_body_remaining > 0) tx_body_remaining -= n;
        if (tx_chunked) {
            tx_queue.append_string("\r\n");
            if (tx_body_remaining == 0) {
                tx_queue.append_string("0\r\n\r\n");
                return 1;
            }
        } else if (tx_body_remaining == 0) {
            return 1;
        }
        if (queued >= tx_fill_budget) return 1;
    }
}

// Returns -1 for a bad buffer, a broken processor or a failed body fill; 0 when nothing is
// waiting; otherwise up to size bytes from the queue. The body is topped up before each read so
// the queue refills as it drains.
int xirr_http_data_processor_oline::get_outgoing_data(char *buffer, int size)
{
    if (size < 1 || !buffer || broken) return -1;
    if (tx_body_remaining != 0 && !fill_content_body()) return -1;
    if (!in_body && tx_queue.is_empty()) {
        // After the last byte of a message marked to close, the owner's close callback runs and
        // the close and start-line flags are cleared, so a new message can follow on the next
        // connection.
        if (close_after_send) {
            if (connection_close) connection_close(this, user_data);
            close_after_send = 0;
            connection_closing = 0;
            close_requested = 0;
            start_line_seen = 0;
        }
        // Once output has drained with input being discarded, the processor turns broken and every
        // later call returns -1.
        if (discard_input) broken = 1;
        return 0;
    }
    return tx_queue.read_block(buffer, size);
}

// A null user or password becomes empty. A text too long for its field is still stored, cut to
// fit, but the warning is logged and 0 is returned; both texts are checked before either is
// stored.
int xirr_http_data_processor_oline::set_basic_authenticaion_credentials(const char *user, const char *password)
{
    if (!user) user = "";
    if (!password) password = "";
    int ok = 1;
    // The texts themselves are never logged: only which one and how long.
    size_t ulen = strlen(user), plen = strlen(password);
    if (ulen >= sizeof(auth_user)) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP,
                      "Error in xirr_http_data_processor_oline::set_basic_authenticaion_credentials() - incoming user "
                      "name of %d characters too long.",
                      (int)ulen);
        ok = 0;
    }
    if (plen >= sizeof(auth_password)) {
        xirr_warningf(XIRR_WARN_RUNTIME, XIRR_SUB_HTTP,
                      "Error in xirr_http_data_processor_oline::set_basic_authenticaion_credentials() - incoming "
                      "password of %d characters too long.",
                      (int)plen);
        ok = 0;
    }
    if (ulen >= sizeof(auth_user)) ulen = sizeof(auth_user) - 1;
    if (plen >= sizeof(auth_password)) plen = sizeof(auth_password) - 1;
    memcpy(auth_user, user, ulen);
    auth_user[ulen] = 0;
    memcpy(auth_password, password, plen);
    auth_password[plen] = 0;
    return ok;
}
