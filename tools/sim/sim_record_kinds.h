// sim_record_kinds.h - every record name the client acts on, as the hostile mode sends them: each burst
// of records sends every one at least once, with the payload sim_hostile.cpp makes for it.
//
// Plain data with no other header, so the client's record tests can check the list against the client's
// own table (tests/client/record_parsers_test.cpp fails naming a kind the soak would never send). "b"
// and "bf" stand for the button families and go out with a number.
#pragma once

namespace sim {

inline const char *const record_kinds[] = {
    "login", "map", "walkfail", "dirs", "areaname", "combat", "ncombat", "uuid", "enemyhp", "group",
    "xpp", "event", "hp", "sound", "bclear", "window_create", "append", "unappend", "chdiv", "chudiv",
    "divert", "undivert", "config", "skystate", "icons", "b", "bf",
};
inline const int record_kind_count = (int)(sizeof record_kinds / sizeof record_kinds[0]);

}  // namespace sim
