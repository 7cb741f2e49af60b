// ogg_decode.h - decoding a whole Ogg Vorbis file to 16-bit PCM in memory (Tremor, the integer decoder),
// and the short fades that soften a clip's ends.
//
// Files are opened without following a link and without blocking (a FIFO never hangs the caller), must
// be regular files, and are read whole into memory only when they hold at most XIRR_SOUND_FILE_MAX bytes
// (sound_limits.h). The bytes are read front to back: one pass over the pages finds each link (a whole
// stream, from its first page to its end-of-stream page) and the length it claims, then the decoder
// reads each link once and never seeks. So the work is linear in the file's size, and junk around the
// links costs one scan.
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
#define XIRR_OGG_BAD_FORMAT 2    // not Ogg Vorbis, no stream information, a bitstream error, no length or
                                 // no samples, cut short (no end-of-stream page)
#define XIRR_OGG_TOO_LARGE 3     // a file over XIRR_SOUND_FILE_MAX, decoded samples over the limit, a
                                 // limit below 1024, or no memory for it

// A chained file (links one after the other, each a whole stream) with more links than this is a bad
// format: each link is opened on its own, and a sound has no use for many.
#define XIRR_OGG_MAX_LINKS 16

// Decodes the file at path into clip (cleared first). 0 decoded (clip filled; fewer bytes than expected
// is still a success and logged); otherwise one of the codes above with nothing allocated. A chained file
// decodes whole when every link has the first link's rate and channel count, and is a bad format when
// one differs.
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
