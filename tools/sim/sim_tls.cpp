// sim_tls.cpp - certificate authority, server certificate and TLS context of morvane-sim
// (see sim_tls.h).
#include "sim_tls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace sim {

static std::string ssl_error_text()
{
    // Only the oldest queued error is reported, and the rest of the queue is cleared so it cannot
    // appear in a later message.
    unsigned long e = ERR_get_error();
    if (e == 0)
        return "unknown TLS library error";
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    ERR_clear_error();
    return buf;
}

static EVP_PKEY *make_key()
{
    // Every key is an EC key on the P-256 curve. The result is null if generation fails.
    return EVP_EC_gen("P-256");
}

static int add_ext(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX v3;
    X509V3_set_ctx_nodb(&v3);
    // Setting both the issuer and the subject in the context lets "hash" and "keyid:always" be
    // computed. The extension is copied into the certificate, so the local one is freed.
    X509V3_set_ctx(&v3, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    if (!ext)
        return 0;
    int ok = X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
    return ok;
}

static X509 *make_cert(EVP_PKEY *key, const char *cn, X509 *issuer, EVP_PKEY *issuer_key, bool is_ca)
{
    X509 *cert = X509_new();
    if (!cert)
        return nullptr;
    int ok = 1;
    // Version numbers are zero-based, so the value 2 means an X.509 v3 certificate, which the
    // extensions below need.
    ok &= X509_set_version(cert, 2);
    unsigned char serial_bytes[16];
    RAND_bytes(serial_bytes, sizeof serial_bytes);
    // Clearing the top bit keeps the 16-byte random serial a positive integer.
    serial_bytes[0] &= 0x7f;
    BIGNUM *bn = BN_bin2bn(serial_bytes, sizeof serial_bytes, nullptr);
    ASN1_INTEGER *serial = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
    ok &= serial && X509_set_serialNumber(cert, serial);
    ASN1_INTEGER_free(serial);
    BN_free(bn);
    // The certificate is valid from one day in the past to two days ahead, which leaves room for
    // clock skew.
    ok &= X509_gmtime_adj(X509_getm_notBefore(cert), -86400) != nullptr;
    ok &= X509_gmtime_adj(X509_getm_notAfter(cert), 2 * 86400) != nullptr;
    ok &= X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    ok &= X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, (const unsigned char *)"morvane-sim", -1, -1, 0);
    ok &= X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)cn, -1, -1, 0);
    // With no issuer, the certificate is self-signed: the issuer name is its own subject, and it
    // is signed with its own key.
    X509 *iss = issuer ? issuer : cert;
    ok &= X509_set_issuer_name(cert, X509_get_subject_name(iss));
    if (is_ca) {
        // pathlen:0 lets this CA sign end certificates only, not further CAs.
        ok &= add_ext(cert, iss, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        ok &= add_ext(cert, iss, NID_key_usage, "critical,keyCertSign,cRLSign");
        ok &= add_ext(cert, iss, NID_subject_key_identifier, "hash");
    } else {
        ok &= add_ext(cert, iss, NID_basic_constraints, "critical,CA:FALSE");
        ok &= add_ext(cert, iss, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        ok &= add_ext(cert, iss, NID_ext_key_usage, "serverAuth");
        // The address also as a DNS name: a client that checks "127.0.0.1" as a host name (rather
        // than as an address) verifies too.
        ok &= add_ext(cert, iss, NID_subject_alt_name, "DNS:localhost,DNS:127.0.0.1,IP:127.0.0.1,IP:::1");
        // The authority key identifier is taken from the subject key identifier of the CA made
        // above.
        ok &= add_ext(cert, iss, NID_authority_key_identifier, "keyid:always");
    }
    // ok collects every step's result, so a single failure anywhere frees the certificate and
    // returns null.
    ok &= X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) > 0;
    if (!ok) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

int make_tls_identity(tls_identity &id, std::string &err)
{
    EVP_PKEY *ca_key = make_key();
    EVP_PKEY *srv_key = make_key();
    X509 *ca = nullptr, *srv = nullptr;
    int result = 0;
    if (!ca_key || !srv_key) {
        err = "key generation failed: " + ssl_error_text();
        goto done;
    }
    ca = make_cert(ca_key, "morvane-sim local CA", nullptr, nullptr, true);
    // The server certificate is made only when the CA exists.
    srv = ca ? make_cert(srv_key, "localhost", ca, ca_key, false) : nullptr;
    if (!ca || !srv) {
        err = "certificate generation failed: " + ssl_error_text();
        goto done;
    }
    {
        BIO *bio = BIO_new(BIO_s_mem());
        // BIO_free accepts a null BIO, so one cleanup covers both failures.
        if (!bio || !PEM_write_bio_X509(bio, ca)) {
            BIO_free(bio);
            err = "cannot encode the CA certificate";
            goto done;
        }
        char *data = nullptr;
        // The memory BIO's data has no terminating zero, so it is copied by its length.
        long n = BIO_get_mem_data(bio, &data);
        id.ca_pem.assign(data, (size_t)n);
        BIO_free(bio);
    }
    id.ctx = SSL_CTX_new(TLS_server_method());
    if (!id.ctx) {
        err = "SSL_CTX_new failed: " + ssl_error_text();
        goto done;
    }
    SSL_CTX_set_min_proto_version(id.ctx, TLS1_2_VERSION);
    // In partial write mode, SSL_write may report part of a buffer as sent, and the moving-buffer
    // mode lets a retry pass a different pointer for the rest.
    SSL_CTX_set_mode(id.ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The context takes its own references to the certificates and key, so the local ones are
    // freed at done in every case. id.ctx is the only thing the caller must release.
    if (SSL_CTX_use_certificate(id.ctx, srv) != 1 || SSL_CTX_add1_chain_cert(id.ctx, ca) != 1 ||
        SSL_CTX_use_PrivateKey(id.ctx, srv_key) != 1 || SSL_CTX_check_private_key(id.ctx) != 1) {
        err = "cannot load the server certificate: " + ssl_error_text();
        SSL_CTX_free(id.ctx);
        id.ctx = nullptr;
        goto done;
    }
    result = 1;
// Every path ends here. ca_pem may already be filled even when result is 0.
done:
    X509_free(ca);
    X509_free(srv);
    EVP_PKEY_free(ca_key);
    EVP_PKEY_free(srv_key);
    return result;
}

void free_tls_identity(tls_identity &id)
{
    SSL_CTX_free(id.ctx);
    id.ctx = nullptr;
}

int write_file_atomic(const std::string &path, const std::string &data, std::string &err)
{
    // The temporary file lives next to path and is named after the process ID. O_EXCL and
    // O_NOFOLLOW make the open fail if that name already exists or is a symbolic link.
    std::string tmp = path + ".tmp" + std::to_string((long)getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = "cannot create " + tmp + ": " + strerror(errno);
        return 0;
    }
    size_t off = 0;
    while (off < data.size()) {
        ssize_t n = write(fd, data.data() + off, data.size() - off);
        // A write cut short by a signal is retried. A result of zero is treated as a failure, so
        // the loop cannot spin forever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = "cannot write " + tmp + ": " + strerror(errno);
            close(fd);
            unlink(tmp.c_str());
            return 0;
        }
        off += (size_t)n;
    }
    if (close(fd) != 0) {
        err = "cannot close " + tmp + ": " + strerror(errno);
        unlink(tmp.c_str());
        return 0;
    }
    // rename replaces path in one step, so a reader sees either the old file or the complete new
    // one. On any failure, the temporary file is removed.
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        err = "cannot rename " + tmp + " to " + path + ": " + strerror(errno);
        unlink(tmp.c_str());
        return 0;
    }
    return 1;
}

}  // namespace sim
