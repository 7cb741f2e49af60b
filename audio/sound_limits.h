// sound_limits.h - the size limit of one sound file, shared by the sound-pack updater (which never
// downloads a larger file) and the decoding side (which never opens one).
#pragma once

// A sound is a short effect: the decoder keeps at most ten seconds of 44.1 kHz stereo, and Vorbis at its
// highest quality (about 500 kbit/s) spends about 625 KB on that. 2 MiB leaves three times that room for
// headers and comments, and refuses junk that would take seconds to scan.
#define XIRR_SOUND_FILE_MAX_BYTES (2 * 1024 * 1024)
