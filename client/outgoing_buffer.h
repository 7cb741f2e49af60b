// outgoing_buffer.h - the 10000-byte buffer every line for the game server goes through.
//
// Lines go in whole or not at all: a line that does not fit together with its line feed is refused
// (logged; the caller tells the player), so nothing is ever cut or glued to the next line. The socket
// handler writes from the front and drops what was written.
#pragma once

#include <cstdint>

#define XIRR_OUTGOING_BUFFER_SIZE 10000

extern char outgoing_buffer[XIRR_OUTGOING_BUFFER_SIZE];
extern int32_t outgoing_length;

// Appends text and a line feed. 1 when stored, 0 when refused for lack of room (buffer unchanged).
int append_outgoing_line(const char *text);
// Appends text without a line feed, whole or not at all. 1 when stored, 0 when refused.
int append_outgoing_string(const char *text);
// Empties the buffer.
void xirr_outgoing_buffer_clear();
// Drops the first n bytes (those written); the rest moves to the front in order.
void xirr_outgoing_buffer_consume(int32_t n);
