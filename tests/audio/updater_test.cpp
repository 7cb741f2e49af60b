// updater_test.cpp - one pass of the sound-pack updater thread against a loopback web host: a fresh
// pack, a pack already up to date, the lock held by someone else, hostile manifest names, an unreachable
// host, a pack folder that cannot be made, a manifest that cannot be saved, a disk without room, links
// planted in the pack (the pack folder and its lock file among them), a pack past the updater's limits,
// a file past the sound size limit, and the progress lines.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

#include "audio_fixture.h"
#include "file_updater.h"
#include "lock_file.h"
#include "sound_limits.h"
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

std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d) return {"(cannot be read)"};
    while (struct dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return names;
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

std::vector<std::string> notices;

// The notices the updater hands the player, into the list installed as the hook's context.
static void record_notice(void *list, const char *text) { ((std::vector<std::string> *)list)->push_back(text); }

// A pack list that cannot be saved, or a disk without room, fails the pass and says so in the log, the
// player hears of it once in the run, and the session goes on (nothing ends the process).
TEST(SoundPackUpdater, NoRoomOrUnsavableListStopsThePassAndTellsThePlayerOnce)
{
    served_pack pack;
    pack.files = {{"a.ogg", "aaaa"}, {"big.ogg", std::string(64 * 1024, 'b')}};
    pack.publish();
    notices.clear();
    xirr_soundpack_set_notice_hook(record_notice, &notices);
    qtest::set_log_level(1);

    // A folder where the list goes: it can be neither read nor replaced.
    ASSERT_EQ(0, mkdir(pack_dir().c_str(), 0700));
    ASSERT_EQ(0, mkdir((pack_dir() + "update_manifest.lst").c_str(), 0700));
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ("The sound pack could not be updated: its list of files could not be saved in '" + pack_dir() +
                  "'. The game goes on; sounds already in the pack still play.",
              notices[0]);
    EXPECT_EQ(2, atest::log_count("its list of files could not be saved")) << "logged every pass";
    EXPECT_TRUE(qtest::log_has("Soundpack update failed?"));
    EXPECT_EQ("aaaa", qtest::read_file(pack_dir() + "a.ogg")) << "what arrived stays";
    ASSERT_EQ(0, rmdir((pack_dir() + "update_manifest.lst").c_str()));

    // No room: no file may grow past 32 KB (the debug log is written beforehand and stays smaller).
    qtest::clear_log();
    ASSERT_EQ(0, unlink((pack_dir() + "a.ogg").c_str()));
    ASSERT_EQ(0, unlink((pack_dir() + "big.ogg").c_str()));
    int wait = qtest::with_file_size_limit(32 * 1024, [] { return (int)xirr_soundpack::updater_pass(); });
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, wait);
    ASSERT_EQ(2u, notices.size());
    EXPECT_NE(std::string::npos, notices[1].find("the disk has no room left for it in '" + pack_dir() + "'")) << notices[1];
    EXPECT_TRUE(qtest::log_has("No room left on the disk for 'big.ogg', stopping the update.")) << qtest::log_text();
    EXPECT_FALSE(exists(pack_dir() + "big.ogg"));
    xirr_soundpack_set_notice_hook(nullptr, nullptr);
    // The lock was given back.
    int lock = xirr_lock_file_acquire((pack_dir() + "download.lck").c_str());
    EXPECT_GE(lock, 0);
    xirr_lock_file_release(lock);
}

// Links planted in the pack folder (a folder that leads out, the temporary file's folder, a file name)
// lead nowhere: nothing outside the pack is written, and the files that can be had still arrive.
TEST(SoundPackUpdater, PlantedLinksInThePackLeadNowhere)
{
    served_pack pack;
    pack.files = {{"combat/hit.ogg", "new hit"}, {"ui/chime.ogg", "chime"}, {"plain.ogg", "plain"}};
    pack.publish();
    std::string outside = qtest::path("outside");
    ASSERT_EQ(0, mkdir(outside.c_str(), 0700));
    ASSERT_TRUE(qtest::write_file(outside + "/hit.ogg", "precious"));
    ASSERT_TRUE(qtest::write_file(outside + "/update.tmp", "precious tmp"));
    ASSERT_TRUE(qtest::write_file(outside + "/plain.ogg", "precious plain"));
    ASSERT_EQ(0, mkdir(pack_dir().c_str(), 0700));
    ASSERT_EQ(0, symlink(outside.c_str(), (pack_dir() + "combat").c_str()));
    ASSERT_EQ(0, symlink(outside.c_str(), (pack_dir() + "tmp").c_str()));
    ASSERT_EQ(0, symlink((outside + "/plain.ogg").c_str(), (pack_dir() + "plain.ogg").c_str()));
    qtest::set_log_level(3);
    xirr_soundpack::updater_pass();
    EXPECT_EQ("precious", qtest::read_file(outside + "/hit.ogg"));
    EXPECT_EQ("precious tmp", qtest::read_file(outside + "/update.tmp"));
    EXPECT_EQ("precious plain", qtest::read_file(outside + "/plain.ogg"));
    EXPECT_FALSE(exists(outside + "/chime.ogg"));
    // The pack's own temporary folder is a link, so no download could be made this pass.
    EXPECT_TRUE(qtest::log_has("Unable to access temporary download file")) << qtest::log_text();

    // With the real temporary folder back, the other files arrive; the one behind the link does not.
    ASSERT_EQ(0, unlink((pack_dir() + "tmp").c_str()));
    qtest::clear_log();
    xirr_soundpack::updater_pass();
    EXPECT_EQ("chime", qtest::read_file(pack_dir() + "ui/chime.ogg"));
    EXPECT_EQ("plain", qtest::read_file(pack_dir() + "plain.ogg")) << "the link itself was replaced";
    EXPECT_EQ("precious plain", qtest::read_file(outside + "/plain.ogg"));
    EXPECT_EQ("precious", qtest::read_file(outside + "/hit.ogg"));
    EXPECT_TRUE(qtest::log_has("Unable to update file 'combat/hit.ogg' - cannot create directory.")) << qtest::log_text();
}

// A pack on the web host past a limit is fetched as far as the limit reaches, and the pass succeeds: each
// pass logs one line, the player hears of it once in the run, and a later, smaller pack arrives whole.
// (The list's text limit is the one a test reaches cheaply at its built-in value: comment lines.)
TEST(SoundPackUpdater, PackPastALimitIsFetchedWithinItAndToldOnce)
{
    served_pack pack;
    pack.files = {{"a.ogg", "aaaa"}};
    for (int64_t n = 0; n <= MZU_REMOTE_MANIFEST_MAX_TEXT_BYTES; n += 1024)
        pack.extra_lines.push_back("#" + std::string(1022, 'x'));
    pack.extra_lines.push_back("0123456789abcdef 4 z.ogg");
    qtest::web_reply z;
    z.body = "zzzz";
    pack.host.set_reply("/soundpack/z.ogg", z);
    pack.publish();
    notices.clear();
    xirr_soundpack_set_notice_hook(record_notice, &notices);
    qtest::set_log_level(1);

    for (int pass = 1; pass <= 2; pass++) {
        EXPECT_EQ(XIRR_UPDATER_SUCCESS_MS, xirr_soundpack::updater_pass()) << qtest::log_text();
        EXPECT_EQ(pass, atest::log_count("The remote manifest is longer than it may be")) << qtest::log_text();
    }
    EXPECT_EQ("aaaa", qtest::read_file(pack_dir() + "a.ogg"));
    EXPECT_FALSE(exists(pack_dir() + "z.ogg"));
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ("The sound pack on the web host is larger than this client keeps: only part of it was fetched. The "
              "game goes on; the sounds that were fetched play.",
              notices[0]);
    EXPECT_FALSE(qtest::log_has("Soundpack update failed?"));

    pack.extra_lines = {"0123456789abcdef 4 z.ogg"};
    pack.publish();
    qtest::clear_log();
    EXPECT_EQ(XIRR_UPDATER_SUCCESS_MS, xirr_soundpack::updater_pass());
    EXPECT_EQ("zzzz", qtest::read_file(pack_dir() + "z.ogg"));
    EXPECT_FALSE(qtest::log_has("The remote manifest"));
    EXPECT_EQ(1u, notices.size());
    xirr_soundpack_set_notice_hook(nullptr, nullptr);
}

// A "soundpack" that is a link is refused before anything is made in it: no lock file, no write probe,
// no download where it points, and nothing is asked of the web host; every pass logs it and the player
// is told once in the run. A lock file that is a link is refused the same way, with its own line (not
// taken for a busy lock), and tells the player nothing more.
TEST(SoundPackUpdater, LinkedPackFolderOrLockFileMakesNothingWhereItPoints)
{
    served_pack pack;
    pack.files = {{"a.ogg", "aaaa"}};
    pack.publish();
    std::string outside = qtest::path("outside");
    ASSERT_EQ(0, mkdir(outside.c_str(), 0700));
    ASSERT_EQ(0, symlink(outside.c_str(), (atest::config_dir() + "/soundpack").c_str()));
    notices.clear();
    xirr_soundpack_set_notice_hook(record_notice, &notices);
    qtest::set_log_level(3);
    for (int pass = 1; pass <= 3; pass++) {
        EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
        EXPECT_EQ(pass, atest::log_count("The soundpack folder '" + pack_dir() +
                                         "' is a symbolic link; it must be a real folder. Not updating."))
            << qtest::log_text();
    }
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ("The sound pack could not be updated: its folder '" + pack_dir() +
                  "' is a symbolic link, and the client updates only a real folder (put a folder in its place to "
                  "have the pack kept current). The game goes on; sounds already in the pack still play.",
              notices[0]);
    EXPECT_FALSE(qtest::log_has("already in progress"));
    EXPECT_EQ(std::vector<std::string>{}, names_in(outside));
    EXPECT_EQ(0, pack.host.request_count());

    ASSERT_EQ(0, unlink((atest::config_dir() + "/soundpack").c_str()));
    ASSERT_EQ(0, mkdir(pack_dir().c_str(), 0700));
    ASSERT_TRUE(qtest::write_file(outside + "/victim", "precious"));
    ASSERT_EQ(0, symlink((outside + "/victim").c_str(), (pack_dir() + "download.lck").c_str()));
    qtest::clear_log();
    EXPECT_EQ(XIRR_UPDATER_RETRY_MS, xirr_soundpack::updater_pass());
    EXPECT_TRUE(qtest::log_has("Unable to open the lock file '" + pack_dir() + "download.lck', not updating."))
        << qtest::log_text();
    EXPECT_FALSE(qtest::log_has("already in progress"));
    EXPECT_EQ("precious", qtest::read_file(outside + "/victim"));
    EXPECT_EQ(0, pack.host.request_count());
    EXPECT_EQ(1u, notices.size());
    xirr_soundpack_set_notice_hook(nullptr, nullptr);
}

// A file past the sound size limit is refused from the manifest: never requested, never written.
TEST(SoundPackUpdater, FileLargerThanASoundMayBeIsNeverFetched)
{
    served_pack pack;
    pack.files = {{"small.ogg", "small"}};
    pack.extra_lines = {"0123456789abcdef " + std::to_string(XIRR_SOUND_FILE_MAX + 1) + " huge.ogg"};
    pack.publish();
    qtest::web_reply huge;
    huge.body = "x";
    pack.host.set_reply("/soundpack/huge.ogg", huge);
    qtest::set_log_level(3);
    EXPECT_EQ(XIRR_UPDATER_SUCCESS_MS, xirr_soundpack::updater_pass());
    EXPECT_EQ("small", qtest::read_file(pack_dir() + "small.ogg"));
    EXPECT_FALSE(exists(pack_dir() + "huge.ogg"));
    EXPECT_TRUE(qtest::log_has("Refusing file 'huge.ogg' - larger than a file may be."));
    for (const std::string &t : pack.host.targets()) EXPECT_EQ(std::string::npos, t.find("huge")) << t;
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
