// soundpack_test.cpp - "sound" records played from the pack: lookup order (the player's custom folder
// first), what is remembered after a failure, names that must never become paths, the registry's
// bounds, and the limit of three players per sound.
#include "audio_fixture.h"
#include "audio_objects.h"
#include "debug_log.h"
#include "soundpack.h"

namespace {

const std::string tone = atest::sine_pcm(4410, 1, 440, 9000);        // 0.1 s mono
const std::string tone2 = atest::sine_pcm(4410, 2, 440, 9000);       // 0.1 s stereo

}  // namespace

TEST(SoundPack, CustomFolderFirstThenThePack)
{
    qtest::set_log_level(3);
    ASSERT_TRUE(atest::put_ogg("soundpack/combat/hit1.ogg", tone, 1));
    ASSERT_TRUE(atest::put_ogg("soundpack/custom/hit1.ogg", tone2, 2));
    ASSERT_TRUE(atest::put_ogg("soundpack/combat/miss.ogg", tone, 1));
    ASSERT_TRUE(atest::put_ogg("soundpack/custom/bell.ogg", tone2, 2));  // a name without "/"

    sound_effect *hit = xirr_soundpack::get_sound_data("combat/hit1");
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(XIRR_SOUND_CUSTOM, hit->state);
    EXPECT_EQ(2, hit->channels);
    EXPECT_STREQ("soundpack/combat/hit1.ogg", hit->name);
    EXPECT_TRUE(qtest::log_has("got custom sound 'combat/hit1'"));

    sound_effect *miss = xirr_soundpack::get_sound_data("combat/miss");
    ASSERT_NE(nullptr, miss);
    EXPECT_EQ(XIRR_SOUND_PACK, miss->state);
    EXPECT_EQ(1, miss->channels);
    EXPECT_EQ(4410 * 2, miss->size);
    EXPECT_TRUE(qtest::log_has("unable to open custom soundpack file 'soundpack/combat/miss.ogg'"));
    EXPECT_TRUE(qtest::log_has("loaded sound 'soundpack/combat/miss.ogg'"));

    sound_effect *bell = xirr_soundpack::get_sound_data("bell");
    ASSERT_NE(nullptr, bell);
    EXPECT_EQ(XIRR_SOUND_CUSTOM, bell->state);

    // Loaded once: the same effect every time, the file no longer read.
    unlink((atest::config_dir() + "/soundpack/combat/miss.ogg").c_str());
    EXPECT_EQ(miss, xirr_soundpack::get_sound_data("combat/miss"));
    EXPECT_EQ(3, xirr_soundpack::registry_count());
}

TEST(SoundPack, FailuresAreRememberedMissingFilesAreNot)
{
    qtest::set_log_level(3);
    // A 48000 Hz pack file is refused once and never decoded again.
    ASSERT_TRUE(atest::put_ogg("soundpack/odd/rate.ogg", atest::sine_pcm(4800, 1, 440, 9000, 48000), 1, 48000));
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data("odd/rate"));
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data("odd/rate"));
    EXPECT_EQ(1, atest::log_count("had unusable sample rate 48000"));

    // A missing file is looked for at every request, and found once it arrives.
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data("late/arrival"));
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data("late/arrival"));
    EXPECT_EQ(2, atest::log_count("file 'soundpack/late/arrival.ogg' not found."));
    ASSERT_TRUE(atest::put_ogg("soundpack/late/arrival.ogg", tone, 1));
    EXPECT_NE(nullptr, xirr_soundpack::get_sound_data("late/arrival"));

    // A bad custom file falls back to the pack in the same request ...
    ASSERT_TRUE(atest::put_ogg("soundpack/custom/fallback.ogg", atest::sine_pcm(4800, 1, 440, 9000, 48000), 1, 48000));
    ASSERT_TRUE(atest::put_ogg("soundpack/ui/fallback.ogg", tone, 1));
    sound_effect *e = xirr_soundpack::get_sound_data("ui/fallback");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(XIRR_SOUND_PACK, e->state);

    // ... and while the pack has no file for it, the bad custom file is not decoded on every request.
    ASSERT_TRUE(atest::put_ogg("soundpack/custom/nopack.ogg", std::string(), 1));  // no samples: bad
    qtest::clear_log();
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data("x/nopack"));
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data("x/nopack"));
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data("x/nopack"));
    EXPECT_EQ(1, atest::log_count("bad file format for")) << qtest::log_text();
    xirr_client_debug_log_end_repeats();  // the same line three times: written once, then counted
    EXPECT_EQ(1, atest::log_count("file 'soundpack/x/nopack.ogg' not found.\n(last line repeated 2 more times)\n"))
        << qtest::log_text();
}

TEST(SoundPack, HostileNamesNeverBecomePaths)
{
    // A playable file just outside the pack, and one in its temporary folder.
    ASSERT_TRUE(atest::put_ogg("outside.ogg", tone, 1));
    ASSERT_TRUE(atest::put_ogg("soundpack/tmp/update.ogg", tone, 1));
    ASSERT_TRUE(atest::put_ogg("soundpack/real.ogg", tone, 1));
    const std::string abs = atest::config_dir() + "/outside";
    const char *names[] = {"../outside", "a/../../outside", "custom/../../outside", "x/../outside",
                           "tmp/update", "a//b", "a\\..\\outside", "a/./b", ".", "..", "x/\x01y", abs.c_str()};
    for (const char *name : names) EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data(name)) << name;
    // The checks do not refuse ordinary names.
    EXPECT_NE(nullptr, xirr_soundpack::get_sound_data("real"));

    // A key longer than the registry holds is refused, never cut into another sound's key.
    std::string longname(986, 'a');  // "soundpack/" + 986 + ".ogg" = 1000 characters
    EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data(longname.c_str()));
    std::string fits(XIRR_SOUND_NAME_MAX, 'k');
    sound_effect *e = xirr_soundpack::find_or_create_sound(fits.c_str());
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(fits, e->name);
    EXPECT_EQ(nullptr, xirr_soundpack::find_or_create_sound((fits + "k").c_str()));
    EXPECT_EQ(nullptr, xirr_soundpack::find_or_create_sound((fits + "x").c_str()));
}

TEST(SoundPack, RegistryIsHashedAndBounded)
{
    int32_t before = xirr_soundpack::registry_count();
    std::vector<sound_effect *> made;
    for (int i = before; i < XIRR_SOUND_REGISTRY_MAX; i++) {
        sound_effect *e = xirr_soundpack::find_or_create_sound(("soundpack/n" + std::to_string(i) + ".ogg").c_str());
        ASSERT_NE(nullptr, e) << i;
        made.push_back(e);
    }
    EXPECT_EQ(XIRR_SOUND_REGISTRY_MAX, xirr_soundpack::registry_count());
    // Known keys are still found when full; new ones are refused.
    EXPECT_EQ(made[17], xirr_soundpack::find_or_create_sound(("soundpack/n" + std::to_string(before + 17) + ".ogg").c_str()));
    EXPECT_EQ(nullptr, xirr_soundpack::find_or_create_sound("soundpack/one-more.ogg"));
    qtest::set_log_level(1);
    xirr_soundpack::parse_audio_tag("one-more");
    EXPECT_TRUE(qtest::log_has("could not create sound effect for name 'soundpack/one-more.ogg'"));
    EXPECT_TRUE(qtest::log_has("no sound available for 'one-more'"));
}

TEST(SoundPack, RecordPlaysTheFirstWordAtMostThreeAtOnce)
{
    qtest::set_log_level(3);
    ASSERT_TRUE(atest::put_ogg("soundpack/combat/hit1.ogg", tone, 1));
    atest::mixer_on on;
    xirr_soundpack::parse_audio_tag("combat/hit1 with more words\tand a tab");
    sound_effect *e = xirr_soundpack::get_sound_data("combat/hit1");
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1, e->playout_count);
    xirr_soundpack::parse_audio_tag("combat/hit1");
    xirr_soundpack::parse_audio_tag("combat/hit1");
    EXPECT_EQ(3, e->playout_count);
    EXPECT_EQ(3, audio_active_object_count());
    xirr_soundpack::parse_audio_tag("combat/hit1");
    EXPECT_EQ(3, e->playout_count);
    EXPECT_TRUE(qtest::log_has("too many simultaneous playouts of 'soundpack/combat/hit1.ogg'"));

    // The mixer plays the clip: the first frame is the faded-in 0, then the data itself.
    int16_t l, r;
    mix_audio_sample(&l, &r);
    EXPECT_EQ(0, l);
    for (int i = 0; i < 4409; i++) mix_audio_sample(&l, &r);
    mix_audio_sample(&l, &r);  // all three end here
    EXPECT_EQ(0, audio_active_object_count());
    EXPECT_EQ(3, e->playout_count) << "ended, not yet reaped";
    // The next request reaps first, so it plays.
    xirr_soundpack::parse_audio_tag("combat/hit1");
    EXPECT_EQ(1, e->playout_count);

    // Without data the name is empty; a missing sound is reported with the whole data.
    qtest::clear_log();
    qtest::set_log_level(1);
    xirr_soundpack::parse_audio_tag(" starts with a space");
    EXPECT_TRUE(qtest::log_has("no sound available for ' starts with a space'"));
    xirr_soundpack::parse_audio_tag(nullptr);
    EXPECT_TRUE(qtest::log_has("no sound available for ''"));
}
