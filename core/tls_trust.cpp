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

// Resets every field to its empty state, so a record reused for another connection carries no
// outcome, error, fingerprint or text from the last one; xirr_tls_trust_prepare calls it before
// attaching the record.
void xirr_tls_trust::clear()
{
    outcome = XIRR_TLS_TRUST_NONE;
    verify_error = 0;
    refusal = XIRR_TLS_REFUSAL_NONE;
    fingerprint[0] = 0;
    fingerprint_hex[0] = 0;
    why[0] = 0;
    reason[0] = 0;
}

// The ex-data slot that links an SSL to its xirr_tls_trust: prepare stores the pointer there and
// record_verify_error reads it back. A negative index means the library gave no slot, and prepare
// then returns 0.
static int trust_index()
{
    // Made once; the main thread runs every handshake of the client.
    static int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Notes the first verification error and lets the handshake go on: the decision is taken afterwards,
// when the known-servers store can be consulted.
static int record_verify_error(int preverify_ok, X509_STORE_CTX *context)
{
    // A nonzero preverify_ok means this certificate of the chain passed, so there is nothing to
    // note.
    if (preverify_ok) return 1;
    // Finds the SSL through the library's own slot, then the trust record through ours; when
    // either is missing, nothing is recorded but the handshake still goes on.
    SSL *ssl = (SSL *)X509_STORE_CTX_get_ex_data(context, SSL_get_ex_data_X509_STORE_CTX_idx());
    xirr_tls_trust *trust = ssl ? (xirr_tls_trust *)SSL_get_ex_data(ssl, trust_index()) : nullptr;
    // Only the first error is kept; later errors of the same handshake leave it as it is.
    if (trust && trust->verify_error == 0) {
        int error = X509_STORE_CTX_get_error(context);
        // A failure reported with X509_V_OK would leave verify_error at 0, which decide reads as
        // verified; X509_V_ERR_UNSPECIFIED keeps it nonzero.
        trust->verify_error = error != X509_V_OK ? error : X509_V_ERR_UNSPECIFIED;
    }
    // Always 1, so verification never ends the handshake; the decision is taken afterwards by
    // xirr_tls_trust_decide.
    return 1;
}

// inet_pton accepts dotted IPv4 or IPv6 text; 16 bytes fits an IPv6 address. "::1" gives 1, a host
// name gives 0.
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
    // Only the pointer is stored, which is why trust must outlive the handshake.
    if (trust_index() < 0 || SSL_set_ex_data(ssl, trust_index(), trust) != 1) return 0;
    SSL_set_verify(ssl, SSL_VERIFY_PEER, record_verify_error);
    // The name is part of verification, so "issued for another host" comes from the verify result like
    // every other reason.
    if (is_address(host)) {
        // An address is checked against the certificate's IP entries and gets no SNI, since SNI
        // carries host names only.
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host) != 1) return 0;
        return 1;
    }
    // Partial-label wildcards such as "w*.example.org" never match.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (SSL_set1_host(ssl, host) != 1) return 0;
    // Clears the queue so that a failing SNI call leaves only its own error behind.
    ERR_clear_error();
    if (SSL_set_tlsext_host_name(ssl, host) != 1) return 0;
    return 1;
}

// ---- [reasons in words] -------------------------------------------------------------------------

struct verify_words {
    int error;
    const char *words;
};

// Three different issuer errors share one sentence; any code not listed falls back to the
// library's text.
static const verify_words verify_error_words[] = {
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, "it is self-signed: no certificate authority vouches for it"},
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, "it comes from a self-signed authority that this computer does not trust"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "it was issued by an authority that this computer does not know"},
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, "it was issued by an authority that this computer does not know"},
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, "it was issued by an authority that this computer does not know"},
    {X509_V_ERR_CERT_HAS_EXPIRED, "it has expired"},
    {X509_V_ERR_CERT_NOT_YET_VALID, "it is not valid yet"},
    {X509_V_ERR_HOSTNAME_MISMATCH, "it was issued for another host name"},
    {X509_V_ERR_IP_ADDRESS_MISMATCH, "it was issued for another address"},
    {X509_V_ERR_CERT_REVOKED, "it has been revoked"},
};

// Linear search of the table; for example, X509_V_ERR_CERT_HAS_EXPIRED gives "it has expired".
const char *xirr_tls_verify_error_words(int verify_error)
{
    for (const verify_words &w : verify_error_words)
        if (w.error == verify_error) return w.words;
    const char *text = X509_verify_cert_error_string(verify_error);
    return text ? text : "it could not be verified";
}

// The caller must have written reason already; it is logged as a handshake warning, and the -1
// lets callers return the result directly.
static int refuse(xirr_tls_trust *trust, int32_t kind)
{
    trust->outcome = XIRR_TLS_TRUST_REFUSED;
    trust->refusal = kind;
    xirr_warning(trust->reason, XIRR_WARN_HANDSHAKE, XIRR_SUB_SOCKET);
    return -1;
}

// ---- [the decision] -----------------------------------------------------------------------------

int xirr_tls_trust_decide(SSL *ssl, const char *host, int port, xirr_known_servers *store, xirr_tls_trust *trust)
{
    // Without a record there is nowhere to write a reason, so this refusal is neither explained
    // nor logged.
    if (!trust) return -1;
    if (!ssl || !host || !*host) {
        snprintf(trust->reason, sizeof trust->reason, "Refused the server: no TLS connection or host name to check.");
        return refuse(trust, XIRR_TLS_REFUSAL_OTHER);
    }
    // get1 returns a reference of our own; every path below frees it.
    X509 *certificate = SSL_get1_peer_certificate(ssl);
    if (!certificate) {
        snprintf(trust->reason, sizeof trust->reason, "Refused %s port %d: the server sent no certificate.", host, port);
        return refuse(trust, XIRR_TLS_REFUSAL_OTHER);
    }
    char *hex = trust->fingerprint_hex;
    // Fills both forms of the fingerprint; on failure the reference is freed before refusing.
    if (!xirr_certificate_fingerprint(certificate, hex, trust->fingerprint)) {
        X509_free(certificate);
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: the fingerprint of its certificate could not be computed.", host, port);
        return refuse(trust, XIRR_TLS_REFUSAL_OTHER);
    }
    // The verify result already covers the name; checking it again here costs little and keeps a
    // certificate for another host out even if the verification parameters were lost.
    ERR_clear_error();
    int name_ok = is_address(host)
                      ? X509_check_ip_asc(certificate, host, 0) == 1
                      : X509_check_host(certificate, host, 0, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1;
    X509_free(certificate);
    // The library's verify result counts only when the callback noted nothing, and a name mismatch
    // only when both are clean, so the earliest reason is the one reported.
    long result = SSL_get_verify_result(ssl);
    if (trust->verify_error == 0 && result != X509_V_OK) trust->verify_error = (int32_t)result;
    if (trust->verify_error == 0 && !name_ok)
        trust->verify_error = is_address(host) ? X509_V_ERR_IP_ADDRESS_MISMATCH : X509_V_ERR_HOSTNAME_MISMATCH;
    // Verified only when the callback, the verify result and the name check all left verify_error
    // at 0.
    int verified = trust->verify_error == 0;

    // A store counts as usable only when it has a non-empty file path; otherwise known is
    // XIRR_KNOWN_SERVER_ERROR and check is never called.
    int usable = store && store->file_path()[0];
    char remembered[XIRR_SHA256_HEX_SIZE] = {0};
    int known = usable ? store->check(host, port, hex, remembered, sizeof remembered) : XIRR_KNOWN_SERVER_ERROR;

    // A verified server is accepted even when remembering it fails; that failure is only logged.
    if (verified) {
        trust->outcome = XIRR_TLS_TRUST_VERIFIED;
        // Remembered, so that this server can never again be accepted with a certificate that does not
        // verify. Rewritten only when something changed: a connect normally writes nothing.
        if (usable && (known != XIRR_KNOWN_SERVER_VERIFIED || strcmp(remembered, hex) != 0) &&
            !store->remember_verified(host, port, hex))
            XIRR_LOG(1, "xirr_tls_trust_decide() - %s port %d verified, but that could not be remembered in %s.\n",
                     host, port, store->file_path());
        return 1;
    }

    // why is filled only for certificates that did not verify.
    snprintf(trust->why, sizeof trust->why, "%s", xirr_tls_verify_error_words(trust->verify_error));
    if (!usable) {
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate could not be verified (%s) and there is no known-servers "
                 "file to remember it in.", host, port, trust->why);
        return refuse(trust, XIRR_TLS_REFUSAL_OTHER);
    }
    char line[XIRR_KNOWN_SERVER_LINE_SIZE] = {0};
    switch (known) {
    // The pinned fingerprint equals this one: accepted silently, with reason left empty.
    case XIRR_KNOWN_SERVER_MATCH:
        trust->outcome = XIRR_TLS_TRUST_KNOWN;
        return 1;
    // The line is formatted with the verified flag set, so that it reads like the one in the file
    // the user is told to delete.
    case XIRR_KNOWN_SERVER_VERIFIED:
        xirr_known_servers::format_line(host, port, remembered, 1, line, sizeof line);
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate could not be verified (%s), but this server's certificate "
                 "verified before, so one that does not verify is never accepted for it (SHA-256 now %s). If the "
                 "server's certificate was changed on purpose, delete the line for %s %d (\"%s\") from %s and "
                 "connect again.", host, port, trust->why, trust->fingerprint, host, port, line, store->file_path());
        return refuse(trust, XIRR_TLS_REFUSAL_DOWNGRADE);
    case XIRR_KNOWN_SERVER_MISMATCH:
        xirr_known_servers::format_line(host, port, remembered, 0, line, sizeof line);
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate has changed since it was first trusted (SHA-256 now %s). "
                 "If the server's certificate was changed on purpose, delete the line for %s %d (\"%s\") from %s "
                 "and connect again.", host, port, trust->fingerprint, host, port, line, store->file_path());
        return refuse(trust, XIRR_TLS_REFUSAL_CHANGED);
    // Nothing is stored here; the pin is written only by xirr_tls_trust_answer after a yes.
    case XIRR_KNOWN_SERVER_UNKNOWN:
        trust->outcome = XIRR_TLS_TRUST_ASK;
        snprintf(trust->reason, sizeof trust->reason,
                 "The certificate of %s port %d could not be verified (%s); SHA-256 %s.", host, port, trust->why,
                 trust->fingerprint);
        return 0;
    // Covers XIRR_KNOWN_SERVER_ERROR and any other result check may return.
    default:
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate could not be verified (%s) and the known-servers file %s "
                 "could not be read.", host, port, trust->why, store->file_path());
        return refuse(trust, XIRR_TLS_REFUSAL_OTHER);
    }
}

int xirr_tls_trust_answer(const char *host, int port, xirr_known_servers *store, xirr_tls_trust *trust, int yes)
{
    if (!trust) return -1;
    // Only an ASK state can be answered; a second answer after the first finds FIRST_USE or
    // REFUSED and is refused.
    if (trust->outcome != XIRR_TLS_TRUST_ASK || !host || !*host) {
        snprintf(trust->reason, sizeof trust->reason, "Refused the server: no certificate was waiting for an answer.");
        return refuse(trust, XIRR_TLS_REFUSAL_OTHER);
    }
    // Only exactly 1 means yes; 2 or -1 decline like 0.
    if (yes != 1) {
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate could not be verified (%s) and was not trusted; nothing "
                 "was remembered.", host, port, trust->why);
        return refuse(trust, XIRR_TLS_REFUSAL_DECLINED);
    }
    // The pin must be saved before the certificate is trusted; when it cannot be saved, the
    // certificate is refused.
    if (!store || !store->file_path()[0] || !store->remember(host, port, trust->fingerprint_hex)) {
        snprintf(trust->reason, sizeof trust->reason,
                 "Refused %s port %d: its certificate could not be verified (%s), and trusting it could not be "
                 "remembered in the known-servers file %s.", host, port, trust->why,
                 store && store->file_path()[0] ? store->file_path() : "(none)");
        return refuse(trust, XIRR_TLS_REFUSAL_OTHER);
    }
    // FIRST_USE holds only for this connection; later connects find the pin and get KNOWN.
    trust->outcome = XIRR_TLS_TRUST_FIRST_USE;
    snprintf(trust->reason, sizeof trust->reason,
             "The certificate of %s port %d could not be verified (%s); as you chose, it is trusted from now on "
             "(SHA-256 %s, remembered in %s).", host, port, trust->why, trust->fingerprint, store->file_path());
    return 1;
}
