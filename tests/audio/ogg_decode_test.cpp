// ogg_decode_test.cpp - whole-file decoding of Ogg files made at test time (mono, stereo, other rates,
// too long, chained, damaged, not Ogg at all, a FIFO, a link, junk around the pages, the file size limit,
// pages that lie about the length), the shapes of valid files checked against Tremor's own file reader
// on the same bytes, the fuzz corpus (inputs that once crashed the decoder among them) decoded under the
// sanitizers, and the fades of a clip's ends.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "audio_fixture.h"
#include "ogg_decode.h"
#include "plain_reader.h"
#include "sound_limits.h"

namespace {

std::string file_in_home(const std::string &name) { return qtest::path(name); }

struct clip_holder {
    decoded_clip clip;
    ~clip_holder() { free(clip.data); }
};

int16_t sample_at(const decoded_clip &c, int64_t index)
{
    return (int16_t)(uint16_t)(c.data[index * 2] | (c.data[index * 2 + 1] << 8));
}

// ---- [pages of a file, rewritten with a good checksum] ------------------------------------------

// The whole pages of an Ogg file, in order (stops at the first thing that is not one).
std::vector<std::string> split_pages(const std::string &bytes)
{
    std::vector<std::string> pages;
    size_t at = 0;
    while (at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0) {
        size_t segments = (uint8_t)bytes[at + 26], length = 27 + segments;
        if (at + length > bytes.size()) break;
        for (size_t i = 0; i < segments; i++) length += (uint8_t)bytes[at + 27 + i];
        if (at + length > bytes.size()) break;
        pages.push_back(bytes.substr(at, length));
        at += length;
    }
    return pages;
}

std::string join(const std::vector<std::string> &pages, size_t from = 0, size_t to = SIZE_MAX)
{
    std::string out;
    for (size_t i = from; i < pages.size() && i < to; i++) out += pages[i];
    return out;
}

// The page's checksum worked out again, bit by bit (CRC-32, polynomial 0x04C11DB7, initial value 0).
void reseal(std::string &page)
{
    for (int i = 0; i < 4; i++) page[22 + i] = 0;
    uint32_t crc = 0;
    for (char c : page) {
        crc ^= (uint32_t)(uint8_t)c << 24;
        for (int b = 0; b < 8; b++) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; i++) page[22 + i] = (char)(crc >> (8 * i));
}

int64_t granule_of(const std::string &page)
{
    uint64_t g = 0;
    for (int i = 7; i >= 0; i--) g = (g << 8) | (uint8_t)page[6 + i];
    return (int64_t)g;
}

void set_granule(std::string &page, int64_t granule)
{
    for (int i = 0; i < 8; i++) page[6 + i] = (char)((uint64_t)granule >> (8 * i));
    reseal(page);
}

void set_serial(std::string &page, uint32_t serial)
{
    for (int i = 0; i < 4; i++) page[14 + i] = (char)(serial >> (8 * i));
    reseal(page);
}

std::string encoded(const std::string &name, const std::string &pcm, int channels, int serial = 1234)
{
    std::string path = file_in_home(name);
    EXPECT_TRUE(atest::encode_ogg(pcm, channels, 44100, path, serial)) << name;
    return qtest::read_file(path);
}

// Noise: many audio pages, each ending in a position of its own.
std::string noise_pcm(int frames, int channels, uint32_t seed)
{
    std::string out((size_t)frames * (size_t)channels * 2, '\0');
    for (char &c : out) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
    return out;
}

}  // namespace

TEST(OggDecode, GoodFilesDecodeWholeToTheirLength)
{
    struct row { const char *name; int channels, rate, frames; } rows[] = {
        {"mono.ogg", 1, 44100, 22050},
        {"stereo.ogg", 2, 44100, 11025},
        {"rate48k.ogg", 1, 48000, 4800},  // decodes; the sound pack refuses the rate, not the decoder
    };
    for (const row &r : rows) {
        std::string path = file_in_home(r.name);
        ASSERT_TRUE(atest::encode_ogg(atest::sine_pcm(r.frames, r.channels, 440, 12000, r.rate), r.channels, r.rate, path));
        clip_holder h;
        ASSERT_EQ(XIRR_OGG_DECODED, xirr_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &h.clip)) << r.name;
        EXPECT_EQ(r.rate, h.clip.rate) << r.name;
        EXPECT_EQ(r.channels, h.clip.channels) << r.name;
        EXPECT_EQ(r.frames * r.channels * 2, h.clip.size) << r.name;
        // Lossy, but the tone is there: the peak is near the amplitude encoded.
        int peak = 0;
        for (int64_t i = 0; i < h.clip.size / 2; i++) peak = std::max(peak, std::abs((int)sample_at(h.clip, i)));
        EXPECT_GT(peak, 10000) << r.name;
        EXPECT_LT(peak, 14000) << r.name;
    }
}

TEST(OggDecode, StereoKeepsItsChannelsApart)
{
    // Left loud, right silent.
    std::string pcm;
    std::string mono = atest::sine_pcm(8820, 1, 1000, 15000);
    for (size_t i = 0; i + 1 < mono.size(); i += 2) pcm += mono.substr(i, 2) + std::string("\0\0", 2);
    std::string path = file_in_home("left.ogg");
    ASSERT_TRUE(atest::encode_ogg(pcm, 2, 44100, path));
    clip_holder h;
    ASSERT_EQ(XIRR_OGG_DECODED, xirr_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &h.clip));
    int left = 0, right = 0;
    for (int64_t i = 0; i + 1 < h.clip.size / 2; i += 2) {
        left = std::max(left, std::abs((int)sample_at(h.clip, i)));
        right = std::max(right, std::abs((int)sample_at(h.clip, i + 1)));
    }
    EXPECT_GT(left, 12000);
    EXPECT_LT(right, 1500);
}

TEST(OggDecode, RefusalsTable)
{
    std::string good = file_in_home("good.ogg");
    ASSERT_TRUE(atest::encode_ogg(atest::sine_pcm(44100, 1, 440, 8000), 1, 44100, good));
    std::string bytes = qtest::read_file(good);
    ASSERT_GT(bytes.size(), 2000u);

    // Ten seconds of stereo and one frame more, against the sound pack's limit.
    std::string too_long = file_in_home("too_long.ogg");
    ASSERT_TRUE(atest::encode_ogg(atest::sine_pcm(441001, 2, 440, 8000), 2, 44100, too_long));
    std::string not_ogg = file_in_home("not_ogg.ogg");
    ASSERT_TRUE(qtest::write_file(not_ogg, std::string(4000, 'x')));
    std::string empty = file_in_home("empty.ogg");
    ASSERT_TRUE(qtest::write_file(empty, ""));
    // Headers only: a stream of no samples.
    std::string silent = file_in_home("no_samples.ogg");
    ASSERT_TRUE(atest::encode_ogg("", 1, 44100, silent));
    std::string fifo = file_in_home("fifo.ogg");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string link = file_in_home("link.ogg");
    ASSERT_EQ(0, symlink(good.c_str(), link.c_str()));
    std::string dir = file_in_home("dir.ogg");
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));

    struct row { std::string path; int64_t limit; int result; } rows[] = {
        {good, 1764000, XIRR_OGG_DECODED},
        {good, 88199, XIRR_OGG_TOO_LARGE},  // one byte short of the whole clip
        {good, 88200, XIRR_OGG_DECODED},
        {good, 1023, XIRR_OGG_TOO_LARGE},
        {too_long, 1764000, XIRR_OGG_TOO_LARGE},
        {not_ogg, 1764000, XIRR_OGG_BAD_FORMAT},
        {empty, 1764000, XIRR_OGG_BAD_FORMAT},
        {silent, 1764000, XIRR_OGG_BAD_FORMAT},
        {file_in_home("missing.ogg"), 1764000, XIRR_OGG_CANNOT_OPEN},
        {fifo, 1764000, XIRR_OGG_CANNOT_OPEN},  // would block a reader forever
        {link, 1764000, XIRR_OGG_CANNOT_OPEN},
        {dir, 1764000, XIRR_OGG_CANNOT_OPEN},
    };
    for (const row &r : rows) {
        clip_holder h;
        EXPECT_EQ(r.result, xirr_ogg_decode_from_file_to_memory(r.path.c_str(), r.limit, &h.clip)) << r.path << " " << r.limit;
        if (r.result != XIRR_OGG_DECODED) {
            EXPECT_EQ(nullptr, h.clip.data) << r.path;
        }
    }
}

// A page lost where the samples already run (its checksum broken) is a bitstream error, as it is for
// the plain reader; so is damage to the headers, or a file cut inside them.
TEST(OggDecode, DamagedOrCutFilesAreBadAndLeaveNothingAllocated)
{
    std::string bytes = encoded("good.ogg", noise_pcm(60000, 1, 5), 1);
    std::vector<std::string> pages = split_pages(bytes);
    ASSERT_GE(pages.size(), 6u);  // two of headers, then audio: the middle one has samples before it
    auto damaged = [&](size_t page) {
        std::vector<std::string> out = pages;
        for (size_t i = 40; i < 104; i++) out[page][i] = (char)(out[page][i] ^ 0x5A);
        return join(out);
    };
    struct row { const char *name; std::string bytes; } rows[] = {
        {"an audio page in the middle damaged", damaged(pages.size() / 2)},
        {"the setup header damaged", damaged(1)},
        {"cut inside the headers", bytes.substr(0, pages[0].size() + pages[1].size() / 2)},
    };
    for (const row &r : rows) {
        std::string pcm;
        int rate = 0, channels = 0;
        EXPECT_EQ(XIRR_OGG_BAD_FORMAT, atest::plain_read(r.bytes, 1764000, &pcm, &rate, &channels)) << r.name;
        std::string path = file_in_home("damaged.ogg");
        ASSERT_TRUE(qtest::write_file(path, r.bytes));
        clip_holder h;
        EXPECT_EQ(XIRR_OGG_BAD_FORMAT, xirr_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &h.clip)) << r.name;
        EXPECT_EQ(nullptr, h.clip.data) << r.name;
    }
}

// Files the plain reader played, in the shapes a sound pack may hold them: each decodes to the very
// samples, rate, channel count and length that Tremor's own file reader gives for the same bytes. A
// link whose last page lacks the end-of-stream flag is warned about once, and decoded.
TEST(OggDecode, ValidShapesDecodeAsTheReferenceReaderReadsThem)
{
    std::string stereo = encoded("stereo.ogg", atest::sine_pcm(22050, 2, 440, 12000), 2);
    std::string mono = encoded("mono.ogg", atest::sine_pcm(44100, 1, 440, 12000), 1);
    std::string noise = encoded("noise.ogg", noise_pcm(100000, 2, 3), 2);
    std::vector<std::string> noise_pages = split_pages(noise), mono_pages = split_pages(mono);
    ASSERT_GT(noise_pages.size(), 8u);
    ASSERT_EQ(3u, mono_pages.size());  // two pages of headers, one of audio

    // Without the end-of-stream flag the decoder cannot tell where the last block stops, and gives
    // more than the length.
    std::vector<std::string> no_end = noise_pages;
    no_end.back()[5] = (char)(no_end.back()[5] & ~4);
    reseal(no_end.back());
    // Positions 20,000,000 along, as a clip cut from a longer stream has them: the length is still
    // what the clip holds.
    auto shifted = [](std::vector<std::string> pages) {
        for (size_t i = 2; i < pages.size(); i++) set_granule(pages[i], granule_of(pages[i]) + 20000000);
        return join(pages);
    };
    // Another stream's first page ahead of the Vorbis stream's.
    std::string other("OggS\0\x02\0\0\0\0\0\0\0\0\x63\0\0\0\0\0\0\0\0\0\0\0\x01\x08" "fishead\0", 36);
    reseal(other);

    struct row { const char *name; std::string bytes; int64_t size; int warned; } rows[] = {
        {"plain", stereo, 88200, 0},
        {"last page without the end-of-stream flag", join(no_end), 400000, 1},
        {"positions that start at an offset", shifted(noise_pages), 400000, 0},
        // The start is worked out from the packets of the first audio page, here also the last.
        {"the only audio page far along", shifted(mono_pages), -1, 0},
        // The headers, then the audio pages from the fifth on: the page numbers jump once.
        {"cut from a longer stream", join(noise_pages, 0, 2) + join(noise_pages, 6), -1, 0},
        {"cut short inside a page", noise.substr(0, noise.size() * 2 / 3), -1, 1},
        {"another stream's first page ahead", other + mono, 88200, 0},
        // One serial throughout: one link to the reader, which stops at the first copy's length.
        {"a file appended to itself", mono + mono, 88200, 0},
    };
    for (const row &r : rows) {
        std::string pcm;
        int rate = 0, channels = 0;
        ASSERT_EQ(0, atest::plain_read(r.bytes, 1764000, &pcm, &rate, &channels)) << r.name;
        ASSERT_GT(pcm.size(), 0u) << r.name;
        if (r.size >= 0) {
            EXPECT_EQ(r.size, (int64_t)pcm.size()) << r.name;
        }
        std::string path = file_in_home("shape.ogg");
        ASSERT_TRUE(qtest::write_file(path, r.bytes));
        int warnings = atest::log_count("ends without its last page");
        clip_holder h;
        ASSERT_EQ(XIRR_OGG_DECODED, xirr_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &h.clip)) << r.name;
        EXPECT_EQ(rate, h.clip.rate) << r.name;
        EXPECT_EQ(channels, h.clip.channels) << r.name;
        ASSERT_EQ(pcm.size(), (size_t)h.clip.size) << r.name;
        EXPECT_EQ(0, memcmp(pcm.data(), h.clip.data, pcm.size())) << r.name;
        EXPECT_EQ(r.warned, atest::log_count("ends without its last page") - warnings) << r.name;
    }
}

TEST(OggDecode, ChainedStreams)
{
    std::string a = file_in_home("a.ogg"), b = file_in_home("b.ogg"), s = file_in_home("s.ogg");
    ASSERT_TRUE(atest::encode_ogg(atest::sine_pcm(11025, 1, 440, 8000), 1, 44100, a, 11));
    ASSERT_TRUE(atest::encode_ogg(atest::sine_pcm(22050, 1, 880, 8000), 1, 44100, b, 22));
    ASSERT_TRUE(atest::encode_ogg(atest::sine_pcm(11025, 2, 440, 8000), 2, 44100, s, 33));
    // Same format in every link: the whole chain is one clip.
    std::string same = file_in_home("chain_same.ogg");
    ASSERT_TRUE(qtest::write_file(same, qtest::read_file(a) + qtest::read_file(b)));
    clip_holder h;
    ASSERT_EQ(XIRR_OGG_DECODED, xirr_ogg_decode_from_file_to_memory(same.c_str(), 1764000, &h.clip));
    EXPECT_EQ((11025 + 22050) * 2, h.clip.size);
    EXPECT_EQ(1, h.clip.channels);
    // A link that changes the channel count cannot be played as one clip.
    std::string mixed = file_in_home("chain_mixed.ogg");
    ASSERT_TRUE(qtest::write_file(mixed, qtest::read_file(a) + qtest::read_file(s)));
    clip_holder m;
    EXPECT_EQ(XIRR_OGG_BAD_FORMAT, xirr_ogg_decode_from_file_to_memory(mixed.c_str(), 1764000, &m.clip));
    EXPECT_EQ(nullptr, m.clip.data);
    // As many links as a sound file may have, and one more: each a copy of the first with a serial of
    // its own.
    std::vector<std::string> pages = split_pages(qtest::read_file(a));
    auto links = [&](int n) {
        std::string out;
        for (int i = 0; i < n; i++) {
            for (std::string page : pages) {
                set_serial(page, 100 + (uint32_t)i);
                out += page;
            }
        }
        return out;
    };
    std::string most = file_in_home("chain_most.ogg"), over = file_in_home("chain_over.ogg");
    ASSERT_TRUE(qtest::write_file(most, links(XIRR_OGG_MAX_LINKS)));
    ASSERT_TRUE(qtest::write_file(over, links(XIRR_OGG_MAX_LINKS + 1)));
    clip_holder full, refused;
    ASSERT_EQ(XIRR_OGG_DECODED, xirr_ogg_decode_from_file_to_memory(most.c_str(), 1764000, &full.clip));
    EXPECT_EQ(XIRR_OGG_MAX_LINKS * 11025 * 2, full.clip.size);
    EXPECT_EQ(XIRR_OGG_BAD_FORMAT, xirr_ogg_decode_from_file_to_memory(over.c_str(), 1764000, &refused.clip));
    EXPECT_EQ(nullptr, refused.clip.data);
}

// Bytes that are not pages around a whole clip (a pack file with junk appended, or inside) are ignored:
// the clip decodes to its length. Junk full of false page starts costs a scan, no more. The file size
// limit holds for the bytes on disk, junk included.
TEST(OggDecode, JunkAfterTheLastPageIsIgnoredUpToTheFileLimit)
{
    std::string clip_path = file_in_home("clip.ogg");
    ASSERT_TRUE(atest::encode_ogg(atest::sine_pcm(11025, 1, 440, 8000), 1, 44100, clip_path));
    std::string clip = qtest::read_file(clip_path);
    uint32_t seed = 5;
    auto noise = [&seed](size_t n) {
        std::string out(n, '\0');
        for (char &c : out) c = (char)((seed = seed * 1103515245u + 12345u) >> 16);
        return out;
    };
    // A false page start every 64 bytes, each claiming a full-size page whose checksum cannot hold.
    std::string captures;
    while (captures.size() < 200000) {
        std::string fake = std::string("OggS\0\0", 6) + noise(20) + std::string(1, (char)255) + std::string(255, (char)255);
        captures += fake.substr(0, 64);
    }
    struct row { const char *name; std::string bytes; int result; } rows[] = {
        {"noise", clip + noise(300000), XIRR_OGG_DECODED},
        {"false page starts", clip + captures, XIRR_OGG_DECODED},
        {"zeros", clip + std::string(100000, '\0'), XIRR_OGG_DECODED},
        {"up to the limit", clip + noise(XIRR_SOUND_FILE_MAX - clip.size()), XIRR_OGG_DECODED},
        {"one byte over the limit", clip + noise(XIRR_SOUND_FILE_MAX + 1 - clip.size()), XIRR_OGG_TOO_LARGE},
        {"junk first", noise(5000) + clip, XIRR_OGG_DECODED},
        {"junk between the headers and the audio",
         join(split_pages(clip), 0, 2) + noise(3000) + captures.substr(0, 3000) + join(split_pages(clip), 2),
         XIRR_OGG_DECODED},
    };
    for (const row &r : rows) {
        std::string path = file_in_home("junk.ogg");
        ASSERT_TRUE(qtest::write_file(path, r.bytes));
        clip_holder h;
        ASSERT_EQ(r.result, xirr_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &h.clip)) << r.name;
        if (r.result == XIRR_OGG_DECODED) {
            EXPECT_EQ(11025 * 2, h.clip.size) << r.name;
            EXPECT_EQ(1, h.clip.channels) << r.name;
        }
    }
    EXPECT_TRUE(qtest::log_has("holds 1048577 bytes, more than the 1048576 a sound file may."));
}

// The length the pages claim is what is checked against the limit before decoding; pages that claim
// less than they hold give what they claim, pages that claim more give what they hold: what the plain
// reader gives in each case.
TEST(OggDecode, PagesThatLieAboutTheLength)
{
    std::vector<std::string> pages = split_pages(encoded("lie.ogg", noise_pcm(60000, 1, 9), 1));
    ASSERT_GT(pages.size(), 5u);
    ASSERT_EQ(60000, granule_of(pages.back()));
    // Claiming more, the last block comes whole: up to one long block's frames past the truth.
    struct row { int64_t granule; int result; int32_t min_size, max_size; } rows[] = {
        {60000, XIRR_OGG_DECODED, 120000, 120000},         // the truth (the checksum code is right)
        {1000, XIRR_OGG_DECODED, 2000, 2000},              // claims less: cut there
        {800000, XIRR_OGG_DECODED, 120000, 120000 + 4096}, // claims more, within the limit: what it holds
        {(int64_t)1 << 40, XIRR_OGG_TOO_LARGE, 0, 0},      // claims more than the limit: refused undecoded
        {-5, XIRR_OGG_BAD_FORMAT, 0, 0},
    };
    std::string path = file_in_home("lie.ogg");
    for (const row &r : rows) {
        std::vector<std::string> lying = pages;
        set_granule(lying.back(), r.granule);
        std::string bytes = join(lying);
        ASSERT_TRUE(qtest::write_file(path, bytes));
        clip_holder h;
        EXPECT_EQ(r.result, xirr_ogg_decode_from_file_to_memory(path.c_str(), 1764000, &h.clip)) << r.granule;
        EXPECT_GE(h.clip.size, r.min_size) << r.granule;
        EXPECT_LE(h.clip.size, r.max_size) << r.granule;
        std::string pcm;
        int rate = 0, channels = 0;
        int reference = atest::plain_read(bytes, 1764000, &pcm, &rate, &channels);
        if (r.result == XIRR_OGG_DECODED) {
            ASSERT_EQ(0, reference) << r.granule;
            ASSERT_EQ(pcm.size(), (size_t)h.clip.size) << r.granule;
            EXPECT_EQ(0, memcmp(pcm.data(), h.clip.data, pcm.size())) << r.granule;
        } else if (r.result == XIRR_OGG_TOO_LARGE) {
            EXPECT_EQ(XIRR_OGG_TOO_LARGE, reference) << r.granule;
        }
    }
}

// Every file of the fuzz target's corpus: real sounds, cut, bit-flipped, spliced, and the inputs that
// made the decoder divide by zero while it still seeked right after opening. Under the sanitizers a
// fault is a crash; here each file decodes or is refused, with nothing left allocated when refused.
TEST(OggDecode, FuzzCorpusIncludingInputsThatOnceCrashed)
{
    std::string dir = std::string(QUILLET_SOURCE_DIR) + "/fuzz/corpus/ogg_decode";
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(nullptr, d) << dir;
    int files = 0, crashers = 0;
    while (struct dirent *entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name[0] == '.') continue;
        files++;
        crashers += name.compare(0, 6, "crash-") == 0;
        clip_holder h;
        int result = xirr_ogg_decode_from_file_to_memory((dir + "/" + name).c_str(), 1764000, &h.clip);
        EXPECT_TRUE(result == XIRR_OGG_DECODED || result == XIRR_OGG_BAD_FORMAT || result == XIRR_OGG_TOO_LARGE) << name;
        if (result == XIRR_OGG_DECODED) {
            EXPECT_GT(h.clip.size, 0) << name;
            EXPECT_LE(h.clip.size, 1764000) << name;
        } else {
            EXPECT_EQ(nullptr, h.clip.data) << name;
        }
    }
    closedir(d);
    EXPECT_GT(files, 0);
    EXPECT_GT(crashers, 0) << "the inputs that crashed the decoder are kept in the corpus";
}

TEST(OggFade, EndsFadeOverFiveMillisecondsCountingInterleavedSamples)
{
    struct row { int channels; int samples; int faded; } rows[] = {
        {1, 1000, 220},
        {2, 2000, 441},
        {1, 221, 220},   // just long enough
        {1, 219, 0},     // shorter than the fade: untouched
        {2, 440, 0},     // 220 frames, fewer than the 441 samples' worth the fade needs
    };
    for (const row &r : rows) {
        std::vector<int16_t> pcm((size_t)r.samples, 1000);
        decoded_clip c;
        c.data = (uint8_t *)malloc(pcm.size() * 2);
        memcpy(c.data, pcm.data(), pcm.size() * 2);
        c.size = (int32_t)(pcm.size() * 2);
        c.rate = 44100;
        c.channels = r.channels;
        xirr_ogg_fade_in(&c, 5);
        xirr_ogg_fade_out(&c, 5);
        for (int i = 0; i < r.samples; i++) {
            int expect = 1000;
            if (r.faded && i < r.faded) expect = 1000 * i / r.faded;
            if (r.faded && r.samples - 1 - i < r.faded) expect = expect * (r.samples - 1 - i) / r.faded;
            ASSERT_EQ(expect, sample_at(c, i)) << "channels " << r.channels << " samples " << r.samples << " at " << i;
        }
        free(c.data);
    }
    // Negative samples truncate towards 0.
    int16_t neg[400];
    for (int16_t &v : neg) v = -1000;
    decoded_clip c;
    c.data = (uint8_t *)neg;
    c.size = (int32_t)sizeof neg;
    c.rate = 44100;
    c.channels = 1;
    xirr_ogg_fade_in(&c, 5);
    EXPECT_EQ(0, neg[0]);
    EXPECT_EQ(-4, neg[1]);  // -1000 * 1 / 220
    EXPECT_EQ(-1000, neg[220]);
}
