// display_text.cpp - reads an ANSI display's lines back through its text control.
#include "display_text.h"

#include <map>

#include "ansi_display.h"
#include "textctrl.h"

std::string qtest::display_text(xirr_ansi_display *display)
{
    std::string all;
    xirr_textctrl *text = display ? display->get_textctrl() : nullptr;
    if (!text) return all;
    xirr_fixed_string line;
    for (int32_t i = 0; i < text->line_count_created(); i++) {
        line.clear();
        if (text->line_text(i, &line)) all += line.text;
        all += "\n";
    }
    return all;
}

std::vector<std::string> qtest::display_rows(xirr_ansi_display *display)
{
    struct row_painter : xirr_text_painter {
        std::map<int32_t, std::string> drawn;   // by the row's top
        void draw_run(const char *t, int32_t len, int32_t, int32_t y, const uint32_t *, int32_t) override
        {
            drawn[y].append(t, (size_t)len);
        }
    };
    std::vector<std::string> rows;
    xirr_textctrl *text = display ? display->get_textctrl() : nullptr;
    if (!text || text->line_height < 1) return rows;
    row_painter p;
    text->paint(&p);
    int32_t n = text->get_visible_line_count(), lh = text->line_height;
    for (int32_t r = 0; r < n; r++) {
        // The paint's row tops: from 0 down in top-down mode, else up from the bottom row.
        int32_t y = text->top_down ? r * lh : text->view_height - 1 - lh * (n - r);
        auto found = p.drawn.find(y);
        rows.push_back(found == p.drawn.end() ? std::string() : found->second);
    }
    return rows;
}
