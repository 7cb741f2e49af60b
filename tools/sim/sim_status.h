// sim_status.h - the world's status-panel commands: a party member joining and leaving (with a
// compact pet row), the time of day set outright (day turning to night), icons set all at once and
// cleared, and a burst of hostile figures for every status record.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sim {

// What the world keeps for these commands.
struct status_party {
    bool brannoc = true;  // Brannoc the guard is in the group at login
    bool pet = false;     // Fido, a compact row after the separator
};

// The records and text a command answers with.
struct status_reply {
    std::vector<std::pair<std::string, std::string>> records;  // name, data, in order
    std::string text;
    bool send_sky = false;  // the world sends its own "skystate" afterwards (the minute changed)
};

// The "group" payload: the player's own line, then the party.
std::string status_group_payload(const status_party &party, const std::string &hp_line, const std::string &name,
                                 int brannoc_hp);

// "party join|leave|pet", "sky <minute>", "icons all|none" and "hostile". 1 when word is one of them
// (reply filled, minute possibly changed), 0 otherwise.
int status_command(const std::string &word, const std::string &rest, status_party &party, int &minute,
                   const std::string &hp_line, const std::string &name, int brannoc_hp, status_reply &reply);

}  // namespace sim
