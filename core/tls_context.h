// tls_context.h - the one process-wide TLS client context every xirr_tcp_socket makes its connections
// from, the cipher-list choice, optional CA, certificate and key files, and the Diffie-Hellman groups.
//
// The context speaks TLS 1.2 or newer and verifies the server: the system trust store, the CA file set
// here, and the file named by QUILLET_CA_FILE (when it exists) are trusted. Whether a certificate that
// does not verify may still be used (known servers, trust on first use) is decided per connection by
// the TCP socket after the handshake. Set-up runs once on the main thread; nothing here is locked.
#pragma once

#include <openssl/types.h>

// The shared context; NULL until init_ssl has built it. Owned here; lives until the process ends.
extern SSL_CTX *xirr_ssl_context;

// Ignores SIGPIPE for the whole process, then runs init_ssl. 1 on success; 0 (with "Boot failed, SSL
// startup is broken." at debug level 1 and above) when init_ssl failed: every later handshake then fails.
int xirr_ssl_startup();
// Builds xirr_ssl_context (replacing an earlier one: sockets keep their own reference). 1 on success;
// 0 after logging the step that failed and the TLS library's oldest error. The context stays as far as
// it was built.
int init_ssl();

// Cipher lists for TLS 1.2 connections; each makes its list current and returns the text. The client
// keeps the default (high, no anonymous ciphers) and never chooses the anonymous-first list: an
// anonymous cipher has no certificate to verify.
const char *xirr_ssl_use_ciphers_anonymous_first();      // "aNULL:HIGH:@STRENGTH"
const char *xirr_ssl_use_ciphers_high();                 // "HIGH:@STRENGTH"
const char *xirr_ssl_use_ciphers_high_no_anonymous();    // "HIGH:@STRENGTH:!aNULL" (default)
// The current cipher list (one of the three constant texts). Cannot fail.
const char *xirr_ssl_current_cipher_list();

// File settings, each copying at most 511 characters (NULL stores ""); they apply at the next init_ssl.
void xirr_ssl_set_ca_file(const char *path);
void xirr_ssl_set_certificate_file(const char *path);
void xirr_ssl_set_private_key_file(const char *path);
// An optional function called while the context is built (after the cipher list); NULL for none.
void xirr_ssl_set_init_hook(void (*hook)());

// Temporary Diffie-Hellman callback (used only when this context serves a connection): the built-in
// group of a supported key length (512, 768, 1024, 1536, 2048, 3072, 4096), built once and kept;
// NULL for any other length. Lengths below 1024 log a warning but are still served.
DH *get_tmp_dh_callback(SSL *ssl, int is_export, int key_length);
// Installs get_tmp_dh_callback into a context (kept with the other deprecated calls). 1 or 0.
int xirr_ssl_install_dh_callback(SSL_CTX *context);
