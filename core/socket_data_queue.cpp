// socket_data_queue.cpp - the block queue of socket data and its process-wide free list of blocks.
//
// The free list only grows: a busy program reaches a steady number of blocks and stops allocating.
// It is guarded by a mutex because the updater thread and any other queue owner may take and release
// blocks at the same time; the lock is held for a pointer swap only.
#include "socket_data_queue.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "debug_log.h"

#define QUEUE_WARN(text) xirr_warning(text, XIRR_WARN_MISUSE, XIRR_SUB_SOCKET)

// Guards free_list and free_list_count together; held only for a single push or pop.
static std::mutex free_list_mutex;
static xirr_socket_data_block *free_list = nullptr;  // spare blocks, owned, never returned to the system
static int32_t free_list_count = 0;

xirr_socket_data_block *xirr_socket_data_queue_take_block()
{
    xirr_socket_data_block *block = nullptr;
    {
        std::lock_guard<std::mutex> lock(free_list_mutex);
        // Pops under the lock; a new block is allocated after the lock is dropped, so other
        // threads do not wait on the allocator.
        if (free_list) {
            block = free_list;
            free_list = block->next;
            free_list_count--;
        }
    }
    if (!block) block = new xirr_socket_data_block;  // allocation failure ends the process
    // Reset on take rather than on release, so a reused block and a new one leave alike: empty,
    // unlinked, first byte zero.
    block->write_pos = 0;
    block->read_pos = 0;
    block->next = nullptr;
    block->data[0] = 0;
    return block;
}

void xirr_socket_data_queue_release_block(xirr_socket_data_block *block)
{
    if (!block) return;
    std::lock_guard<std::mutex> lock(free_list_mutex);
    // Pushed as it is, its positions and data left until it is taken again.
    block->next = free_list;
    free_list = block;
    free_list_count++;
}

int32_t xirr_socket_data_queue_free_count()
{
    std::lock_guard<std::mutex> lock(free_list_mutex);
    return free_list_count;
}

xirr_socket_data_queue::~xirr_socket_data_queue()
{
    clear();
}

void xirr_socket_data_queue::clear()
{
    // next is saved first because releasing the block overwrites it; blocks go to the free list,
    // never to the system.
    xirr_socket_data_block *block = head;
    while (block) {
        xirr_socket_data_block *next = block->next;
        xirr_socket_data_queue_release_block(block);
        block = next;
    }
    head = nullptr;
    write_block = nullptr;
    block_count = 0;
    overflow = 0;
}

int xirr_socket_data_queue::add_block()
{
    // max_blocks below 1 means no limit. At the limit overflow is set and nothing is linked; the
    // next successful add_block or release_head clears it.
    if (max_blocks >= 1 && block_count >= max_blocks) {
        overflow = 1;
        return 0;
    }
    xirr_socket_data_block *block = xirr_socket_data_queue_take_block();
    if (!head) {
        head = block;
    } else {
        // Walks to the tail, one step per block already queued.
        xirr_socket_data_block *last = head;
        while (last->next) last = last->next;
        last->next = block;
    }
    write_block = block;
    overflow = 0;
    block_count++;
    return 1;
}

void xirr_socket_data_queue::release_head()
{
    xirr_socket_data_block *block = head;
    head = block->next;
    // When the head is also the write target, clearing write_block makes the next append start a
    // fresh block rather than write into a released one.
    if (write_block == block) write_block = nullptr;
    block_count--;
    overflow = 0;
    xirr_socket_data_queue_release_block(block);
}

int xirr_socket_data_queue::append_byte(uint8_t byte)
{
    // write_block is null both for an empty queue and after a block fills; either way a block is
    // added first, and 0 comes back when the limit stops that.
    if (!write_block && !add_block()) return 0;
    write_block->data[write_block->write_pos++] = (char)byte;
    // A full block stays queued; readers release it once drained because its write_pos reached
    // capacity.
    if (write_block->write_pos >= XIRR_SOCKET_DATA_BLOCK_DATA) write_block = nullptr;
    return 1;
}

int xirr_socket_data_queue::append_data(const void *data, int length)
{
    if (!data || length <= 0) return 0;
    const uint8_t *bytes = (const uint8_t *)data;
    int appended = 0;
    // Fill the write block in runs rather than byte calls; the result is the same as appending byte by
    // byte and stopping at the first failure.
    while (appended < length) {
        // At the limit the count comes back short. Example: write_pos ten short of capacity and
        // length 25: 10 bytes finish the block and a new block takes 15.
        if (!write_block && !add_block()) break;
        int room = XIRR_SOCKET_DATA_BLOCK_DATA - write_block->write_pos;
        int n = length - appended < room ? length - appended : room;
        memcpy(write_block->data + write_block->write_pos, bytes + appended, (size_t)n);
        write_block->write_pos += n;
        appended += n;
        if (write_block->write_pos >= XIRR_SOCKET_DATA_BLOCK_DATA) write_block = nullptr;
    }
    return appended;
}

int xirr_socket_data_queue::append_string(const char *text)
{
    if (!text) return 0;
    size_t length = strlen(text);
    // Clamped so the length fits append_data's int; longer text is cut, not refused.
    if (length > (size_t)INT_MAX) length = (size_t)INT_MAX;
    return append_data(text, (int)length);
}

int xirr_socket_data_queue::read_block(void *buffer, int maximum)
{
    if (!buffer || maximum <= 0 || !head) return 0;
    if (head->read_pos >= head->write_pos) {
        if (head->next)
            QUEUE_WARN("Warning in xirr_socket_data_queue::read_block(), top buffer empty in list of other buffers.");
        return 0;
    }
    char *out = (char *)buffer;
    int copied = 0;
    while (head && copied < maximum) {
        xirr_socket_data_block *block = head;
        int available = block->write_pos - block->read_pos;
        int n = maximum - copied < available ? maximum - copied : available;
        if (n > 0) {
            memcpy(out + copied, block->data + block->read_pos, (size_t)n);
            block->read_pos += n;
            copied += n;
        }
        if (block->read_pos < block->write_pos) break;  // the maximum was reached inside this block
        // A drained block at capacity is released and reading goes on; one short of capacity is
        // still the write target, so it stays and the loop ends. Example: maximum 10, a full head
        // with 4 unread bytes, then a block with 20: 4 copied, head released, 6 copied, stop.
        if (block->write_pos >= XIRR_SOCKET_DATA_BLOCK_DATA) {
            release_head();  // released even when the maximum ends exactly here
            continue;
        }
        if (block->next)
            QUEUE_WARN("Warning in xirr_socket_data_queue::read_block(), more buffers in list than expected.");
        break;
    }
    return copied;
}

int xirr_socket_data_queue::get_line(xirr_fixed_string &out)
{
    if (!head) return 0;
    if (head->read_pos >= head->write_pos) {
        if (head->next)
            QUEUE_WARN("Warning in xirr_socket_data_queue::get_line(), top buffer empty in list of other buffers.");
        return 0;
    }
    out.clear();
    int stored = 0;
    while (head) {
        xirr_socket_data_block *block = head;
        if (block->read_pos >= block->write_pos) break;
        char c = block->data[block->read_pos++];
        // Released as soon as its last byte is taken, before the byte is looked at, so a newline
        // at a block's end still frees it.
        if (block->read_pos >= block->write_pos) {
            if (block->write_pos >= XIRR_SOCKET_DATA_BLOCK_DATA)
                release_head();
            else if (block->next)
                QUEUE_WARN("Warning in xirr_socket_data_queue::get_line(), more buffers in list than expected.");
        }
        // The newline is consumed but not counted, so a bare line returns 0 as an empty queue
        // does; without a newline every buffered byte is consumed as the line.
        if (c == '\n') break;
        out.append_char(c);
        stored++;
        // The rest of an over-long line stays queued for the next call.
        if (stored >= XIRR_FIXED_STRING_SIZE - 1) {
            QUEUE_WARN("Warning in xirr_socket_data_queue::get_line(), dest buffer full.");
            break;
        }
    }
    return stored;
}

int xirr_socket_data_queue::copy_text_without_remove(xirr_fixed_string &out)
{
    // No blocks returns 1 and leaves out as it was, while a drained head returns 0.
    if (!head) return 1;
    if (head->read_pos >= head->write_pos) {
        if (head->next)
            QUEUE_WARN("Warning in xirr_socket_data_queue::copy_text_without_remove(), top buffer empty in list of other buffers.");
        return 0;
    }
    out.clear();
    // Walks every block without moving read_pos, so the data stays queued.
    for (const xirr_socket_data_block *block = head; block; block = block->next) {
        for (int32_t i = block->read_pos; i < block->write_pos; i++) {
            char c = block->data[i];
            // A zero byte or a full buffer returns 0 with out holding what was copied so far.
            if (c == 0) {
                QUEUE_WARN("Warning in xirr_socket_data_queue::copy_text_without_remove(), bailing on data zero.");
                return 0;
            }
            out.append_char(c);
            if (out.size() >= XIRR_FIXED_STRING_SIZE - 1) {
                QUEUE_WARN("Warning in xirr_socket_data_queue::copy_text_without_remove(), dest buffer full.");
                return 0;
            }
        }
    }
    return 1;
}

int xirr_socket_data_queue::is_empty() const
{
    if (!head) return 1;
    // Only a lone drained head counts as empty; one followed by more blocks does not.
    if (!head->next && head->read_pos >= head->write_pos) return 1;
    return 0;
}

int xirr_socket_data_queue::get_data_size() const
{
    if (!head) return 0;
    if (head->read_pos >= head->write_pos && head->next) {
        QUEUE_WARN("Warning in xirr_socket_data_queue::read_block(), top buffer empty in list of other buffers.");
        return 0;
    }
    int64_t total = 0;
    for (const xirr_socket_data_block *block = head; block; block = block->next)
        total += block->write_pos - block->read_pos;
    // Summed in 64 bits and clamped, so many blocks cannot overflow the int result.
    return total > INT_MAX ? INT_MAX : (int)total;
}

int xirr_socket_data_queue::get_remaining_space() const
{
    if (max_blocks < 0) return -1;
    int64_t used = 0;
    // write_pos, not unread bytes: space already read is never written again. Example: max_blocks
    // 2 and one block written to 100 leaves twice the capacity minus 100.
    for (const xirr_socket_data_block *block = head; block; block = block->next) used += block->write_pos;
    int64_t space = (int64_t)max_blocks * XIRR_SOCKET_DATA_BLOCK_DATA - used;
    if (space < 0) {
        QUEUE_WARN("Warning in xirr_socket_data_queue::get_remaining_space(), negative available space?");
        return 0;
    }
    return space > INT_MAX ? INT_MAX : (int)space;
}
