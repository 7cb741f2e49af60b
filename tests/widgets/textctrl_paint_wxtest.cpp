// textctrl_paint_wxtest.cpp - the text control's paint that draws only what changed: after every step the
// bitmap it keeps must equal a whole repaint of the same state into a fresh bitmap, pixel for pixel,
// and the paint counters show which way it went (moved rows and a band, nothing, or everything).
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ansi_display.h"
#include "bitmap.h"
#include "font.h"
#include "wx_env.h"

namespace {

struct paint_fixture {
    wxFrame *frame = nullptr;
    xirr_ansi_display *display = nullptr;
    xirr_textctrl *text = nullptr;
    int serial = 0;

    paint_fixture()
    {
        if (!main_font) xirr_create_global_fonts(10);
        frame = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, wxSize(700, 500));
        display = new xirr_ansi_display(frame, wxID_ANY, "output");
        display->set_size(480, 260);
        text = display->get_textctrl();
    }
    ~paint_fixture()
    {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    void feed(const std::string &s) { display->process_ansi_text(s.data(), (int32_t)s.size()); }
    // Coloured lines with a link and words of several widths, different on every call.
    void lines(int n)
    {
        static const char *const colours[] = {"\x1b[0m", "\x1b[1m\x1b[31m", "\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[36m"};
        for (int i = 0; i < n; i++, serial++) {
            std::string line = colours[serial % 5];
            line += "line " + std::to_string(serial) + " see http://example.test/" + std::to_string(serial);
            line += colours[(serial + 2) % 5];
            line += " gjpqy|W_" + std::string((size_t)(serial % 7), 'm') + "\r\n";
            feed(line);
        }
    }
    // The paint a paint event makes, then a whole repaint of the same state into a fresh bitmap: 1 when
    // the two are the same in every pixel (the first difference is reported).
    ::testing::AssertionResult paint_matches_whole()
    {
        text->update_bitmap(text->bitmap);
        xirr_bitmap fresh(text->bitmap->GetWidth(), text->bitmap->GetHeight(), XIRR_BITMAP_SCREEN);
        text->repaint_internal(&fresh);
        return same_pixels(*text->bitmap, fresh);
    }
    static ::testing::AssertionResult same_pixels(xirr_bitmap &first, xirr_bitmap &second)
    {
        xirr_bitmap_pixels a(first);
        xirr_bitmap_pixels b(second);
        if (!a.ok() || !b.ok()) return ::testing::AssertionFailure() << "no pixel data";
        if (a.view.width != b.view.width || a.view.height != b.view.height)
            return ::testing::AssertionFailure() << "sizes differ";
        for (int y = 0; y < a.view.height; y++) {
            const uint8_t *p = a.view.data + y * a.view.stride, *q = b.view.data + y * b.view.stride;
            for (int x = 0; x < a.view.width * 4; x++)
                if (p[x] != q[x])
                    return ::testing::AssertionFailure() << "first difference at x " << x / 4 << ", y " << y;
        }
        return ::testing::AssertionSuccess();
    }
};

xirr_font *modern_font(int points)
{
    return new xirr_font(points, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                         wxFONTENCODING_DEFAULT);
}

}  // namespace

// New lines while the view follows: every amount from none to more than a screenful, in the plain
// layout and in one where glyphs reach into the next line's row, with a selection shown and without, and
// in a buffer kept from a larger size (rows wider than the view).
TEST(TextPaint, FollowingPaintsMatchAWholeRepaintAtEveryScrollAmount)
{
    struct layout_case {
        const char *name;
        int shrink_line;   // pixels taken off the line height: glyphs then overlap the next row
        bool selection;
        bool wide_buffer;  // the bitmap's buffer was made for a size half as wide again
    };
    const layout_case cases[] = {
        {"plain", 0, false, false},
        {"with a selection", 0, true, false},
        {"glyphs taller than a line", 3, false, false},
        {"taller glyphs and a selection", 3, true, false},
        {"a wider buffer", 0, false, true},
        {"a wider buffer, taller glyphs and a selection", 3, true, true},
    };
    for (const layout_case &c : cases) {
        SCOPED_TRACE(c.name);
        paint_fixture f;
        if (c.wide_buffer) {
            xirr_bitmap *b = f.text->bitmap;
            const int w = b->GetWidth(), h = b->GetHeight();
            b->resize(w * 3 / 2, h);
            { xirr_bitmap_pixels first(*b); }  // the buffer exists once drawn
            b->resize(w, h);                   // kept: the size fits in it
            ASSERT_GE(b->screen_bytes(), (int64_t)w * 3 / 2 * 4 * h);
        }
        ASSERT_GT(f.text->line_height, 4);
        if (c.shrink_line) {
            f.text->set_metrics(f.text->width_table, f.text->line_height - c.shrink_line);
            // A height where the line above the top row ends inside the view: its ink reaches into the
            // top rows, yet a whole paint leaves that line out.
            f.display->set_size(480, 1 + f.text->line_height * 18 + 4);
            ASSERT_EQ((f.text->view_height - 1) % f.text->line_height, 0);
        }
        f.lines(40);
        if (c.selection) {
            // From the middle of one line a few lines up into the middle of another; stays put as lines come.
            f.text->selection_present = 1;
            f.text->sel_start = xirr_text_point{f.text->current_line - 6, 3};
            f.text->sel_end = xirr_text_point{f.text->current_line - 2, 9};
        }
        ASSERT_TRUE(f.paint_matches_whole());
        const int visible = f.text->get_visible_line_count();
        ASSERT_GT(visible, 5);
        for (int k : {1, 2, 3, visible - 1, visible, visible + 1, 1, 2 * visible}) {
            SCOPED_TRACE("lines added: " + std::to_string(k));
            const auto before = f.text->paints;
            f.lines(k);
            EXPECT_TRUE(f.paint_matches_whole());
            const auto &after = f.text->paints;
            // repaint_internal above adds one whole paint of the fresh bitmap; the paint under test
            // either moved rows and drew a band, or (a screenful and more) drew it whole.
            if (k < visible) {
                EXPECT_EQ(after.partial, before.partial + 1);
                EXPECT_EQ(after.whole, before.whole + 1);
                EXPECT_LT(after.rows_drawn - before.rows_drawn - f.text->view_height,
                          (k + 2) * f.text->line_height + 4);
            }
        }
        // A part of a line, then the rest: only the last row changes.
        const auto before = f.text->paints;
        f.feed("\x1b[35mhalf a line ");
        EXPECT_TRUE(f.paint_matches_whole());
        f.feed("and its end\r\n");
        EXPECT_TRUE(f.paint_matches_whole());
        EXPECT_EQ(f.text->paints.partial, before.partial + 2);
        EXPECT_EQ(f.text->paints.rows_moved - before.rows_moved, f.text->view_height - f.text->line_height);
    }
}

// A view that shows what it showed draws nothing; a locked view that new lines do not reach draws
// nothing either; moving back, selecting, resizing, a new colour or font draw everything again.
TEST(TextPaint, UnchangedViewsDrawNothingAndOtherChangesDrawItWhole)
{
    paint_fixture f;
    f.lines(60);
    ASSERT_TRUE(f.paint_matches_whole());
    auto before = f.text->paints;
    f.text->update_bitmap(f.text->bitmap);
    f.text->update_bitmap(f.text->bitmap);
    EXPECT_EQ(f.text->paints.idle, before.idle + 2);
    EXPECT_EQ(f.text->paints.rows_drawn, before.rows_drawn);

    // Scrolled back (locked): lines keep coming, the view shows the same rows.
    f.display->lock_scroll();
    f.display->scroll_by(-10);
    ASSERT_TRUE(f.paint_matches_whole());
    before = f.text->paints;
    f.lines(5);
    f.feed("an open line");
    EXPECT_TRUE(f.paint_matches_whole());
    EXPECT_EQ(f.text->paints.idle, before.idle + 1);
    EXPECT_EQ(f.text->paints.rows_drawn - before.rows_drawn, f.text->view_height);   // the fresh bitmap only

    struct change_case {
        const char *name;
        void (*apply)(paint_fixture &f);
    };
    const change_case changes[] = {
        {"scroll up by one", [](paint_fixture &f) { f.display->scroll_by(-1); }},
        {"back to the end", [](paint_fixture &f) { f.display->scroll_view_to_end(); }},
        {"a selection", [](paint_fixture &f) {
             f.text->selection_present = 1;
             f.text->sel_start = xirr_text_point{f.text->current_line - 3, 0};
             f.text->sel_end = xirr_text_point{f.text->current_line - 1, 4};
         }},
        {"the selection cleared", [](paint_fixture &f) { f.text->clear_selection(); }},
        {"a taller view", [](paint_fixture &f) { f.display->set_size(480, 300); }},
        {"a narrower view", [](paint_fixture &f) { f.display->set_size(300, 300); }},
        {"a new background", [](paint_fixture &f) {
             const uint32_t fg[3] = {200, 200, 200}, bg[3] = {0, 0, 90};
             f.text->set_colors(fg, bg);
         }},
        {"another font", [](paint_fixture &f) { f.display->set_font(label_font ? label_font : main_font); }},
        {"cleared", [](paint_fixture &f) { f.display->clear(); }},
    };
    for (const change_case &c : changes) {
        SCOPED_TRACE(c.name);
        f.lines(3);
        ASSERT_TRUE(f.paint_matches_whole());
        before = f.text->paints;
        c.apply(f);
        EXPECT_TRUE(f.paint_matches_whole());
        EXPECT_EQ(f.text->paints.whole, before.whole + 2);
        EXPECT_EQ(f.text->paints.partial, before.partial);
    }
}

// Through the toolkit: a shown display that gets lines tick by tick paints by moving rows, and what
// reaches the window equals a whole repaint.
TEST(TextPaint, TicksOnAShownWindowPaintOnlyTheNewRows)
{
    paint_fixture f;
    f.frame->Show();
    f.lines(50);
    // Bounded wait for the first paint event (the window is mapped asynchronously).
    auto painted = [&f] { return f.text->paints.whole + f.text->paints.partial + f.text->paints.idle; };
    for (int i = 0; i < 300 && painted() == 0; i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_GT(painted(), 0);
    f.frame->Update();
    const auto before = f.text->paints;
    for (int tick = 0; tick < 10; tick++) {
        f.lines(1 + tick % 3);
        f.display->refresh_display();
        f.frame->Update();
    }
    EXPECT_GE(f.text->paints.partial - before.partial, 8);
    EXPECT_TRUE(f.paint_matches_whole());
}

// A top-down view (the popups' kind): new lines fill the view downward and the rows above them stay;
// once the view is full, further lines fall below it and nothing is drawn.
TEST(TextPaint, TopDownViewsDrawOnlyTheNewLinesUntilTheyFallBelowTheView)
{
    paint_fixture f;
    f.text->top_down = 1;
    f.text->request_repaint();
    ASSERT_TRUE(f.paint_matches_whole());
    const int visible = f.text->get_visible_line_count();
    int64_t partial = f.text->paints.partial;
    for (int k : {1, 2, 1, 3}) {
        SCOPED_TRACE("lines added: " + std::to_string(k));
        f.lines(k);
        EXPECT_TRUE(f.paint_matches_whole());
        EXPECT_EQ(f.text->paints.partial, ++partial);
    }
    f.lines(visible + 2);
    EXPECT_TRUE(f.paint_matches_whole());
    const auto before = f.text->paints;
    f.lines(2);
    EXPECT_TRUE(f.paint_matches_whole());
    EXPECT_EQ(f.text->paints.idle, before.idle + 1);
}

// A font whose size changes in place keeps its glyph table at the same address: the display that drew
// it at 10 points must then draw exactly what a display given a font made at the new size draws (no ink
// box, glyph height or kept row left from the old size), growing, shrinking below the first size, and
// back.
TEST(TextPaint, AFontResizedInPlaceDrawsAsAFontMadeAtThatSize)
{
    std::unique_ptr<xirr_font> resized(modern_font(10));
    std::vector<std::unique_ptr<xirr_font>> made;
    paint_fixture f;
    f.display->change_font(resized.get());
    f.lines(40);
    ASSERT_TRUE(f.paint_matches_whole());
    for (int points : {12, 16, 8, 10}) {
        SCOPED_TRACE(points);
        resized->SetPointSize(points);
        f.display->change_font(resized.get());
        f.text->update_bitmap(f.text->bitmap);
        made.emplace_back(modern_font(points));
        paint_fixture g;
        g.display->change_font(made.back().get());
        g.lines(40);
        g.text->update_bitmap(g.text->bitmap);
        EXPECT_TRUE(paint_fixture::same_pixels(*f.text->bitmap, *g.text->bitmap));
    }
}
