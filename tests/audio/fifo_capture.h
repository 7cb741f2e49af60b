// fifo_capture.h - what the audio library plays, captured at the pace of a real device.
//
// ALSA's null device takes samples as fast as they come, so a stream on it runs flat out. Here the
// device is ALSA's file plugin writing into a FIFO that a thread of the test reads at 44100 stereo
// 16-bit frames a second: the FIFO fills, the plugin's writes block, and the stream runs in real time.
// Every byte read is kept.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace atest {

class fifo_capture {
public:
    // Makes the FIFO at path and starts reading it.
    explicit fifo_capture(const std::string &fifo_path) : path(fifo_path)
    {
        unlink(path.c_str());
        ok = mkfifo(path.c_str(), 0600) == 0;
        if (ok) fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ok = ok && fd >= 0;
        if (ok) reader = std::thread([this] { run(); });
    }
    ~fifo_capture() { stop(); }

    // The ALSA configuration whose default device plays into this capture.
    std::string asoundrc() const
    {
        return "pcm.!default { type file slave.pcm \"null\" file \"" + path + "\" format \"raw\" }\n";
    }
    bool ready() const { return ok; }

    // Stops reading; what was captured stays.
    void stop()
    {
        done.store(true);
        if (reader.joinable()) reader.join();
        if (fd >= 0) close(fd);
        fd = -1;
    }
    std::string data()
    {
        std::lock_guard<std::mutex> g(lock);
        return bytes;
    }
    // Waits at most timeout_ms until done(what was captured so far) holds; true when it did. The
    // device takes samples at its own pace on the audio thread, so a test waits for what it expects
    // to have been played rather than looking once.
    bool wait_until(const std::function<bool(const std::string &)> &done, int timeout_ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done(data())) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    void run()
    {
        const double bytes_per_second = 44100.0 * 4;
        auto start = std::chrono::steady_clock::now();
        char buf[4096];
        size_t total = 0;
        while (!done.load()) {
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // A quarter of a second ahead at most, like a device's buffer.
            if ((double)total > (elapsed + 0.25) * bytes_per_second) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            struct pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> g(lock);
                bytes.append(buf, (size_t)n);
                total += (size_t)n;
            } else {
                // No writer (yet, or between the library's probe and the stream): wait for one.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    std::string path;
    int fd = -1;
    bool ok = false;
    std::atomic<bool> done{false};
    std::thread reader;
    std::mutex lock;
    std::string bytes;
};

}  // namespace atest
