// text_model.cpp - chunks, lines, wrapping, scrolling and the row walk of the scrollback text model.
//
// Selection, mouse, links and colour flashes are in text_model_select.cpp.
//
// Index:
//   [pool]      chunk records
//   [arena]     source texts
//   [lines]     line table
//   [append]    filtering and laying out new text
//   [wrap]      breaking over-wide lines
//   [layout]    relayout and clear
//   [suspend]   the staging text of a suspended layout
//   [caps]      dropping the oldest lines (the caps and the shared budget)
//   [scroll]    view line and ranges
//   [paint]     the row walk
#include "text_model.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ansi_scan.h"
#include "debug_log.h"
#include "slab_alloc.h"
#include "text_budget.h"
#include "text_pool.h"

// ---- [pool] -------------------------------------------------------------------------------------

static xirr_textctrl_chunk *chunk_take(void)
{
    return (xirr_textctrl_chunk *)xirr_text_pool_take();
}

static void chunk_give(xirr_textctrl_chunk *c)
{
    xirr_text_pool_give(c);
}

// ---- [arena] ------------------------------------------------------------------------------------

// Source runs live one after the other in blocks of 64 KiB: each run is a header, its shown bytes padded
// to 4 and, for a run whose saved form differs, the length and bytes of what arrived, padded to 4. A
// relayout and a save walk them oldest first; the caps release whole blocks from the front. The blocks
// come from slabs (slab_alloc.h): 64 KiB with the block's own header, so 32 fill a 2 MiB slab that a
// flood faults in at once where huge pages are offered, and blocks a trim releases are reused first.
struct xirr_text_model::arena_block {
    arena_block *next;
    size_t size;
    size_t used;
    int32_t first_line;   // line the block's first run was laid out on (moves down with a trim)
    alignas(8) char data[1];
};

namespace {
struct source_header {
    int32_t length;
    uint8_t rgb[3];
    uint8_t flags;
    int16_t code;
    uint8_t attributes;
    uint8_t pad;
};
size_t pad4(size_t n)
{
    return (n + 3) & ~(size_t)3;
}
size_t source_record_size(int32_t len, int32_t raw_len)
{
    size_t n = pad4(sizeof(source_header) + (size_t)len);
    if (raw_len >= 0) n += pad4(sizeof(int32_t) + (size_t)raw_len);
    return n;
}
// Reads the record at at: its header, the raw bytes (null when none) and its whole size.
size_t read_record(const char *at, source_header *h, const char **raw, int32_t *raw_len)
{
    memcpy(h, at, sizeof(*h));
    *raw = nullptr;
    *raw_len = -1;
    size_t n = pad4(sizeof(source_header) + (size_t)h->length);
    if (h->flags & XIRR_RUN_RAW_COPY) {
        memcpy(raw_len, at + n, sizeof(int32_t));
        *raw = at + n + sizeof(int32_t);
        n += pad4(sizeof(int32_t) + (size_t)*raw_len);
    }
    return n;
}
}  // namespace

#define ARENA_BLOCK_BYTES 65536   // the whole block, header included

// Bytes of a block that holds size bytes of runs (members only: the block's type is the model's).
#define ARENA_BYTES(size) (offsetof(arena_block, data) + (size_t)(size))

char *xirr_text_model::arena_store(const char *bytes, int32_t len, const uint8_t rgb[3], int32_t code,
                                   int32_t attributes, int32_t flags, const char *raw, int32_t raw_len)
{
    if (!raw) raw_len = -1;
    size_t need = source_record_size(len, raw_len);
    if (!arena_last || arena_last->size - arena_last->used < need) {
        size_t size = ARENA_BLOCK_BYTES - offsetof(arena_block, data);
        if (need > size) size = need;   // a run too long for a block gets a block of its own
        arena_block *b = (arena_block *)xirr_slab_take(ARENA_BYTES(size));
        if (!b) return nullptr;
        b->next = nullptr;
        b->size = size;
        b->used = 0;
        b->first_line = current_line;
        if (arena_last)
            arena_last->next = b;
        else
            arena_first = b;
        arena_last = b;
        arena_total += ARENA_BYTES(size);
    }
    char *copy = arena_put(need, bytes, len, rgb, code, attributes, flags | (raw ? XIRR_RUN_RAW_COPY : 0));
    if (raw) {
        char *r = copy - sizeof(source_header) + pad4(sizeof(source_header) + (size_t)len);
        memcpy(r, &raw_len, sizeof(raw_len));
        if (raw_len > 0) memcpy(r + sizeof(raw_len), raw, (size_t)raw_len);
    }
    return copy;
}

// Writes a run's header and shown bytes at the end of the last block, which has need bytes free (the
// record's whole size: any raw copy goes after the shown bytes); returns where the shown bytes are.
inline char *xirr_text_model::arena_put(size_t need, const char *bytes, int32_t len, const uint8_t rgb[3],
                                        int32_t code, int32_t attributes, int32_t flags)
{
    char *at = arena_last->data + arena_last->used;
    if (code < INT16_MIN) code = INT16_MIN;
    if (code > INT16_MAX) code = INT16_MAX;
    source_header h = {len, {rgb[0], rgb[1], rgb[2]}, (uint8_t)flags, (int16_t)code, (uint8_t)attributes, 0};
    memcpy(at, &h, sizeof(h));
    if (len > 0) memcpy(at + sizeof(h), bytes, (size_t)len);
    arena_last->used += need;
    return at + sizeof(h);
}

void xirr_text_model::arena_release()
{
    while (arena_first) {
        arena_block *n = arena_first->next;
        xirr_slab_give(arena_first, ARENA_BYTES(arena_first->size));
        arena_first = n;
    }
    arena_last = nullptr;
    arena_total = 0;
    start_offset = 0;
    start_skip = 0;
}

size_t xirr_text_model::memory_bytes() const
{
    return arena_total + (size_t)line_capacity * sizeof(xirr_textctrl_line);
}

int64_t xirr_text_model::holding() const
{
    return (int64_t)memory_bytes() + pieces_held * (int64_t)sizeof(xirr_textctrl_chunk);
}

// The budget hears of the holdings once they moved by a step since the last report (appends only).
inline void xirr_text_model::note_holding()
{
    int64_t drift = holding() - budget_counted;
    if (drift >= XIRR_TEXT_BUDGET_STEP || drift <= -XIRR_TEXT_BUDGET_STEP) xirr_text_budget_update(this, 1);
}

size_t xirr_text_model::run_header_bytes()
{
    return sizeof(source_header);
}

void xirr_text_model::walk_runs(xirr_text_run_visitor visit, void *context)
{
    if (!visit) return;
    pthread_mutex_lock(&text_mutex);
    for (arena_block *b = arena_first; b; b = b->next) {
        for (size_t at = b == arena_first ? start_offset : 0; at < b->used;) {
            source_header h;
            xirr_text_run run;
            size_t size = read_record(b->data + at, &h, &run.raw, &run.raw_length);
            int32_t skip = (b == arena_first && at == start_offset) ? start_skip : 0;
            run.text = b->data + at + sizeof(h) + skip;
            run.length = h.length - skip;
            if (skip) {
                run.raw = nullptr;
                run.raw_length = -1;
            }
            memcpy(run.rgb, h.rgb, 3);
            run.flags = h.flags;
            run.color_code = h.code;
            run.attributes = h.attributes;
            visit(context, &run);
            at += size;
        }
    }
    pthread_mutex_unlock(&text_mutex);
}

void xirr_text_model::clean_control_bytes()
{
    if (staging) staging->clean_control_bytes();
    pthread_mutex_lock(&text_mutex);
    for (arena_block *b = arena_first; b; b = b->next) {
        for (size_t at = b == arena_first ? start_offset : 0; at < b->used;) {
            source_header h;
            const char *raw;
            int32_t raw_len;
            size_t size = read_record(b->data + at, &h, &raw, &raw_len);
            char *t = b->data + at + sizeof(h);
            for (int32_t i = 0; i < h.length; i++) {
                unsigned char c = (unsigned char)t[i];
                if (c < 32 && c != '\t' && c != '\n' && c != '\r') t[i] = '.';
            }
            at += size;
        }
    }
    pthread_mutex_unlock(&text_mutex);
}

// ---- [lines] ------------------------------------------------------------------------------------

// The model whose append batch this thread is in (the first one opened, when batches of two nest) and
// how deep: an append to it skips the mutex, which the batch already holds. Per thread, so no other
// thread ever reads it.
static thread_local struct {
    const xirr_text_model *model;
    int32_t depth;
} batch_held;

xirr_text_model::xirr_text_model()
{
    // Recursive: a batch of appends holds it (begin_append_batch) while a clear or a paint inside the batch
    // takes it again.
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&text_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    for (int i = 0; i < 256; i++) width_table[i] = 0;
    xirr_text_budget_join(this);
}

xirr_text_model::~xirr_text_model()
{
    delete staging;
    xirr_text_budget_leave(this);
    for (int32_t i = 0; i < lines_created; i++) free_pieces(lines[i].first);
    free(lines);
    arena_release();
    free_flashes();
    // A batch left open is forgotten with its model.
    if (batch_held.model == this) batch_held.model = nullptr;
    pthread_mutex_destroy(&text_mutex);
}

// The line table starts small and doubles up to 65536 entries, then grows by 65536 at a time until the
// index fits. A table that cannot grow (memory, or the line cap) gives null.
xirr_textctrl_line *xirr_text_model::get_line(int32_t index)
{
    if (index < 0 || index >= XIRR_TEXT_LINE_CAP) return nullptr;
    if (index >= line_capacity) {
        int64_t cap = line_capacity;
        while (cap <= index) cap = cap < 256 ? 256 : (cap < 65536 ? cap * 2 : cap + 65536);
        xirr_textctrl_line *grown = (xirr_textctrl_line *)realloc(lines, (size_t)cap * sizeof(*lines));
        if (!grown) {
            xirr_warning("Error in xirr_textctrl::get_line(), unable to grow the line table.", XIRR_WARN_RESOURCE,
                         XIRR_SUB_GENERAL);
            return nullptr;
        }
        lines = grown;
        line_capacity = (int32_t)cap;
    }
    while (lines_created <= index) {
        xirr_textctrl_line *l = &lines[lines_created++];
        l->first = nullptr;
        l->hard_newline = 0;
    }
    return &lines[index];
}

xirr_textctrl_line *xirr_text_model::line_record(int32_t index)
{
    if (index < 0 || index >= lines_created) return nullptr;
    return &lines[index];
}

void xirr_text_model::free_pieces(xirr_textctrl_chunk *p)
{
    while (p) {
        xirr_textctrl_chunk *n = p->next;
        chunk_give(p);
        pieces_held--;
        p = n;
    }
}

void xirr_text_model::empty_lines()
{
    for (int32_t i = 0; i < lines_created; i++) {
        free_pieces(lines[i].first);
        lines[i].first = nullptr;
        lines[i].hard_newline = 0;
    }
    current_width = 0;
    current_last = nullptr;
}

int xirr_text_model::line_text(int32_t index, xirr_fixed_string *out)
{
    out->clear();
    xirr_textctrl_line *l = line_record(index);
    if (!l) return 0;
    for (xirr_textctrl_chunk *p = l->first; p; p = p->next) out->append_bytes(p->text, p->length);
    return 1;
}

void xirr_text_model::widths_changed()
{
    int32_t w = width_table[32];
    for (int c = 33; c <= 126 && w; c++)
        if (width_table[c] != w) w = 0;
    uniform_width = w;
}

int32_t xirr_text_model::text_width(const char *text, int32_t len) const
{
    int32_t w = 0;
    for (int32_t i = 0; i < len; i++) w += width_table[(unsigned char)text[i]];
    return w;
}

// ---- [append] -----------------------------------------------------------------------------------

// Replacements of the bytes 0x80..0xFF, sixteen to a row.
static const char fold_table[129] =
    "E 'f\"-tt^%S<O Z "
    " ''\"\"*--~ s>o zY"
    " !cLoY|S-Ca<!-R-"
    "ox23'uP..1o>   ?"
    "AAAAAAACEEEEIIII"
    "DNOOOOOxOUUUUYPS"
    "aaaaaaaceeeeiiii"
    "onooooo/ouuuuypy";

unsigned char xirr_textctrl_fold(unsigned char c)
{
    return c >= 0x80 ? (unsigned char)fold_table[c - 0x80] : c;
}

void xirr_text_model::begin_append_batch()
{
    pthread_mutex_lock(&text_mutex);
    if (batch_held.model == this) {
        batch_held.depth++;
    } else if (!batch_held.model) {
        batch_held.model = this;
        batch_held.depth = 1;
    }
}

void xirr_text_model::end_append_batch()
{
    if (batch_held.model == this && --batch_held.depth == 0) batch_held.model = nullptr;
    pthread_mutex_unlock(&text_mutex);
}

// The append path's lock: nothing to do inside this thread's batch of this model.
inline void xirr_text_model::append_lock()
{
    if (batch_held.model != this) pthread_mutex_lock(&text_mutex);
}

inline void xirr_text_model::append_unlock()
{
    if (batch_held.model != this) pthread_mutex_unlock(&text_mutex);
}

void xirr_text_model::append_text(const char *text)
{
    if (!text) return;
    append_bytes(text, (int32_t)strlen(text));
}

void xirr_text_model::append_bytes(const char *text, int32_t len)
{
    if (!text || len < 0) return;
    if (staging) {
        staging->append_run(text, len, text_color, 0, 0, 0);
        return;
    }
    uint8_t rgb[3] = {(uint8_t)text_color[0], (uint8_t)text_color[1], (uint8_t)text_color[2]};
    append_filtered(text, len, rgb, 0, 0, 0);
}

void xirr_text_model::append_run(const char *text, int32_t len, const uint32_t *rgb, int32_t code, int32_t attributes,
                                 int32_t flags)
{
    if (!text || len < 0) return;
    const uint32_t *c = rgb ? rgb : text_color;
    if (staging) {
        staging->append_run(text, len, c, code, attributes, flags);
        return;
    }
    uint8_t rgb8[3] = {(uint8_t)c[0], (uint8_t)c[1], (uint8_t)c[2]};
    append_filtered(text, len, rgb8, code, attributes, flags);
}

// Hot path: one pass over the bytes; printable ASCII is the common case and goes first.
void xirr_text_model::append_filtered(const char *text, int32_t len, const uint8_t rgb[3], int32_t code,
                                      int32_t attributes, int32_t flags)
{
    const unsigned char *p = (const unsigned char *)text;
    const unsigned char *end = p + len;
    // Whether the shown bytes differ from what arrived (beyond the control bytes a save cleans anyway).
    int altered = 0;
    int printable = 1;
    if (skip_leading_newlines) {
        while (p < end && *p == '\n') {
            p++;
            altered = 1;
        }
        skip_leading_newlines = 0;
    }
    append_lock();
    // The TAB bound is checked per output byte; dropped bytes still move the column.
    char buffer[XIRR_TEXT_APPEND_MAX + 1];
    int32_t n = 0;
    int32_t col = column;
    for (; p < end; p++) {
        // A stretch of printable ASCII is copied at once.
        const unsigned char *q = p;
        q = xirr_scan_printable(q, end);
        if (q > p) {
            int32_t k = (int32_t)(q - p);
            int32_t room = XIRR_TEXT_APPEND_MAX - n;
            int32_t take = k < room ? k : room;
            if (take > 0) {
                memcpy(buffer + n, p, (size_t)take);
                n += take;
            }
            if (take < k) altered = 1;
            col += k;
            // Only the column modulo 8 matters (TAB stops); keep it far from overflowing.
            if (col > (1 << 30)) col -= 1 << 29;
            p = q - 1;
            continue;
        }
        unsigned char c = *p;
        if (c == '\t') {
            int32_t stop = (col / 8 + 1) * 8;
            while (col < stop) {
                if (n < XIRR_TEXT_APPEND_MAX) buffer[n++] = ' ';
                col++;
            }
            altered = 1;
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r') printable = 0;
            col = 0;
        } else {
            if (c >= 0x80) {
                c = (unsigned char)fold_table[c - 0x80];   // every replacement is printable
                altered = 1;
            } else {
                printable = 0;
            }
            col++;
        }
        if (n < XIRR_TEXT_APPEND_MAX)
            buffer[n++] = (char)c;
        else
            altered = 1;
    }
    column = col;

    const char *raw = (altered && (flags & XIRR_RUN_EXPORT)) ? text : nullptr;
    if (printable) flags |= XIRR_RUN_PRINTABLE;
    const char *copy = arena_store(buffer, n, rgb, code, attributes, flags, raw, len);
    if (!stored(copy)) return;
    add_chunk_to_lines(copy, n, rgb, printable);
    finish_append();
}

// After a run is stored: 1 when it is to be laid out; 0 (logged, the mutex released) when storing failed.
inline int32_t xirr_text_model::stored(const char *copy)
{
    if (!copy) {
        xirr_warning("Error in xirr_textctrl::append_text(), out of memory for text.", XIRR_WARN_RESOURCE,
                     XIRR_SUB_GENERAL);
        append_unlock();
        return 0;
    }
    source_count++;
    return 1;
}

// Hot path: the parser's runs are nearly all printable ASCII with at most a line feed at the end, and it
// says so; such a run is stored as it is (no filtering pass, no copy through a buffer) and laid out
// without looking for line feeds. Anything else takes append_filtered.
void xirr_text_model::append_clean_run(const char *text, int32_t len, const uint8_t rgb[3], int32_t code,
                                       int32_t attributes, int32_t flags)
{
    if (staging) {
        staging->append_clean_run(text, len, rgb, code, attributes, flags);
        return;
    }
    if (!text || len <= 0 || len > XIRR_TEXT_APPEND_MAX || skip_leading_newlines) {
        if (text && len >= 0) append_filtered(text, len, rgb, code, attributes, flags);
        return;
    }
    int ends_line = text[len - 1] == '\n';
    append_lock();
    if (ends_line) {
        column = 0;
    } else {
        column += len;
        if (column > (1 << 30)) column -= 1 << 29;
    }
    // The record goes straight into the last block when it fits (no raw copy); otherwise arena_store
    // finds room.
    const char *copy;
    size_t need = pad4(sizeof(source_header) + (size_t)len);
    if (arena_last && arena_last->size - arena_last->used >= need)
        copy = arena_put(need, text, len, rgb, code, attributes, flags | XIRR_RUN_PRINTABLE);
    else
        copy = arena_store(text, len, rgb, code, attributes, flags | XIRR_RUN_PRINTABLE, nullptr, 0);
    if (!stored(copy)) return;
    if (current_line < lines_created || get_line(current_line)) {
        int32_t shown = len - ends_line;
        if (shown > 0) add_to_current_line(copy, shown, rgb, 1);
        if (ends_line) start_new_line(1);
    }
    finish_append();
}

// The end of every append, with the mutex held: the caps and the shared budget, then the unlock and the
// owner's trim notice.
inline void xirr_text_model::finish_append()
{
    int32_t dropped = 0;
    if ((max_lines > 0 && current_line >= max_lines && current_line >= cap_retry_line) ||
        (max_text_bytes > 0 && (int64_t)arena_total > max_text_bytes && (int64_t)arena_total >= cap_retry_bytes))
        dropped = enforce_caps();
    note_holding();
    append_unlock();
    if (dropped > 0 && owner) owner->lines_trimmed(dropped);
}

// A line feed closes the current line and opens the next one; unless scroll lock or top-down mode is on,
// the view follows it. At the line cap the text stays on the last line.
void xirr_text_model::start_new_line(int32_t hard)
{
    xirr_textctrl_line *next = get_line(current_line + 1);
    if (!next) return;
    lines[current_line].hard_newline = hard;
    current_line++;
    current_width = 0;
    current_last = nullptr;
    for (xirr_textctrl_chunk *p = next->first; p; p = p->next) {
        current_width += p->width;
        current_last = p;
    }
    if (!scroll_lock && !top_down) view_line = current_line;
}

void xirr_text_model::add_chunk_to_lines(const char *text, int32_t len, const uint8_t rgb[3], int printable)
{
    if (!get_line(current_line)) return;
    const char *p = text;
    const char *end = p + len;
    while (p <= end) {
        const char *lf = (const char *)memchr(p, '\n', (size_t)(end - p));
        const char *seg_end = lf ? lf : end;
        // Empty segments add nothing that could be seen or measured, so they take no piece.
        if (seg_end > p) add_to_current_line(p, (int32_t)(seg_end - p), rgb, printable);
        if (!lf) break;
        start_new_line(1);
        p = lf + 1;
    }
}

inline void xirr_text_model::add_to_current_line(const char *text, int32_t len, const uint8_t rgb[3], int printable)
{
    xirr_textctrl_chunk *piece = chunk_take();
    pieces_held++;
    piece->next = nullptr;
    piece->text = text;
    piece->length = len;
    piece->width = (printable && uniform_width) ? len * uniform_width : text_width(text, len);
    piece->red = rgb[0];
    piece->green = rgb[1];
    piece->blue = rgb[2];
    xirr_textctrl_line *line = &lines[current_line];
    if (current_last)
        current_last->next = piece;
    else
        line->first = piece;
    current_last = piece;
    current_width += piece->width;
    // A control narrower than one pixel (not yet sized) does not wrap.
    if (word_wrap && laid_out_width > 0 && current_width >= laid_out_width) calc_break_position(line);
}

// ---- [wrap] -------------------------------------------------------------------------------------

void xirr_text_model::calc_break_position(xirr_textctrl_line *line)
{
    const int32_t limit = laid_out_width;
    for (;;) {
        // 1. find the break byte and the last blank before it
        int32_t sum = 0;
        xirr_textctrl_chunk *break_piece = nullptr;
        int32_t break_at = 0;                       // bytes of break_piece kept on this line
        xirr_textctrl_chunk *blank_piece = nullptr;
        int32_t blank_at = 0;
        xirr_textctrl_chunk *prev = nullptr;
        int first_byte = 1;
        int found = 0;
        for (xirr_textctrl_chunk *p = line->first; p && !found; prev = p, p = p->next) {
            for (int32_t i = 0; i < p->length; i++) {
                unsigned char c = (unsigned char)p->text[i];
                sum += width_table[c];
                if (sum >= limit) {
                    if (first_byte) return;     // nothing to break
                    found = 1;
                    if (blank_piece) {
                        break_piece = blank_piece;
                        break_at = blank_at;
                    } else if (i == 0) {
                        break_piece = prev;     // the end of the previous piece
                        break_at = prev ? prev->length : 0;
                    } else {
                        break_piece = p;
                        break_at = i;
                    }
                    break;
                }
                if (c == ' ' || c == '\t') {
                    blank_piece = p;
                    blank_at = i + 1;
                }
                first_byte = 0;
            }
        }
        if (!found) {
            break_piece = current_last;
            break_at = break_piece ? break_piece->length : 0;
        }
        if (!break_piece) return;

        // 2. split: the line keeps what lies before the break point
        xirr_textctrl_chunk *p = line->first;
        while (p && p != break_piece) p = p->next;
        if (!p) {
            XIRR_LOG(2, "Error in xirr_textctrl::calc_break_position(), broken chunk not in list?\n");
            return;
        }
        xirr_textctrl_chunk *rest_first = break_piece->next;
        xirr_textctrl_chunk *rest_last = rest_first ? current_last : nullptr;
        if (break_at < break_piece->length) {
            xirr_textctrl_chunk *tail = chunk_take();
            pieces_held++;
            tail->text = break_piece->text + break_at;
            tail->length = break_piece->length - break_at;
            tail->width = text_width(tail->text, tail->length);
            tail->red = break_piece->red;
            tail->green = break_piece->green;
            tail->blue = break_piece->blue;
            tail->next = rest_first;
            if (!rest_first) rest_last = tail;
            rest_first = tail;
            break_piece->length = break_at;
            break_piece->width -= tail->width;
        }
        break_piece->next = nullptr;
        current_last = break_piece;

        int32_t line_index = (int32_t)(line - lines);
        xirr_textctrl_line *next = get_line(line_index + 1);
        if (!next) {
            // The line cap: keep everything on this line.
            current_last->next = rest_first;
            if (rest_last) current_last = rest_last;
            return;
        }
        line = &lines[line_index];   // the table may have moved
        if (next->first) {
            XIRR_LOG(2, "Error in xirr_textctrl::calc_break_position(), next line has stuff in it?\n");
            free_pieces(next->first);
        }
        next->first = rest_first;
        current_last = rest_last;
        next->hard_newline = 0;
        line->hard_newline = 0;
        current_line = line_index + 1;
        if (!scroll_lock && !top_down) view_line = current_line;
        current_width = 0;
        for (xirr_textctrl_chunk *q = next->first; q; q = q->next) current_width += q->width;
        if (current_width < limit) return;
        line = next;
    }
}

// ---- [layout] -----------------------------------------------------------------------------------

void xirr_text_model::set_metrics(const int32_t widths[256], int32_t height)
{
    for (int i = 0; i < 256; i++) width_table[i] = widths[i];
    line_height = height;
    relayout();
}

void xirr_text_model::set_view_size(int32_t width, int32_t height)
{
    view_height = height;
    if (width != laid_out_width) {
        view_width = width;
        laid_out_width = width;
        relayout();
    }
    view_width = width;
    request_repaint();
}

namespace {
// A top-down view's place across a relayout: at the end when it showed the end, else on the line that
// holds the first byte its top row showed (pieces point into the stored text, which stays where it is).
struct view_anchor {
    int32_t at_end;
    const char *byte;
};
}  // namespace

void xirr_text_model::relayout()
{
    relayout_count++;
    widths_changed();
    clear_selection();
    request_repaint();
    pthread_mutex_lock(&text_mutex);
    view_anchor anchor = {0, nullptr};
    if (top_down && lines_created > 0 && line_height >= 1) {
        anchor.at_end = (int64_t)view_line >= (int64_t)current_line + 1 - get_visible_line_count();
        xirr_textctrl_line *l = line_record(view_line);
        if (!anchor.at_end && l && l->first) anchor.byte = l->first->text;
    }
    current_line = 0;
    view_line = 0;
    empty_lines();
    for (arena_block *b = arena_first; b; b = b->next) {
        b->first_line = current_line;
        for (size_t at = b == arena_first ? start_offset : 0; at < b->used;) {
            source_header h;
            const char *raw;
            int32_t raw_len;
            size_t size = read_record(b->data + at, &h, &raw, &raw_len);
            int32_t skip = (b == arena_first && at == start_offset) ? start_skip : 0;
            add_chunk_to_lines(b->data + at + sizeof(h) + skip, h.length - skip, h.rgb, h.flags & XIRR_RUN_PRINTABLE);
            at += size;
        }
    }
    if (anchor.at_end) {
        int64_t top = (int64_t)current_line + 1 - get_visible_line_count();
        view_line = top < 0 ? 0 : (int32_t)top;
    } else if (anchor.byte) {
        for (int32_t i = 0; i <= current_line && i < lines_created; i++) {
            for (xirr_textctrl_chunk *p = lines[i].first; p; p = p->next)
                if (anchor.byte >= p->text && anchor.byte < p->text + p->length) {
                    view_line = i;
                    goto placed;
                }
        }
    }
placed:
    xirr_text_budget_update(this, 0);
    pthread_mutex_unlock(&text_mutex);
    // The staging text follows every change of the metrics, the width and the wrap.
    if (staging) {
        staging->take_config_from(*this);
        staging->relayout();
    }
}

void xirr_text_model::clear()
{
    if (staging) {
        // What is shown stays until resume_layout puts the staging text in its place.
        staging->clear();
        staging_replaces = 1;
        return;
    }
    clear_selection();
    request_repaint();
    pthread_mutex_lock(&text_mutex);
    current_line = 0;
    column = 0;
    view_line = 0;
    skip_leading_newlines = 1;
    empty_lines();
    source_count = 0;
    arena_release();
    cap_retry_line = 0;
    cap_retry_bytes = 0;
    get_line(0);
    xirr_text_budget_update(this, 0);
    pthread_mutex_unlock(&text_mutex);
}

// ---- [suspend] ----------------------------------------------------------------------------------

// What laying out depends on, and the caps and budget kind, from the shown model.
void xirr_text_model::take_config_from(const xirr_text_model &shown)
{
    memcpy(width_table, shown.width_table, sizeof(width_table));
    line_height = shown.line_height;
    view_width = shown.view_width;
    view_height = shown.view_height;
    laid_out_width = shown.laid_out_width;
    word_wrap = shown.word_wrap;
    top_down = shown.top_down;
    max_lines = shown.max_lines;
    max_text_bytes = shown.max_text_bytes;
    budget_yields = shown.budget_yields;
    widths_changed();
}

int xirr_text_model::suspend_layout()
{
    if (staging) return 1;
    xirr_text_model *s = new (std::nothrow) xirr_text_model();
    if (!s) {
        xirr_warning("Error in xirr_textctrl::suspend_layout(), out of memory: text is shown as it arrives.",
                     XIRR_WARN_RESOURCE, XIRR_SUB_GENERAL);
        return 0;
    }
    s->take_config_from(*this);
    // Text goes on where the shown text ends (TAB stops, leading line feeds) until a clear.
    s->column = column;
    s->skip_leading_newlines = skip_leading_newlines;
    staging = s;
    staging_replaces = 0;
    return 1;
}

// Swaps the stored text, the lines and everything that describes them with other's, which must be laid
// out for the same metrics and width. Both mutexes are held by the caller.
void xirr_text_model::take_content_of(xirr_text_model *o)
{
#define SWAP_FIELD(f)            \
    do {                         \
        auto kept = f;           \
        f = o->f;                \
        o->f = kept;             \
    } while (0)
    SWAP_FIELD(source_count);
    SWAP_FIELD(current_last);
    SWAP_FIELD(lines);
    SWAP_FIELD(line_capacity);
    SWAP_FIELD(lines_created);
    SWAP_FIELD(current_width);
    SWAP_FIELD(arena_first);
    SWAP_FIELD(arena_last);
    SWAP_FIELD(arena_total);
    SWAP_FIELD(start_offset);
    SWAP_FIELD(start_skip);
    SWAP_FIELD(cap_retry_line);
    SWAP_FIELD(cap_retry_bytes);
    SWAP_FIELD(current_line);
    SWAP_FIELD(column);
    SWAP_FIELD(skip_leading_newlines);
    SWAP_FIELD(pieces_held);
#undef SWAP_FIELD
}

// Stores other's kept runs after this model's as they are (already filtered) and lays them out.
void xirr_text_model::add_runs_of(xirr_text_model *o)
{
    struct adder {
        static void visit(void *context, const xirr_text_run *r)
        {
            xirr_text_model *m = (xirr_text_model *)context;
            const char *copy = m->arena_store(r->text, r->length, r->rgb, r->color_code, r->attributes,
                                              r->flags & ~XIRR_RUN_RAW_COPY, r->raw, r->raw_length);
            if (!copy) {
                xirr_warning("Error in xirr_textctrl::resume_layout(), out of memory for text.", XIRR_WARN_RESOURCE,
                             XIRR_SUB_GENERAL);
                return;
            }
            m->source_count++;
            m->add_chunk_to_lines(copy, r->length, r->rgb, r->flags & XIRR_RUN_PRINTABLE);
        }
    };
    pthread_mutex_lock(&text_mutex);
    o->walk_runs(adder::visit, this);
    column = o->column;
    skip_leading_newlines = o->skip_leading_newlines;
    int32_t dropped = 0;
    if ((max_lines > 0 && current_line >= max_lines) || (max_text_bytes > 0 && (int64_t)arena_total > max_text_bytes))
        dropped = enforce_caps();
    xirr_text_budget_update(this, 1);
    pthread_mutex_unlock(&text_mutex);
    if (dropped > 0 && owner) owner->lines_trimmed(dropped);
}

void xirr_text_model::resume_layout()
{
    xirr_text_model *s = staging;
    if (!s) return;
    staging = nullptr;
    if (staging_replaces) {
        // One swap, whatever the size: the staging text was laid out as it arrived.
        clear_selection();
        pthread_mutex_lock(&text_mutex);
        pthread_mutex_lock(&s->text_mutex);
        take_content_of(s);
        view_line = top_down ? 0 : current_line;
        xirr_text_budget_update(s, 0);
        xirr_text_budget_update(this, 0);
        pthread_mutex_unlock(&s->text_mutex);
        pthread_mutex_unlock(&text_mutex);
        staging_replaces = 0;
        request_repaint();
    } else {
        add_runs_of(s);
    }
    // The old text (or the emptied staging model) goes now.
    delete s;
}

// ---- [caps] -------------------------------------------------------------------------------------

// Called with the mutex held after an append took the scrollback past a cap. The cut goes to seven eighths
// of the cap that was passed, so trimming happens in blocks and its cost (a move of the line table)
// is paid once per eighth of the cap, not per line. Returns the number of lines dropped.
int32_t xirr_text_model::enforce_caps()
{
    int32_t target = 0;
    if (max_lines > 0 && current_line >= max_lines)
        target = current_line + 1 - (int32_t)((int64_t)max_lines * 7 / 8);
    if (max_text_bytes > 0 && (int64_t)arena_total > max_text_bytes) {
        int64_t drop = (int64_t)arena_total - max_text_bytes * 7 / 8;
        int64_t freed = 0;
        arena_block *b = arena_first;
        while (b && freed < drop) {
            freed += (int64_t)(offsetof(arena_block, data) + b->size);
            b = b->next;
        }
        int32_t t = b ? b->first_line : current_line;
        if (t > target) target = t;
    }
    int32_t dropped = target > 0 ? trim_lines(target) : 0;
    if (dropped > 0)
        XIRR_LOG(1, "The scrollback reached its cap: the oldest %d lines were dropped, %d lines and %lld bytes are kept.\n",
                 dropped, current_line + 1, (long long)arena_total);
    if (dropped <= 0) {
        // Nowhere to cut yet (one endless line): look again after another sixteenth of the cap.
        cap_retry_line = current_line + (max_lines > 16 ? max_lines / 16 : 1);
        cap_retry_bytes = (int64_t)arena_total + (max_text_bytes > 16 ? max_text_bytes / 16 : 1);
    }
    return dropped;
}

static void move_point_up(xirr_text_point *p, int32_t count)
{
    p->line -= count;
    if (p->line < 0) *p = xirr_text_point{0, 0};
}

// Drops lines [0, k) for the first k >= target that begins right after a line feed (else the first that
// begins with text at all), so a wrapped line and a link on it are kept or dropped whole.
int32_t xirr_text_model::trim_lines(int32_t target)
{
    if (target > current_line) target = current_line;
    int32_t k = -1;
    for (int32_t i = target > 1 ? target : 1; i <= current_line; i++) {
        if (lines[i - 1].hard_newline && lines[i].first) {
            k = i;
            break;
        }
    }
    if (k < 0) {
        for (int32_t i = target > 1 ? target : 1; i <= current_line; i++) {
            if (lines[i].first) {
                k = i;
                break;
            }
        }
    }
    if (k <= 0) return 0;

    // The run holding line k's first byte becomes the first run kept.
    const char *first_byte = lines[k].first->text;
    arena_block *b = arena_first;
    size_t at = start_offset;
    while (b && !(first_byte >= b->data && first_byte < b->data + b->used)) {
        b = b->next;
        at = 0;
    }
    if (!b) {
        XIRR_LOG(2, "Error in xirr_textctrl, the scrollback's oldest line is not in its text?\n");
        return 0;
    }
    for (;;) {
        source_header h;
        const char *raw;
        int32_t raw_len;
        size_t size = read_record(b->data + at, &h, &raw, &raw_len);
        if (first_byte < b->data + at + size || at + size >= b->used) break;
        at += size;
    }

    for (int32_t i = 0; i < k; i++) free_pieces(lines[i].first);
    memmove(lines, lines + k, (size_t)(lines_created - k) * sizeof(*lines));
    lines_created -= k;
    current_line -= k;
    view_line = view_line - k < 0 ? 0 : view_line - k;
    if (selection_present && sel_end.line < k) {
        selection_present = 0;
        selecting = 0;
        sel_start = sel_end = anchor = current_point = xirr_text_point{0, 0};
    } else {
        move_point_up(&sel_start, k);
        move_point_up(&sel_end, k);
        move_point_up(&anchor, k);
        move_point_up(&current_point, k);
    }

    while (arena_first != b) {
        arena_block *n = arena_first->next;
        arena_total -= ARENA_BYTES(arena_first->size);
        xirr_slab_give(arena_first, ARENA_BYTES(arena_first->size));
        arena_first = n;
    }
    start_offset = at;
    start_skip = (int32_t)(first_byte - (b->data + at + sizeof(source_header)));
    for (arena_block *x = arena_first; x; x = x->next) x->first_line = x->first_line - k < 0 ? 0 : x->first_line - k;
    lines_dropped += k;
    return k;
}

int32_t xirr_text_model::give_back(int64_t bytes, int64_t *holding_after)
{
    if (pthread_mutex_trylock(&text_mutex) != 0) return -1;
    // What a cut can free: the text and the pieces (the line table keeps its size).
    int64_t held = holding() - (int64_t)line_capacity * (int64_t)sizeof(xirr_textctrl_line);
    int32_t dropped = 0;
    if (held > 0 && bytes > 0 && current_line > 0) {
        // The lines in proportion to the bytes asked for: pieces and text are spread over the lines.
        int64_t target = (int64_t)current_line * (bytes < held ? bytes : held) / held + 1;
        // At most up to the last line with text (an empty current line is no place to cut).
        int64_t most = lines[current_line].first ? current_line : current_line - 1;
        if (target > most) target = most;
        if (target >= 1) dropped = trim_lines((int32_t)target);
    }
    *holding_after = holding();
    pthread_mutex_unlock(&text_mutex);
    if (dropped > 0) {
        if (owner) owner->lines_trimmed(dropped);
        request_repaint();
    }
    return dropped;
}

// ---- [scroll] -----------------------------------------------------------------------------------

int32_t xirr_text_model::get_visible_line_count()
{
    if (line_height < 1) {
        XIRR_LOG(2, "Error in xirr_textctrl::get_visible_line_count(), font height %d.\n", line_height);
        return 20;
    }
    int32_t n = view_height / line_height;
    return n < 1 ? 1 : n;
}

static int32_t clamp32(int64_t v, int64_t lo, int64_t hi)
{
    if (v > hi) v = hi;
    if (v < lo) v = lo;
    return (int32_t)v;
}

void xirr_text_model::scroll_to_line(int32_t line)
{
    int64_t hi = top_down ? current_line : (int64_t)current_line + get_visible_line_count();
    view_line = clamp32(line, 0, hi);
    request_view_repaint();
}

int32_t xirr_text_model::scroll_to_top_line(int32_t line)
{
    if (top_down) {
        view_line = clamp32(line, 0, current_line);
        request_view_repaint();
        return line;
    }
    int32_t visible = get_visible_line_count();
    int64_t top = (int64_t)line + visible;
    view_line = clamp32(top, 0, (int64_t)current_line + visible);
    request_view_repaint();
    return clamp32(top, INT32_MIN, INT32_MAX);
}

void xirr_text_model::get_view_range(int32_t *position, int32_t *range, int32_t *page)
{
    int32_t visible = get_visible_line_count();
    if (page) *page = visible;
    if (top_down) {
        // The thumb reaches the end of the track when the last line is in the bottom row (or the view
        // went past it), and fills the track while everything fits.
        int64_t lines = (int64_t)current_line + 1, reach = (int64_t)view_line + visible;
        if (position) *position = view_line;
        if (range) *range = clamp32(lines > reach ? lines : reach, 0, INT32_MAX);
    } else {
        if (position) *position = view_line - visible;
        if (range) *range = current_line;
    }
}

void xirr_text_model::get_max_char_size(int32_t *width, int32_t *height)
{
    int32_t w = 0;
    for (int c = 32; c <= 126; c++)
        if (width_table[c] > w) w = width_table[c];
    if (width) *width = w;
    if (height) *height = line_height;
}

// ---- [paint] ------------------------------------------------------------------------------------

void xirr_text_model::paint(xirr_text_painter *painter) { paint_rows(painter, INT32_MIN, INT32_MAX, 0); }

// The walk is the same for a band as for the whole view, so a band draws exactly what a full paint
// draws there; lines wholly outside the band are only stepped over.
void xirr_text_model::paint_rows(xirr_text_painter *painter, int32_t top, int32_t bottom, int32_t reach)
{
    if (line_height < 1) {
        XIRR_LOG(2, "Error in xirr_textctrl::repaint_internal(), font height %d.\n", line_height);
        return;
    }
    if (!painter) return;
    if (reach < line_height) reach = line_height;
    pthread_mutex_lock(&text_mutex);
    if (top_down) {
        if (view_height >= 1) {
            int32_t y = 0;
            for (int32_t i = view_line < 0 ? 0 : view_line; i <= current_line && y < view_height; i++) {
                if (y >= bottom) break;
                if ((int64_t)y + reach > top) render_line(painter, i, y);
                y += line_height;
            }
        }
    } else if (view_height > 1 && view_line >= 0) {
        int32_t y = view_height - 1 - line_height;
        for (int32_t i = view_line; i >= 0; i--) {
            if ((int64_t)y + reach <= top) break;
            if (y < bottom) render_line(painter, i, y);
            y -= line_height;
            if (y <= -line_height) break;
        }
    }
    pthread_mutex_unlock(&text_mutex);
}

int64_t xirr_text_model::line_top(int32_t index) const
{
    if (top_down) return ((int64_t)index - (view_line < 0 ? 0 : view_line)) * line_height;
    return (int64_t)view_height - 1 - line_height - ((int64_t)view_line - index) * line_height;
}

void xirr_text_model::render_line(xirr_text_painter *painter, int32_t index, int32_t y)
{
    xirr_textctrl_line *line = line_record(index);
    if (!line) return;
    // Selected bytes of this line: [lo, hi] inclusive, or none (lo > hi).
    int32_t lo = 1, hi = 0;
    if (selection_present && index >= sel_start.line && index <= sel_end.line) {
        if (index > sel_start.line && index < sel_end.line) {
            lo = 0;
            hi = INT32_MAX;
        } else if (index == sel_start.line && index < sel_end.line) {
            lo = sel_start.offset;
            hi = INT32_MAX;
        } else if (index == sel_end.line && index > sel_start.line) {
            lo = 0;
            hi = sel_end.offset;
        } else {
            if (sel_end.offset < sel_start.offset) {
                XIRR_LOG(2, "Error in xirr_textctrl::render_partially_selected_nsn_line(), offset < start offset?\n");
                return;
            }
            lo = sel_start.offset;
            hi = sel_end.offset;
        }
    }
    int32_t x = 1;
    int32_t offset = 0;   // line offset of the piece's first byte
    for (xirr_textctrl_chunk *p = line->first; p; p = p->next) {
        uint32_t rgb[3] = {p->red, p->green, p->blue};
        int32_t a = offset, b = offset + p->length;   // [a, b)
        // Parts: [a, s) plain, [s, e) selected, [e, b) plain.
        int32_t s = lo > a ? lo : a;
        int64_t hi1 = (int64_t)hi + 1;
        int32_t e = hi1 < b ? (int32_t)hi1 : b;
        if (lo > hi || s >= e) {
            if (p->length) painter->draw_run(p->text, p->length, x, y, rgb, 0);
            x += p->width;
        } else {
            if (s > a) {
                painter->draw_run(p->text, s - a, x, y, rgb, 0);
                x += text_width(p->text, s - a);
            }
            painter->draw_run(p->text + (s - a), e - s, x, y, rgb, 1);
            x += text_width(p->text + (s - a), e - s);
            if (e < b) {
                painter->draw_run(p->text + (e - a), b - e, x, y, rgb, 0);
                x += text_width(p->text + (e - a), b - e);
            }
        }
        offset = b;
    }
}
