// automap_display_wxtest.cpp - the automap panel under the toolkit: geometry at a cell size, map sizes,
// a compass click that sends its word, the title strip's texts, area names, the border flash, records fed
// through the panel, the floating frame's close, large maps painted without whole-size bitmaps, and the
// title strip drawn a part at a time.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <string>

#include "animation.h"
#include "automap_busy_map.h"
#include "automap_display.h"
#include "font.h"
#include "panel_pixels.h"
#include "panel_services_fake.h"
#include "test_env.h"
#include "themes.h"
#include "wx_env.h"

namespace {

// Fixture giving each test a new panel at automap size 11 with the player logged in, creating the
// global fonts first if none exist; TearDown deletes the panel and destroys the fonts. The helpers
// repaint into the panel's own bitmap before reading it, so they see the state set just before the
// call.
struct AutomapDisplay : ::testing::Test {
    qtest::fake_panel_services services;
    xirr_automap_display *panel = nullptr;
    void SetUp() override
    {
        if (!main_font) {
            ASSERT_TRUE(xirr_create_global_fonts(10));
        }
        // Size 11 gives cell size 11: the renderer is 18 * 11 + 3 = 201 square, and the panel is
        // 203 x 224, as the first test expects.
        services.settings["automap_size"] = 11;
        services.login = XIRR_LOGIN_PLAYING;
        // Settings and login are set before the panel is built, so both are in place from
        // construction on.
        panel = new xirr_automap_display(qtest::parent_frame(), wxID_ANY, "main automap", &services);
    }
    void TearDown() override
    {
        delete panel;
        xirr_destroy_global_fonts();
    }
    xirr_rgb panel_pixel(int x, int y)
    {
        // Repainting first makes the bitmap match the panel's current state; each pixel is 4
        // bytes, and the channel offsets come from the view rather than from a fixed byte order.
        panel->repaint_internal(panel->bitmap);
        xirr_bitmap_pixels px(*panel->bitmap);
        const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
        return {p[px.view.red_offset], p[px.view.green_offset], p[px.view.blue_offset]};
    }
    // Pixels of the title strip that are not black.
    int title_ink(int x0, int x1)
    {
        panel->repaint_internal(panel->bitmap);
        xirr_bitmap_pixels px(*panel->bitmap);
        int n = 0;
        // Rows 2 to 19 lie inside the title strip: the separator is row 21 and the renderer starts
        // at row 22.
        for (int y = 2; y < 20; y++)
            for (int x = x0; x < x1; x++) {
                const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
                n += (p[px.view.red_offset] | p[px.view.green_offset] | p[px.view.blue_offset]) != 0;
            }
        return n;
    }
    int title_red_ink()
    {
        panel->repaint_internal(panel->bitmap);
        xirr_bitmap_pixels px(*panel->bitmap);
        int n = 0;
        for (int y = 2; y < 20; y++)
            for (int x = 2; x < panel->get_width() - 2; x++) {
                const uint8_t *p = px.view.data + y * px.view.stride + x * 4;
                // A pixel counts as red when red is above 100 and green is more than 60 below it:
                // (200, 120, x) counts, (200, 150, x) does not.
                n += p[px.view.red_offset] > 100 && p[px.view.green_offset] < p[px.view.red_offset] - 60;
            }
        return n;
    }
};

}  // namespace

TEST_F(AutomapDisplay, geometry_follows_the_cell_size)
{
    // The width is 201 plus one border pixel on each side; the height is 201 plus 22 rows above
    // (border, title and separator) plus one border row below.
    EXPECT_EQ(panel->get_width(), 203);
    EXPECT_EQ(panel->get_height(), 224);
    EXPECT_EQ(panel->renderer->GetSize(), wxSize(201, 201));
    EXPECT_EQ(panel->renderer->GetPosition(), wxPoint(1, 22));
    EXPECT_EQ(panel->renderer->GetName(), "main automap renderer");
    EXPECT_TRUE(xirr_animation_contains(panel));

    struct row {
        const char *name;
        void (*op)(xirr_automap_display *);
        int32_t cell;
    } rows[] = {
        {"big", [](xirr_automap_display *p) { p->set_map_size(15); }, 15},
        {"increase at 15", [](xirr_automap_display *p) { p->increase_map_size(); }, 17},
        {"small", [](xirr_automap_display *p) { p->set_map_size(7); }, 7},
        {"even sizes become odd", [](xirr_automap_display *p) { p->set_map_size(10); }, 11},
        {"decrease to 5", [](xirr_automap_display *p) { p->set_map_size(5); p->decrease_map_size(); }, 5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        r.op(panel);
        // For cell 15, V = 273, so the panel is 275 x 296. The rows show that sizes stay odd:
        // increase goes from 15 to 17, 10 becomes 11, and decrease stops at 5.
        int V = 18 * r.cell + 3;
        EXPECT_EQ(panel->cell_size(), r.cell);
        EXPECT_EQ(panel->get_width(), V + 2);
        EXPECT_EQ(panel->get_height(), V + 23);
        EXPECT_EQ(panel->renderer->GetSize(), wxSize(V, V));
        // The fake keeps every size stored in the settings; back() is the latest.
        EXPECT_EQ(services.automap_sizes.back(), r.cell) << "stored in the character's settings";
    }
}

TEST_F(AutomapDisplay, compass_click_sends_its_word_and_the_centre_sends_nothing)
{
    xirr_automap_renderer *r = panel->renderer;
    // The event is dispatched synchronously through the renderer's handler, so its state can be
    // checked on the next line.
    auto mouse = [&](wxEventType type, int x, int y) {
        wxMouseEvent e(type);
        e.m_x = x;
        e.m_y = y;
        e.SetEventObject(r);
        r->GetEventHandler()->ProcessEvent(e);
    };
    mouse(wxEVT_ENTER_WINDOW, 100, 100);
    EXPECT_EQ(r->state.mouse_inside, 1);
    // (180, 100) is 80 pixels right of the centre (100, 100), so it falls in sector 1, east.
    mouse(wxEVT_MOTION, 180, 100);
    EXPECT_EQ(r->state.hover_sector, 1);
    mouse(wxEVT_LEFT_DOWN, 180, 100);
    // Six clicks give five lines: north here, then the centre box (sector 0, no word), the two
    // corner regions for down and up, and southwest.
    mouse(wxEVT_LEFT_DOWN, 100, 20);
    mouse(wxEVT_LEFT_DOWN, 100, 100);   // the centre
    mouse(wxEVT_LEFT_DOWN, 195, 195);   // down
    mouse(wxEVT_LEFT_DOWN, 195, 5);     // up
    mouse(wxEVT_LEFT_DOWN, 30, 170);
    ASSERT_EQ(services.lines.size(), 5u);
    const char *expected[] = {"east", "north", "down", "up", "southwest"};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(services.lines[i].text, expected[i]);
        EXPECT_EQ(services.lines[i].echo, 1);
        EXPECT_EQ(services.lines[i].origin, XIRR_INPUT_FROM_PLAYER);
    }
    mouse(wxEVT_LEAVE_WINDOW, 300, 300);
    EXPECT_EQ(r->state.mouse_inside, 0);

    // With login none, entering no longer sets mouse_inside and the click adds nothing, so the
    // count stays at 5.
    services.login = XIRR_LOGIN_NONE;  // before login clicks send nothing
    mouse(wxEVT_ENTER_WINDOW, 180, 100);
    mouse(wxEVT_LEFT_DOWN, 180, 100);
    EXPECT_EQ(services.lines.size(), 5u);
    EXPECT_EQ(r->state.mouse_inside, 0);
}

// The map types nothing: while it holds the keyboard (floating, after a click on its title or the
// compass), a key that types goes to the input line with its character, and so does a paging key (the
// input line pages the main text); Escape stays.
TEST_F(AutomapDisplay, keys_that_type_go_to_the_input_line_with_their_characters)
{
    // Both the renderer and the panel itself can hold the keyboard, so each gets the same sequence
    // with the fake's records cleared.
    for (wxWindow *holder : {(wxWindow *)panel->renderer, (wxWindow *)panel}) {
        SCOPED_TRACE(std::string(holder->GetName().utf8_str()));
        services.input_line_keys.clear();
        services.input_line_chars.clear();
        services.input_line_key_done = 0;
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = 'L';
        hook.SetEventObject(holder);
        // The hook still records 'L' for the input line but returns false, so that the character
        // event 'l' follows and is forwarded as a character.
        EXPECT_FALSE(holder->GetEventHandler()->ProcessEvent(hook)) << "let go on, so that its character comes";
        wxKeyEvent ch(wxEVT_CHAR);
        ch.m_keyCode = ch.m_uniChar = 'l';
        ch.SetEventObject(holder);
        EXPECT_TRUE(holder->GetEventHandler()->ProcessEvent(ch));
        // With the fake reporting keys as handled, the PageUp hook is consumed (true) and
        // forwarded. Escape is neither consumed nor forwarded: the final key list holds only 'L'
        // and PageUp.
        services.input_line_key_done = 1;
        wxKeyEvent page(wxEVT_CHAR_HOOK);
        page.m_keyCode = WXK_PAGEUP;
        page.SetEventObject(holder);
        EXPECT_TRUE(holder->GetEventHandler()->ProcessEvent(page));
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(holder);
        EXPECT_FALSE(holder->GetEventHandler()->ProcessEvent(escape));
        EXPECT_EQ(services.input_line_keys, (std::vector<int32_t>{'L', WXK_PAGEUP}));
        EXPECT_EQ(services.input_line_chars, (std::vector<int32_t>{'l'}));
    }
}

TEST_F(AutomapDisplay, title_strip_shows_map_combat_or_the_area)
{
    panel->set_area_name("Thornwick Vale");
    // The ink count is kept so that clearing combat can be checked to restore exactly the same
    // left-aligned name.
    int area_left = title_ink(2, 60);
    EXPECT_GT(area_left, 20) << "the area name starts at the left";
    EXPECT_EQ(title_red_ink(), 0);

    panel->set_combat();
    EXPECT_GT(title_red_ink(), 10) << "Combat! in light red";
    EXPECT_EQ(title_ink(2, 60), 0) << "centred, nothing at the left";

    // Out of play the strip shows the centred map label (ink in x 60..140) and no red, even with
    // combat set.
    services.login = XIRR_LOGIN_NONE;
    EXPECT_EQ(title_red_ink(), 0) << "not in play: the map label, even in a fight";
    EXPECT_GT(title_ink(60, 140), 10);
    services.login = XIRR_LOGIN_PLAYING;

    panel->clear_combat();
    EXPECT_EQ(title_ink(2, 60), area_left);

    panel->clear();
    EXPECT_EQ(title_ink(2, 200), 0) << "connection loss empties the title";
}

TEST_F(AutomapDisplay, area_names_are_cut_at_5999_and_null_shows_null)
{
    // A 7000-character name is cut to 5999 characters.
    panel->set_area_name(std::string(7000, 'x').c_str());
    EXPECT_EQ(panel->title.size(), 5999);
    panel->set_area_name(nullptr);
    EXPECT_STREQ(panel->title.c_str(), "(null)");
}

TEST_F(AutomapDisplay, flash_blinks_the_border_then_the_panel_keeps_ticking)
{
    // After the flash the top border should return to the active button theme's first colour, or
    // to white when no theme is loaded.
    xirr_rgb theme = active_button_theme ? active_button_theme->colours[0] : xirr_rgb{255, 255, 255};
    panel->flash();
    int whites = 0, blacks = 0, ticks = 0;
    // The cap of 400 ticks makes a flash that never ends fail instead of hang; 160 ticks of 20 ms
    // is 3200 ms, 16 steps of 200 ms.
    while (panel->flash_remaining > 0 && ticks < 400) {
        panel->animation_callback(20);
        xirr_rgb p = panel_pixel(panel->get_width() / 2, 21);  // the separator blinks too
        whites += p.red == 255 && p.green == 255 && p.blue == 255;
        blacks += p.red == 0 && p.green == 0 && p.blue == 0;
        ticks++;
    }
    EXPECT_EQ(ticks, 160) << "16 steps of 200 ms";
    EXPECT_GT(whites, 50);
    EXPECT_GT(blacks, 50);
    // Returning 1 after the flash is over keeps the panel in the animation list, which the last
    // line checks.
    EXPECT_EQ(panel->animation_callback(20), 1);
    xirr_rgb p = panel_pixel(panel->get_width() / 2, 0);
    EXPECT_EQ(p.red, theme.red);
    EXPECT_EQ(p.green, theme.green);
    EXPECT_EQ(p.blue, theme.blue);
    EXPECT_TRUE(xirr_animation_contains(panel));
}

TEST_F(AutomapDisplay, records_through_the_panel_slide_and_clear)
{
    // The record has the layout of busy_map_record: the letter, 12 rows of 11, 11 rows of 12, two
    // blocks of 12 rows of 12, and 11 rows of 44 with one row of 'E's.
    std::string rec(1, 'B');
    for (int i = 0; i < 12; i++) rec += std::string(11, '@') + "\n";
    for (int i = 0; i < 11; i++) rec += std::string(12, '@') + "\n";
    for (int i = 0; i < 24; i++) rec += std::string(12, 'D') + "\n";
    for (int i = 0; i < 11; i++) rec += std::string(44, i == 5 ? 'E' : '@') + "\n";
    panel->queue_socket_data(rec.c_str(), (int32_t)rec.size());
    // The first record starts a slide (scroll_x -22, two cells of 11) and the second waits in the
    // queue until that slide ends.
    panel->queue_socket_data(rec.c_str(), (int32_t)rec.size());
    EXPECT_EQ(panel->renderer->state.scroll_x, -22);
    EXPECT_EQ(panel->renderer->state.queued(), 1);
    // Up to 200 ticks of 20 ms run until the renderer stops animating; by then the queued record
    // has been shown and the offset is back to 0.
    for (int i = 0; i < 200 && panel->renderer->state.animating; i++) panel->animation_callback(20);
    EXPECT_EQ(panel->renderer->state.queued(), 0);
    EXPECT_EQ(panel->renderer->state.scroll_x, 0);
    panel->walk_fail("2", 1);
    EXPECT_EQ(panel->renderer->state.scroll_y, 7);
    panel->set_exits(5);
    EXPECT_EQ(panel->renderer->state.exits, 5);
    // clear resets the offsets and empties the grid: the seed of the centre room (11, 11) becomes
    // 0.
    panel->clear();
    EXPECT_EQ(panel->renderer->state.scroll_y, 0);
    EXPECT_EQ(xirr_automap_cell(&panel->renderer->state.grid, 11, 11, XIRR_AMV_SEED), 0);
}

TEST_F(AutomapDisplay, closing_the_floating_frame_switches_the_map_off_and_keeps_the_frame)
{
    xirr_automap_frame *frame = new xirr_automap_frame(qtest::parent_frame(), wxID_ANY, "Morvane Map", &services);
    frame->Move(3000, 3000);  // off the visible screen: other tests take screenshots of the shared display
    EXPECT_EQ(frame->GetTitle(), "Morvane Map");
    EXPECT_TRUE(frame->HasFlag(wxFRAME_FLOAT_ON_PARENT));
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    panel->set_floating_frame(frame);
    panel->reparent(frame);
    EXPECT_EQ(panel->GetParent(), frame);
    frame->Show();
    // The close is vetoed; instead the frame hides and the services get one call with 0, switching
    // the map off.
    EXPECT_FALSE(frame->Close(false)) << "the close is refused: the frame lives on";
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(services.automap_display_calls, std::vector<int>{0});
    frame->Show();
    EXPECT_TRUE(frame->IsShown());
    // The panel goes back to the shared parent before Destroy, because destroying a frame destroys
    // its children, and TearDown deletes the panel itself.
    panel->reparent(qtest::parent_frame());
    frame->Destroy();
}

// From cell size 81 on, the panel and its renderer would need bitmaps of their own size (413 MB at the
// largest size): they keep 1 x 1 ones, and a paint renders only the part of the map on screen (here
// what a 400 x 300 frame shows), into the bounded image. Back at size 11 both get whole bitmaps again.
TEST_F(AutomapDisplay, a_large_map_keeps_no_whole_size_bitmaps_and_renders_only_what_is_on_screen)
{
    wxFrame *frame = qtest::parent_frame();
    frame->SetClientSize(400, 300);
    // Size 399 gives V = 18 * 399 + 3 = 7185, and the panel 7187 x 7208; both bitmaps stay at 1 x
    // 1 pixel.
    panel->set_map_size(399);
    ASSERT_EQ(panel->renderer->GetSize(), wxSize(7185, 7185));
    EXPECT_EQ(panel->GetSize(), wxSize(7187, 7208));
    EXPECT_EQ(panel->bitmap->GetWidth() * panel->bitmap->GetHeight(), 1);
    EXPECT_EQ(panel->renderer->bitmap->GetWidth() * panel->renderer->bitmap->GetHeight(), 1);
    const std::string record = qtest::busy_map_record('@');
    panel->queue_socket_data(record.data(), (int32_t)record.size());
    xirr_automap_state &state = panel->renderer->state;
    const int64_t renders = state.map_renders();
    frame->Show();
    // Painting happens in the event loop, so events are pumped for up to about 200 rounds until
    // the render count moves.
    for (int i = 0; i < 200 && state.map_renders() == renders; i++) {
        panel->renderer->refresh();
        frame->Update();
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
    ASSERT_GT(state.map_renders(), renders) << "the renderer never painted";
    // The part rendered is no larger than the frame's 400 x 300 client area. The map image stays
    // at its fixed cap of 4 bytes per pixel times XIRR_AUTOMAP_IMAGE_MAX_PIXELS.
    EXPECT_LE(state.map_view()->width, 400);
    EXPECT_LE(state.map_view()->height, 300);
    EXPECT_EQ(state.map_image_bytes(), 4LL * XIRR_AUTOMAP_IMAGE_MAX_PIXELS);
    frame->Hide();
    // Back at size 11 both bitmaps are whole-size again: 203 x 224 for the panel and 201 x 201 for
    // the renderer.
    panel->set_map_size(11);
    EXPECT_EQ(panel->bitmap->GetWidth(), 203);
    EXPECT_EQ(panel->bitmap->GetHeight(), 224);
    EXPECT_EQ(panel->renderer->bitmap->GetWidth(), 201);
    EXPECT_EQ(panel->renderer->bitmap->GetHeight(), 201);
}

// The title strip and border drawn a part at a time give the whole panel's pixels, text cut at a part's
// edge included.
TEST_F(AutomapDisplay, a_part_of_the_title_strip_has_the_whole_panels_pixels)
{
    const int w = 203, h = 224;
    const xirr_rgb border = {0, 0, 255};
    qtest::block_font font;
    qtest::pixels whole(w, h);
    // The reference picture is the whole strip and border drawn at once with the block font and a
    // blue border.
    xirr_automap_draw_title(&whole.view, font.table, w, h, 1, 0, "Thornwick Square", &border);
    struct part {
        int x, y, pw, ph;
    } parts[] = {{0, 0, w, h}, {9, 3, 31, 12}, {0, 15, w, 10}, {w - 3, 100, 3, h - 100}, {150, h - 2, 53, 2}};
    for (const part &p : parts) {
        qtest::pixels got(p.pw, p.ph);
        xirr_automap_draw_title_part(&got.view, p.x, p.y, font.table, w, h, 1, 0, "Thornwick Square", &border);
        int differ = 0;
        for (int y = 0; y < p.ph; y++)
            for (int x = 0; x < p.pw; x++) differ += got.hex(x, y) != whole.hex(p.x + x, p.y + y);
        EXPECT_EQ(differ, 0) << "part at " << p.x << ", " << p.y;
    }
}
