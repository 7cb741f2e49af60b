// qconfig.cpp - the configuration store: its records, the start-up choice, new characters, login and
// the uuid. Reading a character's file into the store is char_config.cpp's.
#include "qconfig.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "config_dir.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "qconfig_effects.h"
#include "random.h"
#include "words.h"

// 32 characters plus the terminating zero.
char uuid[33];
int32_t uuid_create_time;
int32_t last_voting_time;
int32_t last_voting_reminder_time;
int32_t voting_reminders = 1;
char *xirr_vote_menu_name[XIRR_VOTE_MENU_COUNT];
char *xirr_vote_menu_url[XIRR_VOTE_MENU_COUNT];

QConfig *QConfig::get()
{
    // The function-local static is created on the first call and never deleted, so every caller
    // shares this one store.
    static QConfig *store = new QConfig();
    return store;
}

char_config *QConfig::find(const char *name)
{
    for (int i = 0; i < config_count; i++)
        if (configs[i]->name_equals(name)) return configs[i];
    return nullptr;
}

char_config *QConfig::add(const char_config *record)
{
    if (!record) return nullptr;
    // A record with a NULL name is looked up under the empty name, so one nameless record replaces
    // another.
    const char *key = record->name ? record->name : "";
    char_config *stored = find(key);
    if (stored) {
        XIRR_LOG(3, "QConfig::add(), replacing config for %s.\n", key);
        *stored = *record;
        return stored;
    }
    if (config_count >= config_capacity) {
        if (config_capacity >= XIRR_QCONFIG_MAX_RECORDS) {
            XIRR_LOG(1, "Error in QConfig::add(), too many configs, refusing '%s'.\n", key);
            return nullptr;
        }
        // The array grows by doubling from 8: 8, 16, and so on up to 4096. The clamp keeps it at
        // the cap.
        int32_t capacity = config_capacity ? config_capacity * 2 : 8;
        if (capacity > XIRR_QCONFIG_MAX_RECORDS) capacity = XIRR_QCONFIG_MAX_RECORDS;
        char_config **grown = new char_config *[capacity];
        // Only pointers move to the new array, so the records stay where they are and pointers to
        // them remain valid.
        for (int i = 0; i < config_count; i++) grown[i] = configs[i];
        delete[] configs;
        configs = grown;
        config_capacity = capacity;
    }
    // The store owns this heap copy; the caller's record stays the caller's.
    stored = new char_config(*record);
    configs[config_count++] = stored;
    return stored;
}

void QConfig::setup_default_config(const char *name)
{
    if (name && name[0]) {
        XIRR_LOG(3, "QConfig::setup_default_config() - trying to use previous config '%s'.\n", name);
        char_config *c = get_or_load(name);
        if (c) {
            current_char_cfg = c;
            return;
        }
        XIRR_LOG(3, "QConfig::setup_default_config() - unable to load or find previous config, using default.\n");
    } else {
        XIRR_LOG(3, "QConfig::setup_default_config() - no previous config specified, using default.\n");
    }
    // The fallback is a blank default record. If add refuses it because the store is full, the
    // current record stays as it was, possibly NULL.
    char_config blank;
    char_config *stored = add(&blank);
    if (stored) current_char_cfg = stored;
}

char_config *QConfig::create_new_config(const char *name, char_config *old)
{
    if (!old) {
        XIRR_LOG(1, "Error in QConfig::create_new_config(), NULL old config?  Creating new.\n");
        char_config fresh;
        fresh.set_name(name);
        return add(&fresh);
    }
    // A nameless record is renamed in place rather than copied, so no extra blank record is left
    // in the store.
    if (!old->name || !old->name[0]) {
        XIRR_LOG(3, "QConfig::create_new_config() - attaching name '%s' to current blank config.\n", name ? name : "");
        old->set_name(name);
        return old;
    }
    XIRR_LOG(3, "QConfig::create_new_config() - making a copy of current config '%s' to create config '%s'.\n",
             old->name, name ? name : "");
    // The copy keeps the old record's settings under the new name; add overwrites any stored
    // record that already has that name.
    char_config copy(*old);
    copy.set_name(name);
    return add(&copy);
}

void QConfig::select_character(const char *name)
{
    char_config *c = get_or_load(name);
    // If neither loading nor creating gives a record, the previous current record stays.
    if (!c) c = create_new_config(name, current_char_cfg);
    if (c) current_char_cfg = c;
    // The menu marks are set from the record first; then the record's fonts go to the global fonts
    // and, after that, to the frame's main and button fonts.
    sync_theme_menu_checks();
    sync_menu_checks();
    apply_font();
    xirr_qconfig_effects *fx = xirr_qconfig_get_effects();
    fx->apply_main_font();
    fx->apply_button_font();
}

// ---- [start-up, saving, uuid] -------------------------------------------------------------------

// Removes a file of the configuration directory; a missing file is no error.
static void remove_config_file(const char *file_name)
{
    const char *dir = xirr_client_get_config_directory();
    if (!dir) return;
    xirr_fixed_string path(dir);
    path.append("/");
    path.append(file_name);
    // A truncated path could name a different file, so nothing is removed.
    if (path.is_full()) return;
    // ENOENT means the file is already gone, which is not logged.
    if (unlink(path.text) != 0 && errno != ENOENT) XIRR_LOG(1, "Unable to remove '%s': %s.\n",
             path.text, strerror(errno));
}

void load_system_config()
{
    QConfig::get()->load_system_config_file();
    XIRR_LOG(3, "load_system_config() - finished\n");
    remove_config_file("bootname.txt");
}

void save_system_config() { QConfig::get()->save_system_config_file(); }

void create_default_uuid()
{
    static const char digits[] = "0123456789abcdef";
    // Masking with 15 picks one of the 16 digits.
    for (int i = 0; i < 32; i++) uuid[i] = digits[random_u32() & 15];
    uuid[32] = 0;
    // The prefix overwrites the first four random digits, leaving 28.
    memcpy(uuid, "DFLT", 4);
    XIRR_LOG(3, "create_default_uuid() - created default uuid '%s'.\n", uuid);
}

int xirr_uuid_is_acceptable(const char *value)
{
    if (!value || !value[0]) return 0;
    // The bytes are read as unsigned, so any byte above 127 falls outside every accepted range.
    for (const unsigned char *p = (const unsigned char *)value; *p; p++)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))) return 0;
    return 1;
}

void set_uuid(const char *value)
{
    if (!value || !value[0]) {
        XIRR_LOG(1, "Error in set_uuid(), null string?\n");
        create_default_uuid();
        return;
    }
    if (!xirr_uuid_is_acceptable(value)) {
        // The value itself is not logged: it may hold line ends.
        XIRR_LOG(1, "Error in set_uuid(), refused a uuid of %d bytes that is not only letters and digits.\n",
                 (int)strlen(value));
        return;
    }
    // The copy is bounded by the 33-byte buffer.
    safe_strcpy(uuid, value, (int)sizeof(uuid));
    XIRR_LOG(3, "Changed uuid to '%s'.\n", uuid);
    // All three times start at the same moment, and then the system file and every character file
    // are saved.
    int32_t now = (int32_t)time(nullptr);
    uuid_create_time = now;
    last_voting_reminder_time = now;
    last_voting_time = now;
    QConfig::get()->save_system_config_file();
}
