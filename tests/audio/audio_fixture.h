// audio_fixture.h - what the audio tests share: PCM made up in the test, Ogg files encoded from it by the
// separate encoder program, the configuration directory in the private HOME, and the mixer switched on
// without a stream so a test can pull frames itself.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_output.h"
#include "config_dir.h"
#include "test_env.h"

extern char **environ;

namespace atest {

inline const std::string encoder_binary = std::string(QUILLET_BINARY_DIR) + "/tests/test_ogg_encoder";

// Interleaved 16-bit little-endian PCM: a sine of freq Hz at amplitude on the left (and the right at
// half the frequency when stereo).
inline std::string sine_pcm(int frames, int channels, double freq, double amplitude, int rate = 44100)
{
    std::string out;
    out.reserve((size_t)frames * (size_t)channels * 2);
    for (int i = 0; i < frames; i++) {
        for (int c = 0; c < channels; c++) {
            double f = c == 0 ? freq : freq / 2;
            int v = (int)lround(amplitude * sin(2 * M_PI * f * i / rate));
            out += (char)(v & 0xFF);
            out += (char)((v >> 8) & 0xFF);
        }
    }
    return out;
}

// Encodes pcm into an Ogg Vorbis file at path with the test encoder. True when it was written.
inline bool encode_ogg(const std::string &pcm, int channels, int rate, const std::string &path, int serial = 1234)
{
    std::string raw = path + ".raw";
    if (!qtest::write_file(raw, pcm)) return false;
    std::string ch = std::to_string(channels), r = std::to_string(rate), s = std::to_string(serial);
    const char *argv[] = {encoder_binary.c_str(), raw.c_str(), path.c_str(), ch.c_str(), r.c_str(), s.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, encoder_binary.c_str(), nullptr, nullptr, (char **)argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(raw.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The configuration directory of this process (HOME/Library/Morvane), set up on first use.
inline std::string config_dir()
{
    if (!xirr_client_get_config_directory()) {
        EXPECT_EQ(1, xirr_client_set_up_config_directory("Morvane"));
    }
    return xirr_client_get_config_directory() ? xirr_client_get_config_directory() : "";
}

// Makes every directory of path below the configuration directory and writes an Ogg file there.
inline bool put_ogg(const std::string &relative, const std::string &pcm, int channels, int rate = 44100)
{
    std::string full = config_dir() + "/" + relative;
    for (size_t at = full.find('/', 1); at != std::string::npos; at = full.find('/', at + 1))
        mkdir(full.substr(0, at).c_str(), 0700);
    return encode_ogg(pcm, channels, rate, full);
}

// Output "on" with no stream: objects stay in the active list and the test pulls frames itself. On
// leaving, output goes off and every object is deleted.
struct mixer_on {
    mixer_on() { audio_enabled.store(1); }
    ~mixer_on()
    {
        audio_enabled.store(0);
        reap_audio_objects();
    }
};

// Counts occurrences of needle in the debug log, repeats included.
inline int log_count(const std::string &needle) { return qtest::log_count(needle); }

}  // namespace atest
