// plain_reader.h - Tremor's own file reader over a file's bytes, used the way the client once decoded
// sounds: a seekable open, a seek to sample 0, the total length, and reads up to total x channels x 2
// bytes. The reference the decoder is held to (same samples, rate, channel count and length) by the
// decoder tests and by the decode bench.
#pragma once

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace atest {

struct plain_source {
    const std::string *bytes;
    size_t at;
};

inline size_t plain_read_bytes(void *to, size_t size, size_t count, void *source)
{
    plain_source *m = (plain_source *)source;
    size_t n = std::min(size * count, m->bytes->size() - m->at);
    memcpy(to, m->bytes->data() + m->at, n);
    m->at += n;
    return size ? n / size : 0;
}

inline int plain_seek(void *source, ogg_int64_t offset, int whence)
{
    plain_source *m = (plain_source *)source;
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? (int64_t)m->at : (int64_t)m->bytes->size();
    if (base + offset < 0 || base + offset > (int64_t)m->bytes->size()) return -1;
    m->at = (size_t)(base + offset);
    return 0;
}

inline int plain_close(void *) { return 0; }
inline long plain_tell(void *source) { return (long)((plain_source *)source)->at; }

// 0 with the samples in pcm and the stream's rate and channels; 2 when it cannot open the bytes or
// reads an error; 3 when the total length is over limit bytes (nothing read).
inline int plain_read(const std::string &bytes, int64_t limit, std::string *pcm, int *rate, int *channels)
{
    plain_source source = {&bytes, 0};
    OggVorbis_File vf;
    ov_callbacks callbacks = {plain_read_bytes, plain_seek, plain_close, plain_tell};
    pcm->clear();
    if (ov_open_callbacks(&source, &vf, nullptr, 0, callbacks) != 0) return 2;
    ov_pcm_seek(&vf, 0);
    vorbis_info *vi = ov_info(&vf, -1);
    int result = vi ? 0 : 2;
    int64_t expected = vi ? (int64_t)ov_pcm_total(&vf, -1) * vi->channels * 2 : 0;
    if (expected > limit) result = 3;
    while (result == 0 && (int64_t)pcm->size() < expected) {
        char buffer[4096];
        int stream = 0;
        long n = ov_read(&vf, buffer, (int)sizeof buffer, &stream);
        if (n == 0) break;
        if (n < 0) result = 2;
        else pcm->append(buffer, (size_t)std::min<int64_t>(n, expected - (int64_t)pcm->size()));
    }
    if (vi) {
        *rate = (int)vi->rate;
        *channels = vi->channels;
    }
    ov_clear(&vf);
    return result;
}

}  // namespace atest
