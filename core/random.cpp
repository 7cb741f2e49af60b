// random.cpp - the multiply-with-carry generator, its seeding, and the client's and library's global
// instances with their wrapper functions.
#include "random.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <ctime>

#include "base64.h"
#include "fixed_string.h"
#include "threads.h"

// The same words and carry as the constexpr constructor, so reset returns a used generator to the
// start of a fresh one.
static const uint32_t state_a[8] = {0x075BCD15u, 0x36DBBB70u, 0xE036180Fu, 0x863B2622u,
                                    0x57F36F19u, 0x8B808DA4u, 0x5F697CB3u, 0x49F49A76u};
static const uint32_t state_b[8] = {0x075BCD15u, 0x5B027B0Au, 0x7C46393Bu, 0x4E5F0378u,
                                    0x98BB0F51u, 0xDCE39116u, 0x01AF7CD7u, 0xBFB51364u};
#define RANDOM_START_CARRY 362436u
#define RANDOM_MULTIPLIER 809430660ull

static void load_state(xirr_random *r, const uint32_t *state)
{
    // Setting both copies makes restore_seed after a reset return to this same state.
    for (int k = 0; k < 8; k++) r->words[k] = r->saved_words[k] = state[k];
    r->index = r->saved_index = 0;
    r->carry = r->saved_carry = RANDOM_START_CARRY;
}

void xirr_random::reset() { load_state(this, state_a); }

void xirr_random::reset_second() { load_state(this, state_b); }

uint32_t xirr_random::next_u32()
{
    // Word times multiplier plus carry: the high 32 bits become the new carry, and the low 32 bits
    // replace the word and are returned. The sum stays below 2^64 because both factors and the
    // carry fit in 32 bits.
    uint64_t t = (uint64_t)words[index] * RANDOM_MULTIPLIER + carry;
    carry = (uint32_t)(t >> 32);
    words[index] = (uint32_t)t;
    index = (index + 1) & 7;
    return (uint32_t)t;
}

// The top 31 bits are scaled by 2^-31, so the largest result is (2^31 - 1) / 2^31, below 1.
double xirr_random::next_double() { return (double)(next_u32() >> 1) * (1.0 / 2147483648.0); }

void xirr_random::mix_seed(uint32_t value)
{
    // Each word is XORed with the next term of a linear congruential series started from value.
    // The eight steps after that carry the change into the carry word.
    uint32_t x = value * 1664525u + 1013904223u;
    for (int k = 0; k < 8; k++) {
        words[k] ^= x;
        x = x * 1664525u + 1013904223u;
    }
    for (int k = 0; k < 8; k++) next_u32();
}

static void save_state(xirr_random *r)
{
    for (int k = 0; k < 8; k++) r->saved_words[k] = r->words[k];
    r->saved_index = r->index;
    r->saved_carry = r->carry;
}

void xirr_random::seed(uint32_t a)
{
    // Resetting first makes equal arguments always give the same sequence, and saving lets
    // restore_seed replay it.
    reset();
    mix_seed(a);
    save_state(this);
}

void xirr_random::seed(uint32_t a, uint32_t b)
{
    reset();
    mix_seed(a);
    mix_seed(b);
    save_state(this);
}

void xirr_random::seed(uint32_t a, uint32_t b, uint32_t c)
{
    reset();
    mix_seed(a);
    mix_seed(b);
    mix_seed(c);
    save_state(this);
}

void xirr_random::add_entropy(uint32_t value)
{
    // Nothing is saved, so restore_seed still goes back to the last seeding.
    words[0] ^= value;
    for (int k = 0; k < 17; k++) next_u32();
}

// A byte taken as signed 8-bit and widened, as the seeding has always mixed them.
static uint32_t widen_signed_byte(uint8_t b) { return (uint32_t)(int32_t)(int8_t)b; }

void xirr_random::seed_from_clock()
{
    uint64_t now = (uint64_t)xirr_gettimeofday_useconds();
    // The eight bytes of the microsecond clock are mixed in one by one, low byte first, each
    // widened (0xFF becomes 0xFFFFFFFF).
    for (int i = 0; i < 8; i++) mix_seed(widen_signed_byte((uint8_t)(now >> (8 * i))));
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    // Without /dev/urandom the clock alone has been mixed in.
    if (fd < 0) return;
    uint8_t bytes[32];
    size_t got = 0;
    // Reads again after a short read and stops on an error or end of file.
    while (got < sizeof(bytes)) {
        ssize_t n = read(fd, bytes + got, sizeof(bytes) - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    // Bytes from a partial read are not mixed in at all.
    if (got == sizeof(bytes))
        for (uint8_t b : bytes) mix_seed(widen_signed_byte(b));
}

void xirr_random::restore_seed()
{
    for (int k = 0; k < 8; k++) words[k] = saved_words[k];
    index = saved_index;
    carry = saved_carry;
}

int32_t xirr_random::roll(int32_t n)
{
    uint32_t t1 = next_u32();
    // Above 10000 the top 16 bits of one word are XORed with a second word, and the 32-bit result
    // is scaled into [0, 1), times n, floored and increased by 1.
    if (n > 10000) {
        uint32_t t2 = next_u32();
        return 1 + (int32_t)std::floor((double)n * (double)((t1 >> 16) ^ t2) * (1.0 / 4294967296.0));
    }
    // 64-bit product: the same result as 32-bit arithmetic wherever that was defined.
    return 1 + (int32_t)(((int64_t)(t1 >> 16) * n) / 65536);
}

int64_t xirr_random::dice(int32_t count, int32_t sides)
{
    // A count outside 1..500 returns 0 without drawing.
    if (count < 1 || count > 500) return 0;
    int64_t sum = 0;
    for (int32_t i = 0; i < count; i++) sum += roll(sides);
    return sum;
}

void xirr_random::random_string_base32(xirr_fixed_string *out, int32_t count)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuv";
    if (!out) return;
    // Shifting right by 27 keeps the top 5 bits, an index from 0 to 31 into the 32 characters.
    for (int32_t i = 0; i < count; i++) out->append_char(alphabet[next_u32() >> 27]);
}

// ---- [the client's generator] -------------------------------------------------------------------

static constinit xirr_random client_generator;  // state A before any code runs

float random_float() { return (float)client_generator.next_double(); }

uint32_t random_u32() { return client_generator.next_u32(); }

// The low 16 bits times n, shifted right by 16: for n = 10 and 0xFFFF the result is 9.
int32_t random_range(int32_t n) { return (int32_t)(((int64_t)(client_generator.next_u32() & 0xFFFF) * n) >> 16); }

// Mixes into the current state without a reset or save, so restore_seed does not come back to this
// point.
void random_seed(uint32_t value) { client_generator.mix_seed(value); }

void random_seed_time() { client_generator.mix_seed((uint32_t)time(nullptr)); }

void random_reset() { client_generator.reset(); }

// ---- [the library's global generator] -----------------------------------------------------------

// Created on first use (thread-safe static), so nothing depends on the order of static initialisers.
static xirr_random &global_generator()
{
    static xirr_random *g = [] {
        static xirr_random instance;
        // Words, index and carry are cleared before seeding, so this generator does not start from
        // state A. Its state comes only from the clock and /dev/urandom mixing.
        for (int k = 0; k < 8; k++) instance.words[k] = instance.saved_words[k] = 0;
        instance.index = instance.saved_index = 0;
        instance.carry = instance.saved_carry = 0;
        instance.seed_from_clock();
        return &instance;
    }();
    return *g;
}

int32_t xirr_random_roll(int32_t n) { return global_generator().roll(n); }

int64_t xirr_random_dice(int32_t count, int32_t sides) { return global_generator().dice(count, sides); }

void xirr_random_hex_string(xirr_fixed_string *out, int32_t count)
{
    static const char alphabet[] = "0123456789abcdef";
    if (!out) return;
    xirr_random &g = global_generator();
    // Shifting right by 28 keeps the top 4 bits, an index from 0 to 15.
    for (int32_t i = 0; i < count; i++) out->append_char(alphabet[g.next_u32() >> 28]);
}

void xirr_random_base32_string(xirr_fixed_string *out, int32_t count) { global_generator().random_string_base32(out, count); }

void xirr_random_base64_string(xirr_fixed_string *out, int32_t count)
{
    if (!out) return;
    xirr_random &g = global_generator();
    // Shifting right by 26 keeps the top 6 bits, a value from 0 to 63 for the base64 alphabet.
    for (int32_t i = 0; i < count; i++) out->append_char(xirr_base64_encode_char((int)(g.next_u32() >> 26)));
}

// Replaces the clock seeding with state A, so the sequence that follows is the same on every run.
void xirr_random_reset_global() { global_generator().reset(); }
