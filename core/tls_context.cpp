// tls_context.cpp - start-up of the TLS library and the shared client context.
//
// The context is TLS_client_method with TLS 1.2 as the floor; SSLv2 and SSLv3 cannot be negotiated at
// all. An end of stream without a close notification is reported as an orderly close (the game server
// may simply drop the connection), and writes may be partial with a moving buffer, which is how the
// TCP socket drains its queues.
#include "tls_context.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include "debug_log.h"
#include "fixed_string.h"

SSL_CTX *xirr_ssl_context = nullptr;  // owned here (tls_context.h)

static const char ciphers_anonymous_first[] = "aNULL:HIGH:@STRENGTH";
static const char ciphers_high[] = "HIGH:@STRENGTH";
static const char ciphers_high_no_anonymous[] = "HIGH:@STRENGTH:!aNULL";
static const char *current_cipher_list = ciphers_high_no_anonymous;

#define TLS_FILE_NAME_SIZE 512
static char ca_file[TLS_FILE_NAME_SIZE];
static char certificate_file[TLS_FILE_NAME_SIZE];
static char private_key_file[TLS_FILE_NAME_SIZE];
static void (*init_hook)() = nullptr;

#define TLS_WARN(text) xirr_warning(text, XIRR_WARN_RESOURCE, XIRR_SUB_TLS)

const char *xirr_ssl_use_ciphers_anonymous_first() { return current_cipher_list = ciphers_anonymous_first; }
const char *xirr_ssl_use_ciphers_high() { return current_cipher_list = ciphers_high; }
const char *xirr_ssl_use_ciphers_high_no_anonymous() { return current_cipher_list = ciphers_high_no_anonymous; }
const char *xirr_ssl_current_cipher_list() { return current_cipher_list; }

// Copies at most 511 characters and always terminates (a longer name is cut, as these settings allow).
static void copy_file_name(char *dest, const char *src)
{
    size_t i = 0;
    if (src)
        for (; i < TLS_FILE_NAME_SIZE - 1 && src[i]; i++) dest[i] = src[i];
    dest[i] = 0;
}

void xirr_ssl_set_ca_file(const char *path) { copy_file_name(ca_file, path); }
void xirr_ssl_set_certificate_file(const char *path) { copy_file_name(certificate_file, path); }
void xirr_ssl_set_private_key_file(const char *path) { copy_file_name(private_key_file, path); }
void xirr_ssl_set_init_hook(void (*hook)()) { init_hook = hook; }

// Logs the oldest queued TLS error and empties the queue.
static void log_oldest_tls_error()
{
    unsigned long code = ERR_get_error();
    char text[256];
    if (code) ERR_error_string_n(code, text, sizeof text);
    else copy_file_name(text, "no TLS library error queued");
    TLS_WARN(text);
    ERR_clear_error();
}

// Logs before + file + "'." (the file name is foreign text, never a format).
static void log_file_failure(const char *before, const char *file)
{
    xirr_fixed_string line;
    line.append(before);
    line.append(file);
    line.append("'.");
    TLS_WARN(line.c_str());
}

// The test and demo authority of QUILLET_CA_FILE: added when the file exists. A file that exists but
// cannot be loaded is logged; connections then fall back to the known-servers check.
static void load_environment_ca(SSL_CTX *context)
{
    const char *path = getenv("QUILLET_CA_FILE");
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return;
    ERR_clear_error();
    if (SSL_CTX_load_verify_locations(context, path, nullptr) != 1) {
        log_file_failure("Warning in init_ssl(), unable to load QUILLET_CA_FILE '", path);
        log_oldest_tls_error();
    }
}

int init_ssl()
{
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    ERR_clear_error();

    const SSL_METHOD *method = TLS_client_method();
    if (!method) {
        log_oldest_tls_error();
        return 0;
    }
    SSL_CTX *context = SSL_CTX_new(method);
    if (!context) {
        log_oldest_tls_error();
        return 0;
    }
    // A context built earlier is released; sockets hold their own reference through their SSL objects.
    if (xirr_ssl_context) SSL_CTX_free(xirr_ssl_context);
    xirr_ssl_context = context;

    if (SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1) {
        log_oldest_tls_error();
        return 0;
    }
    uint64_t options = SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (options == 0) {
        log_oldest_tls_error();
        return 0;
    }
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_set_cipher_list(context, current_cipher_list) != 1) {
        log_oldest_tls_error();
        return 0;
    }
    if (init_hook) init_hook();
    xirr_ssl_install_dh_callback(context);

    // Trust: the system store plus the test/demo authority. A missing system store is not fatal: the
    // known-servers check still protects the connection.
    if (SSL_CTX_set_default_verify_paths(context) != 1) ERR_clear_error();
    load_environment_ca(context);

    if (ca_file[0]) {
        ERR_clear_error();
        if (SSL_CTX_load_verify_locations(context, ca_file, nullptr) != 1) {
            log_file_failure("Error in init_ssl(), unable to load server certificate chain from file '", ca_file);
            log_oldest_tls_error();
            return 0;
        }
    }
    if (certificate_file[0]) {
        ERR_clear_error();
        if (SSL_CTX_use_certificate_file(context, certificate_file, SSL_FILETYPE_PEM) != 1) {
            log_file_failure("Error in init_ssl(), unable to load server certificate from file '", certificate_file);
            log_oldest_tls_error();
            return 0;
        }
    }
    if (private_key_file[0]) {
        ERR_clear_error();
        if (SSL_CTX_use_PrivateKey_file(context, private_key_file, SSL_FILETYPE_PEM) != 1) {
            log_file_failure("Error in init_ssl(), unable to load server private key from file '", private_key_file);
            log_oldest_tls_error();
            return 0;
        }
    }
    return 1;
}

int xirr_ssl_startup()
{
    signal(SIGPIPE, SIG_IGN);
    if (!init_ssl()) {
        XIRR_LOG(1, "Boot failed, SSL startup is broken.\n");
        return 0;
    }
    return 1;
}
