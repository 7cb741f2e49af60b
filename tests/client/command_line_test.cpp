// command_line_test.cpp - the launcher flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line.h"
#include "test_env.h"

namespace {

// Empties launcher_version first so that every case starts blank, and puts an executable path at
// argv[0] before the flags.
static std::string run(std::vector<const char *> args)
{
    launcher_version[0] = 0;
    args.insert(args.begin(), "/usr/bin/quillet");
    xirr_process_command_line((int)args.size(), args.data());
    return launcher_version;
}

TEST(CommandLine, LauncherFlagsTable)
{
    // Rules shown by the rows: -l and -L take the next argument; -n sets a fixed text; the last
    // flag wins; -l at the end leaves the version empty; -l takes "-n" as its value; an argument
    // "-l extra" still acts as -l; unknown arguments change nothing.
    const struct { std::vector<const char *> args; const char *version; } cases[] = {
        {{"-l", "2.5"}, "2.5"},
        {{"-L", "2.5"}, "2.5"},
        {{"-n"}, "(old style launcher)"},
        {{"-n", "-l", "x"}, "x"},
        {{"-l", "x", "-n"}, "(old style launcher)"},
        {{"-l"}, ""},
        {{"-l", "-n"}, "-n"},
        {{"-l extra", "3.0"}, "3.0"},
        {{"--verbose", "whatever"}, ""},
    };
    for (auto &c : cases) EXPECT_EQ(run(c.args), c.version);
    std::string long_version(400, 'v');
    // A 400-character version is kept as its first 256 characters.
    EXPECT_EQ(run({"-l", long_version.c_str()}), std::string(256, 'v'));
}

TEST(CommandLine, ArgumentsAreLoggedAtLevel2)
{
    qtest::set_log_level(2);
    run({"-l", "2.5", "%s%n"});
    std::string log = qtest::log_text();
    EXPECT_NE(log.find("DEBUG - Command line executable name:  /usr/bin/quillet\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG - Command line launcher flag:    -l\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG - Command line launcher version: 2.5\n"), std::string::npos);
    EXPECT_NE(log.find("DEBUG - Unknown command line arg:      %s%n\n"), std::string::npos);
}

}  // namespace
