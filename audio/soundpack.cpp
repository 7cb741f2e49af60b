// soundpack.cpp - the sound registry, lookup of custom and pack sounds, the decoder thread, the cache of
// decoded sounds, and playback of "sound" records (see soundpack.h). The updater thread is in
// soundpack_updater.cpp.
//
// Index:
//   [names]
//   [registry]
//   [loading]
//   [cache]
//   [decoder thread]
//   [lookup and playback]
#include "soundpack.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audio_objects.h"
#include "audio_output.h"
#include "config_dir.h"
#include "debug_log.h"
#include "file_updater.h"
#include "fixed_string.h"
#include "hash_table.h"
#include "threads.h"
#include "words.h"

// ---- [names] ------------------------------------------------------------------------------------

int xirr_sound_name_is_safe(const char *relative)
{
    if (!relative || !*relative || *relative == '/') return 0;
    const char *component = relative;
    for (const char *p = relative;; p++) {
        unsigned char c = (unsigned char)*p;
        if (c == '/' || c == 0) {
            size_t n = (size_t)(p - component);
            if (n == 0) return 0;
            if (n == 1 && component[0] == '.') return 0;
            if (n == 2 && component[0] == '.' && component[1] == '.') return 0;
            if (c == 0) return 1;
            component = p + 1;
            continue;
        }
        if (c < 32 || c == 127 || c == '\\') return 0;
    }
}

// The path of the pack file of a sound: the configuration directory, "/", then the key. The key's part
// below "soundpack/" must be a name the updater could have written (never its own files or the custom
// folder). 1 when path holds it whole.
static int pack_path(const char *key, xirr_fixed_string *path)
{
    static const char prefix[] = "soundpack/";
    path->clear();
    if (strncmp(key, prefix, sizeof prefix - 1) != 0) return 0;
    const char *relative = key + sizeof prefix - 1;
    if (!xirr_sound_name_is_safe(relative) || !mzu_safe_relative_name(relative, nullptr)) return 0;
    const char *dir = xirr_client_get_config_directory();
    if (!dir) return 0;
    path->append(dir);
    path->append("/");
    path->append(key);
    return !path->is_full();
}

// The custom file of a sound: "/soundpack/custom/", the part of the name after its first "/" (the whole
// name when it has none), and ".ogg". 1 when path holds it whole and the part is a safe name.
static int custom_path(const char *name, xirr_fixed_string *path)
{
    path->clear();
    const char *slash = strchr(name, '/');
    const char *part = slash ? slash + 1 : name;
    xirr_fixed_string relative;
    relative.append(part);
    relative.append(".ogg");
    if (relative.is_full() || !xirr_sound_name_is_safe(relative.c_str())) return 0;
    const char *dir = xirr_client_get_config_directory();
    if (!dir) return 0;
    path->append(dir);
    path->append("/soundpack/custom/");
    path->append(relative.c_str());
    return !path->is_full();
}

// Control bytes of a name from the server are shown as '?' in the log.
static void printable_copy(const char *text, xirr_fixed_string *out)
{
    for (; text && *text; text++) {
        unsigned char c = (unsigned char)*text;
        out->append_char(c < 32 || c == 127 ? '?' : (char)c);
    }
}

// ---- [registry] ---------------------------------------------------------------------------------

void xirr_sound_effect_change_playouts(sound_effect *effect, int32_t delta)
{
    if (!effect) return;
    pthread_mutex_lock(&effect->mutex);
    effect->playout_count += delta;
    pthread_mutex_unlock(&effect->mutex);
}

static uint32_t effect_hash(const void *item) { return xirr_string_hash(((const sound_effect *)item)->name); }
static uint32_t key_hash(const void *key) { return xirr_string_hash((const char *)key); }
static int effect_has_key(const void *item, const void *key)
{
    return strcmp(((const sound_effect *)item)->name, (const char *)key) == 0;
}

// Made on first use and never destroyed (no static destructor can run under the audio thread).
struct sound_registry {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    sound_effect *head = nullptr;  // every effect, owned, newest first
    int32_t count = 0;
    // The idle effects (effect_is_idle), the one idle the longest first: the ones a new name may replace.
    sound_effect *idle_oldest = nullptr, *idle_newest = nullptr;
    VoidPointerHashTable index{effect_hash, key_hash, effect_has_key};
};

static sound_registry *registry;  // owned, never freed (above)

static sound_registry *create_registry()
{
    if (!registry) registry = new sound_registry;
    return registry;
}

int32_t xirr_soundpack::registry_count()
{
    sound_registry *r = create_registry();
    pthread_mutex_lock(&r->mutex);
    int32_t n = r->count;
    pthread_mutex_unlock(&r->mutex);
    return n;
}

static int32_t playouts_of(sound_effect *e)
{
    pthread_mutex_lock(&e->mutex);
    int32_t n = e->playout_count;
    pthread_mutex_unlock(&e->mutex);
    return n;
}

// An effect that holds nothing worth keeping: no file was found for it (or its sound was freed from the
// cache, which leaves it the same), and nothing uses it: no decoded data, no lookup with the decoder, no
// request waiting, no player. Asked for again, it is looked up afresh, as it would be if kept. A failed
// sound is kept: it remembers a bad file that is not to be decoded again.
static int effect_is_idle(sound_effect *e)
{
    return e->state == XIRR_SOUND_UNTRIED && !e->data && !e->decoding && !e->job && e->waiting == 0 &&
           playouts_of(e) == 0;
}

// The idle list's two operations, under the registry's mutex.
static void idle_unlink(sound_registry *r, sound_effect *e)
{
    if (e->idle_newer) e->idle_newer->idle_older = e->idle_older;
    else r->idle_newest = e->idle_older;
    if (e->idle_older) e->idle_older->idle_newer = e->idle_newer;
    else r->idle_oldest = e->idle_newer;
    e->idle_newer = e->idle_older = nullptr;
    e->idle_listed = 0;
}

static void idle_link_newest(sound_registry *r, sound_effect *e)
{
    e->idle_older = r->idle_newest;
    e->idle_newer = nullptr;
    if (r->idle_newest) r->idle_newest->idle_newer = e;
    else r->idle_oldest = e;
    r->idle_newest = e;
    e->idle_listed = 1;
}

// Puts e at the newest end of the idle list when it is idle now, and takes it off when it is not. Main
// thread, after every change to what effect_is_idle reads (a lookup handed over or taken in, data taken
// or freed); a player never changes it, as a played effect holds data until the cache frees it.
static void idle_refresh(sound_effect *e)
{
    sound_registry *r = create_registry();
    int idle = effect_is_idle(e);
    pthread_mutex_lock(&r->mutex);
    if (e->idle_listed) idle_unlink(r, e);
    if (idle) idle_link_newest(r, e);
    pthread_mutex_unlock(&r->mutex);
}

// Makes room in a full registry by dropping the effect idle the longest, under the registry's mutex.
// Without this a server that asked for 4096 names of missing files would refuse every sound first asked
// after them for the rest of the session. 1 when one went; 0 when no effect is idle (every one is loaded,
// failed or in use: the new name is then refused, as the registry stays bounded). The first of the list
// is idle, so this costs the same whatever the registry holds; one found in use all the same (changed
// without a refresh) is only taken off the list, so each is passed over once.
static int drop_oldest_idle_effect(sound_registry *r)
{
    sound_effect *victim;
    for (;;) {
        victim = r->idle_oldest;
        if (!victim) return 0;
        idle_unlink(r, victim);
        if (effect_is_idle(victim)) break;
    }
    if (victim->prev) victim->prev->next = victim->next;
    else r->head = victim->next;
    if (victim->next) victim->next->prev = victim->prev;
    r->index.remove(victim);
    r->count--;
    pthread_mutex_destroy(&victim->mutex);
    delete victim;
    return 1;
}

sound_effect *xirr_soundpack::find_or_create_sound(const char *key)
{
    if (!key) return nullptr;
    // A longer key would be cut into some other sound's key: refuse it.
    if (strlen(key) > XIRR_SOUND_NAME_MAX) return nullptr;
    sound_registry *r = create_registry();
    pthread_mutex_lock(&r->mutex);
    sound_effect *e = (sound_effect *)r->index.find(key);
    if (!e && r->count >= XIRR_SOUND_REGISTRY_MAX) drop_oldest_idle_effect(r);
    if (!e && r->count < XIRR_SOUND_REGISTRY_MAX) {
        e = new (std::nothrow) sound_effect;
        if (e) {
            safe_strcpy(e->name, key, (int)sizeof e->name);
            e->next = r->head;
            if (r->head) r->head->prev = e;
            r->head = e;
            r->count++;
            r->index.add(e);
            idle_link_newest(r, e);  // nothing uses it yet
        }
    }
    pthread_mutex_unlock(&r->mutex);
    return e;
}

// ---- [loading] ----------------------------------------------------------------------------------

// The outcome of one lookup or file load, made without touching the effect (the decoder thread makes
// it), then applied to the effect on the main thread.
struct sound_load {
    int32_t outcome = XIRR_SOUND_UNTRIED;  // PACK, CUSTOM, FAILED, or UNTRIED when no file was found
    int32_t custom_failed = 0;             // the custom file opened and was refused
    uint8_t *data = nullptr;               // owned until applied
    int64_t size = 0;
    int32_t channels = 0;
};

// Decodes the file at path into out. 0 when it cannot be opened (out unchanged); 1 when out was settled
// to XIRR_SOUND_PACK (with data) or XIRR_SOUND_FAILED.
static int decode_file(const char *path, sound_load *out)
{
    FILE *probe = xirr_open_regular_file(path);
    if (!probe) return 0;
    fclose(probe);

    decoded_clip clip;
    int result = xirr_ogg_decode_from_file_to_memory(path, XIRR_SOUND_DECODE_LIMIT, &clip);
    if (result == XIRR_OGG_DECODED) {
        if (clip.rate != 44100) {
            XIRR_LOG(2, "Error in xirr_soundpack::load_from_file() - file '%s' had unusable sample rate %d.\n", path,
                     (int)clip.rate);
        } else if (clip.channels != 1 && clip.channels != 2) {
            XIRR_LOG(2, "Error in xirr_soundpack::load_from_file() - file '%s' had unusable channel count %d.\n", path,
                     (int)clip.channels);
        } else {
            xirr_ogg_fade_in(&clip, XIRR_SOUND_FADE_MS);
            xirr_ogg_fade_out(&clip, XIRR_SOUND_FADE_MS);
            out->data = clip.data;
            out->size = clip.size;
            out->channels = clip.channels;
            out->outcome = XIRR_SOUND_PACK;
            return 1;
        }
        free(clip.data);
        out->outcome = XIRR_SOUND_FAILED;
        return 1;
    }
    if (result == XIRR_OGG_CANNOT_OPEN) {
        XIRR_LOG(2, "Error in xirr_soundpack::load_from_file() - cannot open '%s'.\n", path);
        return 0;
    }
    if (result == XIRR_OGG_BAD_FORMAT)
        XIRR_LOG(2, "Error in xirr_soundpack::load_from_file() - bad file format for '%s'.\n", path);
    else if (result == XIRR_OGG_TOO_LARGE)
        XIRR_LOG(2, "Error in xirr_soundpack::load_from_file() - file '%s' exceeds available decode space.\n", path);
    else
        XIRR_LOG(2, "Error in xirr_soundpack::load_from_file() - decode failed for file '%s'.\n", path);
    out->outcome = XIRR_SOUND_FAILED;
    return 1;
}

// The sound name inside a key made by get_sound_data or parse_audio_tag: the key less "soundpack/" and
// ".ogg". 1 when the key has that form.
static int sound_name_of_key(const char *key, xirr_fixed_string *name)
{
    static const char prefix[] = "soundpack/", suffix[] = ".ogg";
    size_t n = strlen(key), p = sizeof prefix - 1, s = sizeof suffix - 1;
    name->clear();
    if (n < p + s || strncmp(key, prefix, p) != 0 || strcmp(key + n - s, suffix) != 0) return 0;
    name->append_bytes(key + p, (int32_t)(n - p - s));
    return !name->is_full();
}

// Looks a sound up the way a first request does: the custom file (unless it failed before), then the
// pack file; logs each step. Touches no effect, so the decoder thread runs it.
static void resolve_sound(const char *key, int32_t custom_failed, sound_load *out)
{
    *out = sound_load();
    xirr_fixed_string name, shown, path;
    printable_copy(key, &shown);
    if (!sound_name_of_key(key, &name)) {
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - file '%s' not found.\n", shown.c_str());
        return;
    }
    // A custom file that opens but fails sends the lookup on to the pack; the failure is remembered, so
    // that file is not decoded again on every request while the pack is missing.
    if (!custom_failed && custom_path(name.c_str(), &path)) {
        int opened = decode_file(path.c_str(), out);
        if (opened && out->outcome == XIRR_SOUND_PACK) {
            out->outcome = XIRR_SOUND_CUSTOM;
            XIRR_LOG(3, "xirr_soundpack::get_sound_data() - got custom sound '%s'.\n", name.c_str());
            return;
        }
        if (opened) {
            out->outcome = XIRR_SOUND_UNTRIED;
            out->custom_failed = 1;
        } else {
            XIRR_LOG(3,
                     "xirr_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back "
                     "to normal locations.\n",
                     shown.c_str());
        }
    }
    if (!pack_path(key, &path) || !decode_file(path.c_str(), out)) {
        out->outcome = XIRR_SOUND_UNTRIED;
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - file '%s' not found.\n", shown.c_str());
        return;
    }
    if (out->outcome == XIRR_SOUND_PACK)
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - loaded sound '%s'.\n", shown.c_str());
    else
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - file '%s' failed decode.\n", shown.c_str());
}

// ---- [cache] ------------------------------------------------------------------------------------

// Main thread only. Loaded effects form a list from the most recently played (newest) to the least;
// cache_total is the sum of their sizes.
static sound_effect *cache_newest, *cache_oldest;
static int64_t cache_total;
static int64_t cache_budget = XIRR_SOUND_CACHE_BUDGET;
// Read by the decoder thread too; set by tests.
static std::atomic<int32_t> late_limit_ms{XIRR_SOUND_LATE_MS};
static std::atomic<xirr_soundpack::clock_fn> clock_override{nullptr};

static void cache_unlink(sound_effect *e)
{
    if (e->newer) e->newer->older = e->older;
    else cache_newest = e->older;
    if (e->older) e->older->newer = e->newer;
    else cache_oldest = e->newer;
    e->newer = e->older = nullptr;
}

static void cache_link_newest(sound_effect *e)
{
    e->older = cache_newest;
    e->newer = nullptr;
    if (cache_newest) cache_newest->newer = e;
    cache_newest = e;
    if (!cache_oldest) cache_oldest = e;
}

static void cache_touch(sound_effect *e)
{
    if (e == cache_newest) return;
    cache_unlink(e);
    cache_link_newest(e);
}

// Frees the least recently played sounds until the cache is within its budget, passing over keep (the
// sound just loaded, about to play) and every sound a player still reads. Each eviction is one free().
static void cache_trim(sound_effect *keep)
{
    for (sound_effect *e = cache_oldest; e && cache_total > cache_budget;) {
        sound_effect *newer = e->newer;
        if (e != keep && playouts_of(e) == 0) {
            cache_unlink(e);
            cache_total -= e->size;
            free(e->data);
            e->data = nullptr;
            e->size = 0;
            e->channels = 0;
            e->state = XIRR_SOUND_UNTRIED;
            idle_refresh(e);
            if (xirr_debug_level >= 3) {  // style: level guard (builds the printable name)
                xirr_fixed_string shown;
                printable_copy(e->name, &shown);
                XIRR_LOG(3, "xirr_soundpack - freed sound '%s' from memory (decoded sounds over %lld bytes).\n",
                         shown.c_str(), (long long)cache_budget);
            }
        }
        e = newer;
    }
}

// Gives a load's outcome to its effect and counts its data in the cache. An effect already holding data
// keeps it (a direct load came first) and the new data is freed.
static void apply_load(sound_effect *effect, sound_load *load)
{
    if (load->custom_failed) effect->custom_failed = 1;
    if (effect->data) {
        free(load->data);
    } else if (load->data) {
        effect->data = load->data;
        effect->size = load->size;
        effect->channels = load->channels;
        effect->state = load->outcome;
        cache_link_newest(effect);
        cache_total += effect->size;
        cache_trim(effect);
    } else {
        effect->state = load->outcome;
    }
    load->data = nullptr;
    idle_refresh(effect);
}

int64_t xirr_soundpack::cache_bytes() { return cache_total; }

void xirr_soundpack::set_cache_budget(int64_t bytes) { cache_budget = bytes < 0 ? 0 : bytes; }

void xirr_soundpack::set_late_limit_ms(int32_t milliseconds) { late_limit_ms.store(milliseconds < 0 ? 0 : milliseconds); }

void xirr_soundpack::set_clock(clock_fn now_us) { clock_override.store(now_us); }

// The clock requests are timed by (set_clock), in microseconds.
static int64_t clock_us()
{
    xirr_soundpack::clock_fn now_us = clock_override.load();
    if (now_us) return now_us();
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

int xirr_soundpack::load_from_file(sound_effect *effect, const char *path)
{
    sound_load load;
    if (!decode_file(path, &load)) return 0;
    apply_load(effect, &load);
    return 1;
}

// ---- [decoder thread] ---------------------------------------------------------------------------

// One lookup handed to the decoder thread. The main thread makes it and deletes it; the thread fills in
// load. At most one per effect (its decoding flag), so the queue is bounded by the registry.
struct sound_job {
    sound_effect *effect;   // the thread reads only its name, which never changes
    int32_t custom_failed;  // the effect's, when handed over
    int64_t asked_us = 0;   // when the newest request waiting on it came (decoder_mutex)
    int32_t queued = 0;     // in the waiting list (decoder_mutex)
    int32_t skipped = 0;    // the thread found it late and did not look it up
    sound_load load;
    sound_job *newer = nullptr, *older = nullptr;  // neighbours in the waiting list
    sound_job *next = nullptr;                     // the done list
};

// Constant-initialised and never destroyed: the thread waits on them until the process ends.
static pthread_mutex_t decoder_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t decoder_has_work = PTHREAD_COND_INITIALIZER;
static pthread_cond_t decoder_went_quiet = PTHREAD_COND_INITIALIZER;
// Waiting, the newest request first (decoder_mutex). The thread takes the newest: the text the player
// reads now is the newest, and a backlog of new sounds taken oldest first (up to 80 ms each, and a 1 MiB
// file more) makes every sound behind it late too. A lookup whose newest request is already past the
// late limit when the thread comes to it is not made: its requests would be dropped anyway.
static sound_job *jobs_newest;              // owned list
static sound_job *done_first, *done_last;   // finished, oldest first (decoder_mutex); owned list
static int32_t decoder_busy;                // the thread is working on a job (decoder_mutex)
static int32_t decoder_held;                // tests: the thread takes no new job (decoder_mutex)
static int32_t decoder_started;             // main thread
static std::atomic<int32_t> decoder_finished{0};  // done list not empty: poll's one cheap check

// 1 when a request that came at asked_us is past the late limit at now_us.
static int request_is_late(int64_t asked_us, int64_t now_us)
{
    return (now_us - asked_us) / 1000 > late_limit_ms.load();
}

// The waiting list's two operations, under decoder_mutex.
static void queue_as_newest(sound_job *job)
{
    job->newer = nullptr;
    job->older = jobs_newest;
    if (jobs_newest) jobs_newest->newer = job;
    jobs_newest = job;
    job->queued = 1;
}

static void unqueue(sound_job *job)
{
    if (job->newer) job->newer->older = job->older;
    else jobs_newest = job->older;
    if (job->older) job->older->newer = job->newer;
    job->newer = job->older = nullptr;
    job->queued = 0;
}

static void decoder_thread(void *)
{
    pthread_mutex_lock(&decoder_mutex);
    for (;;) {
        while (!jobs_newest || decoder_held) pthread_cond_wait(&decoder_has_work, &decoder_mutex);
        sound_job *job = jobs_newest;
        unqueue(job);
        job->skipped = request_is_late(job->asked_us, clock_us());
        decoder_busy = 1;
        pthread_mutex_unlock(&decoder_mutex);

        if (!job->skipped) resolve_sound(job->effect->name, job->custom_failed, &job->load);

        pthread_mutex_lock(&decoder_mutex);
        job->next = nullptr;
        if (done_last) done_last->next = job;
        else done_first = job;
        done_last = job;
        decoder_busy = 0;
        decoder_finished.store(1);
        pthread_cond_broadcast(&decoder_went_quiet);
    }
}

// Hands the effect's lookup to the decoder thread (started on first use), for a request that came at
// asked_us. 1 when handed over.
static int hand_to_decoder(sound_effect *effect, int64_t asked_us)
{
    if (!decoder_started) {
        if (!xirr_thread_create("sound decoder", decoder_thread, nullptr)) {
            XIRR_LOG(1, "Error in xirr_soundpack - unable to start the sound decoder thread.\n");
            return 0;
        }
        decoder_started = 1;
    }
    sound_job *job = new (std::nothrow) sound_job;
    if (!job) return 0;
    job->effect = effect;
    job->custom_failed = effect->custom_failed;
    job->asked_us = asked_us;
    pthread_mutex_lock(&decoder_mutex);
    queue_as_newest(job);
    pthread_cond_signal(&decoder_has_work);
    pthread_mutex_unlock(&decoder_mutex);
    effect->decoding = 1;
    effect->job = job;
    idle_refresh(effect);
    return 1;
}

// Another request for a sound whose lookup is with the thread: the lookup is as new as it, and is taken
// next when the thread has not begun it.
static void renew_lookup(sound_job *job, int64_t asked_us)
{
    pthread_mutex_lock(&decoder_mutex);
    job->asked_us = asked_us;
    if (job->queued && job != jobs_newest) {
        unqueue(job);
        queue_as_newest(job);
    }
    pthread_mutex_unlock(&decoder_mutex);
}

void xirr_soundpack::hold_decoder(int hold)
{
    pthread_mutex_lock(&decoder_mutex);
    decoder_held = hold ? 1 : 0;
    pthread_cond_signal(&decoder_has_work);
    pthread_cond_broadcast(&decoder_went_quiet);
    pthread_mutex_unlock(&decoder_mutex);
}

int xirr_soundpack::wait_for_decoder(int32_t timeout_ms, int take_in)
{
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += timeout_ms / 1000;
    deadline.tv_nsec += (long)(timeout_ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&decoder_mutex);
    int rc = 0;
    while (((jobs_newest && !decoder_held) || decoder_busy) && rc != ETIMEDOUT)
        rc = pthread_cond_timedwait(&decoder_went_quiet, &decoder_mutex, &deadline);
    int quiet = (!jobs_newest || decoder_held) && !decoder_busy;
    pthread_mutex_unlock(&decoder_mutex);
    if (take_in) poll();
    return quiet;
}

// ---- [lookup and playback] ----------------------------------------------------------------------

// The effect of a sound name, made when new; NULL (logged) when the registry cannot give one.
static sound_effect *effect_for_name(const char *name)
{
    xirr_fixed_string key;
    key.append("soundpack/");
    key.append(name);
    key.append(".ogg");
    sound_effect *effect = key.is_full() ? nullptr : xirr_soundpack::find_or_create_sound(key.c_str());
    if (!effect) {
        xirr_fixed_string shown;
        printable_copy(key.c_str(), &shown);
        XIRR_LOG(1, "xirr_soundpack::get_sound_data() - could not create sound effect for name '%s', wtf?\n",
                 shown.c_str());
    }
    return effect;
}

sound_effect *xirr_soundpack::get_sound_data(const char *name)
{
    if (!name) name = "";
    sound_effect *effect = effect_for_name(name);
    if (!effect || effect->state == XIRR_SOUND_FAILED) return nullptr;
    if (!effect->data) {
        sound_load load;
        resolve_sound(effect->name, effect->custom_failed, &load);
        apply_load(effect, &load);
        return effect->data ? effect : nullptr;
    }
    cache_touch(effect);
    if (effect->state == XIRR_SOUND_CUSTOM)
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - got custom sound '%s'.\n", name);
    return effect;
}

static void report_no_sound(const char *data)
{
    xirr_fixed_string shown;
    printable_copy(data ? data : "", &shown);
    XIRR_LOG(1, "xirr_soundpack::parse_audio_tag - no sound available for '%s'\n", shown.c_str());
}

// Starts one player on a loaded effect, unless three already play it.
static void play_effect(sound_effect *effect)
{
    reap_audio_objects();
    if (playouts_of(effect) >= XIRR_SOUND_MAX_PLAYOUTS) {
        XIRR_LOG(3, "xirr_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", effect->name);
        return;
    }
    if (effect->channels == 1)
        new xirr_audio_playout_mono_memory(effect->data, effect->size, effect);
    else if (effect->channels == 2)
        new xirr_audio_playout_stereo_memory(effect->data, effect->size, effect);
    else
        XIRR_LOG(1, "xirr_soundpack::parse_audio_tag() - data for '%s' has %d channel format?\n", effect->name,
                 (int)effect->channels);
}

// The requests that waited for an effect's lookup: each plays now, or is dropped when it waited past the
// late limit, or is reported when the lookup found no usable sound.
static void settle_waiting(sound_effect *effect)
{
    int32_t waiting = effect->waiting;
    effect->waiting = 0;
    xirr_fixed_string name;
    sound_name_of_key(effect->name, &name);
    int64_t now = clock_us();
    for (int32_t i = 0; i < waiting; i++) {
        if (!effect->data) {
            report_no_sound(name.c_str());
            continue;
        }
        int64_t waited_ms = (now - effect->waiting_since_us[i]) / 1000;
        if (request_is_late(effect->waiting_since_us[i], now)) {
            XIRR_LOG(3, "xirr_soundpack::poll() - sound '%s' was ready %lld ms after it was asked for: too late, not played.\n",
                     name.c_str(), (long long)waited_ms);
            continue;
        }
        cache_touch(effect);
        play_effect(effect);
    }
}

// The requests of a sound the thread did not look up, since all were late when it came to it: those
// still late are dropped; any that came after it looked go back to it.
static void settle_skipped(sound_effect *effect)
{
    int32_t waiting = effect->waiting, kept = 0;
    int64_t now = clock_us(), newest = 0;
    xirr_fixed_string name;
    sound_name_of_key(effect->name, &name);
    for (int32_t i = 0; i < waiting; i++) {
        int64_t since = effect->waiting_since_us[i];
        if (request_is_late(since, now)) {
            XIRR_LOG(3, "xirr_soundpack::poll() - sound '%s' was still waiting for the decoder %lld ms after it was asked for: too late, not decoded or played.\n",
                     name.c_str(), (long long)((now - since) / 1000));
            continue;
        }
        effect->waiting_since_us[kept++] = since;
        if (kept == 1 || since > newest) newest = since;
    }
    effect->waiting = kept;
    if (kept && !hand_to_decoder(effect, newest)) {
        effect->waiting = 0;
        for (int32_t i = 0; i < kept; i++) report_no_sound(name.c_str());
    }
}

void xirr_soundpack::poll()
{
    if (!decoder_finished.load()) return;
    pthread_mutex_lock(&decoder_mutex);
    sound_job *job = done_first;
    done_first = done_last = nullptr;
    decoder_finished.store(0);
    pthread_mutex_unlock(&decoder_mutex);
    while (job) {
        sound_job *next = job->next;
        sound_effect *effect = job->effect;
        effect->decoding = 0;
        effect->job = nullptr;
        if (!job->skipped) apply_load(effect, &job->load);
        // Skipped, but loaded meanwhile by a direct lookup (tests and tools): its requests play from that.
        if (job->skipped && !effect->data) settle_skipped(effect);
        else settle_waiting(effect);
        idle_refresh(effect);
        delete job;
        job = next;
    }
    // Sounds that were playing when the last load came may be free to go now.
    if (cache_total > cache_budget) cache_trim(nullptr);
}

void xirr_soundpack::parse_audio_tag(const char *data)
{
    poll();
    xirr_fixed_string name;
    name.copy_word(data ? data : "");
    sound_effect *effect = effect_for_name(name.c_str());
    if (!effect || effect->state == XIRR_SOUND_FAILED) {
        report_no_sound(data);
        return;
    }
    if (effect->data) {
        cache_touch(effect);
        if (effect->state == XIRR_SOUND_CUSTOM)
            XIRR_LOG(3, "xirr_soundpack::get_sound_data() - got custom sound '%s'.\n", name.c_str());
        play_effect(effect);
        return;
    }
    // Not in memory: the decoder thread looks it up, and poll() plays it when ready.
    if (effect->waiting >= XIRR_SOUND_MAX_PLAYOUTS) {
        XIRR_LOG(3, "xirr_soundpack::parse_audio_tag() - too many simultaneous playouts of '%s'\n", effect->name);
        return;
    }
    int64_t now = clock_us();
    if (effect->decoding) {
        renew_lookup(effect->job, now);
    } else if (!hand_to_decoder(effect, now)) {
        report_no_sound(data);
        return;
    }
    effect->waiting_since_us[effect->waiting++] = now;
    if (xirr_debug_level >= 3) {  // style: level guard (builds the printable name)
        xirr_fixed_string shown;
        printable_copy(effect->name, &shown);
        XIRR_LOG(3, "xirr_soundpack::parse_audio_tag() - sound '%s' is being decoded; it plays when ready.\n",
                 shown.c_str());
    }
}
