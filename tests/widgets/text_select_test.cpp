// text_select_test.cpp - selection, mouse handling, clicked links and colour flashes of the text model.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_env.h"
#include "text_fixture.h"

using namespace textfix;

namespace {

// Records every owner callback as a string in call order, so a test can compare the whole sequence
// in one check; scroll calls carry their line count, as in "up 3".
struct fake_owner : xirr_text_owner {
    std::vector<std::string> calls;
    void lock_scroll() override { calls.push_back("lock"); }
    void unlock_scroll() override { calls.push_back("unlock"); }
    void scroll_up(int32_t n) override { calls.push_back("up " + std::to_string(n)); }
    void scroll_down(int32_t n) override { calls.push_back("down " + std::to_string(n)); }
};

// Builds the first frame of a click: both the held flag and the pressed-this-frame flag are set,
// and every other field stays zero from the initialiser.
xirr_text_mouse press(int x, int y)
{
    xirr_text_mouse e = {};
    e.x = x;
    e.y = y;
    e.left_is_down = 1;
    e.left_pressed = 1;
    return e;
}

// Builds a frame with the button held and moving set but left_pressed 0, so process_mouse extends
// the current selection instead of starting a new one.
xirr_text_mouse drag(int x, int y)
{
    xirr_text_mouse e = {};
    e.x = x;
    e.y = y;
    e.left_is_down = 1;
    e.moving = 1;
    return e;
}

// Builds a frame with only left_released set; left_is_down stays 0 because the button is already
// up on this frame.
xirr_text_mouse release(int x, int y)
{
    xirr_text_mouse e = {};
    e.x = x;
    e.y = y;
    e.left_released = 1;
    return e;
}

// Five rows of 14 pixels: line L of the bottom-up view is hit by y in [70 - 14 * (view - L + 1), ...).
int row_y(const recording_model &m, int line)
{
    return 5 * LINE - LINE + 2 - (m.view_line - line) * LINE;
}

// Collects each URL passed to the open_url hook; the link tests clear it first because it persists
// between tests.
std::vector<std::string> opened_urls;
void record_url(void *, const char *url) { opened_urls.push_back(url); }
// Used as the url_hotlinking hook; returning 0 makes a press on a link start an ordinary
// selection.
int hotlinking_off(void *) { return 0; }

}  // namespace

// Points left of the text give offset 0, points right of it give the line's byte count (7 for
// "epsilon"), and y values above or below the rows clamp to the first or last line.
TEST(TextSelect, TranslatesPointsToLinesAndOffsets)
{
    recording_model m(80, 5);
    m.append_text("alpha beta\ngamma delta\nepsilon");
    int32_t line, off;
    m.translate_xy_to_line_and_offset(20, row_y(m, 0), &line, &off);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(off, 2);
    m.translate_xy_to_line_and_offset(-40, row_y(m, 1), &line, &off);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(off, 0);
    m.translate_xy_to_line_and_offset(5000, row_y(m, 2), &line, &off);
    EXPECT_EQ(off, 7);   // past the last byte: the byte count
    m.translate_xy_to_line_and_offset(0, -500, &line, &off);
    EXPECT_EQ(line, 0);  // clamped
    m.translate_xy_to_line_and_offset(0, 5000, &line, &off);
    EXPECT_EQ(line, 2);
}

// The press only captures the mouse; the first drag locks the owner's scrolling once; the release
// copies from the press point to the drag point across the hard newline and gives the capture
// back.
TEST(TextSelect, DragSelectsCopiesAndLocksTheOwner)
{
    recording_model m(80, 5);
    fake_owner owner;
    m.set_owner(&owner);
    m.append_text("alpha beta\ngamma delta\nepsilon");
    m.process_mouse(press(20, row_y(m, 0)));
    EXPECT_EQ(m.captured, 1);
    EXPECT_TRUE(m.clipboard.empty());
    m.process_mouse(drag(30, row_y(m, 1)));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"lock"}));
    m.process_mouse(release(30, row_y(m, 1)));
    EXPECT_EQ(m.captured, 0);
    ASSERT_FALSE(m.clipboard.empty());
    EXPECT_EQ(m.clipboard.back(), "pha beta\ngamma");
    EXPECT_TRUE(m.has_selection());
    EXPECT_EQ(m.sel_start.line, 0);
    EXPECT_EQ(m.sel_end.offset, 4);

    // A plain click clears the shown selection and copies nothing.
    size_t copies = m.clipboard.size();
    // Press and release at the same point with no drag between them; releases counts this second
    // capture as well as the first.
    m.process_mouse(press(10, row_y(m, 2)));
    m.process_mouse(release(10, row_y(m, 2)));
    EXPECT_FALSE(m.has_selection());
    EXPECT_EQ(m.clipboard.size(), copies);
    EXPECT_EQ(m.releases, 2);
}

// A resize between press and release clears the selection, but the capture taken by the press must
// still be given back exactly once.
TEST(TextSelect, SelectionClearedMidDragStillReleasesTheCapture)
{
    recording_model m(80, 5);
    m.append_text("some text");
    m.process_mouse(press(10, row_y(m, 0)));
    ASSERT_EQ(m.captured, 1);
    m.set_view_size(60 * GLYPH, 5 * LINE);   // a resize lays out again and clears the selection
    m.process_mouse(release(30, row_y(m, 0)));
    EXPECT_EQ(m.captured, 0);
    EXPECT_EQ(m.releases, 1);
}

TEST(TextSelect, ReleaseWithoutCaptureDoesNotReleaseIt)
{
    recording_model m(80, 5);
    m.append_text("some text");
    m.process_mouse(press(10, row_y(m, 0)));
    // Zeroing captured mimics the toolkit revoking the capture, so the release must not release it
    // a second time.
    m.captured = 0;   // the toolkit took it away
    m.process_mouse(release(30, row_y(m, 0)));
    EXPECT_EQ(m.releases, 0);
}

// Dragging to a negative x on the press row moves the selection start to the end of the line
// above, offset 11 being the length of "gamma delta", so the copy begins with that line's newline.
TEST(TextSelect, DragLeftOfTheControlSelectsToTheEndOfTheLineAbove)
{
    recording_model m(80, 5);
    m.append_text("alpha beta\ngamma delta\nepsilon");
    m.process_mouse(press(22, row_y(m, 2)));
    m.process_mouse(drag(-5, row_y(m, 2)));
    EXPECT_EQ(m.sel_start.line, 1);
    EXPECT_EQ(m.sel_start.offset, 11);
    EXPECT_EQ(m.clipboard.back(), "\nepsi");
}

TEST(TextSelect, MultiLineCopyJoinsWrappedLinesAndBreaksHardOnes)
{
    recording_model m(10, 5);
    for (int i = 0; i < 5; i++) m.append_text(("l" + std::to_string(i) + "\n").c_str());
    m.append_text("abcdefg\nhijklmnopqrs");
    ASSERT_EQ(m.line(6), "hijklmnop");
    ASSERT_EQ(m.line_record(6)->hard_newline, 0);
    // Setting anchor and current_point directly and calling finish_selection tests the copy
    // without any mouse handling.
    m.anchor = {5, 3};
    m.current_point = {7, 0};
    m.finish_selection();
    EXPECT_EQ(m.clipboard.back(), "defg\nhijklmnopq");
}

TEST(TextSelect, WheelAndOtherButtonsTalkToTheOwner)
{
    recording_model m(80, 5);
    fake_owner owner;
    m.set_owner(&owner);
    m.append_text("text");
    xirr_text_mouse wheel = {};
    wheel.wheel_rotation = 120;
    m.process_mouse(wheel);
    wheel.wheel_rotation = -120;
    m.process_mouse(wheel);
    xirr_text_mouse right = {};
    right.right_is_down = 1;
    m.process_mouse(right);
    // Each wheel event locks the owner and then scrolls 3 lines in the rotation's direction, and a
    // right-button frame unlocks it.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"lock", "up 3", "lock", "down 3", "unlock"}));
}

TEST(TextSelect, DragBelowTheControlScrollsOnATimetableAndStopsWhenCaptureIsLost)
{
    recording_model m(80, 5);
    fake_owner owner;
    m.set_owner(&owner);
    for (int i = 0; i < 40; i++) m.append_text("row\n");
    // The press is two lines above the bottom of the view, and the drag goes 20 pixels below the
    // control's bottom edge at 5 * LINE, which starts timed scrolling: one animation join with 15
    // frames remaining.
    m.process_mouse(press(10, row_y(m, m.view_line - 2)));
    m.process_mouse(drag(10, 5 * LINE + 20));
    EXPECT_GT(m.drag_speed, 0);
    EXPECT_EQ(m.joins, 1);
    EXPECT_EQ(m.anim_remaining, 15);
    std::vector<int> steps;
    // Records which of 21 ticks of 20 ms produced an owner call; the expected ticks are 4 apart at
    // first and then 3 apart.
    for (int tick = 1; tick <= 21; tick++) {
        size_t before = owner.calls.size();
        m.animation_tick(20);
        if (owner.calls.size() != before) steps.push_back(tick);
    }
    EXPECT_EQ(steps, (std::vector<int>{2, 6, 10, 14, 17, 20}));
    qtest::set_log_level(2);
    // At log level 2, losing the capture logs the handler's name, stops the drag scroll and clears
    // the selection; later ticks must reach the owner no more.
    m.mouse_capture_lost();
    EXPECT_TRUE(qtest::log_has("xirr_textctrl::mouse_event_handler()\n"));
    EXPECT_EQ(m.drag_speed, 0);
    EXPECT_FALSE(m.has_selection());
    size_t calls = owner.calls.size();
    for (int tick = 0; tick < 12; tick++) m.animation_tick(20);
    EXPECT_EQ(owner.calls.size(), calls);
}

TEST(TextSelect, ClickedLinkOpensOnceAndIsSelected)
{
    opened_urls.clear();
    xirr_text_hooks hooks = {};
    hooks.open_url = record_url;
    // The hooks are installed for every model, so the test removes them at its end.
    xirr_set_text_hooks(&hooks);
    recording_model m(80, 5);
    m.append_text("see www.example.org/x, then");
    int y = row_y(m, 0);
    // x = 7 * 6 lands inside the link, which starts at byte 4; the press opens the URL at once
    // without the trailing comma, copies it, sets url_click and takes no capture.
    m.process_mouse(press(7 * 6, y));
    EXPECT_EQ(opened_urls, (std::vector<std::string>{"www.example.org/x"}));
    EXPECT_EQ(m.clipboard.back(), "www.example.org/x");
    EXPECT_EQ(m.url_click, 1);
    EXPECT_EQ(m.captured, 0);
    // A drag after a link press still selects, from the link start at offset 4 to the drag point.
    m.process_mouse(drag(7 * 20, y));
    EXPECT_EQ(m.sel_start.offset, 4);
    EXPECT_EQ(m.sel_end.offset, 20);
    // The release only clears url_click; it must not open the link a second time.
    m.process_mouse(release(7 * 20, y));
    EXPECT_EQ(m.url_click, 0);
    EXPECT_EQ(opened_urls.size(), 1u);
    xirr_set_text_hooks(nullptr);
}

TEST(TextSelect, WithHotlinkingOffALinkClickStartsASelection)
{
    opened_urls.clear();
    xirr_text_hooks hooks = {};
    hooks.open_url = record_url;
    hooks.url_hotlinking = hotlinking_off;
    xirr_set_text_hooks(&hooks);
    recording_model m(80, 5);
    m.append_text("see www.example.org/x, then");
    m.process_mouse(press(7 * 6, row_y(m, 0)));
    EXPECT_TRUE(opened_urls.empty());
    // With hotlinking off, the same press opens nothing and starts a normal selection instead of a
    // link click.
    EXPECT_EQ(m.selecting, 1);
    EXPECT_EQ(m.url_click, 0);
    xirr_set_text_hooks(nullptr);
}

// ---- [colour flashes] ---------------------------------------------------------------------------

namespace {
// Samples the packed background before any tick and after each 20 ms tick, so it returns ticks + 1
// colours; results collects each tick's return value, which the tests expect to stay 1 while a
// flash runs and to be 0 on the tick that restores the background.
std::vector<int32_t> run_flash(recording_model &m, int ticks, std::vector<int> *results = nullptr)
{
    std::vector<int32_t> seq;
    seq.push_back(packed(m.background));
    for (int i = 0; i < ticks; i++) {
        int r = m.animation_tick(20);
        if (results) results->push_back(r);
        seq.push_back(packed(m.background));
    }
    return seq;
}
// The background restored once every flash has ended; packed, it reads 0x000028.
const uint32_t default_bg[3] = {0, 0, 0x28};
const uint32_t white[3] = {255, 255, 255};
}  // namespace

TEST(TextFlash, RedToBlackInTenFrames)
{
    recording_model m;
    m.set_colors(white, default_bg);
    // Red falls by 255 * k / 10, truncated: frame 1 gives 229 (0xe5) and frame 3 gives 178 (0xb2);
    // frame 10 reaches black, and tick 11 restores the default and returns 0.
    m.parse_colorflash("ff0000 000000 10");
    EXPECT_EQ(m.joins, 1);
    std::vector<int> alive;
    std::vector<int32_t> seq = run_flash(m, 11, &alive);
    std::vector<int32_t> expect = {0xff0000, 0xe50000, 0xcc0000, 0xb20000, 0x990000, 0x7f0000, 0x660000,
                                   0x4c0000, 0x330000, 0x190000, 0x000000, 0x000028};
    EXPECT_EQ(seq, expect);
    EXPECT_EQ(alive.back(), 0);
    EXPECT_EQ(alive[9], 1);
}

TEST(TextFlash, TwoStepsShowBlueMixesYellowTwiceMixGreenThenDefault)
{
    recording_model m;
    m.set_colors(white, default_bg);
    // Blue fades to yellow over 4 frames, with frame 1 at 255 / 4 = 63 (0x3f) for red and green;
    // the second step starts from that yellow, shows it once more, then goes halfway (0x7f) to
    // green.
    m.parse_colorflash("0000ff ffff00 4 00ff00 2");
    std::vector<int> alive;
    std::vector<int32_t> seq = run_flash(m, 8, &alive);
    std::vector<int32_t> expect = {0x0000ff, 0x3f3fbf, 0x7f7f7f, 0xbfbf3f, 0xffff00,
                                   0xffff00, 0x7fff00, 0x00ff00, 0x000028};
    EXPECT_EQ(seq, expect);
    EXPECT_EQ(alive, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 0}));
}

TEST(TextFlash, OverlappingFlashesMixByTheBrightestChannel)
{
    recording_model m;
    m.set_colors(white, default_bg);
    m.parse_colorflash("ff0000 ff0000 8");
    m.animation_tick(20);
    // The new flash changes the background at once, before any tick: red and blue mix channel by
    // channel to 0xff00ff.
    m.parse_colorflash("0000ff 0000ff 3");
    EXPECT_EQ(packed(m.background), 0xff00ff);
    m.animation_tick(20);
    EXPECT_EQ(packed(m.background), 0xff00ff);
    std::vector<int32_t> seq = run_flash(m, 5);
    // The blue flash ends first; the walk that drops it stops for that frame.
    EXPECT_EQ(seq, (std::vector<int32_t>{0xff00ff, 0xff00ff, 0xff00ff, 0x000028, 0xff0000, 0xff0000}));
}

TEST(TextFlash, BadInputIsLoggedAndHandledAsDecided)
{
    qtest::set_log_level(2);
    // Each case holds a payload, the log message it must produce (nullptr for none) and the
    // backgrounds expected.
    struct flash_case {
        const char *payload;
        const char *message;
        std::vector<int32_t> seq;   // background now, then after each tick
    } cases[] = {
        {"ff0000 000000 xx", "xirr_textctrl::parse_colorflash() - bad duration.\n", {0x000028, 0x000028}},
        {"ff0000 000000", "xirr_textctrl::parse_colorflash() - bad duration.\n", {0x000028, 0x000028}},
        {"ff0000 0000ff 1 00ff00 zz", "xirr_textctrl::parse_colorflash() - bad subsequent duration.\n",
         {0xff0000, 0x0000ff, 0x000028}},
        {"ff0000 0000ff 1 00ff", "xirr_textctrl::GetColorFromHexString() - string too short.\n",
         {0xff0000, 0x0000ff, 0x000028}},
        {"ff00 0000ff 1", "xirr_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n",
         {0x000000, 0x0000ff, 0x000028}},
        {"gg0000 0000ff 1", "xirr_textctrl::GetColorFromHexString() - string doesn't appear to be hex.\n",
         {0x000000, 0x0000ff, 0x000028}},
        {"ff0000 0000ff 0", nullptr, {0xff0000, 0x0000ff, 0x000028}},
        {"ff0000 0000ff -5", nullptr, {0xff0000, 0x0000ff, 0x000028}},
    };
    for (const flash_case &c : cases) {
        qtest::clear_log();
        recording_model m;
        m.set_colors(white, default_bg);
        m.parse_colorflash(c.payload);
        // run_flash already records the starting colour, so one tick fewer than the expected
        // samples is run.
        std::vector<int32_t> seq = run_flash(m, (int)c.seq.size() - 1);
        EXPECT_EQ(seq, c.seq) << c.payload;
        if (c.message) { EXPECT_TRUE(qtest::log_has(c.message)) << c.payload; }
    }
}

TEST(TextFlash, LongFlashInterpolatesWithoutOverflow)
{
    recording_model m;
    m.set_colors(white, default_bg);
    // With a duration of INT32_MAX, one tick must take red from 255 to 254 (255 * (N - 1) / N,
    // truncated) without the product overflowing, and many frames must remain.
    m.parse_colorflash("ff0000 0000ff 2147483647");
    m.animation_tick(20);
    EXPECT_EQ(packed(m.background), 0xfe0000);
    EXPECT_GT(m.anim_remaining, 1000);
}

// A flood of flashes keeps only the newest XIRR_TEXT_FLASH_MAX: flash i shows green i and blue 41 - i,
// so the mix's blue tells which flashes are still running (the oldest would give 40).
TEST(TextFlash, AFloodKeepsOnlyTheNewestSixteen)
{
    recording_model m;
    m.set_colors(white, default_bg);
    for (int i = 1; i <= 40; i++) {
        char payload[64];
        // Start and end colours are the same, so every flash holds steady, and the duration of
        // 1000000 frames keeps all of them alive during the test.
        snprintf(payload, sizeof payload, "00%02x%02x 00%02x%02x 1000000", i, 41 - i, i, 41 - i);
        m.parse_colorflash(payload);
        int running = 0;
        // Counts the running flashes by walking the list through next.
        for (xirr_textctrl_flash *f = m.flashes; f; f = f->next) running++;
        EXPECT_EQ(running, i < XIRR_TEXT_FLASH_MAX ? i : XIRR_TEXT_FLASH_MAX) << i;
    }
    ASSERT_EQ(XIRR_TEXT_FLASH_MAX, 16);
    EXPECT_EQ(packed(m.background), 0x002810);  // green 40 (newest), blue 16 (oldest kept: flash 25)
    m.animation_tick(20);
    // The mix is unchanged after a tick because every kept flash is steady.
    EXPECT_EQ(packed(m.background), 0x002810);
}
