// frame_background_wxtest.cpp - the main frame's background on screen: the pattern's tiles, laid out for
// the client area and painted as shown, kept by every resize, repainted for a new style or background
// theme, a paint that shows pattern, logo and edge, and the logo click that opens the main page once
// per press.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>

#include "background.h"
#include "bitmap.h"
#include "builtin_images.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "display_text.h"
#include "font.h"
#include "frame_fixture.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "test_env.h"
#include "textctrl.h"
#include "themes.h"
#include "window_placement.h"

namespace {

class FrameBackground : public ::testing::Test {
protected:
    xirr_mw *frame = nullptr;
    std::string opener_log;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame(0));
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        load_builtin_images();
        load_system_config();
        setenv("QUILLET_WEB_HOST", "127.0.0.1:8081", 1);
        // A recording URL opener: each call appends its one argument as a line.
        opener_log = qtest::path("opened.txt");
        std::string script = qtest::path("opener.sh");
        ASSERT_TRUE(qtest::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + opener_log + "\n"));
        ASSERT_EQ(chmod(script.c_str(), 0700), 0);
        setenv("QUILLET_URL_OPENER", script.c_str(), 1);

        frame = qtest::open_frame(wxPoint(0, 0));
        frame->Show();
        wxTheApp->ProcessPendingEvents();
    }

    void TearDown() override
    {
        qtest::close_frame(frame);
    }

    void tick() { qtest::tick_frame(frame); }

    // Asks for a paint and lets the toolkit deliver it (the first one waits for the window to be mapped).
    void paint()
    {
        xirr_rect32 none = {-1, -1, -1, -1};
        frame->logo_rect = none;
        frame->Refresh();
        frame->Update();
        for (int i = 0; i < 200 && frame->logo_rect.width < 0; i++) {
            wxYield();
            wxMilliSleep(10);
        }
    }

    // Sets the client size and waits until the toolkit reports it, then lays the frame out.
    void resize(int w, int h)
    {
        frame->SetClientSize(w, h);
        int cw = 0, ch = 0;
        for (int i = 0; i < 200; i++) {
            wxYield();
            frame->GetClientSize(&cw, &ch);
            if (cw == w && ch == h) break;
            // The menu bar's height is settled by the toolkit after the first request: ask again.
            if (i % 20 == 19) frame->SetClientSize(w, h);
            wxMilliSleep(10);
        }
        ASSERT_EQ(cw, w);
        ASSERT_EQ(ch, h);
        frame->layout();
    }

    // The opener's calls so far (it runs apart from us: wait a little for its line).
    std::string opened(size_t expect_lines)
    {
        for (int i = 0; i < 100; i++) {
            std::string s = qtest::read_file(opener_log);
            size_t lines = 0;
            for (char c : s) lines += c == '\n';
            if (lines >= expect_lines) return s;
            wxMilliSleep(20);
        }
        return qtest::read_file(opener_log);
    }

    // The pattern's pixel at (x, y), its tile painted first if need be (as a paint showing it would).
    uint32_t background_pixel(int x, int y)
    {
        frame->background_tiles->paint_area(x, y, 1, 1);
        xirr_bitmap one(1, 1, XIRR_BITMAP_SCREEN);
        xirr_bitmap_pixels px(one);
        frame->background_tiles->blit_to(&px.view, x, y);
        const uint8_t *p = px.view.data;
        return (uint32_t)p[px.view.red_offset] << 16 | (uint32_t)p[px.view.green_offset] << 8 | p[px.view.blue_offset];
    }

    static uint32_t packed(const xirr_rgb &c) { return c.red << 16 | c.green << 8 | c.blue; }

    // The whole client area as the frame's paints compose it, part by part, for the rectangles its
    // panels leave free (here all of it at once).
    xirr_bitmap *composed()
    {
        int w, h;
        frame->GetClientSize(&w, &h);
        whole.resize(w, h);
        frame->compose_background(&whole, 0, 0);
        return &whole;
    }
    xirr_bitmap whole{1, 1, XIRR_BITMAP_SCREEN};

    void send_mouse(wxEventType type, int x, int y, bool left_down)
    {
        wxMouseEvent e(type);
        e.SetPosition(wxPoint(x, y));
        e.m_leftDown = left_down;
        e.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(e);
    }
};

// The pattern's grid follows the client area (rounded up), never the screen's work area, and holds
// nothing until a paint shows background; a painted tile is kept by every resize, growths past the grid
// included (they add tiles), so no resize paints the pattern again where it was painted.
TEST_F(FrameBackground, PatternFollowsTheClientAreaAndEveryResizeKeepsWhatWasPainted)
{
    int w, h;
    frame->GetClientSize(&w, &h);
    const xirr_place_rect area = xirr_work_area_of(frame);
    ASSERT_GT(area.w, w);
    ASSERT_NE(frame->background_tiles, nullptr);
    EXPECT_EQ(frame->background_width, xirr_background_side(w, -1));
    EXPECT_EQ(frame->background_height, xirr_background_side(h, -1));
    EXPECT_EQ(frame->background_tiles->columns() * XIRR_BG_TILE, frame->background_width);
    EXPECT_EQ(frame->background_tiles->rows() * XIRR_BG_TILE, frame->background_height);
    EXPECT_LE(frame->background_tiles->bytes(), (int64_t)frame->background_width * frame->background_height * 4 + 65536);

    paint();
    ASSERT_NE(background_pixel(3, 3), 0x123456u);  // its tile painted
    ASSERT_EQ(frame->background_tiles->painted(0, 0), 1);
    const int64_t held = frame->background_tiles->bytes();
    int32_t bw = frame->background_width, bh = frame->background_height;
    resize(600, 300);  // the menu bar and the layout keep the frame wider than about 550 pixels
    EXPECT_EQ(frame->background_tiles->painted(0, 0), 1) << "a smaller window keeps the painted tiles";
    EXPECT_EQ(frame->background_width, bw);
    resize(bw, bh);  // exactly the grid's size still fits
    EXPECT_EQ(frame->background_width, bw);
    resize(bw + 10, 300);
    EXPECT_EQ(frame->background_width, xirr_background_side(bw + 10, -1));
    EXPECT_EQ(frame->background_height, bh) << "never shrinks";
    EXPECT_EQ(frame->background_tiles->painted(0, 0), 1) << "a growth past the grid keeps the painted tiles";
    EXPECT_GE(frame->background_tiles->bytes(), held);
}

// A frame made far larger than the screen and then small again gives back what it held for the large
// size: the main text view, drawn straight into its own window, holds no picture at either size; the
// background's tiles beyond the small area, and its grid, go when the tick finds the frame has been
// small for a while (the tick is run here with that while already past).
TEST_F(FrameBackground, AFrameMadeLargeThenSmallGivesBackWhatItHeldForTheLargeSize)
{
    xirr_textctrl *view = frame->main_window->get_textctrl();
    ASSERT_NE(view, nullptr);
    paint();
    resize(3000, 2600);
    paint();
    // Background everywhere the large frame shows it, as its paints would ask for.
    frame->background_tiles->paint_area(0, 0, 3000, 2600);
    const int64_t large = frame->background_tiles->bytes();
    EXPECT_GE(large, (int64_t)2900 * 2500 * 4);
    EXPECT_EQ(view->bitmap->screen_bytes(), 0) << "the text view keeps no picture";

    resize(700, 500);
    paint();
    EXPECT_NE(frame->shrunk_at_us, 0) << "a smaller frame waits to give back";
    EXPECT_EQ(frame->background_tiles->bytes(), large) << "not at once: a frame being dragged keeps its tiles";
    frame->shrunk_at_us = 1;  // long ago
    tick();
    EXPECT_EQ(frame->shrunk_at_us, 0);
    EXPECT_EQ(frame->background_width, xirr_background_side(700, -1));
    EXPECT_EQ(frame->background_height, xirr_background_side(500, -1));
    EXPECT_LE(frame->background_tiles->bytes(),
              (int64_t)frame->background_width * frame->background_height * 4 + 65536);
    EXPECT_EQ(view->bitmap->screen_bytes(), 0);
    // What is kept still paints the pattern: a paint after the give-back shows it at the corner.
    paint();
    EXPECT_EQ(frame->background_tiles->painted(0, 0), 1);
}

TEST_F(FrameBackground, StyleAndThemeChangesRebuildWithTheNewColours)
{
    QConfig *c = QConfig::get();
    c->setup_default_config("Kestrel");
    c->set_theme_bg_setting(XIRR_BG_STYLE_SOLID);
    int32_t bw = frame->background_width;
    ASSERT_EQ(last_background_style, XIRR_BG_STYLE_SOLID);
    EXPECT_EQ(background_pixel(10, 10), packed(active_background_theme->colours[XIRR_BG_DARK]));
    EXPECT_EQ(background_pixel(bw - 1, frame->background_height - 1), packed(active_background_theme->colours[XIRR_BG_DARK]));

    // Only the background theme changes: same size, new colours.
    uint32_t before = background_pixel(10, 10);
    c->set_current_background_theme(c->get_current_background_theme() == 2 ? 40 : 2);
    EXPECT_EQ(last_background_theme, c->get_current_background_theme());
    EXPECT_EQ(frame->background_width, bw);
    EXPECT_EQ(background_pixel(10, 10), packed(active_background_theme->colours[XIRR_BG_DARK]));
    EXPECT_NE(background_pixel(10, 10), before);

    c->set_theme_bg_setting(XIRR_BG_STYLE_NONE);
    EXPECT_EQ(background_pixel(10, 10), 0u);
}

TEST_F(FrameBackground, LogoRectanglePerLayoutAndOneOpenedPagePerPress)
{
    QConfig *c = QConfig::get();
    c->setup_default_config("Kestrel");
    int w, h;
    frame->GetClientSize(&w, &h);
    struct row {
        int32_t layout;
        bool right, bottom;
    } rows[] = {{0, true, true}, {1, false, true}, {2, false, false}};
    for (const row &r : rows) {
        c->set_current_layout(r.layout);
        paint();
        const xirr_rect32 &lr = frame->logo_rect;
        ASSERT_GE(lr.width, XIRR_LOGO_WIDTH) << "layout " << r.layout;
        EXPECT_EQ(lr.x, r.right ? w - lr.width : 0) << "layout " << r.layout;
        EXPECT_EQ(lr.y, r.bottom ? h - lr.height : 0) << "layout " << r.layout;
    }

    const xirr_rect32 lr = frame->logo_rect;  // Left Bottom: top left
    int cx = lr.x + lr.width / 2, cy = lr.y + lr.height / 2;
    // On the border: nothing.
    send_mouse(wxEVT_LEFT_DOWN, lr.x, cy, true);
    send_mouse(wxEVT_LEFT_DOWN, cx, lr.y + lr.height, true);
    tick();
    EXPECT_EQ(qtest::read_file(opener_log), "");
    // A press inside, then a drag across the logo with the button held: one page.
    // (Ticks between the movements: each would open a page of its own if movements counted.)
    send_mouse(wxEVT_LEFT_DOWN, cx, cy, true);
    tick();
    for (int i = 1; i < 5; i++) {
        send_mouse(wxEVT_MOTION, cx + i, cy, true);
        tick();
    }
    send_mouse(wxEVT_LEFT_UP, cx + 10, cy, false);
    tick();
    EXPECT_EQ(opened(1), "http://127.0.0.1:8081/?qx\n");
    EXPECT_NE(qtest::display_text(frame->main_window).find("Opening the main Morvane web page in your browser..."),
              std::string::npos);
    wxMilliSleep(200);
    EXPECT_EQ(qtest::read_file(opener_log), "http://127.0.0.1:8081/?qx\n");
}

TEST_F(FrameBackground, PaintShowsTheEdgeInTheButtonThemeColours)
{
    // The composed paint at the client size: the outer edge line in button colour 0, the inner in 3,
    // none along the top.
    QConfig::get()->setup_default_config("Kestrel");
    QConfig::get()->set_theme_bg_setting(XIRR_BG_STYLE_NONE);
    paint();
    ASSERT_NE(frame->background_paint_bitmap, nullptr);  // a paint has composed its parts
    int w, h;
    frame->GetClientSize(&w, &h);
    xirr_bitmap_pixels px(*composed());
    auto at = [&](int x, int y) {
        const uint8_t *p = px.view.data + (int64_t)y * px.view.stride + (int64_t)x * 4;
        return (uint32_t)p[px.view.red_offset] << 16 | (uint32_t)p[px.view.green_offset] << 8 | p[px.view.blue_offset];
    };
    EXPECT_EQ(at(0, h / 2), packed(active_button_theme->colours[0]));
    EXPECT_EQ(at(1, h / 2), packed(active_button_theme->colours[3]));
    EXPECT_EQ(at(w / 2, h - 1), packed(active_button_theme->colours[0]));
    EXPECT_EQ(at(w / 2, h - 2), packed(active_button_theme->colours[3]));
    EXPECT_EQ(at(w / 2, 0), 0u);
}

TEST_F(FrameBackground, EveryStyleWithTheLogoPaintedAndSaved)
{
    // Each style as the frame paints it, saved as a picture (in HOME; also in $QUILLET_TEST_SHOTS
    // when set, for a person to look at). The logo's lettering is light over the pattern; the caption
    // under it is the web host's name in white on black.
    ASSERT_NE(logo_image, nullptr);
    QConfig *c = QConfig::get();
    c->setup_default_config("Kestrel");
    c->set_current_layout(2);  // logo top left
    const char *names[] = {"none", "solid", "maze1", "maze2", "bubbles", "maze3"};
    for (int style = 0; style <= 5; style++) {
        c->set_theme_bg_setting(style);
        paint();
        ASSERT_NE(frame->background_paint_bitmap, nullptr);
        xirr_bitmap *shown = composed();
        std::string png = qtest::path(std::string("background-") + names[style] + ".png");
        ASSERT_TRUE(shown->ConvertToImage().SaveFile(png, wxBITMAP_TYPE_PNG));
        if (const char *dir = getenv("QUILLET_TEST_SHOTS"))
            shown->ConvertToImage().SaveFile(std::string(dir) + "/background-" + names[style] + ".png", wxBITMAP_TYPE_PNG);
        xirr_bitmap_pixels px(*shown);
        auto at = [&](int x, int y) {
            const uint8_t *p = px.view.data + (int64_t)y * px.view.stride + (int64_t)x * 4;
            return std::array<int, 3>{p[px.view.red_offset], p[px.view.green_offset], p[px.view.blue_offset]};
        };
        const xirr_rect32 lr = frame->logo_rect;
        int light = 0, white_caption = 0, pattern = 0;
        for (int y = 2; y < XIRR_LOGO_HEIGHT - 5; y++)
            for (int x = 2; x < lr.width; x++) {
                std::array<int, 3> v = at(x, y);
                light += v[0] > 180 && v[1] > 180 && v[2] > 180;
            }
        for (int y = XIRR_LOGO_HEIGHT - 5; y < lr.height; y++)
            for (int x = 2; x < lr.width; x++) white_caption += at(x, y)[0] > 200;
        int w, h;
        frame->GetClientSize(&w, &h);
        for (int y = h / 2; y < h / 2 + 40; y++)
            for (int x = w / 2; x < w / 2 + 40; x++) pattern += at(x, y) != std::array<int, 3>{0, 0, 0};
        EXPECT_GT(light, 100) << names[style] << ": no logo lettering";
        EXPECT_GT(white_caption, 20) << names[style] << ": no caption";
        if (style == 0)
            EXPECT_EQ(pattern, 0);
        else if (style == 1)
            EXPECT_EQ(pattern, 1600);
        else
            EXPECT_GT(pattern, 100) << names[style];
    }
}

}  // namespace
