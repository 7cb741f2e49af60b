// status_drawing_test.cpp - the status panels drawn into plain pixel buffers and probed: bar fills and
// ticks, experience layers, labels and layouts, the sky by minute, group rows and bars, the status
// bar's ping figure, padlock and icons. No display is needed.
#include <gtest/gtest.h>

#include <string>

#include "group_display.h"
#include "panel_pixels.h"
#include "progress_bar.h"
#include "sky_bar.h"
#include "status_bar.h"
#include "status_display.h"

namespace {

using qtest::hex;

const qtest::block_font font;
const xirr_rgb frame_grey = {100, 100, 100};

struct status_fixture {
    xirr_status_figures f;
    xirr_status_layout l;
    qtest::pixels px;
    status_fixture(int32_t w, int32_t h) : px(w, h) {}
    void draw()
    {
        xirr_status_layout_compute(&f, px.w, px.h, font.table, &l);
        xirr_status_render(&px.view, font.table, &f, &l, px.w, px.h, 0, 0, 0, &frame_grey, xirr_group_style());
    }
};

TEST(status_display_drawing, health_fill_and_ticks_at_100_and_200)
{
    status_fixture s(600, 42);
    s.f.health_shown = 1;
    s.f.health = 150;
    s.f.health_max = 300;
    s.draw();
    const int32_t x = s.l.x1, y = s.l.row1_bar_y, bw = s.l.bar_width, bh = s.l.bar_height;
    ASSERT_GT(bw, 30);
    ASSERT_GT(bh, 5);
    const int32_t fill = bw / 2;
    EXPECT_EQ(s.px.hex(x + 1, y), "ff2020");             // bright first row
    EXPECT_EQ(s.px.hex(x + 1, y + 1), "800000");         // dark body
    EXPECT_EQ(s.px.hex(x + 1, y + bh - 1), "ff2020");    // bright last row
    EXPECT_EQ(s.px.hex(x + fill - 1, y), "000000");      // the notch at the fill's end
    EXPECT_EQ(s.px.hex(x + fill + 2, y + 1), "000000");  // the empty part
    EXPECT_EQ(s.px.hex(x - 1, y + 1), "ffffff");         // white sides
    EXPECT_EQ(s.px.hex(x + bw, y + 1), "ffffff");
    EXPECT_EQ(s.px.hex(x + fill + 2, y + bh / 2), "ffffff");  // the middle line

    // At 100 (below the current value): a bright pixel above the bar and a dark one below it.
    const int32_t t100 = x + bw * 100 / 300, t200 = x + bw * 200 / 300;
    EXPECT_EQ(s.px.hex(t100, y - 1), "ff2020");
    EXPECT_EQ(s.px.hex(t100, y + bh + 1), "800000");
    // At 200 (above it): a short white line across the middle, nothing above.
    EXPECT_EQ(s.px.hex(t200, y + bh / 2 - 1), "ffffff");
    EXPECT_EQ(s.px.hex(t200, y + bh / 2 + 1), "ffffff");
    EXPECT_EQ(s.px.hex(t200, y + bh / 2 - 2), "000000");
    EXPECT_EQ(s.px.hex(t200, y - 1), "000000");
}

TEST(status_display_drawing, hostile_and_missing_figures)
{
    struct row {
        const char *name;
        int32_t current, maximum;
        int filled;  // 0 empty, 1 half, 2 full
    } rows[] = {
        {"before any hp record", -1, 1, 0},
        {"huge maximum, half way", 1000000000, 2000000000, 1},
        {"current above maximum", 2000000000, 3, 2},
        {"negative maximum", 5, -2000000000, 2},
        {"most negative current", -2147483647 - 1, 100, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        status_fixture s(600, 42);
        s.f.health_shown = 1;
        s.f.health = r.current;
        s.f.health_max = r.maximum;
        s.draw();
        const int32_t x = s.l.x1, y = s.l.row1_bar_y, bw = s.l.bar_width;
        EXPECT_EQ(s.px.hex(x + 1, y + 1), r.filled ? "800000" : "000000");
        EXPECT_EQ(s.px.hex(x + bw * 3 / 4, y + 1), r.filled == 2 ? "800000" : "000000");
        // Ticks closer than a pixel are not drawn at all.
        for (int32_t col = x; col < x + bw; col++) ASSERT_EQ(s.px.hex(col, y - 1), "000000") << col;
    }
    EXPECT_EQ(xirr_status_fill(2000000000, 2000000000, 1600), 1600);
    EXPECT_EQ(xirr_status_fill(2000000000, 3, 1600), 1600);
}

TEST(status_display_drawing, experience_layers)
{
    status_fixture s(600, 21);
    s.f.experience_shown = 1;
    int32_t xp[8] = {900, 500, 0, 700, 0, 0, 0, 0};  // the 700 is past the first 0: not drawn
    for (int i = 0; i < 8; i++) s.f.xp[i] = xp[i];
    s.draw();
    const int32_t X = s.l.experience_x, Y = s.l.row2_bar_y, B = s.l.bar_width, H = s.l.bar_height;
    ASSERT_EQ(X, 10);
    ASSERT_EQ(B, 400);
    ASSERT_GT(H, 3);
    EXPECT_EQ(s.px.hex(X + 10, Y + 1), hex(80, 0, 80));        // the shorter layer lies on top
    EXPECT_EQ(s.px.hex(X + 10, Y), hex(176, 0, 176));          // its rim
    EXPECT_EQ(s.px.hex(X + B * 7 / 10, Y + 1), hex(48, 0, 48));  // the longer one beside it
    EXPECT_EQ(s.px.hex(X + B * 7 / 10, Y), hex(144, 0, 144));
    EXPECT_EQ(s.px.hex(X + B * 95 / 100, Y + 1), "000000");    // past 90 %
    EXPECT_EQ(s.px.hex(X - 1, Y + 1), "ffffff");
    EXPECT_EQ(s.px.hex(X + B, Y + 1), "ffffff");

    // Eight layers: the grey levels run 48, 80, 112, 144, 176, 192, 192 and then 16.
    status_fixture all(600, 21);
    all.f.experience_shown = 1;
    for (int i = 0; i < 8; i++) all.f.xp[i] = 1000 - 100 * i;
    all.draw();
    const uint32_t levels[8] = {48, 80, 112, 144, 176, 192, 192, 16};
    for (int i = 0; i < 8; i++) {
        const int32_t col = X + B * (1000 - 100 * i) / 1000 - 2;
        EXPECT_EQ(all.px.hex(col, Y + 1), hex(levels[i], 0, levels[i])) << "layer " << i;
    }
}

TEST(status_display_drawing, labels)
{
    struct row {
        int which;  // 0..2 health, mana, movement; 3 experience
        int32_t index, current, maximum;
        const char *text;
    } rows[] = {
        {0, 0, 7, 300, " hp:   7/300"},     {1, 0, 12, 40, " mana:  12/40"},   {2, 1, 5, 6, " mv:   5/6"},
        {2, 2, 5, 6, " mv:   5"},           {0, 0, -1, 1, " hp:  -1/1"},       {3, 0, 995, 0, " exp: 99%"},
        {3, 0, 1000, 0, " exp: FULL"},      {3, 1, 2147483647, 0, " xp: FULL"}, {3, 0, -50, 0, " exp: 0%"},
    };
    for (const row &r : rows) {
        char out[96];
        if (r.which == 3)
            xirr_status_experience_label(out, sizeof out, r.index, r.current);
        else
            xirr_status_health_label(out, sizeof out, r.which, r.index, r.current, r.maximum);
        EXPECT_STREQ(out, r.text);
    }
}

TEST(status_display_drawing, layouts)
{
    // With the block font the long labels are 96 + 108 + 108 + 66 pixels: at w = 665 the four bars
    // are exactly w/10 wide, which is too narrow, so the next set is used.
    xirr_status_figures f;
    f.health_shown = f.experience_shown = 1;
    xirr_status_layout l;
    xirr_status_layout_compute(&f, 666, 21, font.table, &l);
    EXPECT_EQ(l.index, 0);
    EXPECT_EQ(l.bar_width, 67);
    EXPECT_EQ(l.x2, 10 + 67 + 96);
    EXPECT_EQ(l.experience_x, l.x3 + 67 + 108);
    xirr_status_layout_compute(&f, 665, 21, font.table, &l);
    EXPECT_EQ(l.index, 1);
    // Far too narrow: bars without labels, 15 pixels each.
    xirr_status_layout_compute(&f, 100, 21, font.table, &l);
    EXPECT_EQ(l.index, 3);
    EXPECT_EQ(l.bar_width, 15);
    EXPECT_EQ(l.x2, 35);
    EXPECT_EQ(l.experience_x, 85);

    // Enemy and health bars: two rows, the enemy above health and the experience above movement.
    f.enemy_shown = 1;
    xirr_status_layout_compute(&f, 800, 42, font.table, &l);
    EXPECT_EQ(l.row2_bar_y, 42 / 8);
    EXPECT_EQ(l.row1_bar_y, 21 + 42 / 8);
    EXPECT_EQ(l.bar_height, 42 / 4);
    EXPECT_EQ(l.experience_x, l.x3);
    EXPECT_EQ(xirr_status_tip_at(&f, &l, l.x1 + 1, l.row1_bar_y + 1), XIRR_STATUS_TIP_HEALTH);
    EXPECT_EQ(xirr_status_tip_at(&f, &l, l.x1 + 1, l.row2_bar_y + 1), XIRR_STATUS_TIP_ENEMY);
    EXPECT_EQ(xirr_status_tip_at(&f, &l, l.x3 + 1, l.row2_bar_y + 1), XIRR_STATUS_TIP_EXPERIENCE);
    EXPECT_EQ(xirr_status_tip_at(&f, &l, l.x2 + 1, l.row1_bar_y), XIRR_STATUS_TIP_MANA);
    // Over a label, not a bar: no tooltip.
    EXPECT_EQ(xirr_status_tip_at(&f, &l, l.x1 + l.bar_width + 8, l.row1_bar_y + 1), XIRR_STATUS_TIP_NONE);
}

TEST(status_display_drawing, enemy_bar_and_edge_blink)
{
    status_fixture s(800, 42);
    s.f.enemy_shown = s.f.health_shown = 1;
    s.f.enemy_percent = 50;
    s.draw();
    const int32_t x = s.l.x1, y = s.l.row2_bar_y, bw = s.l.bar_width;
    EXPECT_EQ(s.px.hex(x + 2, y + 1), hex(128, 64, 32));
    EXPECT_EQ(s.px.hex(x + bw / 2 + 3, y + 1), "000000");
    s.f.enemy_percent = -1;  // no enemy: the bar is empty
    s.draw();
    EXPECT_EQ(s.px.hex(x + 2, y + 1), "000000");

    qtest::pixels px(40, 10);
    xirr_status_draw_edges(&px.view, 40, 10, XIRR_EDGE_LEFT, 3);  // a blink adds a white top edge
    EXPECT_EQ(px.hex(20, 0), "ffffff");
    EXPECT_EQ(px.hex(0, 5), "ffffff");
    xirr_status_draw_edges(&px.view, 40, 10, XIRR_EDGE_LEFT, 2);  // black on even counts
    EXPECT_EQ(px.hex(20, 0), "000000");
    EXPECT_EQ(px.hex(0, 5), "000000");
}

// ---- [sky] --------------------------------------------------------------------------------------

struct sky_fixture {
    xirr_sky_stars stars;
    xirr_sky_state state;
    qtest::pixels px{200, 20};
    sky_fixture()
    {
        for (int i = 0; i < XIRR_SKY_STARS; i++) {  // every star below the picture ...
            stars.x[i] = 0.5f;
            stars.y[i] = 0.9f;
            stars.red[i] = stars.green[i] = stars.blue[i] = 255;
        }
        stars.x[0] = 0.25f;  // ... but one at (100, 10) at minute 0
        stars.y[0] = 0.25f;
        stars.red[0] = 200;
        stars.green[0] = 210;
        stars.blue[0] = 220;
        stars.x[1] = 0.6f;  // and one at (40, 10) at minute 720
        stars.y[1] = 0.25f;
        stars.red[1] = stars.green[1] = stars.blue[1] = 250;
        state.visible = state.in_open = 1;
    }
    void draw(int32_t minute, int32_t overcast)
    {
        state.minute = minute;
        state.overcast = overcast;
        xirr_sky_render(&px.view, &state, &stars, 200, 20);
    }
};

TEST(sky_drawing, colours_at_minutes_0_405_and_720)
{
    sky_fixture s;
    s.draw(0, 0);  // midnight, clear: black sky, stars at full colour, the moon up
    EXPECT_EQ(s.px.hex(150, 3), "000000");
    EXPECT_EQ(s.px.hex(100, 10), hex(200, 210, 220));
    EXPECT_EQ(s.px.hex(85, 10), "ffffff");  // moon core at 200 * 612 / 1440
    EXPECT_EQ(s.px.hex(0, 5), "ffffff");    // white sides
    EXPECT_EQ(s.px.hex(199, 5), "ffffff");

    s.draw(405, 0);  // sunrise at its strongest: L 153, glow (255, 127, 153) at the left edge
    EXPECT_EQ(s.px.hex(150, 3), hex(51, 102, 153));
    xirr_rgb edge = s.px.at(1, 3);
    EXPECT_GE(edge.red, 230u);
    EXPECT_LE(edge.red, 255u);
    EXPECT_NEAR((int)edge.green, 127, 3);
    EXPECT_EQ(edge.blue, 153u);

    s.draw(720, 1);  // noon, overcast: dim sky, the stars no brighter than it, the dim sun overhead
    EXPECT_EQ(s.px.hex(150, 3), hex(69, 138, 208));
    EXPECT_EQ(s.px.hex(40, 10), hex(69, 138, 208));
    EXPECT_EQ(s.px.hex(85, 10), hex(224, 224, 224));

    s.state.visible = 0;  // no sky: black with grey sides
    s.draw(720, 0);
    EXPECT_EQ(s.px.hex(0, 5), hex(160, 160, 160));
    EXPECT_EQ(s.px.hex(199, 5), hex(160, 160, 160));
    EXPECT_EQ(s.px.hex(85, 10), "000000");
}

TEST(sky_drawing, minute_wraps_and_daylight)
{
    struct row {
        int64_t minute;
        int32_t wrapped;
    } rows[] = {{0, 0}, {1439, 1439}, {1440, 0}, {-1, 1439}, {2147483647, 127}, {-2147483648LL, 1312}};
    for (const row &r : rows) EXPECT_EQ(xirr_sky_minute(r.minute), r.wrapped) << r.minute;
    EXPECT_EQ(xirr_sky_daylight(359, 0), 0);
    EXPECT_EQ(xirr_sky_daylight(405, 0), 153);
    EXPECT_EQ(xirr_sky_daylight(720, 1), 208);
    EXPECT_EQ(xirr_sky_daylight(1199, 0), 3);
    EXPECT_EQ(xirr_sky_daylight(1200, 0), 0);

    xirr_sky_state st;
    struct tip {
        int32_t visible, overcast, open;
        const char *text;
    } tips[] = {
        {0, 1, 1, "You can't see the sky from here."}, {1, 1, 1, "It is cloudy and overcast."},
        {1, 1, 0, "You can see the overcast sky from here."}, {1, 0, 1, "The sky is clear."},
        {1, 0, 0, "You can see the clear sky from here."},
    };
    for (const tip &t : tips) {
        st.visible = t.visible;
        st.overcast = t.overcast;
        st.in_open = t.open;
        EXPECT_STREQ(xirr_sky_tooltip(&st), t.text);
    }
}

// ---- [group rows] -------------------------------------------------------------------------------

TEST(group_drawing, row_heights_in_normal_and_compact_mode)
{
    struct group_member *list = xirr_group_parse_payload("50 50 40 40 30 30 Ann\n50 50 40 40 30 30 -Fido-", nullptr);
    qtest::pixels px(160, xirr_group_required_height(list, 24, 13));
    ASSERT_EQ(px.h, 2 + 24 + 13 + 7);
    xirr_group_style vertical;
    vertical.display = 1;
    xirr_group_render(&px.view, font.table, list, px.w, px.h, 24, 13, 1, vertical, &frame_grey);
    // Normal row at y = 1, 24 high: three stacked bars of (24 - 4) / 3 = 6 rows from y = 3.
    EXPECT_EQ(px.hex(10, 3), hex(255, 64, 128));
    EXPECT_EQ(px.hex(10, 4), hex(160, 0, 0));
    EXPECT_EQ(px.hex(10, 10), hex(64, 128, 255));
    EXPECT_EQ(px.hex(10, 17), hex(255, 255, 128));
    // The separator on y = 27, then the compact row at y = 30, 13 high: two bars of 5 rows.
    EXPECT_EQ(px.hex(80, 27), hex(100, 100, 100));
    EXPECT_EQ(px.hex(80, 26), "000000");
    EXPECT_EQ(px.hex(10, 31), hex(255, 64, 128));
    EXPECT_EQ(px.hex(10, 32), hex(160, 0, 0));
    EXPECT_EQ(px.hex(10, 37), hex(255, 255, 128));
    EXPECT_EQ(px.hex(10, 38), hex(192, 192, 0));
    EXPECT_EQ(xirr_group_hit(list, 10, 24, 13), list);
    EXPECT_EQ(xirr_group_hit(list, 28, 24, 13), nullptr);  // the gap before the separated row
    EXPECT_EQ(xirr_group_hit(list, 35, 24, 13), list->next);
    xirr_group_free(list);

    // A separated first row: no line, but the 3-pixel gap stays.
    list = xirr_group_parse_payload("50 50 40 40 30 30 -Fido", nullptr);
    qtest::pixels first(160, xirr_group_required_height(list, 24, 13));
    xirr_group_render(&first.view, font.table, list, first.w, first.h, 24, 13, 1, vertical, &frame_grey);
    for (int x = 2; x < 150; x++) ASSERT_EQ(first.hex(x, 2), "000000") << x;
    EXPECT_EQ(first.hex(10, 5), hex(255, 64, 128));
    xirr_group_free(list);
}

TEST(group_drawing, bars_by_placement_and_inversion)
{
    static const xirr_rgb dark = {160, 0, 0}, bright = {255, 64, 128};
    struct row {
        const char *name;
        int32_t current, maximum, placement, inverted;
        int dark_from, dark_to;  // filled columns on row y + 1, relative to x; from > to: none
    } rows[] = {
        {"left, 0 of 50: the two columns x - 1 and x", 0, 50, 1, 0, -1, 0},
        {"left, half", 25, 50, 1, 0, 0, 19},
        {"left inverted, half: the lost part", 25, 50, 1, 1, 19, 39},
        {"left inverted, full: nothing", 50, 50, 1, 1, 1, 0},
        {"right, quarter", 10, 40, 2, 0, 30, 39},
        {"right inverted, quarter", 10, 40, 2, 1, 0, 30},
        {"both 0: no bar", 0, 0, 1, 0, 1, 0},
        {"hostile: current far above maximum", 2147483647, 1, 1, 0, 0, 39},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        qtest::pixels px(60, 12);
        const int32_t x = 10, y = 3, w = 40, h = 6;
        group_member::draw_bar(&px.view, &dark, &bright, r.current, r.maximum, x, y, w, h, r.placement, r.inverted, 0);
        for (int dx = -1; dx <= w; dx++) {
            const bool filled = dx >= r.dark_from && dx <= r.dark_to;
            if (filled)
                EXPECT_EQ(px.hex(x + dx, y + 1), hex(160, 0, 0)) << dx;
            else
                EXPECT_NE(px.hex(x + dx, y + 1), hex(160, 0, 0)) << dx;
        }
    }
}

// ---- [status bar] -------------------------------------------------------------------------------

TEST(status_bar_drawing, layout_wide_and_narrow)
{
    xirr_status_bar_layout l;
    xirr_status_bar_layout_compute(800, 21, 21, font.table, &l);
    EXPECT_EQ(l.lock_x, 779);
    EXPECT_EQ(l.ping_right, 769);
    EXPECT_EQ(l.ping_x, 721);
    EXPECT_EQ(l.time_right, 711);
    EXPECT_EQ(l.time_left, 663);
    EXPECT_EQ(l.sky_right, 653);
    // Narrow: the time starts at 131 and everything after it runs past the right edge.
    xirr_status_bar_layout_compute(150, 21, 21, font.table, &l);
    EXPECT_EQ(l.time_left, 131);
    EXPECT_EQ(l.time_right, 179);
    EXPECT_EQ(l.ping_x, 189);
    EXPECT_EQ(l.lock_x, 247);
    EXPECT_EQ(l.width, 268);
    EXPECT_EQ(l.sky_right, 121);

    xirr_status_bar_layout_compute(800, 21, 21, font.table, &l);
    const int32_t on[5] = {1, 0, 1, 0, 0};
    struct row {
        int32_t x, locked;
        int tip;
    } rows[] = {
        {2, 0, XIRR_BAR_TIP_ICON1},     {19, 0, XIRR_BAR_TIP_ICON1},   {25, 0, XIRR_BAR_TIP_NONE},
        {40, 0, XIRR_BAR_TIP_ICON1 + 2}, {730, 0, XIRR_BAR_TIP_PING},   {700, 0, XIRR_BAR_TIP_TIME},
        {790, 1, XIRR_BAR_TIP_LOCK},    {790, 0, XIRR_BAR_TIP_NONE},   {400, 1, XIRR_BAR_TIP_NONE},
    };
    for (const row &r : rows) EXPECT_EQ(xirr_status_bar_tip_at(&l, on, r.locked, r.x), r.tip) << r.x;
    EXPECT_STREQ(xirr_status_bar_tip_text(XIRR_BAR_TIP_ICON1 + 1), "You are asleep.");
    EXPECT_STREQ(xirr_status_bar_tip_text(XIRR_BAR_TIP_LOCK), "Scrolling is locked (click to unlock).");
}

TEST(status_bar_drawing, ping_padlock_and_icons)
{
    qtest::pixels lock(21, 21), icon(17, 17), px(800, 21);
    const xirr_rgb red = {255, 0, 0}, blue = {0, 0, 255};
    xirr_pv_clear(&lock.view, &red);
    xirr_pv_clear(&icon.view, &blue);
    xirr_status_bar_layout l;
    xirr_status_bar_layout_compute(800, 21, 21, font.table, &l);
    xirr_ping_ring ping;
    const int32_t icons[5] = {1, 0, 1, 0, 0};
    xirr_status_bar_view s = {};
    s.ping = &ping;
    s.time_text = "9:00 am";
    s.time_colour = {192, 192, 192};
    s.icons = icons;
    s.lock_image = &lock.view;
    for (auto &image : s.icon_images) image = &icon.view;

    xirr_status_bar_render(&px.view, font.table, &s, &l, 800, 21);
    for (int x = l.ping_x; x < l.ping_right; x++) ASSERT_EQ(px.hex(x, l.text_y + 2), "000000") << "no ping yet";
    EXPECT_EQ(px.hex(l.lock_x + 5, 5), "000000");  // not locked: no padlock
    EXPECT_GE(px.at(7, 7).blue, 250u);             // icons 1 and 3
    EXPECT_EQ(px.hex(25, 7), "000000");
    EXPECT_GE(px.at(43, 7).blue, 250u);
    // The time text ends at the time's right end ("9:00 am": the block font inks all but the space).
    EXPECT_GE(px.at(l.time_right - 2, l.text_y + 2).red, 190u);
    EXPECT_EQ(px.hex(l.time_right + 2, l.text_y + 2), "000000");

    xirr_ping_add(&ping, 100);
    s.locked = 1;
    xirr_status_bar_render(&px.view, font.table, &s, &l, 800, 21);
    // "  100 ms": two blanks, then green ink.
    EXPECT_EQ(px.hex(l.ping_x + 3, l.text_y + 2), "000000");
    EXPECT_GE(px.at(l.ping_x + 14, l.text_y + 2).green, 250u);
    EXPECT_EQ(px.at(l.ping_x + 14, l.text_y + 2).red, 0u);
    EXPECT_GE(px.at(l.lock_x + 5, 5).red, 250u);
}

TEST(progress_drawing, fill_and_empty_parts)
{
    qtest::pixels px(101, 4);
    const xirr_rgb green = {0, 255, 0}, grey = {50, 50, 50};
    xirr_progress_render(&px.view, 50, 101, 4, &green, &grey);
    EXPECT_EQ(px.hex(49, 2), "00ff00");
    EXPECT_EQ(px.hex(50, 2), "323232");
    xirr_progress_render(&px.view, NAN, 101, 4, &green, &grey);
    EXPECT_EQ(px.hex(0, 2), "323232");
    xirr_progress_render(&px.view, 1e9, 101, 4, &green, &grey);
    EXPECT_EQ(px.hex(100, 2), "00ff00");
}

}  // namespace
