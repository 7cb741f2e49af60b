// http_downloader.h - xirr_http_downloader: one HTTP/1.1 GET over a xirr_tcp_socket, body into a file or
// to a data callback, with an optional progress callback.
//
// The transfer blocks its caller. Each wait is bounded (5000 ms), and the whole transfer ends when no
// byte has arrived for stall_limit_ms (60 s by default). With a deadline set (deadline_grace_ms above 0)
// the transfer must also finish within the grace plus the time its body takes at min_bytes_per_second,
// the body being the announced Content-Length, or max_body_bytes when none was announced: a server that
// trickles a byte now and then cannot hold the caller for ever. Only a status-200 message that completed
// counts: its length reached, its last chunk read, or (without either) the close that ends it after
// complete headers. Anything else fails, and a destination file the transfer created is then deleted;
// a status other than 200 never creates or truncates it. The transfer ends as soon as the message is
// complete, even when the server keeps the connection open. No redirect is followed.
//
// The destination file is never opened through a symbolic link (O_NOFOLLOW). With destination_folder_fd
// set, the destination is a name in that folder and is made anew: whatever stands at the name (a file,
// a link) is removed first and the file is created exclusively, so nothing planted there is written.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <cstdio>

#include "fixed_string.h"
#include "tcp_socket.h"

class xirr_http_data_processor_oline;

#define XIRR_HTTP_DOWNLOAD_WAIT_MS 5000
#define XIRR_HTTP_DOWNLOAD_STALL_MS 60000
#define XIRR_HTTP_DOWNLOAD_PIECE 8192
// Bytes beyond max_body_bytes that the head and chunk lines of a reply may take.
#define XIRR_HTTP_DOWNLOAD_HEAD_ALLOWANCE 65536

// Body bytes for the owner: 1 ok, 0 abort the transfer. data is valid during the call only.
typedef int (*xirr_http_download_data_fn)(void *user, const char *data, int length);
// (received, expected): before the first body bytes (0, expected) and after every piece; expected is
// -1 when the server sent no length.
typedef void (*xirr_http_download_progress_fn)(void *user, int64_t received, int64_t expected);

class xirr_http_downloader {
public:
    int32_t use_ssl;                  // run TLS over the connection
    int32_t port;                     // TCP port
    struct sockaddr_in address;       // the server, from set_connection
    xirr_fixed_string destination_file;  // output file (file mode); empty in data-callback mode
    FILE *output_file;                // the open output file, or NULL; owned during a transfer
    int64_t expected_length;          // Content-Length of the response, -1 when absent
    int64_t received_length;          // body bytes delivered so far
    xirr_tcp_socket socket;           // the connection, owned
    xirr_http_download_data_fn data_callback;         // data-callback mode when set
    xirr_http_download_progress_fn progress_callback; // optional
    void *callback_user;              // first argument of both callbacks; not owned

    int32_t stall_limit_ms;           // the transfer fails after this long without a byte (60000)
    int64_t max_body_bytes;           // a body larger than this fails, and a reply larger than this
                                      // plus XIRR_HTTP_DOWNLOAD_HEAD_ALLOWANCE (-1: no limit)
    int32_t deadline_grace_ms;        // 0: no deadline; else the transfer's fixed allowance (see top)
    int32_t min_bytes_per_second;     // the slowest body rate the deadline allows for (with a grace)
    int destination_folder_fd;        // -1: destination is a path; else a name in this folder (not owned)
    int32_t write_errno;              // errno of a failed write or close of the file, 0 when none
    int32_t response_status;          // status of the last response headers, 0 before any
    int32_t message_done;             // the response completed

    xirr_http_downloader();
    ~xirr_http_downloader();
    xirr_http_downloader(const xirr_http_downloader &) = delete;
    xirr_http_downloader &operator=(const xirr_http_downloader &) = delete;

    // Stores port and TLS choice, then looks the host up. 1 when found, 0 otherwise (logged).
    int set_connection(const char *host, int port_number, int use_tls);
    // File mode: the body goes into destination (created "wb" only once a 200 arrived). 1 done, 0 failed.
    int download(const char *host, const char *path, const char *destination);
    // The transfer itself (data-callback mode, or file mode once destination_file is set). host goes
    // into the Host header; the connection goes to address and port. 1 done, 0 failed.
    int download(const char *host, const char *path);

    // Engine callbacks (public so the engine's plain function pointers can reach them).
    int callback_message_received(xirr_http_data_processor_oline *engine);
    int callback_message_complete();
    int callback_content_data_received(const char *data, int length);
    int callback_content_body_get_tx_data();

private:
    int file_created;                 // this transfer created destination_file
    int64_t started_ms;               // monotonic start of the transfer
    int64_t deadline_ms;              // monotonic end of the allowance, or -1
    void set_deadline(int64_t body_bytes);
    int open_output();
    int run_transfer(xirr_http_data_processor_oline *engine, const char *host, const char *path);
    int failed_read(int timed_out);
    void close_output();
    void discard_output();
};
