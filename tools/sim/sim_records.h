// sim_records.h - building the tagged records of the game stream and its telnet echo switches.
//
// Wire forms: ";s" NAME ";" DATA ";e" NAME ";" for a record with data and ";t" NAME ";" for one
// without. NAME and DATA may not contain ";" (the framing has no escape inside records), so the
// builders replace any ";" in data by ":" rather than corrupt the stream.
#pragma once

#include <string>

namespace sim {

// The telnet switches the client acts on: DONT ECHO hides typed input (a password follows),
// DO ECHO shows it again.
extern const char IAC_DONT_ECHO[4];
extern const char IAC_DO_ECHO[4];

std::string record(const std::string &name, const std::string &data);
std::string short_record(const std::string &name);

// Text for the main window: a literal ";" is doubled, as the framing expects, and a 0xFF byte
// (which would start a telnet command) is dropped.
std::string text_escape(const std::string &text);

// Where the first byte a client would show as text stands in out, from offset from on: records
// (";s" NAME ";" DATA ";e" NAME ";" and ";t" NAME ";") and telnet commands (IAC and two bytes) are
// passed over, a doubled ";" is text. std::string::npos when out holds no text there.
size_t first_text_byte(const std::string &out, size_t from);

// A reply that shows text starts on a fresh line, as a game server's output does: the client's echo
// of the typed line ends without a line feed (after its separator), so text that begins elsewhere
// would run on from it. Inserts "\r\n" at from when the first text byte after from is neither
// "\r" nor "\n"; a reply of records alone is left as it is. Cannot fail.
void lead_with_line_feed(std::string &out, size_t from);

}  // namespace sim
