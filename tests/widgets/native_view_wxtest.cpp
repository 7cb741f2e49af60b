// native_view_wxtest.cpp - a text view shown on the X display draws straight into a window of its own:
// what it hands the X server is the rows that changed (the rest moved inside the server), at any window
// size, and what the window shows is, pixel for pixel, a whole repaint of the same state - after new
// lines, scrolling back, a selection, another window that covered part of it, and under child windows.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <functional>
#include <string>

#include "ansi_display.h"
#include "embedded_window.h"
#include "bitmap.h"
#include "font.h"
#include "text_hooks.h"
#include "wx_env.h"

namespace {

struct shown_view {
    wxFrame *frame = nullptr;
    xirr_ansi_display *display = nullptr;
    xirr_textctrl *text = nullptr;
    int serial = 0;

    shown_view(int w, int h)
    {
        if (!main_font) xirr_create_global_fonts(10);
        frame = new wxFrame(nullptr, wxID_ANY, "native view", wxPoint(0, 0), wxSize(w + 20, h + 20));
        display = new xirr_ansi_display(frame, wxID_ANY, "output");
        display->set_position_and_size(0, 0, w, h);
        text = display->get_textctrl();
        frame->Show();
        pump([&] { return text->native.ready() && text->IsShownOnScreen() && painted() > 0; });
    }
    ~shown_view()
    {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    int64_t painted() const { return text->paints.whole + text->paints.partial + text->paints.idle; }
    // Runs the toolkit until done() holds (at most some thousands of rounds).
    template <class F> static void pump(F done)
    {
        for (int i = 0; i < 2000 && !done(); i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
    }
    // Runs the toolkit for n rounds.
    static void rounds(int n)
    {
        for (int i = 0; i < n; i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
    }
    // Runs the toolkit until the view has painted since `since` paints and nothing is left to paint.
    void settle()
    {
        const int64_t since = painted();
        pump([&] { return painted() > since; });
        for (int i = 0; i < 20; i++) {
            wxTheApp->Yield(true);
            wxMilliSleep(2);
        }
    }
    void feed(const std::string &s) { display->process_ansi_text(s.data(), (int32_t)s.size()); }
    void lines(int n)
    {
        static const char *const colours[] = {"\x1b[0m", "\x1b[1m\x1b[31m", "\x1b[32m", "\x1b[1m\x1b[33m", "\x1b[36m"};
        for (int i = 0; i < n; i++, serial++) {
            std::string line = colours[serial % 5];
            line += "line " + std::to_string(serial) + " gjpqy|W_" + colours[(serial + 2) % 5];
            line += std::string((size_t)(serial % 7), 'm') + " the rat bites you\r\n";
            feed(line);
        }
        display->refresh_display();
    }
    // The view's window as the X server has it against a whole repaint of the model into a fresh bitmap:
    // every pixel inside `only` (window coordinates; the whole view when empty) the same.
    ::testing::AssertionResult screen_matches_whole(wxRect only = wxRect())
    {
        GdkWindow *gw = text->GTKGetDrawingWindow();
        if (!gw) return ::testing::AssertionFailure() << "no window";
        Display *d = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gw));
        XSync(d, False);
        const int w = text->view_width, h = text->view_height;
        if (only.IsEmpty()) only = wxRect(0, 0, w, h);
        XImage *image = XGetImage(d, GDK_WINDOW_XID(gw), 0, 0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
        if (!image) return ::testing::AssertionFailure() << "no image of the window";
        xirr_bitmap fresh(w, h, XIRR_BITMAP_SCREEN);
        text->repaint_internal(&fresh);
        xirr_bitmap_pixels px(fresh);
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        // Straight from the image's rows where it is 32 bits a pixel in our byte order (XGetPixel for
        // each of half a million pixels takes a while under the sanitizers).
        const int direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst;
        for (int y = only.y; y < only.GetBottom() + 1 && result; y++)
            for (int x = only.x; x < only.GetRight() + 1; x++) {
                uint32_t word = 0;
                if (direct) memcpy(&word, image->data + (int64_t)y * image->bytes_per_line + (int64_t)x * 4, 4);
                const unsigned long p = direct ? word : XGetPixel(image, x, y);
                const uint8_t *q = px.view.data + (int64_t)y * px.view.stride + (int64_t)x * 4;
                const unsigned long want = (unsigned long)q[px.view.red_offset] << 16 |
                                           (unsigned long)q[px.view.green_offset] << 8 | q[px.view.blue_offset];
                if ((p & 0xffffff) != want) {
                    result = ::testing::AssertionFailure() << "first difference at x " << x << ", y " << y << ": "
                                                           << std::hex << (p & 0xffffff) << " shown, " << want
                                                           << " drawn whole";
                    break;
                }
            }
        XDestroyImage(image);
        return result;
    }
};

}  // namespace

// The same new line in a small view and in one as large as the test screen allows: one move of the
// rest inside the X server, and pixels only for the new line's rows (and only as far as its text
// reaches), so what a line costs does not follow the window's area.
TEST(NativeView, ANewLineAtTheLiveEndHandsTheXServerOnlyItsRows)
{
    const struct {
        int w, h;
    } sizes[] = {{480, 300}, {1500, 1100}};
    int64_t bytes_for_a_line[2] = {0, 0};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(std::to_string(sizes[i].w) + " x " + std::to_string(sizes[i].h));
        shown_view v(sizes[i].w, sizes[i].h);
        ASSERT_TRUE(v.text->native.ready()) << "the view has no window of its own";
        ASSERT_EQ(v.text->bitmap->screen_bytes(), 0) << "a view drawn straight keeps no picture";
        v.lines(200);
        v.settle();
        ASSERT_TRUE(v.screen_matches_whole());
        const xirr_native_counts before = v.text->native.counts;
        v.lines(1);
        v.settle();
        const xirr_native_counts &after = v.text->native.counts;
        EXPECT_EQ(after.moves, before.moves + 1);
        const int lh = v.text->line_height;
        EXPECT_EQ(after.rows_moved - before.rows_moved, v.text->view_height - lh) << "the rest moved, not sent";
        bytes_for_a_line[i] = after.bytes_put - before.bytes_put;
        // The test's X server shares memory with its clients: every row goes through the ring, none
        // over the connection.
        EXPECT_EQ(after.puts_shared - before.puts_shared, after.puts - before.puts);
        // The line's rows and those a tall glyph reaches, as wide as the text: well under a tenth of the
        // smaller view.
        EXPECT_GT(bytes_for_a_line[i], 0);
        EXPECT_LE(bytes_for_a_line[i], (int64_t)3 * lh * 4 * 480 / 2);
        EXPECT_TRUE(v.screen_matches_whole());
        EXPECT_EQ(v.text->bitmap->screen_bytes(), 0);
    }
    EXPECT_EQ(bytes_for_a_line[0], bytes_for_a_line[1]) << "the same line costs the same at either size";
}

// Scrolling back moves the picture down and draws only the rows it uncovers; a selection redraws only
// the lines whose selected part changed; a colour change draws the view whole. The window shows the
// whole repaint after each.
TEST(NativeView, ScrollsSelectionsAndColoursDrawWhatTheyChange)
{
    shown_view v(900, 600);
    ASSERT_TRUE(v.text->native.ready());
    v.lines(300);
    v.settle();
    ASSERT_TRUE(v.screen_matches_whole());
    const int lh = v.text->line_height;
    const int64_t row_bytes = (int64_t)v.text->view_width * 4;

    xirr_native_counts before = v.text->native.counts;
    v.display->lock_scroll();
    v.display->scroll_by(-3);
    v.settle();
    EXPECT_EQ(v.text->native.counts.moves, before.moves + 1);
    EXPECT_LE(v.text->native.counts.bytes_put - before.bytes_put, (3 * lh + 2 * lh) * row_bytes);
    EXPECT_TRUE(v.screen_matches_whole());

    // A selection made over two lines, then its end moved one line down (as a drag does).
    before = v.text->native.counts;
    v.text->selection_present = 1;
    v.text->sel_start = xirr_text_point{v.text->view_line - 5, 2};
    v.text->sel_end = xirr_text_point{v.text->view_line - 4, 7};
    v.text->request_view_repaint();
    v.settle();
    EXPECT_LE(v.text->native.counts.bytes_put - before.bytes_put, 3 * lh * row_bytes) << "two lines changed";
    EXPECT_TRUE(v.screen_matches_whole());

    before = v.text->native.counts;
    v.text->sel_end = xirr_text_point{v.text->view_line - 3, 1};
    v.text->request_view_repaint();
    v.settle();
    EXPECT_EQ(v.text->native.counts.moves, before.moves);
    EXPECT_LE(v.text->native.counts.bytes_put - before.bytes_put, 3 * lh * row_bytes) << "two lines changed";
    EXPECT_TRUE(v.screen_matches_whole());

    const int64_t whole_paints = v.text->paints.whole;
    const uint32_t white[3] = {255, 255, 255}, dark_blue[3] = {0, 0, 90};
    v.text->set_colors(white, dark_blue);
    v.text->refresh();
    v.settle();
    EXPECT_EQ(v.text->paints.whole, whole_paints + 1);
    EXPECT_TRUE(v.screen_matches_whole());
}

// Another top-level window over part of the view while lines come, over the text and beside it (right
// of where the text reaches, which the moves do not carry): what the X server could not move from under
// it, or bared when it went, comes back as bare rows where the later moves took them, so once it goes
// the window shows the whole repaint, every pixel.
TEST(NativeView, WhatAnotherWindowCoveredIsDrawnAgainWhereTheMovesTookIt)
{
    const struct {
        wxRect cover;
        const char *where;
    } cases[] = {
        {wxRect(200, 150, 300, 200), "over the text"},
        {wxRect(640, 200, 200, 120), "beside the text"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.where);
        shown_view v(900, 600);
        ASSERT_TRUE(v.text->native.ready());
        v.lines(100);
        v.settle();
        ASSERT_TRUE(v.screen_matches_whole());
        int longest = 0;
        main_font->get_text_extent("line 199 gjpqy|W_mmmmmm the rat bites you", &longest, nullptr);
        ASSERT_LT(longest, 600) << "the text must stop left of the second cover";
        wxFrame *cover = new wxFrame(nullptr, wxID_ANY, "cover", k.cover.GetPosition(), k.cover.GetSize(),
                                     wxFRAME_NO_TASKBAR | wxBORDER_NONE);
        cover->SetBackgroundColour(*wxGREEN);
        cover->Show();
        shown_view::pump([&] { return cover->IsShownOnScreen(); });
        // Rounds of several paints in a row, each moving the picture, before the toolkit reads what the
        // X server said of the earlier moves: its reports name rows that later moves have taken elsewhere.
        for (int i = 0; i < 10; i++) {
            for (int k2 = 0; k2 < 4; k2++) {
                v.lines(1 + (i + k2) % 3);
                v.text->Update();
            }
            v.rounds(20);
        }
        const int64_t exposed_before = v.text->native.counts.exposed;
        cover->Destroy();
        // The X server's report of what the cover bared may come while the next lines' moves are still
        // unanswered.
        for (int k2 = 0; k2 < 4; k2++) {
            v.lines(1);
            v.text->Update();
        }
        shown_view::pump([&] { return v.text->native.counts.exposed > exposed_before; });
        v.settle();
        EXPECT_GT(v.text->native.counts.exposed, exposed_before);
        EXPECT_TRUE(v.screen_matches_whole());
    }
}

// A child window over the view (as the docked map and the group display are) keeps its own pixels
// through every move, and the text around it is the whole repaint's.
TEST(NativeView, ChildWindowsOverTheViewKeepTheirPixels)
{
    shown_view v(900, 600);
    ASSERT_TRUE(v.text->native.ready());
    wxPanel *child = new wxPanel(v.text, wxID_ANY, wxPoint(600, 100), wxSize(200, 150));
    child->SetBackgroundColour(wxColour(0, 200, 0));
    child->Show();
    v.lines(100);
    v.settle();
    for (int i = 0; i < 10; i++) {
        v.lines(2);
        v.settle();
    }
    EXPECT_TRUE(v.screen_matches_whole(wxRect(0, 0, 600, v.text->view_height)));
    EXPECT_TRUE(v.screen_matches_whole(wxRect(0, 260, v.text->view_width, v.text->view_height - 260)));
    GdkWindow *gw = v.text->GTKGetDrawingWindow();
    Display *d = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gw));
    XSync(d, False);
    XImage *image = XGetImage(d, GDK_WINDOW_XID(gw), 610, 110, 180, 130, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int green = 0;
    for (int y = 0; y < 130; y++)
        for (int x = 0; x < 180; x++) green += (XGetPixel(image, x, y) & 0xffffff) == 0x00c800;
    XDestroyImage(image);
    EXPECT_EQ(green, 180 * 130) << "the child's pixels were drawn over";
}

// A view moved to another frame is realised anew by the toolkit, in a new X window: it follows that
// window (the old one's event filter and drawing context let go), and draws there as before.
TEST(NativeView, AViewRealisedAnewFollowsItsNewWindow)
{
    shown_view v(600, 400);
    ASSERT_TRUE(v.text->native.ready());
    v.lines(50);
    v.settle();
    GdkWindow *first = v.text->GTKGetDrawingWindow();
    wxFrame *other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(0, 0), wxSize(640, 440));
    other->Show();
    shown_view::pump([&] { return other->IsShownOnScreen(); });
    v.display->Reparent(other);
    v.display->set_position_and_size(0, 0, 600, 400);
    v.frame->Hide();
    shown_view::pump([&] { return v.text->IsShownOnScreen() && v.text->GTKGetDrawingWindow() != first; });
    ASSERT_NE(v.text->GTKGetDrawingWindow(), first) << "the toolkit kept the window: nothing to follow";
    v.lines(20);
    v.settle();
    EXPECT_TRUE(v.text->native.follows(v.text));
    EXPECT_TRUE(v.screen_matches_whole());
    v.display->Reparent(v.frame);
    other->Destroy();
}

namespace {
// A self-drawing window that counts its paints (a plain colour).
struct counting_panel : xirr_embedded_window {
    int paints = 0;
    explicit counting_panel(wxWindow *parent) : xirr_embedded_window(parent, wxID_ANY, "counting") {}
    void resized(int) override {}
    void repaint_internal(xirr_bitmap *b) override
    {
        static const xirr_rgb green = {0, 200, 0};
        b->Clear(&green);
        paints++;
    }
};
}  // namespace

// A self-drawing window over the view (as the docked map is) is drawn when it changes, not again with
// every line the view shows: GTK draws a client-side child of a native window whole at each of its paints,
// so it gets an X window of its own.
TEST(NativeView, ASelfDrawingChildIsNotDrawnAgainWithEveryLine)
{
    shown_view v(900, 600);
    ASSERT_TRUE(v.text->native.ready());
    counting_panel *child = new counting_panel(v.text);
    child->set_position_and_size(600, 100, 200, 150);
    child->Show();
    v.lines(100);
    v.settle();
    shown_view::pump([&] { return child->paints > 0; });
    ASSERT_GT(child->paints, 0);
    const int before = child->paints;
    const int64_t view_paints = v.painted();
    for (int i = 0; i < 10; i++) {
        v.lines(2);
        v.settle();
    }
    ASSERT_GE(v.painted(), view_paints + 10);
    EXPECT_LE(child->paints, before + 1) << "the child was drawn again with the lines";
    EXPECT_TRUE(v.screen_matches_whole(wxRect(0, 0, 600, v.text->view_height)));
}

// A view made larger is drawn once at its new size: the X server's report of the area the growth laid
// bare, made before that paint's rows reached it, asks for nothing more.
TEST(NativeView, AGrownViewIsDrawnOnce)
{
    shown_view v(480, 300);
    ASSERT_TRUE(v.text->native.ready());
    v.lines(300);
    v.settle();
    const int64_t bytes = v.text->native.counts.bytes_put;
    const int64_t whole = v.text->paints.whole;
    v.frame->SetSize(wxSize(1200 + 20, 900 + 20));
    v.display->set_position_and_size(0, 0, 1200, 900);
    v.settle();
    // Bare reports may come a little after the paint; give them their paints too.
    for (int i = 0; i < 100; i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    ASSERT_GT(v.text->view_width, 1100);
    EXPECT_GE(v.text->paints.whole, whole + 1);
    const int64_t area = (int64_t)v.text->view_width * v.text->view_height * 4;
    EXPECT_LE(v.text->native.counts.bytes_put - bytes, area) << "more than once the view's area";
    EXPECT_TRUE(v.screen_matches_whole());
}

namespace {
int compact_on(void *) { return 1; }

// The view scrolled as a player scrolls it - the wheel, Control+Up and Control+Down (which page), Page
// Up and Page Down, one line at a time - each step shown before the next, the window against a whole
// repaint after every step.
::testing::AssertionResult scrolls_true(shown_view &v, const char *what)
{
    auto wheel = [&](int rotation) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.m_x = 50;
        e.m_y = 50;
        v.text->process_mouse(e);
    };
    struct step {
        const char *name;
        std::function<void()> act;
    };
    const step steps[] = {
        {"wheel up", [&] { wheel(120); }},
        {"wheel up", [&] { wheel(120); }},
        {"wheel down", [&] { wheel(-120); }},
        {"page up", [&] { v.display->lock_scroll(), v.display->page_up(); }},
        {"line up", [&] { v.display->scroll_by(-1); }},
        {"page down", [&] { v.display->page_down(); }},
        {"two lines down", [&] { v.display->scroll_by(2); }},
        {"wheel down", [&] { wheel(-120); }},
        {"wheel down", [&] { wheel(-120); }},
    };
    for (const step &s : steps) {
        s.act();
        v.settle();
        ::testing::AssertionResult r = v.screen_matches_whole();
        if (!r) return r << " (" << what << ", after " << s.name << ", view line " << v.text->view_line << ")";
    }
    return ::testing::AssertionSuccess();
}
}  // namespace

// A scrolled view shows what a whole repaint draws, pixel for pixel: filled from the bottom (the main
// text, one pixel row under its last line that belongs to no line) and from the top (a popup), with a
// selection over part of the view and without, in sizes the font menu steps through, compact and not,
// bold and slanted.
TEST(NativeView, AScrolledViewShowsItsWholeRepaint)
{
    const struct {
        int size;
        int compact;
        wxFontWeight weight;
        wxFontStyle style;
        int top_down, selected;
    } cases[] = {
        {3, 0, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 0, 1},  {3, 1, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 1, 1},
        {7, 1, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 0, 1},  {10, 0, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 0, 0},
        {10, 0, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 1, 1}, {10, 1, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 0, 1},
        {10, 1, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 1, 0}, {13, 1, wxFONTWEIGHT_BOLD, wxFONTSTYLE_NORMAL, 0, 1},
        {16, 0, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_ITALIC, 1, 1}, {16, 1, wxFONTWEIGHT_BOLD, wxFONTSTYLE_ITALIC, 0, 1},
        {31, 1, wxFONTWEIGHT_NORMAL, wxFONTSTYLE_NORMAL, 0, 1},
    };
    if (!main_font) xirr_create_global_fonts(10);
    xirr_text_hooks compact = {};
    compact.compact_mode = compact_on;
    for (const auto &k : cases) {
        const std::string what = std::to_string(k.size) + " points" + (k.compact ? " compact" : "") +
                                 (k.weight == wxFONTWEIGHT_BOLD ? " bold" : "") +
                                 (k.style == wxFONTSTYLE_ITALIC ? " italic" : "") +
                                 (k.top_down ? ", filled from the top" : ", filled from the bottom") +
                                 (k.selected ? ", with a selection" : "");
        SCOPED_TRACE(what);
        xirr_set_text_hooks(k.compact ? &compact : nullptr);
        xirr_font font(k.size, wxFONTFAMILY_MODERN, k.style, k.weight, false, "", wxFONTENCODING_DEFAULT);
        shown_view v(901, 613);
        ASSERT_TRUE(v.text->native.ready());
        v.display->set_font(&font);
        v.text->top_down = k.top_down;
        v.lines(300);
        v.display->unlock_scroll();
        v.settle();
        if (k.selected) {
            // Over the middle of the view at its live end, and over lines the scrolling brings in.
            const int32_t shown = v.text->get_visible_line_count();
            v.text->selection_present = 1;
            v.text->sel_start = xirr_text_point{v.text->current_line - shown * 2, 3};
            v.text->sel_end = xirr_text_point{v.text->current_line - shown / 2, 9};
            v.text->request_view_repaint();
            v.settle();
        }
        ASSERT_TRUE(v.screen_matches_whole()) << what;
        EXPECT_TRUE(scrolls_true(v, what.c_str()));
    }
    xirr_set_text_hooks(nullptr);
}
