// audio_output.h - the one audio output stream (PortAudio: 44100 frames a second, two channels of signed
// 16-bit samples, 1024 frames per buffer) and the software mixer that feeds it from the sound objects.
//
// Sound objects (audio_objects.h) are made on the main thread and link themselves into the active list
// (add_audio_object). The mixer runs on the audio library's callback thread: it sums every active object
// into one frame, limits the sum with a soft clip, and moves an object that has ended to the finished
// list. It never frees anything. The main thread deletes finished objects (reap_audio_objects), and every
// object at all while output is off, so the mixer never meets a deleted object.
//
// Locks: the active-list mutex is held by the mixer for one frame; the finished-list mutex is taken
// inside it when an object moves. Reaping takes them one after the other, never both. Both mutexes are
// constant-initialised and never destroyed, so the callback can never meet a destroyed lock while the
// process ends. The two flags shared with the callback are atomics.
//
// Everything here but the callback and the mixer runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

class xirr_audio_object;

#define XIRR_AUDIO_RATE 44100
#define XIRR_AUDIO_CHANNELS 2
#define XIRR_AUDIO_FRAMES_PER_BUFFER 1024

// Set while output is wanted and the stream runs or is being started; the callback ends the stream once
// it is cleared.
extern std::atomic<int32_t> audio_enabled;
// Set by a successful start, cleared by every call of the stream callback; while set a second start is
// refused ("startup already in progress").
extern std::atomic<int32_t> audio_starting;

// Starts output on the default device. 1 when the stream runs; 0 after a failure, which is logged with
// the library's code and text and leaves everything off. The audio libraries' own messages (ALSA's and
// JACK's device probing) go to the debug log at level 2, never to the terminal. Refused (0) while a start is in progress or
// output is already on.
int start_audio();
// Why the last start_audio failed, in words ("no audio output device was found", or the step and the
// library's text); empty when it worked or was refused. Owned here, valid until the next start.
const char *xirr_audio_start_failure();
// Stops output and deletes every sound object. When output is off it only logs.
void stop_audio();
// Stops and closes the stream and shuts the library down (the exit path). Leaves audio_enabled as it is;
// clears audio_starting, since no callback of a closed stream can. Nothing happens without a stream.
void release_audio();

// Links a newly made object into the active list (the lists own it from then on), then reaps: while
// output is off the object is deleted at once, so its creator must never touch it after construction.
void add_audio_object(xirr_audio_object *object);
// Deletes the finished objects, and every active object too while audio_enabled is off. Main thread.
void reap_audio_objects();
// Deletes every object of a list, head first, and empties it.
void delete_audio_object_list(xirr_audio_object **list);

// One stereo frame from the active objects, soft-clipped. Audio thread (or a test with output off).
// Locks the active list once; allocates nothing.
void mix_audio_sample(int16_t *left, int16_t *right);
// The soft clip of a 32-bit sum to 16 bits. Cannot fail.
int32_t xirr_audio_soft_clip(int32_t x);

// The stream callback's body: frame_count interleaved left/right frames into out. Returns 1 to continue
// (audio_enabled set), 0 when the stream should complete. Clears audio_starting.
int xirr_audio_fill_buffer(int16_t *out, unsigned long frame_count);

// 1 while a stream is open (started and not yet released).
int32_t xirr_audio_stream_is_open();
// Counts of the two lists (for tests and diagnostics; each takes its list's lock).
int32_t xirr_audio_active_object_count();
int32_t xirr_audio_finished_object_count();
