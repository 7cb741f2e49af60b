// updater_test.cpp - one pass of the sound-pack updater thread against a loopback web host: a fresh
// pack, a pack already up to date, the lock held by someone else, hostile manifest names, an unreachable
// host, a pack folder that cannot be made, a manifest that cannot be saved, and the progress lines.
#include <sys/stat.h>

#include <cstdlib>

#include "audio_fixture.h"
#include "file_updater.h"
#include "lock_file.h"
#include "soundpack.h"
#include "web_host.h"

namespace {

struct served_pack {
    qtest::web_host host;
    std::map<std::string, std::string> files;
    std::vector<std::string> extra_lines;

    served_pack() { atest::config_dir(); }

    void publish()
    {
        std::string text;
        for (const auto &f : files) {
            text += "0123456789abcdef " + std::to_string(f.second.size()) + " " + f.first + "\n";
            qtest::web_reply r;
            r.body = f.second;
            host.set_reply("/soundpack/" + f.first, r);
        }
        for (const auto &l : extra_lines) text += l + "\n";
        qtest::web_reply m;
        m.body = qtest::compress_bytes(text);
        host.set_reply("/soundpack/file_manifest_audio.txt.gz", m);
        host.export_env();
    }
};

std::string pack_dir() { return atest::config_dir() + "/soundpack/"; }

bool exists(const std::string &p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

}  // namespace

TEST(SoundPackUpdater, FreshPackArrivesThenIsUpToDate)
{
    qtest::set_log_level(3);
    served_pack pack;
    pack.files = {{"combat/hit1.ogg", "first file"}, {"ui/chime.ogg", "second"}};
    pack.publish();
    EXPECT_EQ(XIRR_UPDATER_SUCCESS_MS, xirr_soundpack::updater_pass()) << qtest::log_text();
    EXPECT_EQ("first file", qtest::read_file(pack_dir() + "combat/hit1.ogg"));
    EXPECT_EQ("second", qtest::read_file(pack_dir() + "ui/chime.ogg"));
    EXPECT_TRUE(qtest::log_has("Error loading manifest file '" + pack_dir() + "update_manifest.lst', creating new."));
    EXPECT_TRUE(qtest::log_has("2/2 files successfully updated."));
    EXPECT_TRUE(qtest::log_has("Soundpack update success, sleeping six hours."));
    EXPECT_NE("", qtest::read_file(pack_dir() + "update_manifest.lst"));
    // The lock is given back: a second pass can take it, and finds nothing to do.
    qtest::clear_log();
    int requests = pack.host.request_count();
    EXPECT_EQ(XIRR_UPDATER_SUCCESS_MS, xirr_soundpack::updater_pass());
    EXPECT_EQ(requests + 1, pack.host.request_count()) << "only the manifest again";
    EXPECT_FALSE(qtest::log_has("files successfully updated"));
    EXPECT_TRUE(qtest::log_has("Soundpack update success, sleeping six hours."));
}

TEST(SoundPackUpdater, BusyLockMeansAnotherProcessIsUpdating)
{
    qtest::set_log_level(2);
    served_pack pack;
    pack.files = {{"a.ogg", "aaaa"}};
    pack.publish();
    mkdir(pack_dir().c_str(), 0700);
    int held = xirr_lock_file_acquire((pack_dir() + "download.lck").c_str());
    ASSERT_GE(held, 0);
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    EXPECT_TRUE(qtest::log_has("Soundpack update already in progress, doing nothing."));
    EXPECT_EQ(0, pack.host.request_count());
    EXPECT_FALSE(exists(pack_dir() + "a.ogg"));
    xirr_lock_file_release(held);
    EXPECT_EQ(XIRR_UPDATER_SUCCESS_MS, xirr_soundpack::updater_pass());
    EXPECT_TRUE(exists(pack_dir() + "a.ogg"));
}

TEST(SoundPackUpdater, HostileNamesWriteNothingOutsideThePack)
{
    served_pack pack;
    pack.files = {{"good.ogg", "good"}};
    pack.extra_lines = {"0123456789abcdef 4 ../outside.ogg", "0123456789abcdef 4 ../../escape.ogg", "0123456789abcdef 4 custom/hit1.ogg",
                        "0123456789abcdef 4 update_manifest.lst", "0123456789abcdef 4 download.lck", "0123456789abcdef 4 tmp/update.tmp",
                        "0123456789abcdef 4 a/../../x.ogg"};
    qtest::web_reply evil;
    evil.body = "evil";
    for (const char *t : {"/soundpack/../outside.ogg", "/soundpack/../../escape.ogg", "/soundpack/custom/hit1.ogg",
                          "/soundpack/update_manifest.lst", "/soundpack/download.lck", "/soundpack/tmp/update.tmp"})
        pack.host.set_reply(t, evil);
    pack.publish();
    mkdir(pack_dir().c_str(), 0700);
    mkdir((pack_dir() + "custom").c_str(), 0700);
    ASSERT_TRUE(qtest::write_file(pack_dir() + "custom/hit1.ogg", "mine"));
    qtest::set_log_level(3);
    EXPECT_EQ(XIRR_UPDATER_SUCCESS_MS, xirr_soundpack::updater_pass()) << qtest::log_text();
    EXPECT_EQ("good", qtest::read_file(pack_dir() + "good.ogg"));
    EXPECT_EQ("mine", qtest::read_file(pack_dir() + "custom/hit1.ogg"));
    EXPECT_FALSE(exists(atest::config_dir() + "/outside.ogg"));
    EXPECT_FALSE(exists(atest::config_dir() + "/../escape.ogg"));
    EXPECT_NE("evil", qtest::read_file(pack_dir() + "update_manifest.lst"));
    for (const std::string &t : pack.host.targets()) EXPECT_EQ(std::string::npos, t.find("..")) << t;
}

TEST(SoundPackUpdater, FailuresRetryInTenMinutes)
{
    qtest::set_log_level(3);
    atest::config_dir();
    // Nothing listens on the seam's port 9.
    setenv("QUILLET_WEB_HOST", "127.0.0.1:9", 1);
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    EXPECT_TRUE(qtest::log_has("Soundpack update failed?  Trying again in ten minutes."));
    EXPECT_FALSE(qtest::log_has("Soundpack update success"));

    // A host that answers the manifest with a 404.
    qtest::web_host host;
    host.export_env();
    qtest::clear_log();
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    EXPECT_TRUE(qtest::log_has("Soundpack update failed?"));
    EXPECT_EQ(1, host.request_count());
}

TEST(SoundPackUpdater, PackFolderThatCannotBeMadeNeverTakesTheLock)
{
    qtest::set_log_level(1);
    qtest::web_host host;
    host.export_env();
    ASSERT_TRUE(qtest::write_file(atest::config_dir() + "/soundpack", "a file where the folder should be"));
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    EXPECT_TRUE(qtest::log_has("Unable to create soundpack directory '" + pack_dir() + "'."));
    EXPECT_EQ(0, host.request_count());
}

TEST(SoundPackUpdater, ManifestThatCannotBeSavedFailsThePassThroughTheExitHook)
{
    served_pack pack;
    pack.files = {{"a.ogg", "aaaa"}};
    pack.publish();
    // A folder where the manifest goes: it can be neither read nor replaced.
    ASSERT_EQ(0, mkdir(pack_dir().c_str(), 0700));
    ASSERT_EQ(0, mkdir((pack_dir() + "update_manifest.lst").c_str(), 0700));
    static std::vector<int> exits;
    mzu_file_updater_exit_hook = [](int status) { exits.push_back(status); };
    qtest::set_log_level(1);
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    mzu_file_updater_exit_hook = nullptr;
    EXPECT_EQ(std::vector<int>{1}, exits);
    EXPECT_TRUE(qtest::log_has("Soundpack update failed?"));
    // The lock was given back.
    int lock = xirr_lock_file_acquire((pack_dir() + "download.lck").c_str());
    EXPECT_GE(lock, 0);
    xirr_lock_file_release(lock);
}

TEST(SoundPackUpdater, ProgressIsLoggedAtMostOnceASecond)
{
    qtest::set_log_level(3);
    soundpack_progress_time = 0;
    for (int i = 0; i <= 2000; i++) xirr_soundpack::updater_progress(nullptr, i, 2000);
    // However the calls fall across a second's boundary, no more than two lines, and the first call logs.
    int lines = atest::log_count("% complete.");
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 2);
    EXPECT_TRUE(qtest::log_has("Soundpack   0.0% complete."));
    qtest::clear_log();
    soundpack_progress_time = 0;
    xirr_soundpack::updater_progress(nullptr, 5, 0);  // no total: divided by 1
    EXPECT_TRUE(qtest::log_has("Soundpack 500.0% complete."));
}
