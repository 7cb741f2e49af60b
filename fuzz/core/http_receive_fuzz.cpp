// http_receive_fuzz.cpp - the HTTP engine's receiving side over foreign bytes, as a client reading the
// web host's response to a GET or HEAD and as a server reading a request: fed whole by one engine and
// in pieces by another. The fields stay terminated, a body never runs past its Content-Length, and the
// pieces change nothing the owner is told.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "http_data_processor.h"

namespace {

struct recorder {
    std::vector<std::string> events;  // "M..." headers, "B" + body bytes (joined), "C..." complete, "X" close
    int refuse_at = -1;               // message_received refuses the n-th message (-1 never)
    int64_t body_this_message = 0;
    int messages = 0;
};

template <size_t N> void check_field(const char (&field)[N]) { FUZZ_CHECK(memchr(field, 0, N) != nullptr); }

std::string describe(xirr_http_data_processor_oline *e)
{
    check_field(e->version_text);
    check_field(e->transfer_encoding);
    check_field(e->content_type_text);
    check_field(e->reason);
    check_field(e->method);
    check_field(e->host);
    check_field(e->path);
    check_field(e->query);
    FUZZ_CHECK(e->content_length >= -1);
    FUZZ_CHECK(e->line.size() <= XIRR_FIXED_STRING_SIZE - 1);
    return std::to_string(e->status) + " " + e->method + " " + e->host + " /" + e->path + " ?" + e->query + " " +
           std::to_string(e->content_length) + " " + std::to_string(e->rx_chunked) + " " + e->reason;
}

int on_message_received(xirr_http_data_processor_oline *e, void *user)
{
    recorder *r = (recorder *)user;
    r->events.push_back("M" + describe(e));
    r->body_this_message = 0;
    return r->messages++ != r->refuse_at;
}

int on_message_complete(xirr_http_data_processor_oline *e, void *user)
{
    recorder *r = (recorder *)user;
    r->events.push_back("C" + describe(e));
    r->body_this_message = 0;
    return 1;
}

int on_content(xirr_http_data_processor_oline *e, void *user, const char *data, int length)
{
    recorder *r = (recorder *)user;
    FUZZ_CHECK(length > 0);
    r->body_this_message += length;
    // A body with a length never delivers more than it.
    if (e->content_length >= 0 && !e->rx_chunked) FUZZ_CHECK(r->body_this_message <= e->content_length);
    if (r->events.empty() || r->events.back()[0] != 'B') r->events.push_back("B");
    r->events.back().append(data, (size_t)length);
    return 1;
}

void on_close(xirr_http_data_processor_oline *, void *user) { ((recorder *)user)->events.push_back("X"); }

void set_up(xirr_http_data_processor_oline *e, recorder *r, int role)
{
    e->user_data = r;
    e->message_received = on_message_received;
    e->message_complete = on_message_complete;
    e->content_data_received = on_content;
    e->connection_close = on_close;
    if (role == 1) FUZZ_CHECK(e->start_http_GET("127.0.0.1", "/soundpack/manifest.gz"));
    if (role == 2) FUZZ_CHECK(e->start_http_HEAD("127.0.0.1", "/soundpack/a.ogg"));
    // The request goes out first, as it does on a connection.
    char out[4096];
    while (e->get_outgoing_data(out, (int)sizeof out) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    FuzzedDataProvider in(data, size);
    int role = in.ConsumeIntegralInRange<int>(0, 2);  // 0 server, 1 client after GET, 2 client after HEAD
    int refuse_at = in.ConsumeIntegralInRange<int>(-1, 3);
    uint32_t x = in.ConsumeIntegral<uint32_t>() | 1;
    int largest_piece = in.ConsumeIntegralInRange<int>(1, 5000);
    std::string wire = in.ConsumeRemainingBytesAsString();

    recorder whole_events, split_events;
    whole_events.refuse_at = split_events.refuse_at = refuse_at;
    auto *whole = new xirr_http_data_processor_oline();
    auto *split = new xirr_http_data_processor_oline();
    set_up(whole, &whole_events, role);
    set_up(split, &split_events, role);

    int whole_result = wire.empty() ? -1 : whole->process_all_received_data(wire.data(), (int)wire.size());
    FUZZ_CHECK(whole_result >= -1 && whole_result <= 1);
    whole->finish();

    size_t at = 0;
    while (at < wire.size()) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        size_t piece = 1 + x % (uint32_t)largest_piece;
        if (piece > wire.size() - at) piece = wire.size() - at;
        split->process_all_received_data(wire.data() + at, (int)piece);
        at += piece;
    }
    split->finish();

    std::string whole_seen, split_seen;
    for (const std::string &e : whole_events.events) whole_seen += e + "|";
    for (const std::string &e : split_events.events) split_seen += e + "|";
    FUZZ_CHECK_SAME(whole_seen, split_seen);
    FUZZ_CHECK(whole->broken == split->broken && whole->discard_input == split->discard_input);

    // Whatever the server side queued (a 400 answer) can be drained.
    char out[1024];
    int guard = 0;
    while (whole->get_outgoing_data(out, (int)sizeof out) > 0) FUZZ_CHECK(++guard < 10000);
    delete whole;
    delete split;
    return 0;
}
