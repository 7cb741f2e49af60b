// audio_e2e.cpp - sound in the quillet process against morvane-sim: the sound pack arrives from the
// sim's web host after start-up and a "sound" record plays it (the audio goes to a file device in the
// client's private HOME, read at a real device's pace, and the capture is compared sample by sample with the decoded pack file); and a
// client whose device cannot be opened switches sound off and says so in its status line.
#include <vector>

#include "../audio/fifo_capture.h"
#include "audio_output.h"
#include "ogg_decode.h"
#include "sim_harness.h"

using namespace e2e;

namespace {

// The client's HOME with an ALSA configuration in it (made before the client starts).
std::string prepare_home(const std::string &name, const std::string &asoundrc)
{
    std::string home = qtest::path(name);
    mkdir(home.c_str(), 0700);
    EXPECT_TRUE(qtest::write_file(home + "/.asoundrc", asoundrc));
    return home;
}

std::string status_line(const sim_process &sim)
{
    size_t at = sim.out.find("game 1 recv qxlstatus ");
    if (at == std::string::npos) return "";
    at += std::string("game 1 recv ").size();
    return sim.out.substr(at, sim.out.find('\n', at) - at);
}

bool wait_for_file(const std::string &path, int quiet_ms)
{
    qtest::helper_wait wait{std::chrono::milliseconds(quiet_ms)};
    while (access(path.c_str(), R_OK) != 0) {
        if (!wait.go_on()) return false;
        usleep(100000);
    }
    return true;
}

}  // namespace

TEST(AudioE2E, SoundPackArrivesAfterStartUpAndASoundRecordPlaysIt)
{
    NEED_CLIENT();
    atest::fifo_capture capture(qtest::path("capture.fifo"));
    ASSERT_TRUE(capture.ready());
    std::string home = prepare_home("client-home", capture.asoundrc());
    // Logged in at once; the sound is asked for only once the updater's first pass (3 s after start, on its
    // own thread) has put the pack in place: the test makes the file "go" when it has seen that.
    std::string go = qtest::path("go");
    std::string script = write_script("sound.script",
                                      "expect-prefix _Quillet \nrecord login Kestrel\ntimeout 90000\n"
                                      "wait-file " + go + "\nrecord sound ui/chime trailing words\nwait 60000\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv _Quillet ", 60000)) << sim.out;
    ASSERT_TRUE(sim.wait_for("game 1 recv qxlstatus ", 10000)) << sim.out;
    EXPECT_EQ(0u, status_line(sim).find("qxlstatus 1")) << "sound on: " << status_line(sim);

    // The updater fetched the whole pack from the sim's web host.
    std::string pack = home + "/Library/Morvane/soundpack/";
    ASSERT_TRUE(wait_for_file(pack + "ui/chime.ogg", 30000)) << sim.out;
    ASSERT_TRUE(sim.wait_for("http GET /soundpack/file_manifest_audio.txt.gz 200", 5000)) << sim.out;
    // The local manifest is saved at the end of the pass.
    for (qtest::helper_wait wait{std::chrono::seconds(20)};
         qtest::read_file(pack + "update_manifest.lst").find("ui/chime.ogg") == std::string::npos && wait.go_on();)
        usleep(100000);
    ASSERT_NE(qtest::read_file(pack + "update_manifest.lst").find("ui/chime.ogg"), std::string::npos);

    // What the client must play: the pack file decoded, faded over 5 ms at both ends, and soft-clipped
    // by the mixer, on both channels.
    decoded_clip clip;
    ASSERT_EQ(XIRR_OGG_DECODED, xirr_ogg_decode_from_file_to_memory((pack + "ui/chime.ogg").c_str(), 1764000, &clip));
    ASSERT_EQ(1, clip.channels);
    xirr_ogg_fade_in(&clip, 5);
    xirr_ogg_fade_out(&clip, 5);
    std::vector<int16_t> expect((size_t)clip.size / 2);
    for (size_t i = 0; i < expect.size(); i++)
        expect[i] = (int16_t)xirr_audio_soft_clip((int16_t)(uint16_t)(clip.data[2 * i] | (clip.data[2 * i + 1] << 8)));
    free(clip.data);
    ASSERT_GT(expect.size(), 10000u);
    size_t first_expected = 0;
    while (first_expected < expect.size() && expect[first_expected] == 0) first_expected++;
    size_t frames = expect.size() - first_expected;

    ASSERT_TRUE(qtest::write_file(go, "go"));
    ASSERT_TRUE(sim.wait_for("game 1 step 5 record ok", 20000)) << sim.out;
    // The device takes the clip at its own pace: wait until it has had all of it and a tenth of a second
    // of silence after it.
    auto played = [&](const std::string &raw) {
        size_t first = raw.find_first_not_of('\0');
        return first != std::string::npos && raw.size() >= first + 4 * (frames + 4410);
    };
    EXPECT_TRUE(capture.wait_until(played, 20000)) << "captured " << capture.data().size() << " bytes";
    client.stop();
    capture.stop();

    std::string raw = capture.data();
    std::vector<int16_t> got(raw.size() / 2);
    memcpy(got.data(), raw.data(), got.size() * 2);
    size_t first_got = 0;
    while (first_got < got.size() && got[first_got] == 0) first_got++;
    ASSERT_LT(first_got, got.size()) << "nothing but silence captured (" << got.size() << " samples)";
    ASSERT_EQ(0u, first_got % 2);
    ASSERT_LE(first_got + 2 * frames, got.size()) << "the capture ends inside the sound";
    size_t mismatches = 0;
    for (size_t k = 0; k < frames; k++) {
        mismatches += got[first_got + 2 * k] != expect[first_expected + k];
        mismatches += got[first_got + 2 * k + 1] != expect[first_expected + k];
    }
    EXPECT_EQ(0u, mismatches) << "of " << frames << " frames";
    // Silence after it: one sound, played once.
    for (size_t i = first_got + 2 * frames; i < got.size(); i++) ASSERT_EQ(0, got[i]) << i;
}

TEST(AudioE2E, NoUsableDeviceTurnsSoundOffAndTheStatusSaysSo)
{
    NEED_CLIENT();
    prepare_home("client-home", "pcm.!default { type hw card 77 }\n");
    std::string script = write_script("nodevice.script",
                                      "expect-prefix _Quillet \nrecord login Kestrel\nrecord sound ui/chime\nwait 8000\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv qxlstatus ", 60000)) << sim.out;
    EXPECT_EQ(0u, status_line(sim).find("qxlstatus 0")) << "sound off: " << status_line(sim);
    ASSERT_TRUE(sim.wait_for("game 1 step 3 record ok", 10000)) << sim.out;
    sleep(1);
    EXPECT_TRUE(client.running()) << "a sound record while sound is off is ignored";
}
