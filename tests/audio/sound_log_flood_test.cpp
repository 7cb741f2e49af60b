// sound_log_flood_test.cpp - a flood of "sound" records for sounds that cannot be had: the same record
// again and again leaves one line and a count in the debug log, and ever-new names leave no more on disk
// than the log's two files at its limit.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "audio_fixture.h"
#include "debug_log.h"
#include "soundpack.h"

namespace {

int64_t file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (int64_t)st.st_size : 0;
}

}  // namespace

TEST(SoundLogFlood, OneRecordRepeatedIsOneLineAndACount)
{
    qtest::set_log_level(1);
    atest::config_dir();
    for (int i = 0; i < 50000; i++) xirr_soundpack::parse_audio_tag("nowhere");
    xirr_client_debug_log_end_repeats();
    EXPECT_EQ(1, atest::log_count("xirr_soundpack::parse_audio_tag - no sound available for 'nowhere'\n"));
    EXPECT_TRUE(qtest::log_has("(last line repeated 49999 more times)\n")) << qtest::log_text();
}

TEST(SoundLogFlood, EverNewNamesStayWithinTheLogLimit)
{
    qtest::set_log_level(1);
    atest::config_dir();
    const int64_t limit = 64 * 1024;
    std::string log = qtest::path("debug.log");
    xirr_client_set_debug_logfile_limit(limit);
    std::string name;
    for (int i = 0; i < 20000; i++) {
        name = "missing-" + std::to_string(i);
        xirr_soundpack::parse_audio_tag(name.c_str());
    }
    xirr_client_set_debug_logfile_limit(0);
    int64_t on_disk = file_size(log) + file_size(log + ".old");
    EXPECT_LE(on_disk, 2 * (limit + 200));
    EXPECT_GT(on_disk, limit);  // the flood did reach the log
    // The newest line is in the current file.
    EXPECT_TRUE(qtest::log_has("no sound available for 'missing-19999'")) << qtest::log_text().substr(0, 400);
}
