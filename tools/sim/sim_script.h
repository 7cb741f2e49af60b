// sim_script.h - the scripted mode of morvane-sim, for tests: each connection plays a file of
// steps from the top.
//
// One step a line; blank lines and lines starting with "#" are skipped. Text arguments take the
// escapes \n \r \t \e \a \s \; \\ and \xHH. Bytes go out exactly as written: a ";" in game text
// must be doubled, as the framing expects, and the client's display takes one parameter per
// escape sequence (bold red is \e[1m\e[31m).
//   send TEXT          send the bytes of TEXT
//   sendline TEXT      send TEXT and "\r\n"
//   record NAME DATA   send ";sNAME;DATA;eNAME;"
//   tag NAME           send ";tNAME;"
//   expect TEXT        wait for a line from the client equal to TEXT (other lines are skipped)
//   expect-prefix TEXT wait for a line that starts with TEXT
//   wait-file PATH     wait until PATH exists (a test makes it once it has seen what the next steps
//                      need); lines arriving meanwhile are read and printed; bounded like an expect
//   timeout MS         bound of the following expects and wait-files (default 10000)
//   wait MS            pause (lines arriving meanwhile are still read and printed)
//   stall MS           pause without reading anything (the client's writes back up)
//   close              orderly end of the connection (TLS close_notify, FIN)
//   reset              abortive end (the client sees a connection reset)
// Every line received is printed "game <id> recv <escaped line>"; each step "game <id> step <n> ..."
// and the end "game <id> script ok" or "game <id> script failed at step <n>: <why>".
#pragma once

#include "sim_conn.h"

#include <string>
#include <vector>

namespace sim {

struct script_step {
    std::string op;
    std::string arg;    // un-escaped text, or the number for wait/timeout
    int line_no = 0;
};

// Loads and checks a script. 1 ok, 0 with why (and the line) in err.
int load_script(const std::string &path, std::vector<script_step> &steps, std::string &err);

// Plays the script on a connection. Returns 1 when every step passed, 0 otherwise.
// Closes the connection (orderly at the end, unless a step already closed or reset it).
int run_script(conn &c, int id, const std::vector<script_step> &steps);

}  // namespace sim
