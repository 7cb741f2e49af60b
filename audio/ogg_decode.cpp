// ogg_decode.cpp - whole-file Ogg Vorbis decoding with Tremor, and the clip fades (see ogg_decode.h).
//
// The file's bytes are walked once by a page scan of our own, which checks each candidate page's checksum
// in constant time, and the pages of each link are copied out of whatever lies around them; Tremor then
// decodes from that copy. So no content costs more than a pass over the bytes, and libogg's sync inside
// Tremor, which would checksum every false page start's claimed body, only ever meets whole pages.
//
// Index:
//   [files]       opening a sound file the safe way and reading it whole
//   [checksums]   the page checksum of any byte range in constant time
//   [page scan]   the pages of each link, copied out of the bytes around them
//   [length]      a link's length in samples, worked out as the plain file reader does
//   [decoding]    Tremor over the copied pages, one link at a time
//   [fades]       the clip's softened ends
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
#include "free_and_null.h"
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

// ---- [checksums] --------------------------------------------------------------------------------

// The page checksum is a CRC-32 (polynomial 0x04C11DB7, most significant bit first, initial value 0, no
// final xor), worked out over the page with its checksum field zeroed. Such a CRC is linear: the CRC of
// A followed by B is crc(A) * x^(8 |B|) + crc(B), modulo the polynomial. So from the CRCs of the file's
// prefixes, that of any range [a, b) is prefix(b) + prefix(a) * x^(8 (b - a)): one multiplication modulo
// the polynomial, however long the range. libogg's sync instead runs the CRC over the whole body that
// every capture pattern's header claims (up to 64 KB), so a file of false page starts a few bytes apart
// costs it its size times 64 KB; here each costs the same few dozen operations.
#define OGG_CRC_POLY 0x04C11DB7u
#define OGG_HEADER_BYTES 27
#define OGG_PAGE_MAX (OGG_HEADER_BYTES + 255 + 255 * 255)

struct crc_tables {
    uint32_t byte[256];               // the CRC step for one byte
    uint32_t shift[OGG_PAGE_MAX + 1]; // x^(8 n) modulo the polynomial: n bytes' worth of shift
    crc_tables()
    {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; b++) r = r & 0x80000000u ? (r << 1) ^ OGG_CRC_POLY : r << 1;
            byte[i] = r;
        }
        uint32_t r = 1;
        for (int n = 0; n <= OGG_PAGE_MAX; n++) {
            shift[n] = r;
            for (int b = 0; b < 8; b++) r = r & 0x80000000u ? (r << 1) ^ OGG_CRC_POLY : r << 1;
        }
    }
};

// Made on first use (260 KB, about a millisecond), then shared by every thread.
static const crc_tables &crc()
{
    static const crc_tables tables;
    return tables;
}

// a * b modulo the polynomial: 32 steps, no branch.
static uint32_t crc_multiply(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int i = 31; i >= 0; i--) {
        r = (r << 1) ^ (OGG_CRC_POLY & (0u - (r >> 31)));
        r ^= a & (0u - ((b >> i) & 1u));
    }
    return r;
}

static uint32_t read_le32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static int64_t read_le64(const uint8_t *p)
{
    return (int64_t)((uint64_t)read_le32(p) | ((uint64_t)read_le32(p + 4) << 32));
}

// The CRCs of the prefixes, one every PREFIX_STEP bytes, kept for a window behind the furthest byte
// asked for: a page is at most OGG_PAGE_MAX bytes and candidates are checked in file order, so the mark
// before the start of the one being checked is always inside the window. Any other prefix is a mark and
// at most PREFIX_STEP - 1 steps. 32 KB whatever the file's size: small enough to come from the heap, not
// from pages the kernel must fault in and zero for every file.
#define PREFIX_STEP 16
#define PREFIX_MARKS 8192  // marks kept: 128 KB of the file, twice the longest page

struct prefix_crcs {
    const uint8_t *bytes;
    uint32_t *marks;  // owned (malloc'd): prefix(k * PREFIX_STEP) at marks[k % PREFIX_MARKS], k * PREFIX_STEP <= done
    int64_t done;     // a multiple of PREFIX_STEP
};

// The CRC of bytes [0, i). i never goes back further than the window from the furthest asked for.
static uint32_t prefix_at(prefix_crcs *p, int64_t i)
{
    const uint32_t *table = crc().byte;
    int64_t mark = i - i % PREFIX_STEP;
    while (p->done < mark) {
        uint32_t c = p->marks[(p->done / PREFIX_STEP) % PREFIX_MARKS];
        for (int k = 0; k < PREFIX_STEP; k++) c = (c << 8) ^ table[(c >> 24) ^ p->bytes[p->done + k]];
        p->done += PREFIX_STEP;
        p->marks[(p->done / PREFIX_STEP) % PREFIX_MARKS] = c;
    }
    uint32_t c = p->marks[(mark / PREFIX_STEP) % PREFIX_MARKS];
    for (int64_t at = mark; at < i; at++) c = (c << 8) ^ table[(c >> 24) ^ p->bytes[at]];
    return c;
}

// The length of the whole page with a good checksum that starts at at, or 0 when there is none.
static int64_t page_at(const uint8_t *bytes, int64_t length, int64_t at, prefix_crcs *prefix)
{
    int64_t left = length - at;
    if (left < OGG_HEADER_BYTES || memcmp(bytes + at, "OggS", 4) != 0) return 0;
    int segments = bytes[at + 26];
    if (left < OGG_HEADER_BYTES + segments) return 0;
    int64_t page = OGG_HEADER_BYTES + segments;
    for (int i = 0; i < segments; i++) page += bytes[at + OGG_HEADER_BYTES + i];
    if (left < page) return 0;
    const crc_tables &t = crc();
    uint32_t whole = prefix_at(prefix, at + page);
    whole ^= crc_multiply(prefix_at(prefix, at), t.shift[page]);
    // The same CRC with the four bytes of the checksum field (bytes 22 to 25) zeroed: take away what
    // those bytes add, their own CRC shifted by the bytes after them.
    uint32_t field = 0;
    for (int i = 0; i < 4; i++) field = (field << 8) ^ t.byte[(field >> 24) ^ bytes[at + 22 + i]];
    uint32_t zeroed = whole ^ crc_multiply(field, t.shift[page - 26]);
    return zeroed == read_le32(bytes + at + 22) ? page : 0;
}

// ---- [page scan] --------------------------------------------------------------------------------

// One pass over the bytes finds every whole page with a good checksum, front to back: where a page is
// found the scan goes on after it, elsewhere at the next capture pattern (as libogg's sync does, but in
// time linear in the length). The pages of each link's Vorbis stream are copied, in order, into one
// buffer; the decoder reads only that, so junk before, between or inside the links, and pages of other
// streams, never reach it.
//
// Links are told apart as the plain file reader tells them: by serial number. A link runs from its
// first pages (one per stream it carries) to the first page of a stream it does not carry; a page of its
// own stream after the end-of-stream page, or a first page that repeats its serial (a file appended to
// itself), stays in it, as the reader keeps them.
struct ogg_link {
    int64_t start = 0, end = 0;  // its pages in the copy
    uint32_t serial = 0;
    int vorbis = 0;              // the serial is that of a stream whose first packet is Vorbis's
    int opening = 1;             // still in its run of first pages
    int ended = 0;               // its last page is an end-of-stream page
};

struct ogg_page_scan {
    uint8_t *copy = nullptr;  // malloc'd, owned by the scan; the links' pages
    int64_t copied = 0;
    ogg_link links[XIRR_OGG_MAX_LINKS];
    int count = 0;            // links found
    int too_many = 0;         // more links than XIRR_OGG_MAX_LINKS
};

static int is_vorbis_first_page(const uint8_t *page, int64_t length)
{
    int64_t body = OGG_HEADER_BYTES + page[26];
    return length - body >= 7 && memcmp(page + body, "\x01vorbis", 7) == 0;
}

static void copy_page(ogg_page_scan *scan, ogg_link *link, const uint8_t *page, int64_t length)
{
    memcpy(scan->copy + scan->copied, page, (size_t)length);
    scan->copied += length;
    link->end = scan->copied;
    link->ended = (page[5] & 0x04) != 0;
}

// One whole page, in file order. 0 once the scan should stop (a link too many).
static int take_page(ogg_page_scan *scan, const uint8_t *page, int64_t length)
{
    if (page[4] != 0) return 1;  // a version libogg's stream refuses; stepped over whole all the same
    int first = page[5] & 0x02;
    uint32_t serial = read_le32(page + 14);
    ogg_link *link = scan->count ? &scan->links[scan->count - 1] : nullptr;
    if (first && link && link->opening && serial != link->serial) {
        // Another stream's first page where the link opens: the Vorbis stream is the one decoded.
        if (!link->vorbis && is_vorbis_first_page(page, length)) {
            scan->copied = link->start;
            link->serial = serial;
            link->vorbis = 1;
            copy_page(scan, link, page, length);
        }
        return 1;
    }
    if (first && (!link || serial != link->serial)) {
        if (scan->count == XIRR_OGG_MAX_LINKS) {
            scan->too_many = 1;
            return 0;
        }
        link = &scan->links[scan->count++];
        link->start = link->end = scan->copied;
        link->serial = serial;
        link->vorbis = is_vorbis_first_page(page, length);
        copy_page(scan, link, page, length);
        return 1;
    }
    if (!link) return 1;  // before the first link
    link->opening = 0;
    if (serial == link->serial) copy_page(scan, link, page, length);
    return 1;
}

// 1 when scanned (scan->copy is then the caller's to free); 0 when out of memory, with nothing kept.
static int scan_pages(const uint8_t *bytes, int64_t length, ogg_page_scan *scan)
{
    *scan = ogg_page_scan();
    if (length <= 0) return 1;
    prefix_crcs prefix = {bytes, (uint32_t *)malloc(PREFIX_MARKS * sizeof(uint32_t)), 0};
    scan->copy = (uint8_t *)malloc((size_t)length);
    if (!prefix.marks || !scan->copy) {
        free(prefix.marks);
        xirr_free_and_null(&scan->copy);
        return 0;
    }
    prefix.marks[0] = 0;
    int64_t at = 0;
    while (length - at >= OGG_HEADER_BYTES) {
        const uint8_t *o = (const uint8_t *)memchr(bytes + at, 'O', (size_t)(length - at));
        if (!o) break;
        at = o - bytes;
        int64_t page = page_at(bytes, length, at, &prefix);
        if (page == 0) {
            at++;
            continue;
        }
        if (!take_page(scan, bytes + at, page)) break;
        at += page;
    }
    free(prefix.marks);
    return 1;
}

// ---- [length] -----------------------------------------------------------------------------------

// A link's length in samples, worked out as Tremor's plain file reader does for its total: the last
// page's position (none, or negative, counts as 0) less the position the link's samples start at, and
// never below 0. The start is the first audio page's position less the samples its packets make (each
// packet after the first makes a quarter of its block size and the previous one's); a stream whose
// positions start at 0 has a start of 0, one cut from a longer stream the position it was cut at.
// vi is the link's own stream information (block sizes differ from one link to the next).
static int64_t link_length(const uint8_t *pages, int64_t size, vorbis_info *vi)
{
    ogg_stream_state os;
    if (size < OGG_HEADER_BYTES || ogg_stream_init(&os, (int)read_le32(pages + 14)) != 0) return 0;
    int headers = 0, start_known = 0;
    int64_t start = 0, counted = 0, last_position = -1;
    long last_block = -1;
    for (int64_t at = 0; at < size;) {
        const uint8_t *p = pages + at;
        long header_len = OGG_HEADER_BYTES + p[26];
        long body_len = 0;
        for (int i = 0; i < p[26]; i++) body_len += p[OGG_HEADER_BYTES + i];
        at += header_len + body_len;
        last_position = read_le64(p + 6);
        if (start_known) continue;
        if (headers == 3 && (p[5] & 0x02)) {
            // The stream begins again (a file appended to itself) before any position: the reader
            // stops looking there, with the samples counted so far as the start.
            start = counted;
            start_known = 1;
            continue;
        }
        ogg_page page = {(unsigned char *)p, header_len, (unsigned char *)p + header_len, body_len};
        ogg_stream_pagein(&os, &page);
        ogg_packet packet;
        int got;
        if (headers < 3) {
            // The page that completes the headers is not counted; packets after them on it are, with
            // the next page's, as the reader counts them.
            while (headers < 3 && (got = ogg_stream_packetout(&os, &packet)) != 0) headers += got > 0;
            continue;
        }
        while ((got = ogg_stream_packetout(&os, &packet)) != 0) {
            if (got < 0) continue;  // a hole: nothing to count
            long block = vorbis_packet_blocksize(vi, &packet);
            if (block < 0) continue;
            if (last_block != -1) counted += (last_block + block) >> 2;
            last_block = block;
        }
        if (last_position != -1) {
            start = last_position - counted;
            start_known = 1;
        }
    }
    if (!start_known) start = counted;  // no position at all: the reader's count stands as the start
    ogg_stream_clear(&os);
    if (start < 0) start = 0;
    int64_t end = last_position < 0 ? 0 : last_position;
    return end > start ? end - start : 0;
}

// ---- [decoding] ---------------------------------------------------------------------------------

// The decoder reads one link's pages from the copy, front to back, and can never seek: with a seek
// function that always fails, Tremor treats the stream as one it cannot go back in, so it neither hunts
// backwards for the last page when it opens nor bisects, and nothing it does reads a byte twice. Each
// link of a chained file is opened on its own.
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
static int open_link(const ogg_page_scan &scan, const ogg_link &link, memory_source *source, OggVorbis_File *vf)
{
    *source = {scan.copy + link.start, link.end - link.start, 0};
    ov_callbacks callbacks = {memory_read, memory_no_seek, memory_close, memory_tell};
    return ov_open_callbacks(source, vf, nullptr, 0, callbacks) == 0;
}

// Reads the open link's samples into buffer from *got on, up to expected bytes in all. XIRR_OGG_DECODED
// at the link's end (or the buffer's), XIRR_OGG_BAD_FORMAT at a bitstream error (logged).
static int read_link(OggVorbis_File *vf, uint8_t *buffer, int64_t expected, int64_t *got)
{
    char scratch[4096];
    int64_t link_start = *got;
    int hole_passed = 0;
    while (*got < expected) {
        int stream = 0;
        long n = ov_read(vf, scratch, (int)sizeof scratch, &stream);
        if (n == 0) break;
        // A clip cut from a longer stream keeps its headers and a later run of pages, so the page numbers
        // jump once before the first sample. The plain reader seeks to a link's first audio page, which
        // forgets the page number before it, and never sees that gap; nor does this. A gap after the
        // first sample is a page lost, and an error as before.
        if (n == OV_HOLE && *got == link_start && !hole_passed) {
            hole_passed = 1;
            continue;
        }
        if (n < 0) {
            xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - error in ogg bitstream.", XIRR_WARN_MALFORMED,
                         XIRR_SUB_OGG);
            return XIRR_OGG_BAD_FORMAT;
        }
        int64_t room = expected - *got;
        if ((int64_t)n > room) {
            // Usual for a link without its end-of-stream page: only that page tells the decoder where
            // the last block's samples stop.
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

// The length of every link added up, each link opened to read its block sizes (the first is left open
// in *vf for decoding). XIRR_OGG_DECODED with *frames set, or the refusal (logged).
static int measure_links(const ogg_page_scan &scan, OggVorbis_File *vf, int32_t rate, int32_t channels, int64_t *frames)
{
    *frames = 0;
    for (int i = 0; i < scan.count; i++) {
        const ogg_link &link = scan.links[i];
        OggVorbis_File other;
        memory_source source;
        OggVorbis_File *open = vf;
        if (i > 0) {
            open = open_link(scan, link, &source, &other) ? &other : nullptr;
        }
        // A later link of a chained file: its samples are only usable in the first link's format.
        vorbis_info *vi = open ? ov_info(open, -1) : nullptr;
        if (!vi || vi->rate != rate || vi->channels != channels) {
            xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - chained stream changes format.",
                         XIRR_WARN_MALFORMED, XIRR_SUB_OGG);
            if (open && i > 0) ov_clear(open);
            return XIRR_OGG_BAD_FORMAT;
        }
        int64_t length = link_length(scan.copy + link.start, link.end - link.start, vi);
        if (i > 0) ov_clear(open);
        // Each length is below 2^63: the sum is capped rather than let wrap.
        *frames = length > INT64_MAX / 4 - *frames ? INT64_MAX / 4 : *frames + length;
    }
    return XIRR_OGG_DECODED;
}

// Decodes the links the scan found into one clip.
static int decode_links(const ogg_page_scan &scan, int64_t max_size, decoded_clip *clip)
{
    memory_source source;
    OggVorbis_File vf;
    if (scan.count == 0 || !open_link(scan, scan.links[0], &source, &vf)) {
        xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - not an Ogg bitstream?", XIRR_WARN_MALFORMED,
                     XIRR_SUB_OGG);
        return XIRR_OGG_BAD_FORMAT;
    }
    // The first link is open: every way out below clears it.
    if (scan.too_many) {
        xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - stream has more links than a sound file may.",
                     XIRR_WARN_MALFORMED, XIRR_SUB_OGG);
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
    int64_t frames = 0;
    int result = measure_links(scan, &vf, rate, channels, &frames);
    if (result != XIRR_OGG_DECODED) {
        ov_clear(&vf);
        return result;
    }
    if (frames <= 0 || channels < 1 || channels > 255) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - bad stream length %lld or channel count %d.",
                    (long long)frames, (int)channels);
        ov_clear(&vf);
        return XIRR_OGG_BAD_FORMAT;
    }
    int64_t bytes_per_frame = (int64_t)channels * 2;
    if (frames > max_size / bytes_per_frame || frames * bytes_per_frame > INT32_MAX) {  // the clip's size is 32-bit
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - file is too large for constraint, estimated size %lld.",
                    frames > INT64_MAX / bytes_per_frame ? (long long)INT64_MAX : (long long)(frames * bytes_per_frame));
        ov_clear(&vf);
        return XIRR_OGG_TOO_LARGE;
    }
    int64_t expected = frames * bytes_per_frame;
    uint8_t *buffer = (uint8_t *)malloc((size_t)expected);
    if (!buffer) {
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_OGG, "Warning in xirr_ogg_decode_from_file_to_memory() - no memory for %lld bytes.",
                    (long long)expected);
        ov_clear(&vf);
        return XIRR_OGG_TOO_LARGE;
    }
    for (int i = 0; i < scan.count; i++) {
        if (!scan.links[i].ended) {
            xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - stream ends without its last page; "
                         "decoding what it holds.",
                         XIRR_WARN_MALFORMED, XIRR_SUB_OGG);
            break;
        }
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
        if (!open_link(scan, scan.links[link], &source, &vf)) {  // it opened to be measured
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
        // The pages may claim more than they hold: keep only what was decoded.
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
    if (!scan || !scan_pages(bytes, length, scan)) {
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - no memory to scan %lld bytes.",
                    (long long)length);
        delete scan;
        return XIRR_OGG_TOO_LARGE;
    }
    int result = decode_links(*scan, max_size, clip);
    free(scan->copy);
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
