// ogg_decode.cpp - whole-file Ogg Vorbis decoding with Tremor, and the clip fades (see ogg_decode.h).
//
// Index:
//   [files]
//   [page scan]
//   [decoding]
//   [fades]
#include "ogg_decode.h"

#include <ogg/ogg.h>
#include <tremor/ivorbisfile.h>

#include <cerrno>
#include <new>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug_log.h"
#include "sound_limits.h"

// ---- [files] ------------------------------------------------------------------------------------

FILE *xirr_open_regular_file(const char *path)
{
    if (!path) {
        errno = EINVAL;
        return nullptr;
    }
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
}

int xirr_ogg_decode_from_file_to_memory(const char *path, int64_t max_size, decoded_clip *clip)
{
    *clip = decoded_clip();
    if (max_size < 1024) {
        xirr_warning("xirr_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes.", XIRR_WARN_RUNTIME,
                     XIRR_SUB_OGG);
        return XIRR_OGG_TOO_LARGE;
    }
    FILE *f = xirr_open_regular_file(path);
    if (!f) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG, "Warning in xirr_ogg_decode_from_file_to_memory() - unable to open file '%s'.",
                    path ? path : "(null)");
        return XIRR_OGG_CANNOT_OPEN;
    }
    // The size is checked before a byte is read, and the reading stops one byte past it: a file that
    // changes size meanwhile is being written, and is left for a later request.
    struct stat st;
    int64_t file_size = fstat(fileno(f), &st) == 0 ? (int64_t)st.st_size : -1;
    if (file_size < 0 || file_size > XIRR_SOUND_FILE_MAX) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - file '%s' holds %lld bytes, more than the %d a sound file may.",
                    path, (long long)file_size, (int)XIRR_SOUND_FILE_MAX);
        fclose(f);
        return XIRR_OGG_TOO_LARGE;
    }
    uint8_t *bytes = (uint8_t *)malloc((size_t)file_size + 1);
    if (!bytes) {
        fclose(f);
        return XIRR_OGG_TOO_LARGE;
    }
    size_t length = fread(bytes, 1, (size_t)file_size + 1, f);
    int read_error = ferror(f);
    fclose(f);
    int result;
    if (read_error || length != (size_t)file_size) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - unable to read file '%s' whole.", path);
        result = XIRR_OGG_CANNOT_OPEN;
    } else {
        result = xirr_ogg_decode_from_memory(bytes, (int64_t)length, max_size, clip);
    }
    free(bytes);
    return result;
}

// ---- [page scan] --------------------------------------------------------------------------------

// What one pass over the pages tells before any decoding: where each link (a logical stream, from its
// first page to its end-of-stream page) lies in the file, the length in frames each claims (its last
// granule position), and whether the last link ends with its end-of-stream page (a file cut short does
// not). Bytes outside the links (junk before, between or after them) are never handed to the decoder.
struct ogg_link {
    int64_t start = 0, end = 0;  // byte range: its first page up to the end of its last
    int64_t frames = 0;          // its last granule position
};

struct ogg_page_scan {
    ogg_link links[XIRR_OGG_MAX_LINKS];
    int count = 0;          // links found (a link cut short included)
    int pages = 0;          // whole pages with a good checksum
    int ended = 0;          // the last link ends with its end-of-stream page
    int too_many = 0;       // more links than XIRR_OGG_MAX_LINKS
    int bad_granule = 0;    // a granule position below -1
};

// Linear in the length: libogg's sync skips what is not a page with a checksum that holds, one byte at
// a time past each false capture pattern. The pages of a link are those of its first page's serial
// number; pages of other streams inside its range (a multiplexed file) are left to the decoder, which
// ignores them.
static void scan_pages(const uint8_t *bytes, int64_t length, ogg_page_scan *scan)
{
    *scan = ogg_page_scan();
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    int64_t fed = 0, consumed = 0;
    int in_link = 0;
    long link_serial = 0;
    for (;;) {
        ogg_page page;
        long n = ogg_sync_pageseek(&sync, &page);
        if (n == 0) {
            if (fed >= length) break;
            int64_t chunk = length - fed < 65536 ? length - fed : 65536;
            char *to = ogg_sync_buffer(&sync, (long)chunk);
            if (!to) break;
            memcpy(to, bytes + fed, (size_t)chunk);
            ogg_sync_wrote(&sync, (long)chunk);
            fed += chunk;
            continue;
        }
        int64_t page_start = consumed;
        consumed += n < 0 ? -(int64_t)n : (int64_t)n;
        if (n < 0) continue;
        scan->pages++;
        long serial = (long)ogg_page_serialno(&page);
        if (!in_link && ogg_page_bos(&page)) {
            if (scan->count == XIRR_OGG_MAX_LINKS) {
                scan->too_many = 1;
                break;
            }
            in_link = 1;
            link_serial = serial;
            scan->links[scan->count].start = page_start;
            scan->count++;
            scan->ended = 0;
        }
        if (!in_link || serial != link_serial) continue;
        ogg_link *link = &scan->links[scan->count - 1];
        link->end = consumed;
        int64_t granule = (int64_t)ogg_page_granulepos(&page);
        if (granule < -1) scan->bad_granule = 1;
        if (granule >= 0) link->frames = granule;
        if (ogg_page_eos(&page)) {
            scan->ended = 1;
            in_link = 0;
        }
    }
    ogg_sync_clear(&sync);
}

// ---- [decoding] ---------------------------------------------------------------------------------

// The decoder reads one link's bytes from memory, front to back, and can never seek: with a seek
// function that always fails, Tremor treats the stream as one it cannot go back in, so it neither hunts
// backwards for the last page when it opens (quadratic in the bytes after the last page) nor bisects,
// and nothing it does reads a byte twice. Each link of a chained file is opened on its own.
struct memory_source {
    const uint8_t *bytes;
    int64_t length;
    int64_t at;
};

static size_t memory_read(void *to, size_t size, size_t count, void *source)
{
    memory_source *m = (memory_source *)source;
    if (size == 0) return 0;
    int64_t left = m->length - m->at;
    int64_t want = (int64_t)(count < (size_t)INT32_MAX ? count : (size_t)INT32_MAX) * (int64_t)size;
    int64_t n = want < left ? want : left;
    n -= n % (int64_t)size;
    if (n <= 0) return 0;
    memcpy(to, m->bytes + m->at, (size_t)n);
    m->at += n;
    return (size_t)(n / (int64_t)size);
}

static int memory_no_seek(void *, ogg_int64_t, int) { return -1; }
static int memory_close(void *) { return 0; }
static long memory_tell(void *source) { return (long)((memory_source *)source)->at; }

// Opens a link for decoding. 1 when open: from then on the caller ends with ov_clear.
static int open_link(const uint8_t *bytes, const ogg_link &link, memory_source *source, OggVorbis_File *vf)
{
    *source = {bytes + link.start, link.end - link.start, 0};
    ov_callbacks callbacks = {memory_read, memory_no_seek, memory_close, memory_tell};
    return ov_open_callbacks(source, vf, nullptr, 0, callbacks) == 0;
}

// The clip's size in bytes from the length the links claim, added up (each claim is below 2^63, so the
// sum is capped rather than let wrap), checked against the limit before any multiplication could pass
// it. XIRR_OGG_DECODED with *expected set, or the refusal (logged).
static int expected_size(const ogg_page_scan &scan, int32_t channels, int64_t max_size, int64_t *expected)
{
    int64_t frames = 0;
    for (int i = 0; i < scan.count; i++)
        frames = scan.links[i].frames > INT64_MAX / 4 - frames ? INT64_MAX / 4 : frames + scan.links[i].frames;
    if (frames <= 0 || channels < 1 || channels > 255) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - bad stream length %lld or channel count %d.",
                    (long long)frames, (int)channels);
        return XIRR_OGG_BAD_FORMAT;
    }
    int64_t bytes_per_frame = (int64_t)channels * 2;
    if (frames > max_size / bytes_per_frame) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - file is too large for constraint, estimated size %lld.",
                    frames > INT64_MAX / bytes_per_frame ? (long long)INT64_MAX : (long long)(frames * bytes_per_frame));
        return XIRR_OGG_TOO_LARGE;
    }
    *expected = frames * bytes_per_frame;
    if (*expected > INT32_MAX) return XIRR_OGG_TOO_LARGE;  // the clip's size is 32-bit
    return XIRR_OGG_DECODED;
}

// Reads the open link's samples into buffer from *got on, up to expected bytes in all. XIRR_OGG_DECODED
// at the link's end (or the buffer's), XIRR_OGG_BAD_FORMAT at a bitstream error (logged).
static int read_link(OggVorbis_File *vf, uint8_t *buffer, int64_t expected, int64_t *got)
{
    char scratch[4096];
    while (*got < expected) {
        int stream = 0;
        long n = ov_read(vf, scratch, (int)sizeof scratch, &stream);
        if (n == 0) break;
        if (n < 0) {
            xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - error in ogg bitstream.", XIRR_WARN_MALFORMED,
                         XIRR_SUB_OGG);
            return XIRR_OGG_BAD_FORMAT;
        }
        int64_t room = expected - *got;
        if ((int64_t)n > room) {
            xirr_warningf(XIRR_WARN_HANDSHAKE, XIRR_SUB_OGG,
                        "Warning in xirr_ogg_decode_from_file_to_memory() - read data past end of buffer?  Got %ld, expected %ld.",
                        (long)(*got + n), (long)expected);
            n = (long)room;
        }
        memcpy(buffer + *got, scratch, (size_t)n);
        *got += n;
    }
    return XIRR_OGG_DECODED;
}

// Decodes the links the scan found into one clip.
static int decode_links(const uint8_t *bytes, const ogg_page_scan &scan, int64_t max_size, decoded_clip *clip)
{
    memory_source source;
    OggVorbis_File vf;
    if (scan.count == 0 || !open_link(bytes, scan.links[0], &source, &vf)) {
        xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - not an Ogg bitstream?", XIRR_WARN_MALFORMED,
                     XIRR_SUB_OGG);
        return XIRR_OGG_BAD_FORMAT;
    }
    // The first link is open: every way out below clears it.
    if (!scan.ended || scan.bad_granule || scan.too_many) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG, "Warning in xirr_ogg_decode_from_file_to_memory() - stream %s.",
                    scan.bad_granule ? "has a negative position"
                    : scan.too_many  ? "has more links than a sound file may"
                                     : "ends without its last page");
        ov_clear(&vf);
        return XIRR_OGG_BAD_FORMAT;
    }
    vorbis_info *vi = ov_info(&vf, -1);
    if (!vi) {
        xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - unable to fetch vfile info.",
                     XIRR_WARN_MALFORMED, XIRR_SUB_OGG);
        ov_clear(&vf);
        return XIRR_OGG_BAD_FORMAT;
    }
    int32_t rate = (int32_t)vi->rate;
    int32_t channels = (int32_t)vi->channels;
    int64_t expected = 0;
    int result = expected_size(scan, channels, max_size, &expected);
    uint8_t *buffer = result == XIRR_OGG_DECODED ? (uint8_t *)malloc((size_t)expected) : nullptr;
    if (result == XIRR_OGG_DECODED && !buffer) {
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_OGG, "Warning in xirr_ogg_decode_from_file_to_memory() - no memory for %lld bytes.",
                    (long long)expected);
        result = XIRR_OGG_TOO_LARGE;
    }
    if (result != XIRR_OGG_DECODED) {
        ov_clear(&vf);
        return result;
    }
    int64_t got = 0;
    for (int link = 0;;) {
        result = read_link(&vf, buffer, expected, &got);
        ov_clear(&vf);
        if (result != XIRR_OGG_DECODED) {
            free(buffer);
            return result;
        }
        if (++link == scan.count || got >= expected) break;
        // A later link of a chained file: its samples are only usable in the first link's format.
        int opened = open_link(bytes, scan.links[link], &source, &vf);
        vorbis_info *li = opened ? ov_info(&vf, -1) : nullptr;
        if (!li || li->rate != rate || li->channels != channels) {
            xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - chained stream changes format.",
                         XIRR_WARN_MALFORMED, XIRR_SUB_OGG);
            if (opened) ov_clear(&vf);
            free(buffer);
            return XIRR_OGG_BAD_FORMAT;
        }
    }
    if (got == 0) {
        free(buffer);
        xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - no samples in stream.", XIRR_WARN_MALFORMED,
                     XIRR_SUB_OGG);
        return XIRR_OGG_BAD_FORMAT;
    }
    if (got < expected) {
        xirr_warningf(XIRR_WARN_HANDSHAKE, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - done reading, total size %ld, expected %ld.",
                    (long)got, (long)expected);
        // The pages may claim far more than they hold: keep only what was decoded.
        uint8_t *smaller = (uint8_t *)realloc(buffer, (size_t)got);
        if (smaller) buffer = smaller;
    }
    clip->data = buffer;
    clip->size = (int32_t)got;
    clip->rate = rate;
    clip->channels = channels;
    return XIRR_OGG_DECODED;
}

int xirr_ogg_decode_from_memory(const uint8_t *bytes, int64_t length, int64_t max_size, decoded_clip *clip)
{
    *clip = decoded_clip();
    if (max_size < 1024) {
        xirr_warning("xirr_ogg_decode_from_file_to_memory() - max size smaller than 1024 bytes.", XIRR_WARN_RUNTIME,
                     XIRR_SUB_OGG);
        return XIRR_OGG_TOO_LARGE;
    }
    if (!bytes || length < 0) length = 0;
    ogg_page_scan *scan = new (std::nothrow) ogg_page_scan;  // a few hundred bytes: kept off the stack
    if (!scan) return XIRR_OGG_TOO_LARGE;
    scan_pages(bytes, length, scan);
    int result = decode_links(bytes, *scan, max_size, clip);
    delete scan;
    return result;
}

// ---- [fades] ------------------------------------------------------------------------------------

// The number of interleaved samples a fade covers, or 0 when it does not apply.
static int32_t fade_length(const decoded_clip *clip, int32_t milliseconds)
{
    if (!clip || !clip->data || clip->channels < 1) return 0;
    int64_t n = (int64_t)milliseconds * clip->rate * clip->channels;
    if (n < 1000) return 0;
    int64_t count = n / 1000;
    if (count > ((int64_t)clip->size / clip->channels) / 2) return 0;
    return (int32_t)count;
}

static int16_t read_le16(const uint8_t *p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
static void write_le16(uint8_t *p, int32_t v)
{
    p[0] = (uint8_t)(v & 0xFF);
    p[1] = (uint8_t)((v >> 8) & 0xFF);
}

void xirr_ogg_fade_in(decoded_clip *clip, int32_t milliseconds)
{
    int32_t count = fade_length(clip, milliseconds);
    for (int32_t i = 0; i < count; i++) {
        uint8_t *p = clip->data + (int64_t)i * 2;
        write_le16(p, (int32_t)read_le16(p) * i / count);
    }
}

void xirr_ogg_fade_out(decoded_clip *clip, int32_t milliseconds)
{
    int32_t count = fade_length(clip, milliseconds);
    int64_t last = (int64_t)clip->size / 2 - 1;  // index of the last whole sample
    for (int32_t i = 0; i < count && last - i >= 0; i++) {
        uint8_t *p = clip->data + (last - i) * 2;
        write_le16(p, (int32_t)read_le16(p) * i / count);
    }
}
