// ogg_decode.cpp - whole-file Ogg Vorbis decoding with Tremor, and the clip fades (see ogg_decode.h).
#include "ogg_decode.h"

#include <tremor/ivorbisfile.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "debug_log.h"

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
    OggVorbis_File vf;
    if (ov_open(f, &vf, nullptr, 0) < 0) {
        xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - not an Ogg bitstream?", XIRR_WARN_MALFORMED,
                     XIRR_SUB_OGG);
        fclose(f);
        return XIRR_OGG_BAD_FORMAT;
    }
    // From here the decoder owns the file; ov_clear closes it.
    ov_pcm_seek(&vf, 0);
    vorbis_info *vi = ov_info(&vf, -1);
    if (!vi) {
        xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - unable to fetch vfile info.",
                     XIRR_WARN_MALFORMED, XIRR_SUB_OGG);
        ov_clear(&vf);
        return XIRR_OGG_BAD_FORMAT;
    }
    int32_t rate = (int32_t)vi->rate;
    int32_t channels = (int32_t)vi->channels;
    // The whole length of every link; negative is the decoder's error (an unseekable stream), and 0 or
    // less leaves nothing to play.
    int64_t frames = (int64_t)ov_pcm_total(&vf, -1);
    if (frames <= 0 || channels < 1 || channels > 255) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - bad stream length %lld or channel count %d.",
                    (long long)frames, (int)channels);
        ov_clear(&vf);
        return XIRR_OGG_BAD_FORMAT;
    }
    // Limit checked before the multiplication: frames * channels * 2 cannot overflow once frames is at
    // most max_size.
    int64_t bytes_per_frame = (int64_t)channels * 2;
    if (frames > max_size / bytes_per_frame) {
        xirr_warningf(XIRR_WARN_MALFORMED, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - file is too large for constraint, estimated size %lld.",
                    frames > INT64_MAX / bytes_per_frame ? (long long)INT64_MAX : (long long)(frames * bytes_per_frame));
        ov_clear(&vf);
        return XIRR_OGG_TOO_LARGE;
    }
    int64_t expected = frames * bytes_per_frame;
    if (expected > INT32_MAX) {  // the clip's size is 32-bit
        ov_clear(&vf);
        return XIRR_OGG_TOO_LARGE;
    }
    uint8_t *buffer = (uint8_t *)malloc((size_t)expected);
    if (!buffer) {
        xirr_warningf(XIRR_WARN_RESOURCE, XIRR_SUB_OGG, "Warning in xirr_ogg_decode_from_file_to_memory() - no memory for %lld bytes.",
                    (long long)expected);
        ov_clear(&vf);
        return XIRR_OGG_TOO_LARGE;
    }
    int first_link = -1;
    int64_t got = 0;
    char scratch[4096];
    while (got < expected) {
        int link = 0;
        long n = ov_read(&vf, scratch, (int)sizeof scratch, &link);
        if (n == 0) break;
        if (n < 0) {
            xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - error in ogg bitstream.", XIRR_WARN_MALFORMED,
                         XIRR_SUB_OGG);
            free(buffer);
            ov_clear(&vf);
            return XIRR_OGG_BAD_FORMAT;
        }
        if (first_link < 0) first_link = link;
        if (link != first_link) {
            // A later link of a chained file: its samples are only usable in the first link's format.
            vorbis_info *li = ov_info(&vf, link);
            if (!li || li->rate != rate || li->channels != channels) {
                xirr_warning("Warning in xirr_ogg_decode_from_file_to_memory() - chained stream changes format.",
                             XIRR_WARN_MALFORMED, XIRR_SUB_OGG);
                free(buffer);
                ov_clear(&vf);
                return XIRR_OGG_BAD_FORMAT;
            }
        }
        int64_t room = expected - got;
        if ((int64_t)n > room) {
            xirr_warningf(XIRR_WARN_HANDSHAKE, XIRR_SUB_OGG,
                        "Warning in xirr_ogg_decode_from_file_to_memory() - read data past end of buffer?  Got %ld, expected %ld.",
                        (long)(got + n), (long)expected);
            n = (long)room;
        }
        memcpy(buffer + got, scratch, (size_t)n);
        got += n;
    }
    if (got < expected)
        xirr_warningf(XIRR_WARN_HANDSHAKE, XIRR_SUB_OGG,
                    "Warning in xirr_ogg_decode_from_file_to_memory() - done reading, total size %ld, expected %ld.",
                    (long)got, (long)expected);
    clip->data = buffer;
    clip->size = (int32_t)got;
    clip->rate = rate;
    clip->channels = channels;
    ov_clear(&vf);
    return XIRR_OGG_DECODED;
}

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
