// file_updater.cpp - the directory updater: compare the local manifest with the remote one, download
// what differs into a temporary file, check it, rename it into place and record it.
//
// Index:
//   [Names from the remote manifest]
//   [Set-up]
//   [Deciding what to update]
//   [The pack's limits]
//   [Transfers]
//   [Manifest saves]
#include "file_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "config_dir.h"
#include "debug_log.h"
#include "http_downloader.h"
#include "http_web_host.h"
#include "regular_file.h"
#include "threads.h"
#include "words.h"

#define MZU_MAX_NAME_BYTES 1024

// ---- [Names from the remote manifest] -----------------------------------------------------------

// The updater's own files and the player's folder, relative to the managed directory. A name equal to
// one of these, or inside one of the folders, is never written or deleted.
static const char *const own_files[] = {"update_manifest.lst", "update_exclude.lst", "download.lck"};
static const char *const own_folders[] = {"tmp", "custom"};

int mzu_safe_relative_name(const char *remote_name, xirr_fixed_string *out)
{
    if (out) out->clear();
    if (!remote_name) return 0;
    const char *name = remote_name;
    if (*name == '/') name++;
    size_t len = strlen(name);
    if (len == 0 || len > MZU_MAX_NAME_BYTES) return 0;
    const char *component = name;
    for (size_t i = 0; i <= len; i++) {
        unsigned char c = (unsigned char)name[i];
        if (c == '/' || c == 0) {
            size_t n = (size_t)(name + i - component);
            if (n == 0) return 0;  // leading, doubled or trailing "/"
            if (n == 1 && component[0] == '.') return 0;
            if (n == 2 && component[0] == '.' && component[1] == '.') return 0;
            component = name + i + 1;
            continue;
        }
        if (c < 32 || c == 127 || c == '\\') return 0;
    }
    for (const char *own : own_files) {
        if (strcmp(name, own) == 0) return 0;
    }
    // Saves of the manifest pass through "update_manifest.lst.XXXXXX" beside it.
    if (strncmp(name, "update_manifest.lst.", 20) == 0) return 0;
    for (const char *folder : own_folders) {
        size_t n = strlen(folder);
        if (strncmp(name, folder, n) == 0 && (name[n] == 0 || name[n] == '/')) return 0;
    }
    if (out) {
        out->append(name);
        if (out->is_full()) return 0;
    }
    return 1;
}

// Control bytes of a refused name are shown as '?', so a hostile name cannot forge log lines.
static void append_printable(xirr_fixed_string *msg, const char *text)
{
    for (; text && *text; text++) {
        unsigned char c = (unsigned char)*text;
        msg->append_char(c < 32 || c == 127 ? '?' : (char)c);
    }
}

// ---- [Set-up] -----------------------------------------------------------------------------------

mzu_file_updater::mzu_file_updater()
{
    manifest_file = nullptr;
    temporary_file = nullptr;
    destination_directory = nullptr;
    exclude_file = nullptr;
    manifest_dirty = 0;
    last_save_time = 0;
    verbose = 0;
    pause_ms = 0;
    current_file_bytes = 0;
    callback_user = nullptr;
    file_progress_callback = nullptr;
    total_progress_callback = nullptr;
    message_callback = nullptr;
    filter_callback = nullptr;
    loaded_count = kept_count = remote_count = skipped_count = refused_count = 0;
    update_count = updated_count = download_failed_count = failed_count = 0;
    total_bytes = done_bytes = progress_bytes = updated_bytes = 0;
    port = 80;
    stall_limit_ms = XIRR_HTTP_DOWNLOAD_STALL_MS;
    deadline_grace_ms = MZU_DOWNLOAD_GRACE_MS;
    min_bytes_per_second = MZU_DOWNLOAD_MIN_BYTES_PER_SECOND;
    max_file_bytes = MZU_MAX_FILE_BYTES;
    max_entries = MZU_PACK_MAX_ENTRIES;
    max_total_bytes = MZU_PACK_MAX_TOTAL_BYTES;
    max_folders = MZU_PACK_MAX_FOLDERS;
    max_depth = MZU_PACK_MAX_DEPTH;
    stop_reason = MZU_STOP_NONE;
    pack_bytes = 0;
    pack_entries = pack_folders = 0;
    host_port = 80;
    download_limit = -1;
    download_folder_fd = -1;
    last_write_errno = 0;
}

mzu_file_updater::~mzu_file_updater()
{
    if (download_folder_fd >= 0) close(download_folder_fd);
    xirr_free_and_null(&manifest_file);
    xirr_free_and_null(&temporary_file);
    xirr_free_and_null(&destination_directory);
    xirr_free_and_null(&exclude_file);
}

void mzu_file_updater::message(const char *text)
{
    if (message_callback) message_callback(callback_user, text);
}

void mzu_file_updater::messagef(const char *format, ...)
{
    xirr_fixed_string msg;
    va_list ap;
    va_start(ap, format);
    msg.vappendf(format, ap);
    va_end(ap);
    message(msg.c_str());
}

static void replace_path(char **field, const char *path)
{
    xirr_free_and_null(field);
    *field = xirr_strdup(path);
}

int mzu_file_updater::load_manifest(const char *path)
{
    replace_path(&manifest_file, path);
    manifest.clear();
    int n = path ? manifest.load_file(path) : -1;
    if (n < 0) {
        // A manifest that cannot be read is no manifest: every file is checked against the remote one.
        manifest.clear();
        loaded_count = kept_count = 0;
        return 0;
    }
    if (verbose) {
        xirr_fixed_string msg;
        msg.appendf("Loaded %d entries from current manifest file '", n);
        msg.append(path);
        msg.append("'.");
        message(msg.c_str());
    }
    loaded_count = n;
    kept_count = manifest.prune_missing_files(destination_directory);
    if (kept_count != loaded_count && verbose) messagef("Some files were deleted.  Only %d entries remain.", kept_count);
    return 1;
}

int mzu_file_updater::load_exclude_list(const char *path)
{
    replace_path(&exclude_file, path);
    int n = path ? exclude_list.load_file(path) : -1;
    if (n < 0) return 0;
    if (verbose) {
        xirr_fixed_string msg;
        msg.appendf("Loaded %d entries from current exclude manifest file '", n);
        msg.append(path);
        msg.append("'.");
        message(msg.c_str());
    }
    return 1;
}

int mzu_file_updater::set_temporary_file(const char *path)
{
    replace_path(&temporary_file, path);
    return check_temporary_file();
}

// Opens the folder that holds path (made when missing, with create) and gives the file's name in it.
// Inside the destination directory every folder on the way is opened without following links; a path
// elsewhere is the owner's choice and only its last folder must not be a link. A descriptor or -1.
int mzu_file_updater::open_folder_of(const char *path, xirr_fixed_string *leaf, int create)
{
    leaf->clear();
    if (!path) return -1;
    const char *slash = strrchr(path, '/');
    leaf->append(slash ? slash + 1 : path);
    if (leaf->size() == 0 || leaf->is_full() || !strcmp(leaf->c_str(), ".") || !strcmp(leaf->c_str(), "..")) return -1;
    xirr_fixed_string folder;
    if (slash) folder.append_bytes(path, (int)(slash - path));
    if (slash == path) folder.append("/");
    if (!slash) folder.append(".");
    if (folder.is_full()) return -1;
    xirr_fixed_string base;
    if (destination_directory && destination_directory[0]) {
        base.append(destination_directory);
        while (base.size() > 1 && base.text[base.size() - 1] == '/') base.text[--base.length] = 0;
    }
    size_t n = (size_t)base.size();
    if (n > 0 && !base.is_full() && !strncmp(folder.c_str(), base.c_str(), n) &&
        (folder.text[n] == 0 || folder.text[n] == '/')) {
        int base_fd = xirr_open_folder_nofollow(base.c_str(), create);
        if (base_fd < 0) return -1;
        const char *rest = folder.c_str() + n;
        while (*rest == '/') rest++;
        int fd = xirr_open_folder_beneath(base_fd, rest, create);
        close(base_fd);
        return fd;
    }
    return xirr_open_folder_nofollow(folder.c_str(), create);
}

int mzu_file_updater::check_temporary_file()
{
    if (!temporary_file) return 0;
    xirr_fixed_string leaf;
    int folder = open_folder_of(temporary_file, &leaf, 1);
    if (folder < 0) return 0;
    // Made anew: whatever stands at the name goes first (a link is removed, never followed).
    int fd = -1;
    if (unlinkat(folder, leaf.c_str(), 0) == 0 || errno == ENOENT)
        fd = openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(folder);
    if (fd < 0) return 0;
    return close(fd) == 0;
}

int mzu_file_updater::set_destination_directory(const char *path)
{
    replace_path(&destination_directory, path);
    return check_destination_directory();
}

int mzu_file_updater::check_destination_directory()
{
    if (!destination_directory) return 0;
    if (!xirr_create_and_check_writeable_directory(destination_directory, 0700, nullptr)) return 0;
    // The folder itself must be a real one: everything is written through it.
    int fd = xirr_open_folder_nofollow(destination_directory, 0);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}

// "name", "name:port" or "[v6]:port": the part to look up goes to host_name, the port to host_port.
void mzu_file_updater::split_host(const char *host)
{
    host_name.clear();
    host_port = port;
    xirr_web_host parsed;
    if (xirr_parse_web_host(host, port, &parsed)) {
        host_name.append(parsed.name);
        host_port = parsed.port;
    } else if (host) {
        host_name.append(host);
    }
}

// ---- [Deciding what to update] ------------------------------------------------------------------

static void relay_manifest_progress(void *user, int64_t received, int64_t expected)
{
    auto *u = (mzu_file_updater *)user;
    if (u->file_progress_callback) u->file_progress_callback(u->callback_user, received, expected);
}

int mzu_file_updater::is_own_file(const char *relative) const
{
    xirr_fixed_string local;
    if (destination_directory && destination_directory[0]) {
        local.append(destination_directory);
        local.append("/");
    }
    local.append(relative);
    for (const char *own : {manifest_file, temporary_file, exclude_file}) {
        if (own && strcmp(own, local.c_str()) == 0) return 1;
    }
    return 0;
}

// Reports a remote entry that is not taken. The first MZU_REFUSALS_LOGGED of a pass are logged by name
// (control bytes shown as '?'); a manifest of a million bad names must not write gigabytes of log.
void mzu_file_updater::refuse(const char *name, const char *why)
{
    refused_count++;
    if (refused_count > MZU_REFUSALS_LOGGED) return;
    xirr_fixed_string msg;
    msg.append("Refusing file '");
    append_printable(&msg, name);
    msg.append("' - ");
    msg.append(why);
    message(msg.c_str());
    xirr_warning(msg.c_str(), XIRR_WARN_MALFORMED, XIRR_SUB_MANIFEST);
}

int mzu_file_updater::update_from_server(const char *host, const char *remote_directory, const char *manifest_name)
{
    stop_reason = MZU_STOP_NONE;
    if (!manifest_file) {
        message("No manifest filename set.");
        return MZU_UPDATE_NO_MANIFEST;
    }
    if (!temporary_file) {
        message("No temporary download filename set.");
        return MZU_UPDATE_NO_TEMPORARY;
    }
    if (!destination_directory) {
        message("No destination path set to store downloaded files.");
        return MZU_UPDATE_NO_DESTINATION;
    }
    if (!remote_directory) remote_directory = "";
    if (!manifest_name) manifest_name = "";

    split_host(host);
    http_fetch_remote_manifest_data fetch;
    fetch.port = host_port;
    fetch.stall_limit_ms = stall_limit_ms;
    fetch.deadline_grace_ms = deadline_grace_ms;
    fetch.min_bytes_per_second = min_bytes_per_second;
    fetch.progress_callback = relay_manifest_progress;
    fetch.progress_user = this;
    xirr_fixed_string path;
    path.append(remote_directory);
    path.append("/");
    path.append(manifest_name);
    int n = (!host || path.is_full()) ? -1 : fetch.fetch(host_name.c_str(), host, path.c_str());
    if (n < 0) {
        xirr_fixed_string msg;
        msg.append("Error fetching update file '");
        msg.append(manifest_name);
        msg.append("' from remote server, aborting update.");
        message(msg.c_str());
        return MZU_UPDATE_FETCH_FAILED;
    }
    remote_count = n;
    if (verbose) messagef("Retrieved %d records from remote server.", remote_count);

    // The entries taken (safe, not excluded, not too large) go into an indexed list of their own: the
    // pack's limits are counted over them and the local entries they do not name.
    mzu_file_manifest taken;
    xirr_fixed_string relative;
    for (mzu_file_manifest_entry *e = fetch.take_entries(), *next; e; e = next) {
        next = e->next;
        if (exclude_list.contains(e)) {
            xirr_fixed_string msg;
            msg.append("Skipping file '");
            msg.append(e->name);
            msg.append("'.");
            message(msg.c_str());
            skipped_count++;
            delete e;
            continue;
        }
        const char *why = nullptr;
        if (!mzu_safe_relative_name(e->name, &relative) || is_own_file(relative.c_str())) {
            why = "unsafe name.";
        } else {
            int depth = 0;
            for (const char *c = relative.c_str(); *c; c++) depth += *c == '/';
            if (depth > max_depth) why = "too many folders deep.";
            else if (max_file_bytes >= 0 && (int64_t)e->size > max_file_bytes) why = "larger than a file may be.";
        }
        if (why) {
            refuse(e->name, why);
            delete e;
            continue;
        }
        taken.append(e);
    }
    if (refused_count > MZU_REFUSALS_LOGGED) {
        xirr_fixed_string msg;
        msg.appendf("Refused %d more files of the remote manifest.", (int)(refused_count - MZU_REFUSALS_LOGGED));
        message(msg.c_str());
        xirr_warning(msg.c_str(), XIRR_WARN_MALFORMED, XIRR_SUB_MANIFEST);
    }
    if (!check_pack_limits(&taken)) return MZU_UPDATE_OVER_LIMITS;

    xirr_pointer_list files;
    for (mzu_file_manifest_entry *e = taken.head; e; e = e->next) {
        if (needs_update_filtered(e)) files.append(e);
    }

    update_count = files.count;
    if (update_count == 0) {
        if (verbose) message("Everything appears to be up to date already.");
        return MZU_UPDATE_DONE;
    }
    if (update_count == 1) message("One file to update.");
    else messagef("%d files to update.", update_count);
    return transfer(&files, host, remote_directory);
}

int mzu_file_updater::needs_update(const mzu_file_manifest_entry *remote)
{
    const mzu_file_manifest_entry *local = manifest.find_entry(remote);
    if (!local) {
        if (verbose) {
            xirr_fixed_string msg;
            msg.append("File '");
            msg.append(remote->name);
            msg.append("' missing, should update.");
            message(msg.c_str());
        }
        return 1;
    }
    if (local->size == remote->size && strcmp(local->hash, remote->hash) == 0) return 0;
    if (verbose) {
        xirr_fixed_string msg;
        msg.appendf("Expected %8d, ", (int)remote->size);
        msg.append(remote->hash);
        message(msg.c_str());
        msg.clear();
        msg.appendf("Previous %8d, ", (int)local->size);
        msg.append(local->hash);
        msg.append(" - file '");
        msg.append(remote->name);
        msg.append("'");
        message(msg.c_str());
    }
    return 1;
}

int mzu_file_updater::needs_update_filtered(const mzu_file_manifest_entry *remote)
{
    if (!needs_update(remote)) return 0;
    return !filter_callback || filter_callback(remote->name) != 0;
}

// ---- [The pack's limits] ------------------------------------------------------------------------

static uint32_t folder_hash(const void *item) { return xirr_string_hash((const char *)item); }
static int folder_compare(const void *item, const void *key) { return strcmp((const char *)item, (const char *)key) == 0; }

// The distinct folders above a set of names, counted until the count passes a limit (the names are
// taken no further then, so a hostile list costs no more than the limit's worth of memory).
class folder_counter {
public:
    explicit folder_counter(int32_t limit_count) : table(folder_hash, folder_hash, folder_compare), limit(limit_count) {}
    ~folder_counter()
    {
        table.clear();
        for (int32_t i = 0; i < count; i++) free(owned[i]);
        free(owned);
    }
    folder_counter(const folder_counter &) = delete;
    folder_counter &operator=(const folder_counter &) = delete;

    // Counts the folders of one relative name ("a/b/c.ogg" has "a" and "a/b"). 0 once past the limit.
    int add_name(const char *name)
    {
        char prefix[XIRR_FIXED_STRING_SIZE];
        for (size_t i = 0; name[i] && i < sizeof prefix - 1; i++) {
            if (name[i] != '/') continue;
            memcpy(prefix, name, i);
            prefix[i] = 0;
            if (table.find(prefix)) continue;
            if (count >= limit) {
                over = 1;
                return 0;
            }
            if (count == capacity) {
                int32_t grown = capacity ? capacity * 2 : 64;
                char **more = (char **)realloc(owned, sizeof(char *) * (size_t)grown);
                if (!more) abort();  // the allocator failing ends the process, as everywhere in the library
                owned = more;
                capacity = grown;
            }
            owned[count] = xirr_strdup(prefix);
            table.add(owned[count]);
            count++;
        }
        return 1;
    }
    int32_t folders() const { return count + over; }

private:
    VoidPointerHashTable table;
    char **owned = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    int32_t limit;
    int32_t over = 0;
};

// The pack as it will stand after this pass: every entry taken from the remote manifest and every local
// entry it no longer names (those files stay). 1 within the limits; 0 past one (logged and said).
int mzu_file_updater::check_pack_limits(const mzu_file_manifest *remote)
{
    pack_bytes = 0;
    pack_entries = 0;
    folder_counter folders(max_folders >= 0 ? max_folders : INT32_MAX);
    int within = 1;
    for (int pass = 0; pass < 2 && within; pass++) {
        const mzu_file_manifest_entry *e = pass == 0 ? remote->head : manifest.head;
        for (; e && within; e = e->next) {
            if (pass == 1 && remote->find_entry(e)) continue;
            xirr_fixed_string relative;
            if (!mzu_safe_relative_name(e->name, &relative)) continue;  // never written by us
            pack_entries++;
            pack_bytes += e->size > 0 ? (int64_t)e->size : 0;
            if (!folders.add_name(relative.c_str())) within = 0;
            if (max_entries >= 0 && pack_entries > max_entries) within = 0;
            if (max_total_bytes >= 0 && pack_bytes > max_total_bytes) within = 0;
        }
    }
    pack_folders = folders.folders();
    if (within) return 1;
    xirr_fixed_string msg;
    msg.appendf("The remote manifest makes the folder larger than its limits (%lld bytes in %d files and %d "
                "folders at most), not updating: at least %lld bytes, %d files, %d folders.",
                (long long)max_total_bytes, (int)max_entries, (int)max_folders, (long long)pack_bytes,
                (int)pack_entries, (int)pack_folders);
    message(msg.c_str());
    xirr_warning(msg.c_str(), XIRR_WARN_MALFORMED, XIRR_SUB_MANIFEST);
    return 0;
}

// ---- [Transfers] --------------------------------------------------------------------------------

static void updater_file_progress(void *user, int64_t received, int64_t expected)
{
    ((mzu_file_updater *)user)->file_progress_relay(received, expected);
}

void mzu_file_updater::file_progress_relay(int64_t received, int64_t expected)
{
    if (file_progress_callback) file_progress_callback(callback_user, received, expected);
    if (received != expected) {
        current_file_bytes = (double)received;
        save_manifest_if_due();
        progress_bytes = done_bytes + current_file_bytes;
        if (total_progress_callback) total_progress_callback(callback_user, progress_bytes, total_bytes);
    } else {
        current_file_bytes = 0;
    }
}

// errno values that say the disk (or the quota, or the process's file size limit) has no room.
static int is_no_room(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

// Opens the folder that will hold relative, below the destination, one component at a time without
// following links (made when missing). A descriptor, or -1 (errno set).
static int open_target_folder(const char *destination, const char *relative)
{
    xirr_fixed_string folder;
    const char *slash = strrchr(relative, '/');
    if (slash) folder.append_bytes(relative, (int)(slash - relative));
    int base = xirr_open_folder_nofollow(destination, 0);
    if (base < 0) return -1;
    int target = xirr_open_folder_beneath(base, folder.c_str(), 1);
    int saved = errno;
    close(base);
    errno = saved;
    return target;
}

// Sends "Unable to update file '<name>' - <why>".
void mzu_file_updater::unable_to(const mzu_file_manifest_entry *e, const char *why)
{
    xirr_fixed_string msg;
    msg.append("Unable to update file '");
    msg.append(e->name);
    msg.append("' - ");
    msg.append(why);
    message(msg.c_str());
}

// Puts the downloaded file in place as leaf in the folder target. 1 done; 0 failed (the message is sent
// here). Only a file of exactly the size the manifest gives replaces the old one, by a rename: the old
// file is never deleted first, so a failure leaves it whole.
int mzu_file_updater::install_file(const mzu_file_manifest_entry *e, int target, const char *leaf)
{
    struct stat st;
    if (fstatat(download_folder_fd, download_leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        (int64_t)st.st_size != (int64_t)e->size) {
        unable_to(e, "size does not match the manifest.");
        download_failed_count++;
        return 0;
    }
    if (renameat(download_folder_fd, download_leaf.c_str(), target, leaf) != 0) {
        unable_to(e, "cannot write new version.");
        failed_count++;
        return 0;
    }
    return 1;
}

int mzu_file_updater::transfer(xirr_pointer_list *files, const char *host, const char *remote_directory)
{
    if (!temporary_file) {
        message("No temporary download filename set.");
        return MZU_UPDATE_NO_TEMPORARY;
    }
    if (!check_temporary_file()) {
        message("Temporary file unwriteable.");
        return MZU_UPDATE_UNWRITABLE;
    }
    if (!destination_directory) {
        message("No destination path set to store downloaded files.");
        return MZU_UPDATE_NO_DESTINATION;
    }
    if (!check_destination_directory()) {
        message("Download base path appears to be unwriteable.");
        return MZU_UPDATE_UNWRITABLE;
    }
    if (download_folder_fd >= 0) close(download_folder_fd);
    download_folder_fd = open_folder_of(temporary_file, &download_leaf, 1);
    if (download_folder_fd < 0) {
        message("Temporary file unwriteable.");
        return MZU_UPDATE_UNWRITABLE;
    }
    for (int32_t i = 0; i < files->count; i++) total_bytes += ((mzu_file_manifest_entry *)files->storage[i])->size;
    update_count = files->count;
    last_save_time = (int32_t)xirr_gettimeofday_seconds();
    manifest_dirty = 0;

    for (int32_t i = 0; i < files->count && stop_reason == MZU_STOP_NONE; i++) {
        const mzu_file_manifest_entry *e = (const mzu_file_manifest_entry *)files->storage[i];
        xirr_fixed_string relative;
        if (!mzu_safe_relative_name(e->name, &relative)) continue;  // refused before the list was made
        if (verbose) {
            xirr_fixed_string msg;
            msg.append("Updating file '");
            msg.append(e->name);
            msg.append("'.");
            message(msg.c_str());
        }
        auto stop_for_room = [this, e]() {
            stop_reason = MZU_STOP_NO_ROOM;
            xirr_fixed_string msg;
            msg.append("No room left on the disk for '");
            msg.append(e->name);
            msg.append("', stopping the update.");
            message(msg.c_str());
            xirr_warning(msg.c_str(), XIRR_WARN_STORED, XIRR_SUB_MANIFEST);
        };
        int target = open_target_folder(destination_directory, relative.c_str());
        if (target < 0) {
            int no_room = is_no_room(errno);
            unable_to(e, "cannot create directory.");
            failed_count++;
            if (no_room) stop_for_room();
            continue;
        }
        const char *slash = strrchr(relative.c_str(), '/');
        const char *leaf = slash ? slash + 1 : relative.c_str();
        download_limit = (e->size > 0 ? (int64_t)e->size : 0) + MZU_DOWNLOAD_SIZE_MARGIN;
        int ok = download_file(host, remote_directory, e->name);
        done_bytes += e->size;
        if (verbose) messagef("Received %10.0f / %10.0f bytes.", done_bytes, total_bytes);
        if (!ok) {
            unable_to(e, "download failed.");
            download_failed_count++;
            if (is_no_room(last_write_errno)) stop_for_room();
        } else if (install_file(e, target, leaf)) {
            manifest.update_entry(e);
            updated_bytes += e->size;
            updated_count++;
            manifest_dirty = 1;
            save_manifest_if_due();  // a failed save stops the loop through stop_reason
            progress_bytes = done_bytes + current_file_bytes;
            if (total_progress_callback) total_progress_callback(callback_user, progress_bytes, total_bytes);
        }
        close(target);
        if (pause_ms >= 1 && stop_reason == MZU_STOP_NONE) xirr_sleep_ms(pause_ms);
    }
    close(download_folder_fd);
    download_folder_fd = -1;
    // What arrived is recorded even when the pass stops early (a save may still fit where a file did not).
    save_manifest_at_end();
    return stop_reason == MZU_STOP_NONE ? MZU_UPDATE_DONE : MZU_UPDATE_STOPPED;
}

int mzu_file_updater::download_file(const char *host, const char *remote_directory, const char *name)
{
    last_write_errno = 0;
    if (!host || !name) return 0;
    if (!remote_directory) remote_directory = "";
    split_host(host);
    xirr_http_downloader downloader;
    downloader.progress_callback = updater_file_progress;
    downloader.callback_user = this;
    downloader.stall_limit_ms = stall_limit_ms;
    downloader.max_body_bytes = download_limit;
    downloader.deadline_grace_ms = deadline_grace_ms;
    downloader.min_bytes_per_second = min_bytes_per_second;
    if (!downloader.set_connection(host_name.c_str(), host_port, 0)) return 0;
    xirr_fixed_string remote_path;
    remote_path.append(remote_directory);
    if (name[0] != '/') remote_path.append("/");
    remote_path.append(name);
    if (remote_path.is_full()) return 0;
    if (verbose) {
        xirr_fixed_string msg;
        msg.append("Starting download of file '");
        msg.append(remote_path.c_str());
        msg.append("'.");
        message(msg.c_str());
    }
    int ok;
    if (download_folder_fd >= 0) {
        // During a pass: the temporary file is made anew in its folder, never through a link.
        downloader.destination_folder_fd = download_folder_fd;
        ok = downloader.download(host, remote_path.c_str(), download_leaf.c_str());
    } else {
        ok = downloader.download(host, remote_path.c_str(), temporary_file);
    }
    last_write_errno = downloader.write_errno;
    return ok;
}

// ---- [Manifest saves] ---------------------------------------------------------------------------

// The manifest could not be saved: the pass stops, and the files already in place stay (the next pass
// finds them missing from the manifest and checks them again). The session goes on.
int mzu_file_updater::save_failed()
{
    static const char text[] = "Error - unable to save manifest file.  Bailing out.";
    message(text);
    xirr_warning(text, XIRR_WARN_STORED, XIRR_SUB_MANIFEST);
    if (stop_reason == MZU_STOP_NONE) stop_reason = MZU_STOP_SAVE_FAILED;
    return 0;
}

int mzu_file_updater::save_manifest_if_due()
{
    if (stop_reason == MZU_STOP_SAVE_FAILED) return 0;
    int32_t now = (int32_t)xirr_gettimeofday_seconds();
    if (manifest_dirty && last_save_time + MZU_SAVE_INTERVAL_SECONDS >= now) return 1;
    if (manifest_dirty) {
        if (verbose) message("Saving file manifest.");
        if (!manifest_file || !manifest.save_file(manifest_file)) return save_failed();
        manifest_dirty = 0;
    }
    last_save_time = now;
    return 1;
}

int mzu_file_updater::save_manifest_at_end()
{
    if (stop_reason == MZU_STOP_SAVE_FAILED) return 0;
    if (!manifest_dirty) return 1;
    if (verbose) message("Saving file manifest due to completion.");
    if (!manifest_file || !manifest.save_file(manifest_file)) return save_failed();
    manifest_dirty = 0;
    last_save_time = (int32_t)xirr_gettimeofday_seconds();
    return 1;
}
