// ansi_parser.h - the ANSI display without the toolkit: the escape parser, the colour palettes, the
// stretches of one colour the saved scrollback is cut into, line collection, and the display's scroll
// lock and paging.
//
// xirr_ansi_display (ansi_display.h) is a toolkit window that is also an xirr_ansi_model; its text
// control is an xirr_text_model. Tests drive a model over a plain xirr_text_model with an injected
// width table. The model reaches the toolkit only through its virtual hooks.
//
// Index:
//   [palette]     the four colour palettes
//   [render]      stretches of one colour
//   [model]       xirr_ansi_model
#pragma once

#include <cstdint>
#include <cstdio>

#include "fixed_string.h"
#include "text_model.h"

// ---- [palette] ----------------------------------------------------------------------------------

// Entries in palette order, each with a dim, a normal and a bold shade as packed 0xRRGGBB.
enum {
    XIRR_ANSI_WHITE, XIRR_ANSI_RED, XIRR_ANSI_YELLOW, XIRR_ANSI_GREEN, XIRR_ANSI_CYAN,
    XIRR_ANSI_BLUE, XIRR_ANSI_MAGENTA, XIRR_ANSI_DEFAULT, XIRR_ANSI_ENTRIES
};
enum { XIRR_SHADE_DIM, XIRR_SHADE_NORMAL, XIRR_SHADE_BOLD };

struct xirr_ansi_palette {
    const char *name;
    int32_t shade[XIRR_ANSI_ENTRIES][3];
};

// Attribute flags.
#define XIRR_ATTR_BLINK 2
#define XIRR_ATTR_BOLD 4
#define XIRR_ATTR_DIM 8
#define XIRR_ATTR_REVERSE 16

extern const xirr_ansi_palette xirr_ansi_palettes[4];
// The palette new colours are taken from (palette 0 at start).
extern const xirr_ansi_palette *xirr_current_ansi_palette;
// Selects palette 0..3; anything else selects palette 0. Text already shown keeps its colours.
void xirr_select_ansi_palette(int index);
// Palette entry of a colour code (0x31..0x37, or 0 for the default), or -1 for any other code.
int xirr_ansi_entry_of_code(int32_t code);
// The shade an attribute set selects: bold wins over dim, else normal.
int xirr_ansi_shade_of_attributes(int32_t attributes);

// ---- [render] -----------------------------------------------------------------------------------

// The scrollback is kept once, in the text control's source runs (text_model.h). Each run that came
// through the display carries the colour code and attributes of its stretch: the text that arrived while
// the attributes and colour stayed the same; a stretch begins with a run flagged XIRR_RUN_NODE_START.
// Saving walks the runs and writes one span per stretch; a rebuild lays the runs out again.

// The export and rebuild form of a byte: TAB, LF and CR stay, printable ASCII stays, every other byte
// becomes ".".
static inline char xirr_render_clean_byte(unsigned char c)
{
    if (c == '\t' || c == '\n' || c == '\r') return (char)c;
    return (c < 32 || c >= 127) ? '.' : (char)c;
}

// The most one stretch holds before the next text begins a stretch of its own (with the same attributes).
#define XIRR_PENDING_RUN_CAP (1 << 20)
#define XIRR_ANSI_RUN_BYTES 256

// ---- [model] ------------------------------------------------------------------------------------

class xirr_ansi_model : public xirr_text_owner {
public:
    // text: the text control this display feeds (not owned; must outlive the model).
    explicit xirr_ansi_model(xirr_text_model *text);
    ~xirr_ansi_model() override;
    xirr_ansi_model(const xirr_ansi_model &) = delete;
    xirr_ansi_model &operator=(const xirr_ansi_model &) = delete;

    // ---- [hooks the toolkit shell overrides] ----------------------------------------------------
    // Repaint requests for the display and its text control.
    virtual void request_repaint() {}
    virtual void sync_scrollbar() {}
    // After lines were dropped: the scrollbar follows when the thumb moved visibly (by default always).
    virtual void follow_scrollbar() { sync_scrollbar(); }
    // Hands the keyboard focus back to the input line (the display takes it itself when that fails).
    virtual void focus_to_input() {}
    // Each collected line of text, without its line feed. Displays of this client leave it empty.
    virtual void line_completed(xirr_fixed_string *line) {}

    // ---- [text] ---------------------------------------------------------------------------------
    void process_ansi_text(const char *bytes, int32_t length);
    void append_plain_text(const char *text);
    void apply_ansi_pair(int32_t first, int32_t second);
    void process_ansi_code(int32_t value, int final_byte);
    void process_ansi_color();
    void reset_colors();
    void reapply_color();
    void append_raw_text(const char *text);
    void feed_line_buffer(const char *text);
    void set_text_color(int32_t packed, int32_t attributes);
    void set_text_rgb(const uint32_t rgb[3], int32_t attributes);
    void set_run_color(int32_t packed, int32_t code, int32_t attributes);
    void set_run_color_quiet(int32_t packed, int32_t code, int32_t attributes);
    void flush_partial_line();
    int has_partial_line() const { return collect_lines ? line_buffer.size() > 0 : partial_line; }

    // ---- [batches and rebuilds] -----------------------------------------------------------------
    // Text that arrives while suspended is laid out as it comes into the text control's staging text,
    // held to the same caps, and shows only at resume_updates, all at once; what was shown stays shown
    // (and scrollable) meanwhile, a clear included (text_model.h).
    void suspend_updates()
    {
        updates_suspended = 1;
        text->suspend_layout();
    }
    void resume_updates();
    void rerender();
    // The stretch in progress ends: the next text begins a new one (saving and rebuilding do this).
    // Logs when no text arrived since the last end.
    void rerender_flush();
    void clear();
    void set_word_wrap(int flag);

    // ---- [export (scrollback_export.cpp)] -------------------------------------------------------
    // 1 when everything was written, 0 (logged) on a write error.
    int write_html_log(FILE *file);
    int write_text_log(FILE *file);

    // ---- [scrolling] ----------------------------------------------------------------------------
    void lock_scroll() override;
    void unlock_scroll() override;
    void scroll_up(int32_t lines) override;
    void scroll_down(int32_t lines) override;
    // The view to the newest text: the last line in the bottom row (in a top-down view too; there the
    // first line stays in the top row while everything fits).
    void scroll_view_to_end();
    void scroll_to_line(int32_t line);
    void scroll_to_position(int32_t position);
    void scroll_by(int32_t delta);
    void page_up();
    void page_down();
    void mouse_wheel(int32_t rotation);
    // A resize returns a locked display to the newest text.
    void resized_unlock();

    // Colours of the two frame lines: the lock shows red, a running flash blinks white and black.
    static void frame_colors(int locked, int32_t flash_remaining, uint32_t outer[3], uint32_t inner[3]);

    // ---- [state] --------------------------------------------------------------------------------
    xirr_text_model *text;
    xirr_fixed_string line_buffer;
    // 1 when the display listens to line_completed (a display that overrides it sets this): only then
    // is every line copied into line_buffer. Without a listener the copy is skipped and only whether
    // the newest line is unfinished is kept, in partial_line.
    int32_t collect_lines = 0;
    int32_t partial_line = 0;
    int32_t changed = 0;
    int32_t parser_state = 1;      // 1 plain text, 2 after ESC
    int32_t escape_substate = 0;   // 0 just after ESC, 1 after ESC [
    int32_t parameter = 0;
    int32_t attributes = 0;
    int32_t last_applied_attributes = -1;
    int32_t color_code = 0;
    int32_t last_applied_color_code = -1;
    int32_t updates_suspended = 0;
    int32_t framed = 1;
    int32_t following = 1;
    int32_t scroll_position = 0;
    int32_t scroll_lock_disabled = 0;
    int32_t render_count = 0;      // stretches begun since the last clear
    int32_t run_attributes = 0, run_color_code = 0, run_color = 0;
    int32_t current_attributes = 0, current_color_code = 0, current_color = 0;

    // Bytes of the stretch in progress.
    int32_t pending_length() const { return pending_len; }
    // The owner's scroll position follows a trim of the text control.
    void lines_trimmed(int32_t count) override;

private:
    // clean: the run holds only bytes 32..126, and a line feed at most as its last byte.
    void hand_on(const char *run, int32_t len, int clean = 0);
    void hand_on_pending(const char *run, int32_t len, int clean);
    void apply_pending_color();
    void apply_sgr(int32_t value);
    void apply_parameter(int32_t value);
    void set_control_colors(int32_t packed, int32_t attributes);
    void push_line_feeds(int32_t count);
    int32_t pending_len = 0;
    int32_t color_pending = 0;   // a colour sequence was read but its colour not yet applied
};
