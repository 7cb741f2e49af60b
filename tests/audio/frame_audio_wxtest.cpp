// frame_audio_wxtest.cpp - audio in the main frame: started with the frame when sound is on, the sound
// switch that can fail and says so, "sound" records handed to the sound pack, the stream released by the
// exit countdown, and the updater's notices reaching the player from the main thread.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>

#include <cstring>
#include <string>
#include <thread>

#include "attach_audio.h"
#include "audio_objects.h"
#include "automap_state.h"
#include "audio_output.h"
#include "frame_fixture.h"
#include "image_button.h"
#include "client_hooks.h"
#include "config_dir.h"
#include "display_text.h"
#include "fifo_capture.h"
#include "display_text.h"
#include "main_window.h"
#include "font.h"
#include "main_frame.h"
#include "main_window.h"
#include "qconfig.h"
#include "soundpack.h"
#include "test_env.h"
#include "themes.h"

namespace {

std::vector<int> exits;
void record_exit(int status) { exits.push_back(status); }

// Stereo frames with the same sample on both channels, as the device receives them (16-bit little-endian).
std::string frames_as_bytes(const std::vector<int16_t> &samples)
{
    std::string out;
    for (int16_t v : samples) {
        for (int channel = 0; channel < 2; channel++) {
            out += (char)((uint16_t)v & 0xFF);
            out += (char)((uint16_t)v >> 8);
        }
    }
    return out;
}

class FrameAudio : public testing::Test {
protected:
    xirr_mw *frame = nullptr;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qtest::prepare_frame());
        xirr_client_hooks hooks = *xirr_get_client_hooks();
        hooks.exit_process = record_exit;
        xirr_set_client_hooks(&hooks);
        exits.clear();
    }

    void TearDown() override
    {
        qtest::close_frame(frame);
        if (audio_enabled.load()) stop_audio();
        release_audio();
    }

    void open_frame()
    {
        frame = qtest::open_frame();
    }
};

}  // namespace

TEST_F(FrameAudio, DeviceThatCannotOpenTurnsTheSwitchOffAndSwitchingOnSaysSo)
{
    // The test HOME's default device cannot be opened.
    qtest::set_log_level(2);
    ASSERT_EQ(1, QConfig::get()->GetSystemAudio());
    open_frame();
    EXPECT_EQ(0, QConfig::get()->GetSystemAudio());
    EXPECT_EQ(1, frame->client_status_dirty);
    EXPECT_TRUE(qtest::log_has("Warning in xirr_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n"));
    EXPECT_EQ(0, audio_enabled.load());

    // Start-up switched sound off quietly; the player switching it on is told why nothing happens.
    EXPECT_EQ(std::string::npos, qtest::display_text(frame->main_window).find("No sound device"));
    qtest::clear_log();
    frame->client_status_dirty = 0;
    QConfig::get()->SetSystemAudio(1);
    EXPECT_EQ(0, QConfig::get()->GetSystemAudio());
    EXPECT_EQ(1, frame->client_status_dirty);
    EXPECT_TRUE(qtest::log_has("QConfig::SetSystemAudio() - unable to start audio.  Disabling.\n"));
    EXPECT_EQ(0, audio_enabled.load());
    std::string shown = qtest::display_text(frame->main_window);
    size_t at = shown.find("No sound device could be opened, so sounds stay off (");
    ASSERT_NE(std::string::npos, at) << shown;
    EXPECT_NE(std::string::npos, shown.find(").", at)) << shown;
    EXPECT_NE("", std::string(xirr_audio_start_failure()));
    // The libraries' probing went to the debug log, not to the terminal.
    EXPECT_TRUE(qtest::log_has("ALSA: ")) << qtest::log_text();
}

TEST_F(FrameAudio, WorkingDeviceStartsWithTheFrameFollowsTheSwitchAndIsReleasedAtExit)
{
    atest::fifo_capture capture(qtest::path("capture.fifo"));
    ASSERT_TRUE(capture.ready());
    ASSERT_TRUE(qtest::write_file(qtest::path(".asoundrc"), capture.asoundrc()));
    qtest::set_log_level(2);
    open_frame();
    EXPECT_EQ(1, QConfig::get()->GetSystemAudio());
    EXPECT_EQ(1, audio_enabled.load());
    EXPECT_EQ(1, xirr_audio_stream_is_open());
    EXPECT_EQ(xirr_soundpack::parse_audio_tag, xirr_get_client_hooks()->record_sound);
    // A failed move on the automap bumps and a button click ticks (while output is off the objects are
    // deleted as soon as they are made: the audio output's own tests show it).
    ASSERT_EQ(xirr_audio_play_wall_bump, xirr_automap_get_sound_hooks()->wall_bump);
    ASSERT_EQ(xirr_audio_play_click_tick, xirr_get_button_click_sound());
    // The bump lasts 15 ms and the mixer may end it before the next line runs, so the test looks at what
    // the device was given: the bump's first frames, 74, 148 and 222 on both channels.
    xirr_automap_get_sound_hooks()->wall_bump();
    const std::string bump_start = frames_as_bytes({74, 148, 222});
    EXPECT_TRUE(capture.wait_until([&](const std::string &d) { return d.find(bump_start) != std::string::npos; },
                                   10000))
        << "the bump never reached the device";

    QConfig::get()->SetSystemAudio(0);
    EXPECT_EQ(0, audio_enabled.load());
    EXPECT_EQ(0, xirr_audio_stream_is_open());
    QConfig::get()->SetSystemAudio(1);
    EXPECT_EQ(1, QConfig::get()->GetSystemAudio()) << qtest::log_text();
    EXPECT_EQ(1, xirr_audio_stream_is_open());

    // The exit countdown closes the stream before the process ends.
    frame->shutdown_now();
    frame = nullptr;
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(std::vector<int>{0}, exits);
    EXPECT_EQ(0, xirr_audio_stream_is_open());
    audio_enabled.store(0);
    capture.stop();
}

TEST_F(FrameAudio, UpdaterNoticeReachesThePlayerFromTheMainThreadAndNothingEnds)
{
    open_frame();
    xirr_start_soundpack_updater(frame);
    // The updater calls the hook on its own thread; the text shows only once the main thread runs.
    std::thread updater([] { xirr_soundpack_tell_player("The sound pack could not be updated: test."); });
    updater.join();
    EXPECT_EQ(std::string::npos, qtest::display_text(frame->main_window).find("could not be updated: test."));
    wxTheApp->ProcessPendingEvents();
    EXPECT_NE(std::string::npos, qtest::display_text(frame->main_window).find("The sound pack could not be updated: test."))
        << qtest::display_text(frame->main_window);
    EXPECT_TRUE(exits.empty());
}

// A pack folder that is a link is never updated: the player reads so once, however many passes refuse it,
// and nothing is made where the link points.
TEST_F(FrameAudio, LinkedPackFolderIsToldToThePlayerOnce)
{
    open_frame();
    xirr_attach_soundpack_notices(frame);
    std::string outside = qtest::path("outside");
    ASSERT_EQ(0, mkdir(outside.c_str(), 0700));
    std::string pack = std::string(xirr_client_get_config_directory()) + "/soundpack";
    ASSERT_EQ(0, symlink(outside.c_str(), pack.c_str()));
    std::thread updater([] {
        for (int pass = 0; pass < 3; pass++) xirr_soundpack::updater_pass();
    });
    updater.join();
    wxTheApp->ProcessPendingEvents();
    // The window wraps the text: compare it as one line.
    std::string shown;
    for (char c : qtest::display_text(frame->main_window)) {
        if (c == '\n') c = ' ';
        if (c != ' ' || shown.empty() || shown.back() != ' ') shown += c;
    }
    const std::string told = "The sound pack could not be updated: its folder '" + pack +
                             "/' is a symbolic link, and the client updates only a real folder (put a folder in its "
                             "place to have the pack kept current). The game goes on; sounds already in the pack "
                             "still play.";
    size_t at = shown.find(told);
    ASSERT_NE(std::string::npos, at) << shown;
    EXPECT_EQ(std::string::npos, shown.find(told, at + 1)) << "told once: " << shown;
    DIR *where = opendir(outside.c_str());
    ASSERT_NE(nullptr, where);
    int made = 0;
    while (struct dirent *e = readdir(where)) made += strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
    closedir(where);
    EXPECT_EQ(0, made) << "nothing made where the link points";
}

// The frame goes while a notice waits for its main thread: the notice goes with it (it never runs on a
// deleted frame, nor reaches the next one), and later notices reach the next frame once it is attached.
TEST_F(FrameAudio, NoticeQueuedForAFrameThatGoesIsDroppedWithIt)
{
    open_frame();
    xirr_attach_soundpack_notices(frame);
    std::thread first([] { xirr_soundpack_tell_player("Queued for the first frame."); });
    first.join();
    // Deleted before the main thread takes its queued calls.
    frame->Destroy();
    wxTheApp->ProcessIdle();
    frame = nullptr;
    std::thread between([] { xirr_soundpack_tell_player("Told while no frame listens."); });
    between.join();
    wxTheApp->ProcessPendingEvents();

    open_frame();
    xirr_attach_soundpack_notices(frame);
    std::thread second([] { xirr_soundpack_tell_player("Told to the second frame."); });
    second.join();
    wxTheApp->ProcessPendingEvents();
    std::string shown = qtest::display_text(frame->main_window);
    EXPECT_NE(std::string::npos, shown.find("Told to the second frame.")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("Queued for the first frame.")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("Told while no frame listens.")) << shown;
}
