// attach_audio.cpp - audio started with the frame and released on the way out, the sound switch, the
// "sound" record's playback, and the sound-pack updater with its exit hook (see attach_audio.h).
#include "attach_audio.h"

#include <wx/app.h>

#include <cstdio>

#include "audio_output.h"
#include "debug_log.h"
#include "file_updater.h"
#include "main_frame.h"
#include "qconfig.h"
#include "record_dispatch.h"
#include "soundpack.h"

void attach_audio(xirr_mw *frame)
{
    xirr_record_sound_hook = xirr_soundpack::parse_audio_tag;
    QConfig *c = QConfig::get();
    if (!c->GetSystemAudio()) return;
    if (start_audio()) return;
    XIRR_LOG(2, "Warning in xirr_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
    // The switch turns itself off through the store (its stop only logs that output was not on) and
    // ticks item 34 from the new value.
    c->SetSystemAudio(0);
}

int frame_start_audio() { return start_audio(); }

void frame_stop_audio() { stop_audio(); }

void frame_release_audio() { release_audio(); }

// The manifest of the pack could not be saved: the process must end with status 1. The updater thread
// must not end it itself (the window's destructors would run under it), so the main thread does, the way
// the exit countdown does.
static void exit_on_main_thread(int status)
{
    XIRR_LOG(1, "Sound-pack manifest could not be saved, ending with status %d.\n", status);
    frame_release_audio();
    if (main_frame && main_frame->popup_manager) main_frame->popup_manager->destroy_all_windows();
    save_system_config();
    fflush(nullptr);
    frame_exit_function(status);
}

static void updater_exit_hook(int status)
{
    if (wxTheApp) {
        wxTheApp->CallAfter([status] { exit_on_main_thread(status); });
        return;
    }
    fflush(nullptr);
    frame_exit_function(status);
}

void start_soundpack_updater()
{
    mzu_file_updater_exit_hook = updater_exit_hook;
    xirr_soundpack::start_updater();
}
