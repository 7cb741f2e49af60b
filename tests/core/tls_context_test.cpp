// tls_context_test.cpp - context set-up, cipher choices, file settings, and the Diffie-Hellman groups.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/ssl.h>

#include <string>

#include "debug_log.h"
#include "dh_params.h"
#include "test_env.h"
#include "tls_context.h"
#include "tls_server.h"

TEST(TlsContext, StartupBuildsATls12Context)
{
    ASSERT_EQ(xirr_ssl_startup(), 1);
    ASSERT_NE(xirr_ssl_context, nullptr);
    EXPECT_EQ(SSL_CTX_get_min_proto_version(xirr_ssl_context), TLS1_2_VERSION);
    EXPECT_TRUE(SSL_CTX_get_options(xirr_ssl_context) & SSL_OP_IGNORE_UNEXPECTED_EOF);
    EXPECT_TRUE(SSL_CTX_get_mode(xirr_ssl_context) & SSL_MODE_ENABLE_PARTIAL_WRITE);
    EXPECT_TRUE(SSL_CTX_get_mode(xirr_ssl_context) & SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // A second set-up replaces the context (no leak: the sanitizer would see the first one).
    SSL_CTX *first = xirr_ssl_context;
    // init_ssl is the set-up the file-setting test below calls again and again: it returns 1 when
    // the context is built and 0 when a configured file fails to load.
    EXPECT_EQ(init_ssl(), 1);
    EXPECT_NE(xirr_ssl_context, nullptr);
    (void)first;
}

// Each setter returns the list it has just put in force, and xirr_ssl_current_cipher_list reads
// that list back. The first check assumes no earlier test changed the list, and the last two calls
// restore that default for any test that runs later.
TEST(TlsContext, CipherChoices)
{
    EXPECT_STREQ(xirr_ssl_current_cipher_list(), "HIGH:@STRENGTH:!aNULL");
    EXPECT_STREQ(xirr_ssl_use_ciphers_anonymous_first(), "aNULL:HIGH:@STRENGTH");
    EXPECT_STREQ(xirr_ssl_current_cipher_list(), "aNULL:HIGH:@STRENGTH");
    EXPECT_STREQ(xirr_ssl_use_ciphers_high(), "HIGH:@STRENGTH");
    EXPECT_STREQ(xirr_ssl_use_ciphers_high_no_anonymous(), "HIGH:@STRENGTH:!aNULL");
    EXPECT_STREQ(xirr_ssl_current_cipher_list(), "HIGH:@STRENGTH:!aNULL");
}

// Counts the calls of the init hook; it lives at file level so that the plain function pointer
// count_hook can reach it.
static int hook_calls = 0;
static void count_hook() { hook_calls++; }

TEST(TlsContext, FileSettingsAndHook)
{
    // Empty names load nothing and succeed; the hook runs once per set-up.
    xirr_ssl_set_init_hook(count_hook);
    // One init_ssl call after the hook is installed must run it exactly once, taking hook_calls
    // from 0 to 1.
    EXPECT_EQ(init_ssl(), 1);
    EXPECT_EQ(hook_calls, 1);
    // Clearing the hook with nullptr keeps the later init_ssl calls in this test from adding to
    // the count.
    xirr_ssl_set_init_hook(nullptr);

    // Each case pairs a file setter with the log prefix written when that file fails to load; the
    // expected line is that prefix, the path and "'.".
    struct Case { void (*set)(const char *); const char *message; } cases[] = {
        {xirr_ssl_set_ca_file, "Error in init_ssl(), unable to load server certificate chain from file '"},
        {xirr_ssl_set_certificate_file, "Error in init_ssl(), unable to load server certificate from file '"},
        {xirr_ssl_set_private_key_file, "Error in init_ssl(), unable to load server private key from file '"},
    };
    std::string missing = qtest::path("missing.pem");
    for (const Case &c : cases) {
        qtest::clear_log();
        c.set(missing.c_str());
        EXPECT_EQ(init_ssl(), 0);
        EXPECT_TRUE(qtest::log_has(c.message + missing + "'.")) << qtest::log_text();
        // Resetting with nullptr must make init_ssl succeed again, so each case leaves the
        // settings clean for the next one.
        c.set(nullptr);
        EXPECT_EQ(init_ssl(), 1);
    }

    // A real CA file loads.
    qtest::test_authority ca;
    std::string file = qtest::path("ca.pem");
    // write_pem gives the CA setter a file that really parses, so this is the success path for a
    // named file.
    ASSERT_TRUE(ca.write_pem(file));
    xirr_ssl_set_ca_file(file.c_str());
    EXPECT_EQ(init_ssl(), 1);
    // An empty name clears the setting just as nullptr does.
    xirr_ssl_set_ca_file("");

    // A name longer than 511 characters is cut at 511, so it names a file that is not there.
    std::string long_name(600, 'a');
    qtest::clear_log();
    xirr_ssl_set_ca_file(long_name.c_str());
    EXPECT_EQ(init_ssl(), 0);
    EXPECT_TRUE(qtest::log_has("file '" + std::string(511, 'a') + "'."));
    xirr_ssl_set_ca_file(nullptr);
    EXPECT_EQ(init_ssl(), 1);
}

TEST(TlsContext, DhGroupsByKeyLength)
{
    qtest::clear_log();
    // A raised log level and a zero warning mask are set first so that the short-key warning
    // checked below reaches the log.
    qtest::set_log_level(3);
    xirr_set_warning_mask(0);
    // The arguments are the SSL (null is accepted), the export flag and the key length in bits.
    // The length is printed padded to four characters, which is why 768 has two spaces before it
    // and 1000 has one.
    DH *g768 = get_tmp_dh_callback(nullptr, 0, 768);
    ASSERT_NE(g768, nullptr);
    EXPECT_TRUE(qtest::log_has("Warning in get_tmp_dh_callback(), requested short key length  768, export 0."))
        << qtest::log_text();
    // The same pointer comes back on the second call, so callers share the group and must not free
    // it.
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 0, 768), g768);  // built once, kept

    qtest::clear_log();
    // 1000 is not one of the built-in sizes, so no group is returned, and both the short-length
    // and the unsupported warnings are logged.
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 1, 1000), nullptr);
    EXPECT_TRUE(qtest::log_has("Warning in get_tmp_dh_callback(), requested short key length 1000, export 1."));
    EXPECT_TRUE(qtest::log_has("Warning in get_tmp_dh_callback(), unsupported key length 1000, export 1."));

    qtest::clear_log();
    for (int bits : {512, 1024, 1536, 2048, 3072, 4096}) EXPECT_NE(get_tmp_dh_callback(nullptr, 0, bits), nullptr) << bits;
    EXPECT_FALSE(qtest::log_has("unsupported"));
    // 8192 has no built-in table, so the result is null.
    EXPECT_EQ(get_tmp_dh_callback(nullptr, 0, 8192), nullptr);
}

TEST(TlsContext, BuiltInPrimesAreSafePrimesOfTheirLength)
{
    struct Case { int bits; const unsigned char *p; int size; } cases[] = {
        {512, xirr_dh_prime_512, (int)sizeof xirr_dh_prime_512},
        {768, xirr_dh_prime_768, (int)sizeof xirr_dh_prime_768},
        {1024, xirr_dh_prime_1024, (int)sizeof xirr_dh_prime_1024},
        {1536, xirr_dh_prime_1536, (int)sizeof xirr_dh_prime_1536},
        {2048, xirr_dh_prime_2048, (int)sizeof xirr_dh_prime_2048},
        {3072, xirr_dh_prime_3072, (int)sizeof xirr_dh_prime_3072},
        {4096, xirr_dh_prime_4096, (int)sizeof xirr_dh_prime_4096},
    };
    BN_CTX *ctx = BN_CTX_new();
    for (const Case &c : cases) {
        // The table size must equal bits / 8, so each array holds exactly the modulus bytes;
        // BN_num_bits then shows that the top bit is set.
        EXPECT_EQ(c.size, c.bits / 8);
        BIGNUM *p = BN_bin2bn(c.p, c.size, nullptr);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(BN_num_bits(p), c.bits);
        EXPECT_EQ(BN_check_prime(p, ctx, nullptr), 1) << c.bits;
        BIGNUM *q = BN_dup(p);
        // For example, p = 23 gives q = 11, and both are prime.
        BN_rshift1(q, q);  // (p - 1) / 2 for odd p
        EXPECT_EQ(BN_check_prime(q, ctx, nullptr), 1) << c.bits << ": not a safe prime";
        // Generator 2 with a safe prime p = 23 mod 24 generates the subgroup of order q.
        EXPECT_EQ(BN_mod_word(p, 24), 23u) << c.bits;
        BN_free(q);
        BN_free(p);
    }
    BN_CTX_free(ctx);
}
