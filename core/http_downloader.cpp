// http_downloader.cpp - the file downloader: connect, send one GET, feed the reply to the HTTP engine,
// and put the body into a file or hand it to a callback. Everything runs on the caller's thread.
//
// Index:
//   [engine callbacks]  plain functions that reach the downloader through the user pointer
//   [downloads]         construction, the connection, the two downloads (to a file, to a callback)
//   [transfer]          one request sent and its reply read, with the stall bound and the deadline
//   [output file]       the destination opened without following links, closed, discarded on failure
//   [the reply]         the engine's calls: the head checked, the body written or handed on
#include "http_downloader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "debug_log.h"
#include "http_data_processor.h"
#include "socket.h"

// Every downloader warning is filed under the download subsystem with the caller's mask.
static void dl_warn(const char *text, uint32_t mask) { xirr_warning(text, mask, XIRR_SUB_DOWNLOAD); }

// The monotonic clock is unaffected by wall-clock changes, so the stall bound and the deadline
// measure real elapsed milliseconds.
static int64_t monotonic_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// ---- [engine callbacks] -------------------------------------------------------------------------
// Plain functions that reach the downloader through the user pointer

static void engine_connection_close(xirr_http_data_processor_oline *, void *user)
{
    ((xirr_http_downloader *)user)->socket.close();
}

// The engine passes user_data, which download sets to this downloader, so each of these casts is
// valid only for engines set up there.
static int engine_message_received(xirr_http_data_processor_oline *engine, void *user)
{
    return ((xirr_http_downloader *)user)->callback_message_received(engine);
}

static int engine_message_complete(xirr_http_data_processor_oline *, void *user)
{
    return ((xirr_http_downloader *)user)->callback_message_complete();
}

static int engine_content_data(xirr_http_data_processor_oline *, void *user, const char *data, int length)
{
    return ((xirr_http_downloader *)user)->callback_content_data_received(data, length);
}

// The engine's buffer and size are ignored because a GET has no body to send.
static int engine_tx_data(xirr_http_data_processor_oline *, void *user, char *, int)
{
    return ((xirr_http_downloader *)user)->callback_content_body_get_tx_data();
}

// ---- [downloads] --------------------------------------------------------------------------------

xirr_http_downloader::xirr_http_downloader()
{
    use_ssl = 0;
    port = 0;
    memset(&address, 0, sizeof address);
    output_file = nullptr;
    expected_length = -1;
    received_length = 0;
    data_callback = nullptr;
    progress_callback = nullptr;
    callback_user = nullptr;
    stall_limit_ms = XIRR_HTTP_DOWNLOAD_STALL_MS;
    // A negative cap means no limit on the body or on the bytes read.
    max_body_bytes = -1;
    // A grace of 0 turns the deadline off, because set_deadline returns at once.
    deadline_grace_ms = 0;
    min_bytes_per_second = 0;
    // At -1 the destination name is opened as a path; at 0 or above it is opened relative to that
    // folder descriptor.
    destination_folder_fd = -1;
    write_errno = 0;
    response_status = 0;
    message_done = 0;
    file_created = 0;
    started_ms = 0;
    // -1 means no deadline is in force.
    deadline_ms = -1;
}

xirr_http_downloader::~xirr_http_downloader()
{
    close_output();
    if (socket.state != XIRR_TCP_UNCONNECTED) socket.close();
    destination_file.clear();
    destination_file.append("dead");
}

int xirr_http_downloader::set_connection(const char *host, int port_number, int use_tls)
{
    // Port and TLS choice are recorded even when the host is NULL and the call fails.
    port = port_number;
    use_ssl = use_tls ? 1 : 0;
    if (!host) {
        dl_warn("Error in xirr_http_downloader::set_connection(), NULL host name.", XIRR_WARN_MISUSE);
        return 0;
    }
    // The peer name is given to the socket only when TLS is in use.
    if (use_ssl) socket.set_peer_name(host);
    return xirr_resolve_host_address(host, &address) ? 1 : 0;
}

int xirr_http_downloader::download(const char *host, const char *path, const char *destination)
{
    if (!host) {
        dl_warn("Error in xirr_http_downloader::download(), NULL host.", XIRR_WARN_MISUSE);
        return 0;
    }
    if (!path) {
        dl_warn("Error in xirr_http_downloader::download(), NULL path.", XIRR_WARN_MISUSE);
        return 0;
    }
    if (!destination) {
        dl_warn("Error in xirr_http_downloader::download(), NULL destination file name.", XIRR_WARN_MISUSE);
        return 0;
    }
    // The body path prefers the data callback, so a file download is refused once one is set.
    if (data_callback) {
        dl_warn("Error in xirr_http_downloader::download(), attempt to do file based download after setting data "
                "callback.",
                XIRR_WARN_MISUSE);
        return 0;
    }
    // The check ensures the name fits in destination_file without being cut.
    if ((int)strlen(destination) >= XIRR_FIXED_STRING_SIZE - 1) {
        dl_warn("Error in xirr_http_downloader::download(), destination file name too long.", XIRR_WARN_MISUSE);
        return 0;
    }
    destination_file.clear();
    destination_file.append(destination);
    return download(host, path);
}

int xirr_http_downloader::download(const char *host, const char *path)
{
    // destination_file survives from an earlier call, so this overload reuses the last file name
    // when no callback is set.
    if (!data_callback && destination_file.size() == 0) {
        dl_warn("Error in xirr_http_downloader::download(), NULL destination file name and NULL download data "
                "callback.",
                XIRR_WARN_MISUSE);
        return 0;
    }
    // Per-transfer state is cleared here so one downloader can run several downloads one after
    // another.
    expected_length = -1;
    received_length = 0;
    response_status = 0;
    message_done = 0;
    file_created = 0;
    write_errno = 0;
    started_ms = monotonic_ms();
    deadline_ms = -1;
    // With a known cap, the deadline comes from the cap; a Content-Length can later move it
    // earlier.
    set_deadline(max_body_bytes);

    // A connection left from an earlier download is dropped before connecting again.
    if (socket.state != XIRR_TCP_UNCONNECTED) socket.close();
    if (use_ssl) socket.enable_ssl();
    else socket.disable_ssl();
    if (socket.connect_with_timeout(&address, port, XIRR_HTTP_DOWNLOAD_WAIT_MS) < 1) {
        dl_warn("Error in xirr_http_downloader::download(), connect failed.", XIRR_WARN_HANDSHAKE);
        if (socket.state != XIRR_TCP_UNCONNECTED) socket.close();
        return 0;
    }

    // A fresh engine serves each download and is deleted before returning, so no parse state
    // carries over between downloads.
    xirr_http_data_processor_oline *engine = new xirr_http_data_processor_oline;
    engine->user_data = this;
    engine->connection_close = engine_connection_close;
    engine->message_received = engine_message_received;
    engine->message_complete = engine_message_complete;
    engine->content_data_received = engine_content_data;
    engine->content_body_get_tx_data = engine_tx_data;
    // This asks for "Connection: close", so the server may end the stream after the reply.
    engine->close_requested = 1;
    int result = run_transfer(engine, host, path);
    delete engine;

    // The cleanup order matters: the socket closes, close_output records any fclose error, and
    // only a failed transfer removes the file.
    if (socket.state != XIRR_TCP_UNCONNECTED) socket.close();
    close_output();
    if (!result) discard_output();
    return result;
}

// ---- [transfer] ---------------------------------------------------------------------------------

int xirr_http_downloader::run_transfer(xirr_http_data_processor_oline *engine, const char *host, const char *path)
{
    // The GET is refused (for example, CR or LF in host or path) before any byte is written.
    if (!engine->start_http_GET(host, path)) {
        dl_warn("Error in xirr_http_downloader::download(), unable to start HTTP GET?", XIRR_WARN_RUNTIME);
        return 0;
    }
    // One buffer serves both the request being drained and the reply being read.
    char buffer[XIRR_HTTP_DOWNLOAD_PIECE];
    int64_t last_progress = monotonic_ms();

    // Sending: the request is small, but a peer that does not read is still bounded.
    while (socket.get_state() == XIRR_TCP_CONNECTED) {
        // The engine's queue is drained piece by piece; 0 means nothing is left to send.
        int n = engine->get_outgoing_data(buffer, (int)sizeof buffer);
        if (n <= 0) break;
        int off = 0;
        while (off < n) {
            // A write may be partial. A write of 0 bytes within the wait counts toward the stall
            // bound, measured from the last write that made progress.
            int w = socket.write_with_timeout(buffer + off, n - off, XIRR_HTTP_DOWNLOAD_WAIT_MS);
            if (w < 0) {
                dl_warn("Error in xirr_http_downloader::download(), blocking write failed.", XIRR_WARN_RUNTIME);
                return 0;
            }
            if (w > 0) {
                off += w;
                last_progress = monotonic_ms();
            } else if (monotonic_ms() - last_progress >= stall_limit_ms) {
                dl_warn("Error in xirr_http_downloader::download(), blocking write failed.", XIRR_WARN_RUNTIME);
                return 0;
            }
        }
    }

    // The stall clock restarts once the request has gone, so sending time is not charged to
    // reading.
    last_progress = monotonic_ms();
    int64_t total_read = 0;
    for (;;) {
        if (message_done) return 1;
        // engine_connection_close can close the socket from inside process_all_received_data.
        if (socket.get_state() == XIRR_TCP_UNCONNECTED) {
            // Closed by the engine after a complete response, or by a failure below.
            return message_done ? 1 : failed_read(0);
        }
        int64_t now = monotonic_ms();
        // This is the stall time still left: with a limit of 30000 and 12000 ms since the last
        // byte, 18000 ms remain.
        int64_t left = stall_limit_ms - (now - last_progress);
        if (left <= 0) {
            xirr_fixed_string msg;
            msg.appendf("Error in xirr_http_downloader::download(), no data for %d ms, giving up.", (int)stall_limit_ms);
            dl_warn(msg.c_str(), XIRR_WARN_RUNTIME);
            return failed_read(1);
        }
        if (deadline_ms >= 0) {
            if (now >= deadline_ms) {
                xirr_fixed_string msg;
                msg.appendf("Error in xirr_http_downloader::download(), still not done after %lld ms, giving up.",
                            (long long)(now - started_ms));
                dl_warn(msg.c_str(), XIRR_WARN_RUNTIME);
                return failed_read(1);
            }
            // The wait is shortened so that it never passes the deadline.
            if (deadline_ms - now < left) left = deadline_ms - now;
        }
        // Capping each wait makes the loop re-check message_done, the stall bound and the deadline
        // regularly.
        int wait = left < XIRR_HTTP_DOWNLOAD_WAIT_MS ? (int)left : XIRR_HTTP_DOWNLOAD_WAIT_MS;
        int r = socket.read_with_timeout(buffer, (int)sizeof buffer, wait);
        // A read of 0 bytes is a timeout with no data; the loop goes back to check the limits.
        if (r == 0) continue;
        if (r > 0) {
            last_progress = monotonic_ms();
            total_read += r;
            // Heads and chunk lines count too: a server that never ends its headers is stopped as well.
            if (max_body_bytes >= 0 && total_read > max_body_bytes + XIRR_HTTP_DOWNLOAD_HEAD_ALLOWANCE) {
                dl_warn("Error in xirr_http_downloader::download(), reply larger than expected, giving up.",
                        XIRR_WARN_RUNTIME);
                return 0;
            }
            // message_done is tested before p, so a reply completed within this piece succeeds
            // whatever else the engine reports.
            int p = engine->process_all_received_data(buffer, r);
            if (message_done) return 1;
            if (p < 0) {
                dl_warn("Error in xirr_http_downloader::download(), http data fetch failed.", XIRR_WARN_RUNTIME);
                return 0;
            }
            // 0 means the engine started discarding input.
            if (p == 0) return 0;
            continue;
        }
        // A negative read with no read_error is the peer's orderly end of stream.
        if (socket.read_error == 0) {
            // The server ended the stream. Only a body that the close delimits is complete now.
            if (response_status == 200 && engine->body_runs_until_close()) {
                engine->finish();
                return 1;
            }
            return failed_read(0);
        }
        return failed_read(0);
    }
}

// The end of the allowance for a body of body_bytes (unknown when negative: no deadline from it); a
// deadline already set only moves earlier.
void xirr_http_downloader::set_deadline(int64_t body_bytes)
{
    // There is no deadline without a grace period or when the size is unknown.
    if (deadline_grace_ms <= 0 || body_bytes < 0) return;
    // The rate has a floor of 1 byte per second, which avoids division by zero.
    int64_t rate = min_bytes_per_second > 0 ? min_bytes_per_second : 1;
    // With started 0, grace 5000, a body of 100000 bytes and a rate of 50000, the deadline is 0 +
    // 5000 + 2000 = 7000 ms.
    int64_t end = started_ms + deadline_grace_ms + body_bytes * 1000 / rate;
    // A deadline only ever moves earlier, never later.
    if (deadline_ms < 0 || end < deadline_ms) deadline_ms = end;
}

// A read that failed before the message was complete (or the stall bound ran out).
int xirr_http_downloader::failed_read(int timed_out)
{
    // whole holds only when the length was announced and exactly that many body bytes arrived.
    int whole = expected_length >= 0 && received_length == expected_length;
    // The closed-connection warning is given only for a plain end of stream, not for a timeout or
    // a read error.
    if (socket.read_error == 0 && !timed_out) {
        dl_warn("Error in xirr_http_downloader::download(), connection closed before the response was complete.",
                XIRR_WARN_RUNTIME);
    }
    // Only warnings are chosen here; the result is 0 in every case.
    if (data_callback) {
        if (whole) dl_warn("Error in xirr_http_downloader::download(), blocking read failed but all data received.",
                           XIRR_WARN_RUNTIME);
        else dl_warn("Error in xirr_http_downloader::download(), blocking read failed, not all bytes read.",
                     XIRR_WARN_RUNTIME);
    } else {
        if (whole) dl_warn("Error in xirr_http_downloader::download(), blocking read failed but file seems ok.  "
                           "Keeping file.",
                           XIRR_WARN_RUNTIME);
        else dl_warn("Error in xirr_http_downloader::download(), blocking read failed, unknown file state.  "
                     "Deleting file.",
                     XIRR_WARN_RUNTIME);
    }
    return 0;
}

// ---- [output file] ------------------------------------------------------------------------------

void xirr_http_downloader::close_output()
{
    if (output_file) {
        // An fclose error is stored only when no earlier error was recorded, so the first cause is
        // kept.
        if (fclose(output_file) != 0 && !write_errno) write_errno = errno;
        // Setting the pointer to NULL makes a second call do nothing.
        output_file = nullptr;
    }
}

// Opens the destination for a 200 reply: never through a link, and in a folder given by descriptor
// always as a new file. 1 open, 0 failed (errno set).
int xirr_http_downloader::open_output()
{
    int fd;
    if (destination_folder_fd >= 0) {
        // Removes what stands at the name (a planted link goes, its target stays untouched).
        if (unlinkat(destination_folder_fd, destination_file.c_str(), 0) != 0 && errno != ENOENT) return 0;
        // O_EXCL together with O_NOFOLLOW makes the open fail if anything reappears at the name
        // after the unlink.
        fd = openat(destination_folder_fd, destination_file.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } else {
        // Without a folder descriptor, an existing regular file is truncated, a link as the last
        // component is refused, and 0666 is narrowed by the umask.
        fd = open(destination_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0) return 0;
    output_file = fdopen(fd, "wb");
    if (!output_file) {
        // errno is saved across close so the caller sees fdopen's error.
        int saved = errno;
        close(fd);
        errno = saved;
        return 0;
    }
    return 1;
}

// A failed transfer keeps no file it made: a partial body must never pass for the real one.
void xirr_http_downloader::discard_output()
{
    close_output();
    struct stat st;
    // Only a file this transfer opened is removed; callback mode never opens one.
    if (file_created && !data_callback) {
        if (destination_folder_fd >= 0) {
            // The status is read without following links, and only a regular file is unlinked.
            if (fstatat(destination_folder_fd, destination_file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(st.st_mode))
                unlinkat(destination_folder_fd, destination_file.c_str(), 0);
        } else if (lstat(destination_file.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            unlink(destination_file.c_str());
        }
    }
    // The reset means a later discard in the same transfer removes nothing.
    file_created = 0;
}

// ---- [the reply] --------------------------------------------------------------------------------

int xirr_http_downloader::callback_message_received(xirr_http_data_processor_oline *engine)
{
    if (!data_callback && destination_file.size() == 0) {
        dl_warn("Error in xirr_http_downloader::callback_message_received(), NULL destination file name and NULL "
                "download data callback.",
                XIRR_WARN_MISUSE);
        return 0;
    }
    // The counters restart at each reply head, so bytes from an earlier message are not counted.
    received_length = 0;
    expected_length = engine->content_length;
    response_status = engine->status;
    // A Content-Length can pull the deadline earlier; -1 leaves it as it was.
    set_deadline(expected_length);
    // An announced length above the cap fails before any file is opened.
    if (max_body_bytes >= 0 && expected_length > max_body_bytes) {
        xirr_fixed_string msg;
        msg.appendf("Warning in xirr_http_downloader::callback_message_received(), announced length %lld is larger "
                    "than the %lld bytes expected.  Aborting download.",
                    (long long)expected_length, (long long)max_body_bytes);
        dl_warn(msg.c_str(), XIRR_WARN_RUNTIME);
        return 0;
    }
    if (!data_callback) {
        // The file is opened only for status 200; any other status fails with no file made.
        if (engine->status == 200) {
            if (!open_output()) {
                write_errno = errno;
                xirr_fixed_string msg;
                msg.append("Warning in xirr_http_downloader::callback_message_received(), unable to open output file '");
                msg.append(destination_file.c_str());
                msg.append("'.  Aborting download.");
                dl_warn(msg.c_str(), XIRR_WARN_RUNTIME);
                return 0;
            }
            // Setting file_created marks the file for removal if the transfer later fails.
            file_created = 1;
            return 1;
        }
        xirr_fixed_string msg;
        msg.append("Warning in xirr_http_downloader::callback_message_received(), download failed for file '");
        msg.append(destination_file.c_str());
        msg.append("'.  Aborting download.");
        dl_warn(msg.c_str(), XIRR_WARN_RUNTIME);
        return 0;
    }
    // Callback mode also accepts status 200 only.
    if (engine->status == 200) return 1;
    dl_warn("Warning in xirr_http_downloader::callback_message_received(), download failed in callback mode.",
            XIRR_WARN_RUNTIME);
    return 0;
}

int xirr_http_downloader::callback_message_complete()
{
    // The engine only reaches here after headers with status 200 (anything else was refused).
    if (output_file && fclose(output_file) != 0) {
        write_errno = errno;
        output_file = nullptr;
        dl_warn("Warning in xirr_http_downloader::callback_message_complete(), unable to write all data to disk.  "
                "Bailing.",
                XIRR_WARN_RUNTIME);
        return 0;
    }
    // The pointer is cleared on success too, so close_output later in download does not close it
    // twice.
    output_file = nullptr;
    // Setting message_done ends run_transfer's read loop with success.
    message_done = 1;
    return 1;
}

int xirr_http_downloader::callback_content_data_received(const char *data, int length)
{
    // A length below 1 returns 0, which the engine treats as an abort.
    if (length < 1) return 0;
    // With a cap of 1000, 900 bytes received and a piece of 200, the total of 1100 exceeds the cap
    // and the piece is refused.
    if (max_body_bytes >= 0 && received_length + length > max_body_bytes) {
        xirr_fixed_string msg;
        msg.appendf("Warning in xirr_http_downloader::callback_content_data_received(), body larger than the %lld "
                    "bytes expected.  Bailing.",
                    (long long)max_body_bytes);
        dl_warn(msg.c_str(), XIRR_WARN_RUNTIME);
        return 0;
    }
    // The start call goes out once, before the first piece, while received_length is still 0.
    if (received_length == 0 && progress_callback) progress_callback(callback_user, 0, expected_length);
    int result;
    if (data_callback) {
        result = data_callback(callback_user, data, length);
    } else if (output_file) {
        // errno is cleared first so that a short fwrite which sets no errno is reported as EIO.
        errno = 0;
        if (fwrite(data, 1, (size_t)length, output_file) != (size_t)length) {
            write_errno = errno ? errno : EIO;
            dl_warn("Warning in xirr_http_downloader::callback_content_data_received(), unable to write all data to "
                    "disk.  Bailing.",
                    XIRR_WARN_RUNTIME);
            return 0;
        }
        result = 1;
    } else {
        dl_warn("Warning in xirr_http_downloader::callback_content_data_received(), attempt to download data via "
                "callback, only no callback set.",
                XIRR_WARN_RUNTIME);
        return 0;
    }
    // In callback mode the piece is counted even when the callback returns 0.
    received_length += length;
    // expected_length is -1 in progress calls when no length was announced.
    if (progress_callback) progress_callback(callback_user, received_length, expected_length);
    return result;
}

int xirr_http_downloader::callback_content_body_get_tx_data()
{
    dl_warn("Error in xirr_http_downloader::callback_content_body_get_tx_data(), this callback should never be "
            "invoked.",
            XIRR_WARN_MISUSE);
    // For the engine's body callback, -1 means end of body.
    return -1;
}
