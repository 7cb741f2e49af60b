// attach_audio.cpp - audio started with the frame and released on the way out, the sound switch, the
// "sound" record's playback, and the sound-pack updater with its notices to the player (see attach_audio.h).
#include "attach_audio.h"

#include <string>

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

void xirr_attach_audio(xirr_mw *frame)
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

int xirr_frame_start_audio(xirr_mw *frame)
{
    if (start_audio()) return 1;
    // The switch goes back off by itself; without a word the player would think sounds were on.
    if (frame) {
        const char *why = xirr_audio_start_failure();
        xirr_fixed_string message;
        message.append("\nNo sound device could be opened, so sounds stay off");
        if (why[0]) {
            message.append(" (");
            message.append(why);
            message.append(")");
        }
        message.append(".\n");
        frame->client_message(message.text);
    }
    return 0;
}

void xirr_frame_stop_audio() { stop_audio(); }

void xirr_frame_release_audio() { release_audio(); }

void xirr_frame_poll_sounds() { xirr_soundpack::poll(); }

// The frame the updater's notices go to (main thread): detach removes only its own hook.
static xirr_mw *notice_frame;

// Something the sound-pack updater must tell the player, called on the updater's thread under the hook's
// lock. Queued on the frame itself, not on the application: the toolkit deletes a handler's queued calls
// with it, and xirr_detach_soundpack_notices stops new ones before the frame goes, so none outlives it.
static void frame_notice(void *context, const char *text)
{
    xirr_mw *frame = (xirr_mw *)context;
    if (!frame || !text) return;
    std::string line(text);
    line += "\n";
    frame->CallAfter([frame, line] { frame->client_message(line.c_str()); });
}

void xirr_attach_soundpack_notices(xirr_mw *frame)
{
    notice_frame = frame;
    xirr_soundpack_set_notice_hook(frame ? frame_notice : nullptr, frame);
}

void xirr_detach_soundpack_notices(xirr_mw *frame)
{
    if (!frame || frame != notice_frame) return;
    xirr_attach_soundpack_notices(nullptr);
}

void xirr_start_soundpack_updater(xirr_mw *frame)
{
    xirr_attach_soundpack_notices(frame);
    xirr_soundpack::start_updater();
}
