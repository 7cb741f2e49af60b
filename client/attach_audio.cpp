// attach_audio.cpp - audio started with the frame and released on the way out, the sound switch, the
// "sound" record's playback, and the sound-pack updater with its exit hook (see attach_audio.h).
#include "attach_audio.h"

#include <wx/app.h>

#include <unistd.h>

#include <cstdio>

#include "audio_objects.h"
#include "audio_output.h"
#include "automap_state.h"
#include "client_hooks.h"
#include "debug_log.h"
#include "file_updater.h"
#include "fixed_string.h"
#include "image_button.h"
#include "main_frame.h"
#include "qconfig.h"
#include "soundpack.h"

void attach_audio(xirr_mw *frame)
{
    xirr_client_hooks hooks = *xirr_get_client_hooks();
    hooks.record_sound = xirr_soundpack::parse_audio_tag;
    xirr_set_client_hooks(&hooks);
    xirr_automap_sound_hooks sounds = *xirr_automap_get_sound_hooks();
    sounds.wall_bump = xirr_audio_play_wall_bump;
    xirr_automap_set_sound_hooks(&sounds);
    xirr_set_button_click_sound(xirr_audio_play_click_tick);
    QConfig *c = QConfig::get();
    if (!c->GetSystemAudio()) return;
    if (start_audio()) return;
    XIRR_LOG(2, "Warning in xirr_mw::delayed_initialization() - unable to open audio path.  Disabling in config.\n");
    // The switch turns itself off through the store (its stop only logs that output was not on) and
    // ticks item 34 from the new value.
    c->SetSystemAudio(0);
}

int frame_start_audio()
{
    if (start_audio()) return 1;
    // The switch goes back off by itself; without a word the player would think sounds were on.
    if (main_frame) {
        const char *why = audio_start_failure();
        xirr_fixed_string message;
        message.append("\nNo sound device could be opened, so sounds stay off");
        if (why[0]) {
            message.append(" (");
            message.append(why);
            message.append(")");
        }
        message.append(".\n");
        main_frame->client_message(message.text);
    }
    return 0;
}

void frame_stop_audio() { stop_audio(); }

void frame_release_audio() { release_audio(); }

// Ends the process the way the exit countdown does (the client hooks' exit, _exit by default).
static void end_process(int status)
{
    fflush(nullptr);
    void (*exit_process)(int) = xirr_get_client_hooks()->exit_process;
    (exit_process ? exit_process : _exit)(status);
}

// The manifest of the pack could not be saved: the process must end with status 1. The updater thread
// must not end it itself (the window's destructors would run under it), so the main thread does, the way
// the exit countdown does.
static void exit_on_main_thread(int status)
{
    XIRR_LOG(1, "Sound-pack manifest could not be saved, ending with status %d.\n", status);
    frame_release_audio();
    if (main_frame && main_frame->popup_manager) main_frame->popup_manager->destroy_all_windows();
    save_system_config();
    end_process(status);
}

static void updater_exit_hook(int status)
{
    if (wxTheApp) {
        wxTheApp->CallAfter([status] { exit_on_main_thread(status); });
        return;
    }
    end_process(status);
}

void start_soundpack_updater()
{
    mzu_file_updater_exit_hook = updater_exit_hook;
    xirr_soundpack::start_updater();
}
