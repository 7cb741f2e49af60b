// frame_screen_wxtest.cpp - what the X server shows of the main frame, read back from the screen: in
// every layout the docked map (its title strip and the map window inside it), the floating map and the
// group display, over the main text or beside it, show what a whole repaint of each draws - when the
// layout is chosen or was saved, when their records come, while the text scrolls under them, and once
// another window that lay over them has gone. The main text around them shows its own whole repaint.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>

#include "automap_display.h"
#include "bitmap.h"
#include "frame_fixture.h"
#include "group_display.h"
#include "main_frame.h"
#include "main_window.h"
#include "menu_bar.h"
#include "qconfig.h"
#include "textctrl.h"

namespace {

// The screen's pixels under window's client area against what repaint_internal draws of it into a
// fresh bitmap, leaving out the rectangles of its shown child windows (each is compared on its own).
::testing::AssertionResult shows_its_repaint(xirr_embedded_window *w, const char *what)
{
    GdkWindow *gw = w->GTKGetDrawingWindow();
    if (!gw || !w->IsShownOnScreen()) return ::testing::AssertionFailure() << what << " is not on the screen";
    Display *d = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gw));
    XSync(d, False);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gw, &ox, &oy);
    int cw = 0, ch = 0;
    w->GetClientSize(&cw, &ch);
    XImage *image = XGetImage(d, DefaultRootWindow(d), ox, oy, (unsigned)cw, (unsigned)ch, AllPlanes, ZPixmap);
    if (!image) return ::testing::AssertionFailure() << "no image of " << what;
    xirr_bitmap fresh(cw, ch, XIRR_BITMAP_SCREEN);
    w->repaint_internal(&fresh);
    xirr_bitmap_pixels px(fresh);
    wxRect children[8];
    int child_count = 0;
    for (wxWindow *child : w->GetChildren())
        if (!child->IsTopLevel() && child->IsShown() && child_count < 8) children[child_count++] = child->GetRect();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    int differ = 0, first_x = 0, first_y = 0;
    unsigned long first_shown = 0, first_want = 0;
    for (int y = 0; y < ch; y++)
        for (int x = 0; x < cw; x++) {
            int under_child = 0;
            for (int i = 0; i < child_count && !under_child; i++) under_child = children[i].Contains(x, y);
            if (under_child) continue;
            const unsigned long p = XGetPixel(image, x, y) & 0xffffff;
            const uint8_t *q = px.view.data + (int64_t)y * px.view.stride + (int64_t)x * 4;
            const unsigned long want = (unsigned long)q[px.view.red_offset] << 16 |
                                       (unsigned long)q[px.view.green_offset] << 8 | q[px.view.blue_offset];
            if (p == want) continue;
            if (differ++ == 0) first_x = x, first_y = y, first_shown = p, first_want = want;
        }
    XDestroyImage(image);
    if (differ)
        result = ::testing::AssertionFailure() << what << ": " << differ << " of " << cw * ch
                                               << " pixels differ, the first at x " << first_x << ", y " << first_y
                                               << ": " << std::hex << first_shown << " shown, " << first_want
                                               << " drawn whole";
    return result;
}

// Runs the toolkit for a few rounds.
void pump_for(int rounds)
{
    for (int i = 0; i < rounds; i++) {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
}

// Runs the toolkit until the screen shows window's whole repaint, or 20 seconds went by (a loaded X
// server may take its time); the last comparison's result.
::testing::AssertionResult comes_to_show_its_repaint(xirr_embedded_window *w, const char *what)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pump_for(10);
    for (;;) {
        ::testing::AssertionResult r = shows_its_repaint(w, what);
        if (r || std::chrono::steady_clock::now() > end) return r;
        pump_for(10);
    }
}

class FrameScreen : public testing::Test {
protected:
    xirr_mw *frame = nullptr;
    QConfig *c = nullptr;
    int serial = 0;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame(0));
        c = QConfig::get();
        c->setup_default_config("Kestrel");
        ASSERT_NE(c->current_char_cfg, nullptr);
        c->set_automap_display(1);
        c->set_automap_docked(1);
        c->set_group_status_display(1);
    }
    void TearDown() override { qtest::close_frame(frame); }

    // A frame made with layout saved, shown at the screen's top left, logged in.
    void open(int layout)
    {
        c->set_current_layout(layout);
        frame = qtest::open_frame(wxPoint(0, 0), wxSize(1200, 900));
        frame->Show();
        record("login", "Kestrel");
        pump_for(20);
    }
    xirr_automap_display *map() { return dynamic_cast<xirr_automap_display *>(frame->automap); }
    xirr_group_display *group() { return dynamic_cast<xirr_group_display *>(frame->group_display); }
    xirr_textctrl *text() { return dynamic_cast<xirr_textctrl *>(frame->main_window->text_window()); }
    void record(const char *name, const std::string &data)
    {
        frame->process_tagged_data(name, data.c_str(), (int32_t)data.size());
    }
    void lines(int n)
    {
        for (int i = 0; i < n; i++, serial++) {
            std::string line = "\x1b[3" + std::to_string(1 + serial % 7) + "mline " + std::to_string(serial) +
                               " the rat bites you\x1b[0m\r\n";
            frame->main_window->process_ansi_text(line.data(), (int32_t)line.size());
        }
        frame->main_window->refresh_display();
    }
    // Lines arriving one by one, each shown before the next comes, so the text moves under the panels.
    void scroll_lines(int n)
    {
        for (int i = 0; i < n; i++) {
            lines(1);
            pump_for(2);
        }
    }
    // A plain window over rect (screen coordinates) until it is on the screen, then taken away.
    void cover_and_uncover(const wxRect &rect)
    {
        wxFrame *cover = new wxFrame(nullptr, wxID_ANY, "cover", rect.GetPosition(), rect.GetSize(),
                                     wxFRAME_NO_TASKBAR | wxBORDER_NONE);
        cover->SetBackgroundColour(wxColour(0, 160, 0));
        cover->Show();
        for (int i = 0; i < 500 && !cover->IsShownOnScreen(); i++) pump_for(1);
        pump_for(20);
        scroll_lines(3);
        cover->Destroy();
        pump_for(5);
    }
    // Every panel that lies on the screen, and the main text around them, show their whole repaint.
    void expect_all_drawn(const char *when)
    {
        SCOPED_TRACE(when);
        ASSERT_TRUE(map()->IsShownOnScreen());
        ASSERT_TRUE(group()->IsShownOnScreen());
        EXPECT_TRUE(comes_to_show_its_repaint(map(), "the map's panel"));
        EXPECT_TRUE(comes_to_show_its_repaint(map()->renderer, "the map"));
        EXPECT_TRUE(comes_to_show_its_repaint(group(), "the group display"));
        EXPECT_TRUE(comes_to_show_its_repaint(text(), "the main text"));
    }
};

const char *const party = "50 50 40 40 30 30 Kestrel\n40 50 20 40 30 30 Brannoc\n";

}  // namespace

// Each layout chosen from the menu after another, with the group display each way: the docked map and
// the group display are drawn, and drawn again after the text scrolled under them and after another
// window lay over them and went.
TEST_F(FrameScreen, EveryLayoutDrawsTheDockedMapAndTheGroupDisplay)
{
    static const struct {
        int layout_item, group_item;
        const char *name;
    } cases[] = {
        {XIRR_MENU_LAYOUT_EMBEDDED, XIRR_MENU_GROUP_VERTICAL, "Embedded, group vertical"},
        {XIRR_MENU_LAYOUT_EMBEDDED, XIRR_MENU_GROUP_HORIZONTAL, "Embedded, group horizontal"},
        {XIRR_MENU_LAYOUT_LEFT_TOP, XIRR_MENU_GROUP_VERTICAL, "Left Top, group vertical"},
        {XIRR_MENU_LAYOUT_LEFT_TOP, XIRR_MENU_GROUP_HORIZONTAL, "Left Top, group horizontal"},
        {XIRR_MENU_LAYOUT_LEFT_BOTTOM, XIRR_MENU_GROUP_VERTICAL, "Left Bottom, group vertical"},
        {XIRR_MENU_LAYOUT_LEFT_BOTTOM, XIRR_MENU_GROUP_HORIZONTAL, "Left Bottom, group horizontal"},
    };
    open(2);
    record("group", party);
    lines(60);
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        qtest::choose_menu_item(frame, k.layout_item);
        qtest::choose_menu_item(frame, k.group_item);
        wxTheApp->ProcessPendingEvents();
        record("group", party);
        pump_for(20);
        expect_all_drawn("once chosen");
        scroll_lines(20);
        expect_all_drawn("after lines scrolled under them");
        cover_and_uncover(map()->GetScreenRect().Union(group()->GetScreenRect()).Inflate(30));
        expect_all_drawn("after another window lay over them");
    }
}

// A frame made with the Embedded layout saved draws its panels over the text from the start, and a
// group that forms later is drawn when its record comes.
TEST_F(FrameScreen, TheEmbeddedLayoutSavedDrawsItsPanelsFromTheStart)
{
    open(0);
    lines(60);
    record("group", party);
    expect_all_drawn("at start-up");
    record("group", "50 50 40 40 30 30 Kestrel\n");
    expect_all_drawn("after a smaller group");
}

// The map undocked into its own frame and docked again over the text: drawn in both places.
TEST_F(FrameScreen, TheMapIsDrawnFloatingAndDockedAgain)
{
    open(0);
    record("group", party);
    lines(60);
    qtest::choose_menu_item(frame, XIRR_MENU_DOCKED_MAP);
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(c->get_automap_docked(), 0);
    ASSERT_EQ(map()->GetParent(), map()->floating_frame());
    for (int i = 0; i < 500 && !map()->IsShownOnScreen(); i++) pump_for(1);
    scroll_lines(10);
    expect_all_drawn("floating");
    qtest::choose_menu_item(frame, XIRR_MENU_DOCKED_MAP);
    wxTheApp->ProcessPendingEvents();
    ASSERT_EQ(map()->GetParent(), text());
    scroll_lines(10);
    expect_all_drawn("docked again");
}

// A line that changes only the main text paints only the text view: not the frame, not the main
// window around the text (with a long scrollback a line moves the scroll bar's thumb by a small part
// of a pixel, and the bar is left as it is), and the text on the screen is still its whole repaint.
TEST_F(FrameScreen, ALineOfTextPaintsOnlyTheTextView)
{
    open(0);
    lines(3000);
    ASSERT_TRUE(comes_to_show_its_repaint(text(), "the main text"));
    int frame_paints = 0, main_window_paints = 0, text_paints = 0;
    // The frame's paints that reach the main window's place (the input line's caret blinks meanwhile,
    // and its paints reach the frame too).
    frame->Bind(wxEVT_PAINT, [&](wxPaintEvent &e) {
        if (frame->GetUpdateRegion().Contains(frame->main_window->GetRect()) != wxOutRegion) frame_paints++;
        e.Skip();
    });
    frame->main_window->Bind(wxEVT_PAINT, [&](wxPaintEvent &e) { main_window_paints++, e.Skip(); });
    text()->Bind(wxEVT_PAINT, [&](wxPaintEvent &e) { text_paints++, e.Skip(); });
    for (int i = 0; i < 30; i++) {
        lines(1);
        text()->Update();
        pump_for(2);
    }
    EXPECT_GE(text_paints, 30);
    EXPECT_EQ(frame_paints, 0);
    EXPECT_EQ(main_window_paints, 0);
    EXPECT_TRUE(comes_to_show_its_repaint(text(), "the main text"));
}
