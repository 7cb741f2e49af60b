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
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(60000));
    xirr_client_debug_log_end_repeats();
    // How many lookups the decoder thread made depends on how it kept up with the records; however many,
    // their lines are one line and a count.
    const std::string line = "xirr_soundpack::parse_audio_tag - no sound available for 'nowhere'\n";
    const std::string log = qtest::log_text();
    ASSERT_EQ(0u, log.find(line)) << log;
    const std::string rest = log.substr(line.size());
    EXPECT_TRUE(rest.empty() || (rest.rfind("(last line repeated ", 0) == 0 && rest.find('\n') == rest.size() - 1))
        << log;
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
    // Names past the registry's bound are looked up too, each taking an idle name's place; one that
    // comes while every name is still with the decoder (how far it has got depends on the machine) finds
    // no place and is not looked up. Once the decoder has caught up, a new name always is: its report
    // comes when its lookup ends.
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(120000));
    xirr_soundpack::parse_audio_tag("missing-last");
    ASSERT_EQ(1, xirr_soundpack::wait_for_decoder(120000));
    xirr_client_set_debug_logfile_limit(0);
    int64_t on_disk = file_size(log) + file_size(log + ".old");
    EXPECT_LE(on_disk, 2 * (limit + 200));
    EXPECT_GT(on_disk, limit);  // the flood did reach the log
    // The newest line is in the current file.
    EXPECT_TRUE(qtest::log_has("no sound available for 'missing-last'")) << qtest::log_text().substr(0, 400);
}
