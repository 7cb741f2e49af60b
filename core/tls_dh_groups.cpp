// tls_dh_groups.cpp - the temporary Diffie-Hellman callback and its seven built-in groups.
//
// OpenSSL 3 deprecates the DH object and the temporary DH callback; every deprecated call of the
// program is kept in this one file. The groups are only ever used when the context serves a
// connection (a client never picks the group), so this code stays small and cold.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include <openssl/bn.h>
#include <openssl/dh.h>
#include <openssl/ssl.h>

#include "debug_log.h"
#include "dh_params.h"
#include "fixed_string.h"
#include "tls_context.h"

struct dh_group {
    int bits;
    const unsigned char *prime;
    int prime_length;
    DH *built;  // made on first request, kept for the rest of the run
};

static dh_group dh_groups[] = {
    {512, xirr_dh_prime_512, (int)sizeof xirr_dh_prime_512, nullptr},
    {768, xirr_dh_prime_768, (int)sizeof xirr_dh_prime_768, nullptr},
    {1024, xirr_dh_prime_1024, (int)sizeof xirr_dh_prime_1024, nullptr},
    {1536, xirr_dh_prime_1536, (int)sizeof xirr_dh_prime_1536, nullptr},
    {2048, xirr_dh_prime_2048, (int)sizeof xirr_dh_prime_2048, nullptr},
    {3072, xirr_dh_prime_3072, (int)sizeof xirr_dh_prime_3072, nullptr},
    {4096, xirr_dh_prime_4096, (int)sizeof xirr_dh_prime_4096, nullptr},
};

static DH *build_group(dh_group &group)
{
    if (group.built) return group.built;
    static const unsigned char generator[1] = {XIRR_DH_GENERATOR};
    DH *dh = DH_new();
    if (!dh) return nullptr;
    BIGNUM *p = BN_bin2bn(group.prime, group.prime_length, nullptr);
    BIGNUM *g = BN_bin2bn(generator, 1, nullptr);
    if (!p || !g || DH_set0_pqg(dh, p, nullptr, g) != 1) {
        BN_free(p);
        BN_free(g);
        DH_free(dh);
        return nullptr;
    }
    group.built = dh;
    return dh;
}

static void log_key_length(const char *what, int key_length, int is_export, uint32_t category)
{
    xirr_warningf(category, XIRR_SUB_TLS,
                  "Warning in get_tmp_dh_callback(), %s key length %4d, export %d.",
                  what, key_length, is_export);
}

DH *get_tmp_dh_callback(SSL *ssl, int is_export, int key_length)
{
    if (key_length < 1024) log_key_length("requested short", key_length, is_export, XIRR_WARN_HANDSHAKE);
    for (dh_group &group : dh_groups)
        if (group.bits == key_length) return build_group(group);
    log_key_length("unsupported", key_length, is_export, XIRR_WARN_MALFORMED);
    return nullptr;
}

int xirr_ssl_install_dh_callback(SSL_CTX *context)
{
    if (!context) return 0;
    SSL_CTX_set_tmp_dh_callback(context, get_tmp_dh_callback);
    return 1;
}
