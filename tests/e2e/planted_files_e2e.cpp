// planted_files_e2e.cpp - the quillet process over a configuration directory with things planted in it:
// a FIFO in place of the system file (not read: open would have waited for a writer forever; said in
// the debug log; the client connects with a default uuid), and a sound-pack folder with a link that
// leads out of it and a folder where the pack's list of files goes (nothing outside is written, the
// list cannot be saved, and the session goes on).
#include <sys/stat.h>
#include <unistd.h>

#include "sim_harness.h"

using namespace e2e;

TEST(PlantedFilesE2E, FifosInTheConfigurationDirectoryDoNotHangStartUp)
{
    NEED_CLIENT();
    std::string home = qtest::path("client-home");
    std::string config = home + "/Library/Morvane";
    for (const std::string &d : {home, home + "/Library", config})
        ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
    ASSERT_EQ(mkfifo((config + "/morvane.cfg").c_str(), 0600), 0);

    std::string script = write_script("fifo.script", "expect-prefix _Quillet \nwait 3000\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    ASSERT_TRUE(sim.wait_for("game 1 recv _Quillet DFLT", 60000)) << sim.out;
    EXPECT_TRUE(client.running());
    std::string log = qtest::read_file(home + "/debug.txt");
    EXPECT_NE(log.find("Refused to read '" + config + "/morvane.cfg': not a regular file."), std::string::npos) << log;
}

TEST(PlantedFilesE2E, PackLinksLeadNowhereAndAnUnsavableListEndsNoSession)
{
    NEED_CLIENT();
    std::string home = qtest::path("client-home");
    std::string config = home + "/Library/Morvane";
    std::string pack = config + "/soundpack";
    std::string outside = qtest::path("outside");
    for (const std::string &d : {home, home + "/Library", config, pack, pack + "/update_manifest.lst", outside})
        ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
    ASSERT_TRUE(qtest::write_file(outside + "/hit1.ogg", "precious"));
    ASSERT_EQ(symlink(outside.c_str(), (pack + "/combat").c_str()), 0);

    std::string script = write_script("pack.script", "expect-prefix _Quillet \nwait 30000\n");
    sim_process sim;
    ASSERT_TRUE(sim.start({"--mode", "script", "--script", script, "--once", "--exit-after", "120"})) << sim.out;
    client_process client;
    ASSERT_TRUE(client.start(sim));
    std::string log;
    for (qtest::helper_wait wait{std::chrono::seconds(60)}; wait.go_on((int64_t)log.size()); usleep(100000)) {
        log = qtest::read_file(home + "/debug.txt");
        if (log.find("The sound pack could not be updated") != std::string::npos) break;
    }
    ASSERT_NE(log.find("The sound pack could not be updated: its list of files could not be saved in '" + pack +
                       "/'. The game goes on"),
              std::string::npos)
        << log;
    // Ending the session took the main thread a moment at most: give it two seconds to be sure.
    usleep(2000000);
    EXPECT_TRUE(client.running());
    EXPECT_EQ("precious", qtest::read_file(outside + "/hit1.ogg"));
    EXPECT_FALSE(access((outside + "/miss.ogg").c_str(), F_OK) == 0);
    EXPECT_NE("", qtest::read_file(pack + "/ui/chime.ogg"));
}
