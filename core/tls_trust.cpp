// tls_trust.cpp - SNI, the recording verification callback, and the accept-or-refuse decision.
#include "tls_trust.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstring>

#include "debug_log.h"
#include "known_servers.h"

void xirr_tls_trust::clear()
{
    outcome = XIRR_TLS_TRUST_NONE;
    verify_error = 0;
    fingerprint[0] = 0;
    reason[0] = 0;
}

static int trust_index()
{
    // Made once; the main thread runs every handshake of the client.
    static int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Notes the first chain error and lets the handshake go on: the decision is taken afterwards, when
// the known-servers store can be consulted.
static int record_verify_error(int preverify_ok, X509_STORE_CTX *context)
{
    if (preverify_ok) return 1;
    SSL *ssl = (SSL *)X509_STORE_CTX_get_ex_data(context, SSL_get_ex_data_X509_STORE_CTX_idx());
    xirr_tls_trust *trust = ssl ? (xirr_tls_trust *)SSL_get_ex_data(ssl, trust_index()) : nullptr;
    if (trust && trust->verify_error == 0) {
        int error = X509_STORE_CTX_get_error(context);
        trust->verify_error = error != X509_V_OK ? error : X509_V_ERR_UNSPECIFIED;
    }
    return 1;
}

static int is_address(const char *host)
{
    unsigned char buffer[16];
    return inet_pton(AF_INET, host, buffer) == 1 || inet_pton(AF_INET6, host, buffer) == 1;
}

int xirr_tls_trust_prepare(SSL *ssl, const char *host, xirr_tls_trust *trust)
{
    if (!ssl || !host || !*host || !trust) return 0;
    trust->clear();
    ERR_clear_error();
    if (trust_index() < 0 || SSL_set_ex_data(ssl, trust_index(), trust) != 1) return 0;
    SSL_set_verify(ssl, SSL_VERIFY_PEER, record_verify_error);
    if (!is_address(host)) {
        ERR_clear_error();
        if (SSL_set_tlsext_host_name(ssl, host) != 1) return 0;
    }
    return 1;
}

static int refuse(xirr_tls_trust *trust)
{
    trust->outcome = XIRR_TLS_TRUST_REFUSED;
    xirr_warning(trust->reason, XIRR_WARN_HANDSHAKE, XIRR_SUB_SOCKET);
    return 0;
}

int xirr_tls_trust_decide(SSL *ssl, const char *host, int port, xirr_known_servers *store, xirr_tls_trust *trust)
{
    if (!trust) return 0;
    if (!ssl || !host || !*host) {
        snprintf(trust->reason, sizeof trust->reason, "Refused the server: no TLS connection or host name to check.");
        return refuse(trust);
    }
    X509 *certificate = SSL_get1_peer_certificate(ssl);
    if (!certificate) {
        snprintf(trust->reason, sizeof trust->reason, "Refused %s port %d: the server sent no certificate.", host, port);
        return refuse(trust);
    }
    char hex[XIRR_SHA256_HEX_SIZE];
    if (!xirr_certificate_fingerprint(certificate, hex, trust->fingerprint)) {
        X509_free(certificate);
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: the fingerprint of its certificate could not be computed.", host, port);
        return refuse(trust);
    }
    int chain_ok = trust->verify_error == 0 && SSL_get_verify_result(ssl) == X509_V_OK;
    int name_ok;
    ERR_clear_error();
    if (is_address(host))
        name_ok = X509_check_ip_asc(certificate, host, 0) == 1;
    else
        name_ok = X509_check_host(certificate, host, 0, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
    X509_free(certificate);

    if (chain_ok) {
        if (name_ok) {
            trust->outcome = XIRR_TLS_TRUST_VERIFIED;
            return 1;
        }
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate is valid but was issued for another host name.", host, port);
        return refuse(trust);
    }

    const char *why = X509_verify_cert_error_string(trust->verify_error ? trust->verify_error
                                                                        : SSL_get_verify_result(ssl));
    if (!store || !store->file_path()[0]) {
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate could not be verified (%s) and there is no known-servers "
                 "file to remember it in.", host, port, why);
        return refuse(trust);
    }
    char remembered[XIRR_SHA256_HEX_SIZE] = {0};
    int known = store->check(host, port, hex, remembered, sizeof remembered);
    if (known == XIRR_KNOWN_SERVER_MATCH) {
        trust->outcome = XIRR_TLS_TRUST_KNOWN;
        return 1;
    }
    if (known == XIRR_KNOWN_SERVER_MISMATCH) {
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate has changed since it was first trusted (SHA-256 now %s). "
                 "If the server's certificate was changed on purpose, delete the line for %s %d from %s and "
                 "connect again.", host, port, trust->fingerprint, host, port, store->file_path());
        return refuse(trust);
    }
    if (known == XIRR_KNOWN_SERVER_UNKNOWN && store->remember(host, port, hex)) {
        trust->outcome = XIRR_TLS_TRUST_FIRST_USE;
        snprintf(trust->reason, sizeof trust->reason,
                 "The certificate of %s port %d could not be verified (%s); it is trusted from now on as first "
                 "seen (SHA-256 %s, remembered in %s).", host, port, why, trust->fingerprint, store->file_path());
        return 1;
    }
    snprintf(trust->reason, sizeof trust->reason,
             "Refused %s port %d: its certificate could not be verified (%s) and the known-servers file %s "
             "could not be read or written.", host, port, why, store->file_path());
    return refuse(trust);
}
