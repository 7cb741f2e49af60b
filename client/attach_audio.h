// attach_audio.h - the client's side of audio: output started with the frame and released on every way
// out, the sound switch's start and stop, "sound" records played from the sound pack, and the
// sound-pack updater started after the frame is shown, its notices printed as client messages.
//
// Main thread only.
#pragma once

class xirr_mw;

// The end of the frame's construction: installs the "sound" record's playback and the automap's wall
// bump, and when system audio is on starts output; a device that cannot start switches system audio off
// (saved) and unticks "Enable Sounds". Cannot fail.
void xirr_attach_audio(xirr_mw *frame);
// The sound switch's effects: 1 when output runs, 0 when it could not be started (logged, and said in the
// frame's main window: "No sound device could be opened, so sounds stay off (why)."; NULL: not said).
int xirr_frame_start_audio(xirr_mw *frame);
void xirr_frame_stop_audio();
// Closes the stream and shuts the audio library down; called on every way the client ends.
void xirr_frame_release_audio();
// The tick's share: plays the "sound" records whose sounds the decoder thread has made ready since.
void xirr_frame_poll_sounds();
// Start-up's last step: xirr_attach_soundpack_notices(frame), then starts the sound-pack updater thread.
void xirr_start_soundpack_updater(xirr_mw *frame);
// Installs the updater's notice hook with frame as its context: each notice is queued on that frame from
// the updater's thread and printed as a client message when the frame's main thread runs it.
void xirr_attach_soundpack_notices(xirr_mw *frame);
// The frame's destruction, before anything of it goes: when the hook was installed with frame it is
// removed, under the updater's lock, so no notice is queued on the frame from then on; the toolkit drops
// the ones still queued with the frame. Another frame's hook stays.
void xirr_detach_soundpack_notices(xirr_mw *frame);
