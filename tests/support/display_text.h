// display_text.h - what an ANSI display holds, as text: one line per text-control line, each ended by
// "\n". For toolkit tests that check what the player would read.
#pragma once

#include <string>

class xirr_ansi_display;

namespace qtest {
std::string display_text(xirr_ansi_display *display);
}  // namespace qtest
