// scrollback_export.cpp - HTML and plain-text saving of the runs a display's text control keeps.
#include "scrollback_export.h"

#include <cerrno>
#include <cstring>

#include "debug_log.h"

namespace {

// Buffered writer over a FILE that remembers the first failure.
struct export_writer {
    FILE *file;
    // Set once and never cleared: after the first failed write, flush_buf throws buffered bytes
    // away instead of writing them, and finish reports failure.
    int failed = 0;
    char buf[8192];
    size_t used = 0;

    explicit export_writer(FILE *f) : file(f) {}
    void flush_buf()
    {
        if (!failed && used && fwrite(buf, 1, used, file) != used) failed = 1;
        // Emptied even on failure, so put keeps accepting bytes and callers need not check after
        // each write.
        used = 0;
    }
    void put(const char *bytes, size_t n)
    {
        while (n) {
            if (used == sizeof(buf)) flush_buf();
            // Copies as much as fits. For example, with used 8000 and n 500, k is 192; the next
            // pass flushes the full buffer and copies the remaining 308.
            size_t k = sizeof(buf) - used < n ? sizeof(buf) - used : n;
            memcpy(buf + used, bytes, k);
            used += k;
            bytes += k;
            n -= k;
        }
    }
    void put(const char *s) { put(s, strlen(s)); }
    int finish(const char *who)
    {
        flush_buf();
        // fflush pushes stdio's own buffer out now, so a failure there is caught here and not left
        // for the caller's fclose; ferror also catches errors on the stream that stdio recorded
        // earlier.
        if (!failed && (fflush(file) != 0 || ferror(file))) failed = 1;
        if (failed) XIRR_LOG(2, "Error in %s, write failed (errno %d).\n", who, errno);
        return failed ? 0 : 1;
    }
};

// One style rule: the CSS class name, plus the entry and shade that index
// xirr_ansi_palettes[0].shade for its colour.
struct class_rule {
    const char *name;
    int entry;
    int shade;
};

// The style sheet's rules, in the order they are written: dim, normal and bold of each colour.
const class_rule rules[21] = {
    {"dwhite", XIRR_ANSI_WHITE, XIRR_SHADE_DIM},     {"white", XIRR_ANSI_WHITE, XIRR_SHADE_NORMAL},
    {"bwhite", XIRR_ANSI_WHITE, XIRR_SHADE_BOLD},    {"dred", XIRR_ANSI_RED, XIRR_SHADE_DIM},
    {"red", XIRR_ANSI_RED, XIRR_SHADE_NORMAL},       {"bred", XIRR_ANSI_RED, XIRR_SHADE_BOLD},
    {"dyellow", XIRR_ANSI_YELLOW, XIRR_SHADE_DIM},   {"yellow", XIRR_ANSI_YELLOW, XIRR_SHADE_NORMAL},
    {"byellow", XIRR_ANSI_YELLOW, XIRR_SHADE_BOLD},  {"dgreen", XIRR_ANSI_GREEN, XIRR_SHADE_DIM},
    {"green", XIRR_ANSI_GREEN, XIRR_SHADE_NORMAL},   {"bgreen", XIRR_ANSI_GREEN, XIRR_SHADE_BOLD},
    {"dcyan", XIRR_ANSI_CYAN, XIRR_SHADE_DIM},       {"cyan", XIRR_ANSI_CYAN, XIRR_SHADE_NORMAL},
    {"bcyan", XIRR_ANSI_CYAN, XIRR_SHADE_BOLD},      {"dblue", XIRR_ANSI_BLUE, XIRR_SHADE_DIM},
    {"blue", XIRR_ANSI_BLUE, XIRR_SHADE_NORMAL},     {"bblue", XIRR_ANSI_BLUE, XIRR_SHADE_BOLD},
    {"dpurple", XIRR_ANSI_MAGENTA, XIRR_SHADE_DIM},  {"purple", XIRR_ANSI_MAGENTA, XIRR_SHADE_NORMAL},
    {"bpurple", XIRR_ANSI_MAGENTA, XIRR_SHADE_BOLD},
};

// Writes bytes in their cleaned form, optionally with the three HTML escapes.
void put_clean_text(export_writer *w, const char *text, int32_t length, int html)
{
    char out[1024];
    size_t n = 0;
    for (int32_t i = 0; i < length; i++) {
        char c = xirr_render_clean_byte((unsigned char)text[i]);
        // Flushes before the longest escape (five bytes) could overrun the buffer. For example, n
        // 1017 gives 1025 > 1024, so the buffer is written out first.
        if (n + 8 > sizeof(out)) {
            w->put(out, n);
            n = 0;
        }
        if (html && c == '&') {
            memcpy(out + n, "&amp;", 5);
            n += 5;
        } else if (html && c == '<') {
            memcpy(out + n, "&lt;", 4);
            n += 4;
        } else if (html && c == '>') {
            memcpy(out + n, "&gt;", 4);
            n += 4;
        } else {
            out[n++] = c;
        }
    }
    w->put(out, n);
}

struct run_export {
    export_writer *w;
    int html;
    int span_open;
};

// One run of the walk: a run that begins a stretch (or the first one kept) opens a span in HTML.
void export_run(void *context, const xirr_text_run *run)
{
    run_export *e = (run_export *)context;
    if (!(run->flags & XIRR_RUN_EXPORT)) return;
    // A span starts at each node start, or at the first exported run when none is open. Any open
    // span is closed first, so spans never nest.
    if (e->html && ((run->flags & XIRR_RUN_NODE_START) || !e->span_open)) {
        if (e->span_open) e->w->put("</span>");
        e->w->put("<span class=\"");
        e->w->put(xirr_export_class(run->color_code, run->attributes));
        e->w->put("\">");
        e->span_open = 1;
    }
    // When a run has its raw bytes, those are exported in place of its text.
    if (run->raw)
        put_clean_text(e->w, run->raw, run->raw_length, e->html);
    else
        put_clean_text(e->w, run->text, run->length, e->html);
}

}  // namespace

const char *xirr_export_class(int32_t code, int32_t attributes)
{
    static const char *const names[7][3] = {
        {"dred", "red", "bred"},          {"dgreen", "green", "bgreen"},   {"dyellow", "yellow", "byellow"},
        {"dblue", "blue", "bblue"},       {"dpurple", "purple", "bpurple"}, {"dcyan", "cyan", "bcyan"},
        {"dwhite", "white", "bwhite"},
    };
    int row;
    // Colour codes 0x31 to 0x37 map to rows 0 to 6; for example, 0x33 gives row 2, yellow. Code 0
    // also uses the white row.
    if (code >= 0x31 && code <= 0x37)
        row = code - 0x31;
    else if (code == 0)
        row = 6;
    else {
        XIRR_LOG(2, "error in render_get_html_color() - bad color '%d'?\n", code);
        return "bogus";
    }
    // Bold is checked first, so a run with both bold and dim gets the bold class.
    int shade = (attributes & XIRR_ATTR_BOLD) ? 2 : (attributes & XIRR_ATTR_DIM) ? 0 : 1;
    return names[row][shade];
}

int xirr_export_html(xirr_text_model *text, FILE *file, time_t when)
{
    if (!file) return 0;
    export_writer w(file);
    w.put("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n");
    w.put("<html>\n<head>\n<title>Morvane Logfile - ");
    char stamp[64];
    struct tm local;
    // strftime returns 0 when the stamp does not fit. Either branch ends the title line with a
    // newline.
    if (localtime_r(&when, &local) && strftime(stamp, sizeof(stamp), "%a %b %e %H:%M:%S %Y\n", &local) > 0)
        w.put(stamp);
    else
        w.put("\n");
    w.put("</title>\n");
    w.put("<meta http-equiv=\"Content-Type\" content=\"text/html;charset=utf-8\" >\n");
    w.put("<style type=\"text/css\">\n");
    w.put("body     {background-color:#000000}\n");
    for (const class_rule &r : rules) {
        char line[64];
        int32_t c = xirr_ansi_palettes[0].shade[r.entry][r.shade];
        // Only the low 24 bits of the palette value are printed, as six hex digits. The class name
        // is padded to eight columns.
        snprintf(line, sizeof(line), ".%-8s{color:#%06x}\n", r.name, (unsigned)c & 0xffffff);
        w.put(line);
    }
    w.put("</style>\n");
    w.put("</head>\n");
    w.put("<body><pre><tt>\n");
    // HTML mode, with no span open yet.
    run_export e = {&w, 1, 0};
    if (text) text->walk_runs(export_run, &e);
    // The walk leaves its last span open, so it is closed here before the closing tags.
    if (e.span_open) w.put("</span>");
    w.put("\n</tt></pre></body>\n</html>\n");
    return w.finish("xirr_ansi_display::write_html_log()");
}

int xirr_export_text(xirr_text_model *text, FILE *file)
{
    if (!file) return 0;
    export_writer w(file);
    run_export e = {&w, 0, 0};
    if (text) text->walk_runs(export_run, &e);
    return w.finish("xirr_ansi_display::write_text_log()");
}

int xirr_export_html_of(xirr_ansi_model &display, FILE *file, time_t when)
{
    // Bytes still pending are rendered first, so the runs being walked include them.
    if (display.pending_length() > 0) display.rerender_flush();
    return xirr_export_html(display.text, file, when);
}

int xirr_ansi_model::write_html_log(FILE *file)
{
    // Titles the document with the current time.
    return xirr_export_html_of(*this, file, time(nullptr));
}

int xirr_ansi_model::write_text_log(FILE *file)
{
    // Flushes pending bytes for the same reason as xirr_export_html_of before writing plain text.
    if (pending_length() > 0) rerender_flush();
    return xirr_export_text(text, file);
}
