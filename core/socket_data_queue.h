// socket_data_queue.h - xirr_socket_data_queue, a first-in first-out byte queue made of 4072-byte blocks.
//
// Data waiting to go out on a socket (or just come in) is appended at the tail and drained from the
// head in pieces. Blocks are recycled through one process-wide free list (guarded by a mutex, so queues
// on different threads may coexist; one queue is still used by one thread at a time), so a busy queue
// stops allocating once enough blocks exist. A queue may be limited to a number of blocks: an append
// that would pass the limit fails and raises `overflow`.
//
// A block leaves the queue only when it was filled completely and read completely; it is released the
// moment its last byte is read, so a read that ends exactly on a block boundary never strands the
// blocks behind it. A drained block that is not full stays at the head: appends still go into it.
#pragma once

#include <cstdint>

#include "fixed_string.h"

#define XIRR_SOCKET_DATA_BLOCK_DATA 4072

struct xirr_socket_data_block {
    int32_t write_pos;   // bytes written into data (0..4072)
    int32_t read_pos;    // bytes already taken out of data (0..write_pos)
    xirr_socket_data_block *next;  // next block of the queue or of the free list; owned by that list
    char data[XIRR_SOCKET_DATA_BLOCK_DATA];
};

// Takes a block from the free list (allocating one when the list is empty), header cleared and the
// first data byte 0. Cannot fail short of the allocator ending the process. The caller owns the block
// until it hands it back with xirr_socket_data_queue_release_block.
xirr_socket_data_block *xirr_socket_data_queue_take_block();
// Puts a block on the free list (never returned to the system). NULL is ignored.
void xirr_socket_data_queue_release_block(xirr_socket_data_block *block);
// Number of blocks on the free list now (for tests and the status report).
int32_t xirr_socket_data_queue_free_count();

class xirr_socket_data_queue {
public:
    xirr_socket_data_block *head = nullptr;         // oldest block (read here), or NULL; owned by the queue
    xirr_socket_data_block *write_block = nullptr;  // block receiving appends; NULL when the last is full or none
    int32_t max_blocks = 0;   // limit on block_count; below 1 means unlimited (the HTTP engine sets -1)
    int32_t block_count = 0;  // blocks in the queue
    int32_t overflow = 0;     // 1 after an append failed at the limit; 0 again when a block is added or released

    xirr_socket_data_queue() = default;
    // All blocks go to the free list.
    ~xirr_socket_data_queue();
    xirr_socket_data_queue(const xirr_socket_data_queue &) = delete;
    xirr_socket_data_queue &operator=(const xirr_socket_data_queue &) = delete;

    // 1 when the byte was queued; 0 when the block limit is reached (overflow is then 1).
    int append_byte(uint8_t byte);
    // Bytes appended; stops at the first byte that fails. NULL data appends nothing.
    int append_data(const void *data, int length);
    // Bytes appended from NUL-terminated text (the NUL is not queued). NULL appends nothing.
    int append_string(const char *text);
    // Moves up to maximum bytes into buffer and removes them; returns the count (0 for a NULL buffer).
    int read_block(void *buffer, int maximum);
    // Takes one line into out: the line feed ends it and is removed but not stored; a partial line at
    // the end of the queue is taken as well; stops at 5999 characters. Returns the characters stored
    // (0 for an empty line and for an empty queue; out is untouched when nothing is queued).
    int get_line(xirr_fixed_string &out);
    // Copies everything queued into out without removing it. 1 when everything was copied (or no block
    // exists: out untouched); 0 on an empty head, a zero byte, or when out reaches 5999 characters.
    int copy_text_without_remove(xirr_fixed_string &out);
    // 1 when there is no block, or one block with nothing unread; else 0.
    int is_empty() const;
    // Number of unread bytes.
    int get_data_size() const;
    // Bytes that can still be appended under the limit; -1 when max_blocks is negative.
    int get_remaining_space() const;
    // All blocks to the free list; write_block NULL, block_count 0, overflow 0; the limit stays.
    void clear();

private:
    // Appends a fresh block; 0 (overflow set) at the limit.
    int add_block();
    // Unlinks the drained full head block and hands it to the free list.
    void release_head();
};
