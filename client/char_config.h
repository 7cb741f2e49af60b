// char_config.h - char_config, one character's settings record, and its own file
// "char_configs/<name>.cfg" in the configuration directory.
//
// The record holds the character's name, two fonts (the toolkit's native description and a point size
// each), the integer settings and the stored geometry of its popup windows. Each integer setting is one
// row of char_config_settings.inc (its field here, its key, default and repair in the key table, its
// accessors in qconfig.h); everything about the fields that can be stated as data (file keys and their
// order, defaults, the repair of loaded values, the older keys still read) lives in one table,
// xirr_char_config_keys in char_config.cpp, and reading, writing, validating and resetting walk it.
//
// All of the file's code is in char_config.cpp: writing it (save_xml), reading one element (load_xml),
// and reading a character's file into the configuration store (QConfig::get_or_load, declared with the
// store in qconfig.h), which also moves an old-style file into "char_configs".
//
// Names become file names only through xirr_char_config_file_name (escaping, length check), so a character
// name can never reach outside "char_configs" or name another file of the configuration directory.
// Saves are atomic: a temporary file in the same directory, every write and the close checked, then
// rename; a failed save leaves the previous file as it was.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "popup_geometry.h"

class wxFont;
class xirr_xml_reader;
class xirr_xml_writer;
struct xirr_fixed_string;

#define XIRR_POPUP_NAME_SIZE 100  // 99 characters and the NUL
#define XIRR_POPUP_PIXEL_SIZE_MAX 4096  // largest popup frame width or height kept from a file

// One popup window's stored position and size (the panels' xirr_popup_geometry) under its name. Owned by
// the record whose list holds it.
struct popup_window_geometry : xirr_popup_geometry {
    char name[XIRR_POPUP_NAME_SIZE];  // key of the entry, compared byte for byte; default empty
    popup_window_geometry *next = nullptr;

    popup_window_geometry() { name[0] = 0; }
    // Copies the name (cut to 99 characters) and every value; next is not copied.
    void set_name(const char *text);
    void copy_values(const popup_window_geometry &o);
};

class char_config {
public:
    // The default record: no name, the fonts of the moment (font hooks; default_font_size()), the
    // settings at their defaults, no popup entries.
    char_config();
    char_config(const char_config &o);
    // Makes this record an exact copy of o (texts and popup entries copied). Copying onto itself is safe.
    char_config &operator=(const char_config &o);
    ~char_config();

    // The integer settings back to their defaults; name, fonts, font sizes and popup list stay. Cannot fail.
    void reset_defaults();
    // Repairs values out of range (see the key table) and brings popup frame sizes into
    // 0..XIRR_POPUP_PIXEL_SIZE_MAX (negative: 0, the size from the cells). Cannot fail.
    void validate();
    // Replaces the name with a copy of text; NULL leaves the record without a name.
    void set_name(const char *text);
    // 1 when the name equals text byte for byte (a missing name and NULL both count as ""), else 0.
    int name_equals(const char *text) const;
    // Stores the toolkit font's native description (cleaned 8-bit text, at most 5999 characters) and
    // point size as font and font_size (or button_font and button_font_size).
    void set_font(const wxFont &f);
    void set_button_font(const wxFont &f);
    // Replace a font description with a copy of text (NULL: empty).
    void set_font_text(const char *text);
    void set_button_font_text(const char *text);

    // Writes the record's own file (atomically). 1 when written; 0 when not, with the reason logged:
    // no configuration directory, a name that cannot be a file name, the directory or the file could not
    // be made, or a write failed (the previous file is then unchanged).
    int save_xml() const;
    // Like save_xml, but writes nothing when the file already holds what this record would write: the
    // content equals what this record last saved, and the file is still there with that size. A store of
    // hundreds of characters is saved often (every "uuid" record saves it); only changed records cost a
    // file. 1 when the file holds the record afterwards; 0 as for save_xml.
    int save_xml_if_changed() const;
    // Writes the "single_config" element to w. 1 when every write succeeded.
    int write_xml(xirr_xml_writer *w) const;
    // Reads the children of a "single_config" element (the reader is just after its opening tag) up to
    // its closing tag, then validates. Unknown elements are skipped; a refused value is skipped in step.
    void load_xml(xirr_xml_reader *r);

    // Popup entry of exactly that name, or NULL. Owned by the record.
    popup_window_geometry *find_popup(const char *popup_name) const;
    // A new entry at the front of the list (owned by the record), with the defaults and the given name.
    popup_window_geometry *add_popup_front(const char *popup_name);
    // Number of popup entries. Cannot fail.
    int popup_count() const;

    // ---- [fields, in this order] ----------------------------------------------------------------
    char *name = nullptr;         // owned; NULL for the blank default record
    char *font = nullptr;         // owned, never NULL after construction; native font description
    int32_t font_size = 10;
    char *button_font = nullptr;  // owned, never NULL after construction
    int32_t button_font_size = 7;
    // The integer settings, one field per row of char_config_settings.inc (what each means, its
    // default and its repair are on its row), in the order of the file.
#define SETTING(name, access, kind, default_value, low, high, fallback) int32_t name;
#include "char_config_settings.inc"
#undef SETTING
    popup_window_geometry *popups = nullptr;  // owned list, front first

private:
    void free_popups();
    void copy_from(const char_config &o);
    int save_content(const char *path, const std::string &content) const;

    // What the last successful save of this record wrote to its file (empty: never saved by this record).
    // Not copied with the record: a copy's file is written at its first save.
    mutable std::string saved_content;
};

// Inside the client a setting is named by its member of the record, and only so: tables of menus,
// records, keys and effects hold these, and QConfig::get_setting / set_setting take them.
typedef int32_t char_config::*xirr_char_config_setting;

// For an includer of char_config_settings.inc: what(name) for a row with accessors (access ACCESS),
// nothing for a row only stored (STORED).
#define XIRR_SETTING_IF_ACCESS(access, what, name) XIRR_SETTING_IF_ACCESS_##access(what, name)
#define XIRR_SETTING_IF_ACCESS_ACCESS(what, name) what(name)
#define XIRR_SETTING_IF_ACCESS_STORED(what, name)

// ---- [the key table (exposed for tests and the old preference import)] --------------------------

// How a row of the table is read, written and repaired.
enum xirr_char_config_key_kind {
    XIRR_CFG_KEY_TEXT,       // a text field (name, font, button_font)
    XIRR_CFG_KEY_FONT_SIZE,  // font_size: outside low..high becomes fallback; not a setting
    XIRR_CFG_KEY_ANY,        // an integer kept as read (the themes)
    XIRR_CFG_KEY_TOGGLE,     // on/off setting: keeps only its lowest bit
    XIRR_CFG_KEY_RANGE,      // outside low..high becomes fallback
    XIRR_CFG_KEY_CLAMP,      // below low becomes low, above high becomes high (current_layout, button_font_size)
    XIRR_CFG_KEY_OLD_LAYOUT, // older key, read only: the field becomes 1 when the value is not 0, else 0
    XIRR_CFG_KEY_OLD_FLAG,   // older key, read only: when the value is not 0 the field becomes `fallback`
    XIRR_CFG_KEY_POPUP_LIST, // the "popup_window_list" container
};

struct xirr_char_config_key {
    const char *key;                    // element name in the file
    xirr_char_config_key_kind kind;
    char *char_config::*text;           // XIRR_CFG_KEY_TEXT rows, else NULL
    int32_t char_config::*value;        // integer rows, else NULL
    int32_t is_setting;                 // 1 for the integer settings (reset_defaults)
    int32_t default_value;              // settings only
    int32_t low, high, fallback;        // repair (see the kinds)
    int32_t read_size;                  // text rows: buffer size when read (characters + 1)
};

// The table, in the order of the file; rows with kinds XIRR_CFG_KEY_OLD_* are never written.
extern const xirr_char_config_key xirr_char_config_keys[];
extern const int xirr_char_config_key_count;
// The row of key (any ASCII case), or NULL.
const xirr_char_config_key *xirr_char_config_find_key(const char *key);

// ---- [file names] -------------------------------------------------------------------------------

// Appends to out the file name part for a character name: every byte other than letters, digits,
// space, "-", "_", "'" and "." as %XX (upper-case hex), and a leading "." too. "Kestrel Two" stays
// "Kestrel Two". NULL counts as "". Returns 1 when it fits a file name (with ".cfg", under 256 bytes),
// 0 when the name is too long to be stored (out then holds nothing useful).
int xirr_char_config_escape_name(const char *char_name, xirr_fixed_string *out);
// The path of a character's own file: configuration directory, "/char_configs/", escaped name, ".cfg".
// 1 when made; 0 (and logged at level 1) without a configuration directory or for a name too long.
int xirr_char_config_file_name(const char *char_name, xirr_fixed_string *out);
// The path of a character's old-style file: configuration directory, "/", escaped name, ".cfg".
// 0 (logged) when it cannot be made or would be one of the directory's own files ("morvane.cfg",
// "sound_version.cfg" and the other reserved names, compared without regard to case).
int xirr_char_config_old_style_file_name(const char *char_name, xirr_fixed_string *out);

// ---- [shared by the two file kinds] -------------------------------------------------------------

// A leaf element on a line of its own: indentation, "<key>", the escaped text ("" for NULL), "</key>".
void xirr_config_write_leaf(xirr_xml_writer *w, const char *key, const char *text);
// The same with the integer as "%d" text.
void xirr_config_write_leaf_int(xirr_xml_writer *w, const char *key, int32_t value);
// Read the open element's value (the reader's read_data) and, when the value was refused with the
// element still open, skip the element, so the elements after it are read in step. 1 when read.
int xirr_config_read_int(xirr_xml_reader *r, int32_t *value);
int xirr_config_read_text(xirr_xml_reader *r, char *buffer, int size);

// Atomic file writing shared by the two file kinds. begin opens a new temporary file beside final_path
// (mode 0600, close-on-exec, name starting with "." so it never looks like a character file) and returns
// it, or NULL (logged). The caller writes and closes it (xirr_xml_file_writer::close_file), then calls
// finish with ok 1 only when every write and the close succeeded: the temporary file is renamed over
// final_path (1 returned), or removed when ok is 0 or the rename fails (0 returned, logged).
FILE *xirr_config_file_begin(const char *final_path, xirr_fixed_string *temp_path);
int xirr_config_file_finish(const char *final_path, const char *temp_path, int ok);
