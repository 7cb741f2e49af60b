// file_updater.h - mzu_file_updater: keeps a local directory in step with a remote one through the
// file manifest.
//
// It loads the local manifest and an exclude list, fetches the compressed remote manifest over HTTP,
// works out which files are missing or differ (size or hash), downloads each into a temporary file and
// renames it over the old one, recording every success in the manifest, which it saves at least every
// 10 seconds while files arrive and once more at the end. Everything runs on the caller's thread.
//
// Names come from a remote manifest fetched over plain HTTP, so each is checked before it touches the
// disk: one leading "/" is dropped, then it must be a safe relative path (see mzu_safe_relative_name),
// and never the updater's own files ("update_manifest.lst", "update_exclude.lst", "download.lck",
// "tmp/...") or the player's "custom/" folder. A refused name is reported and skipped.
#pragma once

#include <cstdint>

#include "file_manifest.h"
#include "fixed_string.h"
#include "pointer_list.h"

typedef void (*mzu_file_progress_fn)(void *user, int64_t received, int64_t expected);
typedef void (*mzu_total_progress_fn)(void *user, double done, double total);
typedef void (*mzu_message_fn)(void *user, const char *text);
typedef int (*mzu_filter_fn)(const char *file_name);
// Called when the manifest cannot be saved, with the exit status (1). The program must end: an owner
// with a window installs a hook that asks its main thread to exit; without a hook the updater logs and
// ends the process at once with _exit (never exit() from this thread, which would run the window's
// destructors under it). After the hook returns the updater stops its pass.
typedef void (*mzu_fatal_exit_fn)(int status);
extern mzu_fatal_exit_fn mzu_file_updater_exit_hook;

// Bytes a download may run past the size the manifest gives before it is stopped.
#define MZU_DOWNLOAD_SIZE_MARGIN 4096
#define MZU_SAVE_INTERVAL_SECONDS 10

// 1 when remote_name (after one leading "/" is dropped) is a relative path of components joined by
// single "/": no empty, "." or ".." component, no backslash, no control byte (below 32, or 127), at
// most 1024 bytes, and not one of the updater's own files or the player's "custom/" folder. The
// relative name goes into out (cleared first). 0 otherwise.
int mzu_safe_relative_name(const char *remote_name, xirr_fixed_string *out);

class mzu_file_updater {
public:
    mzu_exclude_list exclude_list;
    mzu_file_manifest manifest;
    char *manifest_file;              // malloc'd, owned
    char *temporary_file;             // malloc'd, owned
    char *destination_directory;      // malloc'd, owned
    char *exclude_file;               // malloc'd, owned: path given to load_exclude_list
    int32_t manifest_dirty;
    int32_t last_save_time;           // seconds of the last save or clean check
    int32_t verbose;                  // setting: send the optional messages
    int32_t pause_ms;                 // setting: pause after each file (none below 1)
    double current_file_bytes;
    void *callback_user;              // first argument of every callback but the filter; not owned
    mzu_file_progress_fn file_progress_callback;
    mzu_total_progress_fn total_progress_callback;
    mzu_message_fn message_callback;
    mzu_filter_fn filter_callback;    // 0 skips a file
    int32_t loaded_count;
    int32_t kept_count;
    int32_t remote_count;
    int32_t skipped_count;            // remote entries on the exclude list
    int32_t refused_count;            // remote entries whose names were unsafe
    int32_t update_count;
    int32_t updated_count;
    int32_t download_failed_count;
    int32_t failed_count;
    double total_bytes;
    double done_bytes;
    double progress_bytes;
    double updated_bytes;
    int32_t port;                     // web host port when the host text names none (80)
    int32_t stall_limit_ms;           // passed to every downloader (60000)
    int32_t bailing;                  // the manifest could not be saved: stop the pass

    mzu_file_updater();
    ~mzu_file_updater();
    mzu_file_updater(const mzu_file_updater &) = delete;
    mzu_file_updater &operator=(const mzu_file_updater &) = delete;

    // 1 loaded; 0 when it cannot be read or does not parse (the manifest is then empty). The path is
    // kept in either case. Set the destination directory first: missing files are pruned against it.
    int load_manifest(const char *path);
    // 1 loaded; 0 when the file cannot be read.
    int load_exclude_list(const char *path);
    // 1 when the path is kept, its directories exist or were made (0700) and the file could be created.
    int set_temporary_file(const char *path);
    int check_temporary_file();
    // 1 when the path is kept and is (or was made) a writable directory.
    int set_destination_directory(const char *path);
    int check_destination_directory();

    // host is "name" or "name:port" (the web host; port 80, or `port`, when none is given).
    // 0 done; 1 no temporary file; 2 no destination; 3 no manifest file; 4 remote manifest failed;
    // 5 temporary file or destination unusable.
    int update_from_server(const char *host, const char *remote_directory, const char *manifest_name);
    int needs_update(const mzu_file_manifest_entry *remote);
    int needs_update_filtered(const mzu_file_manifest_entry *remote);
    // Downloads name (as the remote manifest gives it) into temporary_file. 1 done, 0 failed.
    int download_file(const char *host, const char *remote_directory, const char *name);
    // 1 fine; 0 when a due save failed (the exit hook has run, `bailing` is set).
    int save_manifest_if_due();
    int save_manifest_at_end();

    // The downloader's progress, relayed (public for the plain callback).
    void file_progress_relay(int64_t received, int64_t expected);

private:
    xirr_fixed_string host_name;      // host part of the host text
    int32_t host_port;
    int64_t download_limit;           // body cap of the current download
    void message(const char *text);
    void messagef(const char *format, ...) __attribute__((format(printf, 2, 3)));
    int is_own_file(const char *relative) const;
    int transfer(xirr_pointer_list *files, const char *host, const char *remote_directory);
    int save_failed();
    void split_host(const char *host);
};
