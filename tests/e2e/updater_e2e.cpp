// updater_e2e.cpp - the directory updater against morvane-sim's web host: the whole generated sound pack
// arrives, every file matches its manifest hash, and a second pass finds nothing to do.
#include "file_updater.h"
#include "sim_harness.h"

using namespace e2e;

// Downloads the sim's sound pack into a fresh directory with one updater, then checks the result
// on disk and runs a second updater against it. The first pass loads the manifest without checking
// the result, since none may exist yet, and must update every remote entry (at least 5) with no
// failed, download-failed or refused files. Once its scope ends, the saved manifest must list
// exactly that many entries, and each named file must match its size and SHA-256 hash. The second
// updater loads that manifest and must find nothing to update.
TEST(UpdaterE2E, FetchesTheSimSoundPackThenFindsItUpToDate)
{
    sim_process sim;
    ASSERT_TRUE(sim.start({"--exit-after", "60"})) << sim.out;
    std::string root = qtest::path("soundpack");
    std::string host = "127.0.0.1:" + std::to_string(sim.web_port);
    int remote = 0;
    {
        mzu_file_updater u;
        ASSERT_EQ(1, u.set_destination_directory(root.c_str()));
        ASSERT_EQ(1, u.set_temporary_file((root + "/tmp/update.tmp").c_str()));
        u.load_manifest((root + "/update_manifest.lst").c_str());
        ASSERT_EQ(0, u.update_from_server(host.c_str(), "/soundpack", "file_manifest_audio.txt.gz"));
        remote = u.remote_count;
        EXPECT_GE(remote, 5);
        EXPECT_EQ(remote, u.updated_count);
        EXPECT_EQ(0, u.download_failed_count + u.failed_count + u.refused_count);
    }
    mzu_file_manifest saved;
    ASSERT_EQ(remote, saved.load_file((root + "/update_manifest.lst").c_str()));
    for (mzu_file_manifest_entry *e = saved.head; e; e = e->next) {
        std::string data = qtest::read_file(root + "/" + e->name);
        EXPECT_EQ((size_t)e->size, data.size()) << e->name;
        EXPECT_EQ(std::string(e->hash), sha256_hex(data)) << e->name;
    }
    mzu_file_updater again;
    ASSERT_EQ(1, again.set_destination_directory(root.c_str()));
    ASSERT_EQ(1, again.set_temporary_file((root + "/tmp/update.tmp").c_str()));
    ASSERT_EQ(1, again.load_manifest((root + "/update_manifest.lst").c_str()));
    ASSERT_EQ(0, again.update_from_server(host.c_str(), "/soundpack", "file_manifest_audio.txt.gz"));
    EXPECT_EQ(0, again.update_count);
}
