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
// "tmp/...") or the player's "custom/" folder. A refused name is reported and skipped; the first
// MZU_REFUSALS_LOGGED refusals of a pass are logged by name, the rest in one count.
//
// Writes go only through folders below the destination that are real folders: each is opened one
// component at a time without following links (made with mkdirat when missing), the download is a new
// file made in its folder without following a link, and it is put in place with renameat. A link
// planted in the folder (or the folder itself being one) fails that file instead of leading elsewhere.
//
// What a server can make us hold is bounded: the remote manifest (file_manifest.h), each file
// (max_file_bytes, checked from the manifest and on the bytes received), and the pack as the server
// lists it: its entries, bytes and folders. Only what the remote manifest lists counts; a file it no
// longer lists is left on disk as it always was, and counts for nothing. Every download has a deadline
// that grows with its size, so a trickling server cannot hold the pass for ever.
//
// A limit never stops updates for good. The entries taken (safe names, not excluded, not too deep or
// too large) are counted in the manifest's order, and the first ones that keep every count within its
// limit are kept; the first entry that would pass a limit, and every entry after it, is left out (not
// fetched, not recorded; its file, if an earlier pass brought it, stays). The same holds for the remote
// manifest's own limits, which cut the list before this one sees it. The kept entries are thus always
// the head of the list, the same on every pass for the same list; what it costs is that a file that
// would still fit after the cut is left out with the rest. Whatever cut the list is logged in one line
// per pass, through the debug log and not the message callback (limit_reached and left_out_count tell
// the owner), and the pass goes on with the entries within: it succeeds unless something else fails.
//
// A disk that runs out of room, or a manifest that cannot be saved, stops the pass (result 6) with a
// message; the files already in place stay, and the owner decides what to tell the player.
#pragma once

#include <cstdint>

#include "file_manifest.h"
#include "fixed_string.h"
#include "pointer_list.h"

typedef void (*mzu_file_progress_fn)(void *user, int64_t received, int64_t expected);
typedef void (*mzu_total_progress_fn)(void *user, double done, double total);
typedef void (*mzu_message_fn)(void *user, const char *text);
typedef int (*mzu_filter_fn)(const char *file_name);

// Bytes a download may run past the size the manifest gives before it is stopped.
#define MZU_DOWNLOAD_SIZE_MARGIN 4096
#define MZU_SAVE_INTERVAL_SECONDS 10

// Limits of the managed folder (settings of the updater; the sound pack's reasons):
// - entries: as many as a remote manifest may list (file_manifest.h).
// - bytes: a few thousand sounds of some 100 KB each (a few seconds of Vorbis) make about 400 MB.
// - folders: packs sort sounds by kind into tens of folders; 1000 is one folder for every 20 files. A
//   name may sit at most 16 folders deep (packs nest one or two).
// - one file: 16 MiB for any folder; the sound pack sets its own lower limit (sound_limits.h).
#define MZU_PACK_MAX_ENTRIES 20000
#define MZU_PACK_MAX_TOTAL_BYTES (512LL * 1024 * 1024)
#define MZU_PACK_MAX_FOLDERS 1000
#define MZU_PACK_MAX_DEPTH 16
#define MZU_MAX_FILE_BYTES (16LL * 1024 * 1024)
// Each download's deadline: a fixed allowance plus its size at the slowest rate a working connection
// keeps up (64 kbit/s). A 100 KB sound gets 42 s, a 1 MiB one (the largest sound file) 158 s, the largest
// manifest about 17 min; a server sending a byte a second fails after 30 s plus the size's share, however
// it times the bytes.
#define MZU_DOWNLOAD_GRACE_MS 30000
#define MZU_DOWNLOAD_MIN_BYTES_PER_SECOND 8192
// Refused names logged by name in one pass; the rest are counted in one line.
#define MZU_REFUSALS_LOGGED 20

// update_from_server results.
#define MZU_UPDATE_DONE 0
#define MZU_UPDATE_NO_TEMPORARY 1
#define MZU_UPDATE_NO_DESTINATION 2
#define MZU_UPDATE_NO_MANIFEST 3
#define MZU_UPDATE_FETCH_FAILED 4
#define MZU_UPDATE_UNWRITABLE 5
#define MZU_UPDATE_STOPPED 6         // stop_reason says why

// Limits of the pack that can cut the list (limit_reached; the remote manifest's own are in
// file_manifest.h).
#define MZU_LIMIT_PACK_ENTRIES 3
#define MZU_LIMIT_PACK_BYTES 4
#define MZU_LIMIT_PACK_FOLDERS 5

// Why a pass stopped (stop_reason).
#define MZU_STOP_NONE 0
#define MZU_STOP_NO_ROOM 1           // a write found the disk (or the quota, or the file size limit) full
#define MZU_STOP_SAVE_FAILED 2       // the local manifest could not be saved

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
    int32_t refused_count;            // remote entries refused: unsafe name, too deep or too large
    int32_t update_count;
    int32_t updated_count;
    int32_t download_failed_count;
    int32_t failed_count;
    double total_bytes;
    double done_bytes;
    double progress_bytes;
    double updated_bytes;
    int32_t port;                     // web host port when the host text names none (80)
    mzu_transfer_limits limits;       // handed to every transfer, the remote manifest's too: stall 60 s,
                                      // deadline MZU_DOWNLOAD_GRACE_MS plus the size at
                                      // MZU_DOWNLOAD_MIN_BYTES_PER_SECOND
    int64_t max_file_bytes;           // a larger file is refused (MZU_MAX_FILE_BYTES)
    int32_t max_entries;              // limits of the pack as listed (MZU_PACK_MAX_*; -1: none)
    int64_t max_total_bytes;
    int32_t max_folders;
    int32_t max_depth;                // folders above a file's name at most
    int32_t stop_reason;              // MZU_STOP_*: why the last pass stopped early
    int64_t pack_bytes;               // the entries kept (within the limits): bytes, entries and the
    int32_t pack_entries;             // folders they sit in
    int32_t pack_folders;
    int32_t limit_reached;            // MZU_LIMIT_*: the limit that cut the last pass's list, if one did
                                      // (the pack's, when both the list's and the pack's did)
    int32_t left_out_count;           // entries taken from the list but past a pack limit: not fetched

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
    // 0 done (also when a limit cut the list: limit_reached); 1 no temporary file; 2 no destination;
    // 3 no manifest file; 4 remote manifest failed; 5 temporary file or destination unusable;
    // 6 stopped (stop_reason: no room, or the manifest could not be saved).
    int update_from_server(const char *host, const char *remote_directory, const char *manifest_name);
    int needs_update(const mzu_file_manifest_entry *remote);
    int needs_update_filtered(const mzu_file_manifest_entry *remote);
    // Downloads name (as the remote manifest gives it) into temporary_file. 1 done, 0 failed.
    int download_file(const char *host, const char *remote_directory, const char *name);
    // 1 fine; 0 when a due save failed (stop_reason is then MZU_STOP_SAVE_FAILED and the pass stops).
    int save_manifest_if_due();
    int save_manifest_at_end();

    // The downloader's progress, relayed (public for the plain callback).
    void file_progress_relay(int64_t received, int64_t expected);

private:
    xirr_fixed_string host_name;      // host part of the host text
    int32_t host_port;
    int64_t download_limit;           // body cap of the current download
    int download_folder_fd;           // folder of the temporary file during a transfer, or -1
    xirr_fixed_string download_leaf;  // the temporary file's name in it
    int32_t last_write_errno;         // errno of the last download's failed write, 0 when none
    void message(const char *text);
    void messagef(const char *format, ...) __attribute__((format(printf, 2, 3)));
    int is_own_file(const char *relative) const;
    void refuse(const char *name, const char *why);
    void unable_to(const mzu_file_manifest_entry *e, const char *why);
    int transfer(xirr_pointer_list *files, const char *host, const char *remote_directory);
    int install_file(const mzu_file_manifest_entry *e, int target, const char *leaf);
    int open_folder_of(const char *path, xirr_fixed_string *leaf, int create);
    int save_failed();
    void split_host(const char *host);
};
