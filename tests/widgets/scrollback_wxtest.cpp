// scrollback_wxtest.cpp - the text control and ANSI display as toolkit windows: rows drawn, the
// selection background, a link click, copying a multi-line selection, the red frame while locked.
#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "ansi_display.h"
#include "bitmap.h"
#include "font.h"
#include "test_env.h"
#include "text_hooks.h"
#include "wx_env.h"

namespace {

std::vector<std::string> opened;
void record_url(void *, const char *url) { opened.push_back(url); }
std::vector<std::string> copies;
void record_copy(void *, const char *text, int32_t len) { copies.emplace_back(text, (size_t)len); }

// The display lives in a frame of its own that is shown (on the virtual screen), so the mouse can be
// captured as in the client.
struct display_fixture {
    wxFrame *frame = nullptr;
    xirr_ansi_display *display = nullptr;
    xirr_textctrl *text = nullptr;
    display_fixture()
    {
        if (!main_font) xirr_create_global_fonts(10);
        // Copies go to a recorder: the X clipboard is shared with the other toolkit tests.
        copies.clear();
        install({});
        frame = new wxFrame(nullptr, wxID_ANY, "scrollback", wxDefaultPosition, wxSize(700, 500));
        frame->Show();
        display = new xirr_ansi_display(frame, wxID_ANY, "output");
        display->set_size(500, 300);
        text = display->get_textctrl();
    }
    ~display_fixture()
    {
        xirr_set_text_hooks(nullptr);
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    void install(xirr_text_hooks hooks)
    {
        hooks.copy_to_clipboard = record_copy;
        xirr_set_text_hooks(&hooks);
    }
    void feed(const std::string &s) { display->process_ansi_text(s.data(), (int32_t)s.size()); }
    // Paints the text control into its bitmap and counts, per row of text, the pixels that are not the
    // background, and the pixels of exactly the given colour.
    void paint_text() { text->repaint_internal(text->bitmap); }
    int count_in_rows(int first_y, int last_y, int r, int g, int b, bool exact)
    {
        xirr_bitmap_pixels px(*text->bitmap);
        EXPECT_TRUE(px.ok());
        int n = 0;
        const xirr_pixel_view &v = px.view;
        for (int y = first_y < 0 ? 0 : first_y; y <= last_y && y < v.height; y++) {
            for (int x = 0; x < v.width; x++) {
                const uint8_t *p = v.data + y * v.stride + x * 4;
                int pr = p[v.red_offset], pg = p[v.green_offset], pb = p[v.blue_offset];
                bool same = pr == r && pg == g && pb == b;
                if (exact ? same : !same) n++;
            }
        }
        return n;
    }
    // Top of the row that shows the line index (bottom-up view).
    int row_top(int line) { return text->view_height - 1 - text->line_height * (1 + text->view_line - line); }
    wxMouseEvent mouse(wxEventType type, int x, int y, bool left_down)
    {
        wxMouseEvent e(type);
        e.SetEventObject(text);
        e.m_x = x;
        e.m_y = y;
        e.m_leftDown = left_down;
        return e;
    }
    // A point inside the line's row (the model counts rows one pixel below where they are drawn).
    int hit_y(int line) { return row_top(line) + text->line_height / 2 + 1; }
};

}  // namespace

TEST(ScrollbackWindow, RowsAreDrawnBottomUp)
{
    display_fixture f;
    ASSERT_GT(f.text->line_height, 0);
    f.feed("first line\n\x1b[1m\x1b[32msecond line\n");
    f.paint_text();
    int lh = f.text->line_height;
    EXPECT_GT(f.count_in_rows(f.row_top(0), f.row_top(0) + lh - 1, 0, 0, 0, false), 20);
    EXPECT_GT(f.count_in_rows(f.row_top(1), f.row_top(1) + lh - 1, 0, 0, 0, false), 20);
    // the open line at the bottom and everything above the text stay background
    EXPECT_EQ(f.count_in_rows(f.row_top(2), f.row_top(2) + lh - 1, 0, 0, 0, false), 0);
    EXPECT_EQ(f.count_in_rows(0, f.row_top(0) - 1, 0, 0, 0, false), 0);
    // bold green glyph pixels appear in the second row only
    EXPECT_GT(f.count_in_rows(f.row_top(1), f.row_top(1) + lh - 1, 0x55 * 254 / 256, 254, 0x55 * 254 / 256, true) +
                  f.count_in_rows(f.row_top(1), f.row_top(1) + lh - 1, 0x54, 0xfe, 0x54, true),
              0);
}

TEST(ScrollbackWindow, SelectionHasItsBackgroundAndMultiLineCopyIsCopied)
{
    display_fixture f;
    f.feed("alpha beta\ngamma delta\nepsilon");
    int gw = f.text->width_table[(unsigned char)'a'];
    ASSERT_GT(gw, 0);
    wxMouseEvent down = f.mouse(wxEVT_LEFT_DOWN, 2 * gw + 1, f.hit_y(0), true);
    f.text->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent move = f.mouse(wxEVT_MOTION, 4 * gw + 1, f.hit_y(1), true);
    f.text->GetEventHandler()->ProcessEvent(move);
    wxMouseEvent up = f.mouse(wxEVT_LEFT_UP, 4 * gw + 1, f.hit_y(1), false);
    f.text->GetEventHandler()->ProcessEvent(up);
    ASSERT_TRUE(f.text->has_selection());
    EXPECT_EQ(f.text->sel_start.offset, 2);
    EXPECT_EQ(f.text->sel_end.line, 1);
    EXPECT_EQ(f.text->sel_end.offset, 4);
    EXPECT_EQ(f.display->following, 0);   // the drag locked the display
    f.paint_text();
    int lh = f.text->line_height;
    // The selection colour fills the cells of the selected bytes; elsewhere it can only be a stray
    // anti-aliased pixel of a glyph.
    int cells = gw * lh;
    EXPECT_GT(f.count_in_rows(f.row_top(0), f.row_top(0) + lh - 1, 64, 64, 64, true), 4 * cells);
    EXPECT_GT(f.count_in_rows(f.row_top(1), f.row_top(1) + lh - 1, 64, 64, 64, true), 2 * cells);
    EXPECT_LT(f.count_in_rows(f.row_top(2), f.row_top(2) + lh - 1, 64, 64, 64, true), cells / 2);
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies.back(), "pha beta\ngamma");
}

TEST(ScrollbackWindow, LinkClickOpensOnceThroughTheOpener)
{
    display_fixture f;
    opened.clear();
    xirr_text_hooks hooks = {};
    hooks.open_url = record_url;
    f.install(hooks);
    f.feed("visit https://example.org/page now\n");
    int gw = f.text->width_table[(unsigned char)'h'];
    wxMouseEvent down = f.mouse(wxEVT_LEFT_DOWN, 10 * gw + 2, f.hit_y(0), true);
    f.text->GetEventHandler()->ProcessEvent(down);
    wxMouseEvent move = f.mouse(wxEVT_MOTION, 30 * gw, f.hit_y(0), true);
    f.text->GetEventHandler()->ProcessEvent(move);
    wxMouseEvent up = f.mouse(wxEVT_LEFT_UP, 30 * gw, f.hit_y(0), false);
    f.text->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/page"}));
    EXPECT_FALSE(f.text->HasCapture());
    EXPECT_EQ(f.text->sel_start.offset, 6);
    EXPECT_EQ(f.text->sel_end.offset, 29);
    EXPECT_EQ(copies, (std::vector<std::string>{"https://example.org/page"}));
}

TEST(ScrollbackWindow, FrameIsRedWhileScrollLocked)
{
    display_fixture f;
    for (int i = 0; i < 100; i++) f.feed("line " + std::to_string(i) + "\n");
    auto pixel = [&](int x, int y) {
        f.display->repaint_internal(f.display->bitmap);
        xirr_bitmap_pixels px(*f.display->bitmap);
        const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
        return (p[px.view.red_offset] << 16) | (p[px.view.green_offset] << 8) | p[px.view.blue_offset];
    };
    EXPECT_EQ(pixel(0, 10), 0xffffff);
    EXPECT_EQ(pixel(1, 10), 0x808080);
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    f.display->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(f.display->following, 0);
    EXPECT_EQ(pixel(0, 10), 0xff0000);
    EXPECT_EQ(pixel(1, 10), 0xc00000);
    // a resize returns to the newest text and the normal frame
    f.display->set_size(520, 300);
    EXPECT_EQ(f.display->following, 1);
    EXPECT_EQ(pixel(0, 10), 0xffffff);
}

TEST(ScrollbackWindow, LayoutPlacesTheTextInsideTheFrameLeftOfTheScrollbar)
{
    display_fixture f;
    int sbw = f.display->get_scrollbar_width();
    EXPECT_GT(sbw, 0);
    wxRect r = f.text->GetRect();
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 2);
    EXPECT_EQ(r.width, 500 - 4 - sbw);
    EXPECT_EQ(r.height, 296);
    f.display->set_scrollbar_enabled(0);
    EXPECT_EQ(f.text->GetRect().width, 496);
    EXPECT_EQ(f.display->get_scrollbar_width(), 0);
}

TEST(ScrollbackWindow, FlashBlinksTheFrameForSixteenSteps)
{
    display_fixture f;
    auto pixel = [&](int x, int y) {
        f.display->repaint_internal(f.display->bitmap);
        xirr_bitmap_pixels px(*f.display->bitmap);
        const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
        return (p[px.view.red_offset] << 16) | (p[px.view.green_offset] << 8) | p[px.view.blue_offset];
    };
    f.display->lock_scroll();
    f.display->flash();
    EXPECT_EQ(pixel(0, 10), 0x000000);   // 16 steps left: even is black, even while locked
    EXPECT_EQ(pixel(1, 10), 0x000000);
    int ticks = 0;
    while (f.display->flash_remaining == 16) {
        f.display->animation_callback(20);
        ticks++;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(pixel(0, 10), 0xffffff);
    EXPECT_EQ(pixel(1, 10), 0xffffff);
    while (f.display->animation_callback(20)) ticks++;
    EXPECT_EQ(ticks + 1, 160);
    EXPECT_EQ(pixel(0, 10), 0xff0000);   // the lock shows again
}

TEST(ScrollbackWindow, AFontWithTheSameMetricsKeepsTheLayout)
{
    display_fixture f;
    for (int i = 0; i < 300; i++) f.feed("a line long enough to wrap somewhere in a window of five hundred pixels, twice\r\n");
    int32_t lines = f.text->current_line;
    int32_t before = f.text->relayout_count;
    f.display->change_font(main_font);   // what every login does
    EXPECT_EQ(f.text->relayout_count, before);
    EXPECT_EQ(f.text->current_line, lines);
    // a font whose metrics differ lays everything out again, once
    std::unique_ptr<xirr_font> big(new xirr_font(main_font->GetPointSize() + 6, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL,
                                                 wxFONTWEIGHT_NORMAL, false, wxEmptyString, wxFONTENCODING_DEFAULT));
    f.display->change_font(big.get());
    EXPECT_EQ(f.text->relayout_count, before + 1);
    EXPECT_GT(f.text->current_line, lines);
    f.display->change_font(main_font);
    EXPECT_EQ(f.text->relayout_count, before + 2);
    EXPECT_EQ(f.text->current_line, lines);
}
