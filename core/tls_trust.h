// tls_trust.h - whether a TLS server is who the caller meant: chain, host name and known servers.
//
// Before the handshake the connection gets SNI (for a host name, not an address) and a verification
// callback that notes the first chain error instead of failing at once. After the handshake the
// server is accepted when
//   - its chain verifies (system store, QUILLET_CA_FILE) and the certificate names the host, or
//   - its chain does not verify, and the known-servers store has no line for host and port (the
//     fingerprint is remembered now: trust on first use) or a line with this very fingerprint.
// It is refused when a verified certificate names another host, when a different fingerprint is
// remembered, and when the store cannot be used. A refusal leaves a sentence in `reason` that the
// caller can show as it stands, including how to reset a changed server.
#pragma once

#include <openssl/types.h>

#include <cstdint>

class xirr_known_servers;

#define XIRR_TLS_TRUST_NONE      0  // no decision yet
#define XIRR_TLS_TRUST_VERIFIED  1  // the chain verified and the certificate names the host
#define XIRR_TLS_TRUST_FIRST_USE 2  // not verifiable; remembered now (reason says so, for the user)
#define XIRR_TLS_TRUST_KNOWN     3  // not verifiable; the remembered fingerprint matches
#define XIRR_TLS_TRUST_REFUSED   4  // refused; reason says why

#define XIRR_TLS_REASON_SIZE 6000

struct xirr_tls_trust {
    int32_t outcome = XIRR_TLS_TRUST_NONE;
    int32_t verify_error = 0;  // first chain error seen (an X509_V_ERR_ value); 0 when none
    char fingerprint[96] = {0};             // SHA-256 of the server certificate, "AB:CD:...", or ""
    char reason[XIRR_TLS_REASON_SIZE] = {0};  // a sentence for the user (first use and refusals), or ""

    void clear();
};

// Gives ssl its SNI name (when host is a name, not an address) and the verification callback that
// records into trust (which must outlive the handshake). 1, or 0 when host is NULL or empty or the
// TLS library refuses.
int xirr_tls_trust_prepare(SSL *ssl, const char *host, xirr_tls_trust *trust);
// Decides after a completed handshake; store may be NULL (then an unverifiable server is refused).
// 1 accepted, 0 refused; trust->outcome, fingerprint and reason are filled in either way, and a
// refusal is logged.
int xirr_tls_trust_decide(SSL *ssl, const char *host, int port, xirr_known_servers *store, xirr_tls_trust *trust);
