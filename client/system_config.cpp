// system_config.cpp - the system file "morvane.cfg": the uuid, the start-up character, the sound switch,
// the voting values and the vote menu. Saving writes it atomically and, while it is open, the own file
// of every named character whose content changed since its last save; reading accepts the keys of older
// versions (character records inside the file, launcher keys) and the writer no longer writes them.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "config_dir.h"
#include "debug_log.h"
#include "fixed_string.h"
#include "line_readers.h"
#include "regular_file.h"
#include "qconfig.h"
#include "words.h"
#include "xml_file.h"

#define SYSTEM_FILE_NAME "morvane.cfg"

// Replaces the heap string in *field with a new[] copy of text and frees the old one with
// delete[], so *field must be null or come from new[]. The copy is made before the free, so text
// may be the very string being replaced.
static void replace_owned_text(char **field, const char *text)
{
    size_t n = strlen(text);
    char *copy = new char[n + 1];
    memcpy(copy, text, n + 1);
    delete[] *field;
    *field = copy;
}

// Writes the system list and, inside it, saves each named character's own file through
// save_xml_if_changed. Returns 0 for a null writer. Otherwise it returns 1 only when every such
// save succeeded and the writer has not failed; a failing character save never stops the rest of
// the list from being written.
int QConfig::write_system_config(xirr_xml_writer *w)
{
    if (!w) return 0;
    int records_ok = 1;
    w->write_tag("system_config_list", 1);
    xirr_config_write_leaf(w, "uuid", uuid);
    xirr_config_write_leaf_int(w, "uuid_create_time", uuid_create_time);
    // The start-up character is written only when the current one has a non-empty name, so a file
    // without it leaves the loaded choice empty.
    if (current_char_cfg && current_char_cfg->name && current_char_cfg->name[0])
        xirr_config_write_leaf(w, "curr_config", current_char_cfg->name);
    xirr_config_write_leaf_int(w, "system_audio_enable", system_audio_enable);
    xirr_config_write_leaf_int(w, "last_voting_time", last_voting_time);
    xirr_config_write_leaf_int(w, "last_voting_reminder_time", last_voting_reminder_time);
    xirr_config_write_leaf_int(w, "voting_reminders", voting_reminders);
    // A vote menu slot without a name writes neither key. A named slot without a URL writes an
    // empty URL, so the name and URL of a slot are always written as a pair.
    for (int i = 0; i < XIRR_VOTE_MENU_COUNT; i++) {
        if (!xirr_vote_menu_name[i]) continue;
        xirr_fixed_string k;
        k.appendf("vote_menu%d_name", i);
        xirr_config_write_leaf(w, k.text, xirr_vote_menu_name[i]);
        k.clear();
        k.appendf("vote_menu%d_url", i);
        xirr_config_write_leaf(w, k.text, xirr_vote_menu_url[i] ? xirr_vote_menu_url[i] : "");
    }
    for (int i = 0; i < config_count; i++) {
        char_config *c = configs[i];
        if (c->name && c->name[0] && !c->save_xml_if_changed()) records_ok = 0;
    }
    w->end_tag("system_config_list", 1);
    w->newline();
    return (records_ok && !w->failed()) ? 1 : 0;
}

// Builds the path in the configuration directory, writes through the file that
// xirr_config_file_begin returns and then calls xirr_config_file_finish. Returns 1 only when
// finishing succeeded and write_system_config also reported success.
int QConfig::save_system_config_file()
{
    const char *dir = xirr_client_get_config_directory();
    if (!dir) {
        XIRR_LOG(1, "Unable to save system config - no config file directory.\n");
        return 0;
    }
    xirr_fixed_string path(dir);
    path.append("/" SYSTEM_FILE_NAME);
    xirr_fixed_string temp;
    // A path that fills the fixed string is never opened, and the save fails as if the open had
    // failed.
    FILE *f = path.is_full() ? nullptr : xirr_config_file_begin(path.text, &temp);
    if (!f) {
        XIRR_LOG(1, "Unable to save system config - cannot open config file '%s'.\n", path.text);
        return 0;
    }
    int file_ok = 0;
    int all_ok = 0;
    {
        xirr_xml_file_writer w(f);
        if (!w.write_header()) {
            XIRR_LOG(1, "Error in QConfig::save_system_config_file(), unable to write to system config file '%s'.\n",
                     path.text);
            w.close_file();
            // A failed header still goes through finish, with 0 as the result, so finish sees the
            // failure before the early return.
            xirr_config_file_finish(path.text, temp.text, 0);
            return 0;
        }
        all_ok = write_system_config(&w);
        // A character file that failed does not keep the system file from being saved.
        file_ok = w.close_file() && !w.failed();
    }
    // The result of finish replaces file_ok: a body written without error still counts as failed
    // when finishing the file fails.
    file_ok = xirr_config_file_finish(path.text, temp.text, file_ok);
    if (!file_ok)
        XIRR_LOG(1, "Error in QConfig::save_system_config_file(), unable to write to system config file '%s'.\n",
                 path.text);
    fflush(nullptr);
    return file_ok && all_ok;
}

// Index of a vote menu key ("vote_menu<i>_name" or "_url", any case), matched by building each name;
// -1 for any other key. *is_url says which of the two.
static int vote_menu_index(const char *tag, int *is_url)
{
    // For example, "vote_menu2_url" misses the name and URL keys of slots 0 and 1 and then matches
    // the URL key of slot 2. That gives 2 with *is_url set to 1.
    for (int i = 0; i < XIRR_VOTE_MENU_COUNT; i++) {
        xirr_fixed_string k;
        k.appendf("vote_menu%d_name", i);
        if (is_same_word(tag, k.text)) {
            *is_url = 0;
            return i;
        }
        k.clear();
        k.appendf("vote_menu%d_url", i);
        if (is_same_word(tag, k.text)) {
            *is_url = 1;
            return i;
        }
    }
    return -1;
}

// Reads the children of "system_config_list"; the start-up choice goes to choice (at most 999
// characters).
void load_xml_system_config(xirr_xml_reader *r, xirr_fixed_string *choice)
{
    QConfig *q = QConfig::get();
    // The depth at entry marks the list. Once the reader drops below it, the list's end has been
    // passed and the loop stops.
    int depth = r->depth();
    char tag[1000];
    char text[1000];
    while (r->read_tag(tag, (int)sizeof(tag))) {
        int is_url = 0;
        int vote = -1;
        int32_t ignored = 0;
        if (is_same_word(tag, "uuid")) {
            if (xirr_config_read_text(r, text, (int)sizeof(text))) {
                // A uuid that fails the check leaves the stored one untouched; if that one is
                // still empty, load_system_config_file creates one after reading.
                if (xirr_uuid_is_acceptable(text)) {
                    safe_strcpy(uuid, text, (int)sizeof(uuid));
                    XIRR_LOG(3, "load_xml_system_config() - loaded uuid '%s'.\n", uuid);
                } else {
                    XIRR_LOG(1, "load_xml_system_config() - refused a stored uuid that is not only letters and "
                                "digits.\n");
                }
            }
        } else if (is_same_word(tag, "uuid_create_time")) {
            xirr_config_read_int(r, &uuid_create_time);
        } else if (is_same_word(tag, "curr_config")) {
            // The choice is replaced only when the text was read and a destination was given; with
            // a null choice the value is read and discarded.
            if (xirr_config_read_text(r, text, (int)sizeof(text)) && choice) {
                choice->clear();
                choice->append(text);
            }
        } else if (is_same_word(tag, "system_audio_enable")) {
            int32_t v = 0;
            // The switch is 0 or 1 whatever the file says.
            if (xirr_config_read_int(r, &v)) q->system_audio_enable = v ? 1 : 0;
        } else if (is_same_word(tag, "last_voting_time")) {
            xirr_config_read_int(r, &last_voting_time);
        } else if (is_same_word(tag, "last_voting_reminder_time")) {
            xirr_config_read_int(r, &last_voting_reminder_time);
        } else if (is_same_word(tag, "voting_reminders")) {
            xirr_config_read_int(r, &voting_reminders);
        } else if ((vote = vote_menu_index(tag, &is_url)) >= 0) {
            if (xirr_config_read_text(r, text, (int)sizeof(text)))
                replace_owned_text(is_url ? &xirr_vote_menu_url[vote] : &xirr_vote_menu_name[vote], text);
        } else if (is_same_word(tag, "single_config")) {
            q->load_xml_single_system_config(r, nullptr);
        } else if (is_same_word(tag, "bootloader_version")) {
            xirr_config_read_text(r, text, (int)sizeof(text));
        } else if (is_same_word(tag, "autoupdate_executable1_state") ||
                   is_same_word(tag, "autoupdate_executable2_state")) {
            xirr_config_read_int(r, &ignored);
        } else {
            r->skip_data();
        }
        if (r->depth() < depth) break;
    }
}

// Reads the system file (when it exists) and returns the start-up choice in choice.
static void read_system_file(const char *path, xirr_fixed_string *choice)
{
    FILE *f = xirr_fopen_regular_read(path);
    if (!f) {
        XIRR_LOG(1, "Unable to load system config - cannot open config file '%s'.\n", path);
        return;
    }
    char *line = new char[10000];
    xirr_xml_file_reader r(f);
    if (fget_line(f, line, 10000) <= 0 || !r.check_xml_header_string(line)) {
        XIRR_LOG(1, "Warning in load_system_config_file() - bad XML header, bailing.\n");
        delete[] line;
        fclose(f);
        return;
    }
    delete[] line;
    char tag[1000];
    for (;;) {
        // A failed tag read ends the loop only at end of file or on a stream error; otherwise
        // reading goes on with the next tag.
        if (!r.read_tag(tag, (int)sizeof(tag))) {
            if (feof(f) || ferror(f)) break;
            continue;
        }
        // Every top-level system_config_list is read in turn, so a later list overrides the values
        // set by an earlier one. Other top-level tags are logged and skipped.
        if (is_same_word(tag, "system_config_list")) {
            load_xml_system_config(&r, choice);
        } else {
            XIRR_LOG(1, "QConfig::load_system_config_file() got unknown tag '%s'\n", tag);
            r.skip_data();
        }
    }
    fclose(f);
}

void QConfig::load_system_config_file()
{
    const char *dir = xirr_client_get_config_directory();
    if (!dir) {
        XIRR_LOG(1, "Unable to load system config - no config file directory.\n");
        return;
    }
    // The obsolete sound_version.cfg is removed on every load. A file that is already gone
    // (ENOENT) is not an error, and any other failure is only logged.
    xirr_fixed_string old_sound(dir);
    old_sound.append("/sound_version.cfg");
    if (!old_sound.is_full() && unlink(old_sound.text) != 0 && errno != ENOENT)
        XIRR_LOG(1, "Unable to remove '%s': %s.\n", old_sound.text, strerror(errno));

    xirr_fixed_string path(dir);
    path.append("/" SYSTEM_FILE_NAME);
    XIRR_LOG(3, "load_system_config_file() - using core config file name '%s'.\n", path.text);
    xirr_fixed_string choice;
    if (!path.is_full()) read_system_file(path.text, &choice);

    // The uuid is created only after reading, so one loaded from the file is kept and only an
    // empty one is replaced.
    if (!uuid[0]) {
        create_default_uuid();
        XIRR_LOG(3, "load_system_config_file() - created default uuid '%s'.\n", uuid);
    }
    // setup_default_config gets the choice from the file, or the empty choice when none was read,
    // and the font is applied after it.
    setup_default_config(choice.text);
    apply_font();
}
