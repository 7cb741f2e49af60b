// random.h - xirr_random, the program's own pseudo-random generator: lag-8 multiply-with-carry with a
// saved copy of its state, so a caller can rewind to its last seeding and replay the same sequence.
//
// Generators have no lock: each is used by one thread (the client's and the painters' by the main
// thread). A caller on another thread, or one that needs a repeatable sequence, keeps its own. The
// constructor is constexpr, so a static generator is constant initialised (no static constructor order).
#pragma once

#include <cstdint>

struct xirr_fixed_string;

class xirr_random {
public:
    // State A in both copies, index 0.
    constexpr xirr_random()
        : index(0), saved_index(0), saved_words{0x075BCD15u, 0x36DBBB70u, 0xE036180Fu, 0x863B2622u,
                                                0x57F36F19u, 0x8B808DA4u, 0x5F697CB3u, 0x49F49A76u},
          words{0x075BCD15u, 0x36DBBB70u, 0xE036180Fu, 0x863B2622u, 0x57F36F19u, 0x8B808DA4u, 0x5F697CB3u,
                0x49F49A76u},
          saved_carry(362436u), carry(362436u)
    {
    }

    // State A (reset) or state B (reset_second) in both copies, index 0.
    void reset();
    void reset_second();
    // reset, then mix_seed of each value in order, then the state is saved.
    void seed(uint32_t a);
    void seed(uint32_t a, uint32_t b);
    void seed(uint32_t a, uint32_t b, uint32_t c);
    // Mixes value into the current state (eight XORs of a linear congruential series, eight steps).
    // Nothing is reset or saved.
    void mix_seed(uint32_t value);
    // XORs value into words[0] and makes 17 steps; nothing is saved.
    void add_entropy(uint32_t value);
    // Mixes the microsecond clock and 32 bytes of /dev/urandom (when readable) into the current state.
    // Nothing is reset or saved.
    void seed_from_clock();
    // Returns to the point of the last seeding (or state A).
    void restore_seed();

    // One step: its 32-bit word.
    uint32_t next_u32();
    // One step: a value in [0, 1).
    double next_double();
    // An integer from 1 to n, for n at least 1 (one step; two when n is above 10000).
    int32_t roll(int32_t n);
    // The sum of count rolls of sides; 0 without drawing when count is not from 1 to 500. Summed in 64
    // bits, so large sides cannot overflow.
    int64_t dice(int32_t count, int32_t sides);
    // Appends count characters from "0".."9", "a".."v" (one step each; past 5999 characters dropped).
    void random_string_base32(xirr_fixed_string *out, int32_t count);

    // Fields, in this order (plain data; state words as the generator left them).
    int32_t index;            // state word used by the next step, 0..7
    int32_t saved_index;      // index at the last full seeding
    uint32_t saved_words[8];  // state words at the last full seeding
    uint32_t words[8];        // current state words
    uint32_t saved_carry;     // carry at the last full seeding
    uint32_t carry;           // current carry
};

// The client's generator (state A until start-up mixes the time in; main thread only).
// A float in [0, 1).
float random_float();
uint32_t random_u32();
// An integer from 0 to n - 1 for n from 1 to 32768 (computed in 64 bits: no overflow for larger n).
int32_t random_range(int32_t n);
void random_seed(uint32_t value);
// mix_seed of the current time in seconds; called once at start-up.
void random_seed_time();
void random_reset();

// The library's global generator: seeded from the clock and /dev/urandom on first use. Not locked.
int32_t xirr_random_roll(int32_t n);
int64_t xirr_random_dice(int32_t count, int32_t sides);
// Append count characters of "0".."9a".."f", of "0".."9a".."v", or of the base64 alphabet.
void xirr_random_hex_string(xirr_fixed_string *out, int32_t count);
void xirr_random_base32_string(xirr_fixed_string *out, int32_t count);
void xirr_random_base64_string(xirr_fixed_string *out, int32_t count);
// Loads state A into the global generator.
void xirr_random_reset_global();
