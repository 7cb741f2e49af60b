// file_manifest.h - the file manifest (hash, size and relative name of each managed file), the exclude
// list, and the fetch of the compressed remote manifest over HTTP.
//
// The local manifest is a text file the directory updater reads at the start of a run and rewrites as
// files arrive; saves are atomic (a temporary file in the same folder, every write and the close
// checked, then a rename), so a crash never leaves half a manifest. The remote manifest is the same
// lines, gzip- or zlib-compressed, inflated piece by piece as it arrives (the compressed file is never
// held whole). Names are stored as they came; the updater checks them before they touch the disk.
//
// A remote manifest past its own limits (entries, inflated text) is cut, not refused: the entries that
// come before the limit, in the manifest's order, are kept, and the rest is not read. The line the text
// limit cuts through is not an entry. The fetch then succeeds with what it kept and says which limit
// cut it (limit_reached); it logs nothing for it, so that its owner can say it once with the rest of
// what it decided (the updater does, in one line per pass).
#pragma once

#include <cstdint>
#include <zlib.h>

#include "fixed_string.h"
#include "hash_table.h"

#define MZU_MANIFEST_LINE_SIZE 1024
// What a remote manifest may make us hold. A sound pack lists hundreds to a few thousand files, and the
// sound registry plays at most 4096 different sounds in a run: 20000 entries leave room for variants and
// growth. A line is a hash (64 hexadecimal digits for SHA-256), a size and a name of typically 20-60
// bytes, so 20000 lines take about 2.5 MB; 8 MiB of inflated text leaves room for long names, and caps
// the memory the entries take (before these limits a million entries took about 4.9 GB).
#define MZU_REMOTE_MANIFEST_MAX_ENTRIES 20000
#define MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES (8 * 1024 * 1024)

// Which limit cut a list short (http_fetch_remote_manifest_data::limit_reached; the updater adds its
// own, file_updater.h).
#define MZU_LIMIT_NONE 0
#define MZU_LIMIT_LIST_ENTRIES 1   // the remote manifest listed more entries than max_entries
#define MZU_LIMIT_LIST_TEXT 2      // its inflated text ran past max_text_bytes

class xirr_http_downloader;

// The bounds of one HTTP transfer, kept by whoever starts transfers and handed whole to each one.
struct mzu_transfer_limits {
    int32_t stall_limit_ms;        // no byte for this long fails the transfer (XIRR_HTTP_DOWNLOAD_STALL_MS)
    int32_t deadline_grace_ms;     // 0: no deadline; else the transfer's fixed allowance (http_downloader.h)
    int32_t min_bytes_per_second;  // and the slowest rate its body is allowed at

    // Sets the three on downloader (which the caller owns). Cannot fail.
    void apply_to(xirr_http_downloader *downloader) const;
};

struct mzu_file_manifest_entry {
    char *name;        // path relative to the managed directory; malloc'd, owned
    char *hash;        // content hash, lower-case hexadecimal; malloc'd, owned
    int32_t size;      // file size in bytes
    mzu_file_manifest_entry *next;  // next entry of its list

    // Copies of name and hash (NULL stores "").
    mzu_file_manifest_entry(const char *entry_name, const char *entry_hash, int32_t entry_size);
    ~mzu_file_manifest_entry();
    mzu_file_manifest_entry(const mzu_file_manifest_entry &) = delete;
    mzu_file_manifest_entry &operator=(const mzu_file_manifest_entry &) = delete;
};

class mzu_file_manifest {
public:
    mzu_file_manifest_entry *head;  // owned list
    mzu_file_manifest_entry *tail;
    int32_t count;
    VoidPointerHashTable index;     // name -> entry

    mzu_file_manifest();
    ~mzu_file_manifest();
    mzu_file_manifest(const mzu_file_manifest &) = delete;
    mzu_file_manifest &operator=(const mzu_file_manifest &) = delete;

    // Appends the entries of the file in file order. The count read, or -1 when the file cannot be
    // opened or a line does not parse (the entries read before that line stay).
    int load_file(const char *path);
    // Writes the whole manifest atomically. 1 written and in place; 0 when any step failed (logged; the
    // old file is then untouched).
    int save_file(const char *path);
    // The entry with the same name (owned by the manifest), or NULL.
    mzu_file_manifest_entry *find_entry(const mzu_file_manifest_entry *entry) const;
    mzu_file_manifest_entry *find_name(const char *name) const;
    // Replaces hash and size of the entry with that name, or puts a copy at the front.
    void update_entry(const mzu_file_manifest_entry *entry);
    // Removes and deletes every entry whose file (base + "/" + name, or the name alone for a NULL or
    // empty base) does not exist. Returns the number kept.
    int prune_missing_files(const char *base);
    // Deletes every entry.
    void clear();
    // Takes ownership of entry and appends it.
    void append(mzu_file_manifest_entry *entry);

    // Parses one manifest line. 1 parsed (*out the new entry, owned by the caller, or NULL for a
    // skipped line); 0 on a syntax error (logged with the source name, then the line).
    static int parse_line(const char *source, const char *line, mzu_file_manifest_entry **out);
};

class mzu_exclude_list {
public:
    mzu_file_manifest_entry *head;  // owned; only name is used, file order
    mzu_file_manifest_entry *tail;
    int32_t count;

    mzu_exclude_list();
    ~mzu_exclude_list();
    mzu_exclude_list(const mzu_exclude_list &) = delete;
    mzu_exclude_list &operator=(const mzu_exclude_list &) = delete;

    // Names read, or -1 when the file cannot be opened.
    int load_file(const char *path);
    // 1 when a name of the list equals the entry's name exactly.
    int contains(const mzu_file_manifest_entry *entry) const;
};

typedef void (*mzu_progress_fn)(void *user, int64_t received, int64_t expected);

class http_fetch_remote_manifest_data {
public:
    xirr_fixed_string line;                 // the line being collected
    mzu_file_manifest_entry *head;          // entries received, arrival order; owned
    mzu_file_manifest_entry *tail;
    int32_t count;
    z_stream inflater;
    int32_t inflate_open;                   // inflater holds state that end_inflate must release
    int32_t stream_ended;                   // the compressed stream reached its end
    int32_t failed;                         // a line did not parse, or inflating failed
    unsigned char *out_area;                // 64 KB inflate output while open; owned
    mzu_progress_fn progress_callback;      // optional: (user, received, expected) compressed bytes
    void *progress_user;
    int32_t port;                           // TCP port of the web host (80)
    mzu_transfer_limits limits;             // handed to the downloader (stall 60 s, no deadline)
    int32_t max_entries;                    // entries kept at most; the rest is not read
                                            // (MZU_REMOTE_MANIFEST_MAX_ENTRIES; -1: no limit)
    int64_t max_text_bytes;                 // inflated text read at most (MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES;
                                            // -1: no limit); the compressed body may be this plus 64 KB
    int64_t text_bytes;                     // inflated bytes taken so far
    int32_t limit_reached;                  // MZU_LIMIT_*: the limit that cut this list, if one did

    http_fetch_remote_manifest_data();
    ~http_fetch_remote_manifest_data();
    http_fetch_remote_manifest_data(const http_fetch_remote_manifest_data &) = delete;
    http_fetch_remote_manifest_data &operator=(const http_fetch_remote_manifest_data &) = delete;

    // host_name is looked up and connected to on port; host_header goes into the Host header. The
    // number of entries kept, or -1 (lookup, transfer, compressed stream or a line failed before a
    // limit was reached). Once a limit cut the list, the entries before it are the result, however the
    // transfer of the rest then ends: the rest would not be taken anyway.
    int fetch(const char *host_name, const char *host_header, const char *path);
    int fetch(const char *host, const char *path) { return fetch(host, host, path); }
    // The downloader's data callback: inflates data and collects lines. 1 ok, 0 failure. Past the text
    // limit only the text within it is taken and the line it cuts through is dropped; from then on (or
    // from the entries limit on) the bytes are dropped without being inflated, so a small body that
    // inflates to gigabytes costs no more than the limit's worth.
    int download_data_callback(const char *data, int length);
    // Collects lines from inflated text. 1 ok (an entry past max_entries, and everything after it, is
    // dropped and limit_reached set); 0 when a line did not parse or was longer than the line buffer
    // (every entry is deleted; logged).
    int add_text(const char *text, int length);
    void progress_relay(int64_t received, int64_t expected);
    // 1 when the inflater is ready; end_inflate releases it (safe to call twice).
    int begin_inflate();
    void end_inflate();
    void clear_entries();
    // Moves the received entries out (the caller owns the list); count becomes 0.
    mzu_file_manifest_entry *take_entries();
};
