// soundpack.cpp - the sound registry, lookup of custom and pack sounds, loading and playback of "sound"
// records (see soundpack.h). The updater thread is in soundpack_updater.cpp.
//
// Index:
//   [SECTION] names
//   [SECTION] registry
//   [SECTION] loading
//   [SECTION] lookup and playback
#include "soundpack.h"

#include <cstdlib>
#include <cstring>

#include "audio_objects.h"
#include "audio_output.h"
#include "config_dir.h"
#include "debug_log.h"
#include "file_updater.h"
#include "fixed_string.h"
#include "hash_table.h"
#include "words.h"

//-----------------------------------------------------------------------------
// [SECTION] names
//-----------------------------------------------------------------------------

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

//-----------------------------------------------------------------------------
// [SECTION] registry
//-----------------------------------------------------------------------------

void sound_effect_change_playouts(sound_effect *effect, int32_t delta)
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
    sound_effect *head = nullptr;  // newest first
    int32_t count = 0;
    VoidPointerHashTable index{effect_hash, key_hash, effect_has_key};
};

static sound_registry *registry;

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

sound_effect *xirr_soundpack::find_or_create_sound(const char *key)
{
    if (!key) return nullptr;
    // A longer key would be cut into some other sound's key: refuse it.
    if (strlen(key) > XIRR_SOUND_NAME_MAX) return nullptr;
    sound_registry *r = create_registry();
    pthread_mutex_lock(&r->mutex);
    sound_effect *e = (sound_effect *)r->index.find(key);
    if (!e && r->count < XIRR_SOUND_REGISTRY_MAX) {
        e = new (std::nothrow) sound_effect;
        if (e) {
            safe_strcpy(e->name, key, (int)sizeof e->name);
            e->next = r->head;
            r->head = e;
            r->count++;
            r->index.add(e);
        }
    }
    pthread_mutex_unlock(&r->mutex);
    return e;
}

//-----------------------------------------------------------------------------
// [SECTION] loading
//-----------------------------------------------------------------------------

int xirr_soundpack::load_from_file(sound_effect *effect, const char *path)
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
            effect->data = clip.data;
            effect->size = clip.size;
            effect->channels = clip.channels;
            effect->state = XIRR_SOUND_PACK;
            return 1;
        }
        free(clip.data);
        effect->state = XIRR_SOUND_FAILED;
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
    effect->state = XIRR_SOUND_FAILED;
    return 1;
}

//-----------------------------------------------------------------------------
// [SECTION] lookup and playback
//-----------------------------------------------------------------------------

sound_effect *xirr_soundpack::get_sound_data(const char *name)
{
    if (!name) name = "";
    xirr_fixed_string key;
    key.append("soundpack/");
    key.append(name);
    key.append(".ogg");
    sound_effect *effect = key.is_full() ? nullptr : find_or_create_sound(key.c_str());
    if (!effect) {
        xirr_fixed_string shown;
        printable_copy(key.c_str(), &shown);
        XIRR_LOG(1, "xirr_soundpack::get_sound_data() - could not create sound effect for name '%s', wtf?\n",
                 shown.c_str());
        return nullptr;
    }
    xirr_fixed_string shown;  // the key as logged: a name from the server may hold control bytes
    printable_copy(effect->name, &shown);
    xirr_fixed_string path;
    if (effect->state == XIRR_SOUND_UNTRIED) {
        // A custom file that opens but fails goes back to untried, so the pack is tried next; the failure
        // is remembered, so that file is not decoded again on every request while the pack is missing.
        if (!effect->custom_failed && custom_path(name, &path)) {
            int opened = load_from_file(effect, path.c_str());
            if (opened && effect->state == XIRR_SOUND_PACK) {
                effect->state = XIRR_SOUND_CUSTOM;
            } else if (opened) {
                effect->state = XIRR_SOUND_UNTRIED;
                effect->custom_failed = 1;
            } else {
                XIRR_LOG(3,
                         "xirr_soundpack::get_sound_data() - unable to open custom soundpack file '%s'.  Falling back "
                         "to normal locations.\n",
                         shown.c_str());
            }
        }
    }
    if (effect->state == XIRR_SOUND_FAILED) return nullptr;
    if (effect->state == XIRR_SOUND_CUSTOM) {
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - got custom sound '%s'.\n", name);
        return effect;
    }
    if (effect->state == XIRR_SOUND_PACK) return effect;

    if (!pack_path(effect->name, &path) || !load_from_file(effect, path.c_str())) {
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - file '%s' not found.\n", shown.c_str());
        return nullptr;
    }
    if (effect->state == XIRR_SOUND_PACK) {
        XIRR_LOG(3, "xirr_soundpack::get_sound_data() - loaded sound '%s'.\n", shown.c_str());
        return effect;
    }
    XIRR_LOG(3, "xirr_soundpack::get_sound_data() - file '%s' failed decode.\n", shown.c_str());
    return nullptr;
}

void xirr_soundpack::parse_audio_tag(const char *data)
{
    xirr_fixed_string name;
    name.copy_word(data ? data : "");
    sound_effect *effect = get_sound_data(name.c_str());
    if (!effect) {
        xirr_fixed_string shown;
        printable_copy(data ? data : "", &shown);
        XIRR_LOG(1, "xirr_soundpack::parse_audio_tag - no sound available for '%s'\n", shown.c_str());
        return;
    }
    reap_audio_objects();
    pthread_mutex_lock(&effect->mutex);
    int32_t playing = effect->playout_count;
    pthread_mutex_unlock(&effect->mutex);
    if (playing >= XIRR_SOUND_MAX_PLAYOUTS) {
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
