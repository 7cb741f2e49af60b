// frame_layout_test.cpp - the main frame's panel rectangles for each layout and panel switch.
#include <gtest/gtest.h>

#include "frame_layout.h"

namespace {

// Expected rectangle as x, y, width and height, compared field by field against a layout
// rectangle.
struct rect { int x, y, w, h; };

// Fails unless the rectangle is marked placed and each of its four values matches, tagging every
// failure with the caller's label so a table row can be told apart.
static void expect_rect(const xirr_layout_rect &r, rect e, const char *what)
{
    EXPECT_TRUE(r.placed) << what;
    EXPECT_EQ(r.x, e.x) << what;
    EXPECT_EQ(r.y, e.y) << what;
    EXPECT_EQ(r.w, e.w) << what;
    EXPECT_EQ(r.h, e.h) << what;
}

// A 1000 x 700 frame; every other setting keeps the default of xirr_layout_input.
static xirr_layout_input base_input()
{
    xirr_layout_input in;
    in.width = 1000;
    in.height = 700;
    return in;
}

TEST(FrameLayout, EmbeddedLayoutWithEveryPanelOn)
{
    // With the defaults, the right column sits at 901 = 1000 - 97 - 2. The hint block starts at
    // 134 = 2 + 130 + 2 and runs to the bottom with height 566. From the bottom up: the row at 654
    // = 700 - 46, the status bar at 633, the input at 585, the status display at 543. The main
    // window fills what is left, 899 wide.
    xirr_layout_result r = xirr_compute_frame_layout(base_input());
    expect_rect(r.direction_buttons, {901, 2, 97, 130}, "direction");
    expect_rect(r.hint_buttons, {901, 134, 97, 566}, "hint block runs to the bottom");
    expect_rect(r.fkey_row, {0, 654, 358, 46}, "fkey row");
    expect_rect(r.popup_buttons, {358, 654, 642, 46}, "popup row runs under the right column");
    expect_rect(r.status_bar, {0, 633, 899, 21}, "status bar");
    expect_rect(r.input_window, {0, 585, 899, 48}, "input");
    expect_rect(r.status_display, {0, 543, 899, 42}, "status display");
    expect_rect(r.main_window, {0, 0, 899, 543}, "main window");
    EXPECT_FALSE(r.automap.placed) << "layout 0 leaves the automap to the main window";
    EXPECT_FALSE(r.group_display.placed);
    EXPECT_FALSE(r.channel_window.shown) << "hidden before login";
}

// The left column in layouts 1 (top) and 2 (bottom): where the docked automap and the group display go,
// and where the middle area then starts. {-1} marks a panel that is not placed.
TEST(FrameLayout, LeftColumnWithDockedAutomapAndGroup)
{
    // One table case: the settings fed in, the expected automap and group rectangles, and the
    // expected left edge of the middle area.
    struct row {
        const char *name;
        int layout, automap_display, automap_w, automap_h, group_mode, group_h, fkeys, popups;
        rect automap, group;
        int left;
    };
    // An x of -1 makes the loop check that the automap is not placed instead of comparing its
    // rectangle.
    const rect none = {-1, 0, 0, 0};
    // In the top case the group sits 10 below the automap (162 = 2 + 150 + 10) and left = 2 + 200
    // + 2. Without an automap the group is 160 wide, so left is 164. In the bottom cases the
    // blocks stack up from 700 - 2, above the 46-pixel row when it is shown.
    const row rows[] = {
        {"top: automap, group below it", 1, 1, 200, 150, 1, 60, 1, 1, {2, 2, 200, 150}, {2, 162, 200, 60}, 204},
        {"bottom without automap: group above the button row", 2, 0, 0, 0, 2, 60, 1, 1, none,
         {2, 700 - 46 - 2 - 60, 160, 60}, 164},
        {"bottom without automap or button row", 2, 0, 0, 0, 2, 60, 0, 0, none, {2, 700 - 2 - 60, 160, 60}, 164},
        {"bottom: automap at the bottom, group above it", 2, 1, 120, 100, 1, 30, 1, 1, {2, 700 - 2 - 100, 120, 100},
         {2, 700 - 2 - 100 - 10 - 30, 120, 30}, 124},
    };
    for (const row &c : rows) {
        xirr_layout_input in = base_input();
        in.current_layout = c.layout;
        in.automap_display = c.automap_display;
        in.automap_width = c.automap_w;
        in.automap_height = c.automap_h;
        in.group_status_display = c.group_mode;
        in.group_required_height = c.group_h;
        in.fkey_button_display = c.fkeys;
        in.popup_display = c.popups;
        xirr_layout_result r = xirr_compute_frame_layout(in);
        if (c.automap.x < 0)
            EXPECT_FALSE(r.automap.placed) << c.name;
        else
            expect_rect(r.automap, c.automap, c.name);
        expect_rect(r.group_display, c.group, c.name);
        EXPECT_EQ(r.left, c.left) << c.name;
        // The two bottom-row panels are shown exactly when their settings are nonzero.
        EXPECT_EQ(r.fkey_row.shown, c.fkeys != 0) << c.name;
        EXPECT_EQ(r.popup_buttons.shown, c.popups != 0) << c.name;
    }
    // The middle area and the rows below it start at the column's edge.
    xirr_layout_input in = base_input();
    // The automap display is left at its default here. The expected main window starting at 204
    // shows the automap is docked with that default.
    in.current_layout = 1;
    in.automap_width = 200;
    in.automap_height = 150;
    in.group_status_display = 1;
    in.group_required_height = 60;
    xirr_layout_result r = xirr_compute_frame_layout(in);
    // The middle area spans from left (204) to the right column's edge (899), so it is 695 wide.
    expect_rect(r.main_window, {204, 0, 899 - 204, 543}, "main window");
    // The function-key row moves right with the middle area but keeps its own width of 358.
    expect_rect(r.fkey_row, {204, 654, 358, 46}, "fkey row starts at L");
}

TEST(FrameLayout, RightColumnOffGivesFullWidth)
{
    xirr_layout_input in = base_input();
    in.direction_button_enable = 0;
    in.hint_button_enable = 0;
    xirr_layout_result r = xirr_compute_frame_layout(in);
    // With both right-column blocks off, right reaches the frame's full width of 1000.
    EXPECT_EQ(r.right, 1000);
    EXPECT_FALSE(r.direction_buttons.shown);
    EXPECT_FALSE(r.hint_buttons.shown);
    EXPECT_EQ(r.main_window.w, 1000);

    // With the direction block off, the hint block takes its place at y 2 and fills down to the
    // bottom: 700 - 2 = 698.
    in.hint_button_enable = 1;  // hint block alone starts at the top
    r = xirr_compute_frame_layout(in);
    expect_rect(r.hint_buttons, {901, 2, 97, 698}, "hint alone");
    EXPECT_FALSE(r.direction_buttons.placed);
}

// A 100-wide frame is narrower than the left column alone (160 + 2 + 2 = 164). Right is then held
// at left + 1, so the middle panels get 1 pixel rather than a negative width.
TEST(FrameLayout, NarrowFrameLeavesOnePixelMiddle)
{
    xirr_layout_input in = base_input();
    in.width = 100;
    in.current_layout = 1;
    in.automap_display = 0;
    in.group_status_display = 1;
    xirr_layout_result r = xirr_compute_frame_layout(in);
    EXPECT_EQ(r.left, 164);
    EXPECT_EQ(r.right, 165);
    EXPECT_EQ(r.main_window.w, 1);
    EXPECT_EQ(r.input_window.w, 1);
}

TEST(FrameLayout, ChannelWindowHeightWhilePlaying)
{
    xirr_layout_input in = base_input();
    // 557 - 46 (row) - 21 (status bar) - 48 (input) - 42 (status display) = 400.
    in.height = 557;  // puts the status display's top at 400
    in.channel_window_enable = 1;
    in.channel_window_height = 25;
    in.login_state = XIRR_LOGIN_PLAYING;
    // With a channel window height of 25, the window takes 100 of the 400 pixels above the status
    // display, and the main window gets the other 300 below it.
    xirr_layout_result r = xirr_compute_frame_layout(in);
    EXPECT_EQ(r.status_display.y, 400);
    expect_rect(r.channel_window, {0, 0, 899, 100}, "channel window");
    EXPECT_TRUE(r.channel_window.shown);
    expect_rect(r.main_window, {0, 100, 899, 300}, "main window below it");

    // Outside the playing state the channel window is hidden even though it is enabled, and the
    // main window takes back the full 400.
    in.login_state = XIRR_LOGIN_NONE;
    r = xirr_compute_frame_layout(in);
    EXPECT_FALSE(r.channel_window.shown);
    expect_rect(r.main_window, {0, 0, 899, 400}, "before login the channel window is hidden");
}

TEST(FrameLayout, StatusDisplayHeightsAndAbsence)
{
    // Each row is 21 pixels. All three bars on give two rows (42), the other listed combinations
    // give one, and none gives no status display at all.
    const struct { int hp, exp, enemy; int height; bool placed; } cases[] = {
        {1, 1, 1, 42, true}, {0, 1, 1, 21, true}, {1, 0, 0, 21, true},
        {0, 1, 0, 21, true}, {0, 0, 0, 0, false},
    };
    for (auto &c : cases) {
        xirr_layout_input in = base_input();
        in.hpbar_enable = c.hp;
        in.exp_display = c.exp;
        in.enemy_hpbar_enable = c.enemy;
        xirr_layout_result r = xirr_compute_frame_layout(in);
        EXPECT_EQ(r.status_display.placed, c.placed);
        if (c.placed) {
            EXPECT_EQ(r.status_display.h, c.height);
        }
        // The status display sits on the input's top at 585, so the main window gets 585 minus its
        // height (or all 585 when it is absent).
        EXPECT_EQ(r.main_window.h, 585 - c.height);
    }
}

// A zero width makes the layout use both last sizes: the height becomes 600 too, although 700 was
// given.
TEST(FrameLayout, ZeroSizeFallsBackToLastSize)
{
    xirr_layout_input in = base_input();
    in.width = 0;
    in.last_width = 800;
    in.last_height = 600;
    xirr_layout_result r = xirr_compute_frame_layout(in);
    EXPECT_EQ(r.width, 800);
    EXPECT_EQ(r.height, 600);
    // The right column is placed from the fallback width: 800 - 97 - 2.
    EXPECT_EQ(r.direction_buttons.x, 800 - 97 - 2);
}

// The frame passes through tiny sizes while it is first shown (a window manager may allocate it 1 x 1
// before its real size, and a size of 0 falls back to a last size of -1 at the very first layout). No
// panel may then get a width or height below 1: a scroll bar inside would be handed a negative size.
TEST(FrameLayout, SmallFramesGiveNoPanelASizeBelowOne)
{
    // Sizes on and around the measures seen above, such as the 46-pixel row, the 97-wide column
    // and the 160-wide group, so each threshold is crossed.
    const int32_t sizes[] = {0, 1, 2, 20, 46, 67, 97, 101, 160, 200};
    // Pointers to all eleven rectangles of the result, so one loop can check each panel the same
    // way.
    const xirr_layout_rect xirr_layout_result::*rects[] = {
        &xirr_layout_result::automap,      &xirr_layout_result::direction_buttons, &xirr_layout_result::hint_buttons,
        &xirr_layout_result::group_display, &xirr_layout_result::fkey_row,         &xirr_layout_result::popup_buttons,
        &xirr_layout_result::status_bar,   &xirr_layout_result::input_window,      &xirr_layout_result::status_display,
        &xirr_layout_result::channel_window, &xirr_layout_result::main_window};
    // 10 widths x 10 heights x 3 layouts x 2 login cases x 2 last sizes = 1200 layouts.
    for (int32_t w : sizes)
        for (int32_t h : sizes)
            for (int32_t layout_kind : {0, 1, 2})
                for (int32_t playing_with_channels : {0, 1})
                    for (int32_t last : {-1, 0}) {
                        xirr_layout_input in;
                        in.width = w;
                        in.height = h;
                        // A last size of -1 reproduces the very first layout, where a zero size
                        // has nothing sensible to fall back to.
                        in.last_width = last;
                        in.last_height = last;
                        in.current_layout = layout_kind;
                        in.automap_width = 200;
                        in.automap_height = 223;
                        in.group_status_display = 1;
                        in.group_required_height = 60;
                        in.login_state = playing_with_channels ? XIRR_LOGIN_PLAYING : XIRR_LOGIN_NONE;
                        in.channel_window_enable = playing_with_channels;
                        xirr_layout_result r = xirr_compute_frame_layout(in);
                        for (auto member : rects) {
                            const xirr_layout_rect &rect = r.*member;
                            // An unplaced panel gets no geometry, so its size does not matter.
                            if (!rect.placed) continue;
                            // ASSERT stops at the first bad size, so one faulty combination does
                            // not flood the output over 1200 runs.
                            ASSERT_GE(rect.w, 1) << w << "x" << h << " layout " << layout_kind << " last " << last;
                            ASSERT_GE(rect.h, 1) << w << "x" << h << " layout " << layout_kind << " last " << last;
                        }
                    }
}

}  // namespace

// At the least size for its settings the layout fills the frame: every panel it places lies inside it,
// the left column's blocks keep left of the middle area and below its top, the right column's direction
// block and first hint button stay above the bottom row, and the main text keeps its least size. Every
// combination of layout, docked automap, group display, right column, bottom row and bars.
TEST(FrameLayout, AtItsLeastSizeTheLayoutFillsTheFrame)
{
    // All settings at their defaults.
    int32_t w = 0, h = 0;
    xirr_layout_input all_on;
    xirr_layout_least_size(all_on, &w, &h);
    EXPECT_EQ(w, 359) << "the function-key row, wider than the least text and the right column";
    // 2 + 130 (direction block) + 2 + 42 (one hint button) + 46 (bottom row) = 222.
    EXPECT_EQ(h, 222) << "the direction block, the first hint button and the bottom row";

    const xirr_layout_rect xirr_layout_result::*rects[] = {
        &xirr_layout_result::automap,      &xirr_layout_result::direction_buttons, &xirr_layout_result::hint_buttons,
        &xirr_layout_result::group_display, &xirr_layout_result::fkey_row,         &xirr_layout_result::popup_buttons,
        &xirr_layout_result::status_bar,   &xirr_layout_result::input_window,      &xirr_layout_result::status_display,
        &xirr_layout_result::channel_window, &xirr_layout_result::main_window};
    // 3 x 3 x 2 x 4 x 4 x 2 = 576 combinations, each laid out at its own least size.
    for (int32_t layout_kind : {0, 1, 2})
        for (int32_t map : {0, 1, 2})  // off, docked (203 x 224), docked and large (404 x 448)
            for (int32_t group : {0, 1})
                for (int32_t column : {0, 1, 2, 3})  // direction buttons bit 0, hint buttons bit 1
                    for (int32_t row : {0, 1, 2, 3})  // function keys bit 0, popup buttons bit 1
                        for (int32_t bars : {0, 1}) {
                            xirr_layout_input in;
                            in.current_layout = layout_kind;
                            in.automap_display = map != 0;
                            in.automap_width = map == 2 ? 404 : 203;
                            in.automap_height = map == 2 ? 448 : 224;
                            in.group_status_display = group;
                            // Three 24-pixel lines plus 4, so the group display needs 76 pixels.
                            in.group_required_height = 3 * 24 + 4;
                            in.direction_button_enable = column & 1;
                            in.hint_button_enable = (column >> 1) & 1;
                            in.fkey_button_display = row & 1;
                            in.popup_display = (row >> 1) & 1;
                            in.hpbar_enable = in.exp_display = in.enemy_hpbar_enable = bars;
                            in.login_state = XIRR_LOGIN_PLAYING;
                            in.channel_window_enable = 1;
                            // The least size is written straight into the input, so the layout
                            // below runs at exactly that size.
                            xirr_layout_least_size(in, &in.width, &in.height);
                            SCOPED_TRACE("layout " + std::to_string(layout_kind) + " map " + std::to_string(map) +
                                         " group " + std::to_string(group) + " column " + std::to_string(column) +
                                         " row " + std::to_string(row) + " bars " + std::to_string(bars) + ": " +
                                         std::to_string(in.width) + " x " + std::to_string(in.height));
                            xirr_layout_result r = xirr_compute_frame_layout(in);
                            for (auto member : rects) {
                                const xirr_layout_rect &p = r.*member;
                                if (!p.placed) continue;
                                EXPECT_GE(p.x, 0);
                                EXPECT_GE(p.y, 0);
                                EXPECT_LE(p.x + p.w, in.width);
                                EXPECT_LE(p.y + p.h, in.height);
                            }
                            EXPECT_GE(r.main_window.w, XIRR_LAYOUT_LEAST_TEXT_W);
                            // The channel window is carved out of the text area above the status
                            // display, so its height counts toward the least text height.
                            EXPECT_GE(r.main_window.h + (r.channel_window.shown ? r.channel_window.h : 0),
                                      XIRR_LAYOUT_LEAST_TEXT_H);
                            // Docked blocks must end at or before the middle area's left edge, so
                            // they never run under the main window.
                            for (const xirr_layout_rect *block : {&r.automap, &r.group_display})
                                if (block->placed) EXPECT_LE(block->x + block->w, r.left);
                            // The automap and the group display may stack either way, but their
                            // vertical spans must not overlap.
                            if (r.automap.placed && r.group_display.placed)
                                EXPECT_TRUE(r.group_display.y >= r.automap.y + r.automap.h ||
                                            r.automap.y >= r.group_display.y + r.group_display.h);
                            // The bottom row takes 46 pixels when either of its panels is shown,
                            // and nothing otherwise.
                            const int32_t row_top = in.height - (in.fkey_button_display || in.popup_display ? 46 : 0);
                            if (r.direction_buttons.placed)
                                EXPECT_LE(r.direction_buttons.y + r.direction_buttons.h, row_top);
                            // Only the first 42-pixel hint button must clear the row. The rest of
                            // the hint block may be cut at the least size.
                            if (r.hint_buttons.placed) EXPECT_LE(r.hint_buttons.y + 42, row_top);
                        }
}
