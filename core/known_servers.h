// known_servers.h - what the client remembers about TLS servers: which ones verified, and the pinned
// certificate of those trusted on first use.
//
// The file "known_servers" in the configuration directory holds one line per server:
//     host port fingerprint            a certificate that does not verify, trusted by the player (a pin)
//     host port fingerprint verified   a certificate of this server verified (the last one seen)
// where the fingerprint is the SHA-256 of the server certificate as 64 lowercase hex digits. A server
// marked verified never gets an unverifiable certificate trusted again, whatever the fingerprint: that
// is what stops an attacker from downgrading a verified server to one that is merely pinned. Lines of
// the older form (no mark) load as pins. Lines starting with '#', and lines this code does not
// understand, are kept as they are when the file is rewritten. Every change is saved atomically (a
// temporary file in the same folder, every write and the close checked, then a rename), so a crash
// never leaves half a file. Deleting a server's line forgets it; that is how a user resets a server
// whose certificate changed on purpose.
//
// The directory is given by the caller (the configuration directory); nothing here creates it.
// Used by the main thread only; no locks.
#pragma once

#include <openssl/types.h>

#include <cstdint>

#define XIRR_KNOWN_SERVERS_FILE "known_servers"
#define XIRR_KNOWN_SERVERS_PATH_SIZE 4096
#define XIRR_KNOWN_SERVER_HOST_SIZE 256   // host names of at most 255 characters
#define XIRR_SHA256_HEX_SIZE 65           // 64 hex digits and a NUL
#define XIRR_KNOWN_SERVERS_MAX_FILE (1024 * 1024)  // a bigger file is refused, never truncated

// Results of xirr_known_servers::check.
#define XIRR_KNOWN_SERVER_ERROR    -1  // bad argument, or the file exists but cannot be read
#define XIRR_KNOWN_SERVER_UNKNOWN   0  // no line for this host and port
#define XIRR_KNOWN_SERVER_MATCH     1  // the remembered fingerprint is this one
#define XIRR_KNOWN_SERVER_MISMATCH  2  // a different fingerprint is pinned
#define XIRR_KNOWN_SERVER_VERIFIED  3  // a certificate of this server verified before (any fingerprint)

#define XIRR_KNOWN_SERVERS_MARK_VERIFIED "verified"
#define XIRR_KNOWN_SERVER_LINE_SIZE (XIRR_KNOWN_SERVER_HOST_SIZE + 90)  // a whole line, "\n" and NUL

class xirr_known_servers {
public:
    xirr_known_servers() { path[0] = 0; }

    // Uses directory/known_servers. 1; 0 when directory is NULL, empty or the path would not fit
    // (the store is then unset and every check gives XIRR_KNOWN_SERVER_ERROR).
    int set_directory(const char *directory);
    // The full path of the file ("" while unset). Owned by this object.
    const char *file_path() const { return path; }

    // Looks host and port up. fingerprint is 64 hex digits (either case). When a line is found and
    // remembered is not NULL, the remembered fingerprint is copied there (remembered_size bytes, at
    // least XIRR_SHA256_HEX_SIZE). Returns one of the XIRR_KNOWN_SERVER_ results (a line marked
    // verified gives XIRR_KNOWN_SERVER_VERIFIED whatever its fingerprint); logs errors.
    int check(const char *host, int port, const char *fingerprint, char *remembered, int remembered_size);
    // Pins fingerprint for host and port (replacing any line for them) and saves the file atomically.
    // 1 when saved; 0 with a log line when an argument is invalid or the file cannot be read or
    // written (the old file is then unchanged).
    int remember(const char *host, int port, const char *fingerprint);
    // As remember, but the line is marked verified: from now on only certificates that verify are
    // accepted for host and port.
    int remember_verified(const char *host, int port, const char *fingerprint);
    // Removes every line for host and port and saves. 1 when saved or nothing was there; 0 on error.
    int forget(const char *host, int port);

    // 1 when host is usable as a key: 1..255 characters of letters, digits, '.', '-', '_' and ':'.
    static int valid_host(const char *host);
    // 1 when text is exactly 64 hex digits.
    static int valid_fingerprint(const char *text);
    // The line this store writes for a server, "host port fingerprint[ verified]" in lowercase without
    // the line feed, into out (at least XIRR_KNOWN_SERVER_LINE_SIZE bytes). 1; 0 for invalid arguments.
    static int format_line(const char *host, int port, const char *fingerprint, int verified, char *out,
                           int out_size);

private:
    char path[XIRR_KNOWN_SERVERS_PATH_SIZE];
};

// SHA-256 of the DER bytes of a certificate as 64 lowercase hex digits (hex_out holds at least
// XIRR_SHA256_HEX_SIZE bytes) and, when colon_out is not NULL, as "AB:CD:..." (at least 96 bytes).
// 1 on success; 0 when certificate is NULL or the digest fails.
#define XIRR_SHA256_COLON_SIZE 96
int xirr_certificate_fingerprint(X509 *certificate, char *hex_out, char *colon_out);
