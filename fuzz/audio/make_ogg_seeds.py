#!/usr/bin/env python3
# make_ogg_seeds.py - writes the seed files of the ogg_decode fuzz target into fuzz/corpus/ogg_decode:
# small real sounds made by the test encoder, and the same sounds truncated, bit-flipped (with the page
# checksum made valid again, so the damage reaches the decoder), spliced from the pages of two files,
# and followed by junk; valid shapes a plain reader plays (no end-of-stream flag, positions far from 0,
# a clip cut from a longer stream); and false_starts, a clip and then false page starts up to the 1 MiB
# a sound file may hold, each claiming a body of some 56 KB (a page scan that works out the checksum of
# every claimed body takes seconds over it; the decoder must take one pass).
#
#   fuzz/audio/make_ogg_seeds.py ENCODER OUT_DIR
#
# ENCODER is the test encoder program (build-test/tests/test_ogg_encoder). Deterministic: the same
# encoder makes the same files. The crash-* files beside them are inputs the fuzz target found, kept as
# they were; this script leaves them alone.
import math
import os
import random
import struct
import subprocess
import sys
import tempfile


def crc_table():
    table = []
    for i in range(256):
        r = i << 24
        for _ in range(8):
            r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else (r << 1)
        table.append(r & 0xFFFFFFFF)
    return table


CRC = crc_table()


def page_crc(page):
    c = 0
    for b in page:
        c = ((c << 8) ^ CRC[((c >> 24) & 0xFF) ^ b]) & 0xFFFFFFFF
    return c


def split_pages(data):
    """The file's pages as byte strings (stops at the first thing that is not a whole page)."""
    pages, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        nseg = data[at + 26]
        if at + 27 + nseg > len(data):
            break
        body = sum(data[at + 27:at + 27 + nseg])
        end = at + 27 + nseg + body
        if end > len(data):
            break
        pages.append(bytearray(data[at:end]))
        at = end
    return pages


def reseal(page):
    page[22:26] = b"\0\0\0\0"
    page[22:26] = struct.pack("<I", page_crc(page))
    return page


def tone(frames, channels, freq, amp=9000, rate=44100):
    out = bytearray()
    for i in range(frames):
        for c in range(channels):
            f = freq if c == 0 else freq / 2
            out += struct.pack("<h", int(round(amp * math.sin(2 * math.pi * f * i / rate))))
    return bytes(out)


def noise(frames, channels, seed):
    r = random.Random(seed)
    return b"".join(struct.pack("<h", r.randint(-12000, 12000)) for _ in range(frames * channels))


def false_starts(clip, size):
    """clip, then a capture pattern every 32 bytes whose header claims 255 segments of nearly 255 bytes
    (its own lacing bytes and the next patterns' are mostly 0xFF), up to size bytes: some 56 KB of body
    claimed at each. The same 32 bytes each time, so the file packs small in the repository."""
    fake = b"OggS\0\0" + b"\xff" * 26
    out = bytearray(clip)
    while len(out) < size:
        out += fake
    return bytes(out[:size])


def encode(encoder, pcm, channels, rate, serial, work):
    raw = os.path.join(work, "in.raw")
    out = os.path.join(work, "out.ogg")
    with open(raw, "wb") as f:
        f.write(pcm)
    subprocess.run([encoder, raw, out, str(channels), str(rate), str(serial)], check=True)
    with open(out, "rb") as f:
        return f.read()


def main():
    encoder, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    rnd = random.Random(29)
    with tempfile.TemporaryDirectory() as work:
        mono = encode(encoder, tone(2205, 1, 440), 1, 44100, 11, work)
        mono_link = encode(encoder, tone(4410, 1, 880), 1, 44100, 12, work)
        stereo = encode(encoder, tone(2205, 2, 660), 2, 44100, 22, work)
        other_rate = encode(encoder, tone(2400, 1, 440, rate=48000), 1, 48000, 33, work)
        silent = encode(encoder, b"", 1, 44100, 44, work)
        # Long enough for several audio pages, so a reader that seeks has somewhere to go.
        long_mono = encode(encoder, noise(22050, 1, 1), 1, 44100, 55, work)
        long_stereo = encode(encoder, noise(11025, 2, 2), 2, 44100, 66, work)
        # Several audio pages, each with a position of its own, for the valid shapes.
        paged = encode(encoder, noise(30000, 2, 4), 2, 44100, 77, work)
    seeds = {
        "mono": mono,
        "stereo": stereo,
        "rate48k": other_rate,
        "headers_only": silent,
        "long_mono": long_mono,
        "long_stereo": long_stereo,
        "chain_long": long_mono + mono,
        "chain_same": mono + mono_link,
        "chain_mixed": mono + stereo,
        "junk_after": mono + bytes(rnd.randrange(256) for _ in range(3000)),
        "false_starts": false_starts(mono, 1048576),
        "truncated_half": mono[: len(mono) // 2],
        "truncated_headers": mono[:200],
    }
    pages_m, pages_s = split_pages(long_mono), split_pages(long_stereo)
    # Bit flips inside pages, the checksum made valid again so the decoder sees them.
    for name, pages in (("flip_mono", pages_m), ("flip_stereo", pages_s)):
        for n in range(3):
            flipped = [bytearray(p) for p in pages]
            i = rnd.randrange(len(flipped))
            page = flipped[i]
            for _ in range(4):
                at = rnd.randrange(27, len(page))
                page[at] ^= 1 << rnd.randrange(8)
            reseal(page)
            seeds["%s_%d" % (name, n)] = b"".join(flipped)
    # Spliced: the headers of one file with the audio pages of the other, a page twice, pages swapped,
    # and a granule position far past the audio.
    seeds["splice_headers_mono_audio_stereo"] = b"".join(pages_m[:2] + pages_s[2:])
    seeds["splice_page_twice"] = b"".join(pages_m[:3] + pages_m[2:])
    if len(pages_m) > 3:
        swapped = pages_m[:2] + [pages_m[3], pages_m[2]] + pages_m[4:]
        seeds["splice_pages_swapped"] = b"".join(swapped)
    # Valid shapes the plain file reader plays: the last page without its end-of-stream flag, positions
    # that start far from 0, and a clip cut from a longer stream (the headers, then later pages).
    pages_p = split_pages(paged)
    no_end = [bytearray(p) for p in pages_p]
    no_end[-1][5] &= ~4
    reseal(no_end[-1])
    seeds["no_end_flag"] = b"".join(no_end)
    offset = [bytearray(p) for p in pages_p]
    for page in offset[2:]:
        page[6:14] = struct.pack("<q", struct.unpack("<q", bytes(page[6:14]))[0] + 20000000)
        reseal(page)
    seeds["positions_offset"] = b"".join(offset)
    seeds["paged_stereo"] = paged
    seeds["cut_from_longer"] = b"".join(pages_p[:2] + pages_p[3:])
    big_granule = [bytearray(p) for p in split_pages(mono)]
    big_granule[-1][6:14] = struct.pack("<q", 1 << 40)
    reseal(big_granule[-1])
    seeds["granule_far"] = b"".join(big_granule)
    for name, data in sorted(seeds.items()):
        with open(os.path.join(out_dir, name + ".ogg"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
