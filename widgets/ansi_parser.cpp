// ansi_parser.cpp - palettes, the escape parser, the render list and the scroll logic of an ANSI display.
//
// Index:
//   [palette]     palette tables and lookups
//   [render]      render list and pending run
//   [parser]      process_ansi_text and the parameter table
//   [color]       applying colours
//   [runs]        handing runs on, line collection
//   [rebuild]     suspend, resume, rerender, clear
//   [scroll]      scroll lock and paging
#include "ansi_parser.h"

#include <cstdlib>
#include <cstring>

#include "ansi_scan.h"
#include "debug_log.h"
#include "text_hooks.h"

// ---- [palette] ----------------------------------------------------------------------------------

#define SHADES(d, n, b) {d, n, b}
const xirr_ansi_palette xirr_ansi_palettes[4] = {
    {"default",
     {SHADES(0x606060, 0xa0a0a0, 0xffffff), SHADES(0x550000, 0xaa0000, 0xff5555), SHADES(0x774000, 0xaa8800, 0xffff55),
      SHADES(0x005500, 0x00aa00, 0x55ff55), SHADES(0x008060, 0x0080aa, 0x40ffff), SHADES(0x000088, 0x0000cc, 0x5050ff),
      SHADES(0x550088, 0xaa00cc, 0xff40ff), SHADES(0x606060, 0xa0a0a0, 0xffffff)}},
    {"bright",
     {SHADES(0x404040, 0xcccccc, 0xffffff), SHADES(0x800000, 0xcc0000, 0xff8080), SHADES(0x808000, 0xcccc00, 0xffff80),
      SHADES(0x008000, 0x00cc00, 0x80ff80), SHADES(0x008080, 0x00cccc, 0x80ffff), SHADES(0x000080, 0x0000cc, 0x8080ff),
      SHADES(0x800080, 0xcc00cc, 0xff80ff), SHADES(0x404040, 0xcccccc, 0xffffff)}},
    {"ZMud-style",
     {SHADES(0x404040, 0x808080, 0xffffff), SHADES(0x400000, 0x800000, 0xff0000), SHADES(0x404000, 0x808000, 0xffff00),
      SHADES(0x008000, 0x00b300, 0x00ff00), SHADES(0x004040, 0x008080, 0x00ffff), SHADES(0x000040, 0x000080, 0x0000ff),
      SHADES(0x400040, 0x800080, 0xff00ff), SHADES(0x404040, 0x808080, 0xffffff)}},
    {"GMud-style",
     {SHADES(0x404040, 0xffffff, 0x808080), SHADES(0x400000, 0x800000, 0xff0000), SHADES(0x404000, 0x808000, 0xffff00),
      SHADES(0x008000, 0x00b300, 0x00ff00), SHADES(0x004040, 0x008080, 0x00ffff), SHADES(0x000040, 0x000080, 0x0000ff),
      SHADES(0x400040, 0x800080, 0xff00ff), SHADES(0x404040, 0xffffff, 0x808080)}},
};
#undef SHADES

const xirr_ansi_palette *xirr_current_ansi_palette = &xirr_ansi_palettes[0];

void xirr_select_ansi_palette(int index)
{
    xirr_current_ansi_palette = &xirr_ansi_palettes[(index >= 0 && index <= 3) ? index : 0];
}

// Palette entries of the codes 0x30..0x37 (-1: 0x30 is no colour).
static const int8_t entry_of_digit[8] = {-1,
                                         XIRR_ANSI_RED,
                                         XIRR_ANSI_GREEN,
                                         XIRR_ANSI_YELLOW,
                                         XIRR_ANSI_BLUE,
                                         XIRR_ANSI_MAGENTA,
                                         XIRR_ANSI_CYAN,
                                         XIRR_ANSI_WHITE};

// xirr_ansi_entry_of_code as a table look-up, for the parser's hot path.
static inline int entry_of_code(int32_t code)
{
    if (code == 0) return XIRR_ANSI_DEFAULT;
    uint32_t digit = (uint32_t)code - 0x30u;
    return digit < 8 ? entry_of_digit[digit] : -1;
}

int xirr_ansi_entry_of_code(int32_t code)
{
    switch (code) {
    case 0x31: return XIRR_ANSI_RED;
    case 0x32: return XIRR_ANSI_GREEN;
    case 0x33: return XIRR_ANSI_YELLOW;
    case 0x34: return XIRR_ANSI_BLUE;
    case 0x35: return XIRR_ANSI_MAGENTA;
    case 0x36: return XIRR_ANSI_CYAN;
    case 0x37: return XIRR_ANSI_WHITE;
    case 0: return XIRR_ANSI_DEFAULT;
    default: return -1;
    }
}

int xirr_ansi_shade_of_attributes(int32_t attributes)
{
    if (attributes & XIRR_ATTR_BOLD) return XIRR_SHADE_BOLD;
    if (attributes & XIRR_ATTR_DIM) return XIRR_SHADE_DIM;
    return XIRR_SHADE_NORMAL;
}

static void unpack(int32_t packed, uint32_t rgb[3])
{
    rgb[0] = ((uint32_t)packed >> 16) & 255;
    rgb[1] = ((uint32_t)packed >> 8) & 255;
    rgb[2] = (uint32_t)packed & 255;
}

// ---- [render] -----------------------------------------------------------------------------------

xirr_ansi_model::xirr_ansi_model(xirr_text_model *t) : text(t)
{
    text->set_owner(this);
    attributes = 0;
    color_code = 0x37;
    process_ansi_color();
}

xirr_ansi_model::~xirr_ansi_model()
{
    if (text && text->owner == this) text->set_owner(nullptr);
}

void xirr_ansi_model::rerender_flush()
{
    if (pending_len == 0) {
        XIRR_LOG(2, "xirr_ansi_display - rerender_flush() - temp space was empty, WTF?\n");
        return;
    }
    pending_len = 0;
    run_attributes = current_attributes;
    run_color_code = current_color_code;
    run_color = current_color;
}

void xirr_ansi_model::lines_trimmed(int32_t count)
{
    scroll_position = scroll_position - count < 0 ? 0 : scroll_position - count;
    follow_scrollbar();
}

// ---- [parser] -----------------------------------------------------------------------------------

// A colour sequence that moved the colour away from the one applied last leaves color_pending; the
// colour in force is then applied (even when the sequences led back to the same colour, as applying
// each of them would have) before the next text and at the end of the read.
void xirr_ansi_model::apply_pending_color()
{
    color_pending = 0;
    last_applied_attributes = -1;
    process_ansi_color();
}

// A colour chosen since the last text is applied before the run goes on.
inline void xirr_ansi_model::hand_on_pending(const char *run, int32_t len, int clean)
{
    if (color_pending) apply_pending_color();
    hand_on(run, len, clean);
}

// Hot path: one pass over the bytes; plain text is gathered into runs of at most 256 bytes. A run is
// handed on straight from the read while its bytes arrived as they are shown, and is copied into a
// buffer only from the first byte that is dropped or replaced (the CR of a line end, an 8-bit byte). A
// run that holds only printable ASCII (and the line feed that ends it) is "clean" and the text control
// takes it without filtering it again. A colour sequence whose bytes are all in this read is decoded in
// one step, and the colour it selects is applied once, when text next needs it (a "ESC[1m ESC[31m"
// pair costs one application, not two).
void xirr_ansi_model::process_ansi_text(const char *bytes, int32_t length)
{
    if (length <= 0 || !bytes) return;
    changed = 1;
    char buffer[XIRR_ANSI_RUN_BYTES + 1];   // room for the terminator
    const char *run = buffer;   // the run's n bytes: in buffer, or in place (then they end at p)
    int32_t n = 0;
    int clean = 1;
    const unsigned char *p = (const unsigned char *)bytes;
    const unsigned char *end = p + length;
    while (p < end) {
        if (parser_state != 1) {
            unsigned char c = *p++;
            if (escape_substate == 0) {
                if (c == '[') {
                    escape_substate = 1;
                    continue;
                }
                parser_state = 1;
                if (c == 'c') {
                    attributes = 0;
                    color_code = 0x37;
                    if (color_pending)
                        apply_pending_color();
                    else
                        process_ansi_color();
                    push_line_feeds(2 * text->get_visible_line_count() + 1);
                } else {
                    XIRR_LOG(2, "process_ansi_code(1) - got unhandled code %d.\n", (int)c);
                }
            } else {
                if (c >= '0' && c <= '9') {
                    // Digits are read as hexadecimal; a long parameter saturates.
                    if (parameter < 0x7ffffff)
                        parameter = parameter * 16 + (c - '0');
                    else
                        parameter = INT32_MAX;
                    continue;
                }
                parser_state = 1;
                if (c == 'm') {
                    apply_sgr(parameter);
                } else {
                    XIRR_LOG(2, "process_ansi_code(2) - ignoring unhandled code %d.\n", (int)c);
                }
            }
            continue;
        }

        // Printable text is the common case: take it in one stretch.
        if (n == 0) run = (const char *)p;
        const unsigned char *stop = end - p < XIRR_ANSI_RUN_BYTES - n ? end : p + (XIRR_ANSI_RUN_BYTES - n);
        const unsigned char *q = xirr_scan_printable(p, stop);
        if (q > p) {
            if (run == buffer) memcpy(buffer + n, p, (size_t)(q - p));
            n += (int32_t)(q - p);
            p = q;
            if (n == XIRR_ANSI_RUN_BYTES) {
                hand_on_pending(run, n, clean);
                n = 0;
                clean = 1;
                continue;
            }
            if (p == end) break;
        }
        unsigned char c = *p++;
        if (c == 27) {
            if (n) {
                hand_on_pending(run, n, clean);
                n = 0;
                clean = 1;
            }
            // "ESC [ digits m" all here, with at most seven digits (no saturation): one step, and the
            // next sequence straight after it too.
            for (;;) {
                if (p < end && *p == '[') {
                    const unsigned char *d = p + 1;
                    const unsigned char *digits_end = end - d > 7 ? d + 7 : end;
                    int32_t value = 0;
                    while (d < digits_end && *d >= '0' && *d <= '9') value = value * 16 + (*d++ - '0');
                    if (d < end && *d == 'm') {
                        apply_sgr(value);
                        p = d + 1;
                        if (p < end && *p == 27) {
                            p++;
                            continue;
                        }
                        break;
                    }
                }
                parser_state = 2;
                escape_substate = 0;
                parameter = 0;
                break;
            }
            continue;
        }
        if (c == '\t' || (c >= 28 && c < 32) || c == '\n') {
            // Kept as it is.
            if (run == buffer) buffer[n] = (char)c;
            n++;
            if (c == '\n') {
                hand_on_pending(run, n, clean);
                n = 0;
                clean = 1;
                process_ansi_color();
                continue;
            }
            clean = 0;
        } else if (c >= 128) {
            if (run != buffer) {
                memcpy(buffer, run, (size_t)n);
                run = buffer;
            }
            buffer[n++] = '.';
        } else {
            // Other control bytes and DEL vanish: the run goes on in the buffer.
            if (run != buffer && n) {
                memcpy(buffer, run, (size_t)n);
                run = buffer;
            }
            continue;
        }
        if (n == XIRR_ANSI_RUN_BYTES) {
            hand_on_pending(run, n, clean);
            n = 0;
            clean = 1;
        }
    }
    if (n) hand_on_pending(run, n, clean);
    if (color_pending) apply_pending_color();
}

void xirr_ansi_model::push_line_feeds(int32_t count)
{
    for (int32_t i = 0; i < count; i++) hand_on("\n", 1, 1);
}

inline void xirr_ansi_model::apply_sgr(int32_t value)
{
    apply_parameter(value);
    if (attributes != last_applied_attributes || color_code != last_applied_color_code) color_pending = 1;
}

inline void xirr_ansi_model::apply_parameter(int32_t value)
{
    switch (value) {
    case 0: attributes = 0; color_code = 0; return;
    case 1: attributes = XIRR_ATTR_BOLD; return;
    case 2: attributes = XIRR_ATTR_DIM; return;
    case 5: attributes = XIRR_ATTR_BLINK; return;
    case 7: attributes = XIRR_ATTR_REVERSE; return;
    case 0x22: attributes = 0; return;
    default:
        if (value >= 0x31 && value <= 0x37) {
            color_code = value;
            return;
        }
        XIRR_LOG(2, "error in xirr_ansi_display::process_ansi_code() - bad value '%d'.\n", value);
    }
}

void xirr_ansi_model::process_ansi_code(int32_t value, int final_byte)
{
    if (final_byte == 'm') {
        apply_parameter(value);
        process_ansi_color();
    } else {
        XIRR_LOG(2, "process_ansi_code(2) - ignoring unhandled code %d.\n", final_byte);
    }
}

void xirr_ansi_model::apply_ansi_pair(int32_t first, int32_t second)
{
    apply_parameter(first);
    process_ansi_color();
    apply_parameter(second);
    process_ansi_color();
}

// ---- [color] ------------------------------------------------------------------------------------

inline void xirr_ansi_model::set_control_colors(int32_t packed, int32_t attrs)
{
    uint32_t fg[3], bg[3];
    unpack(packed, fg);
    uint32_t grey = (attrs & XIRR_ATTR_REVERSE) ? 64 : 0;
    bg[0] = bg[1] = bg[2] = grey;
    text->set_colors(fg, bg);
}

// Runs after every line feed: the common case, nothing changed, is decided first (a code that was
// applied last time is known to be valid).
void xirr_ansi_model::process_ansi_color()
{
    if (attributes == last_applied_attributes && color_code == last_applied_color_code) return;
    int entry = entry_of_code(color_code);
    if (entry < 0) {
        XIRR_LOG(2, "error in xirr_ansi_display::process_ansi_color() - bad color '%d'?\n", color_code);
        return;
    }
    int32_t packed = xirr_current_ansi_palette->shade[entry][xirr_ansi_shade_of_attributes(attributes)];
    current_attributes = attributes;
    current_color_code = color_code;
    current_color = packed;
    if (pending_len == 0) {
        run_attributes = attributes;
        run_color_code = color_code;
        run_color = packed;
    }
    if (!updates_suspended) set_control_colors(packed, attributes);
    last_applied_attributes = attributes;
    last_applied_color_code = color_code;
}

void xirr_ansi_model::reset_colors()
{
    attributes = 0;
    color_code = 0x37;
    process_ansi_color();
}

void xirr_ansi_model::reapply_color()
{
    last_applied_attributes = -1;
    process_ansi_color();
}

void xirr_ansi_model::set_text_color(int32_t packed, int32_t attrs)
{
    set_control_colors(packed, attrs);
}

void xirr_ansi_model::set_text_rgb(const uint32_t rgb[3], int32_t attrs)
{
    int32_t packed = (int32_t)(((rgb[0] & 255) << 16) | ((rgb[1] & 255) << 8) | (rgb[2] & 255));
    set_control_colors(packed, attrs);
}

void xirr_ansi_model::set_run_color_quiet(int32_t packed, int32_t code, int32_t attrs)
{
    current_attributes = attrs;
    current_color_code = code;
    current_color = packed;
    if (pending_len == 0) {
        run_attributes = attrs;
        run_color_code = code;
        run_color = packed;
    }
}

void xirr_ansi_model::set_run_color(int32_t packed, int32_t code, int32_t attrs)
{
    set_run_color_quiet(packed, code, attrs);
    if (!updates_suspended) set_control_colors(packed, attrs);
}

// ---- [runs] -------------------------------------------------------------------------------------

// One flag for all displays: line_completed is never entered again while it runs.
static int line_collection_guard = 0;

void xirr_ansi_model::hand_on(const char *run, int32_t len, int clean)
{
    if (len <= 0) return;
    if (current_attributes != run_attributes || current_color != run_color) {
        if (pending_len > 0) {
            rerender_flush();
        } else {
            run_attributes = current_attributes;
            run_color_code = current_color_code;
            run_color = current_color;
        }
    }
    if (pending_len > 0 && (int64_t)pending_len + len > XIRR_PENDING_RUN_CAP) rerender_flush();
    int32_t flags = XIRR_RUN_EXPORT;
    if (pending_len == 0) {
        flags |= XIRR_RUN_NODE_START;
        render_count++;
    }
    pending_len = (int32_t)((int64_t)pending_len + len > INT32_MAX ? INT32_MAX : pending_len + len);
    // While updates are suspended the control's colours are not set: the run carries the stretch's own.
    if (clean) {
        uint8_t rgb8[3];
        if (updates_suspended) {
            rgb8[0] = (uint8_t)((uint32_t)run_color >> 16);
            rgb8[1] = (uint8_t)((uint32_t)run_color >> 8);
            rgb8[2] = (uint8_t)run_color;
        } else {
            rgb8[0] = (uint8_t)text->text_color[0];
            rgb8[1] = (uint8_t)text->text_color[1];
            rgb8[2] = (uint8_t)text->text_color[2];
        }
        text->append_clean_run(run, len, rgb8, run_color_code, run_attributes, flags);
    } else {
        uint32_t rgb[3];
        unpack(run_color, rgb);
        text->append_run(run, len, updates_suspended ? rgb : nullptr, run_color_code, run_attributes, flags);
    }
    if (!collect_lines) {
        partial_line = run[len - 1] != '\n';
    } else if (!line_collection_guard) {
        line_collection_guard = 1;
        const char *p = run;
        const char *end = run + len;
        while (p < end) {
            const char *lf = (const char *)memchr(p, '\n', (size_t)(end - p));
            const char *stop = lf ? lf : end;
            // At most 5999 characters are kept.
            int32_t room = XIRR_FIXED_STRING_SIZE - 1 - line_buffer.length;
            int32_t k = (int32_t)(stop - p) < room ? (int32_t)(stop - p) : room;
            if (k > 0) {
                memcpy(line_buffer.text + line_buffer.length, p, (size_t)k);
                line_buffer.length += k;
                line_buffer.text[line_buffer.length] = 0;
            }
            if (!lf) break;
            line_completed(&line_buffer);
            line_buffer.clear();
            p = lf + 1;
        }
        line_collection_guard = 0;
    }
}

void xirr_ansi_model::append_plain_text(const char *t)
{
    if (!t) return;
    hand_on(t, (int32_t)strlen(t));
}

void xirr_ansi_model::append_raw_text(const char *t)
{
    if (t) text->append_text(t);
}

void xirr_ansi_model::feed_line_buffer(const char *t)
{
    if (t && *t && !collect_lines) partial_line = t[strlen(t) - 1] != '\n';
    if (!t || !collect_lines || line_collection_guard) return;
    line_collection_guard = 1;
    for (; *t; t++) {
        if (*t == '\n') {
            line_completed(&line_buffer);
            line_buffer.clear();
        } else {
            line_buffer.append_char(*t);
        }
    }
    line_collection_guard = 0;
}

void xirr_ansi_model::flush_partial_line()
{
    partial_line = 0;
    if (!collect_lines || line_collection_guard) return;
    line_collection_guard = 1;
    line_completed(&line_buffer);
    line_buffer.clear();
    line_collection_guard = 0;
}

// ---- [rebuild] ----------------------------------------------------------------------------------

void xirr_ansi_model::resume_updates()
{
    if (!updates_suspended) {
        XIRR_LOG(2, "Error in xirr_ansi_display::resume_updates(), updates were not suspended?\n");
        return;
    }
    updates_suspended = 0;
    if (pending_len > 0) rerender_flush();
    text->resume_layout();
    set_control_colors(current_color, current_attributes);
    scroll_view_to_end();
    request_repaint();
}

// The text control keeps every run with its colour, so a rebuild lays the runs out again; control bytes
// other than TAB, CR and LF show as "." from then on.
void xirr_ansi_model::rerender()
{
    if (pending_len > 0) rerender_flush();
    text->clean_control_bytes();
    text->relayout();
    // New text continues in the colour in force now.
    set_control_colors(current_color, current_attributes);
    scroll_view_to_end();
}

void xirr_ansi_model::clear()
{
    pending_len = 0;
    render_count = 0;
    text->clear();
    run_attributes = run_color_code = run_color = 0;
    current_attributes = current_color_code = current_color = 0;
    // The colour is applied even when white was the last applied one, so the recorded values are real.
    attributes = 0;
    color_code = 0x37;
    last_applied_attributes = -1;
    process_ansi_color();
}

void xirr_ansi_model::set_word_wrap(int flag)
{
    text->word_wrap = flag;
    rerender();
}

// ---- [scroll] -----------------------------------------------------------------------------------

// A top-down view (a popup) shows its last page: the last line in the bottom row, or the first line in
// the top row while everything fits. Its view line is the top row, so the last line there would leave
// every row below it empty.
void xirr_ansi_model::scroll_view_to_end()
{
    int32_t last = text->current_line;
    if (text->top_down) {
        int64_t top = (int64_t)last + 1 - text->get_visible_line_count();
        last = top < 0 ? 0 : (int32_t)top;
    }
    scroll_position = last;
    text->scroll_to_line(last);
    sync_scrollbar();
}

void xirr_ansi_model::lock_scroll()
{
    if (!following) return;
    if (!scroll_lock_disabled) {
        following = 0;
        text->scroll_lock = 1;
        scroll_view_to_end();
    }
    request_repaint();
    xirr_text_hook_refresh_status_bar();
}

void xirr_ansi_model::unlock_scroll()
{
    if (following) return;
    following = 1;
    text->scroll_lock = 0;
    scroll_view_to_end();
    request_repaint();
    xirr_text_hook_refresh_status_bar();
}

void xirr_ansi_model::scroll_by(int32_t delta)
{
    int32_t visible = text->get_visible_line_count();
    int32_t last = text->current_line;
    int64_t low = text->top_down ? 0 : visible - 1;   // a top-down view can reach its first line
    int64_t v = (int64_t)scroll_position + delta;
    if (v < low) v = low;
    if (v > last) v = last;
    scroll_position = (int32_t)v;
    if (scroll_position == last && !following) unlock_scroll();
    text->scroll_to_line(scroll_position);
    sync_scrollbar();
}

static int32_t half_page(xirr_text_model *text)
{
    return text->get_visible_line_count() * 50 / 100;
}

static int32_t at_least_one(int32_t n)
{
    return n < 1 ? 1 : n;
}

void xirr_ansi_model::scroll_up(int32_t lines)
{
    int32_t half = half_page(text);
    scroll_by(-at_least_one(lines < half ? lines : half));
}

void xirr_ansi_model::scroll_down(int32_t lines)
{
    int32_t half = half_page(text);
    scroll_by(at_least_one(lines < half ? lines : half));
}

void xirr_ansi_model::page_up()
{
    scroll_by(-at_least_one(half_page(text)));
}

void xirr_ansi_model::page_down()
{
    scroll_by(at_least_one(half_page(text)));
}

void xirr_ansi_model::mouse_wheel(int32_t rotation)
{
    if (rotation == 0) return;
    lock_scroll();
    int32_t half = half_page(text);
    int32_t n = at_least_one(half < 3 ? half : 3);
    scroll_by(rotation > 0 ? -n : n);
}

void xirr_ansi_model::scroll_to_line(int32_t line)
{
    request_repaint();
    scroll_position = text->scroll_to_top_line(line);
    sync_scrollbar();
}

void xirr_ansi_model::scroll_to_position(int32_t position)
{
    int32_t visible = text->get_visible_line_count();
    int64_t last = text->current_line;
    if (text->top_down) last += visible;
    if (last <= visible) {
        scroll_position = position;
        if (!following) unlock_scroll();
    } else {
        scroll_position = text->scroll_to_top_line(position);
        if (scroll_position < last) {
            if (following) {
                if (!scroll_lock_disabled) {
                    following = 0;
                    text->scroll_lock = 1;
                }
                request_repaint();
            }
        } else if (!following) {
            unlock_scroll();
        }
    }
    focus_to_input();
}

void xirr_ansi_model::resized_unlock()
{
    if (!following) unlock_scroll();
}

void xirr_ansi_model::frame_colors(int locked, int32_t flash_remaining, uint32_t outer[3], uint32_t inner[3])
{
    uint32_t o[3] = {255, 255, 255}, i[3] = {128, 128, 128};
    if (flash_remaining > 0) {
        uint32_t v = (flash_remaining & 1) ? 255 : 0;
        o[0] = o[1] = o[2] = i[0] = i[1] = i[2] = v;
    } else if (locked) {
        o[0] = 255; o[1] = 0; o[2] = 0;
        i[0] = 192; i[1] = 0; i[2] = 0;
    }
    memcpy(outer, o, sizeof(o));
    memcpy(inner, i, sizeof(i));
}
