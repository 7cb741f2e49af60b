// sim_buttons.h - the button records morvane-sim's world sends besides its hints: clearing the
// function-key captions, and a hint button whose command is one of the client's local debug commands
// (a well-behaved client sends it to the server as a line instead of running it).
#pragma once

#include <string>

namespace sim {

// ";sbf1;;ebf1;" ... for the eight function keys: each caption is cleared.
std::string fkey_clear_records();
// Hint button 6 labelled "Debug file" with the command "//debugfilename x".
std::string debug_hint_record();

}  // namespace sim
