// sim_status.cpp - the world's status-panel commands (see sim_status.h).
#include "sim_status.h"

#include <cstdlib>

namespace sim {

std::string status_group_payload(const status_party &party, const std::string &hp_line, const std::string &name,
                                 int brannoc_hp)
{
    // The payload is the player's own line first, then one line for Brannoc (with the given HP)
    // and one for Fido, each only while that member is present.
    std::string p = hp_line + " " + name + "\n";
    if (party.brannoc) p += std::to_string(brannoc_hp) + " 60 12 20 70 90 Brannoc\n";
    if (party.pet) p += "20 20 0 0 30 30 -Fido-\n";
    return p;
}

int status_command(const std::string &word, const std::string &rest, status_party &party, int &minute,
                   const std::string &hp_line, const std::string &name, int brannoc_hp, status_reply &reply)
{
    if (word == "party") {
        if (rest == "join") {
            // Repeating join changes nothing. leave drops both members, and pet toggles Fido each
            // time.
            party.brannoc = true;
            reply.text = "\r\nBrannoc joins your group.\r\n";
        } else if (rest == "leave") {
            party.brannoc = false;
            party.pet = false;
            reply.text = "\r\nYour group breaks up; you are on your own.\r\n";
        } else if (rest == "pet") {
            party.pet = !party.pet;
            reply.text = party.pet ? "\r\nFido trots along behind you.\r\n" : "\r\nFido wanders off.\r\n";
        } else {
            // An unknown subcommand gets only the usage text and no "group" record.
            reply.text = "\r\nparty join, party leave or party pet.\r\n";
            return 1;
        }
        reply.records.push_back({"group", status_group_payload(party, hp_line, name, brannoc_hp)});
        return 1;
    }
    if (word == "sky") {
        char *end = nullptr;
        long m = strtol(rest.c_str(), &end, 10);
        // This rejects an empty argument, trailing characters (as in "90x") and anything outside 0
        // to 1439, the last minute of a day (24 × 60 − 1).
        if (rest.empty() || *end != 0 || m < 0 || m > 1439) {
            reply.text = "\r\nsky <minute of the day, 0 to 1439>.\r\n";
            return 1;
        }
        minute = (int)m;
        reply.text = "\r\nTime moves on.\r\n";
        // Only the minute is changed here. The caller sends the new "skystate" record because
        // send_sky is set.
        reply.send_sky = true;
        return 1;
    }
    if (word == "icons") {
        // "all" sends five "1"s. Any other argument, an empty one included, sends an empty
        // payload.
        reply.records.push_back({"icons", rest == "all" ? "11111" : ""});
        reply.text = rest == "all" ? "\r\nEverything at once!\r\n" : "\r\nYou feel ordinary again.\r\n";
        return 1;
    }
    if (word == "hostile") {
        // Figures no real server sends: huge, negative and out of range, and a very long name.
        std::string long_name(3000, 'Z');
        // 2000000000 still fits a 32-bit int, but 99999999999 does not.
        reply.records.push_back({"hp", "2000000000 2000000000 -5 2000000000 99999999999 1"});
        reply.records.push_back({"enemyhp", "-40 " + long_name});
        reply.records.push_back({"xpp", "2000000000 -1000 999 0 5"});
        reply.records.push_back({"skystate", "111 -7 99999999 " + long_name});
        reply.records.push_back(
            {"group", "2000000000 1 -5 2000000000 0 0 " + long_name + "\n1 2 3\n4 5 6 NotAMember\n"});
        reply.records.push_back({"icons", "1111111111111111111111"});
        reply.text = "\r\nThe numbers go wild.\r\n";
        return 1;
    }
    // For any other word, party, minute and reply are left as they were.
    return 0;
}

}  // namespace sim
