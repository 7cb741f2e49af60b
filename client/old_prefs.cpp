// old_prefs.cpp - the accessors of the old key/value preference store and the import of its entries
// into a settings record.
#include "old_prefs.h"

#include <wx/config.h>

#include <cerrno>
#include <cstdlib>

#include "char_config.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "qconfig.h"
#include "wx_text.h"

// Joins prefix and name with an underscore, so prefix "pf001" and name "font" give the key
// "pf001_font".
static wxString old_key(const char *prefix, const char *name)
{
    xirr_fixed_string key;
    key.append(prefix);
    key.append("_");
    key.append(name);
    return wxString::FromUTF8(key.text);
}

// Returns 0 when there is no store or the key is absent. With out NULL it only reports whether the
// key exists.
int config_read_string(wxConfigBase *store, const char *prefix, const char *name, wxString *out)
{
    if (!store) return 0;
    wxString value;
    if (!store->Read(old_key(prefix, name), &value)) return 0;
    if (out) *out = value;
    return 1;
}

// Accepts only text that strtol reads to its end in base 10: "42" gives 42, while "42x" and ""
// return 0 and leave *value unchanged. Where long is wider than 32 bits, out-of-range numbers are
// clamped, so "99999999999" stores INT32_MAX.
int config_read_int(wxConfigBase *store, const char *prefix, const char *name, int32_t *value)
{
    if (!name) XIRR_LOG(1, "Error in config_read_int(), NULL name?\n");
    wxString text;
    if (!config_read_string(store, prefix, name, &text)) return 0;
    xirr_fixed_string t;
    xirr_wxstring_to_text(text, &t);
    char *end = nullptr;
    errno = 0;
    long v = strtol(t.text, &end, 10);
    if (end == t.text || *end) return 0;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    if (value) *value = (int32_t)v;
    return 1;
}

void config_write_string(wxConfigBase *store, const char *prefix, const char *name, const char *text)
{
    if (!store) return;
    store->Write(old_key(prefix, name), wxString::FromUTF8(text ? text : ""));
}

// Writes the value as decimal text, the form config_read_int reads back.
void config_write_int(wxConfigBase *store, const char *prefix, const char *name, int32_t value)
{
    if (!prefix) XIRR_LOG(1, "Error in config_write_int(), NULL prefix?\n");
    if (!name) XIRR_LOG(1, "Error in config_write_int(), NULL name?\n");
    if (!store) return;
    xirr_fixed_string text;
    text.appendf("%d", (int)value);
    store->Write(old_key(prefix, name), wxString(text.text));
}

void config_delete_entry(wxConfigBase *store, const char *prefix, const char *name)
{
    if (!store) return;
    // The second argument lets the toolkit also remove the key's group once it holds no entries.
    store->DeleteEntry(old_key(prefix, name), true);
}

// Reads an integer and deletes it when found. 1 when found.
static int take_int(wxConfigBase *store, const char *prefix, const char *name, int32_t *value)
{
    // The entry is deleted only after a successful read, so text that does not parse as an integer
    // stays in the store.
    if (!config_read_int(store, prefix, name, value)) return 0;
    config_delete_entry(store, prefix, name);
    return 1;
}

// The old profile keys and where each goes (NULL: read and deleted only).
struct old_profile_key {
    const char *name;
    // Pointer to the record member that receives the value. NULL means the key is only consumed.
    int32_t char_config::*field;
};

// Keys are taken in this order, each under the profile prefix. Every one that parses is deleted,
// whether or not it has a field.
static const old_profile_key old_profile_keys[] = {
    {"font_size", &char_config::font_size},
    {"keypad_walking", &char_config::keypad_walking},
    {"url_hotlinking", &char_config::url_hotlinking},
    {"local_echo", &char_config::local_echo},
    {"cmd_pushthrough", &char_config::cmd_pushthrough},
    {"button_display", &char_config::hint_button_enable},
    {"fkey_button_display", &char_config::fkey_button_display},
    {"button_tooltips", &char_config::button_tooltips},
    {"hp_display", &char_config::hp_display},
    {"mini_hp_display", nullptr},
    {"enemy_hp_display", &char_config::enemy_hp_display},
    {"group_status_display", &char_config::group_status_display},
    {"popup_display", &char_config::popup_display},
    {"mw_scrollbar_enable", &char_config::mw_scrollbar_enable},
    {"use_new_layout", nullptr},
    {"current_theme", &char_config::current_theme},
    {"bright_color_display", nullptr},
    {"zmud_color_display", nullptr},
    {"gmud_color_display", nullptr},
    {"automap_docked", &char_config::automap_docked},
    {"automap_display", &char_config::automap_display},
    {"automap_size", &char_config::automap_size},
    {"input_height", &char_config::input_height},
};

int xirr_old_prefs_import(wxConfigBase *store, char_config *record)
{
    if (!store || !record) return 0;
    int32_t curr = 0;
    // The profile marker is looked up under "main" first, then under a null prefix.
    int have_profile = take_int(store, "main", "curr_config", &curr);
    if (!have_profile) have_profile = take_int(store, nullptr, "curr_config", &curr);
    // The voting entries are moved into their globals before the profile check, so they leave the
    // store even when there is no profile.
    take_int(store, "main", "last_voting_time", &last_voting_time);
    take_int(store, "main", "last_voting_reminder_time", &last_voting_reminder_time);
    take_int(store, "main", "voting_reminders", &voting_reminders);
    if (!have_profile) return 0;

    xirr_fixed_string prefix;
    // Only profile 1 is imported, under the prefix "pf001".
    prefix.appendf("pf%03d", 1);
    wxString name;
    // With no name entry the import stops here, before anything is written to the record.
    if (!config_read_string(store, prefix.text, "name", &name)) return 0;
    config_delete_entry(store, prefix.text, "name");
    xirr_fixed_string name8;
    xirr_wxstring_to_text(name, &name8);
    XIRR_LOG(2, "Loading and deleting old style system config %d '%s'.\n", 1, name8.text);
    *record = char_config();
    record->set_name(name8.text);

    wxString font;
    if (config_read_string(store, prefix.text, "font", &font)) {
        config_delete_entry(store, prefix.text, "font");
        // An empty font entry is still deleted but leaves the record's font unchanged.
        if (!font.empty()) {
            xirr_fixed_string font8;
            xirr_wxstring_to_text(font, &font8);
            record->set_font_text(font8.text);
        }
    }
    for (const old_profile_key &k : old_profile_keys) {
        int32_t v = 0;
        if (take_int(store, prefix.text, k.name, &v) && k.field) record->*k.field = v;
    }
    // Runs after every key has been copied, so it sees the whole imported record.
    record->validate();
    return 1;
}

void QConfig::import_old_config(wxConfigBase *store)
{
    // The record is validated and then released: the import only clears the old store.
    char_config record;
    // The result is ignored. Even when it is 0, the curr_config and voting entries have already
    // been taken from the store.
    xirr_old_prefs_import(store, &record);
}
