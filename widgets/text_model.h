// text_model.h - the scrollback text of a text control, without the toolkit: coloured source runs,
// wrapped lines, the scroll position, the selection, mouse handling, clicked links and colour flashes.
//
// xirr_textctrl (textctrl.h) is a toolkit window that is also an xirr_text_model; everything that can
// be decided without a display lives here so that it is tested with an injected character-width table.
// What the model needs from its surroundings it asks through virtual hooks (repaint, animation list,
// mouse capture, clipboard) and through xirr_text_owner (the owning ANSI display's scroll requests).
//
// Storage: source runs (one per append) are kept one after the other in an arena, each a small header
// (length, colour, the stretch's colour code and attributes) and its filtered text; pieces of wrapped
// lines point into those texts, so laying out again never copies text. This is the only copy of the
// scrollback: the ANSI display saves and rebuilds from these runs (walk_runs). A run whose saved form
// differs from what is shown (TABs, 8-bit bytes, dropped leading line feeds, cut text) also keeps the
// bytes as they arrived. Piece records come from one process-wide pool and are never returned to the
// system.
//
// Caps: at most max_lines lines and max_text_bytes bytes of runs are kept. Beyond either the oldest
// lines go in one block (down to seven eighths of the cap), cut after a line feed where there is one;
// whole arena blocks are released, the view, the selection and the owner's scroll position move with the
// text, and one line is logged. What every model holds also counts against one budget shared by all
// displays (text_budget.h), which may take a model's oldest lines the same way.
//
// Suspended layout (a popup's "divert" ... "undivert"): what is shown stays as it is, scrollable, while
// appended text goes to a staging model of the same metrics and caps, laid out as it arrives. A clear in
// the meantime clears only the staging text; resume_layout then puts the staging text in the place of the
// shown text in one step (no layout at that moment) and frees the old text, or, without a clear, adds the
// staging runs after the shown ones.
//
// Index:
//   [records]     chunk, line and flash records
//   [owner]       the owning display's scroll requests
//   [model]       xirr_text_model
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

#include "fixed_string.h"

// ---- [records] ----------------------------------------------------------------------------------

// One coloured piece of a laid-out line. Its text points into the source run it came from (kept in the
// model's arena) and is not NUL-terminated: length counts the bytes.
struct xirr_textctrl_chunk {
    xirr_textctrl_chunk *next;
    const char *text;
    int32_t length;
    int32_t width;          // pixel width of the bytes
    uint8_t red, green, blue;
};

// One laid-out line: its pieces and whether a line feed ended it. (Only the current line receives
// pieces, so the model keeps the one tail pointer it needs itself.)
struct xirr_textctrl_line {
    xirr_textctrl_chunk *first;   // null for an empty line
    int32_t hard_newline;         // 1 when ended by a line feed; 0 at a wrap or while still open
};

struct xirr_textctrl_flash_step {
    int32_t to[3];
    int32_t frames;               // at least 1
    int32_t done;
    xirr_textctrl_flash_step *next;
};

#define XIRR_TEXT_FLASH_MAX 16  // colour flashes running at once; a new one beyond replaces the oldest

struct xirr_textctrl_flash {
    int32_t from[3];
    xirr_textctrl_flash_step *step;   // first remaining step, owned list (calloc'd); null when finished
    xirr_textctrl_flash *next;
};

// A position in the laid-out text: line index and byte offset along the whole line.
struct xirr_text_point {
    int32_t line;
    int32_t offset;
};

// A mouse event as the model sees it (the shell fills it from the toolkit's event).
struct xirr_text_mouse {
    int32_t x, y;
    int32_t left_is_down, middle_is_down, right_is_down;   // button states during the event
    int32_t left_pressed;      // this event is the left button going down (or a left double click)
    int32_t left_released;     // this event is the left button coming up
    int32_t moving;            // this event is a motion (drag) event
    int32_t wheel_rotation;    // signed; 0 when the wheel did not turn
};

// ---- [owner] ------------------------------------------------------------------------------------

// The display that owns a text control. The model calls it for scroll lock and paging; a model without
// an owner does none of that.
class xirr_text_owner {
public:
    virtual ~xirr_text_owner() = default;
    virtual void lock_scroll() = 0;
    virtual void unlock_scroll() = 0;
    virtual void scroll_up(int32_t lines) = 0;
    virtual void scroll_down(int32_t lines) = 0;
    // The oldest count lines were dropped (the scrollback cap): line indices held elsewhere move down.
    virtual void lines_trimmed(int32_t count) {}
};

// Flags of a source run.
#define XIRR_RUN_EXPORT 1        // part of the saved scrollback (text that came through the display)
#define XIRR_RUN_NODE_START 2    // begins a new stretch of one colour and attributes in the saved form
#define XIRR_RUN_RAW_COPY 4      // keeps the bytes as they arrived besides the shown form
#define XIRR_RUN_PRINTABLE 8     // every shown byte is 32..126 or a line feed (set by the control)

// A source run as walk_runs hands it out; the pointers are valid only during the call.
struct xirr_text_run {
    const char *text;          // the shown (filtered) bytes, not NUL-terminated
    int32_t length;
    const char *raw;           // the bytes as they arrived, or null when they equal the shown ones
    int32_t raw_length;
    uint8_t rgb[3];            // the colour the run was shown in
    int32_t flags;             // XIRR_RUN_*
    int32_t color_code;        // the stretch's colour code and attributes (export classes)
    int32_t attributes;
};
typedef void (*xirr_text_run_visitor)(void *context, const xirr_text_run *run);

// Receives the drawing of one repaint (xirr_text_model::paint). text is not NUL-terminated.
class xirr_text_painter {
public:
    virtual ~xirr_text_painter() = default;
    // Draws len bytes with the top-left corner at (x, y); selected text goes on the selection colour.
    virtual void draw_run(const char *text, int32_t len, int32_t x, int32_t y, const uint32_t rgb[3],
                          int32_t selected) = 0;
};

// ---- [model] ------------------------------------------------------------------------------------

#define XIRR_TEXT_APPEND_MAX 5999           // bytes kept of one append_text
#define XIRR_TEXT_LINE_CAP (1 << 28)        // line table limit; text past it joins the last line
#define XIRR_SCROLLBACK_MAX_LINES 1000000               // default line cap of a display
#define XIRR_SCROLLBACK_MAX_BYTES ((int64_t)256 << 20)  // default text cap of a display

class xirr_text_model {
public:
    xirr_text_model();
    virtual ~xirr_text_model();
    xirr_text_model(const xirr_text_model &) = delete;
    xirr_text_model &operator=(const xirr_text_model &) = delete;

    // ---- [hooks the toolkit shell overrides] ----------------------------------------------------
    // Tests override them with recorders.
    virtual void request_repaint() {}
    // The view scrolled, or its selection or flash colour changed: everything that differs is in the
    // state a paint compares (view line, selection, background), so a paint that works out what changed
    // need not draw the rest. Defaults to request_repaint.
    virtual void request_view_repaint() { request_repaint(); }
    virtual void join_animation_list() {}
    virtual void capture_mouse() {}
    virtual void release_mouse() {}
    virtual int has_mouse_capture() { return 0; }
    // Puts text on the clipboard (selection copies); the shell uses set_clipboard_data.
    virtual void set_clipboard(const char *text, int32_t len) {}

    // ---- [configuration] ------------------------------------------------------------------------
    // Width of every byte value and the line height; lays everything out again. widths may not be null.
    void set_metrics(const int32_t widths[256], int32_t line_height);
    // The size of the area the text is drawn in. A width change lays out again (the first call too);
    // a height change alone does not. Requests a repaint.
    void set_view_size(int32_t width, int32_t height);
    // The colour of text appended from now on and the background (inline: the ANSI parser sets them at
    // every colour change).
    void set_colors(const uint32_t text_rgb[3], const uint32_t background_rgb[3])
    {
        for (int i = 0; i < 3; i++) {
            text_color[i] = text_rgb[i];
            background[i] = default_background[i] = background_rgb[i];
        }
    }
    void set_owner(xirr_text_owner *o) { owner = o; }

    // ---- [text] ---------------------------------------------------------------------------------
    // Filters and appends one NUL-terminated run (TAB stops, fold table, at most 5999 bytes kept).
    void append_text(const char *text);
    // The same for len bytes (the run needs no terminator).
    void append_bytes(const char *text, int32_t len);
    // The same, with what the saved form needs: rgb (null: the text colour), the stretch's colour code
    // and attributes, and XIRR_RUN_* flags.
    void append_run(const char *text, int32_t len, const uint32_t *rgb, int32_t color_code, int32_t attributes,
                    int32_t flags);
    // The same as append_run for a run that holds only bytes 32..126, with a line feed at most as its
    // last byte (the caller vouches for it; the ANSI parser knows it of nearly every run), in the colour
    // rgb: it is stored and laid out without a filtering pass.
    void append_clean_run(const char *text, int32_t len, const uint8_t rgb[3], int32_t color_code,
                          int32_t attributes, int32_t flags);
    // Hands every source run still kept to visit, oldest first, under the text mutex. A run the cap cut
    // in two is handed from the cut on (its raw bytes are then not handed).
    void walk_runs(xirr_text_run_visitor visit, void *context);
    // Rewrites every shown control byte below 32 other than TAB, CR and LF as "." in the kept runs.
    void clean_control_bytes();
    // Brackets a batch of appends (the frame's tick reading the server): the text mutex is taken once
    // for the whole batch, and an append inside it on the same thread does not touch the mutex at all.
    // The mutex is recursive, so whatever else runs in the batch and locks it (a clear, a paint) still
    // works. Calls pair up, on the thread that appends; batches of two models may nest.
    void begin_append_batch();
    void end_append_batch();
    void relayout();
    // Discards all text (while layout is suspended: the staging text only; what is shown goes at
    // resume_layout).
    void clear();
    // While layout is suspended appended text goes to a staging model and nothing of it shows; what is
    // shown stays, with its view (see the top of this file). Suspending twice keeps the one staging text.
    // 1 when suspended; 0 (logged) when the staging model could not be made: then text is appended and
    // shown as ever.
    int suspend_layout();
    // Ends the suspension: the staging text takes the place of the shown text after a clear, or joins it
    // at the end without one. The view goes to the first line (top-down) or follows the end; the owner
    // places it afterwards. Nothing happens when layout is not suspended.
    void resume_layout();
    // The staging model while suspended, else null (tests and diagnostics).
    xirr_text_model *staging_text() { return staging; }

    // ---- [scrolling] ----------------------------------------------------------------------------
    int32_t get_visible_line_count();
    void scroll_to_line(int32_t line);
    int32_t scroll_to_top_line(int32_t line);
    // The scrollbar's figures: page = visible rows; position = view line - page and range = current line,
    // or in top-down mode position = view line and range = the line count or view line + page, whichever
    // is more.
    void get_view_range(int32_t *position, int32_t *range, int32_t *page);
    void get_max_char_size(int32_t *width, int32_t *height);

    // ---- [drawing] ------------------------------------------------------------------------------
    // Walks the visible rows and hands every run to the painter; the caller has filled the background.
    // Logs and draws nothing when the line height is below 1; a null painter draws nothing.
    void paint(xirr_text_painter *painter);
    // The same for rows [top, bottom) of the view only: the lines whose rows [y, y + reach) meet them, in
    // the order paint() hands them (reach is the tallest glyph; below line_height it counts as that).
    // The painter clips to the band itself.
    void paint_rows(xirr_text_painter *painter, int32_t top, int32_t bottom, int32_t reach);
    // The row where paint() puts the top of line index (outside the view for lines it does not show).
    int64_t line_top(int32_t index) const;
    // Pixel width of len bytes of text from the width table.
    int32_t text_width(const char *text, int32_t len) const;
    // Notes whether the printable bytes 32..126 are all equally wide; whoever writes width_table calls it
    // (set_metrics and relayout do).
    void widths_changed();

    // ---- [selection, mouse, links (text_model_select.cpp)] --------------------------------------
    void translate_xy_to_line_and_offset(int32_t x, int32_t y, int32_t *line, int32_t *offset);
    void process_mouse(const xirr_text_mouse &event);
    // The toolkit took the mouse capture away.
    void mouse_capture_lost();
    int url_clicked_on(int32_t line, int32_t offset);
    // Builds the selected text into out (cleared first) and hands it to set_clipboard. 1 when copied;
    // 0 (logged) when a line of the range has no record.
    int copy_selection_to_clipboard();
    void clear_selection();
    int has_selection() const { return selection_present; }
    void finish_selection();
    char get_char_from_line_and_offset(int32_t line, int32_t offset);

    // ---- [colour flashes] -----------------------------------------------------------------------
    // Starts a flash from a "colorflash" payload. At most XIRR_TEXT_FLASH_MAX run at once: a new one
    // beyond that replaces the oldest, so one record costs the same however many came before it.
    void parse_colorflash(const char *payload);
    static void GetColorFromHexString(const char *text, int32_t rgb_out[3]);
    void current_flash_color(uint32_t rgb_out[3]);
    // One animation tick; 1 while the control wants more ticks.
    int animation_tick(int32_t ms);

    // ---- [state read by the shell and by tests] -------------------------------------------------
    int32_t line_height = 0;
    int32_t view_width = -1, view_height = 0;   // client size last given to set_view_size
    int32_t laid_out_width = -1;
    int32_t width_table[256] = {};
    uint32_t background[3] = {0, 0, 0};
    uint32_t default_background[3] = {0, 0, 0};
    uint32_t text_color[3] = {255, 255, 255};
    int32_t top_down = 0;
    int32_t view_line = 0;
    int32_t scroll_lock = 0;
    int32_t word_wrap = 1;
    int32_t relayout_count = 0;   // how many times every line was wrapped again (tests and diagnostics)
    int32_t current_line = 0;
    int32_t column = 0;
    int32_t skip_leading_newlines = 1;
    xirr_text_owner *owner = nullptr;
    // The caps (tests set small ones); 0 or less switches a cap off.
    int32_t max_lines = XIRR_SCROLLBACK_MAX_LINES;
    int64_t max_text_bytes = XIRR_SCROLLBACK_MAX_BYTES;
    int64_t lines_dropped = 0;    // lines the caps dropped since construction (tests and diagnostics)

    int32_t drag_speed = 0;
    int32_t url_click = 0;
    int32_t selecting = 0;
    int32_t selection_present = 0;
    xirr_text_point sel_start = {0, 0}, sel_end = {0, 0}, anchor = {0, 0}, current_point = {0, 0};
    xirr_textctrl_flash *flashes = nullptr;  // owned list (calloc'd), at most XIRR_TEXT_FLASH_MAX

    // Animation counters shared by colour flashes and drag scrolling.
    int32_t anim_shown = 0, anim_remaining = 0, anim_elapsed = 0, anim_period = 15;

    // The line record of index, or null when it does not exist (never created).
    xirr_textctrl_line *line_record(int32_t index);
    int32_t line_count_created() const { return lines_created; }
    int32_t line_table_capacity() const { return line_capacity; }
    // Bytes held by the model's own storage (arena, line table); chunk records counted separately.
    size_t memory_bytes() const;
    int32_t source_chunk_count() const { return source_count; }
    // Bytes this model holds for the shared budget: stored text, line table and line pieces (the pieces
    // come from a process-wide pool). A staging model holds its own.
    int64_t holding() const;
    // Drops the oldest lines that hold about bytes of the holdings, as a cap does (at a line start after a
    // line feed), for the shared budget; *holding_after gets the holdings then. Returns the lines dropped,
    // or -1 (nothing done) when the text mutex is held by another thread.
    int32_t give_back(int64_t bytes, int64_t *holding_after);

    // ---- [the shared budget's bookkeeping (text_budget.cpp)] ------------------------------------
    // 1 (default): gives up its oldest lines to the budget before the models that do not yield; the
    // main window sets 0.
    int32_t budget_yields = 1;
    xirr_text_model *budget_prev = nullptr, *budget_next = nullptr;
    int64_t budget_counted = 0;   // holdings as last reported to the budget
    uint32_t budget_mark = 0;
    // Bytes of the header every source run carries.
    static size_t run_header_bytes();
    // Text of line index joined from its pieces into out (cleared first; at most 5999 bytes). 1 when the
    // line exists.
    int line_text(int32_t index, xirr_fixed_string *out);

protected:
    pthread_mutex_t text_mutex;

private:
    xirr_textctrl_line *get_line(int32_t index);
    void add_chunk_to_lines(const char *text, int32_t len, const uint8_t rgb[3], int printable);
    void add_to_current_line(const char *text, int32_t len, const uint8_t rgb[3], int printable);
    void calc_break_position(xirr_textctrl_line *line);
    void start_new_line(int32_t hard);
    void free_pieces(xirr_textctrl_chunk *first);
    void empty_lines();
    char *arena_store(const char *bytes, int32_t len, const uint8_t rgb[3], int32_t code, int32_t attributes,
                      int32_t flags, const char *raw, int32_t raw_len);
    char *arena_put(size_t need, const char *bytes, int32_t len, const uint8_t rgb[3], int32_t code,
                    int32_t attributes, int32_t flags);
    int32_t stored(const char *copy);
    void arena_release();
    void append_filtered(const char *text, int32_t len, const uint8_t rgb[3], int32_t code, int32_t attributes,
                         int32_t flags);
    void append_lock();
    void append_unlock();
    void finish_append();
    int32_t enforce_caps();
    int32_t trim_lines(int32_t target);
    void note_holding();
    void take_config_from(const xirr_text_model &shown);
    void take_content_of(xirr_text_model *other);
    void add_runs_of(xirr_text_model *other);
    void render_line(xirr_text_painter *painter, int32_t index, int32_t y);
    void normalize_selection();
    void arm_animation(int32_t count);
    void free_flashes();
    void drop_oldest_flash_when_full();

    int32_t source_count = 0;
    xirr_textctrl_chunk *current_last = nullptr;   // last piece of the current line
    xirr_textctrl_line *lines = nullptr;   // owned (malloc'd): line_capacity records, the first lines_created in use
    int32_t line_capacity = 0;
    int32_t lines_created = 0;
    int32_t current_width = 0;             // sum of the current line's piece widths
    // Width of every byte 32..126 when they are all equal (a fixed-width face), else 0: a printable
    // piece is then measured with one multiplication instead of a table look-up per byte.
    int32_t uniform_width = 0;

    struct arena_block;
    arena_block *arena_first = nullptr, *arena_last = nullptr;
    size_t arena_total = 0;
    // Where the kept runs begin: a record in arena_first, and bytes of its shown text already dropped.
    size_t start_offset = 0;
    int32_t start_skip = 0;
    // After a trim that found no place to cut, the caps are looked at again only past these.
    int32_t cap_retry_line = 0;
    int64_t cap_retry_bytes = 0;
    int64_t pieces_held = 0;   // line pieces taken from the pool and not given back
    // While layout is suspended: the model appended text goes to (owned), and whether a clear came since
    // (the staging text then replaces the shown text at resume).
    xirr_text_model *staging = nullptr;
    int32_t staging_replaces = 0;
};



// The byte that the fold table puts in place of a byte 0x80..0xFF (other bytes come back unchanged).
unsigned char xirr_textctrl_fold(unsigned char c);
