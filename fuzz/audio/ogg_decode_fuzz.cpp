// ogg_decode_fuzz.cpp - sound files from the pack's web host: any bytes given to the decoder come back as
// a clip within the limit or as a refusal, with nothing read or written out of bounds, no division by
// zero, and no leak. The seeds (fuzz/corpus/ogg_decode, made by fuzz/audio/make_ogg_seeds.py) are real
// sounds, cut, bit-flipped with their page checksums made good again, spliced and followed by junk,
// valid shapes (no end-of-stream flag, positions far from 0, cut from a longer stream), a 1 MiB file of
// false page starts, and the inputs that once crashed the decoder.
//
// A mutation almost always breaks the checksum of the page it lands in, and a page whose checksum fails
// never reaches the decoder; so after most mutations the custom mutator below makes every page's
// checksum good again, and the damage reaches the Vorbis packets.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "ogg_decode.h"
#include "sound_limits.h"

// The Ogg page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, initial value 0.
static uint32_t page_crc(const uint8_t *p, size_t n)
{
    static uint32_t table[256];
    if (!table[1]) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t r = i << 24;
            for (int b = 0; b < 8; b++) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
            table[i] = r;
        }
    }
    uint32_t crc = 0;
    for (size_t i = 0; i < n; i++) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

// Makes the checksum of every whole page in data good.
static void reseal_pages(uint8_t *data, size_t size)
{
    size_t at = 0;
    while (at + 27 <= size) {
        if (memcmp(data + at, "OggS", 4) != 0) {
            at++;
            continue;
        }
        size_t segments = data[at + 26], body = 0;
        if (at + 27 + segments > size) break;
        for (size_t i = 0; i < segments; i++) body += data[at + 27 + i];
        size_t length = 27 + segments + body;
        if (at + length > size) break;
        memset(data + at + 22, 0, 4);
        uint32_t crc = page_crc(data + at, length);
        for (int i = 0; i < 4; i++) data[at + 22 + i] = (uint8_t)(crc >> (8 * i));
        at += length;
    }
}

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t max_size);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t max_size, unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, max_size);
    if (seed % 8 != 0) reseal_pages(data, size);  // one in eight keeps its broken checksums
    return size;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_setup_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_trim_log();
    decoded_clip clip;
    int result = xirr_ogg_decode_from_memory(data, (int64_t)size, XIRR_SOUND_DECODE_LIMIT, &clip);
    if (result == XIRR_OGG_DECODED) {
        FUZZ_CHECK(clip.data && clip.size > 0 && clip.size <= XIRR_SOUND_DECODE_LIMIT);
        FUZZ_CHECK(clip.channels >= 1 && clip.channels <= 255 && clip.size % 2 == 0);
        // Every byte of the clip is there to be read (ASan reports a short buffer).
        unsigned sum = 0;
        for (int32_t i = 0; i < clip.size; i += 97) sum += clip.data[i];
        sum += clip.data[clip.size - 1];
        if (sum == 0xFFFFFFFFu) abort();  // keeps the reads
    } else {
        FUZZ_CHECK(!clip.data && clip.size == 0);
        FUZZ_CHECK(result == XIRR_OGG_BAD_FORMAT || result == XIRR_OGG_TOO_LARGE);
    }
    free(clip.data);
    return 0;
}
