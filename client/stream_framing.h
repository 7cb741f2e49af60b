// stream_framing.h - xirr_stream_framing, the state machine that cuts the game server's byte stream into
// text runs, tagged records, telnet echo switches and bells.
//
// The server sends one byte stream: text with ANSI escapes, records framed with semicolons
// (";sNAME;DATA;eNAME;" and ";tNAME;"), ";;" for a literal semicolon, BEL, and a few telnet commands.
// The stream arrives in pieces of any size, so everything that can span two pieces (the state, the
// names, the data of an open record) lives in this object; a text run never waits for the next piece.
// The game connection (game_connection.h) owns one framing object; the main frame receives its events,
// and the connection's own, through xirr_stream_sink. The framing itself needs no toolkit and does no
// allocation.
#pragma once

#include <cstdint>

// Values of xirr_stream_framing::stream_state.
constexpr int32_t STREAM_TEXT = 1;             // at connect, after close, after every record or marker
constexpr int32_t STREAM_TELNET_COMMAND = 10;  // after IAC (0xFF) in text
constexpr int32_t STREAM_TELNET_OPTION = 11;   // after IAC and one of WILL, WONT, DO, DONT
constexpr int32_t STREAM_SEMICOLON = 20;       // after ";" in text, and after the ";" that ends a record's data
constexpr int32_t STREAM_START_NAME = 21;      // after ";s"
constexpr int32_t STREAM_END_NAME = 22;        // after ";e"
constexpr int32_t STREAM_DATA = 23;            // after the ";" that ends a start name
constexpr int32_t STREAM_SHORT_NAME = 30;      // after ";t"

// Longest text run handed to route_text at once.
constexpr int32_t XIRR_STREAM_RUN_SIZE = 2560;
// Record names hold at most 63 bytes; the 64th byte abandons the record. The array keeps room for the
// 64 bytes that the warning shows and their NUL.
constexpr int32_t XIRR_STREAM_NAME_SIZE = 65;
constexpr int32_t XIRR_STREAM_NAME_MAX = 63;
// Record data holds at most 14999 bytes (carriage returns dropped); the 15000th drops the record.
constexpr int32_t XIRR_STREAM_DATA_SIZE = 15000;

// What the framing reports. The main frame implements it; the pointers passed in are only valid during
// the call (they point into the framing's buffers or the caller's piece) and are never owned by the sink.
class xirr_stream_sink {
public:
    virtual ~xirr_stream_sink() = default;
    // One run of game text, 1 to 2560 bytes. length is authoritative: text is not NUL-terminated and may
    // hold NUL bytes.
    virtual void route_text(const char *text, int32_t length) = 0;
    // One complete record: name NUL-terminated (at most 63 bytes), data NUL-terminated ("" for a record
    // without data) with length bytes, carriage returns already removed. It comes as soon as the data
    // ends, before the end marker is read; a handler that resets the framing (a client message) may do
    // so here, and the end marker is still consumed.
    virtual void process_tagged_data(const char *name, const char *data, int32_t length) = 0;
    // IAC DO ECHO: the input line goes back to normal, visible entry.
    virtual void set_normal_entry() = 0;
    // IAC DONT ECHO: the input line switches to hidden (password) entry (a "\n" run comes first).
    virtual void set_hidden_entry() = 0;
    // BEL in text: the system bell. It rings as it is read; the text before it in the same run is handed
    // on when the run ends.
    virtual void ring_bell() = 0;
    // Bracket every piece, also an empty one: the frame clears and then refreshes its displays once per
    // piece, not once per run.
    virtual void begin_socket_batch() {}
    virtual void end_socket_batch() {}

    // The game connection's own events (game_connection.h); the framing never sends them.
    // A connect begins (before the name lookup): the frame says "Connecting to server...".
    virtual void show_connecting() {}
    // Connected, TLS done, the identification line queued. notice is a sentence for the player ("" for
    // none): a server trusted on first use is named once.
    virtual void show_connected(const char *notice) { (void)notice; }
    // The connection ended or could not be made, reported once with the text for the player. The socket
    // is already closed, the framing back to text and the outgoing buffer empty.
    virtual void show_connection_closed(const char *reason) { (void)reason; }
};

class xirr_stream_framing {
public:
    // sink must outlive the framing; it is not owned.
    explicit xirr_stream_framing(xirr_stream_sink *sink);

    // Frames one piece of count bytes (nothing is read when count < 1 or bytes is NULL). Calls
    // begin_socket_batch first and end_socket_batch last, every text run of the piece in between.
    // Cannot fail; malformed input only logs warnings at debug level 2 and above.
    void process_socket_data(const char *bytes, int32_t count);

    // The same for a reader with a time budget: frames the piece until it ends or until the wall clock
    // (xirr_gettimeofday_useconds) has reached deadline_us, checked after every record and every full
    // text run, and returns the number of bytes used (count when the whole piece was framed, 0 only
    // when count < 1). The caller frames the rest later, in stream order, before any newer byte; the
    // state that spans pieces makes the split invisible, and every text run is handed on before the
    // call returns. A deadline already past still frames up to the first record or full run, so every
    // call makes progress. Brackets the call with the batch events like process_socket_data.
    int32_t process_socket_data_until(const char *bytes, int32_t count, int64_t deadline_us);

    // Back to plain text with nothing else touched: on connect, on close.
    void set_text_state() { stream_state = STREAM_TEXT; }
    // Before the client prints a message of its own: back to plain text and both names emptied (the data
    // and its length are left alone). A record being read is abandoned; its remaining bytes read as text.
    void reset_to_text();

    // The state is public: the frame reads it (a plain record owned by the frame).
    int32_t stream_state;
    uint8_t telnet_command;                     // the command byte that followed IAC
    char start_tag_name[XIRR_STREAM_NAME_SIZE];  // name after ";s" or ";t"; empty when no record is open
    char end_tag_name[XIRR_STREAM_NAME_SIZE];    // name after ";e"; empty outside an end marker
    int32_t tag_length;                          // bytes stored so far in the name or data being read
    char tag_data[XIRR_STREAM_DATA_SIZE];        // data of the record being read, NUL-terminated when complete

private:
    struct text_run;
    // The work of each state (stream_framing.cpp).
    int text_bytes(text_run &run, const unsigned char *&p, const unsigned char *end, bool bounded);
    void telnet_command_byte(unsigned char c);
    void telnet_option_byte(text_run &run, unsigned char c);
    void semicolon_byte(text_run &run, unsigned char c);
    int start_name_byte(unsigned char c);
    int data_bytes(const unsigned char *&p, const unsigned char *end);
    void end_name_byte(unsigned char c);
    int append_name_byte(char *name, unsigned char c);
    void log_semicolon_warning();

    xirr_stream_sink *sink;
    const char *piece = nullptr;  // the piece being framed (for the warning dump); NULL between calls
    int32_t piece_count = 0;
};
