// random_test.cpp - the generator's fixed first draws, seeding and rewinding, the ranges of roll, dice
// and random_range, and the alphabets of the random strings.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fixed_string.h"
#include "random.h"

static std::vector<uint32_t> draws(xirr_random &r, int n)
{
    std::vector<uint32_t> v;
    for (int i = 0; i < n; i++) v.push_back(r.next_u32());
    return v;
}

TEST(Random, FirstDrawsFromStateA)
{
    xirr_random r;
    EXPECT_EQ(r.next_u32(), 3206204568u);
    EXPECT_EQ(r.carry, 23266698u);
    EXPECT_EQ(r.index, 1);
    EXPECT_EQ(r.words[0], 0xBF1ACC98u);

    xirr_random d;
    EXPECT_NEAR(d.next_double(), 0.746502673253417, 1e-15);

    // reset and reset_second load both copies.
    xirr_random b;
    b.reset_second();
    EXPECT_EQ(b.words[1], 1526889226u);
    EXPECT_EQ(b.saved_words[7], 3216315236u);
    EXPECT_EQ(b.carry, 362436u);
    uint32_t first_b = b.next_u32();
    EXPECT_EQ(first_b, (uint32_t)(123456789ull * 809430660ull + 362436ull));  // word 0 is shared with A
    xirr_random a2;
    a2.next_u32();
    EXPECT_NE(b.next_u32(), a2.next_u32());
}

TEST(Random, SeedingAndRestoring)
{
    xirr_random a, b;
    a.seed(42);
    b.seed(42);
    EXPECT_EQ(draws(a, 20), draws(b, 20));

    xirr_random ab, ba;
    ab.seed(1, 2);
    ba.seed(2, 1);
    EXPECT_NE(draws(ab, 8), draws(ba, 8));

    xirr_random c;
    c.seed(7, 8, 9);
    std::vector<uint32_t> first = draws(c, 30);
    c.next_double();
    c.roll(50000);
    c.restore_seed();
    EXPECT_EQ(draws(c, 30), first);

    // Mixing does not save: restore returns to state A.
    xirr_random m;
    m.mix_seed(12345);
    m.restore_seed();
    EXPECT_EQ(m.next_u32(), 3206204568u);

    // add_entropy changes the sequence but is not saved either.
    xirr_random e;
    e.add_entropy(1);
    EXPECT_NE(e.next_u32(), 3206204568u);
    e.restore_seed();
    EXPECT_EQ(e.next_u32(), 3206204568u);

    // seed_from_clock mixes without reset or save; two generators almost surely differ.
    xirr_random k1, k2;
    k1.seed_from_clock();
    k2.seed_from_clock();
    EXPECT_NE(draws(k1, 4), draws(k2, 4));
    k1.restore_seed();
    EXPECT_EQ(k1.next_u32(), 3206204568u);
}

TEST(Random, RollDiceAndRange)
{
    xirr_random r;
    r.seed(99);
    for (int i = 0; i < 2000; i++) {
        EXPECT_EQ(r.roll(1), 1);
        int32_t six = r.roll(6);
        EXPECT_GE(six, 1);
        EXPECT_LE(six, 6);
        int32_t big = r.roll(20000);
        EXPECT_GE(big, 1);
        EXPECT_LE(big, 20000);
        int32_t huge = r.roll(INT32_MAX);  // no overflow in the product
        EXPECT_GE(huge, 1);
    }
    // roll above 10000 takes two steps.
    xirr_random s1, s2;
    s1.roll(20000);
    s2.next_u32();
    s2.next_u32();
    EXPECT_EQ(s1.next_u32(), s2.next_u32());

    // dice out of range gives 0 without drawing.
    xirr_random d;
    EXPECT_EQ(d.dice(0, 6), 0);
    EXPECT_EQ(d.dice(501, 6), 0);
    EXPECT_EQ(d.next_u32(), 3206204568u);
    int64_t sum = d.dice(500, INT32_MAX);  // summed in 64 bits
    EXPECT_GT(sum, (int64_t)INT32_MAX);
    int64_t three = d.dice(3, 6);
    EXPECT_GE(three, 3);
    EXPECT_LE(three, 18);

    random_reset();
    for (int i = 0; i < 2000; i++) {
        EXPECT_EQ(random_range(1), 0);
        int32_t v = random_range(32768);
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
        int32_t w = random_range(1 << 20);  // beyond the classic range: 64-bit product, still in range
        EXPECT_GE(w, 0);
        EXPECT_LT(w, 1 << 20);
        float f = random_float();
        EXPECT_GE(f, 0.0f);
        EXPECT_LE(f, 1.0f);
    }
    random_reset();
    EXPECT_EQ(random_u32(), 3206204568u);
    random_seed(5);
    uint32_t after_seed = random_u32();
    random_reset();
    random_seed_time();
    EXPECT_NE(random_u32(), after_seed);
}

TEST(Random, StringAlphabets)
{
    xirr_random r;
    xirr_fixed_string s;
    r.random_string_base32(&s, 2000);
    EXPECT_EQ(s.size(), 2000);
    EXPECT_EQ(strspn(s.text, "0123456789abcdefghijklmnopqrstuv"), 2000u);
    EXPECT_NE(strchr(s.text, 'v'), nullptr);

    xirr_fixed_string h;
    xirr_random_hex_string(&h, 1000);
    EXPECT_EQ(strspn(h.text, "0123456789abcdef"), 1000u);
    EXPECT_NE(strchr(h.text, 'f'), nullptr);

    xirr_fixed_string b32;
    xirr_random_base32_string(&b32, 1000);
    EXPECT_EQ(strspn(b32.text, "0123456789abcdefghijklmnopqrstuv"), 1000u);

    xirr_fixed_string b64;
    xirr_random_base64_string(&b64, 1000);
    EXPECT_EQ(strspn(b64.text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"), 1000u);

    // Characters past 5999 are dropped.
    xirr_fixed_string full;
    xirr_random_hex_string(&full, 7000);
    EXPECT_EQ(full.size(), 5999);

    xirr_random_reset_global();
    int32_t r1 = xirr_random_roll(1000);
    xirr_random_reset_global();
    EXPECT_EQ(xirr_random_roll(1000), r1);
    EXPECT_EQ(xirr_random_dice(0, 6), 0);
}
