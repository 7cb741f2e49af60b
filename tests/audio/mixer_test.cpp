// mixer_test.cpp - the soft clip, the mixer over scripted sound objects, the lifetime of objects in the
// two lists, and the output stream started and stopped on a null device (no sound card needed).
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "audio_fixture.h"
#include "audio_objects.h"
#include "fifo_capture.h"

namespace {

// A sound object that plays a fixed list of samples, then ends; counts its deletions.
int scripted_deleted = 0;
class scripted_object : public xirr_audio_object {
public:
    scripted_object(std::vector<int16_t> l, std::vector<int16_t> r) : left(std::move(l)), right(std::move(r))
    {
        add_audio_object(this);
    }
    ~scripted_object() override { scripted_deleted++; }
    int32_t get_sample(int16_t *l, int16_t *r) override
    {
        calls++;
        // What an ended object writes must never reach the output.
        *l = 30000;
        *r = -30000;
        if (at >= left.size()) return 0;
        *l = left[at];
        *r = right[at];
        at++;
        return 1;
    }
    std::vector<int16_t> left, right;
    size_t at = 0;
    int calls = 0;
};

// A sound object that never ends (a quiet constant); counts the calls of the mixer (made on the audio
// thread) and its deletions.
int endless_deleted = 0;
class endless_object : public xirr_audio_object {
public:
    endless_object() { add_audio_object(this); }
    ~endless_object() override { endless_deleted++; }
    int32_t get_sample(int16_t *l, int16_t *r) override
    {
        calls.fetch_add(1);
        *l = 1;
        *r = 1;
        return 1;
    }
    std::atomic<int64_t> calls{0};
};

}  // namespace

TEST(SoftClip, TableOfSumsAndBoundaries)
{
    struct row { int32_t x, out; } rows[] = {
        {0, 0},           {16383, 16383},   {-16383, -16383}, {16384, 16384},    {-16384, -16384},
        {32767, 20479},   {32768, 20480},   {65535, 24575},   {65536, 24576},    {131071, 28671},
        {131072, 28672},  {262143, 32767},  {262144, 32767},  {300000, 32767},   {INT32_MAX, 32767},
        {-32767, -20480}, {-32768, -20480}, {-65535, -24576}, {-65536, -24576},  {-131071, -28672},
        {-131072, -28671},{-262143, -32767},{-262144, -32767},{-300000, -32767}, {INT32_MIN, -32767},
        {40000, 21384},   {-40000, -21384},
    };
    for (const row &r : rows) EXPECT_EQ(r.out, xirr_audio_soft_clip(r.x)) << "sum " << r.x;
    // The positive side never steps down and never passes 16 bits.
    int32_t last = xirr_audio_soft_clip(0);
    for (int32_t x = 0; x <= 270000; x++) {
        int32_t y = xirr_audio_soft_clip(x);
        ASSERT_GE(y, last) << x;
        ASSERT_LE(y, 32767) << x;
        last = y;
    }
}

TEST(Mixer, SumsObjectsAndClipsTheSum)
{
    atest::mixer_on on;
    int16_t l = 1, r = 1;
    mix_audio_sample(&l, &r);
    EXPECT_EQ(0, l);
    EXPECT_EQ(0, r);

    new scripted_object({20000, 100, 5}, {-20000, -100, 7});
    new scripted_object({20000, 200}, {-20000, -200});
    EXPECT_EQ(2, xirr_audio_active_object_count());
    mix_audio_sample(&l, &r);
    EXPECT_EQ(21384, l);
    EXPECT_EQ(-21384, r);
    mix_audio_sample(&l, &r);
    EXPECT_EQ(300, l);
    EXPECT_EQ(-300, r);
    // The second object ends here: what it wrote in its last call is not added.
    mix_audio_sample(&l, &r);
    EXPECT_EQ(5, l);
    EXPECT_EQ(7, r);
    EXPECT_EQ(1, xirr_audio_active_object_count());
    EXPECT_EQ(1, xirr_audio_finished_object_count());
    EXPECT_EQ(0, scripted_deleted) << "the mixer never deletes";
    mix_audio_sample(&l, &r);
    EXPECT_EQ(0, l);
    EXPECT_EQ(0, r);
    EXPECT_EQ(0, xirr_audio_active_object_count());
    EXPECT_EQ(2, xirr_audio_finished_object_count());
    reap_audio_objects();
    EXPECT_EQ(2, scripted_deleted);
    EXPECT_EQ(0, xirr_audio_finished_object_count());
}

TEST(Mixer, ObjectMadeWhileOutputIsOffIsDeletedInItsOwnCreation)
{
    scripted_deleted = 0;
    ASSERT_EQ(0, audio_enabled.load());
    new scripted_object({1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(1, scripted_deleted);
    EXPECT_EQ(0, xirr_audio_active_object_count());
    // stop_audio while off only logs; the lists stay as they are.
    qtest::set_log_level(2);
    stop_audio();
    EXPECT_TRUE(qtest::log_has("Error in stop_audio(), audio not enabled."));
}

TEST(Mixer, ReapWhileOnKeepsActiveObjects)
{
    scripted_deleted = 0;
    {
        atest::mixer_on on;
        new scripted_object({1, 2}, {1, 2});
        new scripted_object({}, {});
        int16_t l, r;
        mix_audio_sample(&l, &r);
        reap_audio_objects();
        EXPECT_EQ(1, scripted_deleted);
        EXPECT_EQ(1, xirr_audio_active_object_count());
    }
    EXPECT_EQ(2, scripted_deleted) << "output off: the active object goes too";
}

// ---- [the stream on a device] -------------------------------------------------------------------

static bool wait_until(const std::function<bool()> &done, int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(AudioStream, StartsAndStopsOnTheNullDevice)
{
    ASSERT_TRUE(qtest::write_file(qtest::path(".asoundrc"), "pcm.!default { type null }\n"));
    qtest::set_log_level(2);
    ASSERT_EQ(1, start_audio()) << qtest::log_text();
    EXPECT_TRUE(qtest::log_has("frames per buffer."));
    // A second start is refused whichever flag is still set.
    EXPECT_EQ(0, start_audio());
    EXPECT_TRUE(qtest::log_has("Error in start_audio(), startup already in progress.") ||
                qtest::log_has("Error in start_audio(), audio already enabled."));
    ASSERT_TRUE(wait_until([] { return audio_starting.load() == 0; }, 5000)) << "the callback never ran";
    EXPECT_EQ(0, start_audio());
    EXPECT_TRUE(qtest::log_has("Error in start_audio(), audio already enabled."));

    // A sound that never ends is mixed by the callback and stays in the active list (the null device
    // takes samples as fast as they come, so any sound of finite length could be over before the count
    // is read); stopping deletes it.
    endless_deleted = 0;
    auto *endless = new endless_object();
    EXPECT_EQ(1, xirr_audio_active_object_count());
    EXPECT_TRUE(wait_until([&] { return endless->calls.load() > 0; }, 5000)) << "the callback never mixed it";
    stop_audio();
    EXPECT_EQ(1, endless_deleted);
    EXPECT_EQ(0, audio_enabled.load());
    EXPECT_EQ(0, xirr_audio_active_object_count());
    EXPECT_EQ(0, xirr_audio_finished_object_count());

    // A stop that comes before the stream's first callback does not block every later start.
    ASSERT_EQ(1, start_audio());
    stop_audio();
    ASSERT_EQ(1, start_audio()) << qtest::log_text();
    stop_audio();

    // And release alone leaves the switch set for the exit path.
    ASSERT_EQ(1, start_audio());
    release_audio();
    EXPECT_EQ(1, audio_enabled.load());
    audio_enabled.store(0);
    reap_audio_objects();
}

TEST(AudioStream, FailedStartLeavesEverythingOff)
{
    // An ALSA configuration whose default device cannot be opened.
    ASSERT_TRUE(qtest::write_file(qtest::path(".asoundrc"), "pcm.!default { type hw card 77 }\n"));
    qtest::set_log_level(2);
    EXPECT_EQ(0, start_audio());
    EXPECT_TRUE(qtest::log_has("Error in start_audio_internal")) << qtest::log_text();
    EXPECT_EQ(0, audio_enabled.load());
    EXPECT_EQ(0, audio_starting.load());
    // Nothing half-open stays behind: objects made now are deleted at once, and a stop only logs.
    new xirr_audio_noise_tick();
    EXPECT_EQ(0, xirr_audio_active_object_count());
    stop_audio();
    EXPECT_TRUE(qtest::log_has("Error in stop_audio(), audio not enabled."));
}

TEST(AudioStream, CapturedOutputHoldsTheClickExactly)
{
    atest::fifo_capture capture(qtest::path("capture.fifo"));
    ASSERT_TRUE(capture.ready());
    ASSERT_TRUE(qtest::write_file(qtest::path(".asoundrc"), capture.asoundrc()));
    ASSERT_EQ(1, start_audio()) << qtest::log_text();
    ASSERT_TRUE(wait_until([] { return audio_starting.load() == 0; }, 5000));
    new xirr_audio_noise_tick();
    ASSERT_TRUE(wait_until([] { return xirr_audio_active_object_count() == 0; }, 5000));
    // Mixed is not yet played: wait until the device has taken the click and a little silence after it.
    auto click_played = [&] {
        std::string d = capture.data();
        size_t first = d.find_first_not_of('\0');
        return first != std::string::npos && d.size() > first + 4 * 1000;
    };
    EXPECT_TRUE(wait_until(click_played, 5000));
    stop_audio();
    capture.stop();

    std::string data = capture.data();
    ASSERT_GT(data.size(), 4u * 1024);
    std::vector<int16_t> s(data.size() / 2);
    memcpy(s.data(), data.data(), s.size() * 2);
    // The first sounding frame starts the click: 722, 355, -536 on both channels, 351 frames long,
    // with silence after it.
    size_t at = 0;
    while (at < s.size() && s[at] == 0) at++;
    ASSERT_LT(at + 2 * 400, s.size()) << "no sound captured";
    ASSERT_EQ(0u, at % 2);
    const int16_t start[] = {722, 355, -536, -308, 612};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(start[i], s[at + 2 * i]) << i;
        EXPECT_EQ(start[i], s[at + 2 * i + 1]) << i;
    }
    int sounding = 0;
    for (size_t i = at; i + 1 < s.size() && i < at + 2 * 400; i += 2) {
        ASSERT_EQ(s[i], s[i + 1]);
        if (i < at + 2 * 351) sounding++;
        else EXPECT_EQ(0, s[i]) << "after the click, frame " << (i - at) / 2;
    }
    EXPECT_EQ(351, sounding);
}
