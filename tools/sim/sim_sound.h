// sim_sound.h - the sim's sound pack: short Ogg Vorbis files made from synthesised tones at start,
// and the gzip-compressed manifest that lists them ("hash size name" lines, SHA-256 hashes).
#pragma once

#include <string>
#include <vector>

namespace sim {

struct sound_file {
    std::string name;   // path below the remote folder, for example "combat/hit1.ogg"
    std::string data;   // the Ogg Vorbis file
    std::string hash;   // lower-case hexadecimal SHA-256 of data
};

struct sound_pack {
    std::vector<sound_file> files;
    std::string manifest_gz;   // gzip of the manifest text
    std::string manifest_text; // the manifest before compression
};

// Builds the whole pack (a handful of tones, 44100 Hz mono, well under a second each).
// 1 on success, 0 with why in err.
int make_sound_pack(sound_pack &pack, std::string &err);

// The sound names the world plays (the file names without ".ogg"), for the "sound" records.
extern const char *const sound_names[];
extern const int sound_name_count;

}  // namespace sim
