// soundpack.h - the sound pack: sounds that "sound" records ask for, looked up in the player's own
// "custom" folder first and then in the pack, decoded on a worker thread, kept in a cache of decoded
// sounds with a byte budget, and played by memory players; and the background thread that keeps the pack
// current from the game's web host.
//
// Names from the server become paths only as safe relative names: components joined by single "/", no
// empty, "." or ".." component, no backslash or control byte, never the updater's own files or folders,
// and a key that fits whole. A name that fails is refused, never cut. Files are opened without following
// links and must be regular files of at most XIRR_SOUND_FILE_MAX bytes (ogg_decode.h, sound_limits.h).
//
// The registry is made on first use and never destroyed. Its effects (a name, a state and a playout count
// each) stay while anything uses them: players hold a pointer to their effect. Lookups are hashed; the
// registry holds at most XIRR_SOUND_REGISTRY_MAX effects. A new name in a full registry takes the place
// of the effect that has been idle the longest (no file found for it, or freed from the cache: no data,
// no lookup under way, no request waiting, no player), which loses nothing, as such a name is looked up
// afresh when asked for again anyway; only when every effect is loaded, failed or in use is the new name
// refused (logged). So a server can neither grow the registry without bound nor mute every later sound
// by asking for names of missing files. The idle effects are kept in a list of their own, in the order
// they became idle, so choosing the one to drop costs the same whatever the registry holds: a flood of
// missing names costs each name a few list links, not a walk of the registry.
//
// Decoded sounds are the cache: each loaded effect's data counts towards XIRR_SOUND_CACHE_BUDGET bytes,
// and past it the least recently played are freed and go back to untried (decoded again when next asked
// for). An effect whose playout count is not 0 is never freed: its players read its data on the audio
// thread until they are reaped, on the main thread, which is the only thread that frees.
//
// Threads. A "sound" record never decodes on the window's thread: parse_audio_tag plays a sound already
// in memory at once, and otherwise hands the lookup and decode to the "sound decoder" thread and returns.
// The window's tick calls poll(), which takes in the finished decodes and plays the requests that waited
// for them, or drops those that waited longer than the late limit (a sound far behind the text it came
// with is worse than none). The decoder takes the sound asked for last first, and does not decode one
// whose requests are all past the late limit when it comes to it: they are dropped as late (logged), and
// the sound is looked up again when next asked for. The decoder reads only an effect's name, which never
// changes, and returns its result in a record of its own; every field of an effect is changed on the
// main thread. The updater runs on its own thread and shares only the debug log and the pack folder with
// the main thread.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "ogg_decode.h"
#include "sound_limits.h"

#define XIRR_SOUND_NAME_MAX 999                 // characters of a registry key
#define XIRR_SOUND_REGISTRY_MAX 4096            // effects the registry keeps at most
#define XIRR_SOUND_MAX_PLAYOUTS 3               // players alive at once per sound
#define XIRR_SOUND_FADE_MS 5
// A record still waiting for its sound's decode after this long is dropped: a second behind the text it
// came with, a sound no longer belongs to it. A decode takes 5 to 80 ms (the longest sound) on the
// decoder thread, so only a backlog of many new sounds at once reaches it; the decoder then takes the
// newest first and skips the sounds already past it, so the backlog costs the late ones and not the
// sounds asked for after them too.
#define XIRR_SOUND_LATE_MS 1000

// States of a sound effect.
#define XIRR_SOUND_UNTRIED 0   // not tried yet, not found (tried again next time), or freed from the cache
#define XIRR_SOUND_PACK 3      // loaded from the sound pack
#define XIRR_SOUND_CUSTOM 5    // loaded from the custom folder
#define XIRR_SOUND_FAILED 99   // refused for good in this run

struct sound_job;

struct sound_effect {
    uint8_t *data = nullptr;   // decoded clip (owned; freed only by the cache, never while players read it)
    int64_t size = 0;          // bytes in data
    int32_t channels = 0;      // 1 or 2 once loaded
    char name[XIRR_SOUND_NAME_MAX + 1] = {0};  // the key: "soundpack/", the sound name and ".ogg"
    sound_effect *next = nullptr;   // the registry's list, newest first: the older neighbour
    sound_effect *prev = nullptr;   // ... and the newer one
    int32_t state = XIRR_SOUND_UNTRIED;
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;  // guards playout_count
    int32_t playout_count = 0;                          // memory players alive on this effect
    int32_t custom_failed = 0;  // the custom file opened but was refused: not tried again this run
    // The cache (main thread): neighbours in the recently-played list while data is held, newest first.
    sound_effect *newer = nullptr, *older = nullptr;
    int32_t decoding = 0;       // a lookup and decode for it is with the decoder thread
    sound_job *job = nullptr;   // that lookup, while decoding (soundpack.cpp's own record)
    int32_t waiting = 0;        // requests waiting for that decode, at most XIRR_SOUND_MAX_PLAYOUTS
    int64_t waiting_since_us[XIRR_SOUND_MAX_PLAYOUTS] = {0};  // when each came
    // The registry's idle list (under its mutex), from the effect idle the longest to the newest idle.
    sound_effect *idle_newer = nullptr, *idle_older = nullptr;
    int32_t idle_listed = 0;
};

// Changes an effect's playout count by delta under its mutex (the players call it).
void xirr_sound_effect_change_playouts(sound_effect *effect, int32_t delta);

class xirr_soundpack {
public:
    // Plays the sound named by the first word of data (up to NUL, TAB, LF or space; NULL is empty).
    // Main thread; never decodes: a sound in memory plays at once (a fourth player of one sound is
    // dropped), any other is handed to the decoder thread and plays from poll() when ready. A sound that
    // cannot be had is logged at level 1, at once or when its lookup ends.
    static void parse_audio_tag(const char *data);
    // Takes in the decodes the decoder thread has finished and plays or drops the requests that waited
    // for them. Main thread; the window's tick calls it. Costs a load of one atomic when nothing finished.
    static void poll();
    // The loaded effect for a sound name, trying the custom folder, then the pack; NULL when neither
    // gives a usable sound (a missing file is tried again on the next request; a bad one never). Decodes
    // on the calling thread when the sound is not in memory: for tests and tools, never the window.
    static sound_effect *get_sound_data(const char *name);
    // The effect of a key, made when new (state untried). NULL for a key longer than
    // XIRR_SOUND_NAME_MAX, when the registry is full of effects that are loaded, failed or in use, or
    // without memory. Main thread. Making a new effect in a full registry deletes the oldest idle one
    // (see above): a pointer to an idle effect is not to be kept across a call that may make one.
    static sound_effect *find_or_create_sound(const char *key);
    // Decodes the file at path into the effect on the calling thread. 0 when the file cannot be opened
    // (effect unchanged); 1 when the effect's state was settled to XIRR_SOUND_PACK (data taken, counted
    // in the cache) or XIRR_SOUND_FAILED.
    static int load_from_file(sound_effect *effect, const char *path);
    // Waits up to timeout_ms for the decoder thread to finish every lookup it may take (none while it is
    // held), then polls when take_in is 1 (0 leaves the finished lookups for the next poll). 1 when it had
    // finished, 0 when the time ran out. For tests and benchmarks.
    static int wait_for_decoder(int32_t timeout_ms, int take_in = 1);
    // 1: the decoder thread takes no new lookup (the one it is on runs to its end) until called with 0.
    // Tests hold it to line requests up as a busy decoder would, without depending on its speed.
    static void hold_decoder(int hold);
    // The clock requests are timed by against the late limit, in microseconds, on every thread; NULL:
    // CLOCK_MONOTONIC (the start). Tests move time by hand with it.
    typedef int64_t (*clock_fn)();
    static void set_clock(clock_fn now_us);
    // Decoded bytes held in memory now (main thread).
    static int64_t cache_bytes();
    // Changes the cache's budget (XIRR_SOUND_CACHE_BUDGET at start) and the late limit for requests
    // waiting on a decode (XIRR_SOUND_LATE_MS); tests shrink them. The budget applies from the next load.
    static void set_cache_budget(int64_t bytes);
    static void set_late_limit_ms(int32_t milliseconds);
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
// saved, the pack on the web host is larger than the updater's limits and only part of it was fetched,
// the pack folder is a symbolic link and is never updated). The updater calls it on its own thread, at
// most once per reason in a run, handing back the context installed with it; the hook hands the text to
// its owner's main thread (the client prints it as a client message in the frame it installed) and
// returns at once. It runs under the hook's lock, so it must not install a hook itself.
typedef void (*xirr_soundpack_notice_fn)(void *context, const char *text);
// Installs fn with its context (not owned); NULL fn: the player is not told, the reason is still logged.
// Any thread. Calls to the hook hold the same lock, so once this returns no call is running with the
// context installed before, and none will start: the owner removes the hook before its context goes.
void xirr_soundpack_set_notice_hook(xirr_soundpack_notice_fn fn, void *context);
// Hands text to the installed hook (nothing when none is installed). Any thread; the updater's notices
// go through it.
void xirr_soundpack_tell_player(const char *text);

// 1 when name is a safe relative path for a file below a folder of ours (see the top of this file), 0
// otherwise. Exposed for tests.
int xirr_sound_name_is_safe(const char *relative);
