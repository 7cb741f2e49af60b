// text_model_select.cpp - selection, mouse handling, clicked links and colour flashes of the text model.
//
// Every change of a shown selection is copied to the clipboard at once, so the scrollback needs no copy
// command. Colour flashes and the drag's automatic scrolling share one set of animation counters.
//
// Index:
//   [translate]   pixel position to line and offset
//   [mouse]       the mouse handler
//   [links]       clicked links
//   [copy]        selection text
//   [flash]       colour flashes
//   [tick]        the animation tick
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "text_hooks.h"
#include "text_model.h"
#include "url_finder.h"
#include "words.h"

// ---- [translate] --------------------------------------------------------------------------------

void xirr_text_model::translate_xy_to_line_and_offset(int32_t x, int32_t y, int32_t *line_out, int32_t *offset_out)
{
    // A point left of the text counts as the first column; a point right of every byte falls
    // through the loops and lands at the line's end.
    if (x < 0) x = 0;
    if (line_height < 1) {
        XIRR_LOG(2, "Error in xirr_textctrl::translate_xy_to_line_and_offset(), font height %d.\n", line_height);
        *line_out = 0;
        *offset_out = 0;
        return;
    }
    // The +10000 rows keep the truncating division a floor for points above the reference row.
    int64_t lh = line_height;
    int64_t line;
    if (top_down) {
        int64_t base = view_line < 0 ? 0 : view_line;
        line = base + (lh * 10000 + y) / lh - 10000;
    } else {
        line = (int64_t)view_line + (lh * 10000 + y - view_height + lh) / lh - 10000;
    }
    if (line > current_line) line = current_line;
    if (line < 0) line = 0;
    xirr_textctrl_line *rec = line_record((int32_t)line);
    // A line without a record maps to the current line at offset 0; only a nonzero index is
    // logged.
    if (!rec) {
        if (line != 0) XIRR_LOG(2, "Error in xirr_textctrl::translate_xy_to_line_and_offset(), null line %d\n",
                 (int32_t)line);
        *line_out = current_line;
        *offset_out = 0;
        return;
    }
    int32_t offset = 0;
    int32_t right = 0;
    // The offset is the index of the first byte whose right edge reaches x. With every width 8 and
    // x = 20 the right edges run 8, 16, 24, so the loop returns offset 2.
    for (xirr_textctrl_chunk *p = rec->first; p; p = p->next) {
        for (int32_t i = 0; i < p->length; i++) {
            right += width_table[(unsigned char)p->text[i]];
            if (right >= x) {
                *line_out = (int32_t)line;
                *offset_out = offset;
                return;
            }
            offset++;
        }
    }
    *line_out = (int32_t)line;
    *offset_out = offset;
}

// ---- [mouse] ------------------------------------------------------------------------------------

static int points_equal(const xirr_text_point &a, const xirr_text_point &b)
{
    return a.line == b.line && a.offset == b.offset;
}

void xirr_text_model::normalize_selection()
{
    const xirr_text_point &a = anchor, &b = current_point;
    // Orders the anchor and the pointer so that sel_start never comes after sel_end; on an exact
    // tie the anchor is taken as the start.
    int a_first = a.line < b.line || (a.line == b.line && a.offset <= b.offset);
    sel_start = a_first ? a : b;
    sel_end = a_first ? b : a;
}

void xirr_text_model::arm_animation(int32_t count)
{
    // The animation list is joined only when no countdown is running. A longer request restarts
    // the counters, and a shorter one leaves the running countdown as it is, so a flash and a drag
    // scroll never cut each other short.
    if (anim_remaining == 0) {
        anim_shown = 0;
        anim_remaining = count;
        anim_elapsed = 0;
        anim_period = 15;
        join_animation_list();
    } else if (anim_remaining < count) {
        anim_shown = 0;
        anim_remaining = count;
        anim_elapsed = 0;
        anim_period = 15;
    }
}

void xirr_text_model::process_mouse(const xirr_text_mouse &ev)
{
    // Cleared on every event, so the drag's automatic scrolling goes on only while each new event
    // sets it again.
    drag_speed = 0;
    // Plain motion with no button down, no wheel turn and no release is ignored.
    if (!ev.left_is_down && !ev.middle_is_down && !ev.right_is_down && ev.wheel_rotation == 0 && !ev.left_released)
        return;
    // After a link was clicked, the rest of that press is swallowed until the left button comes
    // up, so the click does not turn into a selection drag.
    if (url_click) {
        if (ev.left_released) url_click = 0;
        return;
    }
    // A wheel turn scrolls three lines through the owner and locks the scroll so that new text
    // does not pull the view back to the end.
    if (ev.wheel_rotation > 0) {
        if (owner) {
            owner->lock_scroll();
            owner->scroll_up(3);
        }
        return;
    }
    if (ev.wheel_rotation < 0) {
        if (owner) {
            owner->lock_scroll();
            owner->scroll_down(3);
        }
        return;
    }
    // A right or middle button unlocks the scroll and does nothing else.
    if (ev.right_is_down || ev.middle_is_down) {
        if (owner) owner->unlock_scroll();
        return;
    }
    if (!ev.left_is_down && !ev.left_released) return;

    int32_t x = ev.x, y = ev.y;
    if (x < 0) {
        // Left of the control: the end of the line above the pointer.
        x = view_width;
        y = y - line_height;
    }
    xirr_text_point point;
    translate_xy_to_line_and_offset(x, y, &point.line, &point.offset);

    // A press tries a link first. Otherwise it drops any shown selection, anchors a new one at the
    // pointer, repaints and captures the mouse so the drag goes on outside the control.
    if (ev.left_pressed) {
        if (url_clicked_on(point.line, point.offset)) return;
        selecting = 1;
        selection_present = 0;
        anchor = current_point = point;
        request_view_repaint();
        capture_mouse();
    } else if (ev.moving && (ev.left_is_down || ev.middle_is_down || ev.right_is_down)) {
        current_point = point;
        if (ev.y < 0) {
            // Above the view, the speed grows with the distance. With y = -40, line_height 16 and
            // view_height 160 it is -40 * 16 * 2 / 160 = -8 lines per scroll step. A few pixels
            // above the view truncate to 0: the animation is armed, but nothing scrolls.
            drag_speed = (int32_t)(((int64_t)ev.y * line_height * 2) / (view_height > 0 ? view_height : 1));
            arm_animation(15);
            translate_xy_to_line_and_offset(0, 0, &current_point.line, &current_point.offset);
        } else if (ev.y > view_height) {
            drag_speed =
                (int32_t)(((int64_t)(ev.y - view_height) * line_height * 2) / (view_height > 0 ? view_height : 1));
            arm_animation(15);
            // A row twice the view height down lies past the last shown row; translate clamps it
            // to the current line.
            translate_xy_to_line_and_offset(0, 2 * view_height, &current_point.line, &current_point.offset);
        } else if (!points_equal(anchor, current_point)) {
            // A drag inside the view that has left the anchor locks the scroll so that the text
            // stays still under the selection.
            if (owner) owner->lock_scroll();
        }
    }
    // A release ends the drag at the release point. It may also come after a link click or a lost
    // capture, with selecting already 0.
    if (ev.left_released) {
        if (selecting) {
            selecting = 0;
            current_point = point;
        }
        // Also when the selection was cleared mid-drag (a relayout, Escape): the capture never outlives
        // the button.
        if (has_mouse_capture()) release_mouse();
    }
    // Nothing is shown until the pointer leaves the anchor. From then on every event copies the
    // whole normalized selection to the clipboard and repaints.
    if (points_equal(anchor, current_point) && !selection_present) return;
    selection_present = 1;
    normalize_selection();
    copy_selection_to_clipboard();
    request_view_repaint();
}

void xirr_text_model::mouse_capture_lost()
{
    XIRR_LOG(2, "xirr_textctrl::mouse_event_handler()\n");
    // The drag is over: its automatic scrolling stops with it.
    drag_speed = 0;
    // The selection as it stands is copied once more before the flags drop, so what was dragged
    // stays on the clipboard.
    if (selection_present) finish_selection();
    selecting = 0;
    selection_present = 0;
}

void xirr_text_model::finish_selection()
{
    normalize_selection();
    copy_selection_to_clipboard();
    request_view_repaint();
}

void xirr_text_model::clear_selection()
{
    selecting = 0;
    selection_present = 0;
    // All four points go back to the origin, so a later compare of anchor and current_point starts
    // fresh.
    sel_start = sel_end = anchor = current_point = xirr_text_point{0, 0};
    request_view_repaint();
}

// ---- [links] ------------------------------------------------------------------------------------

int xirr_text_model::url_clicked_on(int32_t line, int32_t offset)
{
    // With hotlinking off, no link is ever found, and a press always starts a selection.
    if (!xirr_text_hook_url_hotlinking()) return 0;
    if (!line_record(line)) {
        if (line != 0) XIRR_LOG(2, "Error in url_clicked_on(), null line %d.\n", line);
        return 0;
    }
    xirr_fixed_string text;
    line_text(line, &text);
    xirr_fixed_string url;
    int start = 0, end = 0;
    // start and end bound the link around offset. The link is then opened, selected and copied
    // like a dragged selection, and url_click makes process_mouse ignore the rest of the press.
    if (!xirr_find_url_in_line(&url, text.c_str(), offset, &start, &end)) return 0;
    xirr_text_hook_open_url(url.c_str());
    anchor = sel_start = xirr_text_point{line, start};
    current_point = sel_end = xirr_text_point{line, end};
    selection_present = 1;
    copy_selection_to_clipboard();
    request_view_repaint();
    url_click = 1;
    return 1;
}

// ---- [copy] -------------------------------------------------------------------------------------

char xirr_text_model::get_char_from_line_and_offset(int32_t line, int32_t offset)
{
    xirr_textctrl_line *rec = line_record(line);
    if (!rec) {
        XIRR_LOG(2, "Error in get_char_from_line_and_offset(), null line %d.\n", line);
        return 'x';
    }
    // offset counts along the whole line, so each piece's length is taken off until the piece that
    // holds it. A missing line or an offset past the end gives 'x'.
    int32_t remaining = offset;
    for (xirr_textctrl_chunk *p = rec->first; p; p = p->next) {
        if (remaining >= 0 && remaining < p->length) return p->text[remaining];
        remaining -= p->length;
    }
    XIRR_LOG(2, "Error in get_char_from_line_and_offset(), remaining offset was %d for line %d.\n", remaining, line);
    return 'x';
}

namespace {
// A growing text with a cap; the selection copy is bounded by the scrollback itself.
struct copy_buffer {
    char *data = nullptr;
    size_t len = 0, cap = 0;
    int failed = 0;
    ~copy_buffer() { free(data); }
    void add(const char *bytes, size_t n)
    {
        if (failed || n == 0) return;
        // The capacity doubles from 256 and keeps room for a trailing NUL. With len 250, n 10 and
        // cap 256, 261 > 256 asks for 512. Once a realloc fails, every later add is skipped and
        // failed stays set.
        if (len + n + 1 > cap) {
            size_t want = cap ? cap * 2 : 256;
            while (want < len + n + 1) want *= 2;
            char *grown = (char *)realloc(data, want);
            if (!grown) {
                failed = 1;
                return;
            }
            data = grown;
            cap = want;
        }
        memcpy(data + len, bytes, n);
        len += n;
        data[len] = 0;
    }
};

// Adds the bytes [from, to] (inclusive, clamped to the line) of a line.
void add_line_range(copy_buffer *out, const xirr_textctrl_line *line, int64_t from, int64_t to)
{
    int64_t offset = 0;
    for (const xirr_textctrl_chunk *p = line->first; p; p = p->next) {
        int64_t a = offset, b = offset + p->length;   // [a, b)
        int64_t s = from > a ? from : a;
        // to is inclusive, so the piece is cut at to + 1. INT32_MAX as to means "to the end of the
        // line", and the 64-bit sums keep to + 1 from overflowing.
        int64_t e = to + 1 < b ? to + 1 : b;
        if (s < e) out->add(p->text + (s - a), (size_t)(e - s));
        offset = b;
    }
}
}  // namespace

int xirr_text_model::copy_selection_to_clipboard()
{
    // Every line is checked before any text is built, so a missing record copies nothing at all.
    for (int32_t i = sel_start.line; i <= sel_end.line; i++) {
        if (!line_record(i)) {
            XIRR_LOG(2, "Error in copy_selection_to_clipboard(), line %d NULL.\n", i);
            return 0;
        }
    }
    copy_buffer out;
    if (sel_start.line == sel_end.line) {
        add_line_range(&out, line_record(sel_start.line), sel_start.offset, sel_end.offset);
    } else {
        xirr_textctrl_line *first = line_record(sel_start.line);
        add_line_range(&out, first, sel_start.offset, INT32_MAX);
        // Only a line ended by a line feed adds "\n"; wrapped lines are joined without a break,
        // and the last line of the range never gets one.
        if (first->hard_newline) out.add("\n", 1);
        for (int32_t i = sel_start.line + 1; i < sel_end.line; i++) {
            xirr_textctrl_line *l = line_record(i);
            add_line_range(&out, l, 0, INT32_MAX);
            if (l->hard_newline) out.add("\n", 1);
        }
        add_line_range(&out, line_record(sel_end.line), 0, sel_end.offset);
    }
    if (out.failed) {
        xirr_warning("Error in copy_selection_to_clipboard(), out of memory.", XIRR_WARN_RESOURCE, XIRR_SUB_GENERAL);
        return 0;
    }
    // data stays null when no byte was added, and an empty string is then handed over.
    set_clipboard(out.data ? out.data : "", (int32_t)out.len);
    return 1;
}

// ---- [flash] ------------------------------------------------------------------------------------

void xirr_text_model::GetColorFromHexString(const char *text, int32_t rgb[3])
{
    // The colour is black whenever the text is too short or not hex.
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (!text) text = "";
    // All six bytes are checked for presence before any is read as a digit, so a short string is
    // never read past its terminator.
    for (int i = 0; i < 6; i++) {
        if (!text[i]) {
            XIRR_LOG(2, "xirr_textctrl::GetColorFromHexString() - string too short.\n");
            return;
        }
    }
    for (int i = 0; i < 6; i++) {
        if (xirr_hex_digit_value((unsigned char)text[i]) < 0) {
            XIRR_LOG(2, "xirr_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n");
            return;
        }
    }
    // Each pair of hex digits is one channel: "FF8000" gives 255, 128, 0.
    for (int i = 0; i < 3; i++) rgb[i] = xirr_hex_digit_value((unsigned char)text[2 * i]) * 16 +
                                         xirr_hex_digit_value((unsigned char)text[2 * i + 1]);
}

// A frame count (is_number: a digit, a sign and a digit, or "+"; the value is clamped to int). Counts
// below 1 become 1, since the interpolation divides by the count. 1 when the word is a number.
static int read_frames(const char *word, int32_t *frames)
{
    int32_t v = 0;
    if (!word || !is_number(word, &v)) return 0;
    *frames = v < 1 ? 1 : v;
    return 1;
}

void xirr_text_model::parse_colorflash(const char *payload)
{
    if (!payload) return;
    int32_t from[3], to[3], frames = 0;
    // The payload is a start colour, an end colour and a frame count, optionally followed by more
    // colour and count pairs. Bad colours only log and become black; a bad first count drops the
    // whole flash.
    GetColorFromHexString(payload, from);
    const char *w = next_arg(payload);
    GetColorFromHexString(w, to);
    w = w ? next_arg(w) : nullptr;
    if (!read_frames(w, &frames)) {
        XIRR_LOG(2, "xirr_textctrl::parse_colorflash() - bad duration.\n");
        return;
    }
    xirr_textctrl_flash *flash = (xirr_textctrl_flash *)calloc(1, sizeof(*flash));
    xirr_textctrl_flash_step *step = (xirr_textctrl_flash_step *)calloc(1, sizeof(*step));
    if (!flash || !step) {
        free(flash);
        free(step);
        xirr_warning("Error in xirr_textctrl::parse_colorflash(), out of memory.", XIRR_WARN_RESOURCE, XIRR_SUB_GENERAL);
        return;
    }
    memcpy(flash->from, from, sizeof(from));
    memcpy(step->to, to, sizeof(to));
    step->frames = frames;
    flash->step = step;
    // The list is trimmed to 15 before the new flash is pushed at the head, so it never holds more
    // than 16.
    drop_oldest_flash_when_full();
    flash->next = flashes;
    flashes = flash;
    // current_flash_color evaluates each step at t = 0 through T, which is T + 1 frames. With 10
    // frames the countdown is 11.
    int64_t total = (int64_t)frames + 1;
    xirr_textctrl_flash_step *last = step;
    // Later pairs: a bad count ends the reading and keeps what was read.
    while (w && (w = next_arg(w)) != nullptr) {
        int32_t rgb[3];
        GetColorFromHexString(w, rgb);
        w = next_arg(w);
        if (!read_frames(w, &frames)) {
            XIRR_LOG(2, "xirr_textctrl::parse_colorflash() - bad subsequent duration.\n");
            break;
        }
        xirr_textctrl_flash_step *s = (xirr_textctrl_flash_step *)calloc(1, sizeof(*s));
        if (!s) break;
        memcpy(s->to, rgb, sizeof(rgb));
        s->frames = frames;
        last->next = s;
        last = s;
        total += (int64_t)frames + 1;
    }
    // The background takes the first frame at once, and the repaint below shows it without waiting
    // for a tick.
    current_flash_color(background);
    arm_animation(total > INT32_MAX ? INT32_MAX : (int32_t)total);
    if (anim_shown != anim_remaining) {
        anim_shown = anim_remaining;
        request_view_repaint();
    }
}

// The list is newest first and never longer than XIRR_TEXT_FLASH_MAX, so the walk here and the one in
// current_flash_color cost the same however many flashes a server sends: a flood keeps the newest ones.
void xirr_text_model::drop_oldest_flash_when_full()
{
    int count = 0;
    xirr_textctrl_flash **link = &flashes;
    while (*link && count < XIRR_TEXT_FLASH_MAX - 1) {
        link = &(*link)->next;
        // The walk stops on the sixteenth link at most; that flash and all after it are freed with
        // their steps.
        count++;
    }
    // *link is the flash past the first XIRR_TEXT_FLASH_MAX - 1: it and any after it go.
    xirr_textctrl_flash *f = *link;
    *link = nullptr;
    while (f) {
        xirr_textctrl_flash *next = f->next;
        while (f->step) {
            xirr_textctrl_flash_step *s = f->step;
            f->step = s->next;
            free(s);
        }
        free(f);
        f = next;
    }
}

// Each call is one frame: it advances every flash it reaches, so it is called once per tick and
// not merely to read the colour.
void xirr_text_model::current_flash_color(uint32_t out[3])
{
    if (!flashes) {
        for (int i = 0; i < 3; i++) out[i] = default_background[i];
        return;
    }
    int64_t maxc[3] = {0, 0, 0};
    int evaluated = 0;
    xirr_textctrl_flash **link = &flashes;
    while (*link) {
        xirr_textctrl_flash *f = *link;
        if (!f->step) {
            // A finished flash leaves, and the walk ends for this frame.
            *link = f->next;
            free(f);
            break;
        }
        xirr_textctrl_flash_step *s = f->step;
        int64_t T = s->frames < 1 ? 1 : s->frames;
        int64_t t = s->done;
        for (int i = 0; i < 3; i++) {
            // Linear blend from the step's start colour to its target. From 0 to 255 over T = 10
            // frames at t = 5 gives 127.
            int64_t c = ((int64_t)s->to[i] * t + (int64_t)f->from[i] * (T - t)) / T;
            if (c > maxc[i]) maxc[i] = c;
        }
        evaluated = 1;
        // At the last frame, the target becomes the start of the next step; when no step remains,
        // the next frame removes the flash.
        if (t >= T) {
            memcpy(f->from, s->to, sizeof(f->from));
            f->step = s->next;
            free(s);
        } else {
            s->done++;
        }
        link = &f->next;
    }
    // Each channel is the brightest value among the flashes evaluated. When the walk removed a
    // flash before evaluating any, the default background is used.
    for (int i = 0; i < 3; i++) out[i] = evaluated ? (uint32_t)(maxc[i] & 0xffffffff) : default_background[i];
}

void xirr_text_model::free_flashes()
{
    while (flashes) {
        xirr_textctrl_flash *f = flashes;
        flashes = f->next;
        while (f->step) {
            xirr_textctrl_flash_step *s = f->step;
            f->step = s->next;
            free(s);
        }
        free(f);
    }
}

// ---- [tick] -------------------------------------------------------------------------------------

int xirr_text_model::animation_tick(int32_t ms)
{
    // The countdown drops once per 15 ms period, carrying the excess: ticks of 10 ms give elapsed
    // 10, then 20, which drops the count and keeps 5. A tick as long as the period drops it once
    // and carries nothing.
    anim_elapsed += ms;
    if (anim_elapsed >= anim_period) {
        anim_elapsed = anim_period > ms ? anim_elapsed - anim_period : 0;
        anim_remaining--;
    }
    // The flash colour advances one frame on every tick, whatever the tick's length.
    if (flashes) current_flash_color(background);
    // While dragging outside the view, the text scrolls each time the countdown reaches a value of
    // the form 4k + 1. When it reaches 1 it is refilled to 4, so the scroll repeats every four
    // counts for as long as drag_speed is nonzero.
    if (drag_speed != 0 && anim_remaining % 4 == 1) {
        if (anim_remaining < 4) {
            anim_shown = 0;
            anim_remaining = 4;
            anim_elapsed = 0;
            anim_period = 15;
        }
        if (owner) {
            owner->lock_scroll();
            if (drag_speed < 0)
                owner->scroll_up(-drag_speed);
            else
                owner->scroll_down(drag_speed);
        }
        // The selection end follows the scroll to the top row, or to a row four view heights down,
        // which is clamped to the last line. finish_selection then copies the selection and
        // repaints.
        if (drag_speed < 0)
            translate_xy_to_line_and_offset(0, 0, &current_point.line, &current_point.offset);
        else
            translate_xy_to_line_and_offset(0, 4 * view_height, &current_point.line, &current_point.offset);
        finish_selection();
    }
    if (anim_shown != anim_remaining) {
        anim_shown = anim_remaining;
        request_view_repaint();
    }
    // The shell keeps sending ticks while the countdown is above 0.
    return anim_remaining > 0;
}
