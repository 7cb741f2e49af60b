// sim_buttons.cpp - button records of the world (see sim_buttons.h).
#include "sim_buttons.h"

#include "sim_records.h"

namespace sim {

std::string fkey_clear_records()
{
    std::string out;
    for (int k = 1; k <= 8; k++) out += record("bf" + std::to_string(k), "");
    return out;
}

std::string debug_hint_record() { return record("b6", "Debug file\n//debugfilename x"); }

}  // namespace sim
