// display_text.h - what an ANSI display holds, as text: one line per text-control line, each ended by
// "\n". For toolkit tests that check what the player would read.
#pragma once

#include <string>
#include <vector>

class xirr_ansi_display;

namespace qtest {
std::string display_text(xirr_ansi_display *display);
// The rows the display's text control draws now, top to bottom: one string a row of the view (a row
// that draws nothing is ""). What the player reads, as the paint lays it out.
std::vector<std::string> display_rows(xirr_ansi_display *display);
}  // namespace qtest
