// tls_server.cpp - test authority, certificates and the loopback TLS server (POSIX and OpenSSL only).
#include "tls_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace qtest {

tls_identity &tls_identity::operator=(tls_identity &&o) noexcept
{
    if (this != &o) {
        EVP_PKEY_free(key);
        X509_free(cert);
        key = o.key;
        cert = o.cert;
        o.key = nullptr;
        o.cert = nullptr;
    }
    return *this;
}

tls_identity::~tls_identity()
{
    EVP_PKEY_free(key);
    X509_free(cert);
}

static long serial_counter = 1000;

static bool add_extension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for key, named common_name, issued by issuer (itself when issuer is NULL).
static X509 *make_certificate(EVP_PKEY *key, const char *common_name, const tls_identity *issuer, bool is_ca,
                              const std::string &subject_alt_names, bool expired = false)
{
    X509 *cert = X509_new();
    if (!cert) return nullptr;
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial_counter++);
    X509_gmtime_adj(X509_getm_notBefore(cert), expired ? -8 * 24 * 3600 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), expired ? -24 * 3600 : 7 * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, (const unsigned char *)common_name, -1, -1, 0);
    X509 *issuer_cert = issuer ? issuer->cert : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuer_cert));
    bool ok = true;
    if (is_ca) {
        ok = ok && add_extension(cert, issuer_cert, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && add_extension(cert, issuer_cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && add_extension(cert, issuer_cert, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && add_extension(cert, issuer_cert, NID_ext_key_usage, "serverAuth");
    }
    ok = ok && add_extension(cert, issuer_cert, NID_subject_key_identifier, "hash");
    if (issuer) ok = ok && add_extension(cert, issuer_cert, NID_authority_key_identifier, "keyid:always");
    if (!subject_alt_names.empty())
        ok = ok && add_extension(cert, issuer_cert, NID_subject_alt_name, subject_alt_names.c_str());
    EVP_PKEY *signer = issuer ? issuer->key : key;
    if (!ok || X509_sign(cert, signer, EVP_sha256()) == 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

static std::string alt_names(const std::vector<std::string> &dns, const std::vector<std::string> &ips)
{
    std::string s;
    for (const std::string &d : dns) s += (s.empty() ? "" : ",") + std::string("DNS:") + d;
    for (const std::string &i : ips) s += (s.empty() ? "" : ",") + std::string("IP:") + i;
    return s;
}

test_authority::test_authority(const char *common_name)
{
    ca.key = EVP_EC_gen("P-256");
    if (ca.key) ca.cert = make_certificate(ca.key, common_name, nullptr, true, "");
}

tls_identity test_authority::issue(const std::vector<std::string> &dns_names, const std::vector<std::string> &ips)
{
    tls_identity id;
    if (!ca.valid()) return id;
    id.key = EVP_EC_gen("P-256");
    const char *cn = dns_names.empty() ? (ips.empty() ? "server" : ips[0].c_str()) : dns_names[0].c_str();
    if (id.key) id.cert = make_certificate(id.key, cn, &ca, false, alt_names(dns_names, ips));
    return id;
}

tls_identity test_authority::issue_expired(const std::vector<std::string> &dns_names,
                                          const std::vector<std::string> &ips)
{
    tls_identity id;
    if (!ca.valid()) return id;
    id.key = EVP_EC_gen("P-256");
    const char *cn = dns_names.empty() ? (ips.empty() ? "server" : ips[0].c_str()) : dns_names[0].c_str();
    if (id.key) id.cert = make_certificate(id.key, cn, &ca, false, alt_names(dns_names, ips), true);
    return id;
}

bool test_authority::write_pem(const std::string &path) const
{
    if (!ca.valid()) return false;
    FILE *f = fopen(path.c_str(), "w");
    if (!f) return false;
    bool ok = PEM_write_X509(f, ca.cert) == 1;
    return fclose(f) == 0 && ok;
}

tls_identity make_self_signed(const char *common_name, const std::vector<std::string> &dns_names)
{
    tls_identity id;
    id.key = EVP_EC_gen("P-256");
    if (id.key) id.cert = make_certificate(id.key, common_name, nullptr, false, alt_names(dns_names, {}));
    return id;
}

// ---- [the server] -------------------------------------------------------------------------------

static long long mono_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

bool tls_server::start(const tls_identity &identity, tls_behaviour behaviour, int port)
{
    stop();
    stopping = false;
    mode = behaviour;
    context = SSL_CTX_new(TLS_server_method());
    if (!context) return false;
    if (SSL_CTX_use_certificate(context, identity.cert) != 1 || SSL_CTX_use_PrivateKey(context, identity.key) != 1)
        return false;
    listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) return false;
    int one = 1;
    setsockopt(listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    socklen_t len = sizeof a;
    if (bind(listen_fd, (struct sockaddr *)&a, sizeof a) != 0 || listen(listen_fd, 8) != 0 ||
        getsockname(listen_fd, (struct sockaddr *)&a, &len) != 0)
        return false;
    listen_port = ntohs(a.sin_port);
    worker = std::thread([this] { run(); });
    return true;
}

void tls_server::stop()
{
    stopping = true;
    if (worker.joinable()) worker.join();
    if (listen_fd >= 0) ::close(listen_fd);
    listen_fd = -1;
    if (context) SSL_CTX_free(context);
    context = nullptr;
}

std::string tls_server::last_server_name()
{
    std::lock_guard<std::mutex> lock(name_mutex);
    return server_name;
}

void tls_server::run()
{
    while (!stopping) {
        struct pollfd p = {listen_fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) continue;
        serve(fd);
        ::close(fd);
    }
}

// How long a connection may make no progress at all before the server gives it up: far beyond anything
// a test waits for, so that only a client that went away without closing runs into it, never one that a
// loaded machine made slow. stop() ends every wait at once whatever this says.
static const long long no_progress_limit_ms = 120000;

// What the server can see of a connection moving: the bytes TLS read from and wrote to the socket, and
// the bytes of ours still in the socket's send queue, which shrink as the peer reads. A peer that reads
// slowly moves the last one long before a whole write of ours goes through.
struct progress_watch {
    unsigned long long moved = 0;
    int unsent = 0;
    long long last_ms = mono_ms();

    void look(int fd, SSL *ssl)
    {
        unsigned long long now_moved = BIO_number_read(SSL_get_rbio(ssl)) + BIO_number_written(SSL_get_wbio(ssl));
        int now_unsent = 0;
        if (ioctl(fd, SIOCOUTQ, &now_unsent) != 0) now_unsent = 0;
        if (now_moved != moved || now_unsent < unsent) last_ms = mono_ms();
        moved = now_moved;
        unsent = now_unsent;
    }
    bool stuck() const { return mono_ms() - last_ms > no_progress_limit_ms; }
};

// Waits for the direction the TLS call asked for, looking at stop() every 50 ms; false when the server
// is stopping, the call failed for good, or the connection has made no progress for the whole limit.
static bool wait_turn(int fd, SSL *ssl, int result, progress_watch &watch, const std::atomic<bool> &stopping)
{
    int kind = SSL_get_error(ssl, result);
    if (kind != SSL_ERROR_WANT_READ && kind != SSL_ERROR_WANT_WRITE) return false;
    watch.look(fd, ssl);
    if (stopping || watch.stuck()) return false;
    struct pollfd p = {fd, (short)(kind == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
    poll(&p, 1, 50);
    return true;
}

void tls_server::serve(int fd)
{
    SSL *ssl = SSL_new(context);
    if (!ssl) return;
    SSL_set_fd(ssl, fd);
    progress_watch watch;
    int r;
    while ((r = SSL_accept(ssl)) != 1)
        if (!wait_turn(fd, ssl, r, watch, stopping)) {
            SSL_free(ssl);
            return;
        }
    {
        const char *sni = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
        std::lock_guard<std::mutex> lock(name_mutex);
        server_name = sni ? sni : "";
    }
    completed++;
    if (mode == tls_behaviour::echo) {
        char buf[4096];
        for (;;) {
            r = SSL_read(ssl, buf, sizeof buf);
            if (r > 0) {
                // A client that floods and reads back late keeps this write waiting as long as it reads
                // at all: the wait gives up only when nothing moved for the whole limit.
                int off = 0;
                while (off < r) {
                    int w = SSL_write(ssl, buf + off, r - off);
                    if (w > 0) off += w;
                    else if (!wait_turn(fd, ssl, w, watch, stopping)) break;
                }
                if (off < r) break;
                continue;
            }
            if (!wait_turn(fd, ssl, r, watch, stopping)) break;
        }
    } else {
        static const char hello[] = "hello\n";
        int off = 0;
        while (off < (int)sizeof hello - 1) {
            int w = SSL_write(ssl, hello + off, (int)sizeof hello - 1 - off);
            if (w > 0) off += w;
            else if (!wait_turn(fd, ssl, w, watch, stopping)) break;
        }
        if (mode == tls_behaviour::greet_and_garbage) {
            static const char junk[] = "\x17\x03\x03\x00\x10this is no record";
            (void)send(fd, junk, sizeof junk - 1, MSG_NOSIGNAL);
            struct pollfd p = {fd, POLLIN, 0};
            poll(&p, 1, 200);  // let the client read it before the connection goes
        }
        if (mode == tls_behaviour::greet_and_reset) {
            // The client reads before it writes its identification line, so once that line is here the
            // greeting has been read; a reset earlier would discard it from the client's socket.
            struct pollfd p = {fd, POLLIN, 0};
            while (!stopping && !watch.stuck() && poll(&p, 1, 50) == 0) {
            }
            struct linger hard = {1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        }
        if (mode == tls_behaviour::greet_and_close) {
            for (int i = 0; i < 20 && SSL_shutdown(ssl) < 0; i++) {
                struct pollfd p = {fd, POLLOUT, 0};
                poll(&p, 1, 10);
            }
        }
    }
    SSL_free(ssl);
}

}  // namespace qtest
