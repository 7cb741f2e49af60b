// planted_files_e2e.cpp - the quillet process starting over a configuration directory where a FIFO
// stands in place of the system file: it does not read it (open would have waited for a writer
// forever), says so in its debug log, and goes on to connect with a default uuid.
#include <sys/stat.h>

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
