// selection_reader.h - reads the text of an X selection (the clipboard or the primary selection) from the
// program that holds it, one step at a time, never waiting on that program.
//
// The holder of a selection is another program (or this one): it may answer at once, answer "no", never
// answer, send a little or send gigabytes. So the reader talks to the X server on a connection of its
// own, asks, and then only looks at what has arrived whenever the caller steps it (from the main loop,
// which goes on drawing and taking keys meanwhile, and which answers for this program when it holds the
// selection itself). It reads at most XIRR_SELECTION_MAX_BYTES, also of a text sent in pieces (the X
// "INCR" transfer), and gives up XIRR_SELECTION_DEADLINE_MS after the first question. The text is
// asked for as UTF8_STRING and, when the holder refuses that, as STRING (Latin-1); the bytes are left
// to the caller to decode and clean.
//
// Any program on the X server can send events to the reader's window, as many as it likes (the holder
// knows the window, and others can find it). So a step takes at most XIRR_SELECTION_STEP_MAX events and
// answers from the connection and reads it only when what it has read is used up: whatever arrives, a
// step costs a bounded time and the events waiting in this program a bounded memory, and an event the
// read does not want is dropped as it is taken. What a flood leaves unread waits in the X server, until
// the read ends and the connection is closed.
//
// Main thread only. The reader owns its connection and closes it when the read ends (whatever the
// outcome), at end() or at its destruction.
#pragma once

#include <cstddef>
#include <cstdint>

// The most a read takes of a selection: the input line sends at most 4999 characters and a character
// takes at most 4 bytes in UTF-8. The rest of a bigger text is never transferred, so a clipboard of any
// size costs this program this much memory and a step or two.
#define XIRR_SELECTION_MAX_BYTES (4 * 4999)
// How long the holder has to send its text, from the first question to the last byte. A program on the
// same desktop answers within milliseconds; one that has hung or never answers leaves the paste waiting
// this long, and the player's keys wait with it (they are kept, not lost).
#define XIRR_SELECTION_DEADLINE_MS 1000
// What a step takes at most from the connection, events and answers together. A holder's transfer needs
// one or two a step; the rest of a step's share is for the events it drops.
#define XIRR_SELECTION_STEP_MAX 64

enum xirr_selection_name : int32_t {
    XIRR_SELECTION_CLIPBOARD,  // what Control+V pastes
    XIRR_SELECTION_PRIMARY,    // the last text selected anywhere: what the middle button pastes
};

enum xirr_selection_state : int32_t {
    XIRR_SELECTION_IDLE,       // nothing asked yet
    XIRR_SELECTION_WAITING,    // asked: step again
    XIRR_SELECTION_TEXT,       // the text is in bytes (possibly empty; cut when cut is 1)
    XIRR_SELECTION_NO_TEXT,    // no program holds the selection, or it refused both forms of text
    XIRR_SELECTION_TIMED_OUT,  // the holder had not sent its text by the deadline; what came is dropped
    XIRR_SELECTION_FAILED,     // the X server could not be reached
};

struct _XDisplay;
struct xcb_connection_t;

class xirr_selection_reader {
public:
    xirr_selection_reader() = default;
    ~xirr_selection_reader() { end(); }
    xirr_selection_reader(const xirr_selection_reader &) = delete;
    xirr_selection_reader &operator=(const xirr_selection_reader &) = delete;

    // Forgets any earlier read, opens a connection to the X server that same_server_as is connected to
    // (the toolkit's display; NULL: the one DISPLAY names) and asks the holder of which for its text.
    // Returns the state: WAITING, or at once NO_TEXT (nobody holds the selection) or FAILED.
    int32_t begin(_XDisplay *same_server_as, xirr_selection_name which, int64_t now_ms);
    // Takes what the holder has sent since the last step, at most XIRR_SELECTION_STEP_MAX events and
    // answers, without waiting for more, and gives up once now_ms has reached the deadline. Returns the
    // state; a finished read closes the connection.
    int32_t step(int64_t now_ms);
    // The connection's descriptor while waiting (to wait on it for what the holder sends); -1 otherwise.
    int fd() const;
    // Closes the connection; the state and the text read stay until the next begin.
    void end();

    int32_t state = XIRR_SELECTION_IDLE;
    int32_t latin1 = 0;  // 1: the text came as STRING (Latin-1); 0: as UTF8_STRING
    int32_t cut = 0;     // 1: the holder had more than XIRR_SELECTION_MAX_BYTES; only the start was read
    size_t size = 0;     // bytes of text in bytes
    int32_t last_step_taken = 0;  // events and answers the last step took: at most XIRR_SELECTION_STEP_MAX
    char bytes[XIRR_SELECTION_MAX_BYTES];

private:
    void ask(uint32_t target);
    void take_event(const void *event);
    // The read of the property, asked for (the answer is taken by a later step). A read already under
    // way takes the new value too.
    void read_property();
    // The property read: the holder's answer to the question, or a piece of a transfer in pieces. The
    // reply is NULL when the server refused the read.
    void take_property(const void *reply);
    void finish(int32_t how);

    xcb_connection_t *x = nullptr;  // owned: the reader's own connection
    uint32_t window = 0, selection = 0, property = 0;
    uint32_t utf8_atom = 0, incr_atom = 0, asked = 0;
    int32_t in_pieces = 0;      // the holder is sending the text in pieces (INCR)
    uint32_t reading = 0;       // the request that reads the property, while its answer is to come; 0 none
    int32_t read_again = 0;     // a new piece was announced while the read was under way
    int64_t deadline_ms = 0;
};
