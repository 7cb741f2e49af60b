// file_updater.cpp - the directory updater: compare the local manifest with the remote one, download
// what differs into a temporary file, check it, rename it into place and record it.
//
// Index (section markers below):
//   [SECTION] Names from the remote manifest
//   [SECTION] Set-up
//   [SECTION] Deciding what to update
//   [SECTION] Transfers
//   [SECTION] Manifest saves
#include "file_updater.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "config_dir.h"
#include "debug_log.h"
#include "http_downloader.h"
#include "http_web_host.h"
#include "threads.h"
#include "words.h"

mzu_fatal_exit_fn mzu_file_updater_exit_hook = nullptr;

#define MZU_MAX_NAME_BYTES 1024

//-----------------------------------------------------------------------------
// [SECTION] Names from the remote manifest
//-----------------------------------------------------------------------------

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

//-----------------------------------------------------------------------------
// [SECTION] Set-up
//-----------------------------------------------------------------------------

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
    bailing = 0;
    host_port = 80;
    download_limit = -1;
}

mzu_file_updater::~mzu_file_updater()
{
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

int mzu_file_updater::check_temporary_file()
{
    if (!temporary_file) return 0;
    if (!xirr_recursive_mkdir(temporary_file, 0700, nullptr)) return 0;
    FILE *f = fopen(temporary_file, "wbe");
    if (!f) return 0;
    return fclose(f) == 0;
}

int mzu_file_updater::set_destination_directory(const char *path)
{
    replace_path(&destination_directory, path);
    return check_destination_directory();
}

int mzu_file_updater::check_destination_directory()
{
    if (!destination_directory) return 0;
    return xirr_create_and_check_writeable_directory(destination_directory, 0700, nullptr);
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

//-----------------------------------------------------------------------------
// [SECTION] Deciding what to update
//-----------------------------------------------------------------------------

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

int mzu_file_updater::update_from_server(const char *host, const char *remote_directory, const char *manifest_name)
{
    bailing = 0;
    if (!manifest_file) {
        message("No manifest filename set.");
        return 3;
    }
    if (!temporary_file) {
        message("No temporary download filename set.");
        return 1;
    }
    if (!destination_directory) {
        message("No destination path set to store downloaded files.");
        return 2;
    }
    if (!remote_directory) remote_directory = "";
    if (!manifest_name) manifest_name = "";

    split_host(host);
    http_fetch_remote_manifest_data fetch;
    fetch.port = host_port;
    fetch.stall_limit_ms = stall_limit_ms;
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
        return 4;
    }
    remote_count = n;
    if (verbose) messagef("Retrieved %d records from remote server.", remote_count);

    xirr_pointer_list files;
    xirr_fixed_string relative;
    for (mzu_file_manifest_entry *e = fetch.head; e; e = e->next) {
        if (exclude_list.contains(e)) {
            xirr_fixed_string msg;
            msg.append("Skipping file '");
            msg.append(e->name);
            msg.append("'.");
            message(msg.c_str());
            skipped_count++;
            continue;
        }
        if (!mzu_safe_relative_name(e->name, &relative) || is_own_file(relative.c_str())) {
            xirr_fixed_string msg;
            msg.append("Refusing file '");
            append_printable(&msg, e->name);
            msg.append("' - unsafe name.");
            message(msg.c_str());
            xirr_warning(msg.c_str(), XIRR_WARN_MALFORMED, XIRR_SUB_MANIFEST);
            refused_count++;
            continue;
        }
        if (needs_update_filtered(e)) files.append(e);
    }

    update_count = files.count;
    if (update_count == 0) {
        if (verbose) message("Everything appears to be up to date already.");
        return 0;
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

//-----------------------------------------------------------------------------
// [SECTION] Transfers
//-----------------------------------------------------------------------------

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

int mzu_file_updater::transfer(xirr_pointer_list *files, const char *host, const char *remote_directory)
{
    if (!temporary_file) {
        message("No temporary download filename set.");
        return 1;
    }
    if (!check_temporary_file()) {
        message("Temporary file unwriteable.");
        return 5;
    }
    if (!destination_directory) {
        message("No destination path set to store downloaded files.");
        return 2;
    }
    if (!check_destination_directory()) {
        message("Download base path appears to be unwriteable.");
        return 5;
    }
    for (int32_t i = 0; i < files->count; i++) total_bytes += ((mzu_file_manifest_entry *)files->storage[i])->size;
    update_count = files->count;
    last_save_time = (int32_t)xirr_gettimeofday_seconds();
    manifest_dirty = 0;

    for (int32_t i = 0; i < files->count && !bailing; i++) {
        const mzu_file_manifest_entry *e = (const mzu_file_manifest_entry *)files->storage[i];
        auto unable_to = [this, e](const char *why) {
            xirr_fixed_string msg;
            msg.append("Unable to update file '");
            msg.append(e->name);
            msg.append("' - ");
            msg.append(why);
            message(msg.c_str());
        };
        xirr_fixed_string relative, local;
        if (!mzu_safe_relative_name(e->name, &relative)) continue;  // refused before the list was made
        if (destination_directory[0]) {
            local.append(destination_directory);
            local.append("/");
        }
        local.append(relative.c_str());
        if (verbose) {
            xirr_fixed_string msg;
            msg.append("Updating file '");
            msg.append(e->name);
            msg.append("'.");
            message(msg.c_str());
        }
        if (local.is_full() || !xirr_recursive_mkdir(local.c_str(), 0700, nullptr)) {
            unable_to("cannot create directory.");
            failed_count++;
            continue;
        }
        download_limit = (e->size > 0 ? (int64_t)e->size : 0) + MZU_DOWNLOAD_SIZE_MARGIN;
        int ok = download_file(host, remote_directory, e->name);
        done_bytes += e->size;
        if (verbose) messagef("Received %10.0f / %10.0f bytes.", done_bytes, total_bytes);
        if (!ok) {
            unable_to("download failed.");
            download_failed_count++;
        } else {
            // Only a file of exactly the size the manifest gives replaces the old one, and it does so
            // by a rename: the old file is never deleted first, so a failure leaves it whole.
            struct stat st;
            if (stat(temporary_file, &st) != 0 || (int64_t)st.st_size != (int64_t)e->size) {
                unable_to("size does not match the manifest.");
                download_failed_count++;
            } else if (rename(temporary_file, local.c_str()) != 0) {
                unable_to("cannot write new version.");
                failed_count++;
            } else {
                manifest.update_entry(e);
                updated_bytes += e->size;
                updated_count++;
                manifest_dirty = 1;
                if (!save_manifest_if_due()) return 0;
                progress_bytes = done_bytes + current_file_bytes;
                if (total_progress_callback) total_progress_callback(callback_user, progress_bytes, total_bytes);
            }
        }
        if (pause_ms >= 1) xirr_sleep_ms(pause_ms);
    }
    if (bailing) return 0;
    save_manifest_at_end();
    return 0;
}

int mzu_file_updater::download_file(const char *host, const char *remote_directory, const char *name)
{
    if (!host || !name) return 0;
    if (!remote_directory) remote_directory = "";
    split_host(host);
    xirr_http_downloader downloader;
    downloader.progress_callback = updater_file_progress;
    downloader.callback_user = this;
    downloader.stall_limit_ms = stall_limit_ms;
    downloader.max_body_bytes = download_limit;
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
    return downloader.download(host, remote_path.c_str(), temporary_file);
}

//-----------------------------------------------------------------------------
// [SECTION] Manifest saves
//-----------------------------------------------------------------------------

int mzu_file_updater::save_failed()
{
    static const char text[] = "Error - unable to save manifest file.  Bailing out.";
    message(text);
    xirr_warning(text, XIRR_WARN_STORED, XIRR_SUB_MANIFEST);
    bailing = 1;
    if (mzu_file_updater_exit_hook) {
        mzu_file_updater_exit_hook(1);
        return 0;
    }
    // This runs on the updater thread: exit() would run the program's destructors under the window.
    _exit(1);
}

int mzu_file_updater::save_manifest_if_due()
{
    if (bailing) return 0;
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
    if (bailing) return 0;
    if (!manifest_dirty) return 1;
    if (verbose) message("Saving file manifest due to completion.");
    if (!manifest_file || !manifest.save_file(manifest_file)) return save_failed();
    manifest_dirty = 0;
    last_save_time = (int32_t)xirr_gettimeofday_seconds();
    return 1;
}
