// http_data_processor.h - xirr_http_data_processor_oline, an incremental HTTP/1.0 and 1.1 message engine.
//
// The engine owns no socket: its owner feeds it the bytes read from a connection
// (process_received_data / process_all_received_data) and drains what it must send from tx_queue
// (get_outgoing_data). One object works as a client (it sends a request and parses the response) or as
// a server (it parses a request and answers); the first request it sends makes it a client.
// Receiving is in http_receive.cpp, sending in http_send.cpp, cookies in http_cookie.cpp.
//
// Header lines are assembled byte by byte; body bytes are handed to content_data_received in spans
// straight out of the caller's buffer (no copy). Lengths and counters are 64-bit and parsed with range
// checks. One engine is used by one thread; callbacks run on that thread inside the calls above.
#pragma once

#include <cstdint>

#include "fixed_string.h"
#include "socket_data_queue.h"

class xirr_http_data_processor_oline;
struct xirr_http_cookie;

// Content-type codes (xirr_http_content_type_text gives the text of a code).
#define XIRR_HTTP_CONTENT_TEXT_PLAIN   1
#define XIRR_HTTP_CONTENT_TEXT_HTML    2
#define XIRR_HTTP_CONTENT_FORM         10
#define XIRR_HTTP_CONTENT_XML          11
#define XIRR_HTTP_CONTENT_RSS          12
#define XIRR_HTTP_CONTENT_JSON         13
#define XIRR_HTTP_CONTENT_OCTET_STREAM 14
#define XIRR_HTTP_CONTENT_UNKNOWN      99

// The type is the text up to the first NUL, tab, space or ';', compared without regard to case; 99 when
// it is not in the table. Cannot fail.
int xirr_http_content_type_code(const char *text);
// The text of a code; "binary/unknown" for any code outside the table. Never NULL.
const char *xirr_http_content_type_text(int code);

// Callbacks. user is the engine's user_data.
typedef void (*xirr_http_connection_close_fn)(xirr_http_data_processor_oline *engine, void *user);
// The headers (message_received) or the whole message (message_complete) arrived: 1 ok, 0 abort.
typedef int (*xirr_http_message_fn)(xirr_http_data_processor_oline *engine, void *user);
// Body bytes (a span of the caller's buffer, valid during the call only): 1 ok, 0 abort.
typedef int (*xirr_http_content_data_fn)(xirr_http_data_processor_oline *engine, void *user, const char *data,
                                         int length);
// Body bytes to send: bytes placed in buffer, 0 none yet, -1 end of body, below -1 error.
typedef int (*xirr_http_tx_data_fn)(xirr_http_data_processor_oline *engine, void *user, char *buffer,
                                    int maximum);

class xirr_http_data_processor_oline {
public:
    // ---- [owner settings (0 by default)] --------------------------------------------------------
    int32_t send_expect_continue;  // requests carry "Expect: 100-continue"
    int32_t use_http_1_0;          // speak "HTTP/1.0" in what is sent
    int32_t allow_chunked_send;    // a body whose length is not given may be sent chunked

    // ---- [engine state] -------------------------------------------------------------------------
    int32_t broken;                // a fatal error happened; every further call fails
    int32_t discard_input;         // a "Bad Request" answer is queued: input is swallowed
    int32_t is_client;             // a request was started (client role); 0 = server role
    int64_t tx_body_remaining;     // body bytes still owed by the body callback; negative = length not given
    int32_t close_after_send;      // server role: close once the queued output is sent
    int32_t connection_closing;    // "Connection: close" sent or received; no further message may start
    int32_t close_requested;       // owner setting (or the 400 answer): ask for "Connection: close"
    int32_t tx_chunked;            // the body being sent is chunked
    int32_t rx_chunked;            // the body being received is chunked
    int32_t chunk_state;           // 1 size line, 2 chunk data, 3 empty line after data, 4 trailer
    int64_t chunk_remaining;       // bytes left in the current chunk
    int32_t in_body;               // headers done, body bytes being received
    int64_t body_received;         // body bytes received so far
    char sent_method[32];          // method of the last request sent
    xirr_fixed_string line;        // the line being assembled (at most 5999 characters)
    int32_t line_complete;         // line holds a complete line
    int32_t previous_byte;         // last byte seen by the line assembly, 0 after a line ended
    char version_text[32];
    int32_t version;               // 10 HTTP/1.0, 11 HTTP/1.1, 0 below 1.0, 20 other or unknown
    int32_t expect_continue;       // the request carried "Expect: 100-continue"
    char transfer_encoding[256];   // commas and semicolons turned into blanks
    char content_type_text[64];
    int32_t content_type;
    int32_t status;                // status code of a response; 0 for a request
    char reason[256];
    char method[32];               // method of a request
    char host[256];                // host of a request (absolute target or Host header)
    char path[256];                // path of a request without its leading slashes
    char query[256];               // query of a request (after '?')
    int64_t content_length;        // Content-Length, -1 when absent
    int32_t line_count;            // lines of the current message seen
    int32_t start_line_seen;
    xirr_fixed_string start_line;
    void *user_data;               // passed to every callback; not owned
    xirr_http_connection_close_fn connection_close;
    xirr_http_message_fn message_received;
    xirr_http_message_fn message_complete;
    xirr_http_content_data_fn content_data_received;
    xirr_http_tx_data_fn content_body_get_tx_data;
    char auth_user[64];            // Basic authorization; never logged
    char auth_password[64];
    char cookie_prefix[32];
    xirr_http_cookie *incoming_cookies;  // owned lists, newest first
    xirr_http_cookie *outgoing_cookies;  // owned list, newest first
    xirr_socket_data_queue tx_queue;     // everything to be sent, no block limit

    xirr_http_data_processor_oline();
    ~xirr_http_data_processor_oline();
    xirr_http_data_processor_oline(const xirr_http_data_processor_oline &) = delete;
    xirr_http_data_processor_oline &operator=(const xirr_http_data_processor_oline &) = delete;

    // Ready for a new exchange: flags, line and message fields cleared, cookie lists deleted, tx_queue
    // emptied; callbacks, user_data, credentials and the cookie prefix stay.
    void reset();
    // Clears only the fields of the received message.
    void reset_message_fields();

    // ---- [receiving (http_receive.cpp)] ---------------------------------------------------------
    // 1 all bytes consumed; -1 for a length below 1 or an error; 0 when the engine started discarding.
    int process_all_received_data(const char *data, int length);
    // Bytes consumed (0 is possible while progress is made), or -1.
    int process_received_data(const char *data, int length);
    // End of the connection's input: completes a body that runs until the close (when at least one of
    // its bytes arrived) and queues the last chunk of a finished chunked body being sent.
    void finish();
    // 1 while the body being received has neither a length nor chunks, so only the close ends it.
    int body_runs_until_close() const;
    // 0 accepted, 1 fatal, 2 bad header line.
    int header_line_parse(const char *text);
    int parse_request_line(const char *text);  // 1 parsed, 0 not
    int parse_status_line(const char *text);   // 1 parsed, 0 not
    int try_extract_http_version_number(const char *text);
    int message_has_body();

    // Callback wrappers: each does nothing and returns 0 when its callback is not set.
    int call_message_complete();
    int call_content_data_received(const char *data, int length);
    int call_connection_close();
    int end_of_request_headers();

    // ---- [sending (http_send.cpp)] --------------------------------------------------------------
    // Each returns 1 when the head was queued, 0 when refused (nothing queued): a message still owed, a
    // closing or broken engine, a head that does not fit in 5999 characters, or a field holding CR or LF.
    int start_http_GET(const char *host, const char *path);
    int start_http_HEAD(const char *host, const char *path);
    int start_http_POST(const char *host, const char *path, int content_type_code, int64_t content_length);
    int send_response_100();
    int send_response_400(const char *reason_text);
    int send_response_301(const char *location);
    int send_response_413(const char *reason_text);
    int send_response_415(const char *reason_text);
    int send_response_501();
    int send_response(int status_code, int content_type_code, int64_t length, const char *reason_text);

    void append_common_headers(xirr_fixed_string *head, int is_request, int64_t length);
    // 1 ok (or nothing more for now), 0 when the body callback failed or ended short.
    int fill_content_body();
    // Bytes placed in buffer, 0 nothing to send, -1 failure.
    int get_outgoing_data(char *buffer, int size);
    // 1 when both fitted (each is stored cut to 63 characters in any case). Neither is ever logged.
    int set_basic_authenticaion_credentials(const char *user, const char *password);
    // 1 refuse, 0 go ahead.
    int refuse_new_message(const char *name);
    const char *get_http_version_text() const;

private:
    int assemble_line(const char *data, int length);
    int complete_message();
    int process_body(const char *data, int length);
    int process_chunked(const char *data, int length);
    int queue_head(const char *name, xirr_fixed_string *head);
    int start_request(const char *name, const char *method_name, const char *host_name, const char *target,
                      int escape, int content_type_code, int64_t length);
    int send_fixed_response(const char *name, int status_code, const char *reason_text, const char *fallback,
                            const char *location);
    void clear_flags();
};
