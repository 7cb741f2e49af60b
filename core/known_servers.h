// known_servers.h - trust on first use for servers whose certificate does not verify.
//
// The file "known_servers" in the configuration directory holds one line per server:
//     host port fingerprint
// where the fingerprint is the SHA-256 of the server certificate as 64 lowercase hex digits. Lines
// starting with '#', and lines this code does not understand, are kept as they are when the file is
// rewritten. Every change is saved atomically (a temporary file in the same folder, every write and
// the close checked, then a rename), so a crash never leaves half a file. Deleting a server's line
// makes the next connection trust its certificate anew; that is how a user resets a changed server.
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
#define XIRR_KNOWN_SERVER_MISMATCH  2  // a different fingerprint is remembered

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
    // least XIRR_SHA256_HEX_SIZE). Returns one of the XIRR_KNOWN_SERVER_ results; logs errors.
    int check(const char *host, int port, const char *fingerprint, char *remembered, int remembered_size);
    // Adds (or replaces) the line for host and port and saves the file atomically. 1 when saved;
    // 0 with a log line when an argument is invalid or the file cannot be read or written (the old
    // file is then unchanged).
    int remember(const char *host, int port, const char *fingerprint);
    // Removes every line for host and port and saves. 1 when saved or nothing was there; 0 on error.
    int forget(const char *host, int port);

    // 1 when host is usable as a key: 1..255 characters of letters, digits, '.', '-', '_' and ':'.
    static int valid_host(const char *host);
    // 1 when text is exactly 64 hex digits.
    static int valid_fingerprint(const char *text);

private:
    char path[XIRR_KNOWN_SERVERS_PATH_SIZE];
};

// SHA-256 of the DER bytes of a certificate as 64 lowercase hex digits (hex_out holds at least
// XIRR_SHA256_HEX_SIZE bytes) and, when colon_out is not NULL, as "AB:CD:..." (at least 96 bytes).
// 1 on success; 0 when certificate is NULL or the digest fails.
#define XIRR_SHA256_COLON_SIZE 96
int xirr_certificate_fingerprint(X509 *certificate, char *hex_out, char *colon_out);
