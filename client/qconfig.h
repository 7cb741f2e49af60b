// qconfig.h - QConfig, the client's configuration store: one settings record per character known in
// this run, the current one, the system-wide sound switch, and the accessors every part of the client
// reads and changes the current character's settings through.
//
// Beside the store live the system values kept in the system file "morvane.cfg": the client's uuid, the
// voting times and the vote menu entries.
//
// Index of the implementation files:
//   qconfig.cpp         the store: find, add, start-up choice, login, uuid
//   char_config.cpp     a character's file read into the store (and an old-style file moved)
//   qconfig_access.cpp  getters and setters with their effects, fonts, sound switch, menu marks
//   system_config.cpp   the system file: reading and the atomic save with every character file
//   old_prefs.cpp       the import of the old key/value preference store
//
// Setters reach the frame, menus, panels and audio only through qconfig_effects.h; with nothing installed
// they store the value and do nothing else. Main thread only.
#pragma once

#include <cstdint>

#include "char_config.h"

class wxFont;
class wxConfigBase;
class xirr_xml_reader;
class xirr_xml_writer;

// Most records the store keeps in one run; a record past it is refused (logged).
#define XIRR_QCONFIG_MAX_RECORDS 4096
#define XIRR_VOTE_MENU_COUNT 16

class QConfig {
public:
    // The one store, created on first use (no records, no current record, sound on). Never destroyed.
    static QConfig *get();

    // ---- [store (qconfig.cpp)] ------------------------------------------------------------------
    // The first record whose name equals name byte for byte (NULL counts as ""), or NULL.
    char_config *find(const char *name);
    // Stores a copy of record and returns the stored one (the given record stays the caller's). A record
    // of the same name is overwritten in place ("replacing" logged). NULL when record is NULL or the
    // store is full (logged).
    char_config *add(const char_config *record);
    // Makes the named record current (loaded when needed), or a blank default record.
    void setup_default_config(const char *name);
    // The record for a character without a file: the blank old record takes the name, a named old record
    // is copied under the new name, no old record gives a default one. NULL only when the store is full.
    char_config *create_new_config(const char *name, char_config *old);
    // Login: loads or creates the character's record, makes it current and applies it (menu marks, the
    // fonts, the palette).
    void select_character(const char *name);

    // ---- [a character's file (char_config.cpp)] -------------------------------------------------
    // The record of that name, loaded from its file when not yet in the store; NULL when there is no
    // file or it holds no record of that name. An old-style file holding the record wins and is moved
    // into "char_configs" (removed once the record is saved there).
    char_config *get_or_load(const char *name);
    // Reads one "single_config" element (the reader just after its opening tag) and adds the record
    // when it has a name, and that name equals expected_name when one is given. Returns the stored
    // record or NULL when it was refused (logged).
    char_config *load_xml_single_system_config(xirr_xml_reader *r, const char *expected_name);

    // ---- [system file (system_config.cpp)] ------------------------------------------------------
    // Start-up reading: removes "sound_version.cfg", reads "morvane.cfg", makes a default uuid when
    // none, chooses the current record and applies its fonts.
    void load_system_config_file();
    // Saves the system file and every named record's own file (a record whose file already holds what
    // it would write is left alone: char_config::save_xml_if_changed). 1 when everything was written;
    // 0 when anything failed (logged; a failed file keeps its previous contents).
    int save_system_config_file();
    // Writes the "system_config_list" element to w, saving every named record's own file that changed
    // between its last child and its closing tag. 1 when every write to w and every record file succeeded.
    int write_system_config(xirr_xml_writer *w);

    // ---- [old preference import (old_prefs.cpp)] ------------------------------------------------
    // Reads, and deletes, the old key/value entries of store (see old_prefs.h). NULL does nothing.
    void import_old_config(wxConfigBase *store);

    // ---- [settings access (qconfig_access.cpp)] -------------------------------------------------
    // get_<name> and set_<name> for every setting whose row in char_config_settings.inc says ACCESS
    // (hp_display and enemy_hp_display are only stored, loaded and saved). Getters give the current
    // record's value, 0 with no current record. Setters do nothing with no current record; otherwise they
    // store the value unchanged and carry out its effects.
#define XIRR_QCONFIG_DECLARE_ACCESSOR(n) \
    int32_t get_##n();                   \
    void set_##n(int32_t value);
#define SETTING(name, access, kind, default_value, low, high, fallback) \
    XIRR_SETTING_IF_ACCESS(access, XIRR_QCONFIG_DECLARE_ACCESSOR, name)
#include "char_config_settings.inc"
#undef SETTING
#undef XIRR_QCONFIG_DECLARE_ACCESSOR
    // The same for a setting named by its member of the record: get_setting(&char_config::sky_bar) is
    // get_sky_bar(), set_setting(&char_config::sky_bar, v) is set_sky_bar(v). A member without a setter
    // (hp_display, enemy_hp_display) is read but never stored through set_setting.
    int32_t get_setting(xirr_char_config_setting field);
    void set_setting(xirr_char_config_setting field, int32_t value);

    // The font descriptions ("junk" with no current record; owned by the record) and sizes (0 then).
    const char *get_font();
    const char *get_button_font();
    int32_t get_font_size();
    int32_t get_button_font_size();
    // Store the main (button) font's point size in the current record and do nothing else (nothing with
    // no current record). The record is the sizes' one home; only xirr_change_main_font,
    // xirr_change_button_font and the font size commands (size_commands.h) write them, and those are the
    // one way each size changes.
    void set_font_size(int32_t points);
    void set_button_font_size(int32_t points);
    // The record keeps the native description of the font in use (cleaned 8-bit text, as set_font); its
    // size stays the record's own. The frame's apply_main_font and apply_button_font call these.
    void set_font_description(const wxFont &f);
    void set_button_font_description(const wxFont &f);
    // The record takes f whole: description and size. Nothing with no current record. The running client
    // changes sizes only through size_commands.h, so it never calls these.
    void set_font(const wxFont &f);
    void set_button_font(const wxFont &f);
    // Applies the current record's fonts to the global fonts through the font hooks (the toolkit's hooks
    // go through xirr_change_main_font and xirr_change_button_font, with no frame).
    void apply_font();

    // The system-wide sound switch (not per character).
    int32_t GetSystemAudio();
    // Switches sound output on (not 0) or off; a device that cannot start switches it back off.
    void SetSystemAudio(int32_t value);

    // The stored geometry of a popup window: x 48, y 48, sizes 0 when the current record has no entry.
    popup_window_geometry get_popup_window_geometry(const char *popup_name);
    // Stores it (an existing entry of that name is updated, else a new entry goes to the front).
    void set_popup_window_geometry(popup_window_geometry geometry);

    // "Use Default Preferences": the current record's settings back to their defaults, applied.
    void apply_char_config();
    // Every menu mark, the panels and the palette from the current record.
    void sync_menu_checks();
    // The three theme radio groups from the current record, then the theme applied.
    void sync_theme_menu_checks();

    // ---- [fields] -------------------------------------------------------------------------------
    char_config **configs = nullptr;         // owned array of owned records, in the order added
    int32_t config_count = 0;
    int32_t config_capacity = 0;
    char_config *current_char_cfg = nullptr;  // one of configs, or NULL before start-up
    int32_t system_audio_enable = 1;

private:
    QConfig() = default;
};

// ---- [system values (kept in the system file)] --------------------------------------------------
extern char uuid[33];                       // the client's identity, at most 32 characters
extern int32_t uuid_create_time;            // seconds since the epoch
extern int32_t last_voting_time;
extern int32_t last_voting_reminder_time;
extern int32_t voting_reminders;            // 1 at start
extern char *xirr_vote_menu_name[XIRR_VOTE_MENU_COUNT];  // owned texts, NULL when missing
extern char *xirr_vote_menu_url[XIRR_VOTE_MENU_COUNT];
// The main font's point size of the moment. Its one home is the current record's font_size, which the
// font size commands, the font dialog and a login change (xirr_change_main_font); before any record is
// current it is main_font's point size, and 10 before the fonts exist (the size they are made at).
// Cannot fail.
int32_t default_font_size();

// Reads the children of a "system_config_list" element (the reader just after its opening tag) into the
// system values and the store; the "curr_config" name (at most 999 characters) replaces *choice when
// choice is not NULL. Used by QConfig::load_system_config_file.
void load_xml_system_config(xirr_xml_reader *r, xirr_fixed_string *choice);
// Start-up: QConfig::load_system_config_file, then "bootname.txt" removed. Needs the configuration
// directory set up first.
void load_system_config();
// Saves everything (QConfig::save_system_config_file).
void save_system_config();
// The uuid the server assigned: kept (first 32 characters), the times set, everything saved at once.
// NULL or "" makes a new default uuid instead and saves nothing. A value that is not all ASCII letters
// and digits (a line feed or blank in it would split the identification line) is refused and logged:
// the uuid stays as it was and nothing is saved.
void set_uuid(const char *value);
// 1 when value is a uuid the identification line can carry: one or more ASCII letters and digits and
// nothing else. Cannot fail.
int xirr_uuid_is_acceptable(const char *value);
// A new default uuid: "DFLT" and 28 lower-case hex digits from the client's random generator.
void create_default_uuid();
