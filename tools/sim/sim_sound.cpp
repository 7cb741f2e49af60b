// sim_sound.cpp - synthesised Ogg Vorbis sound pack and its gzip manifest for morvane-sim
// (see sim_sound.h). The encoder is the reference libvorbisenc; only the sim links it.
#include "sim_sound.h"

#include <cmath>
#include <cstring>
#include <openssl/evp.h>
#include <vorbis/vorbisenc.h>
#include <zlib.h>

namespace sim {

// One tone recipe: frequency sweep, length and a little noise for percussive sounds.
struct tone_recipe {
    const char *name;
    double f_start, f_end;  // Hz
    double seconds;
    double noise;           // 0..1 share of noise
};

// The recipes are encoded in table order. That order sets each file's seed (1, 2, …) and the order
// of the manifest lines.
static const tone_recipe recipes[] = {
    {"combat/hit1", 220.0, 110.0, 0.25, 0.5},
    {"combat/miss", 900.0, 600.0, 0.20, 0.3},
    {"combat/death", 330.0, 80.0, 0.60, 0.2},
    {"ambient/bell", 880.0, 880.0, 0.70, 0.0},
    {"ui/chime", 660.0, 990.0, 0.30, 0.0},
    {"movement/step", 120.0, 90.0, 0.12, 0.8},
};

// The list holds the same six names as recipes, in the same order.
const char *const sound_names[] = {"combat/hit1", "combat/miss", "combat/death", "ambient/bell", "ui/chime",
                                   "movement/step"};
const int sound_name_count = (int)(sizeof sound_names / sizeof sound_names[0]);

static void append_page(std::string &out, const ogg_page &page)
{
    out.append((const char *)page.header, (size_t)page.header_len);
    out.append((const char *)page.body, (size_t)page.body_len);
}

static int encode_tone(const tone_recipe &r, uint32_t seed, std::string &out, std::string &err)
{
    const int rate = 44100;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // The stream is one channel at 44100 Hz with variable bitrate at quality 0.1. Only this
    // failure returns 0 from encode_tone, and pages are appended to whatever out already holds.
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.1f) != 0) {
        vorbis_info_clear(&vi);
        err = "vorbis_encode_init_vbr failed";
        return 0;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "morvane-sim");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // The seed serves as the Ogg stream serial number and, below, as the start of the noise
    // generator, so every sound in the pack gets a distinct serial.
    ogg_stream_init(&os, (int)seed);

    ogg_packet header, header_comm, header_code;
    vorbis_analysis_headerout(&vd, &vc, &header, &header_comm, &header_code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &header_comm);
    ogg_stream_packetin(&os, &header_code);
    ogg_page og;
    // The three header packets are flushed onto their own pages before any audio, so the audio
    // always begins on a fresh page.
    while (ogg_stream_flush(&os, &og) != 0)
        append_page(out, og);

    // This is the sample count. For example, combat/hit1 lasts 0.25 s, giving 11025 samples: ten
    // blocks of 1024, then 785, then a pass with n = 0 that marks the end.
    const long total = (long)(r.seconds * rate);
    const long block = 1024;
    double phase = 0.0;
    // The noise comes from a linear congruential generator, stepped once per sample.
    uint32_t noise_state = seed * 2654435761u + 1;
    long done = 0;
    bool eos = false;
    while (!eos) {
        long n = total - done < block ? total - done : block;
        if (n > 0) {
            float **buf = vorbis_analysis_buffer(&vd, (int)n);
            for (long i = 0; i < n; i++) {
                double t = (double)(done + i) / rate;
                double frac = t / r.seconds;
                // The frequency moves linearly from f_start to f_end. Because the phase is
                // accumulated instead of computed from t, the sweep has no jumps.
                double f = r.f_start + (r.f_end - r.f_start) * frac;
                phase += 2.0 * M_PI * f / rate;
                noise_state = noise_state * 1664525u + 1013904223u;
                // The top 24 bits of the state, divided by 2^23, give a value in [0, 2).
                // Subtracting 1 maps it into [-1, 1).
                double noise = ((double)(noise_state >> 8) / 8388608.0) - 1.0;
                // The envelope rises linearly over the first 1% of the sound, then decays
                // exponentially to e^-4 (about 0.018) at the end. The mix is then scaled to a peak
                // of 0.6.
                double env = std::exp(-4.0 * frac) * (frac < 0.01 ? frac / 0.01 : 1.0);
                buf[0][i] = (float)(0.6 * env * ((1.0 - r.noise) * std::sin(phase) + r.noise * noise));
            }
            vorbis_analysis_wrote(&vd, (int)n);
            done += n;
        } else {
            // Writing zero samples tells the encoder that the input has ended.
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos) {
                    if (ogg_stream_pageout(&os, &og) == 0)
                        break;
                    append_page(out, og);
                    // The page carrying the end-of-stream flag is the last one, and it ends the
                    // loop.
                    if (ogg_page_eos(&og))
                        eos = true;
                }
            }
        }
        // If the encoder produced no end-of-stream page, whatever is buffered is flushed and the
        // loop ends anyway.
        if (n <= 0 && !eos) {
            // Everything written and flushed: force out what is left.
            while (ogg_stream_flush(&os, &og) != 0)
                append_page(out, og);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return 1;
}

static std::string sha256_hex(const std::string &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; i++) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

static int gzip_text(const std::string &in, std::string &out)
{
    z_stream zs;
    memset(&zs, 0, sizeof zs);
    // Compression level 9 is used, and window bits of 15 + 16 make zlib write a gzip wrapper
    // instead of a zlib one.
    if (deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    // The buffer is sized to deflateBound plus slack, so a single Z_FINISH call finishes the
    // stream. Only a result of Z_STREAM_END counts as success.
    out.resize(deflateBound(&zs, (uLong)in.size()) + 64);
    zs.next_in = (Bytef *)in.data();
    zs.avail_in = (uInt)in.size();
    zs.next_out = (Bytef *)&out[0];
    zs.avail_out = (uInt)out.size();
    int r = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return r == Z_STREAM_END;
}

// If a tone fails, the call returns 0 with the files made so far still in pack.files. Each
// manifest line reads "<64 hex digits> <byte size> combat/hit1.ogg".
int make_sound_pack(sound_pack &pack, std::string &err)
{
    pack.files.clear();
    uint32_t seed = 1;
    for (const tone_recipe &r : recipes) {
        sound_file f;
        f.name = std::string(r.name) + ".ogg";
        if (!encode_tone(r, seed++, f.data, err))
            return 0;
        f.hash = sha256_hex(f.data);
        pack.files.push_back(f);
    }
    pack.manifest_text.clear();
    for (const sound_file &f : pack.files)
        pack.manifest_text += f.hash + " " + std::to_string(f.data.size()) + " " + f.name + "\n";
    if (!gzip_text(pack.manifest_text, pack.manifest_gz)) {
        err = "cannot compress the manifest";
        return 0;
    }
    return 1;
}

}  // namespace sim
