// file_manifest.cpp - manifest lines, the local manifest file (atomic saves), the exclude list, and the
// remote manifest inflated as it streams in.
//
// Index:
//   [Entries and line syntax]   entries, parse_line, and the line walk both local files share
//   [Local manifest]            load, atomic save, lookups, update and prune
//   [Exclude list]              names the updater leaves alone
//   [Remote manifest]           the fetch, inflated as it streams in, cut at its limits
#include "file_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "free_and_null.h"
#include "http_downloader.h"
#include "line_readers.h"
#include "regular_file.h"
#include "words.h"

static void mf_warn(const char *text, uint32_t mask) { xirr_warning(text, mask, XIRR_SUB_MANIFEST); }

static char *copy_text(const char *text)
{
    if (!text) text = "";
    size_t n = strlen(text);
    char *p = (char *)malloc(n + 1);
    if (!p) abort();  // the allocator failing ends the process, as everywhere in the library
    memcpy(p, text, n + 1);
    return p;
}

// ---- [Entries and line syntax] ------------------------------------------------------------------

mzu_file_manifest_entry::mzu_file_manifest_entry(const char *entry_name, const char *entry_hash, int32_t entry_size)
{
    name = copy_text(entry_name);
    hash = copy_text(entry_hash);
    size = entry_size;
    next = nullptr;
}

mzu_file_manifest_entry::~mzu_file_manifest_entry()
{
    xirr_free_and_null(&name);
    xirr_free_and_null(&hash);
}

// Deletes a list of entries from its head on.
static void delete_entries(mzu_file_manifest_entry *e)
{
    while (e) {
        mzu_file_manifest_entry *next = e->next;
        delete e;
        e = next;
    }
}

static int is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

static void syntax_error(const char *source, const char *what, const char *line)
{
    xirr_fixed_string msg;
    msg.append("Syntax error in ");
    msg.append(source);
    msg.append(" - ");
    msg.append(what);
    msg.append(" for line:");
    mf_warn(msg.c_str(), XIRR_WARN_STORED);
    mf_warn(line, XIRR_WARN_STORED);
}

int mzu_file_manifest::parse_line(const char *source, const char *line, mzu_file_manifest_entry **out)
{
    *out = nullptr;
    if (!line) return 1;
    const char *p = line;
    while (is_blank_or_tab(*p)) p++;
    if (!*p || *p == '\n' || *p == '#') return 1;

    const char *hash = p;
    int hash_len = 0;
    while (hash[hash_len] && hash[hash_len] != ' ' && hash[hash_len] != '\t' && hash[hash_len] != '\n' &&
           hash_len < XIRR_FIXED_STRING_SIZE - 1)
        hash_len++;
    int hex_ok = hash_len >= 10;
    for (int i = 0; hex_ok && i < 10; i++) {
        char c = hash[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) hex_ok = 0;
    }
    if (!hex_ok) {
        syntax_error(source, "bad or missing hash field", line);
        return 0;
    }

    p = hash + hash_len;
    while (is_blank_or_tab(*p)) p++;
    // The size: an optional sign and digits, range-checked (no silent wrap to another size).
    const char *q = p;
    int negative = 0;
    if (*q == '+' || *q == '-') {
        negative = (*q == '-');
        q++;
    }
    if (*q < '0' || *q > '9') {
        syntax_error(source, "bad or missing file size", line);
        return 0;
    }
    int64_t value = 0;
    while (*q >= '0' && *q <= '9') {
        value = value * 10 + (*q - '0');
        if (value > (int64_t)INT32_MAX + 1) {
            syntax_error(source, "bad or missing file size", line);
            return 0;
        }
        q++;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) {
        syntax_error(source, "bad or missing file size", line);
        return 0;
    }
    // The rest of the size word (anything up to a blank) is skipped, then the blanks after it.
    while (*q && !is_blank_or_tab(*q) && *q != '\n') q++;
    while (is_blank_or_tab(*q)) q++;
    if (!*q || *q == '\n') {
        syntax_error(source, "missing file name", line);
        return 0;
    }

    xirr_fixed_string hash_text;
    hash_text.append_bytes(hash, hash_len);
    *out = new mzu_file_manifest_entry(q, hash_text.c_str(), (int32_t)value);
    return 1;
}

// Walks the lines of a local file (the manifest, the exclude list): read with fget_line into
// MZU_MANIFEST_LINE_SIZE bytes (CR dropped, a longer line cut there), each handed to take, which returns
// 1 when it kept the line, 0 when it skipped it, -1 to stop. The lines kept, or -1 when the file cannot
// be opened or take stopped.
typedef int (*line_taker)(void *user, const char *line);

static int load_lines(const char *path, line_taker take, void *user)
{
    if (!path) return -1;
    FILE *f = xirr_fopen_regular_read(path);
    if (!f) return -1;
    char buffer[MZU_MANIFEST_LINE_SIZE];
    int kept = 0;
    while (fget_line(f, buffer, (int)sizeof buffer) > 0) {
        int r = take(user, buffer);
        if (r < 0) {
            kept = -1;
            break;
        }
        kept += r;
    }
    fclose(f);
    return kept;
}

// ---- [Local manifest] ---------------------------------------------------------------------------

static uint32_t entry_item_hash(const void *item)
{
    return xirr_string_hash(((const mzu_file_manifest_entry *)item)->name);
}

static uint32_t entry_key_hash(const void *key) { return xirr_string_hash((const char *)key); }

static int entry_compare(const void *item, const void *key)
{
    return strcmp(((const mzu_file_manifest_entry *)item)->name, (const char *)key) == 0;
}

mzu_file_manifest::mzu_file_manifest() : head(nullptr), tail(nullptr), count(0), index(entry_item_hash, entry_key_hash, entry_compare) {}

mzu_file_manifest::~mzu_file_manifest() { clear(); }

void mzu_file_manifest::clear()
{
    index.clear();
    delete_entries(head);
    head = tail = nullptr;
    count = 0;
}

void mzu_file_manifest::append(mzu_file_manifest_entry *entry)
{
    entry->next = nullptr;
    if (tail) tail->next = entry;
    else head = entry;
    tail = entry;
    count++;
    index.add(entry);
}

static int take_manifest_line(void *user, const char *line)
{
    mzu_file_manifest_entry *e = nullptr;
    if (!mzu_file_manifest::parse_line("file manifest", line, &e)) return -1;
    if (!e) return 0;
    ((mzu_file_manifest *)user)->append(e);
    return 1;
}

int mzu_file_manifest::load_file(const char *path) { return load_lines(path, take_manifest_line, this); }

static const char *manifest_header =
    "# This is an automatically generated file - do not modify\n"
    "# It contains a list of the files currently managed by the\n"
    "# updater.  Changing or deleting it may cause your next\n"
    "# update to download far more things than it needs.\n"
    "\n";

int mzu_file_manifest::save_file(const char *path)
{
    xirr_fixed_string msg;
    msg.append("Error in mzu_file_manifest::save_file() - unable to save file '");
    msg.append(path);
    msg.append("'.");
    if (!path || !path[0]) {
        mf_warn(msg.c_str(), XIRR_WARN_STORED);
        return 0;
    }
    // The temporary file sits next to the manifest, so the final rename never crosses file systems.
    xirr_fixed_string temp;
    temp.append(path);
    temp.append(".XXXXXX");
    if (temp.is_full()) {
        mf_warn(msg.c_str(), XIRR_WARN_STORED);
        return 0;
    }
    int fd = mkostemp(temp.text, O_CLOEXEC);
    if (fd < 0) {
        mf_warn(msg.c_str(), XIRR_WARN_STORED);
        return 0;
    }
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        mf_warn(msg.c_str(), XIRR_WARN_STORED);
        return 0;
    }
    int ok = fputs(manifest_header, f) >= 0;
    for (mzu_file_manifest_entry *e = head; e && ok; e = e->next) {
        int hash_len = (int)strlen(e->hash);
        if (hash_len < 20) {
            xirr_fixed_string warn;
            warn.append("Error in mzu_file_manifest::save_file(), file '");
            warn.append(e->name);
            warn.appendf("' had short hash len of %d.\n", hash_len);
            mf_warn(warn.c_str(), XIRR_WARN_MANIFEST);
        }
        ok = fprintf(f, "%s %10d %s\n", e->hash, (int)e->size, e->name) > 0;
    }
    if (ok) ok = fflush(f) == 0 && fsync(fileno(f)) == 0;
    if (fclose(f) != 0) ok = 0;
    if (ok) ok = rename(temp.c_str(), path) == 0;
    if (!ok) {
        unlink(temp.c_str());
        mf_warn(msg.c_str(), XIRR_WARN_STORED);
        return 0;
    }
    return 1;
}

mzu_file_manifest_entry *mzu_file_manifest::find_name(const char *name) const
{
    if (!name) return nullptr;
    return (mzu_file_manifest_entry *)index.find(name);
}

mzu_file_manifest_entry *mzu_file_manifest::find_entry(const mzu_file_manifest_entry *entry) const
{
    return entry ? find_name(entry->name) : nullptr;
}

void mzu_file_manifest::update_entry(const mzu_file_manifest_entry *entry)
{
    if (!entry) return;
    mzu_file_manifest_entry *old = find_entry(entry);
    if (old) {
        char *h = copy_text(entry->hash);
        xirr_free_and_null(&old->hash);
        old->hash = h;
        old->size = entry->size;
        return;
    }
    mzu_file_manifest_entry *copy = new mzu_file_manifest_entry(entry->name, entry->hash, entry->size);
    copy->next = head;
    head = copy;
    if (!tail) tail = copy;
    count++;
    index.add(copy);
}

int mzu_file_manifest::prune_missing_files(const char *base)
{
    mzu_file_manifest_entry **link = &head;
    tail = nullptr;
    int kept = 0;
    while (*link) {
        mzu_file_manifest_entry *e = *link;
        xirr_fixed_string file;
        if (base && base[0]) {
            file.append(base);
            file.append("/");
        }
        file.append(e->name);
        struct stat st;
        if (!file.is_full() && stat(file.c_str(), &st) == 0) {
            tail = e;
            link = &e->next;
            kept++;
            continue;
        }
        *link = e->next;
        index.remove(e);
        delete e;
        count--;
    }
    return kept;
}

// ---- [Exclude list] -----------------------------------------------------------------------------

mzu_exclude_list::mzu_exclude_list() : head(nullptr), tail(nullptr), count(0) {}

mzu_exclude_list::~mzu_exclude_list() { delete_entries(head); }

static int take_exclude_line(void *user, const char *line)
{
    auto *list = (mzu_exclude_list *)user;
    while (is_blank_or_tab(*line)) line++;
    if (!*line || *line == '#') return 0;
    mzu_file_manifest_entry *e = new mzu_file_manifest_entry(line, "", 0);
    if (list->tail) list->tail->next = e;
    else list->head = e;
    list->tail = e;
    list->count++;
    return 1;
}

int mzu_exclude_list::load_file(const char *path) { return load_lines(path, take_exclude_line, this); }

int mzu_exclude_list::contains(const mzu_file_manifest_entry *entry) const
{
    if (!entry || !entry->name) return 0;
    for (const mzu_file_manifest_entry *e = head; e; e = e->next) {
        if (strcmp(e->name, entry->name) == 0) return 1;
    }
    return 0;
}

// ---- [Remote manifest] --------------------------------------------------------------------------

#define MZU_INFLATE_AREA 65536

void mzu_transfer_limits::apply_to(xirr_http_downloader *downloader) const
{
    downloader->stall_limit_ms = stall_limit_ms;
    downloader->deadline_grace_ms = deadline_grace_ms;
    downloader->min_bytes_per_second = min_bytes_per_second;
}

// Every entry goes, and the fetch fails, with one line saying why.
static int refuse_manifest(http_fetch_remote_manifest_data *f, const char *why)
{
    xirr_fixed_string msg;
    msg.append("Error in http_fetch_remote_manifest_data, remote manifest ");
    msg.append(why);
    mf_warn(msg.c_str(), XIRR_WARN_RUNTIME);
    f->clear_entries();
    f->failed = 1;
    return 0;
}

static int fetch_data_relay(void *user, const char *data, int length)
{
    return ((http_fetch_remote_manifest_data *)user)->download_data_callback(data, length);
}

static void fetch_progress_relay(void *user, int64_t received, int64_t expected)
{
    ((http_fetch_remote_manifest_data *)user)->progress_relay(received, expected);
}

http_fetch_remote_manifest_data::http_fetch_remote_manifest_data()
{
    head = tail = nullptr;
    count = 0;
    memset(&inflater, 0, sizeof inflater);
    inflate_open = 0;
    stream_ended = 0;
    failed = 0;
    out_area = nullptr;
    progress_callback = nullptr;
    progress_user = nullptr;
    port = 80;
    limits.stall_limit_ms = XIRR_HTTP_DOWNLOAD_STALL_MS;
    limits.deadline_grace_ms = 0;
    limits.min_bytes_per_second = 0;
    max_entries = MZU_REMOTE_MANIFEST_MAX_ENTRIES;
    max_text_bytes = MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES;
    text_bytes = 0;
    limit_reached = MZU_LIMIT_NONE;
}

http_fetch_remote_manifest_data::~http_fetch_remote_manifest_data()
{
    end_inflate();
    clear_entries();
    line.clear();
    line.append("dead");
}

void http_fetch_remote_manifest_data::clear_entries()
{
    delete_entries(head);
    head = tail = nullptr;
    count = 0;
}

mzu_file_manifest_entry *http_fetch_remote_manifest_data::take_entries()
{
    mzu_file_manifest_entry *list = head;
    head = tail = nullptr;
    count = 0;
    return list;
}

int http_fetch_remote_manifest_data::begin_inflate()
{
    end_inflate();
    memset(&inflater, 0, sizeof inflater);
    // Window bits 47: a 32 KB window, and either a gzip or a zlib header is accepted.
    if (inflateInit2(&inflater, 47) != Z_OK) return 0;
    out_area = (unsigned char *)malloc(MZU_INFLATE_AREA);
    if (!out_area) {
        inflateEnd(&inflater);
        return 0;
    }
    inflate_open = 1;
    stream_ended = 0;
    return 1;
}

void http_fetch_remote_manifest_data::end_inflate()
{
    if (inflate_open) inflateEnd(&inflater);
    inflate_open = 0;
    xirr_free_and_null(&out_area);
}

int http_fetch_remote_manifest_data::fetch(const char *host_name, const char *host_header, const char *path)
{
    clear_entries();
    line.clear();
    failed = 0;
    text_bytes = 0;
    limit_reached = MZU_LIMIT_NONE;
    if (!begin_inflate()) return -1;
    xirr_http_downloader downloader;
    downloader.data_callback = fetch_data_relay;
    downloader.progress_callback = fetch_progress_relay;
    downloader.callback_user = this;
    limits.apply_to(&downloader);
    // Compressed text is never much larger than the text (stored blocks add 5 bytes in 64 KB). Past a
    // limit the rest of the body is read and dropped, so this also bounds what a cut list costs.
    if (max_text_bytes >= 0) downloader.max_body_bytes = max_text_bytes + 65536;
    if (!downloader.set_connection(host_name, port, 0)) {
        end_inflate();
        return -1;
    }
    int ok = downloader.download(host_header, path);
    int ended = stream_ended;
    end_inflate();
    if (limit_reached != MZU_LIMIT_NONE && !failed) return count;
    if (!ok || failed || !ended) {
        if (ok && !failed && !ended)
            mf_warn("Error in http_fetch_remote_manifest_data::fetch(), compressed manifest ended early.",
                    XIRR_WARN_RUNTIME);
        clear_entries();
        return -1;
    }
    return count;
}

int http_fetch_remote_manifest_data::download_data_callback(const char *data, int length)
{
    if (!inflate_open || failed) return 0;
    // Bytes after the end of the compressed stream, or after a limit cut the list, are not inflated.
    if (stream_ended || limit_reached != MZU_LIMIT_NONE) return 1;
    inflater.next_in = (Bytef *)data;
    inflater.avail_in = (uInt)length;
    for (;;) {
        inflater.next_out = out_area;
        inflater.avail_out = MZU_INFLATE_AREA;
        int r = inflate(&inflater, Z_NO_FLUSH);
        int produced = MZU_INFLATE_AREA - (int)inflater.avail_out;
        if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) {
            mf_warn("Error in http_fetch_remote_manifest_data::download_data_callback(), ZLip inflate failed?",
                    XIRR_WARN_RUNTIME);
            failed = 1;
            return 0;
        }
        if (max_text_bytes >= 0 && text_bytes + produced > max_text_bytes) {
            // Only the text within the limit is taken; the line it cuts through is not an entry.
            int within = (int)(max_text_bytes - text_bytes);
            text_bytes = max_text_bytes;
            if (within > 0 && !add_text((const char *)out_area, within)) return 0;
            line.clear();
            if (limit_reached == MZU_LIMIT_NONE) limit_reached = MZU_LIMIT_LIST_TEXT;
            return 1;
        }
        text_bytes += produced;
        if (produced > 0 && !add_text((const char *)out_area, produced)) return 0;
        if (limit_reached != MZU_LIMIT_NONE) return 1;
        if (r == Z_STREAM_END) {
            stream_ended = 1;
            // The stream is complete, so a last line without LF is complete too.
            if (line.size() > 0 && !add_text("\n", 1)) return 0;
            return 1;
        }
        // Z_BUF_ERROR only says no progress was possible now: more input is needed.
        if (r == Z_BUF_ERROR || (inflater.avail_in == 0 && inflater.avail_out != 0)) return 1;
    }
}

int http_fetch_remote_manifest_data::add_text(const char *text, int length)
{
    for (int i = 0; i < length && limit_reached == MZU_LIMIT_NONE; i++) {
        if (text[i] != '\n') {
            // A line is refused whole, never cut: a cut line would name another file.
            if (line.size() >= XIRR_FIXED_STRING_SIZE - 1) return refuse_manifest(this, "has a line too long to read.");
            line.append_char(text[i]);
            continue;
        }
        // A line from a CR LF file keeps no CR at its end.
        if (line.size() > 0 && line.text[line.size() - 1] == '\r') {
            line.length = line.size() - 1;
            line.text[line.length] = 0;
        }
        mzu_file_manifest_entry *e = nullptr;
        int ok = mzu_file_manifest::parse_line("downloaded data", line.c_str(), &e);
        line.clear();
        if (!ok) {
            clear_entries();
            failed = 1;
            return 0;
        }
        if (e && max_entries >= 0 && count >= max_entries) {
            // One entry too many: it and the rest of the list are dropped.
            delete e;
            limit_reached = MZU_LIMIT_LIST_ENTRIES;
            break;
        }
        if (e) {
            if (tail) tail->next = e;
            else head = e;
            tail = e;
            count++;
        }
    }
    return 1;
}

void http_fetch_remote_manifest_data::progress_relay(int64_t received, int64_t expected)
{
    if (received == expected && !failed && limit_reached == MZU_LIMIT_NONE) add_text("\n", 1);
    if (progress_callback) progress_callback(progress_user, received, expected);
}
