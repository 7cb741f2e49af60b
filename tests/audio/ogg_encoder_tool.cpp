// ogg_encoder_tool.cpp - makes an Ogg Vorbis file from raw PCM for the audio tests. It links the reference
// encoder (libvorbisenc), so it is its own program: a binary that also linked the client's integer
// decoder would have two libraries defining the same Vorbis symbols.
//
//   test_ogg_encoder IN.raw OUT.ogg CHANNELS RATE [SERIAL]
//
// IN.raw holds signed 16-bit little-endian samples, interleaved when CHANNELS is 2. Exit status 0 when
// OUT.ogg was written, 1 otherwise (with why on standard error).
#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static void write_page(FILE *out, const ogg_page &page)
{
    fwrite(page.header, 1, (size_t)page.header_len, out);
    fwrite(page.body, 1, (size_t)page.body_len, out);
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: %s IN.raw OUT.ogg CHANNELS RATE [SERIAL]\n", argv[0]);
        return 1;
    }
    int channels = atoi(argv[3]);
    long rate = atol(argv[4]);
    int serial = argc > 5 ? atoi(argv[5]) : 1234;
    if (channels < 1 || channels > 2 || rate < 8000 || rate > 192000) {
        fprintf(stderr, "bad channels or rate\n");
        return 1;
    }
    FILE *in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    std::vector<int16_t> pcm;
    unsigned char b[2];
    while (fread(b, 1, 2, in) == 2) pcm.push_back((int16_t)(uint16_t)(b[0] | (b[1] << 8)));
    fclose(in);
    FILE *out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 1;
    }

    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) {
        fprintf(stderr, "vorbis_encode_init_vbr failed\n");
        return 1;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page og;
    while (ogg_stream_flush(&os, &og) != 0) write_page(out, og);

    size_t frames = pcm.size() / (size_t)channels;
    size_t done = 0;
    bool eos = false;
    while (!eos) {
        size_t n = frames - done < 1024 ? frames - done : 1024;
        if (n > 0) {
            float **buf = vorbis_analysis_buffer(&vd, (int)n);
            for (size_t i = 0; i < n; i++)
                for (int c = 0; c < channels; c++)
                    buf[c][i] = (float)pcm[(done + i) * (size_t)channels + (size_t)c] / 32768.0f;
            vorbis_analysis_wrote(&vd, (int)n);
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    write_page(out, og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og) != 0) write_page(out, og);
            eos = true;
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (fclose(out) != 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
