// xdotool.h - keys, clicks and window look-ups on the test's X server through xdotool: the one key sender
// of the tests that drive a whole client process (tests/e2e). A test that times the client sends its
// keys through x_keys (x_client_timing.h) instead, which leaves a tool's process out of the time.
#pragma once

#include <string>
#include <vector>

namespace qtest {

// Runs xdotool with args (no shell; run_command.h), its output in *out when given. true when it ended
// with status 0; false when it failed, could not start or made no progress for quiet_ms.
bool xdotool(const std::vector<std::string> &args, std::string *out = nullptr, int quiet_ms = 20000);
// Types text into the window with the focus, delay_ms between keys, then presses Return. true when both
// steps ran.
bool type_line(const std::string &text, int delay_ms = 30);

}  // namespace qtest
