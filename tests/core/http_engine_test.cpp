// http_engine_test.cpp - the HTTP message engine fed byte streams: every stream of the table is fed whole,
// byte by byte and split at every offset, and must give the same callback trace each time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_log.h"
#include "http_cookie.h"
#include "http_data_processor.h"
#include "test_env.h"

namespace {

// Records every callback as one event; consecutive body spans are merged so that the way the stream
// was cut does not show in the trace.
struct trace_recorder {
    std::vector<std::string> events;
    int data_calls = 0;

    void add(const std::string &e) { events.push_back(e); }
    void add_data(const char *data, int length)
    {
        data_calls++;
        if (!events.empty() && events.back().rfind("D:", 0) == 0) events.back().append(data, (size_t)length);
        else events.push_back("D:" + std::string(data, (size_t)length));
    }
    std::string text() const
    {
        std::string all;
        for (const auto &e : events) all += e + "|";
        return all;
    }
};

int on_received(xirr_http_data_processor_oline *e, void *user)
{
    auto *t = (trace_recorder *)user;
    char buf[1200];
    if (e->status > 0)
        snprintf(buf, sizeof buf, "H:%d %s v%d len%lld%s", e->status, e->reason, e->version,
                 (long long)e->content_length, e->rx_chunked ? " chunked" : "");
    else
        snprintf(buf, sizeof buf, "Q:%s path=%s query=%s host=%s v%d len%lld", e->method, e->path, e->query,
                 e->host, e->version, (long long)e->content_length);
    t->add(buf);
    return 1;
}

int on_complete(xirr_http_data_processor_oline *, void *user)
{
    ((trace_recorder *)user)->add("C");
    return 1;
}

int on_data(xirr_http_data_processor_oline *, void *user, const char *data, int length)
{
    ((trace_recorder *)user)->add_data(data, length);
    return 1;
}

void on_close(xirr_http_data_processor_oline *, void *user) { ((trace_recorder *)user)->add("X"); }

void wire(xirr_http_data_processor_oline &e, trace_recorder &t)
{
    e.user_data = &t;
    e.message_received = on_received;
    e.message_complete = on_complete;
    e.content_data_received = on_data;
    e.connection_close = on_close;
}

std::string drain(xirr_http_data_processor_oline &e)
{
    std::string out;
    char buf[777];
    for (int i = 0; i < 1000; i++) {
        int n = e.get_outgoing_data(buf, (int)sizeof buf);
        if (n <= 0) break;
        out.append(buf, (size_t)n);
    }
    return out;
}

enum role { CLIENT, SERVER };

struct stream_case {
    const char *name;
    role r;
    std::string bytes;
    int finish;          // call finish() after the stream (the connection ended)
    std::string expect;  // the trace
};

// Feeds the pieces in order; the trace ends with "ERR" when a call failed (feeding stops there),
// "DISCARD" when the engine began to swallow input, "BROKEN" when it is broken at the end, and the
// output it queued.
std::string run(const stream_case &c, const std::vector<std::string> &pieces, int *data_calls = nullptr)
{
    trace_recorder t;
    xirr_http_data_processor_oline e;
    wire(e, t);
    if (c.r == CLIENT) {
        EXPECT_EQ(1, e.start_http_GET("h", "/x"));
        drain(e);
    }
    for (const auto &p : pieces) {
        int r = e.process_all_received_data(p.data(), (int)p.size());
        if (r < 0) {
            t.add("ERR");
            break;
        }
        if (r == 0) t.add("DISCARD");
    }
    if (c.finish) e.finish();
    std::string out = drain(e);
    if (e.broken) t.add("BROKEN");
    if (!out.empty()) t.add("TX:" + out);
    if (data_calls) *data_calls = t.data_calls;
    return t.text();
}

const std::string crlf = "\r\n";

std::vector<stream_case> stream_table()
{
    std::string ok_head = "HTTP/1.1 200 OK\r\n";
    std::vector<stream_case> v = {
        {"length_body_then_close", CLIENT, ok_head + "Content-Length: 5\r\nConnection: close\r\n\r\nhello", 0,
         "H:200 OK v11 len5|D:hello|C|X|"},
        {"zero_length_completes_after_empty_line", CLIENT, ok_head + "Content-Length: 0\r\nConnection: close\r\n\r\n",
         0, "H:200 OK v11 len0|C|X|"},
        {"status_without_reason_is_fatal", CLIENT, "HTTP/1.1 200\r\nContent-Length: 0\r\n\r\n", 0, "ERR|BROKEN|"},
        {"chunked_one_chunk_with_trailer", CLIENT,
         ok_head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-Trailer: 1\r\n\r\n", 0,
         "H:200 OK v11 len-1 chunked|D:hello|C|"},
        {"chunked_extension_and_two_chunks", CLIENT,
         ok_head + "Transfer-Encoding: chunked\r\n\r\n3;name=v\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", 0,
         "H:200 OK v11 len-1 chunked|D:abc0123456789|C|"},
        {"gzip_then_chunked_is_not_chunked_and_runs_to_close", CLIENT,
         ok_head + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello", 1, "H:200 OK v11 len-1|D:5\r\nhello|C|"},
        {"until_close_without_finish_never_completes", CLIENT, ok_head + "\r\nabc", 0, "H:200 OK v11 len-1|D:abc|"},
        {"empty_lines_before_start_line_ignored", CLIENT, "\r\n\r\n" + ok_head + "Content-Length: 2\r\n\r\nhi", 0,
         "H:200 OK v11 len2|D:hi|C|"},
        {"lone_lf_line_ends", CLIENT, "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", 0, "H:200 OK v11 len2|D:hi|C|"},
        {"not_modified_with_length_has_no_body", CLIENT,
         "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", 0, "H:304 Not Modified v11 len10|C|"},
        {"no_content_has_no_body", CLIENT, "HTTP/1.1 204 No Content\r\n\r\n", 0, "H:204 No Content v11 len-1|C|"},
        {"negative_length_is_fatal", CLIENT, ok_head + "Content-Length: -5\r\n\r\n", 0, "ERR|BROKEN|"},
        {"oversized_length_is_fatal", CLIENT, ok_head + "Content-Length: 99999999999999999999\r\n\r\n", 0,
         "ERR|BROKEN|"},
        {"length_with_junk_is_fatal", CLIENT, ok_head + "Content-Length: 12abc\r\n\r\n", 0, "ERR|BROKEN|"},
        {"largest_length_is_accepted", CLIENT, ok_head + "Content-Length: 9223372036854775807\r\n\r\nab", 0,
         "H:200 OK v11 len9223372036854775807|D:ab|"},
        {"oversized_chunk_size_fails", CLIENT,
         ok_head + "Transfer-Encoding: chunked\r\n\r\n8000000000000000\r\nab", 0, "H:200 OK v11 len-1 chunked|ERR|BROKEN|"},
        {"too_many_chunk_digits_fail", CLIENT,
         ok_head + "Transfer-Encoding: chunked\r\n\r\n000000000000000000001\r\na", 0,
         "H:200 OK v11 len-1 chunked|ERR|BROKEN|"},
        {"bad_chunk_size_fails", CLIENT, ok_head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 0,
         "H:200 OK v11 len-1 chunked|ERR|BROKEN|"},
        {"data_after_chunk_fails", CLIENT, ok_head + "Transfer-Encoding: chunked\r\n\r\n2\r\nabX\r\n", 0,
         "H:200 OK v11 len-1 chunked|D:ab|ERR|BROKEN|"},
        {"two_responses_on_one_connection", CLIENT,
         ok_head + "Content-Length: 1\r\n\r\na" + ok_head + "Content-Length: 2\r\n\r\nbc", 0,
         "H:200 OK v11 len1|D:a|C|H:200 OK v11 len2|D:bc|C|"},
        {"continue_then_final", CLIENT,
         "HTTP/1.1 100 Continue\r\n\r\n" + ok_head + "Content-Length: 1\r\nConnection: close\r\n\r\nz", 0,
         "H:100 Continue v11 len-1|C|H:200 OK v11 len1|D:z|C|X|"},
        {"status_code_overflow_is_fatal", CLIENT, "HTTP/1.1 99999999999 OK\r\n\r\n", 0, "ERR|BROKEN|"},
        {"headers_without_status_line_fatal", CLIENT, "Foo: bar\r\n\r\n", 0, "ERR|BROKEN|"},
        {"old_version_and_reason_words", CLIENT, "HTTP/1.0 404 Not Found Here\r\nContent-Length: 0\r\n\r\n", 0,
         "H:404 Not Found Here v10 len0|C|"},
        {"truncated_length_body_is_not_completed_by_finish", CLIENT, ok_head + "Content-Length: 10\r\n\r\nabc", 1,
         "H:200 OK v11 len10|D:abc|"},
        {"truncated_chunked_body_is_not_completed_by_finish", CLIENT,
         ok_head + "Transfer-Encoding: chunked\r\n\r\n5\r\nab", 1, "H:200 OK v11 len-1 chunked|D:ab|"},

        {"request_line_fields", SERVER, "GET /a/b?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", 0,
         "Q:GET path=a/b query=x=1 host=h v11 len-1|C|"},
        {"absolute_target", SERVER, "GET http://h/p HTTP/1.1\r\n\r\n", 0, "Q:GET path=p query= host=h v11 len-1|C|"},
        {"single_slash_gives_empty_path", SERVER, "GET / HTTP/1.0\r\n\r\n", 0, "Q:GET path= query= host= v10 len-1|C|"},
        {"post_gets_continue_and_body", SERVER, "POST /f HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc", 0,
         "Q:POST path=f query= host= v11 len3|D:abc|C|TX:HTTP/1.1 100 continue\r\nContent-Length: 0\r\n\r\n|"},
        {"server_bad_length_answers_bad_request", SERVER, "GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\nmore", 0,
         "DISCARD|X|BROKEN|TX:HTTP/1.1 400 Bad request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n|"},
        {"second_host_differs_answers_bad_request", SERVER, "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 0,
         "DISCARD|X|BROKEN|TX:HTTP/1.1 400 Bad request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n|"},
        {"server_receiving_a_response_is_fatal", SERVER, "HTTP/1.1 200 OK\r\n\r\n", 0, "ERR|BROKEN|"},
        {"request_connection_close_closes_after_answer", SERVER, "GET /x HTTP/1.1\r\nConnection: close\r\n\r\n", 0,
         "Q:GET path=x query= host= v11 len-1|C|X|"},
    };
    return v;
}

}  // namespace

TEST(HttpEngineStreams, WholeByteByByteAndEverySplitGiveTheSameTrace)
{
    for (const auto &c : stream_table()) {
        SCOPED_TRACE(c.name);
        std::string whole = run(c, {c.bytes});
        EXPECT_EQ(c.expect, whole);
        std::vector<std::string> bytes;
        for (char ch : c.bytes) bytes.emplace_back(1, ch);
        EXPECT_EQ(c.expect, run(c, bytes)) << "byte by byte";
        for (size_t k = 1; k < c.bytes.size(); k++)
            EXPECT_EQ(c.expect, run(c, {c.bytes.substr(0, k), c.bytes.substr(k)})) << "split at " << k;
    }
}

// A chunked body whose framing breaks ends the message for good: bytes that arrive afterwards are not
// read as chunk sizes and never reach the body callback.
TEST(HttpEngineStreams, ChunkFramingErrorStopsTheEngine)
{
    std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct bad_case {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"size line that is no number", head + "%\r\n"},
        {"oversized chunk size", head + "8000000000000000\r\n"},
        {"data running past its chunk", head + "2\r\nabX\r\n"},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.name);
        trace_recorder t;
        xirr_http_data_processor_oline e;
        wire(e, t);
        ASSERT_EQ(1, e.start_http_GET("h", "/"));
        drain(e);
        EXPECT_EQ(-1, e.process_all_received_data(c.bytes.data(), (int)c.bytes.size()));
        std::string before = t.text();
        std::string more = "5\r\nworld\r\n0\r\n\r\n";
        EXPECT_EQ(-1, e.process_all_received_data(more.data(), (int)more.size()));
        EXPECT_EQ(before, t.text());
        EXPECT_EQ(1, e.broken);
    }
}

TEST(HttpEngineStreams, BodyFedWholeArrivesInOneSpan)
{
    std::string body(100000, 'q');
    stream_case c{"big", CLIENT, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body, 0, ""};
    int calls = 0;
    std::string trace = run(c, {c.bytes}, &calls);
    EXPECT_TRUE(trace == "H:200 OK v11 len100000|D:" + body + "|C|") << trace.substr(0, 60);
    EXPECT_EQ(1, calls);
}

TEST(HttpEngineStreams, BadStatusLineLogsAndTheEngineStaysBroken)
{
    trace_recorder t;
    xirr_http_data_processor_oline e;
    wire(e, t);
    e.start_http_GET("h", "/");
    drain(e);
    std::string s = "HTTP/1.1 abc\r\n\r\n";
    EXPECT_EQ(-1, e.process_all_received_data(s.data(), (int)s.size()));
    EXPECT_TRUE(qtest::log_has("Warning in xirr_http_data_processor_oline::header_line_parse(), failed to parse "
                               "response line 'HTTP/1.1 abc'."));
    std::string more = "HTTP/1.1 200 OK\r\n\r\n";
    EXPECT_EQ(-1, e.process_all_received_data(more.data(), (int)more.size()));
    EXPECT_EQ(-1, e.process_received_data(more.data(), 0));
}

TEST(HttpEngineStreams, CallbackRefusalBreaksTheEngine)
{
    xirr_http_data_processor_oline e;
    e.message_received = [](xirr_http_data_processor_oline *, void *) { return 0; };
    e.start_http_GET("h", "/");
    std::string s = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(-1, e.process_all_received_data(s.data(), (int)s.size()));
    EXPECT_EQ(1, e.broken);
}

TEST(HttpEngineParts, HeaderWarningsQuoteTheLine)
{
    xirr_http_data_processor_oline e;
    ASSERT_EQ(0, e.header_line_parse("HTTP/1.1 200 OK"));
    EXPECT_EQ(2, e.header_line_parse("Content-Type:"));
    EXPECT_TRUE(qtest::log_has("got bad content type line: Content-Type:"));
    EXPECT_EQ(0, e.header_line_parse("Connection: close, upgrade"));
    EXPECT_TRUE(qtest::log_has("got questionable Connection: line: Connection: close, upgrade"));
    EXPECT_EQ(1, e.connection_closing);
    EXPECT_EQ(2, e.header_line_parse("Expect: 200-ok"));
    EXPECT_TRUE(qtest::log_has("got bad Expect: line: Expect: 200-ok"));
    EXPECT_EQ(0, e.header_line_parse("expect: foo, 100-continue;x"));
    EXPECT_EQ(1, e.expect_continue);
    EXPECT_EQ(2, e.header_line_parse("Host:"));
    EXPECT_TRUE(qtest::log_has("got empty host line 'Host:'."));
    EXPECT_EQ(0, e.header_line_parse("content-type: Application/JSON; charset=x"));
    EXPECT_EQ(XIRR_HTTP_CONTENT_JSON, e.content_type);
    EXPECT_STREQ("Application/JSON; charset=x", e.content_type_text);
    EXPECT_EQ(0, e.header_line_parse("X-Anything: at all"));
}

TEST(HttpEngineParts, VersionNumbers)
{
    xirr_http_data_processor_oline e;
    struct {
        const char *text;
        int version;
    } rows[] = {{"HTTP/1.0", 10}, {"http/1.1", 11}, {"HTTP/0.9", 0}, {"HTTP/2", 20}, {"HTTP/0", 20}, {"HTTP/x", 20},
                {"FTP/1.0", 20}};
    for (const auto &r : rows) EXPECT_EQ(r.version, e.try_extract_http_version_number(r.text)) << r.text;
    EXPECT_TRUE(qtest::log_has("got bad http version 'FTP/1.0'."));
}

TEST(HttpEngineParts, ContentTypeTable)
{
    EXPECT_EQ(1, xirr_http_content_type_code("text/plain"));
    EXPECT_EQ(2, xirr_http_content_type_code("TEXT/HTML;charset=utf-8"));
    EXPECT_EQ(14, xirr_http_content_type_code("application/octet-stream"));
    EXPECT_EQ(99, xirr_http_content_type_code("image/png"));
    EXPECT_EQ(99, xirr_http_content_type_code("text/plainx"));
    EXPECT_STREQ("application/x-www-form-urlencoded", xirr_http_content_type_text(10));
    for (int code : {0, 3, 9, 15, 99, -1}) EXPECT_STREQ("binary/unknown", xirr_http_content_type_text(code));
}

TEST(HttpEngineSend, RequestsGoOutByteExact)
{
    struct row {
        const char *name;
        int close_requested;
        const char *user, *password;  // NULL: no credentials
        const char *host, *path;
        const char *expected;
    };
    const row rows[] = {
        {"downloader request, path escaped, connection closed after it", 1, nullptr, nullptr, "web.example",
         "/snd/a b\xe9.ogg",
         "GET /snd/a%20b%e9.ogg HTTP/1.1\r\nHost: web.example\r\nContent-Length: 0\r\n"
         "Accept-Encoding: identity\r\nConnection: close\r\n\r\n"},
        {"null path asks for the root, credentials as basic authorization", 0, "Aladdin", "open sesame", "h", nullptr,
         "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
         "Accept-Encoding: identity\r\n\r\n"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        xirr_http_data_processor_oline e;
        e.close_requested = r.close_requested;
        if (r.user) {
            EXPECT_EQ(1, e.set_basic_authenticaion_credentials(r.user, r.password));
        }
        ASSERT_EQ(1, e.start_http_GET(r.host, r.path));
        EXPECT_EQ(r.expected, drain(e));
        EXPECT_EQ(1, e.is_client);
        EXPECT_STREQ("GET", e.sent_method);
        // After Connection: close no further message may start; otherwise the next one goes out.
        EXPECT_EQ(r.close_requested ? 0 : 1, e.start_http_GET(r.host, "/again"));
    }
}

TEST(HttpEngineSend, OverlongCredentialsAreCutAndNeverLogged)
{
    xirr_http_data_processor_oline e;
    std::string secret(70, 's');
    EXPECT_EQ(0, e.set_basic_authenticaion_credentials("bob", secret.c_str()));
    EXPECT_EQ(63u, strlen(e.auth_password));
    EXPECT_TRUE(qtest::log_has("set_basic_authenticaion_credentials()"));
    EXPECT_FALSE(qtest::log_has("sssssssss"));
}

TEST(HttpEngineSend, HeadThatDoesNotFitOrHoldsLineBreaksIsRefused)
{
    xirr_http_data_processor_oline e;
    std::string long_path = "/" + std::string(5990, 'p');
    EXPECT_EQ(0, e.start_http_GET("h", long_path.c_str()));
    EXPECT_TRUE(e.tx_queue.is_empty());
    EXPECT_EQ(0, e.connection_closing);
    EXPECT_EQ(0, e.start_http_GET("h\r\nX-Evil: 1", "/"));
    EXPECT_EQ(0, e.start_http_HEAD("h", "/a\r\nX-Evil: 1"));
    EXPECT_TRUE(e.tx_queue.is_empty());
    EXPECT_EQ(0, e.send_response_301("/x\r\nSet-Cookie: a=b"));
    EXPECT_TRUE(e.tx_queue.is_empty());
    // A head that just fits goes out.
    EXPECT_EQ(1, e.start_http_GET("h", "/ok"));
    EXPECT_FALSE(e.tx_queue.is_empty());
}

namespace {
struct body_source {
    std::string data;
    size_t pos = 0;
    int calls = 0;
    int fail = 0;
};
int give_body(xirr_http_data_processor_oline *, void *user, char *buffer, int maximum)
{
    auto *b = (body_source *)user;
    b->calls++;
    if (b->fail) return -2;
    if (b->pos >= b->data.size()) return -1;
    int n = (int)std::min<size_t>((size_t)maximum, b->data.size() - b->pos);
    memcpy(buffer, b->data.data() + b->pos, (size_t)n);
    b->pos += (size_t)n;
    return n;
}
}  // namespace

TEST(HttpEngineSend, PostBodyOwedRefusesTheNextRequest)
{
    xirr_http_data_processor_oline e;
    body_source b;
    b.data = "";  // the callback has nothing yet: returns -1 at once, owing 10 bytes
    e.user_data = &b;
    e.content_body_get_tx_data = [](xirr_http_data_processor_oline *, void *, char *, int) { return 0; };
    ASSERT_EQ(1, e.start_http_POST("h", "/p", XIRR_HTTP_CONTENT_JSON, 10));
    EXPECT_EQ(0, e.start_http_GET("h", "/q"));
    EXPECT_TRUE(qtest::log_has(
        "Error in xirr_http_data_processor_oline, attempt to 'start_http_GET' without completing previous message."));
    std::string out = drain(e);
    EXPECT_NE(std::string::npos, out.find("Content-Type: application/json; charset=utf-8\r\n"));
    EXPECT_NE(std::string::npos, out.find("Content-Length: 10\r\n"));
}

TEST(HttpEngineSend, PostBodyEndingShortFails)
{
    xirr_http_data_processor_oline e;
    body_source b;
    b.data = "abc";
    e.user_data = &b;
    e.content_body_get_tx_data = give_body;
    EXPECT_EQ(0, e.start_http_POST("h", "/p", XIRR_HTTP_CONTENT_TEXT_PLAIN, 10));
}

TEST(HttpEngineSend, ResponsesToARequestGoOutByteExact)
{
    struct row {
        const char *name;
        const char *request;
        int allow_chunked;
        int content_type;
        const char *expected;
        bool body_read;  // the body callback is asked for data
    };
    const row rows[] = {
        {"ten bytes sent chunked", "GET /x HTTP/1.1\r\n\r\n", 1, XIRR_HTTP_CONTENT_TEXT_PLAIN,
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n"
         "a\r\n0123456789\r\n0\r\n\r\n",
         true},
        {"the answer to HEAD takes no body", "HEAD /x HTTP/1.1\r\n\r\n", 0, XIRR_HTTP_CONTENT_TEXT_HTML,
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 10\r\n\r\n", false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        xirr_http_data_processor_oline e;
        e.allow_chunked_send = r.allow_chunked;
        body_source b;
        b.data = "0123456789";
        e.user_data = &b;
        e.content_body_get_tx_data = give_body;
        e.message_received = [](xirr_http_data_processor_oline *, void *) { return 1; };
        e.message_complete = [](xirr_http_data_processor_oline *, void *) { return 1; };
        std::string req = r.request;
        ASSERT_EQ(1, e.process_all_received_data(req.data(), (int)req.size()));
        ASSERT_EQ(1, e.send_response(200, r.content_type, 10, "OK"));
        EXPECT_EQ(r.expected, drain(e));
        EXPECT_EQ(r.body_read, b.calls > 0);
    }
}

TEST(HttpEngineSend, BadRequestAnswerClosesThenBreaks)
{
    xirr_http_data_processor_oline e;
    int closes = 0;
    e.user_data = &closes;
    e.connection_close = [](xirr_http_data_processor_oline *, void *u) { (*(int *)u)++; };
    ASSERT_EQ(1, e.send_response_400(""));
    e.discard_input = 1;
    EXPECT_EQ("HTTP/1.1 400 Bad request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", drain(e));
    EXPECT_EQ(1, closes);
    EXPECT_EQ(1, e.broken);
    char buf[10];
    EXPECT_EQ(-1, e.get_outgoing_data(buf, sizeof buf));
}

TEST(HttpEngineSend, FixedAnswersUseTheirDefaults)
{
    struct {
        int (*send)(xirr_http_data_processor_oline &);
        const char *start;
    } rows[] = {
        {[](xirr_http_data_processor_oline &e) { return e.send_response_413(nullptr); },
         "HTTP/1.0 413 Content Body Too Large\r\n"},
        {[](xirr_http_data_processor_oline &e) { return e.send_response_415(""); },
         "HTTP/1.0 415 Content Body in Unsupported Format\r\n"},
        {[](xirr_http_data_processor_oline &e) { return e.send_response_501(); }, "HTTP/1.0 501 Unimplemented\r\n"},
        {[](xirr_http_data_processor_oline &e) { return e.send_response_301("/new"); },
         "HTTP/1.0 301 Moved Permanently\r\nLocation: /new\r\n"},
    };
    for (const auto &r : rows) {
        xirr_http_data_processor_oline e;
        e.use_http_1_0 = 1;
        ASSERT_EQ(1, r.send(e));
        EXPECT_EQ(std::string(r.start) + "Content-Length: 0\r\nConnection: close\r\n\r\n", drain(e));
    }
}

TEST(HttpCookies, HeaderParsingAndPrefix)
{
    xirr_http_data_processor_oline e;
    EXPECT_EQ(2, xirr_http_cookie::parse_cookie_header(&e, "a=1; b=2"));
    EXPECT_STREQ("1", xirr_http_cookie::get_incoming_cookie_value(&e, "a"));
    EXPECT_STREQ("2", xirr_http_cookie::get_incoming_cookie_value(&e, "B"));
    EXPECT_EQ(1, xirr_http_cookie::parse_cookie_header(&e, "c=1=2"));
    EXPECT_STREQ("1=2", xirr_http_cookie::get_incoming_cookie_value(&e, "c"));
    EXPECT_EQ(1, xirr_http_cookie::parse_cookie_header(&e, "flag"));
    EXPECT_STREQ("", xirr_http_cookie::get_incoming_cookie_value(&e, "flag"));
    EXPECT_EQ(1, xirr_http_cookie::delete_incoming_cookie(&e, "a"));
    EXPECT_EQ(nullptr, xirr_http_cookie::get_incoming_cookie_value(&e, "a"));

    xirr_http_data_processor_oline p;
    ASSERT_EQ(1, xirr_http_cookie::set_cookie_prefix(&p, "x_"));
    EXPECT_EQ(1, xirr_http_cookie::parse_cookie_header(&p, "x_a=1; b=2"));
    EXPECT_STREQ("1", xirr_http_cookie::get_incoming_cookie_value(&p, "a"));
    EXPECT_EQ(nullptr, xirr_http_cookie::get_incoming_cookie_value(&p, "b"));

    // Through the engine: a Cookie header of a request fills the list.
    xirr_http_data_processor_oline s;
    s.message_received = [](xirr_http_data_processor_oline *, void *) { return 1; };
    s.message_complete = [](xirr_http_data_processor_oline *, void *) { return 1; };
    std::string req = "GET / HTTP/1.1\r\nCookie: sid=42\r\n\r\n";
    ASSERT_EQ(1, s.process_all_received_data(req.data(), (int)req.size()));
    EXPECT_STREQ("42", xirr_http_cookie::get_incoming_cookie_value(&s, "sid"));
}

TEST(HttpCookies, SetCookieLinesAndCaseInsensitiveReplace)
{
    xirr_http_data_processor_oline e;
    xirr_http_cookie::add_outgoing_cookie(&e, "a", "b", "d", 300, 0);
    xirr_fixed_string head;
    ASSERT_EQ(1, xirr_http_cookie::append_set_cookie_headers(&e, &head));
    EXPECT_STREQ("Set-Cookie: a=b; Domain=d; Path=/; Max-Age=300; HttpOnly\r\n", head.c_str());
    xirr_http_cookie::add_outgoing_cookie(&e, "A", "c", "d", 10, 1);
    EXPECT_STREQ("c", xirr_http_cookie::get_outgoing_cookie_value(&e, "a"));
    ASSERT_NE(nullptr, e.outgoing_cookies);
    EXPECT_EQ(nullptr, e.outgoing_cookies->next);
    EXPECT_STREQ("a", e.outgoing_cookies->key);
    xirr_http_cookie::expire_outgoing_cookie(&e, "a", "d");
    head.clear();
    xirr_http_cookie::append_set_cookie_headers(&e, &head);
    EXPECT_STREQ("Set-Cookie: a=; Domain=d; Path=/; Max-Age=0; HttpOnly\r\n", head.c_str());

    // A cookie value holding a line break never reaches a head.
    xirr_http_cookie::add_outgoing_cookie(&e, "evil", "x\r\nLocation: y", "d", 1, 0);
    EXPECT_EQ(0, e.send_response(200, 1, 0, "OK"));
    EXPECT_TRUE(e.tx_queue.is_empty());
}

TEST(HttpCookies, FieldLimitsAndValuesNeverLogged)
{
    xirr_http_cookie c;
    std::string k63(63, 'k'), k64(64, 'k');
    EXPECT_EQ(1, c.set_key(k63.c_str()));
    EXPECT_EQ(0, c.set_key(k64.c_str()));
    EXPECT_EQ(k63, c.key);
    EXPECT_TRUE(qtest::log_has("Error in xirr_http_cookie::set_key() - incoming string '" + k64 + "' too long."));
    std::string v256(256, 'v');
    EXPECT_EQ(0, c.set_value(v256.c_str()));
    EXPECT_TRUE(qtest::log_has("xirr_http_cookie::set_value()"));
    EXPECT_FALSE(qtest::log_has("vvvvvvvv"));
    EXPECT_EQ(1, c.set_domain(nullptr));
    EXPECT_STREQ("", c.domain);
    xirr_http_data_processor_oline e;
    EXPECT_EQ(0, xirr_http_cookie::set_cookie_prefix(&e, std::string(32, 'p').c_str()));
    EXPECT_STREQ("", e.cookie_prefix);
}
