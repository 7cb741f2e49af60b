// run_command.h - runs a program the way the tests run their tools (xdotool, import, cp): with its
// arguments as arguments (no shell), its output captured, and a bound on how long it may go without
// progress.
#pragma once

#include <string>
#include <vector>

namespace qtest {

// Runs args[0] (found on PATH) with args, its standard output captured into *output when given, until it
// ends or quiet_ms pass without progress (its output grew, or it or another helper worked: see
// progress_wait.h). The exit status; -1 when it could not start, was ended by a signal or made no progress
// (it is then killed).
int run_command(const std::vector<std::string> &args, int quiet_ms, std::string *output = nullptr);

}  // namespace qtest
