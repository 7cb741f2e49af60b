// known_servers.cpp - the known-servers file: lookup, atomic rewrite, and certificate fingerprints.
//
// The file is small and read whole on every check, so two client processes (or a user editing it)
// never work from a stale copy. Rewrites keep every line that is not the one being replaced.
#include "known_servers.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "fixed_string.h"

static const char file_header[] =
    "# TLS servers: host port SHA-256 fingerprint, and \"verified\" when a certificate of the server\n"
    "# verified (only verifying certificates are accepted for it from then on). A line without the mark\n"
    "# is a certificate the player chose to trust. Delete a server's line to forget it.\n";

static void log_store(const char *text, const char *file)
{
    xirr_fixed_string line;
    line.append(text);
    if (file) {
        line.append(" '");
        line.append(file);
        line.append("'");
    }
    line.append(".");
    xirr_warning(line.c_str(), XIRR_WARN_STORED, XIRR_SUB_SOCKET);
}

// ---- [validation] -------------------------------------------------------------------------------

int xirr_known_servers::valid_host(const char *host)
{
    if (!host || !*host) return 0;
    int n = 0;
    for (const char *p = host; *p; p++, n++) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_' || c == ':';
        if (!ok || n >= XIRR_KNOWN_SERVER_HOST_SIZE - 1) return 0;
    }
    return 1;
}

static int is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int xirr_known_servers::valid_fingerprint(const char *text)
{
    if (!text) return 0;
    for (int i = 0; i < 64; i++)
        if (!is_hex(text[i])) return 0;
    return text[64] == 0;
}

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// ---- [file contents] ----------------------------------------------------------------------------

struct file_buffer {
    char *data = nullptr;  // owned, NUL-terminated
    size_t size = 0;
    ~file_buffer() { free(data); }
};

// Reads the whole file. 1 with the contents (empty when the file does not exist); 0 when it exists
// but cannot be read, is not a regular file, or is larger than the cap. O_NONBLOCK: a FIFO put in the
// file's place must not hang the connect in open(); it is refused as not a regular file.
static int read_store(const char *path, file_buffer &out)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            out.data = (char *)calloc(1, 1);
            out.size = 0;
            return out.data != nullptr;
        }
        log_store("Error in xirr_known_servers, cannot open", path);
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > XIRR_KNOWN_SERVERS_MAX_FILE) {
        log_store("Error in xirr_known_servers, not a regular file of a usable size", path);
        close(fd);
        return 0;
    }
    size_t cap = (size_t)st.st_size + 1;
    out.data = (char *)malloc(cap);
    if (!out.data) {
        close(fd);
        return 0;
    }
    size_t got = 0;
    while (got < cap - 1) {
        ssize_t n = read(fd, out.data + got, cap - 1 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            log_store("Error in xirr_known_servers, cannot read", path);
            close(fd);
            return 0;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    close(fd);
    out.data[got] = 0;
    out.size = got;
    return 1;
}

// One parsed line: host, port and fingerprint, or not an entry (comment, blank, unknown form).
struct store_entry {
    char host[XIRR_KNOWN_SERVER_HOST_SIZE];
    int port;
    char fingerprint[XIRR_SHA256_HEX_SIZE];
    int verified;  // the line ends with the mark "verified"
};

// Parses line [start, end) as "host port fingerprint" with an optional "verified" after it; 1 when it
// is an entry.
static int parse_entry(const char *start, const char *end, store_entry &entry)
{
    const char *p = start;
    const char *fields[4];
    size_t lengths[4];
    int count = 0;
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
        if (p == end) break;
        if (count == 4) return 0;
        fields[count] = p;
        while (p < end && *p != ' ' && *p != '\t' && *p != '\r') p++;
        lengths[count] = (size_t)(p - fields[count]);
        count++;
    }
    if (count < 3 || *start == '#') return 0;
    entry.verified = 0;
    if (count == 4) {
        size_t mark_length = sizeof XIRR_KNOWN_SERVERS_MARK_VERIFIED - 1;
        if (lengths[3] != mark_length || memcmp(fields[3], XIRR_KNOWN_SERVERS_MARK_VERIFIED, mark_length) != 0)
            return 0;
        entry.verified = 1;
    }
    if (lengths[0] >= sizeof entry.host || lengths[2] != 64 || lengths[1] > 5) return 0;
    memcpy(entry.host, fields[0], lengths[0]);
    entry.host[lengths[0]] = 0;
    memcpy(entry.fingerprint, fields[2], 64);
    entry.fingerprint[64] = 0;
    int port = 0;
    for (size_t i = 0; i < lengths[1]; i++) {
        char c = fields[1][i];
        if (c < '0' || c > '9') return 0;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return 0;
    entry.port = port;
    return xirr_known_servers::valid_host(entry.host) && xirr_known_servers::valid_fingerprint(entry.fingerprint);
}

static int same_host(const char *a, const char *b)
{
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return 0;
    return *a == *b;
}

// The first line at or after from (the start of a line) that is the entry for host and port, up to end:
// 1 with the entry and the line as [*line, *line_end) (its LF, if any, at *line_end); 0 when none is left.
static int find_server_line(const char *from, const char *end, const char *host, int port, store_entry &entry,
                            const char **line, const char **line_end)
{
    for (const char *p = from; p < end;) {
        const char *eol = (const char *)memchr(p, '\n', (size_t)(end - p));
        const char *stop = eol ? eol : end;
        if (parse_entry(p, stop, entry) && entry.port == port && same_host(entry.host, host)) {
            *line = p;
            *line_end = stop;
            return 1;
        }
        p = eol ? eol + 1 : end;
    }
    return 0;
}

static int same_fingerprint(const char *a, const char *b)
{
    for (int i = 0; i < 64; i++)
        if (lower(a[i]) != lower(b[i])) return 0;
    return 1;
}

// Writes data to path atomically. 1 when the new file is in place.
static int save_store(const char *path, const char *data, size_t size)
{
    char temp[XIRR_KNOWN_SERVERS_PATH_SIZE + 8];
    int n = snprintf(temp, sizeof temp, "%s.XXXXXX", path);
    if (n < 0 || (size_t)n >= sizeof temp) return 0;
    int fd = mkostemp(temp, O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        log_store("Error in xirr_known_servers, cannot create a temporary file next to", path);
        return 0;
    }
    size_t done = 0;
    int ok = 1;
    while (done < size) {
        ssize_t w = write(fd, data + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = 0;
            break;
        }
        done += (size_t)w;
    }
    if (ok && fsync(fd) != 0) ok = 0;
    if (close(fd) != 0) ok = 0;
    if (ok && rename(temp, path) != 0) ok = 0;
    if (!ok) {
        unlink(temp);
        log_store("Error in xirr_known_servers, cannot save", path);
    }
    return ok;
}

// ---- [xirr_known_servers] -----------------------------------------------------------------------

int xirr_known_servers::set_directory(const char *directory)
{
    path[0] = 0;
    if (!directory || !*directory) return 0;
    size_t dir_length = strlen(directory);
    while (dir_length > 1 && directory[dir_length - 1] == '/') dir_length--;
    size_t name_length = sizeof XIRR_KNOWN_SERVERS_FILE - 1;
    if (dir_length + 1 + name_length + 1 > sizeof path - 8) return 0;  // room for the temporary suffix
    memcpy(path, directory, dir_length);
    path[dir_length] = '/';
    memcpy(path + dir_length + 1, XIRR_KNOWN_SERVERS_FILE, name_length + 1);
    return 1;
}

int xirr_known_servers::check(const char *host, int port, const char *fingerprint, char *remembered,
                              int remembered_size)
{
    if (!path[0] || !valid_host(host) || port < 1 || port > 65535 || !valid_fingerprint(fingerprint))
        return XIRR_KNOWN_SERVER_ERROR;
    file_buffer contents;
    if (!read_store(path, contents)) return XIRR_KNOWN_SERVER_ERROR;
    store_entry entry;
    const char *line, *line_end;
    if (!find_server_line(contents.data, contents.data + contents.size, host, port, entry, &line, &line_end))
        return XIRR_KNOWN_SERVER_UNKNOWN;
    if (remembered && remembered_size >= XIRR_SHA256_HEX_SIZE) memcpy(remembered, entry.fingerprint, 65);
    if (entry.verified) return XIRR_KNOWN_SERVER_VERIFIED;
    return same_fingerprint(entry.fingerprint, fingerprint) ? XIRR_KNOWN_SERVER_MATCH : XIRR_KNOWN_SERVER_MISMATCH;
}

// Rewrites the file without the lines for host and port, then with new_line appended when given.
static int rewrite_store(const char *path, const char *host, int port, const char *new_line)
{
    file_buffer contents;
    if (!read_store(path, contents)) return 0;
    size_t extra = new_line ? strlen(new_line) : 0;
    size_t cap = contents.size + sizeof file_header + extra + 2;
    if (cap > XIRR_KNOWN_SERVERS_MAX_FILE) {
        log_store("Error in xirr_known_servers, file too large", path);
        return 0;
    }
    char *out = (char *)malloc(cap);
    if (!out) return 0;
    size_t used = 0;
    if (contents.size == 0) {
        memcpy(out, file_header, sizeof file_header - 1);
        used = sizeof file_header - 1;
    }
    // Everything between the server's lines is kept as it is; a last line without its LF gets one.
    const char *p = contents.data;
    const char *end = contents.data + contents.size;
    while (p < end) {
        store_entry entry;
        const char *line, *line_end;
        int found = find_server_line(p, end, host, port, entry, &line, &line_end);
        const char *kept_end = found ? line : end;
        memcpy(out + used, p, (size_t)(kept_end - p));
        used += (size_t)(kept_end - p);
        p = !found ? end : line_end < end ? line_end + 1 : end;
    }
    if (used > 0 && out[used - 1] != '\n') out[used++] = '\n';
    if (new_line) {
        memcpy(out + used, new_line, extra);
        used += extra;
    }
    int ok = save_store(path, out, used);
    free(out);
    return ok;
}

int xirr_known_servers::format_line(const char *host, int port, const char *fingerprint, int verified, char *out,
                                    int out_size)
{
    if (!out || out_size < XIRR_KNOWN_SERVER_LINE_SIZE) return 0;
    out[0] = 0;
    if (!valid_host(host) || port < 1 || port > 65535 || !valid_fingerprint(fingerprint)) return 0;
    size_t n = 0;
    for (const char *h = host; *h; h++) out[n++] = lower(*h);  // at most 255 bytes
    n += (size_t)snprintf(out + n, (size_t)out_size - n, " %d ", port);
    for (int i = 0; i < 64; i++) out[n++] = lower(fingerprint[i]);
    if (verified) {
        out[n++] = ' ';
        memcpy(out + n, XIRR_KNOWN_SERVERS_MARK_VERIFIED, sizeof XIRR_KNOWN_SERVERS_MARK_VERIFIED);
    } else {
        out[n] = 0;
    }
    return 1;
}

static int remember_line(const char *path, const char *host, int port, const char *fingerprint, int verified)
{
    char line[XIRR_KNOWN_SERVER_LINE_SIZE];
    if (!path[0] || !xirr_known_servers::format_line(host, port, fingerprint, verified, line, sizeof line)) {
        log_store("Error in xirr_known_servers::remember(), invalid server or fingerprint", nullptr);
        return 0;
    }
    size_t n = strlen(line);
    line[n] = '\n';
    line[n + 1] = 0;
    return rewrite_store(path, host, port, line);
}

int xirr_known_servers::remember(const char *host, int port, const char *fingerprint)
{
    return remember_line(path, host, port, fingerprint, 0);
}

int xirr_known_servers::remember_verified(const char *host, int port, const char *fingerprint)
{
    return remember_line(path, host, port, fingerprint, 1);
}

int xirr_known_servers::forget(const char *host, int port)
{
    if (!path[0] || !valid_host(host) || port < 1 || port > 65535) return 0;
    if (check(host, port, "0000000000000000000000000000000000000000000000000000000000000000", nullptr, 0) ==
        XIRR_KNOWN_SERVER_UNKNOWN)
        return 1;
    return rewrite_store(path, host, port, nullptr);
}

// ---- [fingerprints] -----------------------------------------------------------------------------

int xirr_certificate_fingerprint(X509 *certificate, char *hex_out, char *colon_out)
{
    if (!certificate || !hex_out) return 0;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1 || length != 32) return 0;
    static const char lower_hex[] = "0123456789abcdef";
    static const char upper_hex[] = "0123456789ABCDEF";
    for (unsigned int i = 0; i < 32; i++) {
        hex_out[2 * i] = lower_hex[digest[i] >> 4];
        hex_out[2 * i + 1] = lower_hex[digest[i] & 15];
        if (colon_out) {
            colon_out[3 * i] = upper_hex[digest[i] >> 4];
            colon_out[3 * i + 1] = upper_hex[digest[i] & 15];
            colon_out[3 * i + 2] = i == 31 ? 0 : ':';
        }
    }
    hex_out[64] = 0;
    return 1;
}
