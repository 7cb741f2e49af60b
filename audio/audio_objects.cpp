// audio_objects.cpp - the five sound objects (see audio_objects.h). Each sample step is a few integer
// operations with no allocation and no lock.
#include "audio_objects.h"

#include "audio_output.h"
#include "soundpack.h"

// ---- [white noise] ------------------------------------------------------------------------------

xirr_audio_white_noise::xirr_audio_white_noise(int32_t milliseconds)
{
    // Milliseconds become samples at 44100 a second, truncated: 100 ms gives 4410.
    remaining = (int32_t)((double)milliseconds * 44100.0 / 1000.0);
    // Seeded here, on the main thread, from the client's generator; used only by the audio thread.
    generator.seed(random_u32());
    // Last step: while output is off the object is deleted inside this call, so nothing may follow
    // it.
    add_audio_object(this);
}

int32_t xirr_audio_white_noise::get_sample(int16_t *left, int16_t *right)
{
    // The count before this call decides: made with N, calls 1 to N-1 sound and the N-th ends it.
    int32_t before = remaining--;
    *left = (int16_t)((int32_t)(generator.next_u32() & 0xFFF) - 2048);
    *right = (int16_t)((int32_t)(generator.next_u32() & 0xFFF) - 2048);
    return before > 1;
}

// ---- [click tick] -------------------------------------------------------------------------------

xirr_audio_noise_tick::xirr_audio_noise_tick()
{
    remaining = 352;
    total = 352;
    filter = 0;
    random_state = 688028;
    add_audio_object(this);
}

int32_t xirr_audio_noise_tick::get_sample(int16_t *left, int16_t *right)
{
    // Falls linearly with the count: 2048 on the first sample, 2048*2/352 = 11 on the last
    // sounding one.
    int32_t amplitude = (remaining * 2048) / total;
    // A linear congruential step, wrapping modulo 2^32.
    random_state = random_state * 1103515245u + 12345u;
    // Wrapping 32-bit arithmetic done unsigned, then read back as signed.
    uint32_t f = (uint32_t)filter - (uint32_t)(filter >> 4) +
                 (uint32_t)(((int32_t)(random_state & 0xFFF) - 2048) * amplitude);
    // A leaky sum: each step keeps all but a sixteenth of the old value and adds noise scaled by
    // amplitude.
    filter = (int32_t)f;
    // Dividing by 4096 brings the sum back into 16-bit range.
    int16_t sample = (int16_t)(filter / 4096);
    *left = sample;
    *right = sample;
    return remaining-- > 1;
}

void xirr_audio_play_click_tick() { new xirr_audio_noise_tick(); }

// ---- [wall bump] --------------------------------------------------------------------------------

xirr_audio_wall_bump::xirr_audio_wall_bump()
{
    remaining = 661;
    total = 661;
    limit = 8192;
    step = 74;
    value = 0;
    add_audio_object(this);
}

int32_t xirr_audio_wall_bump::get_sample(int16_t *left, int16_t *right)
{
    // Steps of 74 from 0 pass the limit of 8192 at 8214 (111 steps), where the direction turns;
    // likewise below -8192.
    value = (int16_t)(value + step);
    if (value >= limit) step = -step;
    else if (value <= -limit) step = -step;
    *left = value;
    *right = value;
    return remaining-- > 1;
}

void xirr_audio_play_wall_bump() { new xirr_audio_wall_bump(); }

// ---- [memory players] ---------------------------------------------------------------------------

static int16_t le16_at(const uint8_t *data, int64_t position)
{
    // Low byte first; read through uint16_t so a set top bit gives a negative sample.
    return (int16_t)(uint16_t)(data[position] | (data[position + 1] << 8));
}

xirr_audio_playout_mono_memory::xirr_audio_playout_mono_memory(const uint8_t *d, int64_t len, sound_effect *o)
    : position(0), length(d ? len : 0), data(d), owner(o)
{
    // The playout is counted before add_audio_object, which may already delete the player; the
    // destructor gives it back.
    xirr_sound_effect_change_playouts(owner, 1);
    add_audio_object(this);
}

xirr_audio_playout_mono_memory::~xirr_audio_playout_mono_memory() { xirr_sound_effect_change_playouts(owner, -1); }

int32_t xirr_audio_playout_mono_memory::get_sample(int16_t *left, int16_t *right)
{
    // Stops when fewer than two bytes remain: a length of 5 plays bytes 0 to 3 and drops byte 4.
    if (position + 1 >= length) return 0;
    *left = *right = le16_at(data, position);
    position += 2;
    return 1;
}

xirr_audio_playout_stereo_memory::xirr_audio_playout_stereo_memory(const uint8_t *d, int64_t len, sound_effect *o)
    : position(0), length(d ? len : 0), data(d), owner(o)
{
    xirr_sound_effect_change_playouts(owner, 1);
    add_audio_object(this);
}

xirr_audio_playout_stereo_memory::~xirr_audio_playout_stereo_memory() { xirr_sound_effect_change_playouts(owner, -1); }

int32_t xirr_audio_playout_stereo_memory::get_sample(int16_t *left, int16_t *right)
{
    // A frame needs four bytes: a length of 10 plays frames at 0 and 4 and drops bytes 8 and 9.
    if (position + 3 >= length) return 0;
    *left = le16_at(data, position);
    *right = le16_at(data, position + 2);
    position += 4;
    return 1;
}
