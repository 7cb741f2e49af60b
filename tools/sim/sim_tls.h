// sim_tls.h - the sim's own certificate authority and the TLS context of its game port.
//
// At start the sim makes a fresh CA (EC P-256, valid for a day either side of now), writes the CA
// certificate to a file the client is told to trust (QUILLET_CA_FILE), and issues a server
// certificate for localhost, 127.0.0.1 (as an address and as a name) and ::1 signed by it. Keys live only in memory.
#pragma once

#include <openssl/ssl.h>
#include <string>

namespace sim {

struct tls_identity {
    SSL_CTX *ctx = nullptr;   // owned; server context holding the certificate and key
    std::string ca_pem;       // the CA certificate in PEM form
};

// Makes the CA and the server certificate and a server SSL_CTX (TLS 1.2 or newer).
// 1 on success, 0 with why in err. The caller frees with free_tls_identity.
int make_tls_identity(tls_identity &id, std::string &err);
void free_tls_identity(tls_identity &id);

// Writes data to path atomically: a temporary file in the same folder (O_EXCL|O_NOFOLLOW, 0600),
// every write and the close checked, then renamed over path. 1 on success, 0 with why in err.
int write_file_atomic(const std::string &path, const std::string &data, std::string &err);

}  // namespace sim
