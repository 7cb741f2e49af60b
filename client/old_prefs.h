// old_prefs.h - the old key/value preference store (a wxConfigBase) that kept the client's settings
// before the XML files: five small accessors for its flat keys "<prefix>_<name>", and the import
// (QConfig::import_old_config, declared in qconfig.h) that reads the old entries and deletes each one
// it has read.
//
// A key is built as 8-bit text of at most 5999 characters; a missing prefix or name is written
// "(null)". Values are strings; integers are their decimal text. Main thread only.
#pragma once

#include <cstdint>

class char_config;
class wxConfigBase;
class wxString;

// 1 when the entry exists (its text stored in out), else 0. NULL store: 0.
int config_read_string(wxConfigBase *store, const char *prefix, const char *name, wxString *out);
// 1 when the entry exists and reads as a base-10 number (stored in *value, clamped to 32 bits); else 0
// and *value is left alone. A NULL name is logged first.
int config_read_int(wxConfigBase *store, const char *prefix, const char *name, int32_t *value);
// Write the entry (the integer as "%d" text). config_write_int logs a NULL prefix or name and writes all
// the same.
void config_write_string(wxConfigBase *store, const char *prefix, const char *name, const char *text);
void config_write_int(wxConfigBase *store, const char *prefix, const char *name, int32_t value);
// Deletes the entry, and its group too when that becomes empty.
void config_delete_entry(wxConfigBase *store, const char *prefix, const char *name);

// The import's work: the voting values under "main" go to the system values; when a "curr_config" entry
// and the first profile's name exist, *record becomes a default record with that name and the profile's
// values, validated, and the result is 1. 0 when there is no profile (record untouched). Every entry
// read is deleted. Profiles other than the first are neither read nor deleted.
int xirr_old_prefs_import(wxConfigBase *store, char_config *record);
