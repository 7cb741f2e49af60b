// tls_trust.h - whether a TLS server is who the caller meant: chain, host name and known servers.
//
// Before the handshake the connection gets SNI (for a host name, not an address), the name or address
// the certificate must carry, and a verification callback that notes the first error (chain, validity
// or name) instead of failing at once. After the handshake:
//   - a certificate that verifies (system store, QUILLET_CA_FILE, the host's name) is accepted, and
//     the known-servers store marks host and port as verified;
//   - a certificate that does not verify is refused when host and port verified before (no downgrade
//     to a merely trusted certificate), refused when another fingerprint is pinned, accepted when this
//     very fingerprint is pinned, and otherwise needs the player's answer (XIRR_TLS_TRUST_ASK): only a
//     yes, given through xirr_tls_trust_answer, pins it.
// It is also refused when the store cannot be used. A refusal leaves a sentence in `reason` that the
// caller can show as it stands, naming the known-servers file and the line to delete where deleting
// it is the way to reset the server.
#pragma once

#include <openssl/types.h>

#include <cstdint>

class xirr_known_servers;

#define XIRR_TLS_TRUST_NONE      0  // no decision yet
#define XIRR_TLS_TRUST_VERIFIED  1  // the chain verified and the certificate names the host
#define XIRR_TLS_TRUST_FIRST_USE 2  // not verifiable; the player said yes and it is pinned now
#define XIRR_TLS_TRUST_KNOWN     3  // not verifiable; the pinned fingerprint matches
#define XIRR_TLS_TRUST_REFUSED   4  // refused; reason says why, refusal says which kind
#define XIRR_TLS_TRUST_ASK       5  // not verifiable and not known: waiting for the player's answer

// Values of xirr_tls_trust::refusal.
#define XIRR_TLS_REFUSAL_NONE      0
#define XIRR_TLS_REFUSAL_CHANGED   1  // another fingerprint is pinned for host and port
#define XIRR_TLS_REFUSAL_DOWNGRADE 2  // host and port verified before; this certificate does not
#define XIRR_TLS_REFUSAL_DECLINED  3  // the player did not say yes (or there was no one to ask)
#define XIRR_TLS_REFUSAL_OTHER     4  // no certificate, no usable store, a pin that could not be saved

#define XIRR_TLS_REASON_SIZE 6000

struct xirr_tls_trust {
    int32_t outcome = XIRR_TLS_TRUST_NONE;
    int32_t verify_error = 0;  // first verification error seen (an X509_V_ERR_ value); 0 when none
    int32_t refusal = XIRR_TLS_REFUSAL_NONE;
    char fingerprint[96] = {0};             // SHA-256 of the server certificate, "AB:CD:...", or ""
    char fingerprint_hex[65] = {0};         // the same as 64 lowercase hex digits, or ""
    char why[160] = {0};                    // why it did not verify, in words ("" when it verified)
    char reason[XIRR_TLS_REASON_SIZE] = {0};  // a sentence for the user (first use and refusals), or ""

    void clear();
};

// Gives ssl its SNI name (when host is a name, not an address), the name or address to verify, and
// the verification callback that records into trust (which must outlive the handshake). 1, or 0 when
// host is NULL or empty or the TLS library refuses.
int xirr_tls_trust_prepare(SSL *ssl, const char *host, xirr_tls_trust *trust);
// Decides after a completed handshake; store may be NULL (then an unverifiable server is refused and
// a verified one is not remembered). 1 accepted (VERIFIED or KNOWN); 0 the player must be asked (ASK:
// why and the fingerprint are filled in, nothing is stored yet); -1 refused (REFUSED, logged).
int xirr_tls_trust_decide(SSL *ssl, const char *host, int port, xirr_known_servers *store, xirr_tls_trust *trust);
// The player's answer to an ASK: yes pins the fingerprint in store and accepts (FIRST_USE, 1); no
// refuses and stores nothing (REFUSED with XIRR_TLS_REFUSAL_DECLINED, -1). -1 also when trust is not
// waiting for an answer, or the pin cannot be saved (nothing is then trusted).
int xirr_tls_trust_answer(const char *host, int port, xirr_known_servers *store, xirr_tls_trust *trust, int yes);
// Why a verification error means the certificate cannot be trusted, in words for the player: the
// common cases (self-signed, expired, another host's name, an unknown authority) in this program's
// own words, any other as the TLS library names it. Never NULL.
const char *xirr_tls_verify_error_words(int verify_error);
