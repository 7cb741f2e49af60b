// text_fixture.h - a text model with recorders in place of the toolkit, a fixed width table and a
// painter that records what a repaint would draw. Shared by the scrollback model tests.
#pragma once

#include <string>
#include <vector>

#include "ansi_parser.h"
#include "text_hooks.h"
#include "text_model.h"
#include "text_pool.h"

namespace textfix {

// Every printable byte is 7 pixels wide (other bytes 0); lines are 14 pixels high.
constexpr int GLYPH = 7;
constexpr int LINE = 14;

inline void fixed_widths(int32_t w[256])
{
    for (int i = 0; i < 256; i++) w[i] = (i >= 32 && i < 127) ? GLYPH : 0;
}

struct recording_model : xirr_text_model {
    int repaints = 0;
    int joins = 0;
    int captured = 0;
    int releases = 0;
    std::vector<std::string> clipboard;

    // A control glyphs wide and rows high (one extra pixel column for the left margin is not needed:
    // wrapping compares against the width itself).
    recording_model(int glyphs_wide = 80, int rows = 10)
    {
        int32_t w[256];
        fixed_widths(w);
        set_metrics(w, LINE);
        set_view_size(glyphs_wide * GLYPH, rows * LINE);
    }
    void request_repaint() override { repaints++; }
    void join_animation_list() override { joins++; }
    void capture_mouse() override { captured = 1; }
    void release_mouse() override
    {
        captured = 0;
        releases++;
    }
    int has_mouse_capture() override { return captured; }
    void set_clipboard(const char *t, int32_t len) override { clipboard.emplace_back(t, (size_t)len); }

    std::string line(int i)
    {
        xirr_fixed_string s;
        if (!line_text(i, &s)) return "<none>";
        return std::string(s.text, (size_t)s.size());
    }
    std::vector<std::string> all_lines()
    {
        std::vector<std::string> v;
        for (int i = 0; i <= current_line; i++) v.push_back(line(i));
        return v;
    }
};

struct drawn_run {
    std::string text;
    int x, y;
    uint32_t rgb[3];
    int selected;
};

struct recording_painter : xirr_text_painter {
    std::vector<drawn_run> runs;
    void draw_run(const char *text, int32_t len, int32_t x, int32_t y, const uint32_t rgb[3], int32_t selected) override
    {
        runs.push_back({std::string(text, (size_t)len), x, y, {rgb[0], rgb[1], rgb[2]}, selected});
    }
    // The text drawn in the row whose top is y, joined.
    std::string row(int y) const
    {
        std::string s;
        for (const drawn_run &r : runs)
            if (r.y == y) s += r.text;
        return s;
    }
};

struct recording_display : xirr_ansi_model {
    explicit recording_display(xirr_text_model *t) : xirr_ansi_model(t) { collect_lines = 1; }
    int repaints = 0, syncs = 0, focus = 0;
    std::vector<std::string> lines;
    void request_repaint() override { repaints++; }
    void sync_scrollbar() override { syncs++; }
    void focus_to_input() override { focus++; }
    void line_completed(xirr_fixed_string *l) override { lines.emplace_back(l->text, (size_t)l->size()); }
};

// One stretch of one colour and attributes as the saved scrollback cuts the kept runs.
struct stretch {
    int32_t color_code, attributes;
    uint32_t rgb[3];   // the colour of its first run
    std::string text;  // the bytes as they arrived
};

inline std::vector<stretch> stretches(xirr_text_model &m)
{
    std::vector<stretch> out;
    m.walk_runs(
        [](void *ctx, const xirr_text_run *r) {
            auto *v = (std::vector<stretch> *)ctx;
            if (!(r->flags & XIRR_RUN_EXPORT)) return;
            if ((r->flags & XIRR_RUN_NODE_START) || v->empty())
                v->push_back({r->color_code, r->attributes, {r->rgb[0], r->rgb[1], r->rgb[2]}, ""});
            if (r->raw)
                v->back().text.append(r->raw, (size_t)r->raw_length);
            else
                v->back().text.append(r->text, (size_t)r->length);
        },
        &out);
    return out;
}

// Packs the colour of a piece or run.
inline int32_t packed(const uint32_t rgb[3])
{
    return (int32_t)((rgb[0] << 16) | (rgb[1] << 8) | rgb[2]);
}

}  // namespace textfix
