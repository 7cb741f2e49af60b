// stream_framing_fuzz.cpp - the game stream framing over foreign bytes, fed whole and again in pieces
// of sizes the input picks. Every event must keep the sink's contract, and the pieces must not change
// what the player sees: the same text, the same records and echo switches in the same order, and the
// same number of bells (a bell rings as it is read, so only its place among the text may move).
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "stream_framing.h"

namespace {

struct recording_sink : xirr_stream_sink {
    std::vector<std::string> events;  // "T" + text (runs joined), "R" + name + "\n" + data, "N", "H"
    int bells = 0;
    int batch_depth = 0;

    void text_event(const char *text, int32_t length)
    {
        if (events.empty() || events.back()[0] != 'T') events.push_back("T");
        events.back().append(text, (size_t)length);
    }
    void route_text(const char *text, int32_t length) override
    {
        FUZZ_CHECK(batch_depth == 1);
        FUZZ_CHECK(length >= 1 && length <= XIRR_STREAM_RUN_SIZE);
        text_event(text, length);
    }
    void process_tagged_data(const char *name, const char *data, int32_t length) override
    {
        FUZZ_CHECK(batch_depth == 1);
        size_t name_length = strlen(name);
        FUZZ_CHECK(name_length <= XIRR_STREAM_NAME_MAX);
        FUZZ_CHECK(length >= 0 && length < XIRR_STREAM_DATA_SIZE && data[length] == 0);
        for (int32_t i = 0; i < length; i++) FUZZ_CHECK(data[i] != '\r' && data[i] != ';');
        std::string e = "R";
        e.append(name, name_length);
        e.push_back('\n');
        e.append(data, (size_t)length);
        events.push_back(e);
    }
    void set_normal_entry() override { events.push_back("N"); }
    void set_hidden_entry() override { events.push_back("H"); }
    void ring_bell() override { bells++; }
    void begin_socket_batch() override { FUZZ_CHECK(batch_depth++ == 0); }
    void end_socket_batch() override { FUZZ_CHECK(--batch_depth == 0); }
};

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
    uint32_t split_seed = in.ConsumeIntegral<uint32_t>();
    int32_t largest_piece = in.ConsumeIntegralInRange<int32_t>(1, 20000);
    std::string stream = in.ConsumeRemainingBytesAsString();

    // Framing objects hold 15 KB of record data; keep them off the stack as the frame does.
    recording_sink whole_sink, split_sink;
    auto *whole = new xirr_stream_framing(&whole_sink);
    auto *split = new xirr_stream_framing(&split_sink);

    whole->process_socket_data(stream.data(), (int32_t)stream.size());

    uint32_t x = split_seed | 1;
    size_t at = 0;
    while (at < stream.size()) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        size_t piece = 1 + x % (uint32_t)largest_piece;
        if (piece > stream.size() - at) piece = stream.size() - at;
        split->process_socket_data(stream.data() + at, (int32_t)piece);
        at += piece;
    }
    // An empty piece is still bracketed and changes nothing.
    split->process_socket_data(stream.data(), 0);

    FUZZ_CHECK(whole_sink.events == split_sink.events);
    FUZZ_CHECK(whole_sink.bells == split_sink.bells);
    FUZZ_CHECK(whole->stream_state == split->stream_state);
    delete whole;
    delete split;
    return 0;
}
