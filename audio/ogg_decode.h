// ogg_decode.h - decoding a whole Ogg Vorbis file to 16-bit PCM in memory (Tremor, the integer decoder),
// and the short fades that soften a clip's ends.
//
// Files are opened without following a link and without blocking (a FIFO never hangs the caller), must
// be regular files, and are read whole into memory only when they hold at most XIRR_SOUND_FILE_MAX bytes
// (sound_limits.h).
//
// What comes back is what Tremor's plain file reader gives for the same bytes (open, seek to sample 0,
// read up to its total length): the same samples, rate and channel count, and the same length. A link's
// length is its last page's position less the position its samples start at (the first audio page's
// position less what that page's packets hold), so a clip cut from a longer stream, whose positions
// start far from 0, has the length of what it holds. A link whose pages stop without the end-of-stream
// page (a file cut short, or a link ended by the next one's first page) ends at its last whole page:
// what it holds is decoded and a warning logged once, not a refusal.
//
// Links: a link is a logical stream, from its first page to its end-of-stream page (or to the next
// link's first page, or the file's end). When a link opens with the first pages of several streams, the
// Vorbis one is decoded and the others ignored. Bytes that are not pages with a good checksum, and pages
// of other streams, are skipped wherever they lie.
//
// Cost: linear in the file's size whatever its bytes. One pass finds the pages, checking each candidate
// page's checksum in constant time (however long the body its header claims), and copies the pages of
// each link into one buffer; Tremor decodes from that copy front to back and never seeks, and never sees
// a byte that is not a whole page. Memory: the file's bytes, the copy (at most as large), 32 KB during
// the scan, and the clip. The decoding stops at the length, which the caller's limit bounds.
// Sizes are worked out in 64 bits and checked against the caller's limit before any multiplication
// could pass it. Messages go to the warning log (subsystem XIRR_SUB_OGG). Any thread may decode.
#pragma once

#include <cstdint>
#include <cstdio>

// The decoder's result. data is malloc'd and owned by whoever holds the clip (free with free()).
struct decoded_clip {
    uint8_t *data = nullptr;  // 16-bit little-endian signed samples, interleaved when stereo
    int32_t size = 0;         // bytes in data
    int32_t rate = 0;         // samples a second
    int32_t channels = 0;
};

#define XIRR_OGG_DECODED 0
#define XIRR_OGG_CANNOT_OPEN 1   // missing, a link, not a regular file, unreadable, or changing size
#define XIRR_OGG_BAD_FORMAT 2    // not Ogg Vorbis, no stream information, a bitstream error (a page lost
                                 // inside a link among them), more links than XIRR_OGG_MAX_LINKS, links
                                 // of different rates or channel counts, or no samples
#define XIRR_OGG_TOO_LARGE 3     // a file over XIRR_SOUND_FILE_MAX, a length (in bytes of samples) over
                                 // the limit, a limit below 1024, or no memory for it

// A chained file (links one after the other, each a whole stream) with more links than this is a bad
// format: each link is opened on its own, and a sound has no use for many.
#define XIRR_OGG_MAX_LINKS 16

// Decodes the file at path into clip (cleared first). 0 decoded (clip filled; fewer bytes than the
// length is still a success and logged); otherwise one of the codes above with nothing allocated. A
// chained file decodes whole when every link has the first link's rate and channel count, and is a bad
// format when one differs. The limit applies to the length, the sum of the links' lengths: a file whose
// positions claim more than the limit is refused before its samples are decoded.
int xirr_ogg_decode_from_file_to_memory(const char *path, int64_t max_size, decoded_clip *clip);
// The same for a file's bytes already in memory (length bytes at bytes, not kept): every result but
// XIRR_OGG_CANNOT_OPEN. The fuzz target's way in.
int xirr_ogg_decode_from_memory(const uint8_t *bytes, int64_t length, int64_t max_size, decoded_clip *clip);

// Fades the first (fade_in) or last (fade_out) milliseconds of the clip in place, counting interleaved
// samples: sample i of N becomes sample * i / N. Nothing happens without data, for fewer than one
// sample's worth, or when the fade is longer than the clip's frames.
void xirr_ogg_fade_in(decoded_clip *clip, int32_t milliseconds);
void xirr_ogg_fade_out(decoded_clip *clip, int32_t milliseconds);

// Opens path for reading the safe way: O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, then only a regular file is
// kept (blocking mode restored). The stream, or NULL (errno set) when missing, a link, not a regular file
// or unreadable. The caller closes it.
FILE *xirr_open_regular_file(const char *path);
