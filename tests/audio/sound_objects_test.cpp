// sound_objects_test.cpp - the sound objects' samples (the click, the bump, white noise, the memory
// players) and the players' hold on their owner, pulled directly with the mixer switched on and no stream.
#include "audio_fixture.h"
#include "audio_objects.h"
#include "soundpack.h"

namespace {

// Keeps the samples from every call that returned true, and counts every call, including the last
// one that returned false, so an object that ends before the limit gives calls one more than the
// number of samples.
struct pulled {
    std::vector<int16_t> left, right;
    int calls = 0;
};

// Calls get_sample until it ends (at most limit calls); only valid samples are kept.
pulled pull(xirr_audio_object *o, int limit = 100000)
{
    pulled p;
    for (; p.calls < limit;) {
        int16_t l = 0, r = 0;
        p.calls++;
        // The sample from the call that reports the end is dropped, so l and r from it never reach
        // the vectors.
        if (!o->get_sample(&l, &r)) break;
        p.left.push_back(l);
        p.right.push_back(r);
    }
    return p;
}

}  // namespace

TEST(SoundObjects, ClickIsTheSameFixedNoiseBurstEveryTime)
{
    atest::mixer_on on;
    auto *first = new xirr_audio_noise_tick();
    pulled a = pull(first);
    // The 352nd call is the one that reports the end, after 351 samples.
    ASSERT_EQ(351u, a.left.size());
    EXPECT_EQ(352, a.calls);
    const int16_t start[] = {722, 355, -536, -308, 612};
    for (int i = 0; i < 5; i++) EXPECT_EQ(start[i], a.left[(size_t)i]) << i;
    EXPECT_EQ(a.left, a.right);
    EXPECT_EQ(-2583, *std::min_element(a.left.begin(), a.left.end()));
    EXPECT_EQ(2721, *std::max_element(a.left.begin(), a.left.end()));
    // A second tick object gives the same samples as the first, so the burst is fixed and not
    // drawn anew for each object.
    pulled b = pull(new xirr_audio_noise_tick());
    EXPECT_EQ(a.left, b.left);
    // The buttons' hook makes the same click (the two pulled above have ended: the mixer drops them).
    int32_t before = xirr_audio_active_object_count();
    xirr_audio_play_click_tick();
    ASSERT_EQ(before + 1, xirr_audio_active_object_count());
    std::vector<int16_t> c;
    // With only the click in the mixer, its 351 mixed frames must match the samples pulled
    // directly above.
    for (int i = 0; i < 351; i++) {
        int16_t l, r;
        mix_audio_sample(&l, &r);
        c.push_back(l);
    }
    EXPECT_EQ(a.left, c);
}

TEST(SoundObjects, WallBumpIsA99HzTriangle)
{
    atest::mixer_on on;
    pulled p = pull(new xirr_audio_wall_bump());
    ASSERT_EQ(660u, p.left.size());
    EXPECT_EQ(p.left, p.right);
    // The samples rise by 74 each step, so left[i] is 74 x (i + 1) up to the peak 74 x 111 = 8214
    // at index 110, then fall by 74; one period is 4 x 111 = 444 samples.
    EXPECT_EQ(74, p.left[0]);
    EXPECT_EQ(148, p.left[1]);
    EXPECT_EQ(8214, p.left[110]);
    EXPECT_EQ(8140, p.left[111]);
    EXPECT_EQ(8214, *std::max_element(p.left.begin(), p.left.end()));
    EXPECT_EQ(-8214, *std::min_element(p.left.begin(), p.left.end()));
    for (size_t i = 0; i + 444 < p.left.size(); i++) ASSERT_EQ(p.left[i], p.left[i + 444]) << i;
}

TEST(SoundObjects, WhiteNoiseLengthRangeAndIndependentChannels)
{
    atest::mixer_on on;
    pulled p = pull(new xirr_audio_white_noise(10));
    EXPECT_EQ(440u, p.left.size());
    EXPECT_EQ(441, p.calls);
    pulled q = pull(new xirr_audio_white_noise(1000));
    // The bounds -2048 and 2047 are checked over both channels together, and fewer than 200 equal
    // pairs out of 44099 shows the two channels are not copies of each other.
    ASSERT_EQ(44099u, q.left.size());
    int16_t lo = 0, hi = 0;
    long same = 0;
    for (size_t i = 0; i < q.left.size(); i++) {
        lo = std::min({lo, q.left[i], q.right[i]});
        hi = std::max({hi, q.left[i], q.right[i]});
        same += q.left[i] == q.right[i];
    }
    EXPECT_EQ(-2048, lo);
    EXPECT_EQ(2047, hi);
    EXPECT_LT(same, 200) << "channels drawn independently";
}

TEST(SoundObjects, MemoryPlayersPlayWholeSamplesOnly)
{
    atest::mixer_on on;
    // Read as 16-bit little-endian words, the bytes give 1, -1, 0x2010 and 0x4030; a mono sample
    // takes 2 bytes and a stereo frame 4, so length 5 plays 2 mono samples, length 11 plays 2
    // stereo frames, and any trailing partial sample or frame is not played.
    const uint8_t bytes[] = {0x01, 0x00, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
    struct row { bool stereo; int64_t length; std::vector<int16_t> left, right; } rows[] = {
        {false, 5, {1, -1}, {1, -1}},
        {false, 4, {1, -1}, {1, -1}},
        {false, 1, {}, {}},
        {false, 0, {}, {}},
        {true, 10, {1, 0x2010}, {-1, 0x4030}},
        {true, 11, {1, 0x2010}, {-1, 0x4030}},
        {true, 7, {1}, {-1}},
        {true, 0, {}, {}},
    };
    for (const row &r : rows) {
        xirr_audio_object *o = r.stereo ? (xirr_audio_object *)new xirr_audio_playout_stereo_memory(bytes, r.length, nullptr)
                                        : (xirr_audio_object *)new xirr_audio_playout_mono_memory(bytes, r.length, nullptr);
        pulled p = pull(o);
        EXPECT_EQ(r.left, p.left) << (r.stereo ? "stereo " : "mono ") << r.length;
        EXPECT_EQ(r.right, p.right) << (r.stereo ? "stereo " : "mono ") << r.length;
    }
}

TEST(SoundObjects, PlayersHoldTheirOwnerWhileTheyLive)
{
    sound_effect owner;
    const uint8_t bytes[8] = {1, 0, 2, 0, 3, 0, 4, 0};
    // Output off: made and deleted at once, the count goes up and back down.
    new xirr_audio_playout_mono_memory(bytes, sizeof bytes, &owner);
    EXPECT_EQ(0, owner.playout_count);
    EXPECT_EQ(0, xirr_audio_active_object_count());
    {
        atest::mixer_on on;
        new xirr_audio_playout_mono_memory(bytes, sizeof bytes, &owner);
        new xirr_audio_playout_stereo_memory(bytes, sizeof bytes, &owner);
        EXPECT_EQ(2, owner.playout_count);
        int16_t l, r;
        // 8 bytes hold 4 mono samples or 2 stereo frames, so both players have ended within these
        // 5 frames; the owner's count only drops when they are reaped.
        for (int i = 0; i < 5; i++) mix_audio_sample(&l, &r);
        EXPECT_EQ(2, owner.playout_count) << "ended but not reaped yet";
        reap_audio_objects();
        EXPECT_EQ(0, owner.playout_count);
    }
}
