// audio_objects.h - the sound objects the mixer sums: the button click, the wall bump, white noise, and
// the two players of decoded sound-pack clips.
//
// Every object is made with new on the main thread and hands itself to the mixer as the last step of its
// constructor (add_audio_object). From then on the mixer's lists own it: the creator must never touch it
// again, not even to read it, because while output is off it is deleted inside its own construction.
//
// get_sample runs on the audio thread inside the mixer's lock and touches only the object's own fields
// (and a player's read-only sample data). All samples are signed 16-bit at 44100 a second.
#pragma once

#include <cstdint>

#include "random.h"

struct sound_effect;

class xirr_audio_object {
public:
    xirr_audio_object() = default;
    virtual ~xirr_audio_object() { next = nullptr; }
    xirr_audio_object(const xirr_audio_object &) = delete;
    xirr_audio_object &operator=(const xirr_audio_object &) = delete;

    // Writes the next left and right sample. Nonzero: both belong to the sound. 0: the sound has ended;
    // the mixer then drops the object without using what this call wrote.
    virtual int32_t get_sample(int16_t *left, int16_t *right) = 0;

    xirr_audio_object *next = nullptr;  // link in whichever list of the mixer holds the object
};

// Counted sounds: made with N samples, they give N-1 valid samples; the N-th call ends them.

// A burst of white noise, uniform in -2048..2047 and independent per channel. The generator is the
// object's own (the client's generator belongs to the main thread); it is seeded from the client's
// generator when made, on the main thread.
class xirr_audio_white_noise : public xirr_audio_object {
public:
    explicit xirr_audio_white_noise(int32_t milliseconds);
    int32_t get_sample(int16_t *left, int16_t *right) override;

    int32_t remaining;
    xirr_random generator;  // this object's own; used on the audio thread only
};

// The button click: 352 counted samples of decaying filtered noise from a fixed seed, so every click is
// identical (722, 355, -536, ... on both channels).
class xirr_audio_noise_tick : public xirr_audio_object {
public:
    xirr_audio_noise_tick();
    int32_t get_sample(int16_t *left, int16_t *right) override;

    int32_t remaining, total, filter;
    uint32_t random_state;
};

// Plays one click (a new xirr_audio_noise_tick): the function a button's click hook takes. Main thread.
void xirr_audio_play_click_tick();

// The bump of a failed move: a 99 Hz triangle wave of +-8214, 661 counted samples.
// Plays one bump (a new xirr_audio_wall_bump): the function the automap's bump hook takes. Main thread.
void xirr_audio_play_wall_bump();

class xirr_audio_wall_bump : public xirr_audio_object {
public:
    xirr_audio_wall_bump();
    int32_t get_sample(int16_t *left, int16_t *right) override;

    int32_t remaining, total, limit, step;
    int16_t value;
};

// Players of 16-bit little-endian PCM in memory. The data is not owned: it belongs to owner (a sound
// effect of the sound pack, which keeps it for the whole run), or to the caller when owner is NULL, who
// must then keep it alive until the player has been reaped. A player holds one playout on its owner from
// construction to destruction (under the owner's mutex). A trailing odd byte, or an incomplete last
// stereo frame, is not played.
class xirr_audio_playout_mono_memory : public xirr_audio_object {
public:
    xirr_audio_playout_mono_memory(const uint8_t *data, int64_t length, sound_effect *owner);
    ~xirr_audio_playout_mono_memory() override;
    int32_t get_sample(int16_t *left, int16_t *right) override;

    int64_t position, length;
    const uint8_t *data;
    sound_effect *owner;
};

class xirr_audio_playout_stereo_memory : public xirr_audio_object {
public:
    xirr_audio_playout_stereo_memory(const uint8_t *data, int64_t length, sound_effect *owner);
    ~xirr_audio_playout_stereo_memory() override;
    int32_t get_sample(int16_t *left, int16_t *right) override;

    int64_t position, length;
    const uint8_t *data;
    sound_effect *owner;
};
