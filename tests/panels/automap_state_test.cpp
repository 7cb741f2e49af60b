// automap_state_test.cpp - the renderer state without a display: records in order under a burst, the
// queue's cap and cut, faster slides while records wait, walkfail bumps, zooms, cell sizes and geometry,
// the resets, and maps too large to keep whole painted from a bounded image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automap_busy_map.h"
#include "automap_draw.h"
#include "automap_state.h"
#include "debug_log.h"
#include "panel_pixels.h"
#include "test_env.h"

namespace {

// A whole "map" record whose player room carries seed as its texture seed (so the test can tell which
// record the grid came from), moving with letter.
std::string map_record(char letter, int seed, const std::string &mode = "")
{
    std::string out(1, letter);
    for (int i = 0; i < 12; i++) out += std::string(11, '@') + "\n";
    for (int i = 0; i < 11; i++) out += std::string(12, '@') + "\n";
    for (int i = 0; i < 24; i++) out += std::string(12, 'D') + "\n";
    for (int y = 0; y < 11; y++) {
        std::string line(44, '@');
        if (y == 5) line[5 * 4 + 2] = (char)(64 + seed);
        out += line + "\n";
    }
    return out + mode;
}

struct harness {
    int playing = 1;
    std::vector<int32_t> stored;
    static int in_play(void *c) { return static_cast<harness *>(c)->playing; }
    static void store(void *c, int32_t size) { static_cast<harness *>(c)->stored.push_back(size); }
    xirr_automap_hooks hooks() { return {in_play, store, this}; }
};

int shown_seed(const xirr_automap_state &s) { return xirr_automap_cell(&s.grid, 11, 11, XIRR_AMV_SEED); }

// Ticks until the state rests; returns the ticks taken (bounded).
int run_until_rest(xirr_automap_state &s, int limit = 1000)
{
    int ticks = 0;
    while (s.animating && ticks < limit) {
        s.animation_step();
        ticks++;
    }
    return ticks;
}

void feed(xirr_automap_state &s, const std::string &record) { s.queue_socket_data(record.data(), (int32_t)record.size()); }

int bumps;
void count_bump() { bumps++; }

}  // namespace

TEST(automap_state, burst_of_records_is_shown_in_order_and_the_backlog_runs_faster)
{
    harness h;
    xirr_automap_state s(11, h.hooks());
    feed(s, map_record('B', 1));
    EXPECT_EQ(shown_seed(s), 1);  // at rest: parsed at once
    EXPECT_EQ(s.scroll_x, -22);
    for (int seed = 2; seed <= 3; seed++) feed(s, map_record('B', seed));
    EXPECT_EQ(s.queued(), 2);
    EXPECT_EQ(shown_seed(s), 1);

    // Each slide ends before the next record is parsed; record 2 starts while two waited.
    std::vector<int> order = {shown_seed(s)};
    std::vector<int> bonus_at_start;
    for (int ticks = 0; ticks < 1000 && s.animating; ticks++) {
        s.animation_step();
        if (shown_seed(s) != order.back()) {
            order.push_back(shown_seed(s));
            bonus_at_start.push_back(s.speed_bonus);
            EXPECT_EQ(s.scroll_x, -22) << "a new record starts a full slide";
        }
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bonus_at_start, (std::vector<int>{1, 1}));  // the second and third slides run faster
    EXPECT_EQ(s.speed_bonus, 0);                           // and it wears off at rest
    EXPECT_EQ(s.queued(), 0);
    EXPECT_EQ(s.scroll_x, 0);
}

TEST(automap_state, a_new_record_never_overtakes_waiting_ones)
{
    harness h;
    xirr_automap_state s(11, h.hooks());
    std::string r4 = map_record('@', 4);
    s.queue_socket_copy(r4.data(), (int32_t)r4.size());  // waiting, nothing animates
    feed(s, map_record('@', 5));
    EXPECT_EQ(shown_seed(s), 0) << "record 5 must wait behind record 4";
    s.animation_step();
    EXPECT_EQ(shown_seed(s), 4);
    run_until_rest(s);
    EXPECT_EQ(shown_seed(s), 5);
}

TEST(automap_state, queue_keeps_the_newest_records_when_full_and_cuts_long_ones)
{
    harness h;
    xirr_automap_state s(11, h.hooks());
    qtest::set_log_level(2);
    std::string first = map_record('B', 1);
    s.queue_socket_data(first.c_str(), (int32_t)first.size());  // starts a slide
    for (int i = 0; i < XIRR_AUTOMAP_QUEUE_MAX + 3; i++) {
        std::string r = map_record('B', 2 + (i % 60));
        s.queue_socket_data(r.c_str(), (int32_t)r.size());
    }
    EXPECT_EQ(s.queued(), XIRR_AUTOMAP_QUEUE_MAX);
    EXPECT_TRUE(qtest::log_has("automap queue full"));
    // The three oldest waiting records (seeds 2, 3, 4) went; the next shown is seed 5.
    s.scroll_x = 0;
    s.animation_step();
    EXPECT_EQ(shown_seed(s), 5);

    std::string big(5000, '@');
    s.queue_socket_data(big.c_str(), (int32_t)big.size());
    EXPECT_TRUE(qtest::log_has("queue_socket_data() - automap too big, got len 5000."));
}

TEST(automap_state, walkfail_bumps_toward_the_wall_and_returns)
{
    harness h;
    xirr_automap_state s(11, h.hooks());
    bumps = 0;
    xirr_automap_sound_hooks sounds{};
    sounds.wall_bump = count_bump;
    xirr_automap_set_sound_hooks(&sounds);
    EXPECT_EQ(s.walk_fail("1"), 1);
    EXPECT_EQ(s.scroll_x, 7);
    EXPECT_EQ(s.scroll_y, 0);
    EXPECT_EQ(bumps, 1);
    EXPECT_EQ(s.walk_fail("3"), 0) << "ignored while the bump runs";
    run_until_rest(s);
    EXPECT_EQ(s.scroll_x, 0);
    EXPECT_EQ(s.animating, 0);
    for (const char *bad : {"8", "-1", "x", ""}) EXPECT_EQ(s.walk_fail(bad), 0) << bad;
    EXPECT_EQ(s.walk_fail(nullptr), 0);
    EXPECT_EQ(bumps, 1);
    xirr_automap_set_sound_hooks(nullptr);
}

TEST(automap_state, zooms_grow_and_shrink_then_let_the_queue_go_on)
{
    harness h;
    xirr_automap_state s(11, h.hooks());
    std::string grow = map_record('@', 1, "A");
    s.queue_socket_data(grow.c_str(), (int32_t)grow.size());
    EXPECT_EQ(s.zoom_step, 1);
    std::vector<int> steps;
    std::string next = map_record('@', 2, "B");
    s.queue_socket_data(next.c_str(), (int32_t)next.size());
    while (shown_seed(s) != 2 && steps.size() < 20) {
        s.animation_step();
        steps.push_back(s.zoom_step);
    }
    // Growing 2..9, then 0; the waiting shrinking record starts at 9 at once.
    EXPECT_EQ(steps, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 9}));
    EXPECT_EQ(shown_seed(s), 2);
    run_until_rest(s);
    EXPECT_EQ(s.zoom_step, 0);
}

TEST(automap_state, cell_sizes_stay_odd_and_within_range_and_are_stored)
{
    harness h;
    struct row {
        const char *name;
        int32_t start;
        void (*op)(xirr_automap_state &);
        int32_t expected;
    } rows[] = {
        {"stored 0 is raised to 5", 0, [](xirr_automap_state &) {}, 5},
        {"stored negative is raised to 5", -7, [](xirr_automap_state &) {}, 5},
        {"set 10 gives 11", 11, [](xirr_automap_state &s) { s.set_cell_size(10); }, 11},
        {"set 11 stays 11", 5, [](xirr_automap_state &s) { s.set_cell_size(11); }, 11},
        {"decrease at 5", 5, [](xirr_automap_state &s) { s.decrease_cell_size(); }, 5},
        {"decrease at 6 (stored)", 6, [](xirr_automap_state &s) { s.decrease_cell_size(); }, 5},
        {"increase at 15", 15, [](xirr_automap_state &s) { s.increase_cell_size(); }, 17},
        {"increase at the top", 399, [](xirr_automap_state &s) { s.increase_cell_size(); }, 399},
        {"set far too big", 11, [](xirr_automap_state &s) { s.set_cell_size(2000000000); }, 399},
        {"set negative", 11, [](xirr_automap_state &s) { s.set_cell_size(-9); }, 5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        h.stored.clear();
        xirr_automap_state s(r.start, h.hooks());
        r.op(s);
        EXPECT_EQ(s.cell_size, r.expected);
        EXPECT_EQ(s.view_size, 18 * r.expected + 3);
        EXPECT_EQ(s.map_size, 23 * r.expected);
        ASSERT_FALSE(h.stored.empty());
        EXPECT_EQ(h.stored.back(), r.expected);
        if (s.whole_map()) {
            ASSERT_NE(s.map_view()->data, nullptr);
            EXPECT_EQ(s.map_view()->width, 23 * r.expected + 1);
        } else {
            EXPECT_LE(s.map_image_bytes(), 4LL * XIRR_AUTOMAP_IMAGE_MAX_PIXELS);
        }
    }
    xirr_automap_state s(11, h.hooks());
    EXPECT_EQ(s.view_size, 201);
    EXPECT_EQ(s.map_view()->width, 254);
    EXPECT_EQ(s.map_view()->height, 254);
}

TEST(automap_state, clear_empties_grid_queue_and_motion)
{
    harness h;
    xirr_automap_state s(11, h.hooks());
    std::string r = map_record('C', 9, "A");
    s.queue_socket_data(r.c_str(), (int32_t)r.size());
    s.queue_socket_data(r.c_str(), (int32_t)r.size());
    ASSERT_EQ(s.queued(), 1);
    s.clear();
    EXPECT_EQ(s.queued(), 0);
    EXPECT_EQ(shown_seed(s), 0);
    EXPECT_EQ(s.scroll_y, 0);
    EXPECT_EQ(s.zoom_step, 0);
    run_until_rest(s);
    EXPECT_EQ(shown_seed(s), 0) << "nothing left to show after a clear";
}

TEST(automap_state, map_is_black_out_of_play_and_drawn_in_play)
{
    harness h;
    h.playing = 0;
    xirr_automap_state s(11, h.hooks());
    std::string r = map_record('@', 9);
    s.queue_socket_data(r.c_str(), (int32_t)r.size());
    const xirr_pixel_view *m = s.map_view();
    auto pixel = [&](int x, int y) {
        const uint8_t *p = m->data + y * m->stride + x * 4;
        return (uint32_t)p[m->red_offset] << 16 | (uint32_t)p[m->green_offset] << 8 | p[m->blue_offset];
    };
    const int centre = 11 * 11 + 5 + 1;  // xc of the player's room
    EXPECT_EQ(pixel(centre + 3, centre + 3), 0u);
    h.playing = 1;
    s.redraw_map();
    EXPECT_EQ(pixel(centre + 3, centre + 3) != 0u, true);
}

namespace {

xirr_automap_view_input view_of(const xirr_automap_state &s, int32_t x, int32_t y)
{
    xirr_automap_view_input in = {};
    in.in_play = 1;
    in.view_size = s.view_size;
    in.cell_size = s.cell_size;
    in.map_size = s.map_size;
    in.scroll_x = s.scroll_x;
    in.scroll_y = s.scroll_y;
    in.zoom_step = s.zoom_step;
    in.grid = &s.grid;
    in.origin_x = x;
    in.origin_y = y;
    return in;
}

// What the view part shows when drawn from a whole map rendered on the side.
qtest::pixels expected_part(const xirr_automap_state &s, const qtest::pixels &whole_map, int x, int y, int w, int h)
{
    xirr_automap_view_input in = view_of(s, x, y);
    in.map = &whole_map.view;
    qtest::pixels out(w, h);
    xirr_automap_draw_view(&out.view, &in);
    return out;
}

int differences(const qtest::pixels &a, const qtest::pixels &b)
{
    return qtest::rgb_differences(a, 0, 0, b, 0, 0, a.w, a.h);
}

}  // namespace

// Cell size 61 makes a map of 1404 pixels a side, more than is kept whole: the view is painted from an
// image of parts, which must show what a whole map would, on every tick of a slide, in any part.
TEST(automap_state, a_map_too_large_to_keep_whole_is_painted_with_the_whole_maps_pixels)
{
    harness h;
    xirr_automap_state s(61, h.hooks());
    ASSERT_FALSE(s.whole_map());
    EXPECT_EQ(s.map_image_bytes(), 4LL * XIRR_AUTOMAP_IMAGE_MAX_PIXELS);
    feed(s, qtest::busy_map_record('F', 3));  // southeast: the map slides in diagonally
    ASSERT_TRUE(s.is_animating());
    qtest::pixels whole_map(s.map_size + 1, s.map_size + 1);
    xirr_automap_render_map(&whole_map.view, &s.grid, s.cell_size, 1);
    const int V = s.view_size;
    struct part {
        int x, y, w, h;
    } parts[] = {{0, 0, V, V}, {0, 200, 500, 300}, {300, 100, 400, 700}, {V - 50, V - 40, 50, 40}};
    int ticks = 0;
    do {
        for (const part &p : parts) {
            xirr_automap_view_input in = view_of(s, p.x, p.y);
            qtest::pixels got(p.w, p.h);
            s.paint_view(&got.view, &in);
            EXPECT_EQ(differences(got, expected_part(s, whole_map, p.x, p.y, p.w, p.h)), 0)
                << "tick " << ticks << ", part at " << p.x << ", " << p.y;
        }
        s.animation_step();
    } while (s.is_animating() && ++ticks < 100);
    EXPECT_EQ(s.map_image_bytes(), 4LL * XIRR_AUTOMAP_IMAGE_MAX_PIXELS);
}

// The image rendered for a slide's first frame holds the slide's travel: the ticks after it render
// nothing (a render per tick would cost a large map's whole part on every frame), the next record does.
TEST(automap_state, a_slide_renders_a_large_map_once)
{
    harness h;
    xirr_automap_state s(101, h.hooks());
    ASSERT_FALSE(s.whole_map());
    qtest::pixels part(1600, 1000);
    for (char letter : {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}) {
        feed(s, qtest::busy_map_record(letter));
        const int64_t before = s.map_renders();
        xirr_automap_view_input in = view_of(s, 100, 50);
        s.prepare_view(&in, part.w, part.h);
        EXPECT_EQ(s.map_renders(), before + 1) << letter;
        int ticks = 0;
        while (s.is_animating() && ticks++ < 100) {
            in = view_of(s, 100, 50);
            s.paint_view(&part.view, &in);
            s.animation_step();
        }
        EXPECT_EQ(s.map_renders(), before + 1) << letter << ": rendered again during the slide";
        run_until_rest(s);
    }
}

// At the largest cell size the whole map would take 337 MB: a screenful of it, and a part too large for
// the image (drawn in bands), come from the bounded image with the pixels of the map drawn part by part.
TEST(automap_state, the_largest_map_is_painted_from_a_bounded_image)
{
    harness h;
    xirr_automap_state s(XIRR_AUTOMAP_CELL_MAX, h.hooks());
    feed(s, qtest::busy_map_record('@', 5));
    EXPECT_FALSE(s.is_animating());
    const int c = s.cell_size, cc = s.view_size / 2;
    // View pixel p shows map pixel p - place at rest.
    const int place = cc - s.map_size / 2 - 1;
    struct part {
        int x, y, w, h;
    } parts[] = {{0, 0, 1600, 1000}, {cc - 700, cc - 400, 1400, 800}, {cc - 2050, 2 * c, 4100, 2100}};
    for (const part &p : parts) {
        xirr_automap_view_input in = view_of(s, p.x, p.y);
        qtest::pixels got(p.w, p.h);
        s.paint_view(&got.view, &in);
        EXPECT_LE(s.map_image_bytes(), 4LL * XIRR_AUTOMAP_IMAGE_MAX_PIXELS);
        qtest::pixels map_part(p.w, p.h);
        xirr_automap_render_part(&map_part.view, p.x - place, p.y - place, &s.grid, c, 1);
        in.map = &map_part.view;
        in.map_x = p.x - place;
        in.map_y = p.y - place;
        qtest::pixels expected(p.w, p.h);
        xirr_automap_draw_view(&expected.view, &in);
        EXPECT_EQ(differences(got, expected), 0) << "part at " << p.x << ", " << p.y;
    }
}
