// sound_limits.h - the bounds on sound-pack files and on the decoded sounds kept in memory: one place for
// the decoder, the sound registry and the pack's updater (which refuses larger files in the manifest and
// stops a download at the file limit).
#pragma once

// Bytes of one sound file, at most. The largest sound the client plays is ten seconds of 44100 Hz stereo
// (XIRR_SOUND_DECODE_LIMIT); the reference encoder at its highest quality makes 652 KB of ten seconds of
// stereo white noise, the hardest signal there is. 1 MiB holds that with a third to spare for headers and
// comments. A larger file cannot be a sound the client would play; refused, it is never read whole.
#define XIRR_SOUND_FILE_MAX 1048576

// Decoded bytes of one sound, at most: ten seconds of 44100 Hz stereo 16-bit sound.
#define XIRR_SOUND_DECODE_LIMIT 1764000

// Decoded bytes the sound registry keeps in memory at once; the least recently played sounds beyond it
// are freed (never one that a player still reads) and decoded again when next asked for. 64 MiB is 36
// sounds of the longest kind, or about 380 one-second stereo sounds and 760 mono ones: more than a
// session plays in turn, where the 4,096 sounds the registry may name would take 7 GB decoded.
#define XIRR_SOUND_CACHE_BUDGET (64LL * 1024 * 1024)
