// sim_world.h - one game session in the sim's small world: login with a name and a hidden
// password, walking with the automap records, a rat to fight, a group of two, the clock, status
// icons, hint and function-key buttons, seventeen popup windows, talk on two channels, colour flashes, config
// and sound records, the uuid, the ping answer, and "quit".
#pragma once

#include "sim_conn.h"

#include <string>

namespace sim {

struct world_options {
    std::string password;     // empty: any non-empty password is accepted
    int idle_timeout_s = 3600;  // a session without any line for this long is closed
    int sky_period_s = 20;      // real seconds per ten game minutes
    int round_ms = 1500;        // one combat round
};

// Runs a session on an open connection until the player quits, the peer leaves, the idle bound
// passes or the sim stops. Every line received is printed as "game <id> recv <escaped line>"
// (the password as "<hidden>"); client status reports and popup window lines are checked and the
// verdict printed ("game <id> qxlstatus ok" or "... malformed: <why>"). Closes the connection.
void world_session(conn &c, int id, const world_options &opt);

}  // namespace sim
