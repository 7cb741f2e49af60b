// soundpack.h - the sound pack: sounds that "sound" records ask for, looked up in the player's own
// "custom" folder first and then in the pack, decoded once into the sound registry, and played by memory
// players; and the background thread that keeps the pack current from the game's web host.
//
// Names from the server become paths only as safe relative names: components joined by single "/", no
// empty, "." or ".." component, no backslash or control byte, never the updater's own files or folders,
// and a key that fits whole. A name that fails is refused, never cut. Files are opened without following
// links and must be regular files (ogg_decode.h).
//
// The registry is made on first use and never destroyed: its effects' data is read by the audio thread
// for the whole run. Lookups are hashed; the registry holds at most XIRR_SOUND_REGISTRY_MAX effects, after
// which new names are refused (logged), so a server cannot grow it without bound.
//
// Playback and lookup run on the main thread (decoding blocks it for one file). The updater runs on its
// own thread and shares only the debug log and the pack folder with the main thread.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "ogg_decode.h"

#define XIRR_SOUND_NAME_MAX 999                 // characters of a registry key
#define XIRR_SOUND_REGISTRY_MAX 4096            // effects the registry keeps at most
#define XIRR_SOUND_DECODE_LIMIT 1764000         // ten seconds of 44100 Hz stereo 16-bit sound
#define XIRR_SOUND_MAX_PLAYOUTS 3               // players alive at once per sound
#define XIRR_SOUND_FADE_MS 5

// States of a sound effect.
#define XIRR_SOUND_UNTRIED 0   // not tried yet, or the file was not found (tried again next time)
#define XIRR_SOUND_PACK 3      // loaded from the sound pack
#define XIRR_SOUND_CUSTOM 5    // loaded from the custom folder
#define XIRR_SOUND_FAILED 99   // refused for good in this run

struct sound_effect {
    uint8_t *data = nullptr;   // decoded clip (owned, never freed: players on the audio thread read it)
    int64_t size = 0;          // bytes in data
    int32_t channels = 0;      // 1 or 2 once loaded
    char name[XIRR_SOUND_NAME_MAX + 1] = {0};  // the key: "soundpack/", the sound name and ".ogg"
    sound_effect *next = nullptr;
    int32_t state = XIRR_SOUND_UNTRIED;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;  // guards playout_count
    int32_t playout_count = 0;                          // memory players alive on this effect
    int32_t custom_failed = 0;  // the custom file opened but was refused: not tried again this run
};

// Changes an effect's playout count by delta under its mutex (the players call it).
void sound_effect_change_playouts(sound_effect *effect, int32_t delta);

class xirr_soundpack {
public:
    // Plays the sound named by the first word of data (up to NUL, TAB, LF or space; NULL is empty).
    // A sound that cannot be had is logged at level 1; a fourth player of one sound is dropped.
    static void parse_audio_tag(const char *data);
    // The loaded effect for a sound name, trying the custom folder, then the pack; NULL when neither
    // gives a usable sound (a missing file is tried again on the next request; a bad one never).
    static sound_effect *get_sound_data(const char *name);
    // The effect of a key, made when new (state untried). NULL for a key longer than
    // XIRR_SOUND_NAME_MAX, when the registry is full, or without memory.
    static sound_effect *find_or_create_sound(const char *key);
    // 0 when the file cannot be opened (effect unchanged); 1 when the effect's state was settled to
    // XIRR_SOUND_PACK (data taken) or XIRR_SOUND_FAILED.
    static int load_from_file(sound_effect *effect, const char *path);
    // Number of effects in the registry (tests, diagnostics).
    static int32_t registry_count();

    // Starts the "soundpack updater" thread. 1 when started; 0 (logged) when it cannot be: the client
    // runs on without updates.
    static int start_updater();
    // The thread: a pass every six hours, or ten minutes after a failure. Never returns.
    static void updater_thread(void *argument);
    // One pass of the thread, without its sleeps: the wait in milliseconds that should follow.
    static int32_t updater_pass();
    // Callbacks handed to the directory updater.
    static void updater_message(void *user, const char *text);
    static void updater_file_progress(void *user, int64_t received, int64_t expected);
    static void updater_progress(void *user, double done, double total);
};

// Waits of the updater thread, in milliseconds.
#define XIRR_UPDATER_FIRST_WAIT_MS 3000
#define XIRR_UPDATER_RETRY_MS 600000
#define XIRR_UPDATER_SUCCESS_MS 21600000

// The second in which the updater last logged its progress.
extern int32_t soundpack_progress_time;

// Tells the player something about the pack's update (the disk is full, the pack's list cannot be
// saved). Called on the updater thread, at most once per reason in a run: the owner hands the text to
// its main thread (the client prints it as a client message). NULL: the text is only logged.
typedef void (*xirr_soundpack_notice_fn)(const char *text);
extern xirr_soundpack_notice_fn xirr_soundpack_notice_hook;

// 1 when name is a safe relative path for a file below a folder of ours (see the top of this file), 0
// otherwise. Exposed for tests.
int xirr_sound_name_is_safe(const char *relative);
