// outgoing_buffer.cpp - whole-line appends to the outgoing buffer and removal of written bytes.
#include "outgoing_buffer.h"

#include <cstring>

#include "debug_log.h"

char outgoing_buffer[XIRR_OUTGOING_BUFFER_SIZE];
int32_t outgoing_length;

// Measures the room for the text plus its optional line feed before copying any byte, so a refused
// append leaves the buffer unchanged. Example: with length 9995, a 5-byte line needs 6 bytes, but
// only 5 are free, so it is refused.
static int append_bytes(const char *text, size_t n, int with_line_feed)
{
    size_t need = n + (with_line_feed ? 1 : 0);
    size_t room = (size_t)(XIRR_OUTGOING_BUFFER_SIZE - outgoing_length);
    if (need > room) {
        XIRR_LOG(2, "Error in append_outgoing_string() - not enough space in outgoing buffer?\n");
        return 0;
    }
    memcpy(outgoing_buffer + outgoing_length, text, n);
    outgoing_length += (int32_t)n;
    if (with_line_feed) outgoing_buffer[outgoing_length++] = '\n';
    return 1;
}

int append_outgoing_line(const char *text)
{
    // A NULL line is treated as empty, so only a line feed is appended.
    if (!text) text = "";
    return append_bytes(text, strlen(text), 1);
}

int append_outgoing_string(const char *text)
{
    // A NULL string stores nothing and still reports success.
    if (!text) return 1;
    return append_bytes(text, strlen(text), 0);
}

void xirr_outgoing_buffer_clear() { outgoing_length = 0; }

void xirr_outgoing_buffer_consume(int32_t n)
{
    if (n <= 0) return;
    // Consuming the whole length or more empties the buffer without moving anything. Otherwise,
    // with length 100 and n 30, the last 70 bytes move to the front and the length becomes 70.
    if (n >= outgoing_length) {
        outgoing_length = 0;
        return;
    }
    memmove(outgoing_buffer, outgoing_buffer + n, (size_t)(outgoing_length - n));
    outgoing_length -= n;
}
