// test_env.h - what every test process gets: a private HOME, its own debug log, loopback-only seams.
//
// The test mains call qtest::setup_process() before any test runs: HOME becomes a fresh temporary
// folder (removed at exit), the debug log goes to HOME/debug.log, and QUILLET_GAME_SERVER,
// QUILLET_WEB_HOST, QUILLET_URL_OPENER and QUILLET_CA_FILE point at loopback or nowhere, so no test can
// reach the built-in hosts. Each test runs in its own process (gtest_discover_tests).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace qtest {

void setup_process(const char *argv0);
// Removes the private HOME now (a process about to exec itself again would otherwise leave it behind).
void discard_home();
// The private HOME of this process.
const std::string &home();
// A path inside HOME.
std::string path(const std::string &name);
// Everything logged so far (reads the debug log file back).
std::string log_text();
// Empties the debug log file (the descriptor stays open; it appends).
void clear_log();
// Sets xirr_debug_level for this test.
void set_log_level(int level);
// True when the debug log holds needle.
bool log_has(const std::string &needle);
// How many times needle was logged: each line that holds it counts once, and once more for every
// repeat that the debug log counted in place of writing the line again.
int log_count(const std::string &needle);
// Reads a whole file ("" when missing).
std::string read_file(const std::string &path);
// Writes a whole file; true on success.
bool write_file(const std::string &path, const std::string &data);

// A file system that fills up half way through a save: small_file_limit() is what the debug log holds
// plus 8 KB (the log goes on, a large save cannot finish). with_file_size_limit runs save while the
// process may write no file past limit bytes (SIGXFSZ ignored, so such a write fails with EFBIG), then
// restores the limit. It returns what save returned, or -1 (save not run) when the limit could not be set
// and -2 when it could not be restored.
uint64_t small_file_limit();
int with_file_size_limit(uint64_t limit, const std::function<int()> &save);

}  // namespace qtest
