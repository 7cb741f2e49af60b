// soundpack_test.cpp - "sound" records played from the pack: lookup order (the player's custom folder
// first), what is remembered after a failure, names that must never become paths, the registry's
// bounds, the limit of three players per sound, records that wait for the decoder thread, and the cache
// of decoded sounds with its byte budget.
#include <atomic>

#include "audio_fixture.h"
#include "audio_objects.h"
#include "debug_log.h"
#include "soundpack.h"

namespace {

const std::string tone = atest::sine_pcm(4410, 1, 440, 9000);        // 0.1 s mono
const std::string tone2 = atest::sine_pcm(4410, 2, 440, 9000);       // 0.1 s stereo

// A clock the test moves by hand (xirr_soundpack::set_clock), so lateness never depends on the machine.
std::atomic<int64_t> fake_now_us{1000000000};
int64_t fake_clock() { return fake_now_us.load(); }
// Installs the clock for a test's scope and gives the real one back after it.
struct fake_time {
    fake_time() { xirr_soundpack::set_clock(fake_clock); }
    ~fake_time() { xirr_soundpack::set_clock(nullptr); }
    void advance_ms(int64_t ms) { fake_now_us += ms * 1000; }
};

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
    // Looked for at every request (the same line three times: written once, then counted).
    EXPECT_EQ(3, atest::log_count("file 'soundpack/x/nopack.ogg' not found.")) << qtest::log_text();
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
    // Known keys are still found when full.
    EXPECT_EQ(made[17], xirr_soundpack::find_or_create_sound(("soundpack/n" + std::to_string(before + 17) + ".ogg").c_str()));

    // Full of effects that are failed or in use (each way an effect is kept): a new name is refused.
    for (size_t i = 0; i < made.size(); i++) {
        switch (i % 3) {
        case 0: made[i]->state = XIRR_SOUND_FAILED; break;
        case 1: made[i]->waiting = 1; break;
        default: made[i]->playout_count = 1; break;
        }
    }
    EXPECT_EQ(nullptr, xirr_soundpack::find_or_create_sound("soundpack/one-more.ogg"));
    EXPECT_EQ(XIRR_SOUND_REGISTRY_MAX, xirr_soundpack::registry_count());
    qtest::set_log_level(1);
    xirr_soundpack::parse_audio_tag("one-more");
    EXPECT_TRUE(qtest::log_has("could not create sound effect for name 'soundpack/one-more.ogg'"));
    EXPECT_TRUE(qtest::log_has("no sound available for 'one-more'"));

    // Two of them become idle, as a lookup that finds no file leaves them: the one idle longer goes first,
    // the registry stays at its bound, and the dropped name comes back as a new effect when asked for
    // again.
    const int older = 200, newer = 100;
    for (int i : {older, newer}) {
        made[i]->state = XIRR_SOUND_UNTRIED;
        made[i]->waiting = 0;
        made[i]->playout_count = 0;
        EXPECT_EQ(nullptr, xirr_soundpack::get_sound_data(("n" + std::to_string(before + i)).c_str()));
    }
    const std::string older_key = "soundpack/n" + std::to_string(before + older) + ".ogg";
    const std::string newer_key = "soundpack/n" + std::to_string(before + newer) + ".ogg";
    sound_effect *first = xirr_soundpack::find_or_create_sound("soundpack/new-1.ogg");
    ASSERT_NE(nullptr, first);
    first->waiting = 1;  // a request waits for it: kept from now on
    EXPECT_EQ(XIRR_SOUND_REGISTRY_MAX, xirr_soundpack::registry_count());
    EXPECT_EQ(made[newer], xirr_soundpack::find_or_create_sound(newer_key.c_str())) << "the newer idle effect stays";
    sound_effect *second = xirr_soundpack::find_or_create_sound("soundpack/new-2.ogg");
    ASSERT_NE(nullptr, second) << "takes the newer one's place";
    second->waiting = 1;
    EXPECT_EQ(first, xirr_soundpack::find_or_create_sound("soundpack/new-1.ogg"));
    EXPECT_EQ(XIRR_SOUND_REGISTRY_MAX, xirr_soundpack::registry_count());
    // Both idle effects are gone now: asking for the older name again finds no room.
    EXPECT_EQ(nullptr, xirr_soundpack::find_or_create_sound(older_key.c_str()));
    // The kept effects were not touched.
    EXPECT_EQ(made[17], xirr_soundpack::find_or_create_sound(("soundpack/n" + std::to_string(before + 17) + ".ogg").c_str()));
}

// A server that asks for twice as many names of files that do not exist as the registry holds: the
// first fill it with names that were never found, the rest take their places as ticks pass; a sound first
// asked for after them is still looked up and plays.
TEST(SoundPack, SoundFirstAskedAfterManyMissingNamesStillPlays)
{
    ASSERT_TRUE(atest::put_ogg("soundpack/ui/chime.ogg", tone, 1));
    atest::mixer_on on;
    for (int i = 0; i < 2 * XIRR_SOUND_REGISTRY_MAX; i++) {
        xirr_soundpack::parse_audio_tag(("missing/m" + std::to_string(i)).c_str());
        if (i % 256 == 255) ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(120000));
    }
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(120000));
    EXPECT_EQ(XIRR_SOUND_REGISTRY_MAX, xirr_soundpack::registry_count());

    qtest::clear_log();
    qtest::set_log_level(1);
    xirr_soundpack::parse_audio_tag("ui/chime");
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    sound_effect *chime = xirr_soundpack::find_or_create_sound("soundpack/ui/chime.ogg");
    ASSERT_NE(nullptr, chime);
    EXPECT_EQ(XIRR_SOUND_PACK, chime->state);
    EXPECT_EQ(1, chime->playout_count);
    EXPECT_EQ(1, xirr_audio_active_object_count());
    EXPECT_FALSE(qtest::log_has("could not create sound effect")) << qtest::log_text();
    EXPECT_LE(xirr_soundpack::registry_count(), XIRR_SOUND_REGISTRY_MAX);
}

TEST(SoundPack, RecordPlaysTheFirstWordAtMostThreeAtOnce)
{
    qtest::set_log_level(3);
    ASSERT_TRUE(atest::put_ogg("soundpack/combat/hit1.ogg", tone, 1));
    atest::mixer_on on;
    xirr_soundpack::parse_audio_tag("combat/hit1 with more words\tand a tab");
    sound_effect *e = xirr_soundpack::find_or_create_sound("soundpack/combat/hit1.ogg");
    ASSERT_NE(nullptr, e);
    // The record returned before the decode: only the main thread changes an effect, so nothing is
    // loaded or playing until the decoder's result is taken in.
    EXPECT_EQ(nullptr, e->data);
    EXPECT_EQ(1, e->decoding);
    EXPECT_EQ(0, xirr_audio_active_object_count());
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    EXPECT_EQ(1, e->playout_count);
    EXPECT_EQ(0, e->decoding);
    EXPECT_TRUE(qtest::log_has("sound 'soundpack/combat/hit1.ogg' is being decoded; it plays when ready."));
    // In memory now: the next records play at once, without the decoder.
    xirr_soundpack::parse_audio_tag("combat/hit1");
    xirr_soundpack::parse_audio_tag("combat/hit1");
    EXPECT_EQ(3, e->playout_count);
    EXPECT_EQ(3, xirr_audio_active_object_count());
    xirr_soundpack::parse_audio_tag("combat/hit1");
    EXPECT_EQ(3, e->playout_count);
    EXPECT_TRUE(qtest::log_has("too many simultaneous playouts of 'soundpack/combat/hit1.ogg'"));

    // The mixer plays the clip: the first frame is the faded-in 0, then the data itself.
    int16_t l, r;
    mix_audio_sample(&l, &r);
    EXPECT_EQ(0, l);
    for (int i = 0; i < 4409; i++) mix_audio_sample(&l, &r);
    mix_audio_sample(&l, &r);  // all three end here
    EXPECT_EQ(0, xirr_audio_active_object_count());
    EXPECT_EQ(3, e->playout_count) << "ended, not yet reaped";
    // The next request reaps first, so it plays.
    xirr_soundpack::parse_audio_tag("combat/hit1");
    EXPECT_EQ(1, e->playout_count);

    // Without data the name is empty; a missing sound is reported with the whole data.
    qtest::clear_log();
    qtest::set_log_level(1);
    xirr_soundpack::parse_audio_tag(" starts with a space");
    xirr_soundpack::parse_audio_tag(nullptr);
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    EXPECT_EQ(2, atest::log_count("no sound available for ''")) << qtest::log_text();
}

TEST(SoundPack, RecordsWaitingForTheDecoderPlayWhenReadyOrAreDropped)
{
    qtest::set_log_level(3);
    ASSERT_TRUE(atest::put_ogg("soundpack/ui/bell.ogg", tone, 1));
    ASSERT_TRUE(atest::put_ogg("soundpack/ui/late.ogg", tone2, 2));
    atest::mixer_on on;

    // Five records in a row for a sound not in memory: three play (waiting for the decode, or at once
    // if it was taken in meanwhile), the rest are dropped, and one lookup serves them all.
    for (int i = 0; i < 5; i++) xirr_soundpack::parse_audio_tag("ui/bell");
    sound_effect *bell = xirr_soundpack::find_or_create_sound("soundpack/ui/bell.ogg");
    ASSERT_NE(nullptr, bell);
    EXPECT_EQ(2, atest::log_count("too many simultaneous playouts of 'soundpack/ui/bell.ogg'"));
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    EXPECT_EQ(3, bell->playout_count);
    EXPECT_EQ(0, bell->waiting);
    EXPECT_EQ(1, atest::log_count("loaded sound 'soundpack/ui/bell.ogg'"));

    // A record whose sound was ready only after the late limit is dropped, not played behind its text:
    // decoded in time, taken in 1.5 s later.
    {
        fake_time clock;
        xirr_soundpack::parse_audio_tag("ui/late");
        ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000, 0));
        clock.advance_ms(1500);
        xirr_soundpack::poll();
    }
    sound_effect *late = xirr_soundpack::find_or_create_sound("soundpack/ui/late.ogg");
    ASSERT_NE(nullptr, late);
    EXPECT_NE(nullptr, late->data) << "decoded and kept";
    EXPECT_EQ(0, late->playout_count);
    EXPECT_TRUE(qtest::log_has("sound 'ui/late' was ready 1500 ms after it was asked for: too late, not played."))
        << qtest::log_text();
    // Now in memory, it plays at once whatever the clock.
    xirr_soundpack::parse_audio_tag("ui/late");
    EXPECT_EQ(1, late->playout_count);

    // A sound that is missing, or refused, is reported when its lookup ends, once per waiting record;
    // the missing one is looked for again by the next record, the refused one never.
    ASSERT_TRUE(atest::put_ogg("soundpack/ui/odd.ogg", atest::sine_pcm(4800, 1, 440, 9000, 48000), 1, 48000));
    qtest::clear_log();
    xirr_soundpack::parse_audio_tag("ui/nowhere");
    xirr_soundpack::parse_audio_tag("ui/nowhere");
    xirr_soundpack::parse_audio_tag("ui/odd");
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    EXPECT_EQ(2, atest::log_count("no sound available for 'ui/nowhere'"));
    EXPECT_EQ(1, atest::log_count("no sound available for 'ui/odd'"));
    xirr_soundpack::parse_audio_tag("ui/nowhere");
    xirr_soundpack::parse_audio_tag("ui/odd");
    EXPECT_EQ(2, atest::log_count("no sound available for 'ui/odd'")) << "refused at once, no new lookup";
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    EXPECT_EQ(3, atest::log_count("no sound available for 'ui/nowhere'"));
    EXPECT_EQ(1, atest::log_count("had unusable sample rate 48000"));
}

// Many new sounds asked for at once queue behind the one decoder. It takes the newest request first and
// does not decode a sound whose requests are all past the late limit by the time it would start (they
// would be dropped anyway, and decoding them would make the next ones late too); those requests are
// dropped with a line each, and the sound is decoded when asked for again. The decoder is held while
// the requests line up and the clock is moved by hand, so nothing depends on the machine's speed.
TEST(SoundPack, DecoderTakesTheNewestFirstAndSkipsSoundsAlreadyLate)
{
    qtest::set_log_level(3);
    const char *names[] = {"queue/a", "queue/b", "queue/c", "queue/d", "queue/e", "queue/f", "queue/g"};
    for (const char *n : names) ASSERT_TRUE(atest::put_ogg(std::string("soundpack/") + n + ".ogg", tone, 1));
    auto effect = [](const char *n) { return xirr_soundpack::find_or_create_sound((std::string("soundpack/") + n + ".ogg").c_str()); };
    auto loaded_at = [](const char *n) { return qtest::log_text().find(std::string("loaded sound 'soundpack/") + n + ".ogg'"); };
    atest::mixer_on on;
    fake_time clock;
    xirr_soundpack::hold_decoder(1);
    // a, b and c at once; g 100 ms later; d, e and a again at 600 ms; f at 700 ms; the decoder free at
    // 1100 ms: a's first request, b and c are then 1100 ms old (late), g 1000 ms (at the limit: in time).
    for (const char *n : {"queue/a", "queue/b", "queue/c"}) xirr_soundpack::parse_audio_tag(n);
    clock.advance_ms(100);
    xirr_soundpack::parse_audio_tag("queue/g");
    clock.advance_ms(500);
    for (const char *n : {"queue/d", "queue/e", "queue/a"}) xirr_soundpack::parse_audio_tag(n);
    clock.advance_ms(100);
    xirr_soundpack::parse_audio_tag("queue/f");
    clock.advance_ms(400);
    xirr_soundpack::hold_decoder(0);
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));

    // Newest first: f, then a (asked again after d and e), e, d, g; b and c never.
    for (const char *n : {"queue/f", "queue/a", "queue/e", "queue/d", "queue/g"}) {
        ASSERT_NE(std::string::npos, loaded_at(n)) << n << "\n" << qtest::log_text();
        EXPECT_EQ(1, effect(n)->playout_count) << n;
    }
    EXPECT_LT(loaded_at("queue/f"), loaded_at("queue/a"));
    EXPECT_LT(loaded_at("queue/a"), loaded_at("queue/e"));
    EXPECT_LT(loaded_at("queue/e"), loaded_at("queue/d"));
    EXPECT_LT(loaded_at("queue/d"), loaded_at("queue/g"));
    for (const char *n : {"queue/b", "queue/c"}) {
        EXPECT_EQ(std::string::npos, loaded_at(n)) << n << " decoded though every request for it was late";
        EXPECT_EQ(nullptr, effect(n)->data) << n;
        EXPECT_EQ(XIRR_SOUND_UNTRIED, effect(n)->state) << n;
        EXPECT_EQ(0, effect(n)->waiting) << n;
        EXPECT_EQ(1, atest::log_count(std::string("sound '") + n +
                                      "' was still waiting for the decoder 1100 ms after it was asked for: too late, "
                                      "not decoded or played."))
            << qtest::log_text();
    }
    // a's first request was late when its sound was ready; its second plays.
    EXPECT_EQ(1, atest::log_count("sound 'queue/a' was ready 1100 ms after it was asked for: too late, not played."));
    EXPECT_EQ(0, atest::log_count("no sound available")) << "late is not missing";
    EXPECT_EQ(5 * 4410 * 2, xirr_soundpack::cache_bytes());

    // A sound skipped as late is looked up again by its next request, and plays.
    xirr_soundpack::parse_audio_tag("queue/b");
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    EXPECT_EQ(1, effect("queue/b")->playout_count);
    EXPECT_EQ(1, atest::log_count("loaded sound 'soundpack/queue/b.ogg'"));
}

TEST(SoundPack, DecodedSoundsBeyondTheBudgetAreFreedLeastRecentlyPlayedFirstButNeverWhilePlaying)
{
    qtest::set_log_level(3);
    const char *names[] = {"cache/a", "cache/b", "cache/c", "cache/d"};
    for (const char *n : names) ASSERT_TRUE(atest::put_ogg(std::string("soundpack/") + n + ".ogg", tone, 1));
    const int64_t clip = 4410 * 2;               // bytes of each decoded sound
    xirr_soundpack::set_cache_budget(2 * clip);  // room for two
    atest::mixer_on on;
    auto effect = [](const char *n) { return xirr_soundpack::find_or_create_sound((std::string("soundpack/") + n + ".ogg").c_str()); };
    auto play = [](const char *n) {
        xirr_soundpack::parse_audio_tag(n);
        ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    };
    auto finish_all = [] {
        int16_t l, r;
        for (int i = 0; i < 4411 && xirr_audio_active_object_count(); i++) mix_audio_sample(&l, &r);
        ASSERT_EQ(0, xirr_audio_active_object_count());
        reap_audio_objects();
    };

    // a and b are playing when c arrives: nothing can be freed, so the cache holds three for now.
    play("cache/a");
    play("cache/b");
    play("cache/c");
    EXPECT_EQ(1, effect("cache/a")->playout_count);
    EXPECT_EQ(3 * clip, xirr_soundpack::cache_bytes());
    for (const char *n : {"cache/a", "cache/b", "cache/c"}) EXPECT_NE(nullptr, effect(n)->data) << n;

    // Once they end, the next load frees down to the budget: the least recently played go first, and
    // a played again just now stays.
    finish_all();
    xirr_soundpack::parse_audio_tag("cache/a");
    EXPECT_EQ(1, effect("cache/a")->playout_count) << "in memory: played at once";
    finish_all();
    play("cache/d");
    EXPECT_EQ(2 * clip, xirr_soundpack::cache_bytes());
    EXPECT_EQ(nullptr, effect("cache/b")->data);
    EXPECT_EQ(nullptr, effect("cache/c")->data);
    EXPECT_EQ(XIRR_SOUND_UNTRIED, effect("cache/b")->state);
    EXPECT_NE(nullptr, effect("cache/a")->data);
    EXPECT_NE(nullptr, effect("cache/d")->data);
    EXPECT_TRUE(qtest::log_has("freed sound 'soundpack/cache/b.ogg' from memory"));

    // A freed sound is decoded again when asked for, and plays.
    finish_all();
    play("cache/b");
    EXPECT_EQ(1, effect("cache/b")->playout_count);
    EXPECT_EQ(2, atest::log_count("loaded sound 'soundpack/cache/b.ogg'"));
    EXPECT_EQ(2 * clip, xirr_soundpack::cache_bytes());

    // A sound freed from memory holds nothing worth keeping: in a registry full of sounds in use, it gives
    // way to a new name, and the loaded sounds stay.
    finish_all();
    for (int i = 0; xirr_soundpack::registry_count() < XIRR_SOUND_REGISTRY_MAX; i++) {
        sound_effect *e = xirr_soundpack::find_or_create_sound(("soundpack/busy/k" + std::to_string(i) + ".ogg").c_str());
        ASSERT_NE(nullptr, e);
        e->waiting = 1;  // as if a request waited for its lookup
    }
    EXPECT_NE(nullptr, xirr_soundpack::find_or_create_sound("soundpack/cache/new.ogg"));
    EXPECT_EQ(XIRR_SOUND_REGISTRY_MAX, xirr_soundpack::registry_count());
    for (const char *n : {"cache/b", "cache/d"}) EXPECT_NE(nullptr, effect(n)->data) << n;
}
