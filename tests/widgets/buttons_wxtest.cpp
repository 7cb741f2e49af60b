// buttons_wxtest.cpp - the image, text and command buttons under a real toolkit: theme looks by pixel
// samples in every theme, the bevel, label placement, toolkit mouse events through to the command sink,
// the click sound hook, the outline blink, and a button removed from inside its own click.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "animation.h"
#include "command_button.h"
#include "font.h"
#include "test_env.h"
#include "themes.h"
#include "wx_env.h"

namespace {

bool same(const xirr_rgb &a, const xirr_rgb &b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

std::string str(const xirr_rgb &c)
{
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

xirr_rgb pixel(const xirr_bitmap &b, int x, int y)
{
    xirr_bitmap copy(b);
    xirr_bitmap_pixels px(copy);
    const xirr_pixel_view &v = px.view;
    const uint8_t *p = v.data + y * v.stride + x * 4;
    return {p[v.red_offset], p[v.green_offset], p[v.blue_offset]};
}

// Pixels of colour c (each channel within tolerance) inside the rectangle. Full glyph ink blends to one
// step below the text colour, so label pixels are counted with a tolerance of 2.
int count_colour(const xirr_bitmap &b, int x0, int y0, int x1, int y1, const xirr_rgb &c, int tolerance = 0)
{
    xirr_bitmap copy(b);
    xirr_bitmap_pixels px(copy);
    const xirr_pixel_view &v = px.view;
    int n = 0;
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            const uint8_t *p = v.data + y * v.stride + x * 4;
            if (abs((int)p[v.red_offset] - (int)c.red) <= tolerance &&
                abs((int)p[v.green_offset] - (int)c.green) <= tolerance &&
                abs((int)p[v.blue_offset] - (int)c.blue) <= tolerance)
                n++;
        }
    return n;
}

struct recording_sink : xirr_button_command_sink {
    std::vector<std::string> lines;
    std::vector<int> echoes;
    int focus = 0, unlocks = 0;
    std::function<void(const char *)> on_run;
    void run_button_command(const char *line, int echo) override
    {
        lines.push_back(line);
        echoes.push_back(echo);
        if (on_run) on_run(line);
    }
    void transfer_focus_main(wxWindow *) override { focus++; }
    void unlock_scroll() override { unlocks++; }
};

class Buttons : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(xirr_create_global_fonts(10), 1);
        build_themes();
        active_button_theme = xirr_button_theme_table(XIRR_THEME_BLUE);
    }
    void TearDown() override
    {
        xirr_set_button_click_sound(nullptr);
        xirr_destroy_global_fonts();
    }
};

void send_mouse(wxWindow *w, wxEventType type)
{
    wxMouseEvent e(type);
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
}

int clicks_heard = 0;
void count_click() { clicks_heard++; }

}  // namespace

// Every theme, both highlight settings and both toggle modes: face, bevel edge, hover frame and label
// colour of each of the five looks come from the theme entries the look table names.
TEST_F(Buttons, LooksInEveryThemeBySamples)
{
    xirr_button *b = new xirr_button(qtest::parent_frame(), wxID_ANY);
    b->set_label("Go");
    const int W = 60, H = 24;
    b->set_size(W, H);
    struct look {
        const char *name;
        int toggle, lit;
        const xirr_bitmap *bm;
        int face, frame, text, raised;
    };
    for (int t = 0; t < XIRR_THEME_COUNT; t++) {
        active_button_theme = xirr_button_theme_table(t);
        const xirr_rgb *c = active_button_theme->colours;
        for (int toggle = 0; toggle < 2; toggle++) {
            for (int lit = 0; lit < 2; lit++) {
                b->toggle_mode = toggle;
                b->set_highlight(lit);
                const look looks[] = {
                    {"pressed", toggle, lit, &b->pressed_bitmap, toggle ? 18 : 15, -1, toggle ? 19 : 16, 0},
                    {"pressed hover", toggle, lit, &b->pressed_hover_bitmap, toggle ? 21 : 15, toggle ? 20 : 14,
                     toggle ? 22 : 16, 0},
                    {"normal", toggle, lit, &b->normal_bitmap, lit ? 3 : 9, -1, lit ? 4 : 10, 1},
                    {"normal hover", toggle, lit, &b->normal_hover_bitmap, lit ? 6 : 12, lit ? 5 : 11, lit ? 7 : 13, 1},
                    {"disabled", toggle, lit, &b->disabled_bitmap, 24, -1, 25, 1},
                };
                for (const look &l : looks) {
                    const std::string where = std::string(xirr_theme_name(t)) + " " + l.name + " toggle " +
                                              std::to_string(toggle) + " lit " + std::to_string(lit);
                    ASSERT_EQ(l.bm->GetWidth(), W) << where;
                    xirr_rgb light, dark;
                    xirr_bevel_colours(&c[l.face], &light, &dark);
                    EXPECT_TRUE(same(pixel(*l.bm, 4, H - 4), c[l.face])) << where << str(pixel(*l.bm, 4, H - 4));
                    EXPECT_TRUE(same(pixel(*l.bm, 1, 1), l.raised ? light : dark)) << where;
                    EXPECT_TRUE(same(pixel(*l.bm, W - 2, H - 2), l.raised ? dark : light)) << where;
                    if (l.frame >= 0) EXPECT_TRUE(same(pixel(*l.bm, 0, 5), c[l.frame])) << where;
                    else EXPECT_TRUE(same(pixel(*l.bm, 0, 5), l.raised ? light : dark)) << where;
                    EXPECT_GT(count_colour(*l.bm, 10, 3, W - 10, H - 4, c[l.text], 2), 4) << where;
                }
            }
        }
    }
    b->Destroy();
}

TEST_F(Buttons, BevelPixels)
{
    const xirr_rgb face = {200, 100, 0}, light = {255, 198, 48}, dark = {100, 50, 0};
    xirr_bitmap bm(10, 8);
    bm.Clear(&face);
    xirr_image_button::draw_bevel(&bm, 10, 8, &face, XIRR_BEVEL_RAISED);
    const struct {
        int x, y;
        const xirr_rgb *c;
    } raised[] = {{0, 0, &face}, {0, 1, &light}, {0, 7, &light}, {1, 6, &light}, {9, 0, &light}, {8, 1, &light},
                  {9, 1, &dark}, {9, 7, &dark},  {8, 6, &dark},  {1, 7, &dark},  {2, 6, &dark},   {4, 4, &face}};
    for (auto &p : raised) EXPECT_TRUE(same(pixel(bm, p.x, p.y), *p.c)) << p.x << "," << p.y;
    bm.Clear(&face);
    xirr_image_button::draw_bevel(&bm, 10, 8, &face, XIRR_BEVEL_SUNKEN);
    EXPECT_TRUE(same(pixel(bm, 0, 1), dark));
    EXPECT_TRUE(same(pixel(bm, 9, 7), light));
    bm.Clear(&face);
    xirr_image_button::draw_bevel(&bm, 10, 8, &face, XIRR_BEVEL_NONE);
    EXPECT_TRUE(same(pixel(bm, 0, 1), face));
}

// A label wider than the button keeps its first character and is drawn from x = 0, never left of it.
TEST_F(Buttons, NarrowButtonShowsFirstCharacterFromTheLeftEdge)
{
    xirr_button *b = new xirr_button(qtest::parent_frame(), wxID_ANY);
    b->set_label("Down");
    b->set_size(6, 30);
    const xirr_rgb text = active_button_theme->colours[4];
    const int ink = count_colour(b->normal_bitmap, 0, 0, 5, 29, text, 2);
    EXPECT_GT(ink, 0);
    // The same button wide enough for "Do" but not "Dow" draws more ink than with only "D".
    int dw = 0, dh = 0, d2 = 0;
    label_font->get_text_extent("D", &dw, &dh);
    label_font->get_text_extent("Do", &d2, &dh);
    b->set_size(d2 + 2, 30);
    EXPECT_EQ(xirr_image_button::fit_label_length(label_font, b->label, d2 + 2), 2);
    EXPECT_GT(count_colour(b->normal_bitmap, 0, 0, d2 + 1, 29, text, 2), ink);
    b->Destroy();
}

TEST_F(Buttons, ToolkitMouseEventsRunTheCommandOnce)
{
    recording_sink sink;
    xirr_command_button *b = new xirr_command_button(qtest::parent_frame(), &sink);
    b->set_size(60, 24);
    b->set_label_and_command("Look", "look", 1);
    xirr_set_button_click_sound(count_click);
    clicks_heard = 0;
    send_mouse(b, wxEVT_ENTER_WINDOW);
    EXPECT_EQ(b->hover, 1);
    EXPECT_EQ(b->current_bitmap(), &b->normal_hover_bitmap);
    send_mouse(b, wxEVT_LEFT_DOWN);
    EXPECT_EQ(b->state, XIRR_BUTTON_PRESSED);
    EXPECT_EQ(b->current_bitmap(), &b->pressed_hover_bitmap);
    send_mouse(b, wxEVT_LEAVE_WINDOW);
    send_mouse(b, wxEVT_LEFT_UP);
    EXPECT_EQ(b->state, XIRR_BUTTON_NORMAL);
    EXPECT_EQ(b->current_bitmap(), &b->normal_bitmap);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"look"});
    EXPECT_EQ(sink.echoes, std::vector<int>{1});
    EXPECT_EQ(sink.focus, 1);
    EXPECT_EQ(sink.unlocks, 1);
    EXPECT_EQ(clicks_heard, 1);
    // A right press in normal mode is no click.
    send_mouse(b, wxEVT_RIGHT_DOWN);
    EXPECT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(clicks_heard, 1);
    b->Destroy();
}

TEST_F(Buttons, DisabledAndEmptyCommands)
{
    recording_sink sink;
    xirr_command_button *b = new xirr_command_button(qtest::parent_frame(), &sink);
    EXPECT_EQ(b->state, XIRR_BUTTON_DISABLED);
    // Disabled: the mouse is ignored, and a click that reaches the handler sends nothing but still hands
    // the focus back.
    send_mouse(b, wxEVT_ENTER_WINDOW);
    send_mouse(b, wxEVT_LEFT_DOWN);
    EXPECT_EQ(b->hover, 0);
    EXPECT_TRUE(sink.lines.empty());
    wxCommandEvent click(wxEVT_BUTTON, 0);
    click.SetEventObject(b);
    b->ProcessWindowEvent(click);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(sink.focus, 1);
    EXPECT_EQ(sink.unlocks, 1);
    // A null command with the enabled flag: enabled, and the click passes an empty line.
    b->set_label_and_command("Blank", nullptr, 1);
    EXPECT_EQ(b->state, XIRR_BUTTON_NORMAL);
    b->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    EXPECT_EQ(sink.lines, std::vector<std::string>{""});
    // Commands keep 400 bytes; the whole label of 400 bytes is kept.
    const std::string long_text(450, 'k');
    b->set_label_and_command(long_text.c_str(), long_text.c_str(), 1);
    EXPECT_EQ(std::string(b->label), long_text.substr(0, 400));
    b->apply_mouse(XIRR_MOUSE_LEFT_UP);
    b->apply_mouse(XIRR_MOUSE_LEFT_DOWN);
    EXPECT_EQ(sink.lines.back(), long_text.substr(0, 400));
    // After enabling, the hover is off even with the mouse over it, until the next enter.
    b->apply_mouse(XIRR_MOUSE_ENTER);
    b->set_enabled(0);
    b->set_enabled(1);
    EXPECT_EQ(b->hover, 0);
    EXPECT_EQ(b->state, XIRR_BUTTON_NORMAL);
    b->blank();
    EXPECT_STREQ(b->label, "");
    EXPECT_STREQ(b->command, "");
    EXPECT_EQ(b->state, XIRR_BUTTON_DISABLED);
    b->Destroy();
}

TEST_F(Buttons, HidingClearsHoverAndNoHoverBitmapFallsBack)
{
    struct plain_button : xirr_image_button {
        plain_button() : xirr_image_button(qtest::parent_frame(), wxID_ANY) {}
        void resized(int) override {}
    };
    plain_button *b = new plain_button;
    b->apply_mouse(XIRR_MOUSE_ENTER);
    EXPECT_EQ(b->current_bitmap(), &b->normal_bitmap);  // no hover look given
    b->set_normal_hover_bitmap(xirr_bitmap(20, 20));
    EXPECT_EQ(b->current_bitmap(), &b->normal_hover_bitmap);
    b->Show(false);
    EXPECT_EQ(b->hover, 0);
    b->Show(true);
    EXPECT_EQ(b->current_bitmap(), &b->normal_bitmap);
    b->Destroy();
}

// The blink: black outline on even steps (16 at the start), white on odd, none after 16 steps of 200 ms.
TEST_F(Buttons, FlashAlternatesAndEnds)
{
    xirr_button *b = new xirr_button(qtest::parent_frame(), wxID_ANY);
    b->set_size(40, 20);
    b->set_label("F");
    const xirr_rgb white = {255, 255, 255}, black = {0, 0, 0};
    xirr_bitmap out(40, 20);
    b->flash();
    b->repaint_internal(&out);
    EXPECT_TRUE(same(pixel(out, 0, 5), black));
    std::vector<int> whites;
    for (int ms = 20; ms <= 3200; ms += 20) {
        run_widget_animations(20);
        b->repaint_internal(&out);
        if (ms % 200 == 100) whites.push_back(same(pixel(out, 0, 5), white) ? 1 : same(pixel(out, 0, 5), black) ? 0 : -1);
    }
    EXPECT_EQ(whites, (std::vector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(b->flash_remaining, 0);
    EXPECT_FALSE(xirr_animation_contains(b));
    b->repaint_internal(&out);
    EXPECT_TRUE(same(pixel(out, 0, 5), pixel(b->normal_bitmap, 0, 5)));
    b->Destroy();
}

// A command that removes the button from inside its own click: it disappears at once and is deleted
// after the handler returns, and nothing touches it in between (the sanitizer build checks).
TEST_F(Buttons, RemovedFromInsideItsOwnClick)
{
    recording_sink sink;
    xirr_command_button *b = new xirr_command_button(qtest::parent_frame(), &sink);
    b->set_label_and_command("Bye", "quit", 1);
    wxWeakRef<xirr_command_button> ref(b);
    sink.on_run = [&](const char *) { b->destroy_deferred(); };
    send_mouse(b, wxEVT_ENTER_WINDOW);
    send_mouse(b, wxEVT_LEFT_DOWN);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"quit"});
    ASSERT_TRUE(ref);
    EXPECT_FALSE(b->IsShown());
    EXPECT_EQ(sink.unlocks, 1);
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(ref);
    // Outside a handler it goes at once.
    xirr_command_button *c = new xirr_command_button(qtest::parent_frame(), &sink);
    wxWeakRef<xirr_command_button> cref(c);
    c->destroy_deferred();
    EXPECT_FALSE(cref);
}
