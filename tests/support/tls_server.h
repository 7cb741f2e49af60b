// tls_server.h - a loopback TLS server for tests, with a certificate authority made at test time.
//
// Written with plain POSIX and OpenSSL only (its own SSL_CTX), never with the code under test, so a
// fault in the client's TLS code cannot hide itself. Keys are EC P-256 so making them is quick.
// The server listens on 127.0.0.1 on a free port and serves one connection at a time on its own
// thread. It waits for the client as long as the connection makes progress (bytes either way, or the
// client reading what was sent), however slowly a loaded machine runs the test; only two minutes with no
// progress at all end a connection, and stop() ends every wait promptly.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qtest {

// A key and its certificate; owns both.
struct tls_identity {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;

    tls_identity() = default;
    tls_identity(tls_identity &&o) noexcept : key(o.key), cert(o.cert) { o.key = nullptr; o.cert = nullptr; }
    tls_identity &operator=(tls_identity &&o) noexcept;
    tls_identity(const tls_identity &) = delete;
    tls_identity &operator=(const tls_identity &) = delete;
    ~tls_identity();
    bool valid() const { return key && cert; }
};

// A certificate authority made now: a self-signed CA certificate that issues server certificates.
class test_authority {
public:
    explicit test_authority(const char *common_name = "Quillet Test Authority");
    // A server certificate for the given DNS names and IP addresses (subjectAltName), signed here.
    tls_identity issue(const std::vector<std::string> &dns_names, const std::vector<std::string> &ip_addresses);
    // As issue, but the certificate ran out a day ago (valid from eight days ago until yesterday).
    tls_identity issue_expired(const std::vector<std::string> &dns_names,
                               const std::vector<std::string> &ip_addresses);
    // Writes the CA certificate as PEM (for QUILLET_CA_FILE). true on success.
    bool write_pem(const std::string &path) const;
    const tls_identity &identity() const { return ca; }

private:
    tls_identity ca;
};

// A self-signed server certificate no authority vouches for (for trust on first use).
tls_identity make_self_signed(const char *common_name, const std::vector<std::string> &dns_names);

// What the TLS server does with each connection after its handshake.
enum class tls_behaviour {
    echo,            // sends back whatever it reads, until the client leaves
    greet_and_close, // sends "hello\n", then a close notification, then closes
    greet_and_drop,  // sends "hello\n", then closes the TCP connection without a close notification
    greet_and_garbage,  // sends "hello\n", then raw bytes that are no TLS record, then closes
    greet_and_reset,    // sends "hello\n", then resets the TCP connection (RST through SO_LINGER 0)
};

class tls_server {
public:
    tls_server() = default;
    ~tls_server() { stop(); }
    tls_server(const tls_server &) = delete;
    tls_server &operator=(const tls_server &) = delete;

    // Listens on 127.0.0.1 (port 0: a free one) and serves with this identity (copied into its own
    // context). true when listening.
    bool start(const tls_identity &identity, tls_behaviour behaviour, int port = 0);
    int port() const { return listen_port; }
    // Handshakes completed so far.
    int handshakes() const { return completed.load(); }
    // The SNI name the last client sent ("" when none).
    std::string last_server_name();
    void stop();

private:
    void run();
    void serve(int fd);

    SSL_CTX *context = nullptr;
    int listen_fd = -1;
    int listen_port = 0;
    tls_behaviour mode = tls_behaviour::echo;
    std::atomic<bool> stopping{false};
    std::atomic<int> completed{0};
    std::mutex name_mutex;
    std::string server_name;  // guarded by name_mutex
    std::thread worker;
};

}  // namespace qtest
