// char_config.cpp - the character settings record and all of its file: the key table, defaults,
// repair, copy, file names, the atomic writing of its own file, and the reading of it (and of an
// old-style file, which is moved into "char_configs") into the configuration store.
//
// Index:
//   [key table]
//   [popup entries]
//   [record: construction, copy, defaults, repair]
//   [file names]
//   [atomic file writing]
//   [writing]
//   [reading]
//   [loading a character's file into the store]
#include "char_config.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/font.h>

#include <cerrno>
#include <cstring>

#include "config_dir.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "qconfig.h"
#include "qconfig_effects.h"
#include "regular_file.h"
#include "size_commands.h"
#include "words.h"
#include "wx_text.h"
#include "xml_file.h"

// ---- [key table] --------------------------------------------------------------------------------

#define TEXT_ROW(k, field, size) {k, XIRR_CFG_KEY_TEXT, &char_config::field, nullptr, 0, 0, 0, 0, 0, size}
// A row for an integer field: setting is 1 for rows that reset_defaults touches, def is the
// default, and lo, hi and fb are the repair bounds and fallback. The text member and read size
// stay empty; TEXT_ROW's size is the buffer used when reading.
#define INT_ROW(k, kind, field, setting, def, lo, hi, fb) \
    {k, kind, nullptr, &char_config::field, setting, def, lo, hi, fb, 0}
// A setting's row of char_config_settings.inc: its key is its field's name.
#define SETTING(field, access, kind, def, lo, hi, fb) INT_ROW(#field, XIRR_CFG_KEY_##kind, field, 1, def, lo, hi, fb),

// In the order of the file, which older files and the golden tests hold: the texts and font sizes, the
// settings of char_config_settings.inc, the popup list, then the older keys that are only read.
const xirr_char_config_key xirr_char_config_keys[] = {
    TEXT_ROW("name", name, 10000),
    TEXT_ROW("font", font, 10000),
    INT_ROW("font_size", XIRR_CFG_KEY_FONT_SIZE, font_size, 0, 10, 2, 150, 10),
    TEXT_ROW("button_font", button_font, 10000),
    // A size the font commands could not make (2^31 stopped start-up, 1000 cost gigabytes of glyphs)
    // is brought to their range.
    INT_ROW("button_font_size", XIRR_CFG_KEY_CLAMP, button_font_size, 0, 7, XIRR_FONT_SIZE_MIN, XIRR_FONT_SIZE_MAX, 0),
#include "char_config_settings.inc"
    {"popup_window_list", XIRR_CFG_KEY_POPUP_LIST, nullptr, nullptr, 0, 0, 0, 0, 0, 0},
    // Older keys, read only.
    INT_ROW("use_new_layout", XIRR_CFG_KEY_OLD_LAYOUT, current_layout, 0, 0, 0, 0, 0),
    INT_ROW("bright_color_display", XIRR_CFG_KEY_OLD_FLAG, font_colors_setting, 0, 0, 0, 0, 1),
    INT_ROW("zmud_color_display", XIRR_CFG_KEY_OLD_FLAG, font_colors_setting, 0, 0, 0, 0, 2),
    INT_ROW("gmud_color_display", XIRR_CFG_KEY_OLD_FLAG, font_colors_setting, 0, 0, 0, 0, 3),
};
// The count is taken from the array itself, so rows that come from char_config_settings.inc are
// counted without being listed here.
const int xirr_char_config_key_count = (int)(sizeof(xirr_char_config_keys) / sizeof(xirr_char_config_keys[0]));

#undef TEXT_ROW
#undef INT_ROW
#undef SETTING

const xirr_char_config_key *xirr_char_config_find_key(const char *key)
{
    // A null key finds nothing; otherwise the first row whose key matches through is_same_word is
    // returned.
    if (!key) return nullptr;
    for (int i = 0; i < xirr_char_config_key_count; i++)
        if (is_same_word(key, xirr_char_config_keys[i].key)) return &xirr_char_config_keys[i];
    return nullptr;
}

// One integer value repaired as its row says.
static int32_t repaired(const xirr_char_config_key &k, int32_t v)
{
    // TOGGLE 3 becomes 1; font_size 200 with 2..150 and fallback 10 becomes 10; a CLAMP value
    // below low becomes low. Text, ANY, old-key and popup-list rows come back unchanged.
    switch (k.kind) {
    case XIRR_CFG_KEY_TOGGLE:
        return v & 1;
    case XIRR_CFG_KEY_FONT_SIZE:
    case XIRR_CFG_KEY_RANGE:
        return (v < k.low || v > k.high) ? k.fallback : v;
    case XIRR_CFG_KEY_CLAMP:
        return v < k.low ? k.low : (v > k.high ? k.high : v);
    default:
        return v;
    }
}

// ---- [popup entries] ----------------------------------------------------------------------------

void popup_window_geometry::set_name(const char *text) { safe_strcpy(name, text ? text : "", (int)sizeof(name)); }

void popup_window_geometry::copy_values(const popup_window_geometry &o)
{
    // Copying an entry onto itself does nothing. Otherwise the whole name is copied and
    // terminated, and the assignment through the base copies only xirr_popup_geometry's values, so
    // next keeps its link.
    if (this == &o) return;
    memcpy(name, o.name, sizeof(name));
    name[sizeof(name) - 1] = 0;
    static_cast<xirr_popup_geometry &>(*this) = o;
}

popup_window_geometry *char_config::find_popup(const char *popup_name) const
{
    if (!popup_name) return nullptr;
    // Names are compared exactly with strcmp, and the first match from the front wins.
    for (popup_window_geometry *p = popups; p; p = p->next)
        if (!strcmp(p->name, popup_name)) return p;
    return nullptr;
}

popup_window_geometry *char_config::add_popup_front(const char *popup_name)
{
    // The entry is put at the front, so find_popup finds it before any older entry of the same
    // name.
    popup_window_geometry *p = new popup_window_geometry;
    p->set_name(popup_name);
    p->next = popups;
    popups = p;
    return p;
}

int char_config::popup_count() const
{
    int n = 0;
    for (popup_window_geometry *p = popups; p; p = p->next) n++;
    return n;
}

void char_config::free_popups()
{
    // Each entry's next is read before the entry is deleted; popups ends as null.
    while (popups) {
        popup_window_geometry *next = popups->next;
        delete popups;
        popups = next;
    }
}

// ---- [record: construction, copy, defaults, repair] ---------------------------------------------

static char *copy_text(const char *text)
{
    // Null gives null; otherwise a new[] copy that its owner frees with delete[].
    if (!text) return nullptr;
    size_t n = strlen(text);
    char *copy = new char[n + 1];
    memcpy(copy, text, n + 1);
    return copy;
}

static void replace_text(char **field, const char *text)
{
    // The copy is made before the old text is freed, so text may point into *field itself.
    char *copy = copy_text(text);
    delete[] *field;
    *field = copy;
}

char_config::char_config()
{
    const xirr_qconfig_font_hooks *hooks = xirr_qconfig_get_font_hooks();
    xirr_fixed_string desc;
    // The size comes from default_font_size, while the description is whatever the main-font hook
    // writes; without that hook nothing is written into desc.
    font_size = default_font_size();
    if (hooks->describe_main_font) hooks->describe_main_font(&desc);
    font = copy_text(desc.text);
    desc.clear();
    // Without fonts yet, the size the button font is created at.
    button_font_size = 7;
    int32_t size = hooks->describe_button_font ? hooks->describe_button_font(&desc) : 0;
    // Only a positive size from the button-font hook replaces 7; a missing hook gives 0 and keeps
    // it.
    if (size > 0) button_font_size = size;
    button_font = copy_text(desc.text);
    // Settings are reset last; this resets only the setting rows, so it leaves the fonts just
    // chosen alone.
    reset_defaults();
}

char_config::char_config(const char_config &o)
{
    // Both fonts start as owned copies so that copy_from's replace_text has something to free;
    // name stays null from its initializer until copy_from replaces it.
    font = copy_text("");
    button_font = copy_text("");
    copy_from(o);
}

char_config &char_config::operator=(const char_config &o)
{
    // Assignment onto itself is skipped; copy_from would otherwise free and rebuild the list it is
    // reading.
    if (this != &o) copy_from(o);
    return *this;
}

void char_config::copy_from(const char_config &o)
{
    // Copies are made before anything of this record is released, so o may share nothing with the result.
    replace_text(&name, o.name);
    // A null font in o becomes "", so the copy's fonts are never null.
    replace_text(&font, o.font ? o.font : "");
    replace_text(&button_font, o.button_font ? o.button_font : "");
    for (int i = 0; i < xirr_char_config_key_count; i++) {
        const xirr_char_config_key &k = xirr_char_config_keys[i];
        // Only rows with an integer field are copied, which includes font_size and
        // button_font_size; old-key rows are skipped because they describe only how older files
        // are read.
        if (k.value && k.kind != XIRR_CFG_KEY_OLD_LAYOUT && k.kind != XIRR_CFG_KEY_OLD_FLAG) this->*k.value = o.*k.value;
    }
    // This record's entries are freed first; o's entries are then appended through the tail
    // pointer, so the copy keeps o's order.
    free_popups();
    popup_window_geometry **tail = &popups;
    for (const popup_window_geometry *p = o.popups; p; p = p->next) {
        popup_window_geometry *copy = new popup_window_geometry;
        copy->copy_values(*p);
        *tail = copy;
        tail = &copy->next;
    }
}

char_config::~char_config()
{
    delete[] name;
    delete[] font;
    delete[] button_font;
    free_popups();
}

void char_config::reset_defaults()
{
    for (int i = 0; i < xirr_char_config_key_count; i++) {
        const xirr_char_config_key &k = xirr_char_config_keys[i];
        // Only rows marked as settings are reset, so font_size and button_font_size (marked 0)
        // keep their values.
        if (k.is_setting) this->*k.value = k.default_value;
    }
}

static int32_t clamped_popup_size(int32_t v)
{
    // -5 becomes 0 and 5000 becomes XIRR_POPUP_PIXEL_SIZE_MAX (4096).
    return v < 0 ? 0 : (v > XIRR_POPUP_PIXEL_SIZE_MAX ? XIRR_POPUP_PIXEL_SIZE_MAX : v);
}

void char_config::validate()
{
    for (int i = 0; i < xirr_char_config_key_count; i++) {
        const xirr_char_config_key &k = xirr_char_config_keys[i];
        // Each row with an integer field is repaired as its kind says; text rows have no value
        // member and are passed over.
        if (k.value) this->*k.value = repaired(k, this->*k.value);
    }
    // A popup frame is drawn into a bitmap of its size: a file's size never goes past what a screen shows.
    for (popup_window_geometry *p = popups; p; p = p->next) {
        p->width = clamped_popup_size(p->width);
        p->height = clamped_popup_size(p->height);
    }
}

void char_config::set_name(const char *text) { replace_text(&name, text); }

int char_config::name_equals(const char *text) const
{
    // A null on either side compares as "", so a record without a name equals NULL and "".
    return !strcmp(name ? name : "", text ? text : "") ? 1 : 0;
}

void char_config::set_font_text(const char *text) { replace_text(&font, text ? text : ""); }
void char_config::set_button_font_text(const char *text) { replace_text(&button_font, text ? text : ""); }

void char_config::set_font(const wxFont &f)
{
    xirr_fixed_string desc;
    // The native description is turned into text, and the point size is stored alongside it.
    xirr_wxstring_to_text(f.GetNativeFontInfoDesc(), &desc);
    set_font_text(desc.text);
    font_size = f.GetPointSize();
}

void char_config::set_button_font(const wxFont &f)
{
    xirr_fixed_string desc;
    xirr_wxstring_to_text(f.GetNativeFontInfoDesc(), &desc);
    set_button_font_text(desc.text);
    button_font_size = f.GetPointSize();
}

// ---- [file names] -------------------------------------------------------------------------------

#define FILE_NAME_MAX 255  // bytes of one file name on the file systems we run on

static int is_plain_name_byte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_' || c == '\'' || c == '.';
}

int xirr_char_config_escape_name(const char *char_name, xirr_fixed_string *out)
{
    static const char hex[] = "0123456789ABCDEF";
    if (!out) return 0;
    const unsigned char *p = (const unsigned char *)(char_name ? char_name : "");
    int written = 0;
    for (int i = 0; p[i]; i++) {
        // "." is allowed in general but not as the first byte, so ".." becomes "%2E." and a name
        // can neither hide its file nor climb out of the directory; "A/B" becomes "A%2FB".
        int plain = is_plain_name_byte(p[i]) && !(i == 0 && p[i] == '.');
        // The 4 is room for ".cfg" within FILE_NAME_MAX. With 251 bytes written, one more plain
        // byte gives 251 + 1 + 4 = 256 and fails, so an escaped part is at most 251 bytes. Only
        // this call's bytes are counted, and on failure out keeps what was appended so far.
        if (written + (plain ? 1 : 3) + 4 > FILE_NAME_MAX) return 0;
        if (plain) {
            out->append_char((char)p[i]);
            written++;
        } else {
            out->append_char('%');
            out->append_char(hex[p[i] >> 4]);
            out->append_char(hex[p[i] & 15]);
            written += 3;
        }
    }
    // An empty or null name appends nothing and still returns 1.
    return 1;
}

static void log_unstorable(const char *char_name)
{
    XIRR_LOG(1, "Unable to make a config file name for character '%.200s', not saved.\n", char_name ? char_name : "");
}

int xirr_char_config_file_name(const char *char_name, xirr_fixed_string *out)
{
    const char *dir = xirr_client_get_config_directory();
    if (!dir || !out) return 0;
    // The path is rebuilt from the start, and every failure leaves out empty.
    out->clear();
    out->append(dir);
    out->append("/char_configs/");
    if (!xirr_char_config_escape_name(char_name, out)) {
        log_unstorable(char_name);
        out->clear();
        return 0;
    }
    out->append(".cfg");
    // A path that fills the buffer is refused, so no path is given that the buffer may have cut
    // short.
    if (out->is_full()) {
        log_unstorable(char_name);
        out->clear();
        return 0;
    }
    return 1;
}

// Files of the configuration directory that an old-style character path must never name.
static const char *const reserved_old_style_names[] = {"morvane", "sound_version"};

int xirr_char_config_old_style_file_name(const char *char_name, xirr_fixed_string *out)
{
    const char *dir = xirr_client_get_config_directory();
    if (!dir || !out) return 0;
    out->clear();
    xirr_fixed_string escaped;
    // The name is escaped into its own buffer first, so the reserved-name test looks only at the
    // file-name part.
    if (!xirr_char_config_escape_name(char_name, &escaped)) {
        log_unstorable(char_name);
        return 0;
    }
    for (const char *reserved : reserved_old_style_names) {
        // The test ignores case, so "Sound_Version" is refused too; out is still empty here.
        if (is_same_word(escaped.text, reserved)) {
            XIRR_LOG(2, "QConfig::get_or_load() - no old style config for reserved name '%s'.\n", escaped.text);
            return 0;
        }
    }
    out->append(dir);
    out->append("/");
    out->append(escaped.text);
    out->append(".cfg");
    if (out->is_full()) {
        out->clear();
        return 0;
    }
    return 1;
}

// ---- [atomic file writing] ----------------------------------------------------------------------

FILE *xirr_config_file_begin(const char *final_path, xirr_fixed_string *temp_path)
{
    if (!final_path || !temp_path) return nullptr;
    temp_path->clear();
    // The directory part of final_path, slash included, is kept so the temporary file lands in the
    // same directory and rename can replace the file there. A path without a slash puts it in the
    // current directory.
    const char *slash = strrchr(final_path, '/');
    if (slash) temp_path->append_bytes(final_path, (int)(slash - final_path + 1));
    temp_path->append(".save-XXXXXX");
    if (temp_path->is_full()) return nullptr;
    // mkostemp replaces the six X characters with a unique ending, creates the file exclusively
    // and opens it; O_CLOEXEC keeps the descriptor out of started programs.
    int fd = mkostemp(temp_path->text, O_CLOEXEC);
    if (fd < 0) {
        XIRR_LOG(1, "Unable to create temporary file '%s': %s.\n", temp_path->text, strerror(errno));
        return nullptr;
    }
    FILE *f = fdopen(fd, "wb");
    // If the stream cannot be made, the descriptor is closed and the file removed, so nothing is
    // left behind.
    if (!f) {
        close(fd);
        unlink(temp_path->text);
        return nullptr;
    }
    return f;
}

int xirr_config_file_finish(const char *final_path, const char *temp_path, int ok)
{
    // rename replaces final_path in one step, so readers see either the old file or the new one.
    if (ok && rename(temp_path, final_path) == 0) return 1;
    // The error is logged before unlink runs, so strerror still reports the rename's errno; with
    // ok 0 the caller has already logged and the file is only removed.
    if (ok) XIRR_LOG(1, "Unable to rename '%s' to '%s': %s.\n", temp_path, final_path, strerror(errno));
    unlink(temp_path);
    return 0;
}

// ---- [writing] ----------------------------------------------------------------------------------

void xirr_config_write_leaf(xirr_xml_writer *w, const char *key, const char *text)
{
    w->write_tag(key, 0);
    w->write_string(text ? text : "");
    w->end_tag(key, 0);
}

void xirr_config_write_leaf_int(xirr_xml_writer *w, const char *key, int32_t value)
{
    char text[16];
    // The integer is turned into text in a 16-byte buffer and written as a text leaf.
    xirr_int_to_text(text, value);
    xirr_config_write_leaf(w, key, text);
}

int char_config::write_xml(xirr_xml_writer *w) const
{
    if (!w) return 0;
    w->write_tag("single_config", 1);
    // Rows are written in table order. Text rows become leaves, old-key rows are left out, the
    // popup list becomes a container with one element per entry from the front, and every other
    // row is written as an integer leaf.
    for (int i = 0; i < xirr_char_config_key_count; i++) {
        const xirr_char_config_key &k = xirr_char_config_keys[i];
        switch (k.kind) {
        case XIRR_CFG_KEY_TEXT:
            xirr_config_write_leaf(w, k.key, this->*k.text);
            break;
        case XIRR_CFG_KEY_OLD_LAYOUT:
        case XIRR_CFG_KEY_OLD_FLAG:
            break;
        case XIRR_CFG_KEY_POPUP_LIST:
            w->write_tag(k.key, 1);
            for (const popup_window_geometry *p = popups; p; p = p->next) {
                w->write_tag("single_popup_window", 1);
                xirr_config_write_leaf(w, "name", p->name);
                xirr_config_write_leaf_int(w, "x", p->x);
                xirr_config_write_leaf_int(w, "y", p->y);
                xirr_config_write_leaf_int(w, "width", p->width);
                xirr_config_write_leaf_int(w, "height", p->height);
                w->end_tag("single_popup_window", 1);
            }
            w->end_tag(k.key, 1);
            break;
        default:
            xirr_config_write_leaf_int(w, k.key, this->*k.value);
            break;
        }
    }
    w->end_tag("single_config", 1);
    // Only the writer's failed state is checked, once at the end, so a failure in any earlier
    // write makes the result 0.
    return w->failed() ? 0 : 1;
}

// Makes the "char_configs" directory and the file path for the record. 1 when ready to write.
static int prepare_record_path(const char *name, xirr_fixed_string *path)
{
    const char *dir = xirr_client_get_config_directory();
    if (!dir) {
        XIRR_LOG(1, "Unable to save config file - no config file directory.\n");
        return 0;
    }
    // The file name is checked before the directory is made, so a name that cannot be stored
    // creates nothing.
    if (!xirr_char_config_file_name(name, path)) return 0;
    xirr_fixed_string dir_path(dir);
    dir_path.append("/char_configs");
    // "char_configs" is made with mode 0700 if it is missing and must be writeable.
    if (!xirr_create_and_check_writeable_directory(dir_path.text, 0700, nullptr)) {
        XIRR_LOG(2, "Unable to create directory for config file '%s'.\n", dir_path.text);
        return 0;
    }
    return 1;
}

int char_config::save_content(const char *path, const std::string &content) const
{
    xirr_fixed_string temp;
    FILE *f = xirr_config_file_begin(path, &temp);
    if (!f) {
        XIRR_LOG(1, "Unable to save config file '%s'.\n", path);
        return 0;
    }
    // ok starts from whether fwrite wrote every byte; flushing and closing can still turn it to 0.
    // The stream is closed even after a failed write, so it is always released.
    int ok = fwrite(content.data(), 1, content.size(), f) == content.size();
    if (fflush(f) != 0 || ferror(f)) ok = 0;
    if (fclose(f) != 0) ok = 0;
    // finish renames the temporary file over path only when ok is still 1, and removes it
    // otherwise.
    ok = xirr_config_file_finish(path, temp.text, ok);
    if (!ok) XIRR_LOG(1, "Unable to save config file '%s'.\n", path);
    // A null argument flushes every open output stream.
    fflush(nullptr);
    // saved_content changes only after a successful save, so after a failed save the next
    // save_xml_if_changed writes again.
    if (ok) saved_content = content;
    return ok;
}

int char_config::save_xml() const
{
    xirr_fixed_string path;
    if (!prepare_record_path(name, &path)) return 0;
    // The record's file is built in memory first, so it can be compared with the last save.
    xirr_xml_memory_writer w;
    if (!write_xml(&w)) return 0;
    return save_content(path.text, std::string(w.text(), w.size()));
}

int char_config::save_xml_if_changed() const
{
    xirr_xml_memory_writer w;
    if (!write_xml(&w)) return 0;
    std::string content(w.text(), w.size());
    // The write is skipped only when the content equals the last save and the file is still a
    // regular file of that size. For example, after an 812-byte save with the file still 812
    // bytes, this returns 1. If the file has been removed, stat fails and the record is written
    // again. The file's bytes are not read.
    if (!saved_content.empty() && content == saved_content) {
        xirr_fixed_string path;
        struct stat st;
        if (xirr_char_config_file_name(name, &path) && stat(path.text, &st) == 0 && S_ISREG(st.st_mode) &&
            (uint64_t)st.st_size == (uint64_t)content.size())
            return 1;
    }
    xirr_fixed_string path;
    if (!prepare_record_path(name, &path)) return 0;
    return save_content(path.text, content);
}

// ---- [reading] ----------------------------------------------------------------------------------

// A refused value leaves its element open (a non-number closes it): only an open element is skipped.
int xirr_config_read_int(xirr_xml_reader *r, int32_t *value)
{
    // The depth is taken before the read. A failed read that has already closed the element leaves
    // the depth lower, and skipping then would swallow the next sibling.
    int depth = r->depth();
    int ok = r->read_data(value);
    if (!ok && r->depth() >= depth) r->skip_data();
    return ok;
}

int xirr_config_read_text(xirr_xml_reader *r, char *buffer, int size)
{
    int depth = r->depth();
    // Text is read into buffer, whose size includes the terminating NUL; it is skipped on refusal
    // just like the integer read.
    int ok = r->read_data(buffer, size);
    if (!ok && r->depth() >= depth) r->skip_data();
    return ok;
}

static void read_popup_entry(xirr_xml_reader *r, popup_window_geometry *p)
{
    int depth = r->depth();
    char tag[1000];
    // Each child is read into the new entry, and unknown children are skipped. Fields the file
    // lacks keep the entry's defaults, and the loop stops once the depth drops below its start,
    // that is, when the entry's element has closed.
    while (r->read_tag(tag, (int)sizeof(tag))) {
        if (is_same_word(tag, "name")) {
            xirr_config_read_text(r, p->name, (int)sizeof(p->name));
        } else if (is_same_word(tag, "x")) {
            xirr_config_read_int(r, &p->x);
        } else if (is_same_word(tag, "y")) {
            xirr_config_read_int(r, &p->y);
        } else if (is_same_word(tag, "width")) {
            xirr_config_read_int(r, &p->width);
        } else if (is_same_word(tag, "height")) {
            xirr_config_read_int(r, &p->height);
        } else {
            r->skip_data();
        }
        if (r->depth() < depth) break;
    }
}

static void read_popup_list(xirr_xml_reader *r, char_config *c)
{
    popup_window_geometry **tail = &c->popups;
    while (*tail) tail = &(*tail)->next;
    int depth = r->depth();
    char tag[1000];
    while (r->read_tag(tag, (int)sizeof(tag))) {
        if (is_same_word(tag, "single_popup_window")) {
            popup_window_geometry *p = new popup_window_geometry;
            *tail = p;
            tail = &p->next;
            read_popup_entry(r, p);
        } else {
            r->skip_data();
        }
        if (r->depth() < depth) break;
    }
}

void char_config::load_xml(xirr_xml_reader *r)
{
    if (!r) return;
    int depth = r->depth();
    char tag[1000];
    // read_tag gives 0 at the closing tag of "single_config", at the end of input and for a tag it
    // refused; in every case the element ends here.
    while (r->read_tag(tag, (int)sizeof(tag))) {
        const xirr_char_config_key *k = xirr_char_config_find_key(tag);
        if (!k) {
            r->skip_data();
        } else if (k->kind == XIRR_CFG_KEY_TEXT) {
            // A text value is read into a heap buffer of the row's read_size; the field is
            // replaced only when the read succeeds, so a refused value keeps the earlier text.
            char *buffer = new char[k->read_size];
            buffer[0] = 0;
            if (xirr_config_read_text(r, buffer, k->read_size)) replace_text(&(this->*k->text), buffer);
            delete[] buffer;
        } else if (k->kind == XIRR_CFG_KEY_POPUP_LIST) {
            read_popup_list(r, this);
        } else {
            int32_t v = 0;
            if (xirr_config_read_int(r, &v)) {
                // use_new_layout: any nonzero value sets the field to 1, and 0 sets it to 0.
                if (k->kind == XIRR_CFG_KEY_OLD_LAYOUT)
                    this->*k->value = v ? 1 : 0;
                else if (k->kind == XIRR_CFG_KEY_OLD_FLAG) {
                    // A nonzero old colour flag sets font_colors_setting to the row's fallback, so
                    // zmud_color_display 5 gives 2. A 0 leaves the field unchanged, and a later
                    // flag in the file overrides an earlier one.
                    if (v) this->*k->value = k->fallback;
                } else
                    this->*k->value = v;
            }
        }
        // A drop in depth means "single_config" itself has closed, so reading stops in step with
        // its parent.
        if (r->depth() < depth) break;
    }
    validate();
}

// ---- [loading a character's file into the store] ------------------------------------------------

// Reads every top-level "single_config" element of a character file for name.
static void read_character_file(QConfig *q, FILE *f, const char *name)
{
    xirr_xml_file_reader r(f);
    char tag[1000];
    for (;;) {
        // When read_tag gives 0 while the stream is neither at its end nor in error, the loop goes
        // on, so the rest of the file is still read.
        if (!r.read_tag(tag, (int)sizeof(tag))) {
            // A stray closing tag at the top level is popped and logged by the reader; go on until the end.
            if (feof(f) || ferror(f)) break;
            continue;
        }
        // Each "single_config" element is loaded with the name check against name, and any other
        // top-level element is skipped.
        if (is_same_word(tag, "single_config"))
            q->load_xml_single_system_config(&r, name);
        else
            r.skip_data();
    }
}

char_config *QConfig::get_or_load(const char *name)
{
    // A record already in the store is returned without touching any file; only afterwards is a
    // null name treated as "".
    char_config *found = find(name);
    if (found) return found;
    if (!name) name = "";
    XIRR_LOG(2, "QConfig::get_or_load() - trying load of config '%s'.\n", name);

    xirr_fixed_string old_path;
    xirr_fixed_string new_path;
    // Both paths are made up front; either may fail for a name that is too long or, for the
    // old-style path, reserved.
    int have_old_path = xirr_char_config_old_style_file_name(name, &old_path);
    int have_new_path = xirr_char_config_file_name(name, &new_path);

    // The old-style file, when there is one and it holds the record, wins; otherwise the own file.
    if (have_old_path) {
        FILE *f = xirr_fopen_regular_read(old_path.text);
        if (f) {
            XIRR_LOG(1, "QConfig::get_or_load() - got old style per-char config file '%s'.\n", old_path.text);
            read_character_file(this, f, name);
            fclose(f);
            found = find(name);
            // An old-style file that holds no record for the name falls through to the own file.
            if (found) {
                // The old file goes only once its record is safe in the new place.
                if (found->save_xml()) {
                    // The old file is removed only after save_xml has written the record to
                    // "char_configs"; if removal fails it is only logged, and the record is still
                    // returned.
                    if (unlink(old_path.text) != 0) XIRR_LOG(1, "Unable to remove old style config file '%s'.\n",
                             old_path.text);
                }
                XIRR_LOG(2, "QConfig::get_or_load() - load of config '%s' success.\n", name);
                return found;
            }
        }
    }
    if (!have_new_path) return nullptr;
    // Only regular files are opened for reading, through xirr_fopen_regular_read.
    FILE *f = xirr_fopen_regular_read(new_path.text);
    if (!f) {
        XIRR_LOG(2, "QConfig::get_or_load() - no config file for '%s'.\n", new_path.text);
        return nullptr;
    }
    read_character_file(this, f, name);
    fclose(f);
    found = find(name);
    XIRR_LOG(2, "QConfig::get_or_load() - load of config '%s' success.\n", name);
    // Whatever find gives after the read is returned, which is null when no element in the file
    // carried the name.
    return found;
}

char_config *QConfig::load_xml_single_system_config(xirr_xml_reader *r, const char *expected_name)
{
    if (!r) return nullptr;
    char_config record;
    // The element is read into a record on the stack that starts from the constructor's defaults,
    // so the reader moves past the element even when the record is then rejected.
    record.load_xml(r);
    if (!record.name || !record.name[0]) {
        XIRR_LOG(1, "Error in QConfig::load_xml_single_system_config(), missing name for loaded config.  Ignoring.\n");
        return nullptr;
    }
    // The name must equal expected_name exactly, with case counted; a null expected_name accepts
    // any name that is not empty.
    if (expected_name && strcmp(record.name, expected_name) != 0) {
        XIRR_LOG(1, "Error in QConfig::load_xml_single_system_config(), got bad name '%s' for loaded config '%s'.\n",
                 record.name, expected_name);
        return nullptr;
    }
    // The store's add gives back the record it holds, and that record, not the one on the stack,
    // is logged and returned.
    char_config *stored = add(&record);
    if (stored) {
        XIRR_LOG(3, "QConfig::load_xml_single_system_config() - Font size %d, '%s'.\n", (int)stored->font_size,
                 stored->font);
        XIRR_LOG(3, "QConfig::load_xml_single_system_config() - Button font size %d, '%s'.\n",
                 (int)stored->button_font_size, stored->button_font);
    }
    return stored;
}
